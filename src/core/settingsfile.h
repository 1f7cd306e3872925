// The process-wide client settings and the file "KVGames.cfg" that keeps them between runs.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

struct TClientSettings {
    QString Host;
    QString UserName;
    QString Password;
    std::uint32_t Interval = 60000; // refresh period, milliseconds
    bool Notify = true;
    bool FirstRun = true; // never configured yet
};

// The one record every window reads; the settings and profile dialogs and the tray menu write it.
extern TClientSettings ClientSettings;

inline constexpr const char* SettingsFileName = "KVGames.cfg";

// Reads "KVGames.cfg" in the current directory into ClientSettings. A missing file is no error;
// any other failure throws InOutError, leaving what was read so far and FirstRun untouched.
// On Unix a file, or a link to it, that another user owns or could replace is refused with an
// InOutError whose text names it.
void LoadSettings();
// Writes ClientSettings to "KVGames.cfg" in the current directory, replacing the old file only
// once the new one is complete; where the folder cannot take a new file, the old one is
// rewritten in place. The user's own links are followed and what they lead to is replaced;
// another user's are refused as at load. Throws InOutError on failure; a replaced old file is
// then left whole.
void SaveSettings();

// The same on any record and path, and on bytes, for the callers above and for tests.
void LoadSettingsFile(const QString& path, TClientSettings& settings);
void SaveSettingsFile(const QString& path, const TClientSettings& settings);
void ParseSettings(const QByteArray& content, TClientSettings& settings);
QByteArray FormatSettings(const TClientSettings& settings);
