// The connector's calls, blocking on the calling thread, and its waits for the server.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/connector.h"

#include "core/apperror.h"

#include <QThread>

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <mutex>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace {

// How often a wait looks up from the socket to see whether its operation was abandoned.
constexpr int SliceMs = 50;

bool validSocket(my_socket socket) {
    return socket != static_cast<my_socket>(MARIADB_INVALID_SOCKET);
}

// Whether the socket became ready for one of `events` (MYSQL_WAIT_ flags) within `timeoutMs`:
// those that happened, 0 when none did.
int pollSocket(my_socket socket, int events, int timeoutMs) {
#ifdef _WIN32
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (events & MYSQL_WAIT_READ)
        FD_SET(socket, &readable);
    if (events & MYSQL_WAIT_WRITE)
        FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &readable, &writable, &failed, &tv) == SOCKET_ERROR)
        return MYSQL_WAIT_EXCEPT;
    return (FD_ISSET(socket, &readable) ? MYSQL_WAIT_READ : 0) |
           (FD_ISSET(socket, &writable) ? MYSQL_WAIT_WRITE : 0) |
           (FD_ISSET(socket, &failed) ? MYSQL_WAIT_EXCEPT : 0);
#else
    pollfd watched{socket,
                   static_cast<short>((events & MYSQL_WAIT_READ ? POLLIN : 0) |
                                      (events & MYSQL_WAIT_WRITE ? POLLOUT : 0) |
                                      (events & MYSQL_WAIT_EXCEPT ? POLLPRI : 0)),
                   0};
    int rc = 0;
    do {
        rc = ::poll(&watched, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return MYSQL_WAIT_EXCEPT;
    if (rc == 0)
        return 0;
    // A socket that failed or was closed is ready: the connector's next step finds out how.
    const bool broken = (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    return (watched.revents & POLLIN || broken ? events & MYSQL_WAIT_READ : 0) |
           (watched.revents & POLLOUT || broken ? events & MYSQL_WAIT_WRITE : 0) |
           (watched.revents & POLLPRI ? events & MYSQL_WAIT_EXCEPT : 0);
#endif
}

quint64 bytesMoved(MYSQL* handle) {
    if (handle == nullptr || handle->net.pvio == nullptr)
        return 0;
    size_t read = 0;
    size_t sent = 0;
    mariadb_get_infov(handle, MARIADB_CONNECTION_BYTES_READ, &read);
    mariadb_get_infov(handle, MARIADB_CONNECTION_BYTES_SENT, &sent);
    return static_cast<quint64>(read) + static_cast<quint64>(sent);
}

// TLS whenever the server offers it, its certificate checked against the system's authorities
// when `verify` (see core/tlspolicy.h).
void requestTls(MYSQL* handle, bool tls, bool verify) {
    const my_bool use = tls ? 1 : 0;
    const my_bool check = verify ? 1 : 0;
    mysql_optionsv(handle, MYSQL_OPT_SSL_ENFORCE, &use);
    mysql_optionsv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &check);
}

} // namespace

void PrepareConnector() {
    // mysql_library_init is not thread-safe; every connection is made after it.
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

void ConnectionWaits::begin(st_mysql* handle) {
    handle_ = handle;
    // Counted from the first wait for the server: looking up its name comes before.
    sinceProgress_.invalidate();
    bytesAtProgress_ = 0;
    failure_ = WaitFailure::None;
}

int ConnectionWaits::waitFor(int status) {
    const int timeoutMs =
        status & MYSQL_WAIT_TIMEOUT ? static_cast<int>(mysql_get_timeout_value_ms(handle_)) : -1;
    const my_socket socket = mysql_get_socket(handle_);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (control_ != nullptr && control_->abandoned())
            failure_ = WaitFailure::Abandoned;
        else if (stalled())
            failure_ = WaitFailure::TooLittleProgress;
        if (failure_ != WaitFailure::None) {
            // Whatever the connector still sends or reads on it fails at once.
            ShutDownSocket(handle_);
            return MYSQL_WAIT_TIMEOUT;
        }
        int slice = SliceMs;
        if (timeoutMs >= 0) {
            const qint64 left = timeoutMs - waited.elapsed();
            if (left <= 0)
                return MYSQL_WAIT_TIMEOUT; // the connector's own time-out
            slice = static_cast<int>(std::min<qint64>(left, slice));
        }
        // Before the connection has a socket (looking up the name) only the time-out counts.
        if (!validSocket(socket)) {
            QThread::msleep(static_cast<unsigned long>(slice));
            continue;
        }
        const int happened = pollSocket(socket, status & ~MYSQL_WAIT_TIMEOUT, slice);
        if (happened != 0) {
            learnAddress(static_cast<qintptr>(socket));
            return happened;
        }
    }
}

