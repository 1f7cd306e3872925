// The end of the user's session: the settings file written as at a close of the main window.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/sessionend.h"

#include "core/settingsfile.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <atomic>
#include <cstdlib>

#ifndef _WIN32
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// While a SessionEnd lives: the program has not ended the ordinary way (its main window closed,
// or its first start left unconfirmed), after which main() returns and ends it.
std::atomic<bool> watching{false};

// Writes the settings as the close would; at the end of a session nobody is left to read an
// error report, so a failure is only left unwritten.
void saveQuietly() noexcept {
    if (ClientSettings.FirstRun)
        return;
    try {
        SaveSettings();
    } catch (...) {
    }
}

// Qt ends the program with exit() when its display's connection is lost: the settings are
// written then, unless the program is ending in order.
void atProgramExit() {
    if (watching)
        saveQuietly();
}

#ifndef _WIN32
// A signal handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}
#endif

} // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {
    static const bool registered = std::atexit(atProgramExit) == 0;
    Q_UNUSED(registered);
    watching = true;
    // The session manager's request to save: logout on X11, the end of a Windows session.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [](QSessionManager&) { saveQuietly(); });
#ifndef _WIN32
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SessionEnd::signalArrived);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
#endif
}

SessionEnd::~SessionEnd() {
    watching = false;
#ifndef _WIN32
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
#endif
}

void SessionEnd::signalArrived() {
#ifndef _WIN32
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
#endif
    emit closeRequested();
}
