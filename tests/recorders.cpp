// Recording stand-ins for the message boxes and the notification area.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorders.h"

// Counts the box as open only while `whileOpen` runs, so a box recorded from inside `whileOpen`
// finds `openBoxes` at 2 and leaves `mostOpenAtOnce` at 2; afterwards `openBoxes` is back to 0.
void RecordingMessages::record(Box::Kind kind, const QString& text) {
    boxes.append({kind, text});
    ++openBoxes;
    mostOpenAtOnce = std::max(mostOpenAtOnce, openBoxes);
    if (whileOpen)
        whileOpen(boxes.last());
    --openBoxes;
}

// The texts of the plain messages, in the order they were recorded; error reports are left out.
QStringList RecordingMessages::messages() const {
    QStringList out;
    for (const Box& box : boxes)
        if (box.kind == Box::Message)
            out << box.text;
    return out;
}

QStringList RecordingMessages::errors() const {
    QStringList out;
    for (const Box& box : boxes)
        if (box.kind == Box::ErrorReport)
            out << box.text;
    return out;
}

bool RecordingTray::addIcon(int id, const QIcon&) {
    added.append(id);
    iconShown = true;
    // Records the request and counts the icon as shown even when `isAvailable` is false, then
    // reports that flag.
    return isAvailable;
}

bool RecordingTray::showBalloon(int id, const QString& text, const QString& title, BalloonIcon icon,
                                int timeoutMs) {
    balloons.append({id, text, title, icon, timeoutMs});
    // Records every balloon, but reports success only while an icon is shown, so after
    // `removeIcon` it returns false.
    return iconShown;
}

bool RecordingTray::notifyDesktop(int id, const QString& text, const QString& title,
                                  int timeoutMs) {
    desktopNotifications.append({id, text, title, BalloonIcon::None, timeoutMs});
    return desktopNotificationsWork;
}

bool RecordingTray::setVersion(int, int version) {
    versions.append(version);
    return setVersionSucceeds;
}

bool RecordingTray::removeIcon(int id) {
    // Appends through the shared list, which the test still holds after the window has deleted
    // this tray.
    removed->append(id);
    iconShown = false;
    return true;
}
