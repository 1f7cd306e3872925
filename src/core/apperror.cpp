// Error classes and the texts the error report shows.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apperror.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#endif

// text_ is declared before utf8_, so it is initialized first and its UTF-8 copy can be taken from
// it; what() returns a pointer into utf8_, which lives as long as the error does.
AppError::AppError(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}

// The shown text comes from textFor: InOutError(AccessDenied), code 5, reports "File access
// denied".
InOutError::InOutError(int code) : AppError(textFor(code)), code_(code) {}

InOutError::InOutError(int code, QString text) : AppError(std::move(text)), code_(code) {}

QString InOutError::textFor(int code) {
    switch (code) {
    case FileNotFound:
        return QStringLiteral("File not found");
    case InvalidFilename:
        return QStringLiteral("Invalid filename");
    case TooManyOpenFiles:
        return QStringLiteral("Too many open files");
    case AccessDenied:
        return QStringLiteral("File access denied");
    case ReadBeyondEnd:
        return QStringLiteral("Read beyond end of file");
    case DiskFull:
        return QStringLiteral("Disk full");
    case InvalidNumericInput:
        return QStringLiteral("Invalid numeric input");
    case IsAFolder:
        return QStringLiteral("File is a folder");
    default:
        // Any code outside the table shows its number. For example, Linux's EIO (5) has no case
        // below, so it becomes 1005 and reads "I/O error 1005".
        return QStringLiteral("I/O error %1").arg(code);
    }
}

#ifdef Q_OS_WIN
// Several path errors fold into InvalidFilename. Errors without a case are offset by
// SystemErrorBase, so they never land on a table code.
int InOutError::codeForSystemError(int err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
        return FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return InvalidFilename;
    case ERROR_TOO_MANY_OPEN_FILES:
        return TooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return DiskFull;
    default:
        return SystemErrorBase + err;
    }
}

int LastSystemError() {
    return static_cast<int>(GetLastError());
}

void ClearSystemError() {
    SetLastError(ERROR_SUCCESS);
}
#else
// Only this mapping yields IsAFolder; on Windows ERROR_DIRECTORY counts as InvalidFilename.
int InOutError::codeForSystemError(int err) {
    switch (err) {
    case ENOENT:
        return FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return InvalidFilename;
    case EMFILE:
    case ENFILE:
        return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return AccessDenied;
    case EISDIR:
        return IsAFolder;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return DiskFull;
    default:
        return SystemErrorBase + err;
    }
}

int LastSystemError() {
    return errno;
}

// errno keeps its value until a failing call sets it, so zeroing it first lets a later
// LastSystemError of 0 mean nothing failed since.
void ClearSystemError() {
    errno = 0;
}
#endif

QString ErrorReportText(const QString& message) {
    // Codes above '.' (0x2E), such as letters, digits and Cyrillic, get a stop: "Disk full"
    // becomes "Disk full.". "Done." and "Stop!" stay as they are, and an empty message is returned
    // unchanged.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
