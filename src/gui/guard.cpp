// The handlers' guard and the wait cursor.
#include "gui/guard.h"

#include "core/database.h"

#include <QCursor>
#include <QGuiApplication>

void ReportException(std::exception_ptr error) noexcept {
    try {
        try {
            std::rethrow_exception(error);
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
    SetBusyHandler([](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
}
