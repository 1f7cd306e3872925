// Database access against the real test server: statement texts, escaping, bytes, errors.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apperror.h"
#include "core/board.h"
#include "core/codepage.h"
#include "core/database.h"
#include "core/tlsmemory.h"
#include "testserver.h"

#include <errmsg.h>
#include <mysql.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <thread>
#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
using SocketHandle = SOCKET;
using AddressLength = int;
// Windows sockets are closed with closesocket, not close.
void closeSocket(SocketHandle fd) {
    ::closesocket(fd);
}
#else
using SocketHandle = int;
using AddressLength = socklen_t;
void closeSocket(SocketHandle fd) {
    ::close(fd);
}
#endif

// A TCP port that accepts connections (the kernel completes them) but never says a word.
class SilentServer {
  public:
    // Binds to loopback with port zero so the kernel picks a free port, then reads that port back
    // with getsockname; it never calls accept, so clients complete the TCP handshake into the
    // backlog and then wait for a greeting that never comes.
    SilentServer() {
#ifdef Q_OS_WIN
        // Winsock must be started before socket() can be called on Windows; the destructor pairs
        // it with WSACleanup.
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
#endif
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // In and out parameter: getsockname overwrites it with the length it filled.
        AddressLength length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        // The port comes back in network byte order.
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        closeSocket(fd_);
#ifdef Q_OS_WIN
        ::WSACleanup();
#endif
    }
    // Not copyable: each object owns its socket, and a copy's destructor would close the same
    // handle a second time.
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    unsigned port() const {
        return port_;
    }

  private:
    SocketHandle fd_;
    // Zero until the constructor reads the kernel's choice.
    unsigned port_ = 0;
};

// A connection made by hand, with TLS demanded or left off: the connector's error number, 0 when
// it connected.
unsigned rawConnect(quint16 port, bool tls) {
    // Bypasses DbConnection and talks to the connector directly, so the result shows what the
    // server does, not what the client chooses.
    MYSQL* handle = mysql_init(nullptr);
    const my_bool use = tls ? 1 : 0;
    // With tls true the connector must use TLS or fail; with false TLS is not demanded.
    mysql_optionsv(handle, MYSQL_OPT_SSL_ENFORCE, &use);
    // TCP is forced so the connection goes to the given port.
    const unsigned tcp = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(handle, MYSQL_OPT_PROTOCOL, &tcp);
    const bool connected = mysql_real_connect(handle, "127.0.0.1", "gamer", "hdozy", "gamers", port,
                                              nullptr, 0) != nullptr;
    // The error number is read before mysql_close frees the handle.
    const unsigned error = connected ? 0 : mysql_errno(handle);
    mysql_close(handle);
    return error;
}

} // namespace

// Exercises DbConnection, DbQuery and the Sql statement builders against the test server and
// private servers started for the TLS cases.
class TestDatabase : public QObject {
    Q_OBJECT
    TestServer server;
    DbConnection connection;
    DbQuery query{connection};

  private slots:
    // sql_mode and init_connect are global server settings that outlive a session, so each slot
    // starts from the defaults.
    void init() {
        server.reset();
        server.exec("SET GLOBAL sql_mode = DEFAULT");
        server.exec("SET GLOBAL init_connect = ''");
    }
    // Closing the client first and restoring the globals again keeps one slot's modes from
    // reaching the next, even when the slot failed.
    void cleanup() {
        CloseConnection(connection, query);
        server.exec("SET GLOBAL sql_mode = DEFAULT");
        server.exec("SET GLOBAL init_connect = ''");
    }

