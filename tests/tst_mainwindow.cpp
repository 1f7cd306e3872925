// The main window driven by its controls: the list, the details, start-up, tray and timer.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/codepage.h"
#include "core/periodictimer.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/sessionend.h"
#include "gui/wiring.h"

#include <QPushButton>
#include <QTest>
#include <memory>

#ifndef Q_OS_WIN
#include <csignal>
#include <unistd.h>
#endif

// The server lives as long as the test object, while init builds a new ClientFixture on it for
// each test and cleanup drops it, so `boxes` and `tray` point at objects that belong to one test
// only.
class TestMainWindow : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ClientFixture> fixture;
    // Points into the fixture that init creates, so it is left dangling by cleanup until the next
    // init sets it again.
    RecordingMessages* boxes = nullptr;
    // Set to a fresh RecordingTray before each window is built, because TForm1 takes its tray in
    // the constructor; the test keeps the pointer to read what the window asked of the tray.
    RecordingTray* tray = nullptr;

    // The login and password match the user the tests add, so the window's queries run as that
    // account; interval is in milliseconds, and notify decides whether balloons are shown while
    // hidden.
    void writeSettings(const QString& host, uint interval = 60000, bool notify = true) {
        WriteSettingsFile(host, QStringLiteral("vasya"), QStringLiteral("secret"), interval,
                          notify);
    }
    // The tray must exist before the window, since it is passed to the constructor; waiting on
    // startFinished lets the first fetch and the tray set-up finish before any check, and its
    // result is not checked here, unlike in the tests that verify it.
    std::unique_ptr<TForm1> makeWindow() {
        tray = new RecordingTray;
        auto window = std::make_unique<TForm1>(tray);
        startFinished(*window);
        return window;
    }
    // Five games, of which the main list shows three: the first Quake, Герои III and the second
    // Quake, in that order, since the inactive game and the one whose owner is no user drop out.
    void addSampleGames() {
        const auto vasya = server.addUser("vasya", "secret", "10.1.1.1");
        // The login is stored in the client's code page while the game texts are UTF-8, so both
        // encodings are checked to come back as the same text.
        const auto petya = server.addUser(ToCodePage(QStringLiteral("Петя")), "x", "10.2.2.2");
        server.addGame(vasya, "Quake", "27960", "FFA", 1);
        // The stored description has CRLF; the details field is expected to show it with LF only.
        server.addGame(petya, QStringLiteral("Герои III").toUtf8(), "2300",
                       QStringLiteral("Турнир\r\nпо выходным").toUtf8(), 1);
        server.addGame(vasya, "Hidden", "1", "inactive", 0);
        // No user with id 999 is ever added, so the join finds no owner and drops this game.
        server.addGame(999, "Orphan", "1", "owner gone", 1);
        server.addGame(vasya, "Quake", "27961", "second server", 1);
    }

  private slots:
    void init() {
        fixture = std::make_unique<ClientFixture>(&server);
        boxes = &fixture->boxes;
    }
    // Destroying the fixture also ends what `boxes` points to.
    void cleanup() { fixture.reset(); }

    // The window does not wait for the server: its list fills once the event loop runs.
    void configuredStartFillsTheListOnceShown() {
        // The window is built by hand rather than through makeWindow, so that its state before the
        // event loop runs can be checked too.
        addSampleGames();
        writeSettings(server.host(), 120000, false);
        tray = new RecordingTray;
        auto w = std::make_unique<TForm1>(tray);
        // Nothing has been fetched yet: the list, the tray refresh item and the timer all wait for
        // start-up to finish.
        QVERIFY(captions(*w).isEmpty());
        QVERIFY(!menuItem(*w, MainWindowUi::TrayRefresh)->isEnabled());
        QVERIFY(!refreshTimer(*w)->enabled());
        QVERIFY(startFinished(*w));
        // Inner join: the orphan and the inactive game are missing; duplicates keep their order.
        QCOMPARE(captions(*w), QStringList({"Quake", "Герои III", "Quake"}));
        // A settings file was written, so this is not a first run.
        QVERIFY(!ClientSettings.FirstRun);
        QVERIFY(w->windowShown());
        // Notify is off and the window is shown, so no balloon is expected.
        QVERIFY(tray->balloons.isEmpty());
        // The tray icon is added once, with id 1.
        QCOMPARE(tray->added, QList<int>({1}));
        QVERIFY(refreshTimer(*w)->enabled());
        // The timer takes its interval, 120000 ms, from the settings file.
        QCOMPARE(refreshTimer(*w)->interval(), 120000u);
        // With settings, every list item and "HideItem" are on; "RestoreItem" stays off while the
        // window is shown.
        for (const char* item : {"N1", "N2", "N3", "N4", "N5", "HideItem"})
            QVERIFY2(menuItem(*w, item)->isEnabled(), item);
        QVERIFY(!menuItem(*w, "RestoreItem")->isEnabled());
        QVERIFY(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // No settings file is written, so games on the server are never fetched: the list stays at
    // zero rows and the timer off.
    void firstRunStartsEmptyAndIdle() {
        addSampleGames();
        auto w = makeWindow();
        QVERIFY(ClientSettings.FirstRun);
        QCOMPARE(list(*w)->model()->rowCount(), 0);
        QVERIFY(!refreshTimer(*w)->enabled());
        for (const char* item : {"N1", "N2", "N3", "N4", "N5"})
            QVERIFY2(!menuItem(*w, item)->isEnabled(), item);
        QVERIFY(menuItem(*w, "HideItem")->isEnabled());
        QCOMPARE(tray->added, QList<int>({1}));
    }

    // A damaged settings file is reported once, and the rest of the start-up still runs, so
    // that the client is whole once the settings dialog is confirmed: its icon in the tray, a
    // minimise box, counted as shown (no balloon, no "setversion fail" at every tick).
    void damagedSettingsFileStillMakesAWholeClient() {
        // The user exists so that the dialog's connection check later succeeds.
        server.addUser("vasya", "secret");
        // The fourth line, where the interval goes, is "soon", which is not a number and yields
        // the single "Invalid numeric input." error.
        WriteSettingsBytes("host\r\nu\r\np\r\nsoon\r\n1\r\n");
        auto w = makeWindow();
        // The damage is reported exactly once, as an error box.
        QCOMPARE(boxes->errors(), QStringList({"Invalid numeric input."}));
        QCOMPARE(tray->added, QList<int>({1}));
        QVERIFY(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(w->windowShown());
        QVERIFY(menuItem(*w, "HideItem")->isEnabled());
        QVERIFY(!menuItem(*w, "RestoreItem")->isEnabled());
        QVERIFY(!refreshTimer(*w)->enabled());
        QVERIFY(!menuItem(*w, MainWindowUi::TrayRefresh)->isEnabled());
        QVERIFY(ClientSettings.FirstRun);

        // The settings dialog, checked and confirmed as a user does at a first run.
        TConnect_Options options;
        // Wiring the dialog to the window is what makes its confirmation start the timer and
        // enable the refresh item.
        ConnectSettings(*w, options);
        // The dialog is shown so its buttons take clicks, but it stays off screen.
        options.setAttribute(Qt::WA_DontShowOnScreen);
        options.show();
        type(options, "EdHost", server.host());
        type(options, "EdLogin", QStringLiteral("vasya"));
        type(options, "EdPasswd", QStringLiteral("secret"));
        // The connection check gives the one "OK" message that later checks expect unchanged.
        click(options, "Prov_btn");
        click(options, "ok_btn");
        QCOMPARE(boxes->messages(), QStringList({"OK"}));
        QVERIFY(refreshTimer(*w)->enabled());
        QVERIFY(menuItem(*w, MainWindowUi::TrayRefresh)->isEnabled());

        // Timeout is emitted directly three times instead of waiting out the interval; as the
        // window counts as shown, no balloon and no version request follow, so no "setversion
        // fail" box either.
        for (int tick = 0; tick < 3; ++tick)
            emit refreshTimer(*w)->timeout();
        QVERIFY(tray->balloons.isEmpty());
        QVERIFY(tray->versions.isEmpty());
        QCOMPARE(boxes->messages(), QStringList({"OK"}));
        QCOMPARE(boxes->errors(), QStringList({"Invalid numeric input."}));
    }

    void clickShowsDetailsAndRefreshKeepsThem() {
        addSampleGames();
        writeSettings(server.host());
        auto w = makeWindow();
        // Shown and exposed so that clickItem hits real item geometry.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Row 1 is Герои III; the owner's login is shown decoded from the code page and the CRLF
        // description with LF.
        clickItem(*w, 1);
        QCOMPARE(text(*w, "EdGame"), QStringLiteral("Герои III"));
        QCOMPARE(text(*w, "EdName"), QStringLiteral("Петя"));
        QCOMPARE(text(*w, "EdIP"), QStringLiteral("10.2.2.2"));
        QCOMPARE(text(*w, "EdPorts"), QStringLiteral("2300"));
        QCOMPARE(text(*w, "DescMemo"), QStringLiteral("Турнир\nпо выходным"));

        // Refreshed, the game the user was on is still the current one, wherever it now is in
        // the list, so that the arrow keys go on from there; nothing is selected.
        server.exec("UPDATE gamers.games SET enabled = 0 WHERE gamename = 'Quake'");
        // With Quake off only one game is left, at row 0; it stays the current item without being
        // selected, and the details keep their text.
        click(*w, MainWindowUi::Refresh);
        QCOMPARE(captions(*w), QStringList({"Герои III"}));
        QCOMPARE(list(*w)->currentIndex().row(), 0);
        QVERIFY(!list(*w)->selectionModel()->hasSelection());
        QCOMPARE(text(*w, "EdGame"), QStringLiteral("Герои III"));

        server.exec("UPDATE gamers.games SET enabled = 0");
        // With every game off the list is empty, yet the details still show the last game, since a
        // refresh never clears them.
        click(*w, MainWindowUi::Refresh);
        QCOMPARE(list(*w)->model()->rowCount(), 0);
        QVERIFY(!list(*w)->selectionModel()->hasSelection());
        QCOMPARE(text(*w, "EdGame"), QStringLiteral("Герои III"));
        QVERIFY(boxes->boxes.isEmpty());
        w->setAttribute(Qt::WA_DontShowOnScreen);
    }

    // A name longer than its field shows its first letters, which tell games apart.
    void longDetailsShowTheirStart() {
        // Values too long for their fields, so the check below can tell whether the start of the
        // text is what shows.
        const auto owner =
            server.addUser("an-owner-with-a-rather-long-login-name", "x", "192.168.100.200");
        server.addGame(owner, "Heroes of Might and Magic III: Complete edition with all expansions",
                       "2300, 2301, 2302, 2303, 2304, 2305, 2306, 2307, 2308", "d", 1);
        writeSettings(server.host());
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        clickItem(*w, 0);
        for (const char* name : {"EdGame", "EdPorts", "EdIP", "EdName"}) {
            QLineEdit* field = edit(*w, name);
            QVERIFY2(!field->text().isEmpty(), name);
            // Cursor position 0 keeps the first characters in view.
            QVERIFY2(field->cursorPosition() == 0, name);
        }
        // This proves the name really overflows its field; otherwise a cursor at 0 would prove
        // nothing.
        QVERIFY(edit(*w, "EdGame")->fontMetrics().horizontalAdvance(text(*w, "EdGame")) >
                edit(*w, "EdGame")->width());
    }

    void hideAndRestore_data() {
        QTest::addColumn<QString>("hideBy");
        QTest::addColumn<QString>("restoreBy");
        // Each row pairs one way of hiding with one way of restoring.
        QTest::newRow("minimise, double click") << "minimise"
                                                << "doubleclick";
        QTest::newRow("menu, menu") << "menu"
                                    << "menu";
    }
    void hideAndRestore() {
        QFETCH(QString, hideBy);
        QFETCH(QString, restoreBy);
        writeSettings(server.host());
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        if (hideBy == QLatin1String("minimise"))
            w->setWindowState(Qt::WindowMinimized);
        else
            menuItem(*w, "HideItem")->trigger();
        // QTRY_VERIFY, because hiding after a minimise happens later in the event loop.
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(!w->windowShown());
        QVERIFY(!menuItem(*w, "HideItem")->isEnabled());
        QVERIFY(menuItem(*w, "RestoreItem")->isEnabled());
        // After start-up and one hide the record reads {1, 1}.
        QCOMPARE(tray->added, QList<int>({1, 1})); // added again at every hide

        if (restoreBy == QLatin1String("doubleclick"))
            tray->doubleClick();
        else
            menuItem(*w, "RestoreItem")->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(!w->isMinimized());
        QVERIFY(w->windowShown());
        QVERIFY(menuItem(*w, "HideItem")->isEnabled());
        QVERIFY(!menuItem(*w, "RestoreItem")->isEnabled());

        // A double click while shown restores again and leaves the items as after a restore.
        tray->doubleClick();
        QVERIFY(w->isVisible());
        QVERIFY(!menuItem(*w, "RestoreItem")->isEnabled());
    }

    void withoutANotificationAreaMinimisingOnlyMinimises() {
        writeSettings(server.host());
        auto w = makeWindow();
        // The area is switched off after start-up, so only the minimise path is affected.
        tray->isAvailable = false;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->setWindowState(Qt::WindowMinimized);
        // Gives the window 20 ms to react to the minimise before checking that it has not hidden.
        QTest::qWait(20);
        QVERIFY(w->isVisible());
        QVERIFY(w->windowShown());
    }

    // Without a notification area the minimised window is the hidden state: the count goes out
    // as the desktop's own notification at each tick, and clicking it brings the window back.
    // Shown, or with a notification area, nothing goes that way.
    void withoutANotificationAreaTheCountIsNotifiedWhileMinimised() {
        const auto user = server.addUser("vasya", "secret");
        server.addGame(user, "game", "1", "d", 1);
        writeSettings(server.host());
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(startFinished(*w));
        tray->isAvailable = false;
        // Timer1Timer is called directly for one tick; settled runs before the notification list
        // is checked.
        w->Timer1Timer();
        settled();
        QVERIFY(tray->desktopNotifications.isEmpty());

        w->HideItemClick();
        // Without an area, hiding only minimises, which also happens later in the event loop.
        QTRY_VERIFY(w->isMinimized());
        w->Timer1Timer();
        settled();
        // One game is active, so the single notification carries the count 1, with icon id 1 and a
        // 3000 ms timeout.
        QCOMPARE(tray->desktopNotifications.size(), 1);
        const RecordingTray::Balloon n = tray->desktopNotifications.first();
        QCOMPARE(n.id, 1);
        QCOMPARE(n.text, QStringLiteral("Активных игр:1"));
        QCOMPARE(n.title, QStringLiteral("Игры KV"));
        QCOMPARE(n.timeoutMs, 3000);
        QVERIFY(tray->balloons.isEmpty());
        QVERIFY(boxes->boxes.isEmpty());

        // The recording tray's double click is used to activate the notification.
        tray->doubleClick(); // the notification's activation
        QTRY_VERIFY(!w->isMinimized());
        w->Timer1Timer();
        settled();
        // Back on screen, a tick adds nothing, so the count stays at one.
        QCOMPARE(tray->desktopNotifications.size(), 1);

        // With a notification area a minimised window (no icon yet) is not hidden either.
        tray->isAvailable = true;
        // Minimised by the window state alone, not through the tray, it is not counted as hidden.
        w->setWindowState(Qt::WindowMinimized);
        w->Timer1Timer();
        settled();
        QCOMPARE(tray->desktopNotifications.size(), 1);
    }

    // Zero games still gives a balloon reading 0; an empty text marks the row where notify is off
    // and nothing is expected.
    void balloonWhileHidden_data() {
        QTest::addColumn<int>("activeGames");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<QString>("text");
        QTest::newRow("three") << 3 << true << "Активных игр:3";
        QTest::newRow("none") << 0 << true << "Активных игр:0";
        QTest::newRow("notify off") << 3 << false << "";
    }
    void balloonWhileHidden() {
        QFETCH(int, activeGames);
        QFETCH(bool, notify);
        QFETCH(QString, text);
        const auto user = server.addUser("vasya", "secret");
        for (int i = 0; i < activeGames; ++i)
            server.addGame(user, "game", "1", "d", 1);
        writeSettings(server.host(), 60000, notify);
        auto w = makeWindow();
        // While the window is shown a tick never shows a balloon.
        w->Timer1Timer(); // shown: no balloon
        settled();
        QVERIFY(tray->balloons.isEmpty());
        w->HideItemClick();
        w->Timer1Timer();
        settled();
        if (text.isEmpty()) {
            QVERIFY(tray->balloons.isEmpty());
            return;
        }
        QCOMPARE(tray->balloons.size(), 1);
        const RecordingTray::Balloon b = tray->balloons.first();
        QCOMPARE(b.id, 1);
        QCOMPARE(b.text, text);
        QCOMPARE(b.title, QStringLiteral("Игры KV"));
        QCOMPARE(b.icon, TrayArea::BalloonIcon::Information);
        QCOMPARE(b.timeoutMs, 3000);
        // One version request, with the value 3, goes with the balloon.
        QCOMPARE(tray->versions, QList<int>({3}));
    }

    void balloonCutsLongTextsAndReportsAFailedVersion() {
        auto w = makeWindow();
        tray->setVersionSucceeds = false;
        // 300 text characters are cut to 255 and 70 title characters to 63; with the version
        // request made to fail, the one "setversion fail" message follows.
        w->ShowBalloon(QString(300, u'ж'), QString(70, u'т'), 1);
        QCOMPARE(tray->balloons.first().text, QString(255, u'ж'));
        QCOMPARE(tray->balloons.first().title, QString(63, u'т'));
        QCOMPARE(boxes->messages(), QStringList({"setversion fail"}));
    }

    void notifyToggleAndMenuMark() {
        writeSettings(server.host());
        auto w = makeWindow();
        // Notify starts on from writeSettings, so the first trigger turns it off and unchecks the
        // item.
        menuItem(*w, MainWindowUi::TrayNotify)->trigger();
        QVERIFY(!ClientSettings.Notify);
        QVERIFY(!menuItem(*w, MainWindowUi::TrayNotify)->isChecked());
        ClientSettings.Notify = true; // changed elsewhere (the settings dialog)
        // Opening the menu reads Notify again, so a change made elsewhere shows up as the check
        // mark.
        tray->rightButtonUp();
        QVERIFY(menuItem(*w, MainWindowUi::TrayNotify)->isChecked());
        // Hides the popup so that it does not stay open after the test.
        popupMenu(*w)->hide();
    }

    void closingSavesTheSettings() {
        writeSettings(server.host(), 300000);
        auto w = makeWindow();
        w->show();
        menuItem(*w, MainWindowUi::TrayNotify)->trigger();
        // The toggle turned notify from 1 to 0, and closing writes the file with CRLF lines: host
        // in the code page, login, password, interval 300000, then notify 0.
        menuItem(*w, MainWindowUi::TrayClose)->trigger();
        QVERIFY(!w->isVisible());
        QCOMPARE(ReadSettingsFile(),
                 ToCodePage(server.host()) + "\r\nvasya\r\nsecret\r\n300000\r\n0\r\n");
        // The removal record is kept apart from the window so that it can be read after w.reset();
        // by then icon 1 has been removed exactly once.
        const auto removed = tray->removed;
        w.reset();
        QCOMPARE(*removed, QList<int>({1}));
    }

#ifndef Q_OS_WIN
    // The session ends by a signal (SIGTERM at logout, SIGHUP, Ctrl+C): the main window closes as
    // by "Закрыть", and the settings file holds what changed, the notify toggle among it.
    void aSignalClosesTheWindowAndSavesTheSettings_data() {
        // SIGTERM, SIGHUP and SIGINT, each in its own row, take the same path.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void aSignalClosesTheWindowAndSavesTheSettings() {
        QFETCH(int, signal);
        writeSettings(server.host(), 300000);
        auto w = makeWindow();
        w->show();
        QVERIFY(startFinished(*w));
        SessionEnd sessionEnd;
        // SessionEnd turns the signal into closeRequested, which is routed to the same slot as the
        // close menu item.
        connect(&sessionEnd, &SessionEnd::closeRequested, w.get(), &TForm1::FileExitItem1Click);
        bool closed = false;
        connect(w.get(), &TForm1::mainWindowClosed, this, [&] { closed = true; });
        menuItem(*w, MainWindowUi::TrayNotify)->trigger();
        // The signal is sent to this process; kill returns 0 once it is sent, and QTRY_VERIFY
        // waits for the event loop to deliver the close.
        QCOMPARE(::kill(::getpid(), signal), 0);
        QTRY_VERIFY(closed);
        QVERIFY(!w->isVisible());
        QCOMPARE(ReadSettingsFile(),
                 ToCodePage(server.host()) + "\r\nvasya\r\nsecret\r\n300000\r\n0\r\n");
    }
#endif
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
