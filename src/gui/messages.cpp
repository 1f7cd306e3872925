// Message boxes through QMessageBox.
#include "gui/messages.h"

#include "core/apperror.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

QtMessageBoxes& qtBoxes() {
    static QtMessageBoxes boxes;
    return boxes;
}

MessageBoxes*& current() {
    static MessageBoxes* boxes = &qtBoxes();
    return boxes;
}

void showBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QString::fromLatin1(ApplicationTitle), text, QMessageBox::Ok);
    // Letter for letter: a server's message (or a typed host echoed in one) that looks like HTML
    // must not become headings, images or links here.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The wait cursor of an operation that failed must not stay over its report.
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    box.exec();
    QGuiApplication::restoreOverrideCursor();
}

} // namespace

void QtMessageBoxes::message(const QString& text) {
    showBox(QMessageBox::NoIcon, text);
}

void QtMessageBoxes::errorReport(const QString& text) {
    showBox(QMessageBox::Critical, text);
}

void SetMessageBoxes(MessageBoxes* boxes) {
    current() = boxes != nullptr ? boxes : &qtBoxes();
}

void ShowMessage(const QString& text) {
    current()->message(text);
}

void ShowErrorReport(const QString& errorMessage) {
    current()->errorReport(ErrorReportText(errorMessage));
}