    // Each expected text is the exact byte string sent, CR LF ending and mixed letter case
    // included.
    void statementTexts_data() {
        QTest::addColumn<QByteArray>("statement");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("FindUser") << QByteArray("find")
                                  << QByteArray("SELECT * FROM users Where Login = 'vasya'\r\n");
        QTest::newRow("ListActiveGames")
            << QByteArray("active")
            << QByteArray("SELECT Games.gamename, Users.ip, Games.ports, Games.description,\r\n"
                          "Users.login, Games.enabled\r\n"
                          "FROM \r\n"
                          "gamers.games \r\n"
                          "INNER JOIN gamers.users \r\n"
                          "ON  Games.user_id = Users.id\r\n"
                          "WHERE  Games.enabled = 1\r\n");
        QTest::newRow("ListUserGames")
            << QByteArray("user")
            << QByteArray("SELECT Games.gamename, Users.ip, Games.ports, Games.description,\r\n"
                          "Users.login, Games.enabled, Games.id\r\n"
                          "FROM \r\n"
                          "gamers.games \r\n"
                          "INNER JOIN gamers.users \r\n"
                          "ON  Games.user_id = Users.id\r\n"
                          "WHERE  Users.id = 42\r\n");
        QTest::newRow("AddUser")
            << QByteArray("adduser")
            << QByteArray("INSERT INTO users (Login,Passwd,ip) Values('vasya','pw','1.2.3.4')\r\n");
        QTest::newRow("UpdateUser") << QByteArray("updateuser")
                                    << QByteArray("UPDATE users Set Login = 'vasya',Passwd = 'pw', "
                                                  "IP = '1.2.3.4' Where id = 42\r\n");
        QTest::newRow("AddGame") << QByteArray("addgame")
                                 << QByteArray("INSERT INTO GAMES (GameName,User_Id,Ports,"
                                               "Description,Enabled) Values('Quake',42,'27960',"
                                               "'FFA',0)\r\n");
        QTest::newRow("UpdateGame")
            << QByteArray("updategame")
            << QByteArray(
                   "update Games SET GameName='Quake' , Ports='27960' , Description='FFA' where "
                   "Games.Id=7\r\n");
        QTest::newRow("DeleteGame")
            << QByteArray("delete") << QByteArray("DELETE FROM Games where Games.Id=7\r\n");
        QTest::newRow("SetGameEnabled 1")
            << QByteArray("on") << QByteArray("Update Games Set Enabled = 1 where id = 7\r\n");
        QTest::newRow("SetGameEnabled 0")
            << QByteArray("off") << QByteArray("Update Games Set Enabled = 0 where id = 7\r\n");
    }
    // A session is opened because the builders that take the connection use it; the others build
    // their text from numbers alone.
    void statementTexts() {
        QFETCH(QByteArray, statement);
        auto session = OpenConnection(connection, query, server.host());
        const DbConnection& c = connection;
        const QByteArray text =
            statement == "find"         ? Sql::FindUser(c, "vasya")
            : statement == "active"     ? Sql::ListActiveGames()
            : statement == "user"       ? Sql::ListUserGames(42)
            : statement == "adduser"    ? Sql::AddUser(c, "vasya", "pw", "1.2.3.4")
            : statement == "updateuser" ? Sql::UpdateUser(c, "vasya", "pw", "1.2.3.4", 42)
            : statement == "addgame"    ? Sql::AddGame(c, "Quake", 42, "27960", "FFA")
            : statement == "updategame" ? Sql::UpdateGame(c, "Quake", "27960", "FFA", 7)
            : statement == "delete"     ? Sql::DeleteGame(7)
            : statement == "on"         ? Sql::SetGameEnabled(true, 7)
                                        : Sql::SetGameEnabled(false, 7);
        // QTEST compares with the "expected" column of the current row.
        QTEST(text, "expected");
        // Every statement is one the server accepts as it stands.
        query.setSql(text);
        // SELECTs, FindUser's included, go through open; all others through execute.
        if (text.startsWith("SELECT"))
            query.open();
        else
            query.execute();
    }

