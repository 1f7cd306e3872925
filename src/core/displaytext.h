// Texts from the board as the windows show them: no other user's text can hide what it is.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// `text` with every invisible formatting character (Unicode's category Cf: bidirectional
// overrides and isolates, zero-width spaces and joiners, byte order marks, tags) written out as
// "<U+XXXX>". Applied, such a character could turn "exe.6.1 ekirtS-retnuoC" into
// "Counter-Strike 1.6.exe", one user's IP address into another's, or make two names look the
// same; written out, it is seen. Only what is shown changes: stored bytes stay exact.
QString VisibleFormatCharacters(const QString& text);
