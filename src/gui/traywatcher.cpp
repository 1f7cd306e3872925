// The StatusNotifierWatcher asked with a short time-out.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/traywatcher.h"

#include "gui/sessionbus.h"

#ifdef KV_HAVE_DBUS

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace {
const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString NoReply = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
const QString ProbeConnection = QStringLiteral("kv-tray-watcher-probe");
} // namespace

bool StatusNotifierWatcherAnswers(const QString& busAddress, int timeoutMs) {
    // No session bus, no watcher on it: asking would only start a bus.
    if (busAddress.isEmpty() && !SessionBusAddressKnown())
        return true;
    QDBusConnection bus = busAddress.isEmpty()
                              ? QDBusConnection::sessionBus()
                              : QDBusConnection::connectToBus(busAddress, ProbeConnection);
    bool answers = true;
    QDBusConnectionInterface* daemon = bus.interface();
    if (bus.isConnected() && daemon != nullptr && daemon->isServiceRegistered(WatcherService)) {
        // The question Qt asks first.
        QDBusMessage get = QDBusMessage::createMethodCall(
            WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
        // Any answer, an error among them, is an answer; only silence is not.
        answers = !(reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == NoReply);
    }
    if (!busAddress.isEmpty())
        QDBusConnection::disconnectFromBus(ProbeConnection);
    return answers;
}

#else // No D-Bus: the platform's own tray.

bool StatusNotifierWatcherAnswers(const QString&, int) {
    return true;
}

#endif
