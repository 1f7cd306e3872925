// How the four windows reach each other.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/wiring.h"

#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"

#include <QApplication>

// Direct connections throughout: a modal dialog runs inside the handler that opened it.

namespace {

// Shows `dialog` modally, unless a modal dialog is open already (a tray item that the desktop
// draws stays usable meanwhile): that one is brought forward instead, so that no dialog opens
// inside another's.
void showModal(QDialog& dialog) {
    if (QWidget* open = QApplication::activeModalWidget()) {
        open->raise();
        open->activateWindow();
        return;
    }
    dialog.exec();
}

} // namespace

void ConnectWindows(TForm1& main, TConnect_Options& settings, TForm3& myGames, TProfile& profile) {
    ConnectSettings(main, settings);
    ConnectMyGames(main, myGames);
    ConnectProfile(main, profile);
}

void ConnectSettings(TForm1& main, TConnect_Options& settings) {
    QObject::connect(&main, &TForm1::settingsRequested, &settings,
                     [&settings] { showModal(settings); });
    QObject::connect(&main, &TForm1::notifyToggled, &settings, &TConnect_Options::setNotify);
    QObject::connect(&settings, &TConnect_Options::confirmed, &main, &TForm1::settingsConfirmed);
}

void ConnectMyGames(TForm1& main, TForm3& myGames) {
    QObject::connect(&main, &TForm1::myGamesRequested, &myGames, &TForm3::showAndRaise);
}

void ConnectProfile(TForm1& main, TProfile& profile) {
    QObject::connect(&main, &TForm1::profileRequested, &profile,
                     [&profile] { showModal(profile); });
}
