// Stand-in database servers: a QTcpServer on its own thread.
#include "standinserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <functional>
#include <future>
#include <stdexcept>

namespace {

using Handler = std::function<void(QTcpSocket* client)>;

// Listens on loopback and hands each connection to the handler, on this thread.
class ServingThread : public QThread {
  public:
    explicit ServingThread(Handler handler) : handler_(std::move(handler)) {}
    quint16 start() {
        QThread::start();
        const quint16 port = port_.get_future().get();
        if (port == 0)
            throw std::runtime_error("stand-in server: cannot listen on loopback");
        return port;
    }

  protected:
    void run() override {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost)) {
            port_.set_value(0);
            return;
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* client = server.nextPendingConnection())
                handler_(client);
        });
        port_.set_value(server.serverPort());
        exec();
    }

  private:
    Handler handler_;
    std::promise<quint16> port_;
};

// A server's packet: three bytes of length, one of sequence number, the payload.
QByteArray packet(const QByteArray& payload, char sequence) {
    const auto size = static_cast<quint32>(payload.size());
    QByteArray out;
    out += static_cast<char>(size & 0xff);
    out += static_cast<char>((size >> 8) & 0xff);
    out += static_cast<char>((size >> 16) & 0xff);
    out += sequence;
    return out + payload;
}

void refuse(QTcpSocket* client, const QByteArray& message) {
    constexpr quint16 HostNotPrivileged = 1130;
    QByteArray payload("\xff");
    payload += static_cast<char>(HostNotPrivileged & 0xff);
    payload += static_cast<char>(HostNotPrivileged >> 8);
    client->write(packet(payload + message, 0));
    client->disconnectFromHost();
}

// Relays one client to the real server until the client starts its first command (a packet
// numbered 0: the login's packets carry 1 and up).
void relayUntilFirstCommand(QTcpSocket* client, quint16 port, int giveUpSeconds) {
    auto* upstream = new QTcpSocket(client);
    auto pending = std::make_shared<QByteArray>();
    auto stalled = std::make_shared<bool>(false);
    QObject::connect(upstream, &QTcpSocket::readyRead, client, [=] {
        const QByteArray data = upstream->readAll();
        if (!*stalled)
            client->write(data);
    });
    QObject::connect(client, &QTcpSocket::readyRead, client, [=] {
        *pending += client->readAll();
        while (!*stalled && pending->size() >= 4) {
            const auto length = static_cast<qsizetype>(static_cast<quint8>((*pending)[0]) |
                                                       static_cast<quint8>((*pending)[1]) << 8 |
                                                       static_cast<quint8>((*pending)[2]) << 16);
            if (pending->size() < 4 + length)
                return;
            if ((*pending)[3] == 0) {
                *stalled = true;
                QTimer::singleShot(giveUpSeconds * 1000, Qt::PreciseTimer, client,
                                   [client] { client->abort(); });
                break;
            }
            upstream->write(pending->left(4 + length));
            pending->remove(0, 4 + length);
        }
        if (*stalled)
            pending->clear();
    });
    QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    upstream->connectToHost(QHostAddress::LocalHost, port);
}

} // namespace

std::unique_ptr<StandInServer> StandInServer::refusing(const QByteArray& message) {
    std::unique_ptr<StandInServer> server(new StandInServer);
    auto thread = std::make_unique<ServingThread>([message](QTcpSocket* client) {
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        refuse(client, message);
    });
    server->port_ = thread->start();
    server->thread_ = std::move(thread);
    return server;
}

std::unique_ptr<StandInServer> StandInServer::stallingAfterLogin(quint16 port, int giveUpSeconds) {
    std::unique_ptr<StandInServer> server(new StandInServer);
    auto thread = std::make_unique<ServingThread>([port, giveUpSeconds](QTcpSocket* client) {
        relayUntilFirstCommand(client, port, giveUpSeconds);
    });
    server->port_ = thread->start();
    server->thread_ = std::move(thread);
    return server;
}

StandInServer::~StandInServer() {
    thread_->quit();
    thread_->wait();
}

QString StandInServer::host() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port_);
}
