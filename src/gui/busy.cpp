// A window's commands while its operation waits for the server.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/busy.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <utility>

namespace {

// What a user does to a command: pressing it, or choosing in it. Tab and Shift+Tab still move
// the focus on, and the wheel still scrolls a list.
bool isCommandInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    default:
        return false;
    }
}

// Where the pointer and the keys reach a command: a list's items are in its viewport.
std::vector<QWidget*> receiversOf(QWidget* command) {
    std::vector<QWidget*> receivers{command};
    if (auto* area = qobject_cast<QAbstractScrollArea*>(command))
        receivers.push_back(area->viewport());
    return receivers;
}

} // namespace

BusyCommands::BusyCommands(QWidget* window, std::initializer_list<QWidget*> commands)
    : QObject(window) {
    for (QWidget* command : commands) {
        commands_.emplace_back(command);
        for (QWidget* receiver : receiversOf(command))
            receiver->installEventFilter(this);
    }
}

bool BusyCommands::eventFilter(QObject* /*watched*/, QEvent* event) {
    return busy() && isCommandInput(event);
}

void BusyCommands::acquire() {
    if (holds_++ == 0)
        showWaiting(true);
}

void BusyCommands::release() {
    if (--holds_ > 0)
        return;
    showWaiting(false);
    emit idle();
}

void BusyCommands::showWaiting(bool waiting) {
    for (const QPointer<QWidget>& command : commands_) {
        if (command == nullptr)
            continue;
        for (QWidget* receiver : receiversOf(command)) {
            if (waiting)
                receiver->setCursor(Qt::WaitCursor);
            else
                receiver->unsetCursor();
        }
    }
}

BusyCommands::Hold::Hold(BusyCommands* owner) : owner_(owner) {
    owner_->acquire();
}

BusyCommands::Hold::Hold(Hold&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}

BusyCommands::Hold::~Hold() {
    if (owner_ != nullptr)
        owner_->release();
}
