// Input held while an operation waits for the server, and delivered after it, in order.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <memory>

// While an operation runs, the event loop keeps running (repaints, timers, the window manager),
// but what the user does to the windows waits until the operation has ended, as it would at a
// window that is busy: clicks and keys are not lost and do not overtake the operation. Left
// through: the tray icon and its menu, which can hide and restore the window meanwhile, and the
// closing of a window marked with ClosesDuringOperation, whose handler abandons the operation.
class InputHold final : public QObject {
    Q_OBJECT
  public:
    // The property that marks such a window.
    static constexpr const char* ClosesDuringOperation = "closesDuringOperation";

    explicit InputHold(QObject* parent = nullptr);
    // Called when an operation ends: the held input goes out once no operation is under way.
    void operationEnded();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void deliverHeld();
    static bool isUserInput(const QEvent* event);
    static bool isLeftThrough(const QWidget* receiver, const QEvent* event);

    struct Held {
        QPointer<QWidget> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::deque<Held> held_;
};
