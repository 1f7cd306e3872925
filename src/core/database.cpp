// Database access through MariaDB Connector/C.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/database.h"

#include "core/apperror.h"
#include "core/codepage.h"
#include "core/tlsmemory.h"

#include <QList>
#include <QMap>
#include <errmsg.h>
#include <mysql.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <utility>

namespace {

[[noreturn]] void throwConnectorError(MYSQL* handle) {
    throw DatabaseError(QString::fromUtf8(mysql_error(handle)));
}

// Bytes go to the server and come back exactly as they are: latin1 maps every byte to itself,
// so the server converts nothing (the game texts are UTF-8 and the account texts code page
// bytes, in one statement).
constexpr const char* TransparentCharset = "latin1";

constexpr unsigned ConnectTimeoutSeconds = 10;

// Ends the connection's traffic at once, so that whatever the connector still sends or reads on
// it (draining an unread result, its goodbye) fails at once instead of waiting for the server.
bool validSocket(my_socket socket) {
    return socket != static_cast<my_socket>(MARIADB_INVALID_SOCKET);
}

void shutDownSocket(MYSQL* handle) noexcept {
    const my_socket socket = mysql_get_socket(handle);
    if (!validSocket(socket))
        return;
#ifdef _WIN32
    ::shutdown(socket, SD_BOTH);
#else
    ::shutdown(socket, SHUT_RDWR);
#endif
}

// The connector's wait flags as the event loop's, and back.
int waitFor(int status) {
    return (status & MYSQL_WAIT_READ ? ReadableSocket : 0) |
           (status & MYSQL_WAIT_WRITE ? WritableSocket : 0) |
           (status & MYSQL_WAIT_EXCEPT ? SocketException : 0);
}

int readyStatus(int happened) {
    if (happened == 0)
        return MYSQL_WAIT_TIMEOUT;
    return (happened & ReadableSocket ? MYSQL_WAIT_READ : 0) |
           (happened & WritableSocket ? MYSQL_WAIT_WRITE : 0) |
           (happened & SocketException ? MYSQL_WAIT_EXCEPT : 0);
}

// Runs one of the connector's calls without blocking: `start` begins it, and for as long as it
// needs the server, the event loop runs until the socket is ready and `cont` goes on with it.
// A deadline or an abandoned operation stops the traffic on the connection and throws; the
// caller then closes it.
template <class Start, class Cont> void drive(MYSQL* handle, Start start, Cont cont) {
    int status = start();
    try {
        while (status != 0) {
            const int timeoutMs = status & MYSQL_WAIT_TIMEOUT
                                      ? static_cast<int>(mysql_get_timeout_value_ms(handle))
                                      : -1;
            const my_socket socket = mysql_get_socket(handle);
            // Before the connection has a socket (resolving the host) only the time-out counts.
            const int happened = validSocket(socket) ? WaitForSocket(static_cast<qintptr>(socket),
                                                                     waitFor(status), timeoutMs)
                                                     : WaitForSocket(-1, 0, timeoutMs);
            status = cont(readyStatus(happened));
        }
    } catch (...) {
        shutDownSocket(handle);
        throw;
    }
}

// TLS whenever the server offers it. A certificate that a system authority vouches for, for the
// server's name, is checked; a server with a certificate of its own (self-signed, the usual case
// on a community's server) is still reached encrypted, since the settings file names no
// certificate to trust. What the client has seen of a server (core/tlsmemory.h) keeps later
// connections from being made with less.
void requestTls(MYSQL* handle, bool tls, bool verify) {
    const my_bool use = tls ? 1 : 0;
    const my_bool check = verify ? 1 : 0;
    mysql_optionsv(handle, MYSQL_OPT_SSL_ENFORCE, &use);
    mysql_optionsv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &check);
}

struct ConnectFailure {
    unsigned code = 0;
    QString message;
};

