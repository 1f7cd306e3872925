// Whether the desktop's session bus may be asked for at all.
#pragma once

#include <QtGlobal>

// Only where the environment gives the session bus's address. Without one there is no desktop
// session bus, and asking Qt for it makes D-Bus's library start a bus of its own (autolaunch),
// whose services then start on demand: a notification daemon of no desktop among them.
inline bool SessionBusAddressKnown() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}
