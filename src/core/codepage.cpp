// Conversions between Qt's text and the bytes that the file and the server hold.
#include "core/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
// One stateless converter each: creating a converter is far dearer than using one,
// and the game list decodes a login per row.
QStringEncoder& encoder() {
    thread_local QStringEncoder enc(CodePageName, QStringConverter::Flag::Stateless);
    return enc;
}
QStringDecoder& decoder() {
    thread_local QStringDecoder dec(CodePageName, QStringConverter::Flag::Stateless);
    return dec;
}
} // namespace

QByteArray ToCodePage(const QString& text) {
    return encoder().encode(text);
}

QString FromCodePage(QByteArrayView bytes) {
    return decoder().decode(bytes);
}

QByteArray ToUtf8(const QString& text) {
    return text.toUtf8();
}

QString FromUtf8(QByteArrayView bytes) {
    return QString::fromUtf8(bytes);
}

QString FromStoredLines(const QString& stored) {
    QString shown = stored;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QString ToStoredLines(const QString& shown) {
    QString stored = FromStoredLines(shown);
    stored.replace(u'\n', QStringLiteral("\r\n"));
    return stored;
}