// One attempt; the open handle, or nullptr with the connector's error in `failure`.
MYSQL* connectOnce(const TDbParams& params, bool tls, bool verify, ConnectFailure& failure) {
    // mysql_init is not thread-safe on its first call; the client calls it on one thread.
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
    const char* host = params.host.isEmpty() ? nullptr : params.host.constData();
    MYSQL* connected = nullptr;
    try {
        drive(
            handle,
            [&] {
                return mysql_real_connect_start(
                    &connected, handle, host, params.user.constData(), params.password.constData(),
                    params.database.constData(), params.port, nullptr, 0);
            },
            [&](int ready) { return mysql_real_connect_cont(&connected, handle, ready); });
    } catch (...) {
        mysql_close(handle);
        throw;
    }
    if (connected == nullptr) {
        failure = {mysql_errno(handle), QString::fromUtf8(mysql_error(handle))};
        mysql_close(handle);
        return nullptr;
    }
    return handle;
}

// Brackets, then an optional ":port"; a bare IPv6 address (several colons) has no port.
void splitHostPort(const QByteArray& text, TDbParams& params) {
    QByteArray host = text;
    QByteArray port;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close > 0) {
            host = text.mid(1, close - 1);
            if (text.mid(close + 1).startsWith(':'))
                port = text.mid(close + 2);
        }
    } else if (text.count(':') == 1) {
        const qsizetype colon = text.indexOf(':');
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    bool ok = false;
    const uint value = port.toUInt(&ok);
    if (ok && value > 0 && value <= 65535) {
        params.host = host;
        params.port = value;
    } else {
        params.host = port.isEmpty() ? host : text;
    }
}

QByteArray quoted(const DbConnection& c, const QByteArray& value) {
    return '\'' + c.escape(value) + '\'';
}

const QByteArray CrLf("\r\n");

QByteArray number(std::int64_t value) {
    return QByteArray::number(static_cast<qlonglong>(value));
}

} // namespace

TDbParams DbParams(const QString& host) {
    TDbParams params;
    splitHostPort(ToCodePage(host), params);
    params.database = "gamers";
    params.user = "gamer";
    params.password = "hdozy";
    params.connectTimeoutSeconds = ConnectTimeoutSeconds;
    return params;
}

DbConnection::~DbConnection() {
    disconnect();
}

namespace {

QString serverName(const TDbParams& params) {
    return QString::fromLatin1(params.host) + u':' + QString::number(params.port);
}

[[noreturn]] void refuseLessThanBefore(const TDbParams& params, TlsHistory history,
                                       const QString& detail) {
    const QString seen = history == TlsHistory::Verified
                             ? QStringLiteral("its certificate vouched for by an authority")
                             : QStringLiteral("encrypted");
    throw DatabaseError(QStringLiteral("The server %1 has always been reached %2, and this "
                                       "connection would not be: it was not made, since someone "
                                       "on the way may be posing as the server (%3)")
                            .arg(serverName(params), seen, detail));
}

// A connection as a server that has never encrypted one is reached: checked TLS where a system
// authority vouches for its certificate, else TLS unchecked, else plain where its TLS fails (no
// protocol in common, say). `verified` says whether the certificate was checked.
MYSQL* connectFirstTime(const TDbParams& params, ConnectFailure& failure, bool& verified) {
    verified = true;
    MYSQL* handle = connectOnce(params, true, true, failure);
    if (handle != nullptr || failure.code != CR_SSL_CONNECTION_ERROR)
        return handle;
    verified = false;
    ConnectFailure unchecked;
    handle = connectOnce(params, true, false, unchecked);
    if (handle != nullptr || unchecked.code != CR_SSL_CONNECTION_ERROR) {
        failure = unchecked;
        return handle;
    }
    // If the plain connection is refused too, the TLS failure is what the user should see.
    ConnectFailure plain;
    return connectOnce(params, false, false, plain);
}

} // namespace

