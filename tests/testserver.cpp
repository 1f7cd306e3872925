// Root access to the test server started by scripts/dbserver.sh.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testserver.h"

#include "core/tlsmemory.h"

#include <mysql.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#ifdef Q_OS_WIN
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#endif
#include <QTest>
#include <stdexcept>

namespace {

// No test program remembers its servers' TLS in the user's own configuration: each keeps it in
// a folder of its own (client tests start afresh for each test, see ClientFixture).
const struct TlsMemoryOfTheRun {
    // The member `dir` is built before this body runs, so the settings file already has a folder.
    // The folder and the file in it are removed when the object is destroyed at program exit.
    TlsMemoryOfTheRun() { SetTlsMemoryFile(dir.filePath(QStringLiteral("tls-servers.ini"))); }
    QTemporaryDir dir;
} tlsMemoryOfTheRun;

// This is empty when KV_TESTDB_DIR is unset. Callers take an empty value as "no server", not as
// the current folder.
QString sharedServerDir() {
    return QString::fromLocal8Bit(qgetenv("KV_TESTDB_DIR"));
}

// An empty `dir` is refused before any open, so "/port" at the filesystem root is never read.
// trimmed() drops the script's newline: "3307\n" becomes "3307".
QByteArray readServerFile(const QString& dir, const char* name) {
    QFile file(dir + u'/' + QString::fromLatin1(name));
    if (dir.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no test server: run the tests through ctest");
    return file.readAll().trimmed();
}

// The message carries the client library's error text and the statement that failed; for a failed
// connect it is the word "connect".
[[noreturn]] void fail(st_mysql* handle, const QByteArray& sql) {
    throw std::runtime_error(std::string("test server: ") + mysql_error(handle) + " in " +
                             sql.toStdString());
}

} // namespace

TestServer::TestServer() : TestServer(sharedServerDir()) {}

TestServer::TestServer(const QString& serverDir) {
    const QByteArray port = readServerFile(serverDir, "port");
    host_ = QStringLiteral("127.0.0.1:") + QString::fromLatin1(port);
    root_ = mysql_init(nullptr);
    // Latin1 keeps the server from converting the bytes, so rows() returns them as stored.
    mysql_optionsv(root_, MYSQL_SET_CHARSET_NAME, "latin1");
#ifdef Q_OS_WIN
    // A Windows test program (under Wine) reaches the host's server over loopback TCP only.
    const st_mysql* connected = mysql_real_connect(root_, "127.0.0.1", "root", nullptr, "gamers",
                                                   port.toUInt(), nullptr, 0);
#else
    // Host and port are left null and zero so the library connects through this socket file
    // instead of TCP.
    const QByteArray socket = readServerFile(serverDir, "socket");
    const st_mysql* connected =
        mysql_real_connect(root_, nullptr, "root", nullptr, "gamers", 0, socket.constData(), 0);
#endif
    if (connected == nullptr)
        fail(root_, "connect");
}

TestServer::~TestServer() {
    mysql_close(root_);
}

QString TestServer::host() const {
    return host_;
}

QString TestServer::deadHost() {
    return QStringLiteral("127.0.0.1:1");
}

// mysql_store_result drains any result set, so the next query on `root_` does not fail as out of
// sync. It returns null for statements such as INSERT.
void TestServer::exec(const QByteArray& sql) {
    if (mysql_real_query(root_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        fail(root_, sql);
    if (MYSQL_RES* result = mysql_store_result(root_))
        mysql_free_result(result);
}

// A statement with no result set gives an empty list, as one with zero rows does.
QList<QList<QByteArray>> TestServer::rows(const QByteArray& sql) {
    if (mysql_real_query(root_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        fail(root_, sql);
    MYSQL_RES* result = mysql_store_result(root_);
    QList<QList<QByteArray>> out;
    if (result == nullptr)
        return out;
    const unsigned fields = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // The lengths are used rather than C-string ends, so a column holding a zero byte keeps
        // every byte. A NULL column becomes an empty array.
        const unsigned long* lengths = mysql_fetch_lengths(result);
        QList<QByteArray> columns;
        for (unsigned i = 0; i < fields; ++i)
            columns.append(row[i] ? QByteArray(row[i], static_cast<qsizetype>(lengths[i]))
                                  : QByteArray());
        out.append(columns);
    }
    mysql_free_result(result);
    return out;
}

// Returns the first column of the first row; with no rows or no columns it returns an empty array.
QByteArray TestServer::value(const QByteArray& sql) {
    const auto all = rows(sql);
    return all.isEmpty() || all.first().isEmpty() ? QByteArray() : all.first().first();
}

void TestServer::reset() {
    exec("TRUNCATE TABLE gamers.games");
    exec("TRUNCATE TABLE gamers.users");
}

// mysql_insert_id gives the AUTO_INCREMENT id of this INSERT on root's own connection, which is
// the new row's id.
std::int64_t TestServer::addUser(const QByteArray& login, const QByteArray& password,
                                 const QByteArray& ip) {
    exec("INSERT INTO gamers.users (Login, Passwd, ip) VALUES (" + literal(login) + ", " +
         literal(password) + ", " + literal(ip) + ")");
    return static_cast<std::int64_t>(mysql_insert_id(root_));
}

std::int64_t TestServer::addGame(std::int64_t userId, const QByteArray& name,
                                 const QByteArray& ports, const QByteArray& description,
                                 int enabled) {
    exec("INSERT INTO gamers.games (gamename, user_id, ports, description, enabled) VALUES (" +
         literal(name) + ", " + QByteArray::number(static_cast<qlonglong>(userId)) + ", " +
         literal(ports) + ", " + literal(description) + ", " + QByteArray::number(enabled) + ")");
    return static_cast<std::int64_t>(mysql_insert_id(root_));
}

// A hex literal needs no escaping: "a'b" gives X'612762', so quotes and backslashes cannot end the
// literal.
QByteArray TestServer::literal(const QByteArray& bytes) {
    return bytes.isEmpty() ? QByteArray("''") : "X'" + bytes.toHex() + "'";
}

// Each row is (Variable_name, Value); only the first match is read. When no counter has that name
// the result is 0.
std::int64_t TestServer::statusCounter(const QByteArray& name) {
    const auto all = rows("SHOW GLOBAL STATUS LIKE '" + name + "'");
    return all.isEmpty() ? 0 : all.first().value(1).toLongLong();
}

// The folder sits beside the shared server's folder. With KV_TESTDB_DIR ".../build/testdb" and
// name "tls", `dir_` is ".../build/tls".
PrivateServer::PrivateServer(const QString& name, const QStringList& serverOptions)
    : dir_(QFileInfo(sharedServerDir()).dir().filePath(name)) {
    if (sharedServerDir().isEmpty())
        throw std::runtime_error("no test server: run the tests through ctest");
    QDir().mkpath(dir_);
    QFile options(dir_ + QStringLiteral("/options"));
    // With no options, a file left by an earlier run with the same name is removed, so the server
    // starts with its defaults. Otherwise the options are written one per line.
    if (serverOptions.isEmpty())
        options.remove();
    else if (!options.open(QIODevice::WriteOnly) ||
             options.write(serverOptions.join(u'\n').toLocal8Bit() + '\n') < 0)
        throw std::runtime_error("cannot write the server's options in " + dir_.toStdString());
    // Closing flushes the options to disk before the script reads them.
    options.close();
    run(QStringLiteral("start"));
}

// Failures are only logged, because an exception leaving a destructor would end the program.
PrivateServer::~PrivateServer() {
    try {
        stop();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

void PrivateServer::stop() {
    run(QStringLiteral("stop"));
}

void PrivateServer::resume() {
    run(QStringLiteral("resume"));
}

#ifdef Q_OS_WIN
// Under Wine a Unix program started from a Windows one runs on its own, with no process to wait
// for: tests/wine/dbserver-status.sh runs the script and leaves its exit status in a file, which
// is waited for. Wine's drive Z: is the host's root.
void PrivateServer::run(const QString& command) {
    // The script runs on the host, so it needs the host's path, not Wine's Z: path.
    const QString hostDir = QString(dir_).remove(QRegularExpression(QStringLiteral("^[Zz]:")));
    const QString helper = QStringLiteral("Z:") + QString::fromLocal8Bit(qgetenv("KV_SOURCE_DIR")) +
                           QStringLiteral("/tests/wine/dbserver-status.sh");
    QFile status(dir_ + u'/' + command + QStringLiteral(".status"));
    // A status file left by an earlier run of the same command would otherwise end the wait at
    // once.
    status.remove();
    if (!QProcess::startDetached(helper, {command, hostDir}))
        throw std::runtime_error("cannot start " + helper.toStdString());
    QDeadlineTimer deadline(120000);
    // An empty file may still be being written, so the loop waits for content, checking every 100
    // ms for up to two minutes.
    while (!status.exists() || status.size() == 0) {
        if (deadline.hasExpired())
            throw std::runtime_error("dbserver.sh " + command.toStdString() + " never ended");
        QThread::msleep(100);
    }
    if (!status.open(QIODevice::ReadOnly) || status.readAll().trimmed() != "0")
        throw std::runtime_error("dbserver.sh " + command.toStdString() + " failed in " +
                                 dir_.toStdString());
}
#else
void PrivateServer::run(const QString& command) {
    const QString script =
        QString::fromLocal8Bit(qgetenv("KV_SOURCE_DIR")) + QStringLiteral("/scripts/dbserver.sh");
    QProcess process;
    // The script's errors reach the test's own log; its ordinary output is read by no one.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(script, {command, dir_});
    // A timeout, a crash or a nonzero exit all count as failure.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error("dbserver.sh " + command.toStdString() + " failed in " +
                                 dir_.toStdString());
}
#endif

bool MakeCertificate(const QTemporaryDir& dir) {
    // QProcess::execute returns the exit code, or a negative value if openssl cannot be started,
    // so either case gives false. -nodes leaves the key unencrypted so the server can read it
    // without a passphrase.
    return QProcess::execute(QStringLiteral("openssl"),
                             {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                              "-subj", "/CN=kvgames-test", "-keyout", dir.filePath("key.pem"),
                              "-out", dir.filePath("cert.pem")}) == 0;
}

QStringList CertificateOptions(const QTemporaryDir& dir) {
    // The file names match those MakeCertificate writes in the same folder.
    return {"--ssl-cert=" + dir.filePath("cert.pem"), "--ssl-key=" + dir.filePath("key.pem")};
}
