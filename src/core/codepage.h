// The single-byte code page of the settings file and of logins, passwords and IP addresses.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The client's users write Russian in Windows-1251; the settings file and the account
// texts sent to the server are in that code page.
inline constexpr const char* CodePageName = "windows-1251";

QByteArray ToCodePage(const QString& text);
QString FromCodePage(QByteArrayView bytes);

// Game names, ports and descriptions are UTF-8 in the database.
QByteArray ToUtf8(const QString& text);
QString FromUtf8(QByteArrayView bytes);

// Descriptions are stored with CR LF line breaks, as the board's Windows clients write them;
// text boxes work with LF. Either kind read back shows as lines.
QString FromStoredLines(const QString& stored);
QString ToStoredLines(const QString& shown);
