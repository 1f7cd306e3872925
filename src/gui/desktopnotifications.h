// Desktop notifications: the freedesktop.org notification service on the session bus.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

// Sends notifications to the desktop's notification service (GNOME Shell, Plasma,
// xfce4-notifyd, dunst, ...), where the platform has a session bus.
class DesktopNotifications : public QObject {
    Q_OBJECT
  public:
    struct Notification {
        QString title;
        QString text;
        QIcon icon;
        int timeoutMs;
    };

    // The application's icon in the icon theme and its desktop entry, as the package installs
    // them; the notification also carries the icon's picture.
    static constexpr const char* IconName = "kvgames";
    static constexpr const char* DesktopEntry = "kvgames";
    static constexpr unsigned char NormalUrgency = 1;
    // NotificationClosed's reason for a notification whose time ran out.
    static constexpr uint ClosedByExpiry = 1;

    // The action a click on the notification's body invokes, and its caption where a service
    // shows it as a button: the tray menu's item that brings the window back.
    static constexpr const char* DefaultAction = "default";
    static inline const QString DefaultActionCaption = QStringLiteral("Показать");

    // The session bus, or the bus at `busAddress`. Where the environment names no session bus,
    // none: nothing is available then, and no bus is asked for (see sessionbus.h).
    explicit DesktopNotifications(const QString& busAddress = {});
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // Whether a notification service runs on the bus, or the bus starts one on demand.
    bool available() const;
    // Sends the notification without waiting for the service's answer.
    bool notify(const Notification& notification);
    // The id the service gave the last notification, once it has answered; 0 before.
    unsigned shownId() const { return *shownId_; }

  signals:
    // The user clicked the client's last notification (its default action).
    void activated();

  private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);
    void activationToken(uint id, const QString& token);

  private:
    // Listens for the service's ActionInvoked, once.
    void listenForActions();

    QString connectionName_;
    bool listening_ = false;
    // No bus to use: the session bus was wanted, and the environment names none.
    bool busless_ = false;
    // The id the service gave the last notification (0: none yet). Shared with the answer still
    // on its way, which may arrive after this object is gone.
    std::shared_ptr<unsigned> shownId_ = std::make_shared<unsigned>(0);
};
