// Stand-in database servers: a QTcpServer on its own thread.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "standinserver.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <stdexcept>

// What the serving thread counts, read from the test's thread.
struct StandInCounts {
    std::atomic<int> connections{0};
    std::atomic<int> roundTrips{0};
    std::atomic<int> tamper{0}; // StandInServer::Tamper
    std::atomic<qint64> bytesToClient{0};
};

namespace {

using Handler = std::function<void(QTcpSocket* client)>;

// Listens on loopback and hands each connection to the handler, on this thread.
class ServingThread : public QThread {
  public:
    ServingThread(Handler handler, std::shared_ptr<StandInCounts> counts)
        : handler_(std::move(handler)), counts_(std::move(counts)) {}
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
            while (QTcpSocket* client = server.nextPendingConnection()) {
                ++counts_->connections;
                handler_(client);
            }
        });
        port_.set_value(server.serverPort());
        exec();
    }

  private:
    Handler handler_;
    std::shared_ptr<StandInCounts> counts_;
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
// numbered 0: the login's packets carry 1 and up). Then, without `replacement`, nothing more
// goes either way; with it, the server gets that statement instead of the client's, and the
// relay goes on.
void relayUntilFirstCommand(QTcpSocket* client, quint16 port, int giveUpSeconds,
                            const QByteArray& replacement = {}) {
    auto* upstream = new QTcpSocket(client);
    auto pending = std::make_shared<QByteArray>();
    auto stalled = std::make_shared<bool>(false);
    auto replaced = std::make_shared<bool>(false);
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
            if ((*pending)[3] == 0 && !replacement.isEmpty() && !*replaced) {
                *replaced = true;
                upstream->write(packet('\x03' + replacement, 0));
                pending->remove(0, 4 + length);
                continue;
            }
            if ((*pending)[3] == 0 && replacement.isEmpty()) {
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

// Relays one client to the real server, taking TLS away as `tamper` says when the client
// connects.
void relayTampering(QTcpSocket* client, quint16 port, StandInServer::Tamper tamper) {
    using Tamper = StandInServer::Tamper;
    auto* upstream = new QTcpSocket(client);
    auto greeted = std::make_shared<bool>(false);
    QObject::connect(upstream, &QTcpSocket::readyRead, client, [=] {
        QByteArray data = upstream->readAll();
        if (!*greeted) {
            *greeted = true;
            // After the packet header: protocol version, the server's version up to its NUL,
            // thread id (4), scramble (8), filler (1), then the capabilities' low two bytes.
            const qsizetype end = data.indexOf('\0', 5);
            const qsizetype flags = end + 1 + 4 + 8 + 1;
            constexpr quint8 ClientSslHighByte = 0x08; // CLIENT_SSL, 0x0800
            if (tamper == Tamper::StripTlsFromGreeting && end > 0 && flags + 1 < data.size())
                data[flags + 1] =
                    static_cast<char>(static_cast<quint8>(data[flags + 1]) & ~ClientSslHighByte);
        }
        client->write(data);
    });
    QObject::connect(client, &QTcpSocket::readyRead, client, [=] {
        const QByteArray data = client->readAll();
        // The client's hello, after its request for TLS: a fatal handshake_failure alert.
        // Plain connections pass.
        if (tamper == Tamper::FailTlsHandshake && data.contains(QByteArray::fromHex("160301"))) {
            client->write(QByteArray::fromHex("15030300020228"));
            client->disconnectFromHost();
            return;
        }
        upstream->write(data);
    });
    QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    upstream->connectToHost(QHostAddress::LocalHost, port);
}

// One direction of a relay: what one socket read, written to the other when its time comes.
// Delayed: every chunk its delay after it was read, whatever else is under way. One byte at a
// time: the bytes in order, one every period. Throttled: the bytes in order, as many each
// period as a link of that bandwidth carries (`ms` is then bytes per second).
class Pipe : public QObject {
  public:
    enum class Pace { Delayed, ByteByByte, Throttled };
    static constexpr int ThrottleTickMs = 10;

    Pipe(QTcpSocket* to, Pace pace, int ms) : to_(to), pace_(pace), ms_(ms) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(pace != Pace::ByteByByte && pace != Pace::Throttled);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { flush(); });
        clock_.start();
    }

    // Called after bytes reached the other side, with how many.
    std::function<void(qsizetype)> delivered;

    void push(const QByteArray& data) { queue(data, false); }
    // The end of the stream: the other side is closed once everything before it was written.
    void close() { queue({}, true); }
    // Held, nothing is written (the other side is still connecting); released, what is due.
    void hold(bool held) {
        held_ = held;
        if (!held)
            flush();
    }

  private:
    struct Chunk {
        qint64 dueNs;
        QByteArray data;
        bool end;
    };

    // Writes what is due and waits for the rest.
    void flush() {
        if (held_)
            return;
        if (pace_ == Pace::ByteByByte)
            writeOneByte();
        else if (pace_ == Pace::Throttled)
            writeThrottled();
        else
            writeDueChunks();
    }

    void queue(const QByteArray& data, bool end) {
        if (closing_)
            return;
        closing_ = end;
        chunks_.push_back({clock_.nsecsElapsed() + qint64{ms_} * 1000000, data, end});
        if (!timer_.isActive())
            flush();
    }

    void write(const Chunk& chunk) {
        if (chunk.end) {
            to_->disconnectFromHost();
            return;
        }
        if (to_->state() == QAbstractSocket::ConnectedState && !chunk.data.isEmpty()) {
            to_->write(chunk.data);
            if (delivered)
                delivered(chunk.data.size());
        }
    }

    void writeDueChunks() {
        const qint64 now = clock_.nsecsElapsed();
        while (!chunks_.empty() && chunks_.front().dueNs <= now) {
            const Chunk chunk = std::move(chunks_.front());
            chunks_.pop_front();
            write(chunk);
        }
        if (!chunks_.empty()) {
            const qint64 waitNs = chunks_.front().dueNs - now;
            timer_.start(static_cast<int>((waitNs + 999999) / 1000000));
        }
    }

    void writeOneByte() {
        while (!chunks_.empty() && chunks_.front().data.isEmpty() && !chunks_.front().end)
            chunks_.pop_front();
        if (chunks_.empty()) {
            timer_.stop();
            return;
        }
        Chunk& front = chunks_.front();
        if (front.end) {
            write(front);
            chunks_.clear();
            timer_.stop();
            return;
        }
        write({0, front.data.left(1), false});
        front.data.remove(0, 1);
        if (!timer_.isActive())
            timer_.start(ms_);
    }

    // What the link carries since the last period, at most one period's worth of bytes.
    void writeThrottled() {
        qint64 allowance = qint64{ms_} * ThrottleTickMs / 1000;
        while (allowance > 0 && !chunks_.empty()) {
            Chunk& front = chunks_.front();
            if (front.end) {
                write(front);
                chunks_.clear();
                break;
            }
            const QByteArray part = front.data.left(allowance);
            write({0, part, false});
            allowance -= part.size();
            front.data.remove(0, part.size());
            if (front.data.isEmpty())
                chunks_.pop_front();
        }
        if (chunks_.empty())
            timer_.stop();
        else if (!timer_.isActive())
            timer_.start(ThrottleTickMs);
    }

    QTcpSocket* to_;
    Pace pace_;
    int ms_;
    std::deque<Chunk> chunks_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool closing_ = false;
    bool held_ = false;
};

