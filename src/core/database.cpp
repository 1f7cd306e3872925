// Database access through MariaDB Connector/C.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/database.h"

#include "core/apperror.h"
#include "core/tlspolicy.h"

#include <QMap>
#include <errmsg.h>
#include <mysql.h>

#include <utility>

DbConnection::~DbConnection() {
    disconnect();
}

void DbConnection::connect(const TDbParams& params) {
    disconnect();
    control_ = CurrentOperationControl();
    waits_ = ConnectionWaits(control_);
    handle_ = ConnectWithTls(params, waits_);
    broken_ = false;
    sessionChecked_ = false;
    if (control_ != nullptr)
        control_->setConnectionOpen(true);
}

void DbConnection::disconnect() noexcept {
    if (handle_ != nullptr) {
        // The goodbye is a few bytes the connector writes without waiting for an answer; on a
        // connection whose server stopped answering it is not even tried.
        if (broken_ || (control_ != nullptr && control_->abandoned()))
            ShutDownSocket(handle_);
        mysql_close(handle_);
        handle_ = nullptr;
        if (control_ != nullptr)
            control_->setConnectionOpen(false);
    }
    broken_ = false;
    sessionChecked_ = false;
}

void DbConnection::breakOff() noexcept {
    if (handle_ != nullptr && !broken_) {
        ShutDownSocket(handle_);
        broken_ = true;
    }
}

QByteArray DbConnection::cipher() const {
    const char* name = handle_ != nullptr ? mysql_get_ssl_cipher(handle_) : nullptr;
    return name != nullptr ? QByteArray(name) : QByteArray();
}

void DbConnection::throwError() const {
    waits_.throwFailure(handle_);
}

void DbConnection::runStatement(const QByteArray& sql) {
    int failed = 0;
    waits_.drive(
        [&] {
            return mysql_real_query_start(&failed, handle_, sql.constData(),
                                          static_cast<unsigned long>(sql.size()));
        },
        [&](int ready) { return mysql_real_query_cont(&failed, handle_, ready); });
    if (waits_.failure() != WaitFailure::None)
        broken_ = true;
    if (failed != 0 || broken_)
        throwError();
}

st_mysql_res* DbConnection::storeResult() {
    MYSQL_RES* result = nullptr;
    waits_.drive([&] { return mysql_store_result_start(&result, handle_); },
                 [&](int ready) { return mysql_store_result_cont(&result, handle_, ready); });
    if (waits_.failure() != WaitFailure::None) {
        broken_ = true;
        throwError();
    }
    return result;
}

char** DbConnection::fetchRow(st_mysql_res* result) {
    MYSQL_ROW row = nullptr;
    waits_.drive([&] { return mysql_fetch_row_start(&row, result); },
                 [&](int ready) { return mysql_fetch_row_cont(&row, result, ready); });
    if (waits_.failure() != WaitFailure::None) {
        broken_ = true;
        throwError();
    }
    return row;
}

void DbConnection::checkSession() {
    // How a literal is read is the session's: whether a backslash escapes (sql_mode) and which
    // character set the bytes are in. The handshake asked for latin1, which takes every byte as
    // it is, but a server's init_connect runs after the handshake and may change either: ask the
    // session itself.
    static const QByteArray sql("SHOW SESSION VARIABLES WHERE Variable_name IN ('sql_mode', "
                                "'character_set_client', 'character_set_connection')");
    runStatement(sql);
    MYSQL_RES* result = storeResult();
    if (result == nullptr)
        throwError();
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
        runStatement(setNames);
        if (MYSQL_RES* extra = storeResult())
            mysql_free_result(extra);
    }
    sessionChecked_ = true;
}

QByteArray DbConnection::escape(const QByteArray& value) const {
    if (handle_ == nullptr)
        throw DatabaseError(QStringLiteral("Not connected"));
    if (!sessionChecked_)
        throw AppError(QStringLiteral("A value was put into a statement before the session "
                                      "was checked"));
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
    run();
    result_ = connection_.storeResult();
    streamed_ = false;
    if (result_ == nullptr) {
        if (mysql_errno(connection_.handle()) != 0)
            connection_.throwError();
        throw DatabaseError(QStringLiteral("The statement returned no rows"));
    }
    fieldCount_ = mysql_num_fields(result_);
    next();
}

void DbQuery::openStreamed() {
    run();
    MYSQL* handle = connection_.handle();
    // Only marks the result as read row by row; the rows come with next().
    result_ = mysql_use_result(handle);
    if (result_ == nullptr) {
        if (mysql_errno(handle) != 0)
            connection_.throwError();
        throw DatabaseError(QStringLiteral("The statement returned no rows"));
    }
    streamed_ = true;
    fieldCount_ = mysql_num_fields(result_);
    next();
}

void DbQuery::execute() {
    run();
    // A statement that unexpectedly returns rows still has to be drained.
    if (MYSQL_RES* extra = connection_.storeResult())
        mysql_free_result(extra);
    else if (mysql_errno(connection_.handle()) != 0)
        connection_.throwError();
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
    row_ = streamed_ ? connection_.fetchRow(result_) : mysql_fetch_row(result_);
    lengths_ = row_ != nullptr ? mysql_fetch_lengths(result_) : nullptr;
    // Read as they come, the rows can end early because the server or the link failed.
    if (row_ == nullptr && streamed_ && mysql_errno(connection_.handle()) != 0)
        connection_.throwError();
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

DbSession OpenConnection(DbConnection& connection, DbQuery& query, const QString& host,
                         SessionUse use) {
    CloseConnection(connection, query);
    connection.connect(DbParams(host));
    DbSession session(connection, query);
    if (use == SessionUse::Values)
        connection.checkSession();
    query.setSql({});
    return session;
}

void CloseConnection(DbConnection& connection, DbQuery& query) noexcept {
    query.close();
    connection.disconnect();
}
