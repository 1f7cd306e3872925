// The user's own folder, where the program works when its menu entry asks for it.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The option the Start-menu entry starts the program with: it then works in UserFolder() rather
// than in the folder it was started in, which may be no folder of the user's at all.
inline constexpr const char* UserFolderOption = "user-folder";

// Whether the command line (the program's name first) carries --user-folder. Anything else on it
// is left alone, as without the option.
bool UserFolderRequested(const QStringList& arguments);

// The user's own folder for the settings file: "KVGames" in the roaming application data on
// Windows, which follows the user between machines and is where earlier installations kept it;
// "kvgames" in the XDG configuration folder elsewhere, as the desktop menu's launcher has it.
// Empty where the system names no such folder.
QString UserFolder();

// Makes `folder`, and whatever is missing above it, when it is missing (on Unix readable by the
// user only: the settings file holds the password), and makes it the current folder. An existing
// folder is kept as it is. Throws InOutError naming the folder and why when it cannot be made or
// entered.
void EnterFolder(const QString& folder);
