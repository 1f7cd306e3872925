// Database access: connections, queries, the connection parameters and the statement catalogue.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

struct st_mysql;
struct st_mysql_res;

// What every connection is opened with. Only the host varies; the rest is fixed.
struct TDbParams {
    QByteArray host;     // name or address, without the port
    unsigned port = 0;   // 0: the server's default port
    QByteArray database; // "gamers"
    QByteArray user;     // the shared account
    QByteArray password;
    unsigned connectTimeoutSeconds = 0;
    // How long a statement may wait for the server to take or send the next bytes; 0: for ever.
    unsigned readWriteTimeoutSeconds = 0;
};

// A stalled server or network path fails the operation after this long without a byte, instead
// of freezing the client. Far above what a real board needs: 200,000 games, or 3,000 with
// 64 KB descriptions, arrive whole within 3 seconds, and InnoDB answers a statement that waits
// for a lock with its own error after 50 seconds.
inline constexpr unsigned DefaultReadWriteTimeoutSeconds = 120;
// Sets the time-out of the connections opened from now on (tests shorten it).
void SetReadWriteTimeout(unsigned seconds);

// The parameters for a host typed as "name", "name:port", "[v6]" or "[v6]:port".
TDbParams DbParams(const QString& host);

// A window's connection object. Named and owned by its window, so that it can be found there.
class DbConnection : public QObject {
    Q_OBJECT
  public:
    explicit DbConnection(QObject* parent = nullptr) : QObject(parent) {}
    DbConnection(const char* name, QObject* parent) : QObject(parent) {
        setObjectName(QString::fromLatin1(name));
    }
    ~DbConnection() override;
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    void connect(const TDbParams& params); // throws DatabaseError
    void disconnect() noexcept;
    bool connected() const noexcept { return handle_ != nullptr; }

    // The value's bytes escaped for a quoted literal on this connection (it must be open), by
    // the session's own sql_mode.
    QByteArray escape(const QByteArray& value) const;

    // The TLS cipher the connection uses; empty when it is not encrypted.
    QByteArray cipher() const;

    st_mysql* handle() const noexcept { return handle_; }

  private:
    void learnQuotingMode() const;

    st_mysql* handle_ = nullptr;
    mutable bool quotingModeKnown_ = false;
};

// A statement on a connection and, once opened, its whole result walked row by row.
// Named and owned by its window like its connection.
class DbQuery : public QObject {
    Q_OBJECT
  public:
    explicit DbQuery(DbConnection& connection) : connection_(connection) {}
    DbQuery(DbConnection& connection, const char* name, QObject* parent)
        : QObject(parent), connection_(connection) {
        setObjectName(QString::fromLatin1(name));
    }
    ~DbQuery() override { close(); }
    DbQuery(const DbQuery&) = delete;
    DbQuery& operator=(const DbQuery&) = delete;

    DbConnection& connection() const noexcept { return connection_; }
    void setSql(const QByteArray& sql) { sql_ = sql; }
    const QByteArray& sql() const noexcept { return sql_; }

    void open(); // runs a statement that returns rows and fetches them all; throws DatabaseError
    // Runs a statement that returns rows and reads them as they come, one at a time, so that a
    // long list is never held twice; the connection takes no other statement until the rows
    // are read or the query closed. rowCount() counts the rows read so far. Throws
    // DatabaseError, also from next() when the server fails midway.
    void openStreamed();
    void execute(); // runs a statement that returns none; throws DatabaseError
    void close() noexcept;
    bool active() const noexcept { return result_ != nullptr; }

    bool eof() const noexcept { return row_ == nullptr; }
    void next();
    std::uint64_t rowCount() const noexcept;

    // Columns by zero-based position. NULL reads as empty text, and as 0.
    QByteArray text(int column) const;
    // The same bytes without a copy, valid until the query moves on.
    QByteArrayView view(int column) const;
    std::int64_t integer(int column) const;

  private:
    void run();

    DbConnection& connection_;
    QByteArray sql_;
    st_mysql_res* result_ = nullptr;
    char** row_ = nullptr;
    unsigned long* lengths_ = nullptr;
    unsigned fieldCount_ = 0;
    bool streamed_ = false;
};

// An open connection for one operation: closes the query and the connection when it ends,
// however it ends, so that no connection outlives the handler that opened it.
class [[nodiscard]] DbSession {
  public:
    DbSession(DbConnection& connection, DbQuery& query)
        : connection_(&connection), query_(&query) {}
    ~DbSession() { close(); }
    DbSession(DbSession&& other) noexcept;
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;
    DbSession& operator=(DbSession&&) = delete;
    void close() noexcept;

  private:
    DbConnection* connection_;
    DbQuery* query_;
};

// Connects with DbParams(host) and clears the query's statement.
DbSession OpenConnection(DbConnection& connection, DbQuery& query, const QString& host);
// Deactivates the query, then disconnects.
void CloseConnection(DbConnection& connection, DbQuery& query) noexcept;

// Called with true before the client blocks on the server and with false after, so that the
// windows can show that they wait.
void SetBusyHandler(std::function<void(bool)> handler);

// The statement catalogue. Text values are escaped on the given (open) connection.
namespace Sql {
QByteArray FindUser(const DbConnection& c, const QByteArray& login);
QByteArray ListActiveGames();
QByteArray ListUserGames(std::int64_t userId);
QByteArray AddUser(const DbConnection& c, const QByteArray& login, const QByteArray& password,
                   const QByteArray& ip);
QByteArray UpdateUser(const DbConnection& c, const QByteArray& login, const QByteArray& password,
                      const QByteArray& ip, std::int64_t userId);
QByteArray AddGame(const DbConnection& c, const QByteArray& gameName, std::int64_t userId,
                   const QByteArray& ports, const QByteArray& description);
QByteArray UpdateGame(const DbConnection& c, const QByteArray& gameName, const QByteArray& ports,
                      const QByteArray& description, std::int64_t gameId);
QByteArray DeleteGame(std::int64_t gameId);
QByteArray SetGameEnabled(bool enabled, std::int64_t gameId);
} // namespace Sql
