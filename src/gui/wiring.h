// How the four windows reach each other: every link between them, in one place.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TForm1;
class TConnect_Options;
class TForm3;
class TProfile;

// All of the links below.
void ConnectWindows(TForm1& main, TConnect_Options& settings, TForm3& myGames, TProfile& profile);

// "Настройки" (button and tray item) opens the settings dialog modally; its confirmation starts
// the main window's timer and enables the tray items; the tray's notify toggle sets its
// "Оповещать".
void ConnectSettings(TForm1& main, TConnect_Options& settings);
// "Мои игры" (button and tray item) shows the My games window, or brings it forward.
void ConnectMyGames(TForm1& main, TForm3& myGames);
// "Профиль" (button and tray item) opens the profile dialog modally.
void ConnectProfile(TForm1& main, TProfile& profile);
