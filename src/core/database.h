// Database access: connections, queries, the connection parameters and the statement catalogue.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/operation.h"
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

struct st_mysql;
struct st_mysql_res;

// What every connection is opened with. Only the host varies; the rest is fixed.
struct TDbParams {
    QByteArray host;     // name or address, without the port
    unsigned port = 0;   // 0: the server's default port
    QByteArray database; // "gamers"
    QByteArray user;     // the shared account
    QByteArray password;
    // The TCP connect alone; the whole operation has its deadline besides (core/operation.h).
    unsigned connectTimeoutSeconds = 0;
};

// The parameters for a host typed as "name", "name:port", "[v6]" or "[v6]:port".
TDbParams DbParams(const QString& host);

// A window's connection object. Named and owned by its window, so that it can be found there.
// Every call that waits for the server runs the event loop meanwhile (core/operation.h).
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
    // the session's own sql_mode, in a session that takes them as they are (latin1).
    QByteArray escape(const QByteArray& value) const;

    // The TLS cipher the connection uses; empty when it is not encrypted.
    QByteArray cipher() const;

    st_mysql* handle() const noexcept { return handle_; }

    // The connector's calls that wait for the server, for the connection's query.
    void runStatement(const QByteArray& sql);
    st_mysql_res* storeResult();
    char** fetchRow(st_mysql_res* result);
    // Stops the connection's traffic at once; it is closed without a goodbye.
    void breakOff() noexcept;

  private:
    void learnSession() const;

    st_mysql* handle_ = nullptr;
    // Its server stopped answering, or the operation was given up.
    bool broken_ = false;
    mutable bool sessionKnown_ = false;
    mutable bool noBackslashEscapes_ = false;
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
// however it ends, so that no connection outlives the handler that opened it. The operation's
// deadline and busy state span it whole, rows included.
class [[nodiscard]] DbSession {
  public:
    DbSession(DbConnection& connection, DbQuery& query, std::unique_ptr<OperationSpan> operation);
    ~DbSession();
    DbSession(DbSession&& other) noexcept;
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;
    DbSession& operator=(DbSession&&) = delete;
    void close() noexcept;

  private:
    DbConnection* connection_;
    DbQuery* query_;
    std::unique_ptr<OperationSpan> operation_;
};

// Connects with DbParams(host) and clears the query's statement.
DbSession OpenConnection(DbConnection& connection, DbQuery& query, const QString& host);
// Deactivates the query, then disconnects.
void CloseConnection(DbConnection& connection, DbQuery& query) noexcept;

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
