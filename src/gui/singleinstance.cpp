// One running copy of the program per settings folder, over QLocalServer and QLocalSocket.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#ifdef KV_HAVE_LOCAL_SOCKETS
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// The one request a later copy makes.
constexpr char ShowRequest[] = "show\n";
// How long a later copy waits for the running one to answer and to take its request.
constexpr int HandOverMs = 5000;

} // namespace
#endif

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent), name_(socketName(QDir::currentPath())) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketName(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray key =
        QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    const QString name = QStringLiteral("kvgames-") + QString::fromLatin1(key);
#if defined(KV_HAVE_LOCAL_SOCKETS) && !defined(Q_OS_WIN)
    // The user's own runtime folder, which Qt keeps readable by the user alone: nobody else can
    // take the name or reach the socket.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + name;
#else
    return name;
#endif
}

#ifdef KV_HAVE_LOCAL_SOCKETS

bool SingleInstance::handOverToRunningCopy() {
    QLocalSocket running;
    running.connectToServer(name_);
    if (running.waitForConnected(HandOverMs)) {
        running.write(ShowRequest);
        running.waitForBytesWritten(HandOverMs);
        // The running copy closes the connection once it has read the request; one that does
        // not is still the copy that keeps the settings file, and this one ends all the same.
        if (running.state() != QLocalSocket::UnconnectedState)
            running.waitForDisconnected(HandOverMs);
        return true;
    }
    // Nobody listens: a socket left by a copy that did not end cleanly is taken over.
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::answer);
    // Where it cannot listen, this copy runs on its own.
    server_->listen(name_);
    return false;
}

void SingleInstance::answer() {
    while (QLocalSocket* later = server_->nextPendingConnection()) {
        connect(later, &QLocalSocket::disconnected, later, &QObject::deleteLater);
        auto read = [this, later] {
            if (!later->canReadLine())
                return;
            const bool show = later->readLine() == ShowRequest;
            later->disconnectFromServer();
            if (show)
                emit showRequested();
        };
        connect(later, &QLocalSocket::readyRead, this, read);
        read();
    }
}

#else

bool SingleInstance::handOverToRunningCopy() {
    return false;
}

void SingleInstance::answer() {}

#endif
