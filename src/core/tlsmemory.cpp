// Which servers have spoken TLS to this user's client.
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
    return history == TlsHistory::Verified ? "verified" : "encrypted";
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
    if (seen == QLatin1String(nameOf(TlsHistory::Verified)))
        return TlsHistory::Verified;
    if (seen == QLatin1String(nameOf(TlsHistory::Encrypted)))
        return TlsHistory::Encrypted;
    return TlsHistory::Unknown;
}

void RememberTls(const QByteArray& host, unsigned port, TlsHistory seen) {
    if (seen == TlsHistory::Unknown || RememberedTls(host, port) >= seen)
        return;
    QSettings memory(TlsMemoryFile(), QSettings::IniFormat);
    memory.setValue(key(host, port), QString::fromLatin1(nameOf(seen)));
    memory.sync();
}
