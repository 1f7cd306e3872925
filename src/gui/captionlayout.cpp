// Captions of the icon lists: wrapped under the picture on a few lines, the rest elided.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/captionlayout.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace {

constexpr QChar Ellipsis(0x2026);

// The caption's own line breaks, whichever convention they came in, as line separators.
QString withLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// The last line shown of a caption that goes on: whatever of its text fits, then "…". The mark
// is there even when the line's own text fits, since more of the caption follows.
QString lastLine(const QString& rest, const QFontMetrics& metrics, int width) {
    const QString line = rest.left(rest.indexOf(QChar::LineSeparator)).trimmed();
    QString whole = metrics.elidedText(line, Qt::ElideRight, width);
    if (whole != line)
        return whole;
    QString shown =
        metrics.elidedText(line, Qt::ElideRight, width - metrics.horizontalAdvance(Ellipsis));
    if (!shown.endsWith(Ellipsis))
        shown += Ellipsis;
    return shown;
}

} // namespace

CaptionLines LayOutCaption(const QString& caption, const QFont& font, int width, int maxLines) {
    const QString text = withLineSeparators(caption);
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    CaptionLines result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (result.lines.size() + 1 == maxLines &&
            line.textStart() + line.textLength() < text.size()) {
            result.lines << lastLine(text.mid(line.textStart()), metrics, width);
            result.elided = true;
            break;
        }
        result.lines
            << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    return result;
}
