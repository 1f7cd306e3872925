// Database access: connections, queries and the one way an operation opens and closes them.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/connector.h"
#include "core/dbparams.h"
#include "core/statements.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

struct st_mysql;
struct st_mysql_res;

// A connection to the server, used by one thread at a time: the operation's (core/background.h),
// or the caller's own. Its calls block until the server answers; each wait for the server gives
// way to the abandonment of the operation running on the thread, and fails when the connection
// stops making progress (core/operation.h).
class DbConnection {
  public:
    DbConnection() = default;
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    void connect(const TDbParams& params); // throws DatabaseError
    // Learns how the session reads a literal, and makes it take every byte as it is: a step of
    // its own right after connecting, before the first statement with a value is built.
    void checkSession();
    void disconnect() noexcept;
    bool connected() const noexcept { return handle_ != nullptr; }

    // The value's bytes escaped for a quoted literal on this connection, by the session's own
    // sql_mode, in a session that takes them as they are (latin1). Needs checkSession().
    QByteArray escape(const QByteArray& value) const;

    // The TLS cipher the connection uses; empty when it is not encrypted.
    QByteArray cipher() const;

    st_mysql* handle() const noexcept { return handle_; }

    // The connector's calls that wait for the server, for the connection's query.
    void runStatement(const QByteArray& sql);
    st_mysql_res* storeResult();
    char** fetchRow(st_mysql_res* result);
    // Throws the error of the connector's last call that failed.
    [[noreturn]] void throwError() const;
    // Stops the connection's traffic at once; it is closed without a goodbye.
    void breakOff() noexcept;

  private:
    st_mysql* handle_ = nullptr;
    OperationControl* control_ = nullptr;
    ConnectionWaits waits_{nullptr};
    // Its server stopped answering, or the operation was given up.
    bool broken_ = false;
    bool sessionChecked_ = false;
    bool noBackslashEscapes_ = false;
};

// A statement on a connection and, once opened, its whole result walked row by row.
class DbQuery {
  public:
    explicit DbQuery(DbConnection& connection) : connection_(connection) {}
    ~DbQuery() { close(); }
    DbQuery(const DbQuery&) = delete;
    DbQuery& operator=(const DbQuery&) = delete;

    DbConnection& connection() const noexcept { return connection_; }
    void setSql(const QByteArray& sql) { sql_ = sql; }

    void open(); // runs a statement that returns rows and fetches them all; throws DatabaseError
    // Runs a statement that returns rows and reads them as they come, one at a time, so that a
    // long list is never held twice; the connection takes no other statement until the rows
    // are read or the query closed. Throws DatabaseError, also from next() when the server
    // fails midway.
    void openStreamed();
    void execute(); // runs a statement that returns none; throws DatabaseError
    void close() noexcept;
    bool active() const noexcept { return result_ != nullptr; }

    bool eof() const noexcept { return row_ == nullptr; }
    void next();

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
// however it ends, so that no connection outlives the operation that opened it.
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

// Whether the operation puts values into its statements: the session is then checked right
// after connecting (DbConnection::checkSession).
enum class SessionUse { Values, NoValues };

// Connects with DbParams(host) and clears the query's statement.
DbSession OpenConnection(DbConnection& connection, DbQuery& query, const QString& host,
                         SessionUse use = SessionUse::Values);
// Deactivates the query, then disconnects.
void CloseConnection(DbConnection& connection, DbQuery& query) noexcept;
