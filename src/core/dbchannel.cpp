// A window's own connection to the server, its operations on threads of their own.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dbchannel.h"

#include "core/connector.h"

#include <QThreadPool>
#include <atomic>

namespace {

std::atomic<int> runningOperations{0};

// More than the windows can run at once: each runs one operation at a time.
constexpr int MostOperationThreads = 8;

} // namespace

QThreadPool* OperationThreads() {
    static QThreadPool* pool = [] {
        PrepareConnector();
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(MostOperationThreads);
        return threads;
    }();
    return pool;
}

int RunningOperations() noexcept {
    return runningOperations.load();
}

void detail::OperationStarted() noexcept {
    ++runningOperations;
}

void detail::OperationTaken() noexcept {
    --runningOperations;
}

void StartOnOperationThread(std::function<void()> run) {
    OperationThreads()->start(std::move(run));
}

DbChannel::DbChannel(const char* name, QObject* parent) : QObject(parent) {
    setObjectName(QString::fromLatin1(name));
}

DbChannel::~DbChannel() {
    if (current_ != nullptr)
        current_->abandon();
}

bool DbChannel::connected() const noexcept {
    return current_ != nullptr && current_->connectionOpen();
}
