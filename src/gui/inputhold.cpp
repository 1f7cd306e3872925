// Input held while an operation waits for the server, and delivered after it, in order.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/inputhold.h"

#include "core/operation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

InputHold::InputHold(QObject* parent) : QObject(parent) {}

bool InputHold::isUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Close:
        return true;
    case QEvent::MouseMove:
        // Hovering goes on; a drag waits like the press that began it.
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

bool InputHold::isLeftThrough(const QWidget* receiver, const QEvent* event) {
    const QWidget* window = receiver->window();
    if (window->windowType() == Qt::Popup || window->inherits("QSystemTrayIconSys"))
        return true;
    return event->type() == QEvent::Close && window == receiver &&
           window->property(ClosesDuringOperation).toBool();
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
    if (!OperationRunning() || !watched->isWidgetType() || !isUserInput(event))
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (isLeftThrough(receiver, event))
        return false;
    held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

void InputHold::operationEnded() {
    if (!held_.empty())
        QTimer::singleShot(0, this, &InputHold::deliverHeld);
}

void InputHold::deliverHeld() {
    // Each delivery may start an operation of its own, which holds what comes after it again.
    while (!held_.empty() && !OperationRunning()) {
        Held next = std::move(held_.front());
        held_.pop_front();
        if (next.receiver == nullptr)
            continue;
        // A window that a dialog opened meanwhile now blocks would not have taken it either.
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && next.receiver->window() != modal &&
            !modal->isAncestorOf(next.receiver))
            continue;
        QCoreApplication::sendEvent(next.receiver, next.event.get());
    }
}
