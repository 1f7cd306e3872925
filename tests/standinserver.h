// Stand-ins for a database server on loopback, for faults a real server does not make on demand.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QTcpSocket;
class QThread;
struct StandInCounts;

// A server of the test's own on 127.0.0.1, serving from a thread of its own, since the client
// blocks the test's thread while it waits for an answer.
class StandInServer {
  public:
    // Answers every connection with an error packet where the server's greeting belongs, as a
    // server does that refuses the client's host; the client reports `message` as its error.
    static std::unique_ptr<StandInServer> refusing(const QByteArray& message);
    // Passes everything on to and from the real server at 127.0.0.1:`port` until the login is
    // done; the first statement after it goes nowhere and nothing comes back, while the
    // connection stays open. After `giveUpSeconds` the stand-in closes it.
    static std::unique_ptr<StandInServer> stallingAfterLogin(quint16 port, int giveUpSeconds = 30);
    // Passes everything on to and from the real server at 127.0.0.1:`port`, except the client's
    // first statement after the login, for which the server runs `sql`: a reply to another
    // question than the client asked (plain connections only).
    static std::unique_ptr<StandInServer> replacingFirstStatement(quint16 port,
                                                                  const QByteArray& sql);
    // Passes everything on to and from the real server at 127.0.0.1:`port`, every chunk
    // `oneWayDelayMs` after it was read, each on its own (latency, not bandwidth), as over a
    // distant link. The server's greeting reaches the client two round trips after it
    // connected, as over TCP, whose handshake takes one. Bytes only, so TLS passes through;
    // any number of connections at once.
    static std::unique_ptr<StandInServer> delaying(quint16 port, int oneWayDelayMs);
    // Accepts every connection and never sends a byte: a server whose packets vanish.
    static std::unique_ptr<StandInServer> silent();
    // Passes everything on to and from the real server at 127.0.0.1:`port`; the client's bytes
    // at once, the server's one at a time, one every `byteEveryMs`.
    static std::unique_ptr<StandInServer> trickling(quint16 port, int byteEveryMs);
    // Passes everything on to and from the real server at 127.0.0.1:`port`; the client's bytes
    // at once, the server's no faster than `bytesPerSecond`, as over a thin link.
    static std::unique_ptr<StandInServer> throttled(quint16 port, int bytesPerSecond);

    // Passes everything on to and from the real server at 127.0.0.1:`port`, or, as told by
    // tamper(), takes TLS away as someone on the path could: clears the TLS flag in the server's
    // greeting, or answers the client's TLS handshake with an alert.
    enum class Tamper { Nothing, StripTlsFromGreeting, FailTlsHandshake };
    static std::unique_ptr<StandInServer> tampering(quint16 port);
    void tamper(Tamper how);

    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // The host text for the client's settings: "127.0.0.1:PORT".
    QString host() const;

    // Connections accepted so far.
    int connections() const;
    // For the delaying stand-in: the round trips of every connection so far, each connect
    // counted as one and then every flight of the client after the server's bytes reached it.
    int roundTrips() const;
    void resetRoundTrips();
    // For the relaying stand-ins: the server's bytes passed on to clients so far.
    qint64 bytesToClient() const;

  private:
    StandInServer();
    // Starts the serving thread; `handler` takes each connection there.
    void serve(std::function<void(QTcpSocket* client)> handler);
    std::unique_ptr<QThread> thread_;
    std::shared_ptr<StandInCounts> counts_;
    quint16 port_ = 0;
};
