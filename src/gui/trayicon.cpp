// The notification area through QSystemTrayIcon, and the balloon as a desktop notification.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/trayicon.h"

#include "gui/desktopnotifications.h"
#include "gui/messages.h"
#include "gui/traywatcher.h"

#include <QApplication>
#include <QMenu>

namespace {

// Only Qt's StatusNotifierItem tray (Unix desktops) exports a tray menu for the host to draw.
// Elsewhere Qt draws a tray's menu itself, beside the one the client pops up.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
constexpr bool MenusMayBeExported = true;
#else
constexpr bool MenusMayBeExported = false;
#endif

} // namespace

int TrayActivationMap::message(QSystemTrayIcon::ActivationReason reason, qint64 atMs) {
    if (reason == QSystemTrayIcon::Context)
        return TrayArea::RightButtonUp;
    if (host_ == Host::Clicks)
        return reason == QSystemTrayIcon::DoubleClick ? TrayArea::LeftButtonDoubleClick : NoMessage;
    if (reason != QSystemTrayIcon::Trigger)
        return NoMessage;
    const bool secondOfADoubleClick = lastTriggerMs_ >= 0 && atMs - lastTriggerMs_ < doubleClickMs_;
    // The pair's second half ends the pair: a third click starts a new one.
    lastTriggerMs_ = secondOfADoubleClick ? -1 : atMs;
    return secondOfADoubleClick ? NoMessage : TrayArea::LeftButtonDoubleClick;
}

QtTrayArea::QtTrayArea(QObject* parent)
    : TrayArea(parent), notifications_(std::make_unique<DesktopNotifications>()) {
    clock_.start();
    // A click on the notification brings the window back, as the icon's double click does.
    connect(notifications_.get(), &DesktopNotifications::activated, this,
            [this] { emit activated(notifiedFor_, LeftButtonDoubleClick); });
}

QtTrayArea::~QtTrayArea() {
    delete icon_;
}

bool QtTrayArea::watcherAnswers() const {
    // Asked once, as Qt asks once.
    if (!watcherAnswers_)
        watcherAnswers_ = StatusNotifierWatcherAnswers();
    return *watcherAnswers_;
}

bool QtTrayArea::available() const {
    return watcherAnswers() && QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayArea::setMenu(QMenu* menu) {
    menu_ = menu;
}

void QtTrayArea::createIcon() {
    icon_ = new QSystemTrayIcon;
    // What a pointer's hover and a screen reader say of the icon: the application's title.
    icon_->setToolTip(QString::fromLatin1(ApplicationTitle));
    // Qt gives the menu a platform counterpart only where it exports it, on a StatusNotifierItem
    // host, which then draws it. An XEmbed tray keeps no menu: Qt would pop it up on a right
    // click beside the one the client opens itself.
    bool exported = false;
    if (menu_ != nullptr && MenusMayBeExported) {
        icon_->setContextMenu(menu_);
        exported = menu_->platformMenu() != nullptr;
        if (!exported)
            icon_->setContextMenu(nullptr);
    }
    if (activations_ == nullptr)
        activations_ = std::make_unique<TrayActivationMap>(
            exported ? TrayActivationMap::Host::StatusNotifier : TrayActivationMap::Host::Clicks,
            QApplication::doubleClickInterval());
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                const int message = activations_->message(reason, clock_.elapsed());
                if (message != TrayActivationMap::NoMessage)
                    emit activated(id_, message);
            });
}

bool QtTrayArea::addIcon(int id, const QIcon& icon) {
    // Qt's icon would ask a silent watcher itself, and wait for it.
    if (!watcherAnswers())
        return false;
    // Adding again (the client does so at every hide) keeps the one icon.
    if (icon_ == nullptr)
        createIcon();
    id_ = id;
    icon_->setIcon(icon);
    icon_->show();
    return available();
}

bool QtTrayArea::showBalloon(int id, const QString& text, const QString& title, BalloonIcon icon,
                             int timeoutMs) {
    if (icon_ == nullptr || id != id_)
        return false;
    // Where the desktop runs a notification service the balloon is one of its notifications:
    // Qt's own route there marks it as unimportant and swaps the tray icon while it shows.
    if (notifications_->available())
        return sendNotification(id, text, title, timeoutMs);
    static constexpr QSystemTrayIcon::MessageIcon icons[] = {
        QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information, QSystemTrayIcon::Warning,
        QSystemTrayIcon::Critical};
    icon_->showMessage(title, text, icons[static_cast<int>(icon)], timeoutMs);
    return true;
}

bool QtTrayArea::setVersion(int id, int /*version*/) {
    // Qt's tray icon has one behaviour; there is no version to choose.
    return icon_ != nullptr && id == id_;
}

bool QtTrayArea::notifyDesktop(int id, const QString& text, const QString& title, int timeoutMs) {
    return notifications_->available() && sendNotification(id, text, title, timeoutMs);
}

bool QtTrayArea::sendNotification(int id, const QString& text, const QString& title,
                                  int timeoutMs) {
    // Its activation is reported for the id it was sent for.
    notifiedFor_ = id;
    return notifications_->notify({title, text, QApplication::windowIcon(), timeoutMs});
}

bool QtTrayArea::removeIcon(int id) {
    if (icon_ == nullptr || id != id_)
        return false;
    delete icon_;
    icon_ = nullptr;
    return true;
}
