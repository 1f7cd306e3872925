// A window's own connection to the server: each of its operations runs on a thread of its own,
// over a connection of its own, and the window awaits the result without waiting itself.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/board.h"
#include "core/operation.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <QFutureWatcher>

#include <coroutine>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

class QThreadPool;

// Thrown into a window's handler when the window was destroyed while its operation ran: the
// handler ends at once, and touches nothing of the window.
class ChannelGone : public OperationAbandoned {
  public:
    const char* what() const noexcept override { return "window gone"; }
};

// The threads the operations run on. Never waited for at the program's end: an abandoned
// operation still looking up a name finishes unseen.
QThreadPool* OperationThreads();

// Operations that have been started and whose window has not yet taken their result.
int RunningOperations() noexcept;

// Runs `run` on one of the operation threads.
void StartOnOperationThread(std::function<void()> run);

namespace detail {

// An operation's result as it crosses back to the window: its value, or what it threw.
template <class Value> struct Outcome {
    std::shared_ptr<Value> value;
    std::exception_ptr error;
};

void OperationStarted() noexcept;
void OperationTaken() noexcept;

// Runs `work` on an operation thread with `control` as its control; the future of its outcome.
template <class Value, class Work>
QFuture<Outcome<Value>> StartOperation(std::shared_ptr<OperationControl> control, Work work) {
    auto promise = std::make_shared<QPromise<Outcome<Value>>>();
    QFuture<Outcome<Value>> future = promise->future();
    promise->start();
    OperationStarted();
    auto run = [promise, control = std::move(control), work = std::move(work)]() mutable {
        Outcome<Value> outcome;
        try {
            const ControlScope scope(control.get());
            if constexpr (std::is_same_v<Value, std::monostate>) {
                work();
                outcome.value = std::make_shared<Value>();
            } else {
                outcome.value = std::make_shared<Value>(work());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    StartOnOperationThread(std::move(run));
    return future;
}

} // namespace detail

class DbChannel : public QObject {
    Q_OBJECT
  public:
    // Named as the window names it ("Connex", "Connex2", …).
    DbChannel(const char* name, QObject* parent);
    // Abandons the operation under way: its connection closes at its next wait.
    ~DbChannel() override;
    DbChannel(const DbChannel&) = delete;
    DbChannel& operator=(const DbChannel&) = delete;

    // Whether an operation of this channel is under way.
    bool busy() const noexcept { return current_ != nullptr; }
    // Whether the operation under way has its connection open.
    bool connected() const noexcept;

    template <class Result> class Operation;

    // Runs `work(link)` for a connection to `host` on an operation thread. Awaited, it gives back
    // what `work` returns, or throws what it threw; it throws ChannelGone when the channel was
    // destroyed meanwhile: the awaiting window is gone, and nothing of it may be touched.
    template <class Work>
    Operation<std::invoke_result_t<Work, const Board::Link&>> run(const QString& host, Work work) {
        using Result = std::invoke_result_t<Work, const Board::Link&>;
        using Value = typename Operation<Result>::Value;
        auto control = std::make_shared<OperationControl>();
        current_ = control;
        auto onThread = [host, work = std::move(work)]() mutable -> Value {
            DbConnection connection;
            DbQuery query(connection);
            const Board::Link link{connection, query, host};
            if constexpr (std::is_void_v<Result>) {
                work(link);
                return {};
            } else {
                return work(link);
            }
        };
        auto future = detail::StartOperation<Value>(control, std::move(onThread));
        return Operation<Result>(this, std::move(control), std::move(future));
    }

  private:
    // The operation under way has ended and its window takes the result.
    void finished(const std::shared_ptr<OperationControl>& control) {
        if (current_ == control)
            current_.reset();
    }

    std::shared_ptr<OperationControl> current_;
};

// An operation under way, to be awaited (co_await) by its window's handler, which goes on once
// the operation thread is done: meanwhile the window is free.
template <class Result> class [[nodiscard]] DbChannel::Operation {
  public:
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;

    Operation(DbChannel* channel, std::shared_ptr<OperationControl> control,
              QFuture<detail::Outcome<Value>> future)
        : channel_(channel), control_(std::move(control)), future_(std::move(future)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        auto* watcher = new QFutureWatcher<detail::Outcome<Value>>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, awaiting] {
            watcher->deleteLater();
            awaiting.resume();
        });
        watcher->setFuture(future_);
    }

    Result await_resume() {
        detail::OperationTaken();
        if (!channel_)
            throw ChannelGone();
        channel_->finished(control_);
        detail::Outcome<Value> outcome = future_.result();
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*outcome.value);
    }

  private:
    QPointer<DbChannel> channel_;
    std::shared_ptr<OperationControl> control_;
    QFuture<detail::Outcome<Value>> future_;
};
