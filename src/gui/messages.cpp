// Message boxes through QMessageBox.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/messages.h"

#include "core/apperror.h"
#include "gui/windowsystem.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <algorithm>

namespace {

QtMessageBoxes& qtBoxes() {
    static QtMessageBoxes boxes;
    return boxes;
}

MessageBoxes*& current() {
    static MessageBoxes* boxes = &qtBoxes();
    return boxes;
}

// A short text makes a narrow box: it is widened until its frame shows the caption whole.
void keepCaptionWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    const int room = CaptionFrameWidth(box.windowTitle()) + ClientFrameCaptionExtraWidth() -
                     grid->contentsMargins().left() - grid->contentsMargins().right();
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void showBox(QMessageBox::Icon icon, const QString& text) {
    // On Wayland the box belongs to the window it reports on, and the compositor shows it there.
    QMessageBox box(icon, QString::fromLatin1(ApplicationTitle), text, QMessageBox::Ok,
                    MessageOwner());
    // Letter for letter: a server's message (or a typed host echoed in one) that looks like HTML
    // must not become headings, images or links here.
    box.setTextFormat(Qt::PlainText);
    // The picture is what tells an error from a notice: a screen reader says it in words.
    for (QLabel* label : box.findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            label->setAccessibleName(icon == QMessageBox::Critical ? QStringLiteral("Ошибка")
                                                                   : QStringLiteral("Сообщение"));
    keepCaptionWhole(box);
    box.setWindowModality(Qt::ApplicationModal);
    // The wait cursor of an operation that failed must not stay over its report.
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    box.exec();
    QGuiApplication::restoreOverrideCursor();
}

} // namespace

int CaptionFrameWidth(const QString& caption) {
    // Title bars draw their caption in bold, mostly a little larger than the windows' text.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(std::max(titleFont.pointSizeF(), MinimumTitlePointSize));
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The window's icon, the close box and room for the buttons some desktops add beside it.
    constexpr int ButtonsAndIcon = 4;
    return QFontMetrics(titleFont).horizontalAdvance(caption) + ButtonsAndIcon * titleBar;
}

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
