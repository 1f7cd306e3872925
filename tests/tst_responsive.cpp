// The windows keep running while they wait for a distant, silent, trickling or thin server:
// every operation leaves the event loop going, fails when its connection stops making progress,
// and gives way when the main window is closed; what the user does meanwhile acts on what the
// user saw, and no window opens inside another's wait.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/codepage.h"
#include "core/dbchannel.h"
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

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// How often the heartbeat fires.
constexpr int HeartbeatMs = 5;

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

        Heartbeat heartbeat(HeartbeatMs);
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
                if (profile.isVisible() && !(RunningOperations() > 0))
                    profile.reject();
            });
            user.start(0);
            main.ProfileClick();
            QCOMPARE(edit(profile, ProfileUi::Ip)->text(), QStringLiteral("10.1.1.1"));
        }
        const qint64 took = clock.elapsed();
        qInfo("%s: %lld ms, %d heartbeats, longest gap %.1f ms", qPrintable(operation), took,
              heartbeat.beats(), heartbeat.longestMs());
        QVERIFY2(took >= 4 * 160, qPrintable(QString::number(took)));
        QVERIFY2(
            heartbeat.keptBeating(took),
            qPrintable(QStringLiteral("%1 heartbeats in %2 ms").arg(heartbeat.beats()).arg(took)));
        QVERIFY(boxes->errors().isEmpty());
    }

    // Whatever the server does, the main window is there at once; the fill ends once the
    // connection has moved too little for a while, with one report, and the window closes as
    // usual.
    void hostileServerFailsByTheProgressLimit_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("silent") << "silent";
        QTest::newRow("trickling") << "trickling";
    }
    void hostileServerFailsByTheProgressLimit() {
        QFETCH(QString, kind);
        SetProgressLimit({1000, std::chrono::seconds(2)});
        const auto restore = qScopeGuard([] { SetProgressLimit(DefaultProgressLimit); });
        const auto standIn = kind == u"silent" ? StandInServer::silent()
                                               : StandInServer::trickling(serverPort(), 300);
        WriteSettingsFile(standIn->host(), QStringLiteral("vasya"), QStringLiteral("secret"), 60000,
                          false);
        Heartbeat heartbeat(HeartbeatMs);
        QElapsedTimer clock;
        clock.start();
        TForm1 main(new RecordingTray);
        main.setAttribute(Qt::WA_DontShowOnScreen);
        main.show();
        // On screen while its list still waits for the server, however long making it took.
        QVERIFY(main.isVisible());
        QVERIFY(main.initialFillPending());
        QVERIFY(startFinished(main));
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 2000 && took < 20000, qPrintable(QString::number(took)));
        QVERIFY2(heartbeat.keptBeating(took), qPrintable(QString::number(heartbeat.beats())));
        QCOMPARE(boxes->errors().size(), 1);
        QVERIFY2(boxes->errors().first().startsWith(
                     TooLittleProgressText({1000, std::chrono::seconds(2)})),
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
            QVERIFY(main.refreshing());
            menuItem(main, MainWindowUi::TrayClose)->trigger();
        });
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 30000));
        // The program would end here; the refresh, given up, ends at its next wait.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(settled(10000));
        QVERIFY(!connectionOpen(main, "Connex"));
        QVERIFY(boxes->errors().isEmpty());
        QCOMPARE(ReadSettingsFile(),
                 ToCodePage(path->host()) + "\r\nvasya\r\nsecret\r\n60000\r\n0\r\n");
    }

    // My games over a slow path. The user picks game A and deletes it; while the list still shows
    // the old rows, picks B and deletes again. The second pick and click come while the first
    // deletion waits: they do nothing, rather than acting later on a list that has changed. Only
    // A goes; C, beside B in the old list, stays.
    void clicksDuringAnOperationActOnWhatTheUserSaw() {
        const auto path = StandInServer::delaying(serverPort(), 150);
        configure(path->host());
        server.addGame(vasya, "Heretic", "1", "h", 0);
        TForm3 myGames;
        myGames.show();
        click(myGames, MyGamesUi::Fetch);
        QCOMPARE(captions(myGames), QStringList({"Quake", "Doom", "Heretic"}));
        clickItem(myGames, 0);
        clickWithoutWaiting(myGames, MyGamesUi::Delete);
        QVERIFY(RunningOperations() > 0);
        clickItem(myGames, 1);
        clickWithoutWaiting(myGames, MyGamesUi::Delete);
        QVERIFY(settled());
        QCOMPARE(captions(myGames), QStringList({"Doom", "Heretic"}));
        QCOMPARE(server.rows("SELECT gamename FROM gamers.games ORDER BY id"),
                 QList<QList<QByteArray>>({{"Doom"}, {"Heretic"}}));
        // Now that the list is in, the same gestures act on it.
        clickItem(myGames, 0);
        click(myGames, MyGamesUi::Delete);
        QCOMPARE(captions(myGames), QStringList({"Heretic"}));
        QVERIFY(boxes->errors().isEmpty());
    }

    // Typing and Tab while the list is read: each key goes to the field that has the focus as it
    // is typed; "Добавить" then adds what the fields show. A double click on it adds one game.
    void typingDuringAnOperationStaysWhereItWasTyped() {
        const auto path = StandInServer::delaying(serverPort(), 150);
        configure(path->host());
        TForm3 myGames;
        myGames.show();
        QVERIFY(QTest::qWaitForWindowExposed(&myGames));
        click(myGames, MyGamesUi::Fetch);
        clickWithoutWaiting(myGames, MyGamesUi::Fetch);
        QVERIFY(RunningOperations() > 0);
        QLineEdit* game = edit(myGames, MyGamesUi::Game);
        game->setFocus();
        QTest::keyClicks(game, QStringLiteral("Heretic"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2300"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("coop"));
        QVERIFY(RunningOperations() > 0); // all typed while the list was read
        QCOMPARE(text(myGames, MyGamesUi::Game), QStringLiteral("Heretic"));
        QCOMPARE(text(myGames, MyGamesUi::Ports), QStringLiteral("2300"));
        QCOMPARE(text(myGames, MyGamesUi::Description), QStringLiteral("coop"));
        QVERIFY(settled());

        // A double click: the first click starts the addition, the second comes while it waits.
        clickWithoutWaiting(myGames, MyGamesUi::Add);
        QTest::mouseDClick(control<QAbstractButton>(myGames, MyGamesUi::Add), Qt::LeftButton);
        QTest::mouseRelease(control<QAbstractButton>(myGames, MyGamesUi::Add), Qt::LeftButton);
        QVERIFY(settled());
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->messages().join(u'|')));
        QCOMPARE(server.rows("SELECT gamename, ports, description FROM gamers.games "
                             "WHERE gamename = 'Heretic'"),
                 QList<QList<QByteArray>>({{"Heretic", "2300", "coop"}}));
        QCOMPARE(captions(myGames), QStringList({"Quake", "Doom", "Heretic"}));
        QVERIFY(boxes->errors().isEmpty());
    }

    // The tray's "Обновить", then its "Настройки", while the refresh still waits: the dialog
    // opens at once and takes typing, and the refresh underneath ends while it is open.
    void aDialogOpenedDuringARefreshWorks() {
        const auto path = StandInServer::delaying(serverPort(), 200);
        configure(path->host());
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        TConnect_Options settings;
        settings.setAttribute(Qt::WA_DontShowOnScreen);
        TForm3 myGames;
        TProfile profile;
        ConnectWindows(main, settings, myGames, profile);
        server.addGame(vasya, "Heretic", "1", "h", 1);

        menuItem(main, MainWindowUi::TrayRefresh)->trigger();
        QVERIFY(main.refreshing());
        QString typed;
        bool refreshEndedWhileOpen = false;
        QTimer::singleShot(0, &settings, [&] {
            QLineEdit* host = edit(settings, SettingsUi::Host);
            QTest::keyClicks(host, QStringLiteral("x"));
            typed = host->text();
            refreshEndedWhileOpen = QTest::qWaitFor([&] { return !main.refreshing(); }, 30000);
            click(settings, SettingsUi::Cancel);
        });
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &settings, &QDialog::reject);
        deadline.start(60000);
        menuItem(main, MainWindowUi::TraySettings)->trigger(); // returns once it is closed
        QVERIFY2(deadline.isActive(), "the dialog did not close");
        QVERIFY2(typed.endsWith(u'x'), qPrintable(typed));
        QVERIFY(refreshEndedWhileOpen);
        QCOMPARE(captions(main), QStringList({"Quake", "Heretic"}));
        QVERIFY(boxes->errors().isEmpty());
    }

    // Closing the main window while a refresh waits, with the settings file impossible to write:
    // the report opens at once and can be read and dismissed while the refresh goes on and ends.
    void theCloseErrorReportOpensDuringARefresh() {
        const auto path = StandInServer::delaying(serverPort(), 200);
        configure(path->host());
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        QVERIFY(QFile::remove(QString::fromLatin1(SettingsFileName)));
        QVERIFY(QDir().mkdir(QString::fromLatin1(SettingsFileName)));
        const auto removeFolder =
            qScopeGuard([] { QDir().rmdir(QString::fromLatin1(SettingsFileName)); });
        clickWithoutWaiting(main, MainWindowUi::Refresh);
        QVERIFY(main.refreshing());
        bool refreshEndedWhileOpen = false;
        boxes->whileOpen = [&](const RecordingMessages::Box&) {
            refreshEndedWhileOpen = QTest::qWaitFor([&] { return !main.refreshing(); }, 30000);
        };
        menuItem(main, MainWindowUi::TrayClose)->trigger();
        QCOMPARE(boxes->errors().size(), 1);
        QVERIFY(refreshEndedWhileOpen);
        QVERIFY(!main.isHidden() || !main.testAttribute(Qt::WA_WState_ExplicitShowHide));
        QCOMPARE(captions(main), QStringList({"Quake"}));
    }

    // A refresh over a thin link (0.5 Mbit/s) moves its bytes slowly but steadily: it completes,
    // however long it takes, and the list shows the old games whole until the new ones are all in.
    void aThinLinkRefreshCompletesAndTheOldListStaysUntilThen() {
        constexpr int BytesPerSecond = 500'000 / 8;
        const QByteArray description(400, 'd');
        for (int i = 0; i < 500; ++i)
            server.addGame(vasya, "Game " + QByteArray::number(i), "1", description, 1);
        configure(server.host());
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        const QStringList before = captions(main);
        QCOMPARE(before.size(), 501);
        server.addGame(vasya, "Last", "1", "l", 1);

        const auto thin = StandInServer::throttled(serverPort(), BytesPerSecond);
        ClientSettings.Host = thin->host();
        QList<int> seen;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this,
                [&] { seen << static_cast<int>(captions(main).size()); });
        sampler.start(50);
        QElapsedTimer clock;
        clock.start();
        click(main, MainWindowUi::Refresh);
        const qint64 took = clock.elapsed();
        sampler.stop();
        qInfo("refresh over %d bytes/s: %lld ms, %lld samples", BytesPerSecond, took,
              static_cast<long long>(seen.size()));
        QVERIFY(boxes->errors().isEmpty());
        QCOMPARE(captions(main).size(), 502);
        QCOMPARE(captions(main).last(), QStringLiteral("Last"));
        // Over 200 KB of rows: seconds on this link, with the old list shown whole meanwhile.
        QVERIFY2(took >= 2000, qPrintable(QString::number(took)));
        QVERIFY(seen.size() > 10);
        QVERIFY2(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 501 || n == 502; }),
                 "the list was seen emptied or half full");
        QCOMPARE(seen.count(502), seen.size() - seen.count(501));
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
