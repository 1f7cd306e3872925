// Stand-ins for a database server on loopback, for faults a real server does not make on demand.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QThread;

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

    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // The host text for the client's settings: "127.0.0.1:PORT".
    QString host() const;

  private:
    StandInServer() = default;
    std::unique_ptr<QThread> thread_;
    quint16 port_ = 0;
};
