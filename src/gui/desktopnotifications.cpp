// Desktop notifications through Qt D-Bus: org.freedesktop.Notifications.Notify.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktopnotifications.h"

#include "gui/sessionbus.h"
#include "gui/windowsystem.h"

#ifdef KV_HAVE_DBUS

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QImage>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int IconPixels = 48;

// The picture sent with the notification ("image-data"), so that the service shows the
// application's icon even where the icon theme does not hold it.
struct NotificationImage {
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& out, const NotificationImage& picture) {
    const QImage& image = picture.image;
    out.beginStructure();
    out << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true << 8
        << 4
        << QByteArray(reinterpret_cast<const char*>(image.constBits()),
                      static_cast<qsizetype>(image.sizeInBytes()));
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, NotificationImage&) {
    return in; // only ever sent
}

QDBusConnection busOf(const QString& connectionName) {
    return connectionName.isEmpty() ? QDBusConnection::sessionBus()
                                    : QDBusConnection(connectionName);
}

} // namespace

Q_DECLARE_METATYPE(NotificationImage)

DesktopNotifications::DesktopNotifications(const QString& busAddress) {
    if (busAddress.isEmpty()) {
        // Without a session bus the tray's own balloon shows the counts, and no bus is started.
        busless_ = !SessionBusAddressKnown();
        return;
    }
    connectionName_ = QStringLiteral("kv-notifications-") + busAddress;
    QDBusConnection::connectToBus(busAddress, connectionName_);
}

DesktopNotifications::~DesktopNotifications() {
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
}

bool DesktopNotifications::available() const {
    if (busless_)
        return false;
    const QDBusConnection bus = busOf(connectionName_);
    QDBusConnectionInterface* daemon = bus.interface();
    if (!bus.isConnected() || daemon == nullptr)
        return false;
    if (daemon->isServiceRegistered(Service).value())
        return true;
    const QDBusReply<QStringList> activatable =
        daemon->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(Service);
}

bool DesktopNotifications::notify(const Notification& notification) {
    if (busless_)
        return false;
    static const QMetaType imageType = qDBusRegisterMetaType<NotificationImage>();
    Q_UNUSED(imageType);
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(NormalUrgency));
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntry));
    const QImage picture = notification.icon.pixmap(IconPixels, IconPixels)
                               .toImage()
                               .convertToFormat(QImage::Format_RGBA8888);
    if (!picture.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(NotificationImage{picture}));

    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // Each count replaces the last one while the desktop still shows it, so that a desktop's
    // list holds one notification of the client's, not one per tick.
    listenForActions();
    const QStringList actions{QString::fromLatin1(DefaultAction), DefaultActionCaption};
    call << QCoreApplication::applicationName() << *shownId_ << QString::fromLatin1(IconName)
         << notification.title << notification.text << actions << hints << notification.timeoutMs;
    const QDBusPendingCall pending = busOf(connectionName_).asyncCall(call);
    auto* answer = new QDBusPendingCallWatcher(pending);
    QObject::connect(answer, &QDBusPendingCallWatcher::finished,
                     [shownId = shownId_](QDBusPendingCallWatcher* watcher) {
                         const QDBusPendingReply<uint> reply = *watcher;
                         if (reply.isValid())
                             *shownId = reply.value();
                         watcher->deleteLater();
                     });
    return !pending.isError();
}

void DesktopNotifications::listenForActions() {
    if (listening_)
        return;
    QDBusConnection bus = busOf(connectionName_);
    listening_ = bus.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this,
                             SLOT(actionInvoked(uint, QString))) &&
                 bus.connect(Service, Path, Service, QStringLiteral("NotificationClosed"), this,
                             SLOT(notificationClosed(uint, uint)));
    // Services that hand over an activation token send it just before ActionInvoked; older
    // ones have no such signal, and the connection is kept all the same.
    bus.connect(Service, Path, Service, QStringLiteral("ActivationToken"), this,
                SLOT(activationToken(uint, QString)));
}

void DesktopNotifications::notificationClosed(uint id, uint reason) {
    if (id == 0 || id != *shownId_)
        return;
    // A closed notification is replaced by nothing the user sees (Plasma updates its history
    // entry unseen): the next count is a new notification. One that expired is also taken out
    // of a service's history, so that the list still holds one.
    *shownId_ = 0;
    if (reason == ClosedByExpiry)
        busOf(connectionName_)
            .send(QDBusMessage::createMethodCall(Service, Path, Service,
                                                 QStringLiteral("CloseNotification"))
                  << id);
}

void DesktopNotifications::activationToken(uint id, const QString& token) {
    // The window the activation brings back takes the focus with it (Wayland's activation).
    if (id != 0 && id == *shownId_)
        UseActivationToken(token);
}

void DesktopNotifications::actionInvoked(uint id, const QString& action) {
    // The service tells every client of every notification's actions: only the client's own
    // last one counts.
    if (id != 0 && id == *shownId_ && action == QLatin1String(DefaultAction))
        emit activated();
}

#else // A platform without D-Bus: the tray's own balloon stands in.

DesktopNotifications::DesktopNotifications(const QString&) {}
DesktopNotifications::~DesktopNotifications() = default;
bool DesktopNotifications::available() const {
    return false;
}
bool DesktopNotifications::notify(const Notification&) {
    return false;
}
void DesktopNotifications::actionInvoked(uint, const QString&) {}
void DesktopNotifications::notificationClosed(uint, uint) {}
void DesktopNotifications::activationToken(uint, const QString&) {}

#endif
