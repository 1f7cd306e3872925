// Which servers have spoken TLS to this user's client.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tlsmemory.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString& memoryFile() {
    static QString path;
    return path;
}

QString key(const QByteArray& host, unsigned port) {
    // Letter case of a name does not make another server.
    return QStringLiteral("servers/") + QString::fromLatin1(host.toLower().toPercentEncoding()) +
           u':' + QString::number(port);
}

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

} // namespace

QString TlsMemoryFile() {
    if (memoryFile().isEmpty())
        memoryFile() = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                           .filePath(QStringLiteral("tls-servers.ini"));
    return memoryFile();
}

void SetTlsMemoryFile(const QString& path) {
    memoryFile() = path;
}

TlsHistory RememberedTls(const QByteArray& host, unsigned port) {
    const QSettings memory(TlsMemoryFile(), QSettings::IniFormat);
    const QString seen = memory.value(key(host, port)).toString();
    for (TlsHistory history : {TlsHistory::Verified, TlsHistory::Encrypted, TlsHistory::Plain})
        if (seen == QLatin1String(nameOf(history)))
            return history;
    return TlsHistory::Unknown;
}

void RememberTls(const QByteArray& host, unsigned port, TlsHistory seen) {
    if (seen == TlsHistory::Unknown || RememberedTls(host, port) >= seen)
        return;
    QSettings memory(TlsMemoryFile(), QSettings::IniFormat);
    memory.setValue(key(host, port), QString::fromLatin1(nameOf(seen)));
    memory.sync();
}
