// What assistive technology is told the plain windows and the tray menu's switch are.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Before any window is made:
// - the main window and "Мои игры", plain widgets that Qt presents as a filler inside nothing,
//   are presented as the application's frames;
// - a checkable item of a menu ("Оповещение") is a check box, on or off, not a command that
//   only says "checked" while on.
void InstallAccessibleRoles();
