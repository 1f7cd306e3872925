// Enter on a focused push button presses it, as Space does; no button is a default button.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/enterkey.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

bool isEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat();
}

// Watches the window's push buttons. Qt gives Enter only to default buttons, and a dialog's
// buttons become defaults while focused, which draws them as the window's default button.
class EnterPressesButton : public QObject {
  public:
    explicit EnterPressesButton(QWidget* window) : QObject(window) {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            watch(button);
    }

    void watch(QPushButton* button) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || !isEnter(event))
            return false;
        if (button->isEnabled() && button->hasFocus())
            button->click();
        return true;
    }
};

} // namespace

void PressFocusedButtonsOnEnter(QWidget* window) {
    new EnterPressesButton(window);
}
