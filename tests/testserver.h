// The private MariaDB server of a test run, seen from the tests: where it is, and root access.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct st_mysql;

// Root's own connection to the test server, through its local socket (TCP on Windows), for setting
// up rows and checking what the client wrote. Latin1, so that bytes are seen as stored.
class TestServer {
  public:
    TestServer();
    // The server that scripts/dbserver.sh runs in another folder.
    explicit TestServer(const QString& serverDir);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // The host text a client puts in its settings: "127.0.0.1:PORT".
    QString host() const;
    // A host where nothing listens.
    static QString deadHost();

    void exec(const QByteArray& sql);
    // Every row of a query, each column's bytes (NULL as empty).
    QList<QList<QByteArray>> rows(const QByteArray& sql);
    QByteArray value(const QByteArray& sql);
    // Empties both tables and restarts their ids.
    void reset();
    std::int64_t addUser(const QByteArray& login, const QByteArray& password,
                         const QByteArray& ip = "10.0.0.1");
    std::int64_t addGame(std::int64_t userId, const QByteArray& name, const QByteArray& ports,
                         const QByteArray& description, int enabled);
    // A quoted literal that carries any bytes.
    static QByteArray literal(const QByteArray& bytes);
    // Statements the server has run so far (its global counter of Com_* of that kind).
    std::int64_t statusCounter(const QByteArray& name);

  private:
    st_mysql* root_ = nullptr;
    QString host_;
};

class QTemporaryDir;
// A self-signed certificate and its key in `dir`, as an operator makes them for the server.
bool MakeCertificate(const QTemporaryDir& dir);
// The server's options that serve them.
QStringList CertificateOptions(const QTemporaryDir& dir);

// A server of a test's own, started with scripts/dbserver.sh in a folder under the build tree,
// so that stopping it disturbs no other test. Stopped when it goes out of scope.
class PrivateServer {
  public:
    // `serverOptions`: further options for mariadbd (a certificate and key, say).
    explicit PrivateServer(const QString& name, const QStringList& serverOptions = {});
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    QString dir() const { return dir_; }
    void stop();
    // Starts the stopped server again on the same data and port.
    void resume();

  private:
    void run(const QString& command);
    QString dir_;
};
