// One operation against the server: the progress it must make, and its abandonment.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

// An operation runs from a window's first connect to its last row read, on a thread of its own
// (core/background.h), in plain blocking calls of the connector. The window waits for its result
// without waiting itself. Whenever the connector waits for the server, the wait checks two things:
// that the operation has not been abandoned, and that the connection is still moving bytes.

// A transfer that still moves goes on however long it takes; one that has moved fewer than
// `bytes` in `within` fails, as a server that has stopped answering or trickles its reply a byte
// at a time does. No real link comes near it: the slowest modem moves that much in a second.
struct ProgressLimit {
    qint64 bytes = 1000;
    std::chrono::milliseconds within = std::chrono::seconds(30);
};
inline constexpr ProgressLimit DefaultProgressLimit{};
// The limit of the operations started from now on (tests shorten it).
void SetProgressLimit(const ProgressLimit& limit);
ProgressLimit CurrentProgressLimit();

// The text of the error an operation fails with when it moves too little.
QString TooLittleProgressText(const ProgressLimit& limit);

// Thrown out of an abandoned operation. Not an error the user is shown.
class OperationAbandoned : public std::exception {
  public:
    const char* what() const noexcept override { return "operation abandoned"; }
};

// What a window and the operation it runs share: whether it has been abandoned, and whether its
// connection is open. Safe to use from both threads.
class OperationControl {
  public:
    OperationControl();

    // The operation ends at its next wait for the server, its connection closed on the way out.
    void abandon() noexcept { abandoned_ = true; }
    // Abandoned by abandon() or by AbandonOperations() since it began.
    bool abandoned() const noexcept;

    void setConnectionOpen(bool open) noexcept { connectionOpen_ = open; }
    bool connectionOpen() const noexcept { return connectionOpen_; }

    ProgressLimit progressLimit() const noexcept { return limit_; }

  private:
    std::atomic<bool> abandoned_{false};
    std::atomic<bool> connectionOpen_{false};
    unsigned generation_;
    ProgressLimit limit_;
};

// Abandons every operation under way: for the program's end, which must not wait for the server.
void AbandonOperations() noexcept;

// The control of the operation running on this thread (see ControlScope), or nullptr: the
// blocking calls of the board, run directly, have none.
OperationControl* CurrentOperationControl() noexcept;

// Makes `control` the current thread's operation while it lasts.
class [[nodiscard]] ControlScope {
  public:
    explicit ControlScope(OperationControl* control) noexcept;
    ~ControlScope();
    ControlScope(const ControlScope&) = delete;
    ControlScope& operator=(const ControlScope&) = delete;

  private:
    OperationControl* previous_;
};