void DbConnection::connect(const TDbParams& params) {
    disconnect();
    const OperationSpan operation;
    const TlsHistory history = RememberedTls(params.host, params.port);
    // Whether this connection must be at least as safe as the earlier ones were.
    const bool mustEncrypt = history >= TlsHistory::Encrypted;
    ConnectFailure failure;
    bool verified = history == TlsHistory::Verified;
    MYSQL* handle = history == TlsHistory::Unknown ? connectFirstTime(params, failure, verified)
                                                   : connectOnce(params, true, verified, failure);
    // A server that has only been reached in plain text and now fails its TLS handshake (no
    // protocol in common, say) is reached as before.
    if (handle == nullptr && history == TlsHistory::Plain &&
        failure.code == CR_SSL_CONNECTION_ERROR)
        handle = connectOnce(params, false, false, failure);
    if (handle == nullptr) {
        if (mustEncrypt && failure.code == CR_SSL_CONNECTION_ERROR)
            refuseLessThanBefore(params, history, failure.message);
        throw DatabaseError(failure.message);
    }
    const bool encrypted = mysql_get_ssl_cipher(handle) != nullptr;
    if (mustEncrypt && !encrypted) {
        // The server's greeting no longer offers TLS: nothing but the login has gone out, and
        // that only as the shared account's scrambled password.
        shutDownSocket(handle);
        mysql_close(handle);
        refuseLessThanBefore(params, history, QStringLiteral("the server offered no TLS"));
    }
    RememberTls(params.host, params.port,
                !encrypted ? TlsHistory::Plain
                : verified ? TlsHistory::Verified
                           : TlsHistory::Encrypted);
    handle_ = handle;
    broken_ = false;
    sessionKnown_ = false;
}

void DbConnection::disconnect() noexcept {
    if (handle_ != nullptr) {
        // The goodbye is a few bytes the connector writes without waiting for an answer; on a
        // connection whose server stopped answering it is not even tried.
        if (broken_)
            shutDownSocket(handle_);
        mysql_close(handle_);
        handle_ = nullptr;
    }
    broken_ = false;
    sessionKnown_ = false;
}

void DbConnection::breakOff() noexcept {
    if (handle_ != nullptr && !broken_) {
        shutDownSocket(handle_);
        broken_ = true;
    }
}

QByteArray DbConnection::cipher() const {
    const char* name = handle_ != nullptr ? mysql_get_ssl_cipher(handle_) : nullptr;
    return name != nullptr ? QByteArray(name) : QByteArray();
}

void DbConnection::runStatement(const QByteArray& sql) {
    const OperationSpan operation;
    int failed = 0;
    try {
        drive(
            handle_,
            [&] {
                return mysql_real_query_start(&failed, handle_, sql.constData(),
                                              static_cast<unsigned long>(sql.size()));
            },
            [&](int ready) { return mysql_real_query_cont(&failed, handle_, ready); });
    } catch (...) {
        broken_ = true;
        throw;
    }
    if (failed != 0)
        throwConnectorError(handle_);
}

st_mysql_res* DbConnection::storeResult() {
    const OperationSpan operation;
    MYSQL_RES* result = nullptr;
    try {
        drive(
            handle_, [&] { return mysql_store_result_start(&result, handle_); },
            [&](int ready) { return mysql_store_result_cont(&result, handle_, ready); });
    } catch (...) {
        broken_ = true;
        throw;
    }
    return result;
}

char** DbConnection::fetchRow(st_mysql_res* result) {
    const OperationSpan operation;
    MYSQL_ROW row = nullptr;
    try {
        drive(
            handle_, [&] { return mysql_fetch_row_start(&row, result); },
            [&](int ready) { return mysql_fetch_row_cont(&row, result, ready); });
    } catch (...) {
        broken_ = true;
        throw;
    }
    return row;
}

void DbConnection::learnSession() const {
    if (sessionKnown_)
        return;
    // How a literal is read is the session's: whether a backslash escapes (sql_mode) and which
    // character set the bytes are in. The handshake asked for latin1, which takes every byte as
    // it is, but a server's init_connect runs after the handshake and may change either: ask the
    // session itself, once, before the first value is put into a statement.
    static const QByteArray sql("SHOW SESSION VARIABLES WHERE Variable_name IN ('sql_mode', "
                                "'character_set_client', 'character_set_connection')");
    auto* self = const_cast<DbConnection*>(this);
    self->runStatement(sql);
    MYSQL_RES* result = self->storeResult();
    if (result == nullptr)
        throwConnectorError(handle_);
    QMap<QByteArray, QByteArray> values;
    const bool nameAndValue = mysql_num_fields(result) >= 2;
    while (MYSQL_ROW row = nameAndValue ? mysql_fetch_row(result) : nullptr)
        if (row[0] != nullptr)
            values.insert(QByteArray(row[0]).toLower(), row[1] != nullptr ? row[1] : "");
    mysql_free_result(result);
    if (!nameAndValue)
        throw DatabaseError(QStringLiteral("The server's reply has fewer columns than asked for"));
    noBackslashEscapes_ = values.value("sql_mode").split(',').contains("NO_BACKSLASH_ESCAPES");
    if (values.value("character_set_client") != TransparentCharset ||
        values.value("character_set_connection") != TransparentCharset) {
        // A multi-byte set would read an escaped quote's backslash as part of a character, and
        // any other set would convert the bytes: back to latin1 for this session.
        static const QByteArray setNames = QByteArray("SET NAMES ") + TransparentCharset;
        self->runStatement(setNames);
        if (MYSQL_RES* extra = self->storeResult())
            mysql_free_result(extra);
    }
    sessionKnown_ = true;
}

