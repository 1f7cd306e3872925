// The windows keep running while they wait for a distant, silent or trickling server: every
// operation leaves the event loop going, ends by its deadline, holds the user's input until it is
// over, and gives way when the main window is closed.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/codepage.h"
#include "core/operation.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"
#include "gui/guard.h"
#include "gui/wiring.h"
#include "heartbeat.h"
#include "standinserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Far above one frame, so that a loaded machine cannot fail it; far below any operation's
// length on the delayed path (several round trips of 160 ms).
constexpr double LongestAllowedGapMs = 100;

} // namespace

class TestResponsive : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ClientFixture> fixture;
    RecordingMessages* boxes = nullptr;
    std::int64_t vasya = 0;

    quint16 serverPort() const {
        return static_cast<quint16>(server.host().section(u':', 1).toUInt());
    }
    void configure(const QString& host) {
        WriteSettingsFile(host, QStringLiteral("vasya"), QStringLiteral("secret"), 60000, false);
        LoadSettings();
    }

  private slots:
    void init() {
        fixture = std::make_unique<ClientFixture>(&server);
        boxes = &fixture->boxes;
        // The program's own busy handling: the wait cursor and the held input.
        InstallBusyCursor();
        vasya = server.addUser("vasya", "secret", "10.1.1.1");
        server.addGame(vasya, "Quake", "27960", "FFA", 1);
        server.addGame(vasya, "Doom", "666", "coop", 0);
    }
    void cleanup() { fixture.reset(); }

    // Each window's operations, through a path of 160 ms round trips.
    void eventLoopRunsDuringEachOperation_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("main: Обновить") << "refresh";
        QTest::newRow("settings: Проверить") << "check";
        QTest::newRow("My games: Получить список") << "fetch";
        QTest::newRow("My games: Добавить") << "add";
        QTest::newRow("profile: load") << "profile";
    }
    void eventLoopRunsDuringEachOperation() {
        QFETCH(QString, operation);
        const auto path = StandInServer::delaying(serverPort(), 80);
        configure(path->host());
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        TConnect_Options settings;
        TForm3 myGames;
        TProfile profile;
        ConnectWindows(main, settings, myGames, profile);

        Heartbeat heartbeat(5);
        QElapsedTimer clock;
        clock.start();
        if (operation == u"refresh") {
            click(main, MainWindowUi::Refresh);
            QCOMPARE(captions(main), QStringList({"Quake"}));
        } else if (operation == u"check") {
            settings.show();
            click(settings, "Prov_btn");
            QCOMPARE(boxes->messages(), QStringList({"OK"}));
        } else if (operation == u"fetch" || operation == u"add") {
            myGames.show();
            click(myGames, MyGamesUi::Fetch);
            QCOMPARE(captions(myGames), QStringList({"Quake", "Doom"}));
            if (operation == u"add") {
                type(myGames, "EdGame", QStringLiteral("Heretic"));
                type(myGames, "EdPorts", QStringLiteral("1"));
                type(myGames, "DescMemo", QStringLiteral("d"));
                click(myGames, MyGamesUi::Add);
                QCOMPARE(captions(myGames), QStringList({"Quake", "Doom", "Heretic"}));
            }
        } else {
            // Closed by the user once its load has ended.
            QTimer user;
            connect(&user, &QTimer::timeout, &profile, [&] {
                if (profile.isVisible() && !OperationRunning())
                    profile.reject();
            });
            user.start(0);
            main.ProfileClick();
            QCOMPARE(edit(profile, ProfileUi::Ip)->text(), QStringLiteral("10.1.1.1"));
        }
        const qint64 took = clock.elapsed();
        const double gap = heartbeat.longestMs();
        qInfo("%s: %lld ms, longest gap %.1f ms", qPrintable(operation), took, gap);
        QVERIFY2(took >= 4 * 160, qPrintable(QString::number(took)));
        QVERIFY2(gap < LongestAllowedGapMs, qPrintable(QString::number(gap)));
        QVERIFY(boxes->errors().isEmpty());
    }

    // Whatever the server does, the main window is there at once; the fill ends at the deadline
    // with one report, and the window closes as usual.
    void hostileServerFailsAtTheDeadline_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("silent") << "silent";
        QTest::newRow("trickling") << "trickling";
    }
    void hostileServerFailsAtTheDeadline() {
        QFETCH(QString, kind);
        SetOperationTimeout(std::chrono::seconds(2));
        const auto restore = qScopeGuard([] { SetOperationTimeout(DefaultOperationTimeout); });
        const auto standIn = kind == u"silent" ? StandInServer::silent()
                                               : StandInServer::trickling(serverPort(), 300);
        WriteSettingsFile(standIn->host(), QStringLiteral("vasya"), QStringLiteral("secret"), 60000,
                          false);
        Heartbeat heartbeat(5);
        QElapsedTimer clock;
        clock.start();
        TForm1 main(new RecordingTray);
        main.setAttribute(Qt::WA_DontShowOnScreen);
        main.show();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(startFinished(main));
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 2000 && took < 8000, qPrintable(QString::number(took)));
        QVERIFY(heartbeat.longestMs() < LongestAllowedGapMs);
        QCOMPARE(boxes->errors().size(), 1);
        QVERIFY2(boxes->errors().first().contains(QStringLiteral("within 2 s")),
                 qPrintable(boxes->errors().first()));
        QVERIFY(!menuItem(main, MainWindowUi::TrayRefresh)->isEnabled());
        QVERIFY(main.close());
        QVERIFY(QFile::exists(QString::fromLatin1(SettingsFileName)));
    }

    // Closing the main window in the middle of a slow refresh gives the refresh up at once: the
    // program ends with its settings written, and nothing is reported.
    void closingTheMainWindowAbandonsTheRefresh() {
        const auto path = StandInServer::delaying(serverPort(), 1000);
        configure(path->host());
        TForm1 main(new RecordingTray);
        main.setAttribute(Qt::WA_DontShowOnScreen);
        main.show();
        bool ended = false;
        connect(&main, &TForm1::mainWindowClosed, this, [&] { ended = true; });
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(300, &main, [&] {
            QVERIFY(OperationRunning());
            menuItem(main, MainWindowUi::TrayClose)->trigger();
        });
        QVERIFY(startFinished(main));
        QVERIFY(ended);
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!OperationRunning());
        QVERIFY(!connectionOpen(main, "Connex"));
        QVERIFY(boxes->errors().isEmpty());
        QCOMPARE(ReadSettingsFile(),
                 ToCodePage(path->host()) + "\r\nvasya\r\nsecret\r\n60000\r\n0\r\n");
    }

    // A click made while an operation waits acts after it, in order: "Добавить" clicked during
    // "Получить список" adds the game once the list is in, and the list then shows it.
    void inputDuringAnOperationActsAfterIt() {
        const auto path = StandInServer::delaying(serverPort(), 80);
        configure(path->host());
        TForm3 myGames;
        myGames.show();
        type(myGames, "EdGame", QStringLiteral("Heretic"));
        type(myGames, "EdPorts", QStringLiteral("1"));
        type(myGames, "DescMemo", QStringLiteral("d"));
        QList<QStringList> fills;
        connect(list(myGames)->model(), &QAbstractItemModel::rowsInserted, this,
                [&] { fills << captions(myGames); });
        // "Добавить" is enabled once a list has been read; the second click comes while the
        // second read waits for the server.
        click(myGames, MyGamesUi::Fetch);
        fills.clear();
        QTimer::singleShot(100, &myGames, [&] {
            QVERIFY(OperationRunning());
            click(myGames, MyGamesUi::Add);
            QVERIFY(fills.isEmpty()); // held, not run inside the read
        });
        click(myGames, MyGamesUi::Fetch);
        QCOMPARE(fills, QList<QStringList>({{"Quake", "Doom"}}));
        QTRY_COMPARE(fills.size(), 2);
        QCOMPARE(fills.last(), QStringList({"Quake", "Doom", "Heretic"}));
        QVERIFY(boxes->errors().isEmpty());
        QCOMPARE(server.value("SELECT COUNT(*) FROM gamers.games"), QByteArray("3"));
    }

    // Another client takes the free name between the registration's lookup and its insert (the
    // path's delay leaves time for it): the unique login refuses this one, which is reported as
    // an error and leaves no trace.
    void registrationRacedByAnotherClient() {
        const auto path = StandInServer::delaying(serverPort(), 200);
        TConnect_Options d;
        d.setAttribute(Qt::WA_DontShowOnScreen);
        d.show();
        type(d, "EdHost", path->host());
        type(d, SettingsUi::NewLogin, QStringLiteral("twin"));
        type(d, SettingsUi::NewPassword, QStringLiteral("mine"));
        type(d, SettingsUi::NewIp, QStringLiteral("1.2.3.4"));
        // The lookup has reached the server; the insert is still to come, a round trip away.
        const std::int64_t selects = server.statusCounter("Com_select");
        bool raced = false;
        QTimer other;
        connect(&other, &QTimer::timeout, this, [&] {
            if (!raced && server.statusCounter("Com_select") > selects) {
                raced = true;
                server.addUser("twin", "theirs", "5.6.7.8");
            }
        });
        other.start(5);
        click(d, "Reg_btn");
        other.stop();
        QVERIFY(raced);
        QVERIFY(boxes->messages().isEmpty());
        QCOMPARE(boxes->errors().size(), 1);
        QVERIFY2(boxes->errors()[0].contains("Duplicate"), qPrintable(boxes->errors()[0]));
        const auto rows = server.rows("SELECT Passwd FROM gamers.users WHERE Login = 'twin'");
        QCOMPARE(rows, QList<QList<QByteArray>>({{"theirs"}}));
        QCOMPARE(text(d, SettingsUi::NewLogin), QStringLiteral("twin"));
        QCOMPARE(text(d, SettingsUi::NewPassword), QStringLiteral("mine"));
        QVERIFY(!connectionOpen(d, "Connex2"));
    }
};

QTEST_MAIN(TestResponsive)
#include "tst_responsive.moc"