struct Paces {
    Pipe::Pace toServer;
    int toServerMs;
    Pipe::Pace toClient;
    int toClientMs;
    // How long after the client's connect the real server is reached.
    int connectMs;
};

// Relays one client to the real server at its paces, until both are closed. Counts the round
// trips: the connect, then every flight of the client after the server's bytes reached it.
// Owns both sockets, so that neither outlives the other's handlers.
class Relay : public QObject {
  public:
    Relay(QTcpSocket* client, quint16 port, const Paces& paces,
          std::shared_ptr<StandInCounts> counts)
        : QObject(client->parent()), client_(client), upstream_(new QTcpSocket(this)),
          toServer_(upstream_, paces.toServer, paces.toServerMs),
          toClient_(client, paces.toClient, paces.toClientMs), counts_(std::move(counts)) {
        client_->setParent(this);
        ++counts_->roundTrips;
        toServer_.hold(true);
        toClient_.delivered = [this](qsizetype bytes) {
            serverSpoke_ = true;
            counts_->bytesToClient += bytes;
        };
        QObject::connect(client_, &QTcpSocket::readyRead, this, [this] { fromClient(); });
        QObject::connect(upstream_, &QTcpSocket::readyRead, this,
                         [this] { toClient_.push(upstream_->readAll()); });
        QObject::connect(upstream_, &QTcpSocket::connected, this,
                         [this] { toServer_.hold(false); });
        QObject::connect(client_, &QTcpSocket::stateChanged, this,
                         [this](QAbstractSocket::SocketState state) {
                             if (state != QAbstractSocket::UnconnectedState)
                                 return;
                             fromClient();
                             toServer_.close();
                             finishWhenClosed();
                         });
        QObject::connect(upstream_, &QTcpSocket::stateChanged, this,
                         [this](QAbstractSocket::SocketState state) {
                             if (state != QAbstractSocket::UnconnectedState)
                                 return;
                             toClient_.push(upstream_->readAll());
                             toClient_.close();
                             toServer_.hold(false); // no one to write to: dropped
                             finishWhenClosed();
                         });
        QTimer::singleShot(paces.connectMs, Qt::PreciseTimer, this, [this, port] {
            upstreamStarted_ = true;
            if (client_->state() == QAbstractSocket::ConnectedState)
                upstream_->connectToHost(QHostAddress::LocalHost, port);
            else
                finishWhenClosed();
        });
    }

