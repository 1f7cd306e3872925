// Dialogs that take the keyboard when they open: active, with the focus in their first field.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogfocus.h"

#include "gui/guard.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class KeyboardOnShow : public QObject {
  public:
    KeyboardOnShow(QWidget* window, QWidget* firstField)
        : QObject(window), window_(window), firstField_(firstField) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous())
            Guarded([this] { takeKeyboard(); });
        return false;
    }

  private:
    void takeKeyboard() {
        // The field the user types into first, whatever had the focus at the last showing.
        if (firstField_)
            firstField_->setFocus(Qt::ActiveWindowFocusReason);
        // The window is on screen only once its show has been handled: activated from the
        // event loop (a modal dialog's own), after that.
        const QPointer<QWidget> window(window_);
        QTimer::singleShot(0, this, [window] {
            Guarded([&window] {
                if (window && window->isVisible() && !window->isActiveWindow()) {
                    window->raise();
                    window->activateWindow();
                }
            });
        });
    }

    QWidget* window_;
    QPointer<QWidget> firstField_;
};

} // namespace

void TakeKeyboardWhenShown(QWidget* window, QWidget* firstField) {
    new KeyboardOnShow(window, firstField);
}
