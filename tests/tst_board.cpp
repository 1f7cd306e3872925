// The board's rules through core's operations alone, against the private server: the user
// check, accounts, and a game's life from announcement to removal, as every window relies on them.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/board.h"
#include "core/codepage.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QTest>
#include <vector>

namespace {

using Rows = QList<QList<QByteArray>>;
using Outcome = Board::UserCheck::Outcome;

} // namespace

// Each slot runs the Board operations against a freshly reset server, through a Board::Link built
// from the one connection and query the class keeps.
class TestBoard : public QObject {
    Q_OBJECT
    TestServer server;
    DbConnection connection;
    // The query is bound to the connection at construction; connection is declared first, so it is
    // already constructed when the query takes it.
    DbQuery query{connection};

    // A new Link on each call; it refers to the same connection and query and to the server's
    // current host text.
    Board::Link link() { return {connection, query, server.host()}; }

    QStringList activeGames() {
        std::vector<cls> games;
        Board::ListActiveGames(link(), games);
        QStringList shown;
        for (const cls& game : games)
            shown << game.gamename() + u'/' + game.login() + u'/' + game.ip();
        return shown;
    }
    // Returns whatever ListUserGames filled; the tests expect an empty list, not an exception, for
    // a user with no games and for a wrong password.
    std::vector<cls2> userGames(const QString& login, const QString& password) {
        std::vector<cls2> games;
        Board::ListUserGames(link(), login, password, games);
        return games;
    }

  private slots:
    // The reset before each slot is what makes the COUNT(*) checks below count only the rows the
    // slot itself made.
    void init() { server.reset(); }

