// Reading and writing "KVGames.cfg": five CR LF lines in the code page.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settingsfile.h"

#include "core/apperror.h"
#include "core/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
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
[[noreturn]] void throwTransferError(QFileDevice::FileError qtError, int savedError) {
    if (qtError == QFileDevice::ResourceError)
        throw InOutError(InOutError::DiskFull);
    if (qtError == QFileDevice::PermissionsError)
        throw InOutError(InOutError::AccessDenied);
    throw InOutError(savedError != 0 ? InOutError::codeForSystemError(savedError)
                                     : InOutError::AccessDenied);
}

// What the settings file's name finally leads to.
struct SettingsTarget {
    QString name; // the file, folder or free name at the end of the name's links
    // Nothing is there yet, and its folder lets other users make names in it too (a sticky
    // folder such as /tmp): another user could put a link there before the file is made.
    bool newInSharedFolder = false;
};

#ifdef Q_OS_UNIX
// Whose files the client reads and writes: the user the system checks file access against.
// On Linux that is the file-system user, which is the effective user unless changed.
uid_t fileUser() {
#ifdef Q_OS_LINUX
    // An id that is no user changes nothing and returns the current one.
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
#else
    return ::geteuid();
#endif
}

QString userName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    QByteArray buffer(16384, Qt::Uninitialized);
    if (::getpwuid_r(uid, &entry, buffer.data(), static_cast<size_t>(buffer.size()), &found) == 0 &&
        found != nullptr)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

[[noreturn]] void refuse(const QString& path, const QString& why) {
    throw InOutError(InOutError::AccessDenied,
                     QStringLiteral("%1: %2 %3")
                         .arg(InOutError::textFor(InOutError::AccessDenied),
                              QDir::cleanPath(QFileInfo(path).absoluteFilePath()), why));
}

// Refuses a link, file or folder that another user put there or may still change: one owned by
// anyone but the user or root, or one the group or everyone may write to, unless it is a folder
// whose sticky bit keeps each user to their own names in it.
void refuseOthers(const QString& path, const struct stat& st) {
    if (st.st_uid != 0 && st.st_uid != fileUser())
        refuse(path, QStringLiteral("is owned by %1").arg(userName(st.st_uid)));
    const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
    // A link's own permission bits mean nothing; who owns it and its folder does.
    if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky)
        refuse(path, QStringLiteral("is writable by other users"));
}

// Follows the name through its links, as the user's own links may lead elsewhere, and refuses it
// where another user could have put or changed any step: each link, the file at the end, and the
// folder each of them is in. Every step then stays as checked: no one else may replace it.
SettingsTarget followToTarget(const QString& path) {
    constexpr int MaxLinks = 40; // as the system's own limit for one path
    QString name = path;
    for (int links = 0; links <= MaxLinks; ++links) {
        const QString folder = QFileInfo(name).path();
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return {name, false}; // no folder: the open names what is missing
        refuseOthers(folder, st);
        const bool sharedFolder = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            return {name, sharedFolder && errno == ENOENT};
        refuseOthers(name, st);
        if (!S_ISLNK(st.st_mode))
            return {name, false};
        const QString next = QFileInfo(name).symLinkTarget();
        if (!next.isEmpty())
            name = next;
    }
    throw InOutError(InOutError::codeForSystemError(ELOOP));
}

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
// Windows keeps its access lists; a name there is used as it is.
SettingsTarget followToTarget(const QString& path) {
    return {path, false};
}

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

// A new file where other users may make names too: made only where nothing is yet, so that no
// link another user put there meanwhile is followed. There is no old file to keep whole; a failed
// write takes the new file away again.
void writeNewFile(const QString& path, const QString& name, const QByteArray& content) {
    QFile file(name);
    ClearSystemError();
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const int err = LastSystemError();
        followToTarget(path); // names the other user's link or file that took the name
        throwSaveOpenError(name, err);
    }
    ClearSystemError();
    if (file.write(content) != content.size() || !file.flush()) {
        const int err = LastSystemError();
        const QFileDevice::FileError qtError = file.error();
        file.close();
        QFile::remove(name);
        throwTransferError(qtError, err);
    }
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    ClearSystemError();
    if (!file.open(QIODevice::ReadOnly))
        throwOpenError(LastSystemError());
    ClearSystemError();
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwTransferError(file.error(), LastSystemError());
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
    const QString name = followToTarget(path).name;
    // A folder of that name is no settings file: the client then starts unconfigured.
    if (!QFileInfo(name).isFile())
        return;
    ParseSettings(readWholeFile(name), settings);
    settings.FirstRun = false;
}

QByteArray FormatSettings(const TClientSettings& settings) {
    const QByteArray crlf("\r\n");
    return ToCodePage(settings.Host) + crlf + ToCodePage(settings.UserName) + crlf +
           ToCodePage(settings.Password) + crlf + QByteArray::number(settings.Interval) + crlf +
           (settings.Notify ? "1" : "0") + crlf;
}

void SaveSettingsFile(const QString& path, const TClientSettings& settings) {
    // Checked again here, not only at start: another user may have swapped the file since.
    const SettingsTarget target = followToTarget(path);
    if (QFileInfo(target.name).isDir())
        throw InOutError(InOutError::IsAFolder);
    const QByteArray content = FormatSettings(settings);
    if (target.newInSharedFolder) {
        writeNewFile(path, target.name, content);
        return;
    }
    // The new file is written beside the old one and renamed over it only when complete,
    // so a full disk or a crash never leaves the user without settings. In a folder the user
    // may not write to, a file the user may write to is rewritten in place instead. The name
    // is the one checked, at the end of its links: nothing on the way is followed again.
    QSaveFile file(target.name);
    file.setDirectWriteFallback(true);
    ClearSystemError();
    if (!file.open(QIODevice::WriteOnly))
        throwSaveOpenError(target.name, LastSystemError());
    // It holds a password in clear: readable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit() would rename the new file over the old one even when flushing it failed (a full
    // disk), so the data must be out of Qt's buffer, and checked, first.
    ClearSystemError();
    if (file.write(content) != content.size() || !file.flush()) {
        const int err = LastSystemError();
        file.cancelWriting();
        throwTransferError(file.error(), err);
    }
    ClearSystemError();
    if (!file.commit())
        throwTransferError(file.error(), LastSystemError());
}

void LoadSettings() {
    LoadSettingsFile(QString::fromLatin1(SettingsFileName), ClientSettings);
}

void SaveSettings() {
    SaveSettingsFile(QString::fromLatin1(SettingsFileName), ClientSettings);
}
