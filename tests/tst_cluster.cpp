// The client's own database operations on a three-node Galera cluster, across nodes and
// through the loss of one node.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apperror.h"
#include "core/board.h"
#include "core/codepage.h"
#include "core/database.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// The cluster started by scripts/cluster.sh, named by KV_CLUSTER_DIR.
QString clusterDir() {
    const QString dir = qEnvironmentVariable("KV_CLUSTER_DIR");
    if (dir.isEmpty())
        qFatal("no cluster: run the tests through ctest");
    return dir;
}

// The host text a client would have in its settings for node N: "127.0.0.1:PORT".
QString nodeHost(int node) {
    QFile port(clusterDir() + QStringLiteral("/node%1/port").arg(node));
    if (!port.open(QIODevice::ReadOnly))
        qFatal("no port file for node %d", node);
    return QStringLiteral("127.0.0.1:") + QString::fromLatin1(port.readAll().trimmed());
}

// One client: its connection, its query and the host it is pointed at, running the client's
// own operations.
struct Client {
    explicit Client(QString host_) : host(std::move(host_)) {}

    Board::Link link() { return {connection, query, host}; }

    std::int64_t registerUser(const QString& login, const QString& password_, const QString& ip) {
        if (Board::RegisterUser(link(), login, password_, ip) != Board::Registration::Registered)
            throw AppError(QStringLiteral("login taken"));
        password = password_;
        return userId(login);
    }

    std::int64_t userId(const QString& login) {
        const Board::UserCheck user = Board::CheckUser(link(), login, password);
        if (user.outcome == Board::UserCheck::Outcome::UnknownUser)
            throw AppError(QStringLiteral("no such user"));
        return user.id;
    }

    // Adds the game as "Мои игры" does, finds it in the user's list, and makes it active.
    std::int64_t addActiveGame(std::int64_t user, const QString& login, const QString& name,
                               const QString& ports, const QString& shownDescription) {
        Board::AddGame(link(), user, name, ports, shownDescription);
        std::vector<cls2> games;
        Board::ListUserGames(link(), login, password, games);
        std::int64_t id = 0;
        for (const cls2& game : games)
            if (game.gamename() == name)
                id = game.id;
        if (id == 0)
            throw AppError(QStringLiteral("the new game is not in the user's list"));
        Board::SetGameEnabled(link(), id, true);
        return id;
    }

    // The active list as the main window gets it, each field as the bytes the server sent.
    QList<QByteArrayList> activeGames() {
        std::vector<cls> games;
        Board::ListActiveGames(link(), games);
        QList<QByteArrayList> rows;
        for (const cls& game : games)
            rows << QByteArrayList{ToUtf8(game.gamename()), ToUtf8(game.ip()), ToUtf8(game.ports()),
                                   ToUtf8(game.description()), ToCodePage(game.login())};
        return rows;
    }

    DbConnection connection;
    DbQuery query{connection};
    QString host;
    QString password; // of the account this client registered
};

// The row the active list shows for a game, as bytes on the wire.
QByteArrayList expectedRow(const QString& name, const QString& ip, const QString& ports,
                           const QString& description, const QString& login) {
    return {ToUtf8(name), ToUtf8(ip), ToUtf8(ports), ToUtf8(description), ToCodePage(login)};
}

