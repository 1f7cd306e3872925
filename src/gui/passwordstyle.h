// Password edits that hide each typed character behind a '#'.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

class QLineEdit;

// The running style, except that password edits draw '#' for every character.
class HashPasswordStyle : public QProxyStyle {
    Q_OBJECT
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Makes the edit a password edit that shows '#' for each character it holds.
void ShowPasswordAsHashes(QLineEdit* edit);
