// The face the windows are laid out in, and the faces that stand in for it where it is missing.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/layoutfont.h"

#include <QFont>
#include <QStringList>

void SubstituteLayoutFont() {
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}
