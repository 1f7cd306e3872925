// One operation against the server: its deadline, its waits that keep the event loop running, its
// abandonment, and the busy state the windows show.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <chrono>
#include <exception>
#include <functional>

class QObject;

// An operation runs from a handler's first connect to its last row read, on the GUI thread.
// Whenever it waits for the server it runs a nested event loop, so that every window repaints and
// timers fire; the windows hold the user's input meanwhile (see SetBusyHandler). All its waits
// together end by one deadline, however slowly a server trickles its bytes.
//
// Spans nest: only the outermost one starts the deadline and marks the client busy.
class [[nodiscard]] OperationSpan {
  public:
    OperationSpan();
    ~OperationSpan();
    OperationSpan(const OperationSpan&) = delete;
    OperationSpan& operator=(const OperationSpan&) = delete;
};

// No real board's largest fetch comes near it (see docs/performance.md): a server or path
// that has not finished an operation by then fails it with a database error.
inline constexpr std::chrono::milliseconds DefaultOperationTimeout = std::chrono::seconds(120);
// Sets the deadline of the operations started from now on (tests shorten it).
void SetOperationTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds OperationTimeout();

// Whether an operation is under way.
bool OperationRunning() noexcept;

// Ends every operation under way at its next wait: it throws OperationAbandoned there, closing
// its connection on the way out. For the program's end, which must not wait for the server.
void AbandonOperations() noexcept;

// Thrown out of an abandoned operation. Not an error the user is shown.
class OperationAbandoned : public std::exception {
  public:
    const char* what() const noexcept override { return "operation abandoned"; }
};

// What a wait is for; any combination.
enum WaitFor : int { ReadableSocket = 1, WritableSocket = 2, SocketException = 4 };

// Waits until the socket is ready for one of `what`, or `timeoutMs` (the connector's own time-out;
// negative: none) has passed, running the event loop meanwhile. Returns what happened: some of
// `what`, or 0 when the time-out passed. Throws DatabaseError at the operation's deadline and
// OperationAbandoned when the operation was abandoned. Only inside an OperationSpan.
int WaitForSocket(qintptr socket, int what, int timeoutMs);

// Called as an operation works through what the server sent (a long list's rows): runs the event
// loop whenever it has not run for about a frame, so that a fast server's long reply does not
// stop the windows either. Throws OperationAbandoned when the operation was abandoned.
void KeepEventLoopRunning();

// Runs `action` now when no operation is under way, else once the current one has ended, in the
// event loop (not at all if `context` is gone by then).
void RunWhenIdle(QObject* context, std::function<void()> action);

// Called with true when an operation starts and with false when it has ended, so that the windows
// can show that they wait and hold their input meanwhile.
void SetBusyHandler(std::function<void(bool)> handler);
