// One operation against the server: deadline, waits in a nested event loop, abandonment, busy.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/operation.h"

#include "core/apperror.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct IdleAction {
    QPointer<QObject> context;
    std::function<void()> action;
};

// Per thread: the client runs its operations on the GUI thread, and the load benchmark runs one
// simulated client per thread.
struct OperationState {
    int depth = 0;
    QDeadlineTimer deadline;
    bool abandoned = false;
    std::vector<QEventLoop*> waits;
    std::vector<IdleAction> whenIdle;
    // Since the event loop last ran inside the operation.
    QElapsedTimer sinceEventLoop;
};

// About a frame: the longest the operation's own work keeps the event loop waiting.
constexpr qint64 WorkSliceMs = 8;

OperationState& state() {
    thread_local OperationState s;
    return s;
}

std::chrono::milliseconds& operationTimeout() {
    static std::chrono::milliseconds timeout = DefaultOperationTimeout;
    return timeout;
}

std::function<void(bool)>& busyHandler() {
    static std::function<void(bool)> handler;
    return handler;
}

void notifyBusy(bool busy) {
    if (busyHandler())
        busyHandler()(busy);
}

[[noreturn]] void throwDeadlinePassed() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::duration<double>>(operationTimeout()).count();
    throw DatabaseError(QStringLiteral("The server did not complete the operation within %1 s")
                            .arg(seconds, 0, 'g', 4));
}

// The actions that waited for the operation to end, each queued in its context's event loop.
void runIdleActions() {
    std::vector<IdleAction> actions = std::exchange(state().whenIdle, {});
    for (IdleAction& idle : actions)
        if (idle.context)
            QTimer::singleShot(0, idle.context.data(), std::move(idle.action));
}

// A notifier that records `flag` in `happened` and ends the wait.
std::unique_ptr<QSocketNotifier> watch(qintptr socket, QSocketNotifier::Type type, int flag,
                                       int& happened, QEventLoop& loop) {
    auto notifier = std::make_unique<QSocketNotifier>(socket, type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, [&happened, &loop, flag] {
        happened |= flag;
        loop.quit();
    });
    return notifier;
}

} // namespace

OperationSpan::OperationSpan() {
    OperationState& s = state();
    if (s.depth++ > 0)
        return;
    s.deadline = QDeadlineTimer(operationTimeout(), Qt::PreciseTimer);
    s.abandoned = false;
    s.sinceEventLoop.start();
    notifyBusy(true);
}

OperationSpan::~OperationSpan() {
    OperationState& s = state();
    if (--s.depth > 0)
        return;
    s.abandoned = false;
    notifyBusy(false);
    runIdleActions();
}

void SetOperationTimeout(std::chrono::milliseconds timeout) {
    operationTimeout() = timeout;
}

std::chrono::milliseconds OperationTimeout() {
    return operationTimeout();
}

bool OperationRunning() noexcept {
    return state().depth > 0;
}

void AbandonOperations() noexcept {
    OperationState& s = state();
    if (s.depth == 0)
        return;
    s.abandoned = true;
    for (QEventLoop* loop : s.waits)
        loop->quit();
}

int WaitForSocket(qintptr socket, int what, int timeoutMs) {
    OperationState& s = state();
    if (s.abandoned)
        throw OperationAbandoned();
    if (s.deadline.hasExpired())
        throwDeadlinePassed();
    const qint64 remaining = s.deadline.remainingTime();
    const bool connectorTimeout = timeoutMs >= 0 && timeoutMs < remaining;

    QEventLoop loop;
    int happened = 0;
    bool timedOut = false;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    if (what & ReadableSocket)
        notifiers.push_back(watch(socket, QSocketNotifier::Read, ReadableSocket, happened, loop));
    if (what & WritableSocket)
        notifiers.push_back(watch(socket, QSocketNotifier::Write, WritableSocket, happened, loop));
    if (what & SocketException)
        notifiers.push_back(
            watch(socket, QSocketNotifier::Exception, SocketException, happened, loop));
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&timedOut, &loop] {
        timedOut = true;
        loop.quit();
    });
    timer.start(static_cast<int>(connectorTimeout ? timeoutMs : remaining));

    s.waits.push_back(&loop);
    loop.exec();
    s.waits.erase(std::find(s.waits.begin(), s.waits.end(), &loop));
    s.sinceEventLoop.start();

    // A loop that returned by itself belongs to an application that is quitting.
    if (s.abandoned || (happened == 0 && !timedOut))
        throw OperationAbandoned();
    if (happened == 0 && !connectorTimeout)
        throwDeadlinePassed();
    return happened;
}

void KeepEventLoopRunning() {
    OperationState& s = state();
    if (s.depth == 0 || s.sinceEventLoop.elapsed() < WorkSliceMs)
        return;
    QCoreApplication::processEvents();
    s.sinceEventLoop.start();
    if (s.abandoned)
        throw OperationAbandoned();
    if (s.deadline.hasExpired())
        throwDeadlinePassed();
}

void RunWhenIdle(QObject* context, std::function<void()> action) {
    if (!OperationRunning()) {
        action();
        return;
    }
    state().whenIdle.push_back({context, std::move(action)});
}

void SetBusyHandler(std::function<void(bool)> handler) {
    busyHandler() = std::move(handler);
}
