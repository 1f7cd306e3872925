// The application's pictures, each with artwork for the larger scales of high-density screens.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The picture ":/icons/NAME.png" together with every larger drawing of it that the program
// carries (":/icons/NAME-48.png", …), so that it stays sharp at 150 % and 200 %.
QIcon Artwork(const QString& name);

QIcon ApplicationIcon();     // the window, tray and menu icon
QIcon ActiveGamePicture();   // image 1 of the lists: an active game
QIcon InactiveGamePicture(); // image 0 of My games: an inactive game
