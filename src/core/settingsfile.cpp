// Reading and writing "KVGames.cfg": five CR LF lines in the code page.
#include "core/settingsfile.h"

#include "core/apperror.h"
#include "core/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

TClientSettings ClientSettings;

namespace {

// Reads the file the way its lines are defined: whole-line texts and blank-separated numbers.
class SettingsReader {
  public:
    explicit SettingsReader(const QByteArray& content) : data_(content) {}

    // The characters up to LF (or CR LF), moving past the line end. A lone CR is left out.
    QByteArray readLine() {
        QByteArray text;
        while (pos_ < data_.size() && data_[pos_] != '\n') {
            if (data_[pos_] != '\r')
                text += data_[pos_];
            ++pos_;
        }
        skipLineEnd();
        return text;
    }

    // A number on the current line or after it; the rest of its line is skipped.
    std::int64_t readNumber(int bits) {
        while (pos_ < data_.size() && static_cast<unsigned char>(data_[pos_]) <= 32)
            ++pos_;
        if (pos_ >= data_.size())
            return 0;
        QByteArray run;
        while (pos_ < data_.size() && run.size() < MaxRun &&
               static_cast<unsigned char>(data_[pos_]) > 32)
            run += data_[pos_++];
        const std::optional<std::int64_t> value = convert(run, bits);
        if (!value)
            throw InOutError(InOutError::InvalidNumericInput);
        skipRestOfLine();
        return *value;
    }

  private:
    static constexpr qsizetype MaxRun = 32;

    void skipRestOfLine() {
        while (pos_ < data_.size() && data_[pos_] != '\n')
            ++pos_;
        skipLineEnd();
    }
    void skipLineEnd() {
        if (pos_ < data_.size())
            ++pos_;
    }

    // Optional sign, then decimal digits, or hexadecimal ones after "$" or "0x".
    // Hexadecimal takes the integer's full unsigned width, as the two's complement bits.
    static std::optional<std::int64_t> convert(const QByteArray& run, int bits) {
        qsizetype i = 0;
        bool negative = false;
        if (i < run.size() && (run[i] == '+' || run[i] == '-'))
            negative = run[i++] == '-';
        int base = 10;
        if (i < run.size() && run[i] == '$') {
            base = 16;
            ++i;
        } else if (i + 1 < run.size() && run[i] == '0' &&
                   (run[i + 1] == 'x' || run[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
        if (i >= run.size())
            return std::nullopt;
        const std::uint64_t unsignedMax = bits == 64 ? ~0ULL : (1ULL << bits) - 1;
        const std::uint64_t limit =
            base == 16 ? unsignedMax : (1ULL << (bits - 1)) - (negative ? 0 : 1);
        std::uint64_t magnitude = 0;
        for (; i < run.size(); ++i) {
            const int digit = digitValue(run[i], base);
            if (digit < 0)
                return std::nullopt;
            if (magnitude >
                (limit - static_cast<std::uint64_t>(digit)) / static_cast<unsigned>(base))
                return std::nullopt;
            magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        }
        if (base == 16 && bits < 64 && (magnitude >> (bits - 1)) != 0)
            magnitude |= ~unsignedMax; // sign-extend the top bit of a narrower integer
        const auto value = static_cast<std::int64_t>(magnitude);
        return negative ? static_cast<std::int64_t>(0ULL - static_cast<std::uint64_t>(value))
                        : value;
    }

    static int digitValue(char c, int base) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (base == 16 && c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    const QByteArray& data_;
    qsizetype pos_ = 0;
};

// The error code for a failed open: the system's own reason.
[[noreturn]] void throwOpenError(int savedError) {
    throw InOutError(savedError != 0 ? InOutError::codeForSystemError(savedError)
                                     : InOutError::AccessDenied);
}

// The error code for a failed read or write. Qt's own classification comes first: the system error
// may have been overwritten by the clean-up that followed the failing call.
[[noreturn]] void throwTransferError(const QFileDevice& file, int savedError) {
    if (file.error() == QFileDevice::ResourceError)
        throw InOutError(InOutError::DiskFull);
    if (file.error() == QFileDevice::PermissionsError)
        throw InOutError(InOutError::AccessDenied);
    throw InOutError(savedError != 0 ? InOutError::codeForSystemError(savedError)
                                     : InOutError::AccessDenied);
}

#ifdef Q_OS_UNIX
// A folder deleted while the client runs (its working folder, say) is still there to the client
// but takes no new names, and the failed open may report something else: Linux refuses the
// nameless new file Qt makes there as not permitted.
bool folderIsGone(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return st.st_nlink == 0;
}
#else
// Windows lets no one delete a folder a program works in, and names a missing folder itself.
bool folderIsGone(const QString&) {
    return false;
}
#endif

// A failed open at save: a folder that is gone is named before whatever the system reported.
[[noreturn]] void throwSaveOpenError(const QString& name, int savedError) {
    if (folderIsGone(QFileInfo(name).path()))
        throw InOutError(InOutError::FileNotFound);
    throwOpenError(savedError);
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    ClearSystemError();
    if (!file.open(QIODevice::ReadOnly))
        throwOpenError(LastSystemError());
    ClearSystemError();
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwTransferError(file, LastSystemError());
    return content;
}

} // namespace

void ParseSettings(const QByteArray& content, TClientSettings& settings) {
    SettingsReader reader(content);
    settings.Host = FromCodePage(reader.readLine());
    settings.UserName = FromCodePage(reader.readLine());
    settings.Password = FromCodePage(reader.readLine());
    settings.Interval =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(reader.readNumber(64)));
    settings.Notify = reader.readNumber(32) != 0;
}

void LoadSettingsFile(const QString& path, TClientSettings& settings) {
    // A folder of that name is no settings file: the client then starts unconfigured.
    if (!QFileInfo(path).isFile())
        return;
    ParseSettings(readWholeFile(path), settings);
    settings.FirstRun = false;
}

QByteArray FormatSettings(const TClientSettings& settings) {
    const QByteArray crlf("\r\n");
    return ToCodePage(settings.Host) + crlf + ToCodePage(settings.UserName) + crlf +
           ToCodePage(settings.Password) + crlf + QByteArray::number(settings.Interval) + crlf +
           (settings.Notify ? "1" : "0") + crlf;
}

void SaveSettingsFile(const QString& path, const TClientSettings& settings) {
    if (QFileInfo(path).isDir())
        throw InOutError(InOutError::IsAFolder);
    // The new file is written beside the old one and renamed over it only when complete,
    // so a full disk or a crash never leaves the user without settings. In a folder the user
    // may not write to, a file the user may write to is rewritten in place instead.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    ClearSystemError();
    if (!file.open(QIODevice::WriteOnly))
        throwSaveOpenError(path, LastSystemError());
    // It holds a password in clear: readable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray content = FormatSettings(settings);
    // commit() would rename the new file over the old one even when flushing it failed (a full
    // disk), so the data must be out of Qt's buffer, and checked, first.
    ClearSystemError();
    if (file.write(content) != content.size() || !file.flush()) {
        const int err = LastSystemError();
        file.cancelWriting();
        throwTransferError(file, err);
    }
    ClearSystemError();
    if (!file.commit())
        throwTransferError(file, LastSystemError());
}

void LoadSettings() {
    LoadSettingsFile(QString::fromLatin1(SettingsFileName), ClientSettings);
}

void SaveSettings() {
    SaveSettingsFile(QString::fromLatin1(SettingsFileName), ClientSettings);
}
