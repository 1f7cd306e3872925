// The notification area: the one tray icon, its balloon, and the mouse events it reports.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>

class QMenu;
class DesktopNotifications;

// What the client asks of the notification area. The program uses QSystemTrayIcon;
// tests use a recorder that also plays the user's clicks.
class TrayArea : public QObject {
    Q_OBJECT
  public:
    enum class BalloonIcon { None = 0, Information = 1, Warning = 2, Error = 3 };

    // The mouse events reported through `activated`.
    static constexpr int LeftButtonDoubleClick = 515;
    static constexpr int RightButtonUp = 517;

    using QObject::QObject;

    // Whether the desktop has a notification area at all.
    virtual bool available() const = 0;
    // The client's popup menu, given before the icon is added. Hosts that draw an item's menu
    // themselves get it exported; elsewhere the client pops it up on RightButtonUp.
    virtual void setMenu(QMenu* menu) = 0;
    virtual bool addIcon(int id, const QIcon& icon) = 0;
    virtual bool showBalloon(int id, const QString& text, const QString& title, BalloonIcon icon,
                             int timeoutMs) = 0;
    virtual bool setVersion(int id, int version) = 0;
    virtual bool removeIcon(int id) = 0;
    // The balloon's text as a notification of the desktop's own, with no icon in a notification
    // area: where there is none, the minimised window is the hidden state and this tells the
    // count. False where the desktop has no notification service either. Activating the
    // notification is reported as a double click on `id`.
    virtual bool notifyDesktop(int id, const QString& text, const QString& title,
                               int timeoutMs) = 0;

  signals:
    // The icon with that id got a mouse event (LeftButtonDoubleClick, RightButtonUp, ...).
    void activated(int id, int mouseMessage);
};

// Turns QSystemTrayIcon's activations into the client's mouse events. A tray that reports the
// mouse's clicks (XEmbed, the Windows shell) restores on a double click; a single click does
// nothing. A StatusNotifierItem host reports only its primary activation (Trigger), which
// stands for the double click there; a double click that reaches it as two activations counts
// once. A right click (Context) opens the client's menu on both; a host that draws the exported
// menu itself does not send one.
class TrayActivationMap {
  public:
    enum class Host { Clicks, StatusNotifier };
    static constexpr int NoMessage = 0;

    TrayActivationMap(Host host, int doubleClickMs) : host_(host), doubleClickMs_(doubleClickMs) {}

    // The mouse event for an activation at `atMs` on a monotonic clock, or NoMessage.
    int message(QSystemTrayIcon::ActivationReason reason, qint64 atMs);

  private:
    Host host_;
    int doubleClickMs_;
    qint64 lastTriggerMs_ = -1;
};

class QtTrayArea : public TrayArea {
    Q_OBJECT
  public:
    explicit QtTrayArea(QObject* parent = nullptr);
    ~QtTrayArea() override;

    bool available() const override;
    void setMenu(QMenu* menu) override;
    bool addIcon(int id, const QIcon& icon) override;
    bool showBalloon(int id, const QString& text, const QString& title, BalloonIcon icon,
                     int timeoutMs) override;
    bool setVersion(int id, int version) override;
    bool removeIcon(int id) override;
    bool notifyDesktop(int id, const QString& text, const QString& title, int timeoutMs) override;

  private:
    void createIcon();
    // The balloon's text as a desktop notification, with the application's icon.
    bool sendNotification(int id, const QString& text, const QString& title, int timeoutMs);
    // Whether the desktop's StatusNotifierWatcher, if any, answers (see traywatcher.h).
    bool watcherAnswers() const;

    mutable std::optional<bool> watcherAnswers_;
    QSystemTrayIcon* icon_ = nullptr;
    int id_ = 0;
    QPointer<QMenu> menu_;
    std::unique_ptr<TrayActivationMap> activations_;
    std::unique_ptr<DesktopNotifications> notifications_;
    int notifiedFor_ = 0; // the id whose notification the desktop shows
    QElapsedTimer clock_;
};