void killNode(int node) {
    QProcess cluster;
    cluster.setProcessChannelMode(QProcess::ForwardedChannels);
    cluster.start(qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/scripts/cluster.sh"),
                  {QStringLiteral("kill"), clusterDir(), QString::number(node)});
    QVERIFY(cluster.waitForFinished(90'000));
    QCOMPARE(cluster.exitCode(), 0);
}

} // namespace

class TestCluster : public QObject {
    Q_OBJECT

  private slots:
    void operationsSpanNodes_data() {
        QTest::addColumn<int>("registerOn");
        QTest::addColumn<int>("addOn");
        QTest::addColumn<int>("listOn");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QByteArray>("loginBytes"); // Windows-1251
        QTest::addColumn<QString>("gameName");
        QTest::addColumn<QString>("description");          // as typed in a text box
        QTest::addColumn<QByteArray>("storedDescription"); // UTF-8, CR LF
        // Every node takes every part once.
        QTest::newRow("1-2-3") << 1 << 2 << 3 << QStringLiteral("Вася")
                               << QByteArray("\xC2\xE0\xF1\xFF")
                               << QStringLiteral("Герои меча и магии 3")
                               << QStringLiteral("Карта «Остров»\nвход по паролю: ёж")
                               << QByteArray("Карта «Остров»\r\nвход по паролю: ёж");
        QTest::newRow("2-3-1") << 2 << 3 << 1 << QStringLiteral("Пётр_Ё")
                               << QByteArray("\xCF\xB8\xF2\xF0_\xA8")
                               << QStringLiteral("Counter-Strike 1.6 (де_дуст)")
                               << QStringLiteral("Первая\n\nтретья 'в кавычках' \\")
                               << QByteArray("Первая\r\n\r\nтретья 'в кавычках' \\");
        QTest::newRow("3-1-2") << 3 << 1 << 2 << QStringLiteral("ЯЩЕРИЦА")
                               << QByteArray("\xDF\xD9\xC5\xD0\xC8\xD6\xC0")
                               << QStringLiteral("Warcraft III — DotA")
                               << QStringLiteral("одна строка") << QByteArray("одна строка");
    }
    // Register on one node, add and activate a game on a second, list it on the third.
    void operationsSpanNodes() {
        QFETCH(int, registerOn);
        QFETCH(int, addOn);
        QFETCH(int, listOn);
        QFETCH(QString, login);
        QFETCH(QByteArray, loginBytes);
        QFETCH(QString, gameName);
        QFETCH(QString, description);
        QFETCH(QByteArray, storedDescription);
        const QString ip = QStringLiteral("10.1.%1.%2").arg(registerOn).arg(addOn);
        const QString ports = QStringLiteral("27015-27020");

        Client registering(nodeHost(registerOn));
        const std::int64_t user = registering.registerUser(login, QStringLiteral("пароль"), ip);

        Client adding(nodeHost(addOn));
        adding.password = registering.password;
        QCOMPARE(adding.userId(login), user);
        adding.addActiveGame(user, login, gameName, ports, description);

        Client listing(nodeHost(listOn));
        const QByteArrayList expected = {gameName.toUtf8(), ip.toLatin1(), ports.toLatin1(),
                                         storedDescription, loginBytes};
        QVERIFY(listing.activeGames().contains(expected));
    }

    // The last test: it leaves the cluster one node short.
    void clientsOutliveANode() {
        Client survivor(nodeHost(1));
        Client stranded(nodeHost(3));
        const std::int64_t user = survivor.registerUser(
            QStringLiteral("Выживший"), QStringLiteral("pw"), QStringLiteral("10.2.0.1"));
        killNode(3);

        survivor.addActiveGame(user, QStringLiteral("Выживший"), QStringLiteral("После падения"),
                               QStringLiteral("7777"), QStringLiteral("узел 3 лёг"));
        const QByteArrayList written = expectedRow(
            QStringLiteral("После падения"), QStringLiteral("10.2.0.1"), QStringLiteral("7777"),
            QStringLiteral("узел 3 лёг"), QStringLiteral("Выживший"));
        QVERIFY(survivor.activeGames().contains(written));

        try {
            stranded.activeGames();
            QFAIL("a client pointed at the dead node got an answer");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.text().contains(QStringLiteral("127.0.0.1")), qPrintable(error.text()));
        }
        QVERIFY(!stranded.connection.connected());

        stranded.host = nodeHost(2);
        stranded.password = survivor.password;
        QVERIFY(stranded.activeGames().contains(written));
        const std::int64_t game =
            stranded.addActiveGame(user, QStringLiteral("Выживший"), QStringLiteral("Второй узел"),
                                   QStringLiteral("27960"), QStringLiteral("тоже"));
        QVERIFY(game > 0);
        QCOMPARE(survivor.activeGames().size(), stranded.activeGames().size());
    }
};

QTEST_GUILESS_MAIN(TestCluster)
#include "tst_cluster.moc"
