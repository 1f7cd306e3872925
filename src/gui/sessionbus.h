// Whether the desktop's session bus may be asked for at all.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

// What D-Bus's library takes for "there is no session bus" in the bus's address.
inline constexpr const char* RefusedSessionBus = "disabled:";

// Only where the environment gives the session bus's address. Without one there is no desktop
// session bus, and asking Qt for it makes D-Bus's library start a bus of its own (autolaunch),
// whose services then start on demand: a notification daemon of no desktop among them.
inline bool SessionBusAddressKnown() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    return !address.isEmpty() && address != RefusedSessionBus;
}

// Where the environment names no session bus, tells D-Bus's library that there is none, so that
// nothing in the process starts one either: Qt asks for the session bus on its own as well (its
// accessibility bridge, its tray's look for a StatusNotifier host). Before the application
// object is made.
inline void RefuseSessionBusAutolaunch() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!SessionBusAddressKnown())
        qputenv("DBUS_SESSION_BUS_ADDRESS", RefusedSessionBus);
#endif
}