bool ConnectionWaits::stalled() {
    if (!sinceProgress_.isValid()) {
        sinceProgress_.start();
        return false;
    }
    const quint64 moved = bytesMoved(handle_);
    if (moved >= bytesAtProgress_ + static_cast<quint64>(limit_.bytes)) {
        bytesAtProgress_ = moved;
        sinceProgress_.start();
        return false;
    }
    return sinceProgress_.elapsed() >= limit_.within.count();
}

void ConnectionWaits::learnAddress(qintptr socket) {
    if (!serverAddress_.isEmpty())
        return;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(static_cast<my_socket>(socket), reinterpret_cast<sockaddr*>(&peer),
                      &length) != 0)
        return;
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, nullptr, 0,
                      NI_NUMERICHOST) == 0)
        serverAddress_ = host;
}

void ConnectionWaits::throwFailure(st_mysql* handle) const {
    switch (failure_) {
    case WaitFailure::Abandoned:
        throw OperationAbandoned();
    case WaitFailure::TooLittleProgress:
        throw DatabaseError(TooLittleProgressText(limit_));
    case WaitFailure::None:
        break;
    }
    throw DatabaseError(QString::fromUtf8(mysql_error(handle)));
}

void ShutDownSocket(st_mysql* handle) noexcept {
    const my_socket socket = mysql_get_socket(handle);
    if (!validSocket(socket))
        return;
#ifdef _WIN32
    ::shutdown(socket, SD_BOTH);
#else
    ::shutdown(socket, SHUT_RDWR);
#endif
}

st_mysql* ConnectOnce(const TDbParams& params, const QByteArray& address, bool tls, bool verify,
                      ConnectionWaits& waits, ConnectFailure& failure) {
    PrepareConnector();
    MYSQL* handle = mysql_init(nullptr);
    if (handle == nullptr)
        throw DatabaseError(QStringLiteral("Out of memory"));
    mysql_optionsv(handle, MYSQL_SET_CHARSET_NAME, TransparentCharset);
    mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &params.connectTimeoutSeconds);
    mysql_optionsv(handle, MYSQL_OPT_NONBLOCK, 0);
    requestTls(handle, tls, verify);
    if (params.port != 0) {
        // "localhost" would otherwise mean the local socket and ignore the port.
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(handle, MYSQL_OPT_PROTOCOL, &tcp);
    }
    const QByteArray& server = address.isEmpty() ? params.host : address;
    const char* host = server.isEmpty() ? nullptr : server.constData();
    waits.begin(handle);
    MYSQL* connected = nullptr;
    waits.drive(
        [&] {
            return mysql_real_connect_start(&connected, handle, host, params.user.constData(),
                                            params.password.constData(),
                                            params.database.constData(), params.port, nullptr, 0);
        },
        [&](int ready) { return mysql_real_connect_cont(&connected, handle, ready); });
    if (waits.failure() != WaitFailure::None) {
        mysql_close(handle);
        waits.throwFailure(nullptr);
    }
    if (connected != nullptr)
        return handle;
    failure = {mysql_errno(handle), QString::fromUtf8(mysql_error(handle))};
    mysql_close(handle);
    return nullptr;
}
