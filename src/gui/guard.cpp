// The handlers' guard.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/guard.h"

#include "core/operation.h"

#include <utility>

void ReportException(std::exception_ptr error) noexcept {
    try {
        try {
            std::rethrow_exception(std::move(error));
        } catch (const OperationAbandoned&) {
            // Its window is gone, or the program is ending; nobody is left to read a report.
        } catch (const AppError& e) {
            ShowErrorReport(e.text());
        } catch (const std::bad_alloc&) {
            ShowErrorReport(QStringLiteral("Out of memory"));
        } catch (const std::exception& e) {
            ShowErrorReport(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            ShowErrorReport(QStringLiteral("Unknown error"));
        }
    } catch (...) {
        // Showing the report failed as well; the event loop must go on regardless.
    }
}

namespace {

QCoro::Task<> guardedToTheEnd(QCoro::Task<> handler) {
    try {
        co_await std::move(handler);
    } catch (...) {
        ReportException(std::current_exception());
    }
}

} // namespace

void Launch(QCoro::Task<> handler) {
    // The task runs on by itself once its handle is dropped, and frees itself at its end.
    guardedToTheEnd(std::move(handler));
}
