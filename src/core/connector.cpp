// The connector's calls, blocking on the calling thread, and its waits for the server.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/connector.h"

#include "core/apperror.h"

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

// Bytes go to the server and come back exactly as they are: latin1 maps every byte to itself,
// so the server converts nothing (the game texts are UTF-8 and the account texts code page
// bytes, in one statement).
constexpr const char* TransparentCharset = "latin1";

thread_local ConnectionWaits* currentWaits = nullptr;

bool validSocket(my_socket socket) {
    return socket != static_cast<my_socket>(MARIADB_INVALID_SOCKET);
}

// Whether the socket became ready within `timeoutMs`: 1 ready, 0 not yet, -1 failed.
int pollSocket(qintptr socket, bool forReading, int timeoutMs) {
#ifdef _WIN32
    const auto handle = static_cast<SOCKET>(socket);
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(handle, &ready);
    FD_SET(handle, &failed);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int rc =
        select(0, forReading ? &ready : nullptr, forReading ? nullptr : &ready, &failed, &tv);
    if (rc == SOCKET_ERROR || FD_ISSET(handle, &failed))
        return -1;
    return rc > 0 ? 1 : 0;
#else
    pollfd watched{static_cast<int>(socket), static_cast<short>(forReading ? POLLIN : POLLOUT), 0};
    int rc = 0;
    do {
        rc = ::poll(&watched, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return -1;
    return rc > 0 ? 1 : 0;
#endif
}

// The connector calls this wherever it waits for the server (MARIADB_OPT_IO_WAIT).
int connectorWait(my_socket socket, my_bool forReading, int timeoutMs) {
    if (currentWaits != nullptr)
        return currentWaits->wait(static_cast<qintptr>(socket), forReading != 0, timeoutMs);
    // A connector call outside an operation (closing a handle, say): a plain wait.
    return std::max(pollSocket(static_cast<qintptr>(socket), forReading != 0, timeoutMs), 0);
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

int ConnectionWaits::wait(qintptr socket, bool forReading, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (control_ != nullptr && control_->abandoned()) {
            failure_ = WaitFailure::Abandoned;
            return 0;
        }
        if (stalled()) {
            failure_ = WaitFailure::TooLittleProgress;
            return 0;
        }
        int slice = SliceMs;
        if (timeoutMs >= 0) {
            const qint64 left = timeoutMs - waited.elapsed();
            if (left <= 0)
                return 0; // the connector's own time-out
            slice = static_cast<int>(std::min<qint64>(left, slice));
        }
        const int ready = pollSocket(socket, forReading, slice);
        if (ready != 0) {
            learnAddress(socket);
            return ready > 0 ? 1 : 0;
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

WaitingThrough::WaitingThrough(ConnectionWaits& waits) noexcept : previous_(currentWaits) {
    currentWaits = &waits;
}

WaitingThrough::~WaitingThrough() {
    currentWaits = previous_;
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
    mysql_optionsv(handle, MARIADB_OPT_IO_WAIT, connectorWait);
    requestTls(handle, tls, verify);
    if (params.port != 0) {
        // "localhost" would otherwise mean the local socket and ignore the port.
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(handle, MYSQL_OPT_PROTOCOL, &tcp);
    }
    const QByteArray& server = address.isEmpty() ? params.host : address;
    const char* host = server.isEmpty() ? nullptr : server.constData();
    waits.begin(handle);
    const WaitingThrough through(waits);
    MYSQL* connected =
        mysql_real_connect(handle, host, params.user.constData(), params.password.constData(),
                           params.database.constData(), params.port, nullptr, 0);
    if (connected != nullptr)
        return handle;
    if (waits.failure() != WaitFailure::None) {
        ShutDownSocket(handle);
        mysql_close(handle);
        waits.throwFailure(nullptr);
    }
    failure = {mysql_errno(handle), QString::fromUtf8(mysql_error(handle))};
    mysql_close(handle);
    return nullptr;
}
