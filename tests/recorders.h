// Recording stand-ins for the message boxes and the notification area.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/messages.h"
#include "gui/trayicon.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Records every box instead of showing it. `whileOpen` runs as if inside the open box
// (a nested event loop, say), for tests of what happens meanwhile.
class RecordingMessages : public MessageBoxes {
  public:
    struct Box {
        enum Kind { Message, ErrorReport } kind;
        QString text;
    };

    RecordingMessages() { SetMessageBoxes(this); }
    ~RecordingMessages() override { SetMessageBoxes(nullptr); }

    void message(const QString& text) override { record(Box::Message, text); }
    void errorReport(const QString& text) override { record(Box::ErrorReport, text); }

    QList<Box> boxes;
    int openBoxes = 0;
    int mostOpenAtOnce = 0;
    std::function<void(const Box&)> whileOpen;

    QStringList messages() const;
    QStringList errors() const;
    void clear() { boxes.clear(); }

  private:
    void record(Box::Kind kind, const QString& text);
};

// A notification area that records what the client asked of it, and plays the user's clicks.
class RecordingTray : public TrayArea {
    Q_OBJECT
  public:
    struct Balloon {
        int id;
        QString text;
        QString title;
        BalloonIcon icon;
        int timeoutMs;
    };

    bool isAvailable = true;
    bool setVersionSucceeds = true;
    QList<int> added; // ids, one entry per add request
    // ids, one entry per delete request; shared, since the window deletes its tray at the end
    std::shared_ptr<QList<int>> removed = std::make_shared<QList<int>>();
    QList<Balloon> balloons;
    QList<int> versions;
    bool iconShown = false;
    QMenu* menu = nullptr; // the menu the client gave for hosts that draw it

    bool available() const override { return isAvailable; }
    void setMenu(QMenu* clientMenu) override { menu = clientMenu; }
    bool addIcon(int id, const QIcon&) override;
    bool showBalloon(int id, const QString& text, const QString& title, BalloonIcon icon,
                     int timeoutMs) override;
    bool setVersion(int id, int version) override;
    bool removeIcon(int id) override;
    bool notifyDesktop(int id, const QString& text, const QString& title, int timeoutMs) override;

    QList<Balloon> desktopNotifications; // icon: None
    bool desktopNotificationsWork = true;

    void doubleClick() { emit activated(1, LeftButtonDoubleClick); }
    void rightButtonUp() { emit activated(1, RightButtonUp); }
};