QByteArray DbConnection::escape(const QByteArray& value) const {
    if (handle_ == nullptr)
        throw DatabaseError(QStringLiteral("Not connected"));
    learnSession();
    // The connector escapes by this flag of the server's status, which every reply of the
    // server overwrites: set it from the session's mode for each value.
    if (noBackslashEscapes_)
        handle_->server_status |= SERVER_STATUS_NO_BACKSLASH_ESCAPES;
    else
        handle_->server_status &= ~static_cast<unsigned>(SERVER_STATUS_NO_BACKSLASH_ESCAPES);
    QByteArray out(value.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long length = mysql_real_escape_string(handle_, out.data(), value.constData(),
                                                          static_cast<unsigned long>(value.size()));
    out.truncate(static_cast<qsizetype>(length));
    return out;
}

void DbQuery::run() {
    close();
    if (!connection_.connected())
        throw DatabaseError(QStringLiteral("Not connected"));
    connection_.runStatement(sql_);
}

void DbQuery::open() {
    const OperationSpan operation;
    run();
    result_ = connection_.storeResult();
    streamed_ = false;
    if (result_ == nullptr) {
        if (mysql_errno(connection_.handle()) != 0)
            throwConnectorError(connection_.handle());
        throw DatabaseError(QStringLiteral("The statement returned no rows"));
    }
    fieldCount_ = mysql_num_fields(result_);
    next();
}

void DbQuery::openStreamed() {
    const OperationSpan operation;
    run();
    MYSQL* handle = connection_.handle();
    // Only marks the result as read row by row; the rows come with next().
    result_ = mysql_use_result(handle);
    if (result_ == nullptr) {
        if (mysql_errno(handle) != 0)
            throwConnectorError(handle);
        throw DatabaseError(QStringLiteral("The statement returned no rows"));
    }
    streamed_ = true;
    fieldCount_ = mysql_num_fields(result_);
    next();
}

void DbQuery::execute() {
    const OperationSpan operation;
    run();
    // A statement that unexpectedly returns rows still has to be drained.
    if (MYSQL_RES* extra = connection_.storeResult())
        mysql_free_result(extra);
    else if (mysql_errno(connection_.handle()) != 0)
        throwConnectorError(connection_.handle());
}

void DbQuery::close() noexcept {
    if (result_ != nullptr) {
        // Rows still unread would be drained from the server: the connection is given up instead.
        if (streamed_ && row_ != nullptr)
            connection_.breakOff();
        mysql_free_result(result_);
        result_ = nullptr;
    }
    row_ = nullptr;
    lengths_ = nullptr;
    fieldCount_ = 0;
}

void DbQuery::next() {
    if (result_ == nullptr) {
        row_ = nullptr;
        return;
    }
    if (streamed_)
        KeepEventLoopRunning();
    row_ = streamed_ ? connection_.fetchRow(result_) : mysql_fetch_row(result_);
    lengths_ = row_ != nullptr ? mysql_fetch_lengths(result_) : nullptr;
    // Read as they come, the rows can end early because the server or the link failed.
    if (row_ == nullptr && streamed_ && mysql_errno(connection_.handle()) != 0)
        throwConnectorError(connection_.handle());
}

std::uint64_t DbQuery::rowCount() const noexcept {
    return result_ != nullptr ? mysql_num_rows(result_) : 0;
}

QByteArray DbQuery::text(int column) const {
    return view(column).toByteArray();
}

QByteArrayView DbQuery::view(int column) const {
    if (row_ == nullptr || column < 0 || static_cast<unsigned>(column) >= fieldCount_)
        throw DatabaseError(QStringLiteral("Field index out of range"));
    const char* value = row_[column];
    if (value == nullptr)
        return {};
    return QByteArrayView(value, static_cast<qsizetype>(lengths_[column]));
}

std::int64_t DbQuery::integer(int column) const {
    return text(column).toLongLong();
}

DbSession::DbSession(DbConnection& connection, DbQuery& query,
                     std::unique_ptr<OperationSpan> operation)
    : connection_(&connection), query_(&query), operation_(std::move(operation)) {}

DbSession::DbSession(DbSession&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      query_(std::exchange(other.query_, nullptr)), operation_(std::move(other.operation_)) {}

DbSession::~DbSession() {
    close();
}

void DbSession::close() noexcept {
    if (connection_ != nullptr)
        CloseConnection(*connection_, *query_);
    connection_ = nullptr;
    query_ = nullptr;
    operation_.reset();
}

DbSession OpenConnection(DbConnection& connection, DbQuery& query, const QString& host) {
    // The operation, with its deadline and wait cursor, lasts until the session is closed.
    auto operation = std::make_unique<OperationSpan>();
    CloseConnection(connection, query);
    connection.connect(DbParams(host));
    query.setSql({});
    return DbSession(connection, query, std::move(operation));
}

void CloseConnection(DbConnection& connection, DbQuery& query) noexcept {
    query.close();
    connection.disconnect();
}

namespace Sql {

QByteArray FindUser(const DbConnection& c, const QByteArray& login) {
    return "SELECT * FROM users Where Login = " + quoted(c, login) + CrLf;
}

namespace {
QByteArray listGames(const char* extraColumn, const QByteArray& condition) {
    return "SELECT Games.gamename, Users.ip, Games.ports, Games.description," + CrLf +
           "Users.login, Games.enabled" + extraColumn + CrLf + "FROM " + CrLf + "gamers.games " +
           CrLf + "INNER JOIN gamers.users " + CrLf + "ON  Games.user_id = Users.id" + CrLf +
           "WHERE  " + condition + CrLf;
}
} // namespace

QByteArray ListActiveGames() {
    return listGames("", "Games.enabled = 1");
}

QByteArray ListUserGames(std::int64_t userId) {
    return listGames(", Games.id", "Users.id = " + number(userId));
}

QByteArray AddUser(const DbConnection& c, const QByteArray& login, const QByteArray& password,
                   const QByteArray& ip) {
    return "INSERT INTO users (Login,Passwd,ip) Values(" + quoted(c, login) + ',' +
           quoted(c, password) + ',' + quoted(c, ip) + ')' + CrLf;
}

QByteArray UpdateUser(const DbConnection& c, const QByteArray& login, const QByteArray& password,
                      const QByteArray& ip, std::int64_t userId) {
    return "UPDATE users Set Login = " + quoted(c, login) + ",Passwd = " + quoted(c, password) +
           ", IP = " + quoted(c, ip) + " Where id = " + number(userId) + CrLf;
}

QByteArray AddGame(const DbConnection& c, const QByteArray& gameName, std::int64_t userId,
                   const QByteArray& ports, const QByteArray& description) {
    return "INSERT INTO GAMES (GameName,User_Id,Ports,Description,Enabled) Values(" +
           quoted(c, gameName) + ',' + number(userId) + ',' + quoted(c, ports) + ',' +
           quoted(c, description) + ",0)" + CrLf;
}

QByteArray UpdateGame(const DbConnection& c, const QByteArray& gameName, const QByteArray& ports,
                      const QByteArray& description, std::int64_t gameId) {
    return "update Games SET GameName=" + quoted(c, gameName) + " , Ports=" + quoted(c, ports) +
           " , Description=" + quoted(c, description) + " where Games.Id=" + number(gameId) + CrLf;
}

QByteArray DeleteGame(std::int64_t gameId) {
    return "DELETE FROM Games where Games.Id=" + number(gameId) + CrLf;
}

QByteArray SetGameEnabled(bool enabled, std::int64_t gameId) {
    return QByteArray("Update Games Set Enabled = ") + (enabled ? '1' : '0') +
           " where id = " + number(gameId) + CrLf;
}

} // namespace Sql
