// Database access through MariaDB Connector/C.
#include "core/database.h"

#include "core/apperror.h"
#include "core/codepage.h"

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

void DbConnection::connect(const TDbParams& params) {
    disconnect();
    // mysql_init is not thread-safe on its first call; the client calls it on one thread.
    MYSQL* handle = mysql_init(nullptr);
    if (handle == nullptr)
        throw DatabaseError(QStringLiteral("Out of memory"));
    mysql_optionsv(handle, MYSQL_SET_CHARSET_NAME, TransparentCharset);
    mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &params.connectTimeoutSeconds);
    if (params.port != 0) {
        // "localhost" would otherwise mean the local socket and ignore the port.
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(handle, MYSQL_OPT_PROTOCOL, &tcp);
    }
    BusySpan busy;
    const QByteArray host = params.host;
    if (mysql_real_connect(handle, host.isEmpty() ? nullptr : host.constData(),
                           params.user.constData(), params.password.constData(),
                           params.database.constData(), params.port, nullptr, 0) == nullptr) {
        const QString message = QString::fromUtf8(mysql_error(handle));
        mysql_close(handle);
        throw DatabaseError(message);
    }
    handle_ = handle;
}

void DbConnection::disconnect() noexcept {
    if (handle_ != nullptr) {
        mysql_close(handle_);
        handle_ = nullptr;
    }
}

QByteArray DbConnection::escape(const QByteArray& value) const {
    if (handle_ == nullptr)
        throw DatabaseError(QStringLiteral("Not connected"));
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
    if (result_ == nullptr) {
        if (mysql_errno(handle) != 0)
            throwConnectorError(handle);
        throw DatabaseError(QStringLiteral("The statement returned no rows"));
    }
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
}

std::uint64_t DbQuery::rowCount() const noexcept {
    return result_ != nullptr ? mysql_num_rows(result_) : 0;
}

QByteArray DbQuery::text(int column) const {
    if (row_ == nullptr || column < 0 || static_cast<unsigned>(column) >= fieldCount_)
        throw DatabaseError(QStringLiteral("Field index out of range"));
    const char* value = row_[column];
    if (value == nullptr)
        return {};
    return QByteArray(value, static_cast<qsizetype>(lengths_[column]));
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
