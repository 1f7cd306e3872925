// The user's own folder: where it is, and making and entering it.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/userfolder.h"

#include "core/apperror.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shlobj.h>
#endif

namespace {

QString nativeName(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

[[noreturn]] void throwFolderError(int code, const QString& folder, const QString& why) {
    throw InOutError(
        code, QStringLiteral("%1: %2 %3").arg(InOutError::textFor(code), nativeName(folder), why));
}

// The folder itself, or the nearest folder above it, that is there: where it is a file instead,
// the folder cannot be made, and the system's own error would not say why.
QFileInfo nearestThere(const QString& folder) {
    QFileInfo info(QFileInfo(folder).absoluteFilePath());
    while (!info.exists() && !info.isRoot())
        info = QFileInfo(info.absolutePath());
    return info;
}

// Names the file that stands where the folder, or one above it, should be.
void refuseFileInTheWay(const QString& folder) {
    const QFileInfo there = nearestThere(folder);
    if (!there.exists() || there.isDir())
        return;
    const QString notAFolder = QStringLiteral("is not a folder");
    throwFolderError(InOutError::InvalidFilename, folder,
                     there == QFileInfo(folder)
                         ? notAFolder
                         : QStringLiteral("cannot be made: %1 %2")
                               .arg(nativeName(there.filePath()), notAFolder));
}

// The code for the failed call just made; Qt may have cleaned up after it without an error.
int lastErrorCode() {
    const int err = LastSystemError();
    return err != 0 ? InOutError::codeForSystemError(err) : InOutError::AccessDenied;
}

#ifdef Q_OS_WIN
// Qt names this folder only with the application's own name appended, which is not the name
// the settings have always been kept under.
QString roamingAppData() {
    PWSTR path = nullptr;
    QString result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path)))
        result = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return result;
}
#endif

bool makeFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (!QDir().mkpath(info.absolutePath()))
        return false;
#ifdef Q_OS_UNIX
    const bool made = QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#else
    const bool made = QDir().mkdir(folder);
#endif
    // Another copy of the program, started at the same moment, may have made it first.
    return made || QFileInfo(folder).isDir();
}

} // namespace

bool UserFolderRequested(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption option(QString::fromLatin1(UserFolderOption));
    parser.addOption(option);
    // Unknown arguments are no error: the program has always ignored them.
    parser.parse(arguments);
    return parser.isSet(option);
}

QString UserFolder() {
#ifdef Q_OS_WIN
    const QString base = roamingAppData();
    const QString name = QStringLiteral("KVGames");
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString name = QStringLiteral("kvgames");
#endif
    return base.isEmpty() ? QString() : base + u'/' + name;
}

void EnterFolder(const QString& folder) {
    if (folder.isEmpty())
        throw InOutError(InOutError::FileNotFound,
                         QStringLiteral("%1: the user's own folder is unknown")
                             .arg(InOutError::textFor(InOutError::FileNotFound)));
    refuseFileInTheWay(folder);
    ClearSystemError();
    if (!makeFolder(folder))
        throwFolderError(lastErrorCode(), folder, QStringLiteral("cannot be made"));
    ClearSystemError();
    if (!QDir::setCurrent(folder))
        throwFolderError(lastErrorCode(), folder, QStringLiteral("cannot be entered"));
}
