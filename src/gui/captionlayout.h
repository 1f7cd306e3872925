// Captions of the icon lists: wrapped under the picture on a few lines, the rest elided.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

struct CaptionLines {
    QStringList lines;   // what each line shows, top to bottom
    bool elided = false; // some of the caption did not fit and ends in "…"
};

// Breaks a caption into lines no wider than `width` pixels in `font`: at spaces where it can,
// inside a word that is wider than a line, and at the caption's own line breaks. When the
// caption needs more than `maxLines` lines, the last one shown ends in "…".
CaptionLines LayOutCaption(const QString& caption, const QFont& font, int width, int maxLines);
