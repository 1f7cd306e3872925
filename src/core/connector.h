// The connector's calls, blocking the calling thread, and its waits for the server: each wait
// gives way when the operation is abandoned and fails when the connection stops making progress.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dbparams.h"
#include "core/operation.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

struct st_mysql;

// Bytes go to the server and come back exactly as they are: latin1 maps every byte to itself,
// so the server converts nothing (the game texts are UTF-8 and the account texts code page
// bytes, in one statement).
inline constexpr const char* TransparentCharset = "latin1";

// What made a wait for the server give up, besides the connector's own time-outs.
enum class WaitFailure { None, Abandoned, TooLittleProgress };

// The waits of one connection: the operation they belong to, the progress the connection has
// made, and what made the last one give up. Used by the thread that owns the connection.
class ConnectionWaits {
  public:
    explicit ConnectionWaits(OperationControl* control) : control_(control) {}

    // A new connection attempt on `handle`: its progress counts from here.
    void begin(st_mysql* handle);
    // Runs one of the connector's calls on `handle` without letting it wait by itself: `start`
    // begins it, and whenever it needs the server, `cont` goes on with it once the socket is
    // ready or its own time-out has passed. Each wait gives way when the operation is abandoned
    // and stops when the connection moves too little: the traffic on the connection ends then,
    // and `failure()` says why; the caller throws (throwFailure) and closes the handle.
    template <class Start, class Cont> void drive(Start start, Cont cont) {
        int status = start();
        while (status != 0 && failure_ == WaitFailure::None)
            status = cont(waitFor(status));
    }

    WaitFailure failure() const noexcept { return failure_; }
    // The numeric address of the server, once a connection has reached it.
    const QByteArray& serverAddress() const noexcept { return serverAddress_; }
    // Throws for a connector call that failed: OperationAbandoned, the progress error, or the
    // connector's own error.
    [[noreturn]] void throwFailure(st_mysql* handle) const;

  private:
    // Waits for what the connector's `status` asks (its MYSQL_WAIT_ flags); what happened, in
    // the same flags.
    int waitFor(int status);
    bool stalled();
    void learnAddress(qintptr socket);

    OperationControl* control_;
    st_mysql* handle_ = nullptr;
    ProgressLimit limit_ = CurrentProgressLimit();
    QElapsedTimer sinceProgress_;
    quint64 bytesAtProgress_ = 0;
    WaitFailure failure_ = WaitFailure::None;
    QByteArray serverAddress_;
};

struct ConnectFailure {
    unsigned code = 0;
    QString message;
};

// One connection attempt to `params`' server, reached at `address` when given (a name already
// resolved), else by its name. The open handle, or nullptr with the connector's error in
// `failure`. Throws OperationAbandoned and the progress error.
st_mysql* ConnectOnce(const TDbParams& params, const QByteArray& address, bool tls, bool verify,
                      ConnectionWaits& waits, ConnectFailure& failure);

// Ends the connection's traffic at once, so that whatever the connector still sends or reads on
// it (an unread result, its goodbye) fails at once instead of waiting for the server.
void ShutDownSocket(st_mysql* handle) noexcept;

// Makes the connector ready for use on any thread; called before the first connection.
void PrepareConnector();
