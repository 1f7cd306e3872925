// Password edits that hide each typed character behind a '#'.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/passwordstyle.h"

#include <QLineEdit>

int HashPasswordStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const {
    if (hint == SH_LineEdit_PasswordCharacter)
        return '#';
    // Every character is hidden at once, never shown for a moment while typing.
    if (hint == SH_LineEdit_PasswordMaskDelay)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ShowPasswordAsHashes(QLineEdit* edit) {
    // A widget does not own its style: the edit's child style goes with the edit.
    auto* style = new HashPasswordStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}
