// One operation against the server: the progress it must make, and its abandonment.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/operation.h"

#include <QString>
#include <mutex>

namespace {

// Keeps the progress limit that new operations copy, a counter whose every rise abandons all
// operations begun before it, and each thread's pointer to the control of the operation it runs.
// Only the limit needs the mutex. An OperationControl copies the limit and the counter once, when
// it is made, so a later SetProgressLimit changes only operations started after it. ControlScope
// sets the pointer and puts back the one it replaced, so scopes may nest.
std::mutex limitMutex;
ProgressLimit& progressLimit() {
    static ProgressLimit limit = DefaultProgressLimit;
    return limit;
}

// Raised by AbandonOperations(): an operation begun before that is abandoned.
std::atomic<unsigned> abandonGeneration{0};

thread_local OperationControl* currentControl = nullptr;

} // namespace

void SetProgressLimit(const ProgressLimit& limit) {
    const std::lock_guard lock(limitMutex);
    progressLimit() = limit;
}

ProgressLimit CurrentProgressLimit() {
    const std::lock_guard lock(limitMutex);
    return progressLimit();
}

QString TooLittleProgressText(const ProgressLimit& limit) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::duration<double>>(limit.within).count();
    // Seconds with at most four significant digits: the default 30000 ms gives "30 s".
    return QStringLiteral("The server has sent fewer than %1 bytes in %2 s")
        .arg(limit.bytes)
        .arg(seconds, 0, 'g', 4);
}

OperationControl::OperationControl()
    : generation_(abandonGeneration.load()), limit_(CurrentProgressLimit()) {}

bool OperationControl::abandoned() const noexcept {
    // A control made while the counter stood at 3 is abandoned once AbandonOperations() has raised
    // it to 4.
    return abandoned_ || abandonGeneration.load() != generation_;
}

void AbandonOperations() noexcept {
    ++abandonGeneration;
}

OperationControl* CurrentOperationControl() noexcept {
    return currentControl;
}

ControlScope::ControlScope(OperationControl* control) noexcept : previous_(currentControl) {
    currentControl = control;
}

ControlScope::~ControlScope() {
    currentControl = previous_;
}
