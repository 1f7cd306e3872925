// Conversions between Qt's text and the bytes that the file and the server hold.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/codepage.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <string>
#else
#include <QStringEncoder>
#endif
#include <QStringDecoder>

#ifdef Q_OS_WIN
// Qt for Windows is built without ICU and so has no Windows-1251 converter; the Windows API has
// it. The code page is named, not taken from the system: the bytes on the board and in the
// settings file must be the same whatever code page the user's Windows is set to.
namespace {
constexpr UINT CodePage = 1251;
// The byte a character outside the code page becomes, as on the other platforms.
constexpr char Substitute = '\x1a';

// One unit per character: a surrogate pair, or a lone surrogate, becomes one character the code
// page lacks, so that it turns into one substitute byte.
std::wstring CharactersOf(const QString& text) {
    std::wstring wide;
    wide.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        wide.push_back(c.isSurrogate() ? L'\ufffd' : static_cast<wchar_t>(c.unicode()));
    }
    return wide;
}
} // namespace

QByteArray ToCodePage(const QString& text) {
    const std::wstring wide = CharactersOf(text);
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                         nullptr, 0, &Substitute, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, bytes.data(), size,
                        &Substitute, nullptr);
    return bytes;
}

QString FromCodePage(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return {};
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(CodePage, 0, bytes.constData(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CodePage, 0, bytes.constData(), length, wide.data(), size);
    return QString::fromStdWString(wide);
}
#else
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
#endif

QByteArray ToUtf8(const QString& text) {
    return text.toUtf8();
}

QString FromUtf8(QByteArrayView bytes) {
    // A byte order mark at the start is a character of the text like any other: dropped, it
    // would let "\uFEFFDoom" pass for "Doom".
    thread_local QStringDecoder utf8(QStringDecoder::Utf8,
                                     QStringConverter::Flag::Stateless |
                                         QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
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