  private:
    void fromClient() {
        const QByteArray data = client_->readAll();
        if (data.isEmpty())
            return;
        if (serverSpoke_) {
            ++counts_->roundTrips;
            serverSpoke_ = false;
        }
        toServer_.push(data);
    }

    void finishWhenClosed() {
        if (upstreamStarted_ && client_->state() == QAbstractSocket::UnconnectedState &&
            upstream_->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    }

    QTcpSocket* client_;
    QTcpSocket* upstream_;
    Pipe toServer_;
    Pipe toClient_;
    std::shared_ptr<StandInCounts> counts_;
    bool serverSpoke_ = false;
    bool upstreamStarted_ = false;
};

} // namespace

StandInServer::StandInServer() : counts_(std::make_shared<StandInCounts>()) {}

void StandInServer::serve(std::function<void(QTcpSocket*)> handler) {
    auto thread = std::make_unique<ServingThread>(std::move(handler), counts_);
    port_ = thread->start();
    thread_ = std::move(thread);
}

std::unique_ptr<StandInServer> StandInServer::refusing(const QByteArray& message) {
    std::unique_ptr<StandInServer> server(new StandInServer);
    server->serve([message](QTcpSocket* client) {
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        refuse(client, message);
    });
    return server;
}

std::unique_ptr<StandInServer> StandInServer::stallingAfterLogin(quint16 port, int giveUpSeconds) {
    std::unique_ptr<StandInServer> server(new StandInServer);
    server->serve([port, giveUpSeconds](QTcpSocket* client) {
        relayUntilFirstCommand(client, port, giveUpSeconds);
    });
    return server;
}

std::unique_ptr<StandInServer> StandInServer::replacingFirstStatement(quint16 port,
                                                                      const QByteArray& sql) {
    std::unique_ptr<StandInServer> server(new StandInServer);
    server->serve(
        [port, sql](QTcpSocket* client) { relayUntilFirstCommand(client, port, 0, sql); });
    return server;
}

std::unique_ptr<StandInServer> StandInServer::tampering(quint16 port) {
    std::unique_ptr<StandInServer> server(new StandInServer);
    server->serve([port, counts = server->counts_](QTcpSocket* client) {
        relayTampering(client, port, static_cast<Tamper>(counts->tamper.load()));
    });
    return server;
}

void StandInServer::tamper(Tamper how) {
    counts_->tamper = static_cast<int>(how);
}

std::unique_ptr<StandInServer> StandInServer::delaying(quint16 port, int oneWayDelayMs) {
    std::unique_ptr<StandInServer> server(new StandInServer);
    // The server's accept waits for the last packet of TCP's handshake, three crossings after
    // the client's first; its greeting is the fourth.
    const Paces paces{Pipe::Pace::Delayed, oneWayDelayMs, Pipe::Pace::Delayed, oneWayDelayMs,
                      3 * oneWayDelayMs};
    server->serve([port, paces, counts = server->counts_](QTcpSocket* client) {
        new Relay(client, port, paces, counts);
    });
    return server;
}

std::unique_ptr<StandInServer> StandInServer::silent() {
    std::unique_ptr<StandInServer> server(new StandInServer);
    server->serve([](QTcpSocket* client) {
        QObject::connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    });
    return server;
}

std::unique_ptr<StandInServer> StandInServer::throttled(quint16 port, int bytesPerSecond) {
    std::unique_ptr<StandInServer> server(new StandInServer);
    const Paces paces{Pipe::Pace::Delayed, 0, Pipe::Pace::Throttled, bytesPerSecond, 0};
    server->serve([port, paces, counts = server->counts_](QTcpSocket* client) {
        new Relay(client, port, paces, counts);
    });
    return server;
}

std::unique_ptr<StandInServer> StandInServer::trickling(quint16 port, int byteEveryMs) {
    std::unique_ptr<StandInServer> server(new StandInServer);
    const Paces paces{Pipe::Pace::Delayed, 0, Pipe::Pace::ByteByByte, byteEveryMs, 0};
    server->serve([port, paces, counts = server->counts_](QTcpSocket* client) {
        new Relay(client, port, paces, counts);
    });
    return server;
}

StandInServer::~StandInServer() {
    thread_->quit();
    thread_->wait();
}

QString StandInServer::host() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port_);
}

int StandInServer::connections() const {
    return counts_->connections;
}

qint64 StandInServer::bytesToClient() const {
    return counts_->bytesToClient;
}

int StandInServer::roundTrips() const {
    return counts_->roundTrips;
}

void StandInServer::resetRoundTrips() {
    counts_->roundTrips = 0;
}
