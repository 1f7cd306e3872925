// Guarded event handlers: no exception leaves a handler into Qt's event loop.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/apperror.h"
#include "gui/messages.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <utility>

void ReportException(std::exception_ptr error) noexcept;

// Runs a handler's body; an exception ends it and is shown by the error report.
// Returns whether the body finished.
template <class Body> bool Guarded(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

// Runs a handler that awaits the server, as a coroutine, without waiting for it: it goes on
// whenever the server answers. An exception ends it and is shown by the error report; an
// operation abandoned because its window is gone ends it unseen.
void Launch(QCoro::Task<> handler);