    // Whatever bytes a user types come back unchanged, and nothing else is touched, whatever
    // mode the session runs in and however the server set it: init_connect runs after the
    // handshake, so what the connector learnt there does not tell.
    void hostileValuesRoundTrip_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("setMode");     // run as root before the client connects
        QTest::addColumn<QByteArray>("sessionMode"); // what the client's session then says
        // NUL and control bytes are built with explicit lengths, since the char pointer
        // constructor would stop at the first NUL.
        const QList<QPair<const char*, QByteArray>> values = {
            {"quotes", "O'Brien \"the\" `tick`"},
            {"backslashes", "C:\\games\\\\ \\' \\"},
            {"percent and underscore", "100% _x_ %"},
            {"NUL byte", QByteArray("a\0b", 3)},
            {"line breaks", "one\r\ntwo\nthree\rfour"},
            {"injection", "'; DROP TABLE users; --"},
            {"control bytes", QByteArray("\x1a\x98\xff\x00\x01", 5)},
            {"Windows-1251", ToCodePage(QStringLiteral("Вася Пупкин ёЁ"))},
            {"UTF-8", QStringLiteral("Герои «III» — 日本").toUtf8()},
        };
        // Quotes are doubled inside the outer literal, so for "ANSI" the server stores SET SESSION
        // sql_mode = 'ANSI' and runs it at each later login.
        const auto initConnect = [](const char* mode) {
            return "SET GLOBAL init_connect = 'SET SESSION sql_mode = ''" + QByteArray(mode) +
                   "'''";
        };
        // The third field is a flag the session's sql_mode must contain; ANSI is checked through
        // ANSI_QUOTES and TRADITIONAL through STRICT_ALL_TABLES.
        const QList<std::tuple<const char*, QByteArray, QByteArray>> modes = {
            {"default", "SET GLOBAL sql_mode = DEFAULT", "STRICT_TRANS_TABLES"},
            {"global NO_BACKSLASH_ESCAPES", "SET GLOBAL sql_mode = 'NO_BACKSLASH_ESCAPES'",
             "NO_BACKSLASH_ESCAPES"},
            {"init_connect NO_BACKSLASH_ESCAPES", initConnect("NO_BACKSLASH_ESCAPES"),
             "NO_BACKSLASH_ESCAPES"},
            {"init_connect ANSI", initConnect("ANSI"), "ANSI_QUOTES"},
            {"init_connect ANSI,NO_BACKSLASH_ESCAPES", initConnect("ANSI,NO_BACKSLASH_ESCAPES"),
             "ANSI_QUOTES"},
            {"init_connect TRADITIONAL,NO_BACKSLASH_ESCAPES",
             initConnect("TRADITIONAL,NO_BACKSLASH_ESCAPES"), "STRICT_ALL_TABLES"},
        };
        // Every value under every mode: 6 modes by 9 values gives 54 rows, named "value, mode".
        for (const auto& [mode, setMode, sessionMode] : modes)
            for (const auto& [name, bytes] : values)
                QTest::addRow("%s, %s", name, mode) << bytes << setMode << sessionMode;
    }
    void hostileValuesRoundTrip() {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, setMode);
        QFETCH(QByteArray, sessionMode);
        server.exec(setMode);
        // Only the first 15 bytes go into the ip column, and the read-back compares against that
        // cut value.
        const QByteArray ip = value.left(15);
        {
            auto session = OpenConnection(connection, query, server.host());
            query.setSql("SELECT @@SESSION.sql_mode");
            query.open();
            QVERIFY2(query.text(0).contains(sessionMode), query.text(0).constData());
            // NO_BACKSLASH_ESCAPES is in force exactly when the setup asked for it: the ANSI row
            // has it off and the ANSI,NO_BACKSLASH_ESCAPES row on, so escaping is tried both ways.
            QCOMPARE(query.text(0).contains("NO_BACKSLASH_ESCAPES"),
                     setMode.contains("NO_BACKSLASH_ESCAPES"));
            query.close();
            // The same value is used as login, password and ip, so every quoted field carries it.
            query.setSql(Sql::AddUser(connection, value, value, ip));
            query.execute();
            const std::optional<TUserRow> user = FindUserRow(query, value);
            QVERIFY(user.has_value());
            QCOMPARE(user->password, value);
            QCOMPARE(user->ip, ip);
            query.setSql(Sql::AddGame(connection, value, user->id, value, value));
            query.execute();
            query.setSql(Sql::ListUserGames(user->id));
            query.open();
            QVERIFY(!query.eof());
            // Columns 0, 2 and 3 are gamename, ports and description in ListUserGames' order;
            // column 6 is the game's id.
            for (int column : {0, 2, 3})
                QCOMPARE(query.text(column), value);
            const std::int64_t gameId = query.integer(6);
            query.close();
            // The doubled name shows the update rewrote the row, e.g. "100% _x_ %" becomes "100%
            // _x_ %100% _x_ %".
            query.setSql(Sql::UpdateGame(connection, value + value, value, value, gameId));
            query.execute();
        }
        // Checked as root after the session closed: one user and one renamed game, nothing else
        // changed.
        QCOMPARE(server.value("SELECT gamename FROM gamers.games"), value + value);
        QCOMPARE(server.value("SELECT COUNT(*) FROM gamers.users"), QByteArray("1"));
        QCOMPARE(server.value("SELECT Login FROM gamers.users"), value);
    }

    // FindUserRow yields no row for an unknown login and leaves the query closed.
    void userCheck() {
        server.addUser("vasya", "Secret", "1.2.3.4");
        auto session = OpenConnection(connection, query, server.host());
        const auto user = FindUserRow(query, "vasya");
        QVERIFY(user.has_value());
        QCOMPARE(user->password, QByteArray("Secret"));
        QCOMPARE(user->ip, QByteArray("1.2.3.4"));
        QVERIFY(user->id > 0);
        QVERIFY(!FindUserRow(query, "nobody").has_value());
        QVERIFY(!query.active());
    }

    // A NULL column reads as empty bytes through text and as zero through integer.
    void nullReadsAsEmptyAndZero() {
        auto session = OpenConnection(connection, query, server.host());
        query.setSql("SELECT NULL, NULL, 'x'");
        query.open();
        QCOMPARE(query.text(0), QByteArray());
        QCOMPARE(query.integer(1), std::int64_t{0});
        QCOMPARE(query.text(2), QByteArray("x"));
    }

    void hostWithPort_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<uint>("port");
        QTest::newRow("name") << "db.example" << QByteArray("db.example") << 0u;
        QTest::newRow("name:port") << "db.example:3307" << QByteArray("db.example") << 3307u;
        QTest::newRow("v6") << "[::1]" << QByteArray("::1") << 0u;
        QTest::newRow("[v6]:port") << "[::1]:3307" << QByteArray("::1") << 3307u;
        // Without brackets an IPv6 address is taken whole as the host, with no port.
        QTest::newRow("bare v6") << "fe80::1" << QByteArray("fe80::1") << 0u;
        // A port that is not a number is not split off: the whole text stays the host name.
        QTest::newRow("bad port") << "db:x" << QByteArray("db:x") << 0u;
        QTest::newRow("empty") << "" << QByteArray() << 0u;
    }
    // Besides host and port, the database and user are the same for every host text.
    void hostWithPort() {
        QFETCH(QString, host);
        const TDbParams params = DbParams(host);
        QTEST(params.host, "name");
        QTEST(params.port, "port");
        QCOMPARE(params.database, QByteArray("gamers"));
        QCOMPARE(params.user, QByteArray("gamer"));
    }

    // A failed connect and a failed statement both raise DatabaseError whose text names what
    // failed: the address, or the table the server could not find.
    void failuresCarryTheServersMessage() {
        try {
            auto session = OpenConnection(connection, query, TestServer::deadHost());
            QFAIL("connected to nothing");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(QLatin1String("127.0.0.1")), qPrintable(e.text()));
        }
        QVERIFY(!connection.connected());
        try {
            auto session = OpenConnection(connection, query, server.host());
            query.setSql("SELECT nothing FROM nowhere");
            query.open();
            QFAIL("statement accepted");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(QLatin1String("nowhere")), qPrintable(e.text()));
        }
        // The session ended with the error: nothing stays open.
        QVERIFY(!connection.connected());
        QVERIFY(!query.active());
    }

    // A server that takes the connection and never answers must not hang the client: the
    // greeting that never comes fails by the connector's own time-out, or by the progress the
    // connection must make, whichever comes first.
    void silentServerTimesOut_data() {
        QTest::addColumn<unsigned>("connectTimeoutSeconds");
        QTest::addColumn<QString>("error");
        // A 1 s connect time-out; the empty error text means any DatabaseError is accepted.
        QTest::newRow("connect time-out") << 1u << "";
        // With 600 s the connect time-out cannot fire first, so the failure must be the progress
        // limit's, with exactly its message.
        QTest::newRow("progress limit")
            << 600u << TooLittleProgressText({1000, std::chrono::seconds(1)});
    }
    void silentServerTimesOut() {
        QFETCH(unsigned, connectTimeoutSeconds);
        QFETCH(QString, error);
        // The default connect time-out, checked before the rows override it.
        QCOMPARE(DbParams(QStringLiteral("db")).connectTimeoutSeconds, 10u);
        // The limit is global; the guard restores the default even when a check fails and returns
        // early.
        SetProgressLimit({1000, std::chrono::seconds(1)});
        const auto restore = qScopeGuard([] { SetProgressLimit(DefaultProgressLimit); });
        SilentServer silent;
        TDbParams params = DbParams(QStringLiteral("127.0.0.1"));
        params.port = silent.port();
        params.connectTimeoutSeconds = connectTimeoutSeconds;
        try {
            connection.connect(params);
            QFAIL("connected to a server that never answered");
        } catch (const DatabaseError& e) {
            if (!error.isEmpty())
                QCOMPARE(e.text(), error);
        }
        QVERIFY(!connection.connected());
    }

    // An operation given up from another thread (its window closed) ends at its next wait,
    // whatever the server does, and its connection is not left open.
    void abandonedOperationEndsAtItsNextWait() {
        // No connect time-out is shortened here, so only the abandon can end the connect within
        // the 5 s bound.
        SilentServer silent;
        TDbParams params = DbParams(QStringLiteral("127.0.0.1"));
        params.port = silent.port();
        OperationControl control;
        QElapsedTimer clock;
        clock.start();
        std::thread abandon([&control] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            control.abandon();
        });
        // Declared after the thread, so it joins before the thread object is destroyed; destroying
        // a joinable std::thread would terminate the process.
        const auto join = qScopeGuard([&abandon] { abandon.join(); });
        const ControlScope scope(&control);
        QVERIFY_THROWS_EXCEPTION(OperationAbandoned, connection.connect(params));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!connection.connected());
        QVERIFY(!control.connectionOpen());
    }

    // TLS whenever the server offers it, a server that requires it reached, and no failure where
    // a plain connection works; the client's own connection says whether it is encrypted.
    void encryptedWhenTheServerOffersIt_data() {
        // "certificate" stands for the key pair's two options; with "as offered", "encrypted"
        // follows what the server says it offers (have_ssl).
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("encrypted");
        // A server that never offers TLS. Given no certificate, MariaDB 11.x makes one of its
        // own and offers TLS with it; only --skip-ssl keeps a server from offering it.
        QTest::newRow("TLS switched off") << QStringList({"--skip-ssl"}) << false;
        // A server as installed: encrypted exactly when it offers TLS (11.x does, 10.x not).
        QTest::newRow("the server's defaults") << QStringList({"as offered"}) << true;
        QTest::newRow("certificate") << QStringList({"certificate"}) << true;
        QTest::newRow("require_secure_transport")
            << QStringList({"certificate", "--require-secure-transport=ON"}) << true;
        // The server offers TLS 1.0 only, which this machine's TLS library refuses.
        QTest::newRow("TLS offered, no protocol in common")
            << QStringList({"certificate", "--tls-version=TLSv1.0"}) << false;
    }
    void encryptedWhenTheServerOffersIt() {
#ifdef Q_OS_WIN
        QSKIP("makes its certificate and its server with the host's programs, which a Windows "
              "program under Wine cannot run and wait for");
#endif
        QFETCH(QStringList, options);
        QFETCH(bool, encrypted);
        QTemporaryDir keys;
        QStringList serverOptions;
        // "as offered" starts the server with no options, "certificate" turns into a new key
        // pair's options, and any other entry is passed to the server as it stands.
        for (const QString& option : options) {
            if (option == u"as offered")
                continue;
            if (option != u"certificate") {
                serverOptions << option;
                continue;
            }
            QVERIFY(MakeCertificate(keys));
            serverOptions << CertificateOptions(keys);
        }
        // Each server, on whatever port it gets, is new to the client.
        SetTlsMemoryFile(keys.filePath(QStringLiteral("tls-servers.ini")));
        // A private server with the row's options, and a root connection to it for setup and
        // checks.
        PrivateServer tlsServer(QStringLiteral("tlsdb"), serverOptions);
        TestServer root(tlsServer.dir());
        root.addUser("vasya", "secret");
        const auto port = static_cast<quint16>(root.host().section(u':', 1).toUInt());
        // What the server does with a client that asks for TLS and with one that does not.
        const unsigned withTls = rawConnect(port, true);
        const unsigned plain = rawConnect(port, false);
        // With secure transport required, a plain connection must be refused.
        if (options.contains(QStringLiteral("--require-secure-transport=ON")))
            QVERIFY(plain != 0);
        // Here the server's only protocol fails TLS, yet the client's own connection below must
        // still succeed, unencrypted.
        if (options.contains(QStringLiteral("--tls-version=TLSv1.0")))
            QCOMPARE(withTls, unsigned{CR_SSL_CONNECTION_ERROR});

        // Held in an optional so the session can be ended at a chosen point before root reads the
        // table.
        std::optional<DbSession> session;
        try {
            session.emplace(OpenConnection(connection, query, root.host()));
        } catch (const DatabaseError& e) {
            QFAIL(qPrintable(e.text()));
        }
        // For a server as installed, the expected result is whatever the server reports it offers.
        if (options.contains(QStringLiteral("as offered")))
            encrypted = root.value("SELECT @@have_ssl") == "YES";
        // An empty cipher means the connection is plain.
        QCOMPARE(!connection.cipher().isEmpty(), encrypted);
        // The server's view of this very session agrees.
        query.setSql("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
        query.open();
        // Column 1 of the status row is the server's cipher for this session; both sides are empty
        // on a plain connection.
        QCOMPARE(query.text(1), connection.cipher());
        query.close();
        const std::optional<TUserRow> user = FindUserRow(query, "vasya");
        QVERIFY(user.has_value());
        QCOMPARE(user->password, QByteArray("secret"));
        // A quote and a backslash written over this connection must arrive unchanged.
        query.setSql(Sql::AddGame(connection, "Quake", user->id, "27960", "it's C:\\games"));
        query.execute();
        session.reset();
        QCOMPARE(root.value("SELECT description FROM games"), QByteArray("it's C:\\games"));
    }

    // The shared account can do what the client does and nothing more.
    void sharedAccountCannotChangeTheTables_data() {
        QTest::addColumn<QByteArray>("sql");
        QTest::newRow("drop") << QByteArray("DROP TABLE users");
        QTest::newRow("alter") << QByteArray("ALTER TABLE games ADD COLUMN x INT");
        QTest::newRow("create") << QByteArray("CREATE TABLE t (i INT)");
        QTest::newRow("truncate") << QByteArray("TRUNCATE TABLE games");
        QTest::newRow("delete users") << QByteArray("DELETE FROM users");
        // The shared account may insert users but not pick their id.
        QTest::newRow("choose an id") << QByteArray("INSERT INTO users (id, Login, Passwd, ip) "
                                                    "VALUES (99, 'a', 'b', 'c')");
        QTest::newRow("change an id") << QByteArray("UPDATE users SET id = 99");
        QTest::newRow("other database") << QByteArray("SELECT * FROM mysql.user");
        QTest::newRow("grant") << QByteArray("GRANT ALL ON gamers.* TO 'gamer'@'%'");
    }
    // Each statement must raise DatabaseError, and afterwards the table still has its one user and
    // games its six columns, which the ALTER row would have made seven.
    void sharedAccountCannotChangeTheTables() {
        QFETCH(QByteArray, sql);
        server.addUser("vasya", "pw");
        auto session = OpenConnection(connection, query, server.host());
        query.setSql(sql);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, query.execute());
        QCOMPARE(server.value("SELECT COUNT(*) FROM gamers.users"), QByteArray("1"));
        QCOMPARE(server.rows("SHOW COLUMNS FROM gamers.games").size(), 6);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
