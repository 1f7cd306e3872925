// Database access through MariaDB Connector/C.
#include "core/database.h"

#include "core/apperror.h"
#include "core/codepage.h"

#include <QList>
#include <errmsg.h>
#include <mysql.h>

#include <utility>

namespace {

std::function<void(bool)>& busyHandler() {
    static std::function<void(bool)> handler;
    return handler;
}

// Marks the span in which the client blocks on the server.
class BusySpan {
  public:
    BusySpan() { notify(true); }
    ~BusySpan() { notify(false); }
    BusySpan(const BusySpan&) = delete;
    BusySpan& operator=(const BusySpan&) = delete;

  private:
    static void notify(bool busy) {
        if (busyHandler())
            busyHandler()(busy);
    }
};

[[noreturn]] void throwConnectorError(MYSQL* handle) {
    throw DatabaseError(QString::fromUtf8(mysql_error(handle)));
}

// Bytes go to the server and come back exactly as they are: latin1 maps every byte to itself,
// so the server converts nothing (the game texts are UTF-8 and the account texts code page
// bytes, in one statement).
constexpr const char* TransparentCharset = "latin1";

constexpr unsigned ConnectTimeoutSeconds = 10;

unsigned& readWriteTimeout() {
    static unsigned seconds = DefaultReadWriteTimeoutSeconds;
    return seconds;
}

// TLS whenever the server offers it, plain when it does not. The settings file names no
// certificate to trust, so the server's own cannot be checked: demanding that would refuse
// every server that works today. Encryption keeps the traffic from being read on the way; it
// cannot tell the real server from one that only pretends to be it.
void requestTls(MYSQL* handle, bool tls) {
    const my_bool use = tls ? 1 : 0;
    const my_bool verify = 0;
    mysql_optionsv(handle, MYSQL_OPT_SSL_ENFORCE, &use);
    mysql_optionsv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
}

struct ConnectFailure {
    unsigned code = 0;
    QString message;
};

// One attempt; the open handle, or nullptr with the connector's error in `failure`.
MYSQL* connectOnce(const TDbParams& params, bool tls, ConnectFailure& failure) {
    // mysql_init is not thread-safe on its first call; the client calls it on one thread.
    MYSQL* handle = mysql_init(nullptr);
    if (handle == nullptr)
        throw DatabaseError(QStringLiteral("Out of memory"));
    mysql_optionsv(handle, MYSQL_SET_CHARSET_NAME, TransparentCharset);
    mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &params.connectTimeoutSeconds);
    if (params.readWriteTimeoutSeconds != 0) {
        mysql_optionsv(handle, MYSQL_OPT_READ_TIMEOUT, &params.readWriteTimeoutSeconds);
        mysql_optionsv(handle, MYSQL_OPT_WRITE_TIMEOUT, &params.readWriteTimeoutSeconds);
    }
    requestTls(handle, tls);
    if (params.port != 0) {
        // "localhost" would otherwise mean the local socket and ignore the port.
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(handle, MYSQL_OPT_PROTOCOL, &tcp);
    }
    const QByteArray& host = params.host;
    if (mysql_real_connect(handle, host.isEmpty() ? nullptr : host.constData(),
                           params.user.constData(), params.password.constData(),
                           params.database.constData(), params.port, nullptr, 0) == nullptr) {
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
    params.readWriteTimeoutSeconds = readWriteTimeout();
    return params;
}

DbConnection::~DbConnection() {
    disconnect();
}

void DbConnection::connect(const TDbParams& params) {
    disconnect();
    BusySpan busy;
    ConnectFailure failure;
    MYSQL* handle = connectOnce(params, true, failure);
    if (handle == nullptr && failure.code == CR_SSL_CONNECTION_ERROR) {
        // The server offered TLS and the handshake failed (no protocol or cipher in common, an
        // unusable certificate): a plain connection may still be allowed. If it is refused too,
        // the TLS failure is what the user should see.
        ConnectFailure plainFailure;
        handle = connectOnce(params, false, plainFailure);
    }
    if (handle == nullptr)
        throw DatabaseError(failure.message);
    handle_ = handle;
    quotingModeKnown_ = false;
}

void DbConnection::disconnect() noexcept {
    if (handle_ != nullptr) {
        mysql_close(handle_);
        handle_ = nullptr;
    }
    quotingModeKnown_ = false;
}

QByteArray DbConnection::cipher() const {
    const char* name = handle_ != nullptr ? mysql_get_ssl_cipher(handle_) : nullptr;
    return name != nullptr ? QByteArray(name) : QByteArray();
}

void DbConnection::learnQuotingMode() const {
    if (quotingModeKnown_)
        return;
    // Whether a backslash escapes inside a literal is the session's sql_mode, and a server's
    // init_connect may set it after the handshake the connector learnt it from: ask the session.
    static const QByteArray sql("SHOW VARIABLES LIKE 'sql_mode'");
    QByteArray mode;
    {
        BusySpan busy;
        if (mysql_real_query(handle_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
            throwConnectorError(handle_);
        MYSQL_RES* result = mysql_store_result(handle_);
        if (result == nullptr)
            throwConnectorError(handle_);
        if (MYSQL_ROW row = mysql_fetch_row(result); row != nullptr && row[1] != nullptr)
            mode = row[1];
        mysql_free_result(result);
    }
    // The connector escapes by this flag of the server's status, which the reply above has just
    // brought up to date; it is set from the mode itself too, should a server not report it.
    if (mode.split(',').contains("NO_BACKSLASH_ESCAPES"))
        handle_->server_status |= SERVER_STATUS_NO_BACKSLASH_ESCAPES;
    else
        handle_->server_status &= ~static_cast<unsigned>(SERVER_STATUS_NO_BACKSLASH_ESCAPES);
    quotingModeKnown_ = true;
}

QByteArray DbConnection::escape(const QByteArray& value) const {
    if (handle_ == nullptr)
        throw DatabaseError(QStringLiteral("Not connected"));
    learnQuotingMode();
    QByteArray out(value.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long length = mysql_real_escape_string(handle_, out.data(), value.constData(),
                                                          static_cast<unsigned long>(value.size()));
    out.truncate(static_cast<qsizetype>(length));
    return out;
}

void DbQuery::run() {
    close();
    MYSQL* handle = connection_.handle();
    if (handle == nullptr)
        throw DatabaseError(QStringLiteral("Not connected"));
    BusySpan busy;
    if (mysql_real_query(handle, sql_.constData(), static_cast<unsigned long>(sql_.size())) != 0)
        throwConnectorError(handle);
}

void DbQuery::open() {
    run();
    MYSQL* handle = connection_.handle();
    {
        BusySpan busy;
        result_ = mysql_store_result(handle);
    }
    streamed_ = false;
    if (result_ == nullptr) {
        if (mysql_errno(handle) != 0)
            throwConnectorError(handle);
        throw DatabaseError(QStringLiteral("The statement returned no rows"));
    }
    fieldCount_ = mysql_num_fields(result_);
    next();
}

void DbQuery::openStreamed() {
    run();
    MYSQL* handle = connection_.handle();
    BusySpan busy;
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
    run();
    MYSQL* handle = connection_.handle();
    // A statement that unexpectedly returns rows still has to be drained.
    if (MYSQL_RES* extra = mysql_store_result(handle))
        mysql_free_result(extra);
    else if (mysql_errno(handle) != 0)
        throwConnectorError(handle);
}

void DbQuery::close() noexcept {
    if (result_ != nullptr) {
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
    row_ = mysql_fetch_row(result_);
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

DbSession::DbSession(DbSession&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      query_(std::exchange(other.query_, nullptr)) {}

void DbSession::close() noexcept {
    if (connection_ != nullptr)
        CloseConnection(*connection_, *query_);
    connection_ = nullptr;
    query_ = nullptr;
}

DbSession OpenConnection(DbConnection& connection, DbQuery& query, const QString& host) {
    CloseConnection(connection, query);
    connection.connect(DbParams(host));
    query.setSql({});
    return DbSession(connection, query);
}

void CloseConnection(DbConnection& connection, DbQuery& query) noexcept {
    query.close();
    connection.disconnect();
}

void SetReadWriteTimeout(unsigned seconds) {
    readWriteTimeout() = seconds;
}

void SetBusyHandler(std::function<void(bool)> handler) {
    busyHandler() = std::move(handler);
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
