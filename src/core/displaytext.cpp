// Invisible formatting characters written out for display.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/displaytext.h"

namespace {

// The code point that starts at `i`, and how many UTF-16 units it takes.
std::pair<char32_t, qsizetype> codePointAt(const QString& text, qsizetype i) {
    const QChar unit = text.at(i);
    if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text.at(i + 1)), 2};
    return {unit.unicode(), 1};
}

bool isFormatCharacter(char32_t codePoint) {
    return QChar::category(codePoint) == QChar::Other_Format;
}

bool hasFormatCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        const auto [codePoint, units] = codePointAt(text, i);
        if (isFormatCharacter(codePoint))
            return true;
        i += units;
    }
    return false;
}

QString written(char32_t codePoint) {
    return QStringLiteral("<U+%1>").arg(
        QString::number(static_cast<uint>(codePoint), 16).toUpper().rightJustified(4, u'0'));
}

} // namespace

QString VisibleFormatCharacters(const QString& text) {
    // Nearly every text has none: it is returned as it is, shared, not copied.
    if (!hasFormatCharacter(text))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size();) {
        const auto [codePoint, units] = codePointAt(text, i);
        if (isFormatCharacter(codePoint))
            shown += written(codePoint);
        else
            shown += QStringView(text).sliced(i, units);
        i += units;
    }
    return shown;
}