    // Logins and passwords are compared as the user typed them, in the code page.
    void userCheck_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("outcome");
        QTest::newRow("the account") << "vasya"
                                     << "Secret 1" << int(Outcome::Verified);
        QTest::newRow("unknown login") << "petya"
                                       << "Secret 1" << int(Outcome::UnknownUser);
        // Passwords are compared case-sensitively: one changed letter case fails.
        QTest::newRow("password in other case") << "vasya"
                                                << "secret 1" << int(Outcome::WrongPassword);
        QTest::newRow("password with a space more") << "vasya"
                                                    << "Secret 1 " << int(Outcome::WrongPassword);
        // An empty password is refused as wrong, not treated as no password.
        QTest::newRow("empty password") << "vasya"
                                        << "" << int(Outcome::WrongPassword);
        QTest::newRow("Cyrillic account") << "Тестер"
                                          << "пароль" << int(Outcome::Verified);
        // A "%" in the login is matched literally, not as a LIKE wildcard, so "vas%" finds no
        // account.
        QTest::newRow("pattern characters") << "vas%"
                                            << "Secret 1" << int(Outcome::UnknownUser);
    }
    void userCheck() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(int, outcome);
        const auto vasya = server.addUser("vasya", "Secret 1", "10.0.0.7");
        // The Cyrillic account is stored as code-page bytes, while the row's login and password
        // are typed as QString, so CheckUser must convert before comparing.
        const auto tester = server.addUser(ToCodePage(QStringLiteral("Тестер")),
                                           ToCodePage(QStringLiteral("пароль")), "10.0.0.8");
        const Board::UserCheck check = Board::CheckUser(link(), login, password);
        QCOMPARE(int(check.outcome), outcome);
        // For WrongPassword the id and ip are still checked, so CheckUser names the account even
        // when the password fails; only UnknownUser leaves them unchecked.
        if (check.outcome != Outcome::UnknownUser) {
            QCOMPARE(check.id, login == u"vasya" ? vasya : tester);
            QCOMPARE(check.ip, login == u"vasya" ? "10.0.0.7" : "10.0.0.8");
        }
    }

    // A login is taken whatever its letter case is in the other account, by the server's
    // collation. A user keeps their own login; changing only its letter case counts as a change,
    // and the collation then finds the user's own row, so it is refused as taken.
    void accounts_data() {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<bool>("registeredFree");
        QTest::addColumn<QString>("renamedTo");
        QTest::addColumn<bool>("renameFree");
        QTest::newRow("new login, kept") << "petya" << true << "petya" << true;
        QTest::newRow("new login, renamed") << "petya" << true << "pyotr" << true;
        QTest::newRow("new login, case changed") << "petya" << true << "Petya" << false;
        QTest::newRow("renamed to another's") << "petya" << true << "vasya" << false;
        QTest::newRow("renamed to another's in other case") << "petya" << true << "VASYA" << false;
        QTest::newRow("taken login") << "vasya" << false << "" << false;
        QTest::newRow("taken login in other case") << "Vasya" << false << "" << false;
    }
    void accounts() {
        QFETCH(QString, registered);
        QFETCH(bool, registeredFree);
        QFETCH(QString, renamedTo);
        QFETCH(bool, renameFree);
        // The existing "vasya" is what makes the "taken" rows and the renames to "vasya" or
        // "VASYA" collide.
        server.addUser("vasya", "pw");
        const Board::Registration registration =
            Board::RegisterUser(link(), registered, QStringLiteral("new pw"), "10.1.1.1");
        QCOMPARE(registration == Board::Registration::Registered, registeredFree);
        // A refused registration must insert nothing: the table still holds only the one existing
        // user.
        if (!registeredFree) {
            QCOMPARE(server.value("SELECT COUNT(*) FROM gamers.users"), "1");
            return;
        }
        const Board::UserCheck user = Board::CheckUser(link(), registered, "new pw");
        QVERIFY(user.verified());
        QCOMPARE(user.ip, QStringLiteral("10.1.1.1"));

        // For the "kept" row renamedTo equals the old login, which is accepted; only a real change
        // is checked against the other accounts.
        const Board::ProfileUpdate update = Board::UpdateProfile(
            link(), user.id, registered, renamedTo, QStringLiteral("pw 2"), "10.2.2.2");
        QCOMPARE(update == Board::ProfileUpdate::Updated, renameFree);
        // Whichever way the update went, the login and password that should now work are checked,
        // so a refused update must also leave the password unchanged.
        const QString login = renameFree ? renamedTo : registered;
        const QString password = renameFree ? QStringLiteral("pw 2") : QStringLiteral("new pw");
        QVERIFY(Board::CheckUser(link(), login, password).verified());
        // Two users either way: neither a rename nor a refused one adds or removes a row.
        QCOMPARE(server.value("SELECT COUNT(*) FROM gamers.users"), "2");
    }

    // A game is announced inactive, listed to all only while active, with its owner's login and
    // address; the owner's list holds it either way; deleted, it is gone from both.
    void aGamesLife() {
        const auto vasya = server.addUser("vasya", "pw", "10.0.0.7");
        server.addUser("petya", "pw2", "10.0.0.8");
        // The description is given with a bare LF; the owner's list reads it back with CR LF.
        Board::AddGame(link(), vasya, QStringLiteral("Quake"), QStringLiteral("27960"),
                       QStringLiteral("FFA\nevery night"));
        // A newly added game is not active, so it is absent from the list everyone sees.
        QCOMPARE(activeGames(), QStringList());
        std::vector<cls2> mine = userGames(QStringLiteral("vasya"), QStringLiteral("pw"));
        QCOMPARE(mine.size(), std::size_t(1));
        QCOMPARE(mine[0].enabled, 0);
        QCOMPARE(mine[0].description(), QStringLiteral("FFA\r\nevery night"));
        QVERIFY(userGames(QStringLiteral("petya"), QStringLiteral("pw2")).empty());
        // A wrong password yields an empty list for the owner's own games.
        QVERIFY(userGames(QStringLiteral("vasya"), QStringLiteral("wrong")).empty());

        Board::SetGameEnabled(link(), mine[0].id, true);
        QCOMPARE(activeGames(), QStringList({"Quake/vasya/10.0.0.7"}));

        // Renamed: the texts left alone stay as they were read.
        mine = userGames(QStringLiteral("vasya"), QStringLiteral("pw"));
        const Board::GameFields shown{mine[0].gamename(), mine[0].ports(),
                                      FromStoredLines(mine[0].description())};
        // Only the name differs between shown and typed, so ChangeGame is expected to write the
        // name and keep the ports, the CR LF description and the enabled flag exactly as stored.
        Board::GameFields typed = shown;
        typed.gameName = QStringLiteral("Quake III");
        Board::ChangeGame(link(), mine[0], shown, typed);
        QCOMPARE(server.rows("SELECT gamename, ports, description, enabled FROM gamers.games"),
                 Rows({{"Quake III", "27960", "FFA\r\nevery night", "1"}}));

        Board::SetGameEnabled(link(), mine[0].id, false);
        QCOMPARE(activeGames(), QStringList());
        // Deleted while inactive: after this the owner's list and the table are both empty.
        Board::DeleteGame(link(), mine[0].id);
        QVERIFY(userGames(QStringLiteral("vasya"), QStringLiteral("pw")).empty());
        QCOMPARE(server.value("SELECT COUNT(*) FROM gamers.games"), "0");
    }
};

// Runs without a GUI application, since only core operations are exercised.
QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
