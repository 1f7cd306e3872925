// The handlers' guard and the wait cursor.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/guard.h"

#include "core/operation.h"
#include "gui/inputhold.h"

#include <QApplication>
#include <QCursor>
#include <utility>

void ReportException(std::exception_ptr error) noexcept {
    try {
        try {
            std::rethrow_exception(std::move(error));
        } catch (const OperationAbandoned&) {
            // The program is ending; nobody is left to read a report.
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

void InstallBusyCursor() {
    static InputHold* hold = nullptr;
    if (hold == nullptr) {
        hold = new InputHold(qApp);
        qApp->installEventFilter(hold);
    }
    SetBusyHandler([](bool busy) {
        if (busy) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        } else {
            QGuiApplication::restoreOverrideCursor();
            hold->operationEnded();
        }
    });
}
