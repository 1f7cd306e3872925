// Which servers have spoken TLS to this user's client.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tlsmemory.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>

namespace {

// Connections are made on the operations' threads: one reader or writer of the file at a time.
std::recursive_mutex memoryMutex;

// Empty until TlsMemoryFile fills in the default or SetTlsMemoryFile sets a path; it is only
// touched under memoryMutex.
QString& memoryFile() {
    static QString path;
    return path;
}

// Percent-encoding keeps letters, digits and "-._~" as they are, so host "DB.Example" on port 3306
// becomes "servers/db.example:3306".
QString key(const QByteArray& host, unsigned port) {
    // Letter case of a name does not make another server.
    return QStringLiteral("servers/") + QString::fromLatin1(host.toLower().toPercentEncoding()) +
           u':' + QString::number(port);
}

// Unknown gets an empty name, which historyIn never matches because it only tries the other three
// values.
const char* nameOf(TlsHistory history) {
    switch (history) {
    case TlsHistory::Verified:
        return "verified";
    case TlsHistory::Encrypted:
        return "encrypted";
    case TlsHistory::Plain:
        return "plain";
    case TlsHistory::Unknown:
        break;
    }
    return "";
}

// A missing or unrecognised value reads as Unknown.
TlsHistory historyIn(const QSettings& memory, const QString& server) {
    const QString seen = memory.value(server).toString();
    for (TlsHistory history : {TlsHistory::Verified, TlsHistory::Encrypted, TlsHistory::Plain})
        if (seen == QLatin1String(nameOf(history)))
            return history;
    return TlsHistory::Unknown;
}

} // namespace

// The mutex is recursive because RememberedTls and RememberTls already hold it when they call
// this.
QString TlsMemoryFile() {
    const std::lock_guard lock(memoryMutex);
    if (memoryFile().isEmpty())
        memoryFile() = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                           .filePath(QStringLiteral("tls-servers.ini"));
    return memoryFile();
}

void SetTlsMemoryFile(const QString& path) {
    const std::lock_guard lock(memoryMutex);
    memoryFile() = path;
}

TlsHistory RememberedTls(const QByteArray& host, unsigned port) {
    const std::lock_guard lock(memoryMutex);
    return historyIn(QSettings(TlsMemoryFile(), QSettings::IniFormat), key(host, port));
}

// The check below relies on the enum order Unknown < Plain < Encrypted < Verified: with Encrypted
// stored, seen Plain or Encrypted returns without writing.
void RememberTls(const QByteArray& host, unsigned port, TlsHistory seen) {
    const std::lock_guard lock(memoryMutex);
    QSettings memory(TlsMemoryFile(), QSettings::IniFormat);
    const QString server = key(host, port);
    if (seen == TlsHistory::Unknown || historyIn(memory, server) >= seen)
        return;
    memory.setValue(server, QString::fromLatin1(nameOf(seen)));
    memory.sync();
}
