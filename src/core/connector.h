// The connector's calls, blocking on the calling thread, and its waits for the server: each wait
// gives way when the operation is abandoned and fails when the connection stops making progress.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dbparams.h"
#include "core/operation.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

struct st_mysql;

// What made a wait for the server give up, besides the connector's own time-outs.
enum class WaitFailure { None, Abandoned, TooLittleProgress };

// The waits of one connection: the operation they belong to, the progress the connection has
// made, and what made the last one give up. Used by the thread that owns the connection.
class ConnectionWaits {
  public:
    explicit ConnectionWaits(OperationControl* control) : control_(control) {}

    // A new connection attempt on `handle`: its progress counts from here.
    void begin(st_mysql* handle);
    // Waits until the socket is ready for reading or writing, `timeoutMs` passes (negative:
    // none), the operation is abandoned or the connection moves too little. 1: ready, 0: not.
    int wait(qintptr socket, bool forReading, int timeoutMs);

    WaitFailure failure() const noexcept { return failure_; }
    // The numeric address of the server, once a connection has reached it.
    const QByteArray& serverAddress() const noexcept { return serverAddress_; }
    // Throws for a connector call that failed: OperationAbandoned, the progress error, or the
    // connector's own error.
    [[noreturn]] void throwFailure(st_mysql* handle) const;

  private:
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

// The connector's waits on this thread go through `waits` while it lasts.
class [[nodiscard]] WaitingThrough {
  public:
    explicit WaitingThrough(ConnectionWaits& waits) noexcept;
    ~WaitingThrough();
    WaitingThrough(const WaitingThrough&) = delete;
    WaitingThrough& operator=(const WaitingThrough&) = delete;

  private:
    ConnectionWaits* previous_;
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
