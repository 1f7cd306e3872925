// The connection settings dialog driven by its controls: fill, check, confirm, leave, register.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/codepage.h"
#include "core/periodictimer.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/wiring.h"

#include <QCheckBox>
#include <QFile>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Reports whether the dialog's "ok_btn" can be pressed. The tests read this as whether confirming
// is currently allowed: it starts enabled only for a configured client, and a passing check or a
// registration turns it on.
bool okEnabled(const QWidget& dialog) {
    return isEnabled(dialog, "ok_btn");
}

// Looks the notify check box up through its SettingsUi name, so the tests never depend on its
// object name.
QCheckBox* notifyBox(const QWidget& dialog) {
    return control<QCheckBox>(dialog, SettingsUi::Notify);
}

} // namespace

// Each private slot runs as one test function, with init() before it and cleanup() after it.
// ClientSettings is global state shared by the dialog, the main window and these tests, so every
// test sets the fields it depends on before building a dialog.
class TestSettingsDialog : public QObject {
    Q_OBJECT
    TestServer server;
    // Rebuilt in init() and destroyed in cleanup(), so every test starts with fresh recorders and
    // a fresh client state.
    std::unique_ptr<ClientFixture> fixture;
    // Points into the fixture's recorder of message boxes. It is reset in init() and must not be
    // used after cleanup() has destroyed the fixture.
    RecordingMessages* boxes = nullptr;
    // Set by makeMainWindow() and handed to the main window. firstRunLeft takes its removed record
    // before destroying the window, so it can still check that record afterward.
    RecordingTray* tray = nullptr;

    // A client configured for the test server as vasya, whose password is "secret".
    void configure(bool firstRun) {
        // With FirstRun false the dialog opens with Ok already enabled, as check() asserts through
        // okEnabled(d) == !firstRun. With FirstRun true, Ok waits for a passing check or a
        // registration.
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        ClientSettings.FirstRun = firstRun;
    }
    // The tray is kept in the member so tests can inspect what the window did to it. startFinished
    // is called before the window is returned.
    std::unique_ptr<TForm1> makeMainWindow() {
        tray = new RecordingTray;
        auto window = std::make_unique<TForm1>(tray);
        startFinished(*window);
        return window;
    }
    // SettingsFileName is a relative name, so this looks in the current working folder.
    static bool settingsFileExists() {
        return QFile::exists(QString::fromLatin1(SettingsFileName));
    }
    // Fills only the three registration edits and leaves the account fields (host, login,
    // password) as they are.
    void fillRegistration(TConnect_Options& d, const QString& login, const QString& password,
                          const QString& ip) {
        edit(d, SettingsUi::NewLogin)->setText(login);
        edit(d, SettingsUi::NewPassword)->setText(password);
        edit(d, SettingsUi::NewIp)->setText(ip);
    }

  private slots:
    // The server gets exactly one user, vasya/secret. The registration tests rely on this: they
    // count the users table expecting 1, and select new rows with id > 1.
    void init() {
        fixture = std::make_unique<ClientFixture>(&server);
        boxes = &fixture->boxes;
        server.addUser("vasya", "secret", "10.1.1.1");
    }
    // Resetting destroys the fixture and with it the recorder that boxes points to.
    void cleanup() { fixture.reset(); }

    // --- Layout ------------------------------------------------------------------------------

    void passwordShowsHashesAndEscapeStays() {
        // A bare dialog with no settings prepared: only the echo of the password edit is under
        // test.
        TConnect_Options d;
        d.show();
        QLineEdit* password = edit(d, "EdPasswd");
        QTest::keyClicks(password, "my pass");
        QCOMPARE(password->text(), QStringLiteral("my pass"));
        // The text is kept as typed, but each of the 7 characters is displayed as '#'.
        QCOMPARE(password->displayText(), QStringLiteral("#######"));
        // Esc is no way out: there is no cancel button.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        d.hide();
    }

    // --- Fill --------------------------------------------------------------------------------

    // The minutes shown for the period in the settings, and what confirming stores.
    void minutesShownAndStored_data() {
        // Interval is in milliseconds, and minutes is what the spin box and edit show. Worked
        // cases: 150000 ms is 2.5 minutes and shows 2, so the fraction is dropped. 0 and 59999
        // give 0 minutes, raised to the floor of 1. 36060000 ms is 601 minutes and 4294967295 is
        // far beyond, both capped at 600.
        QTest::addColumn<uint>("interval");
        QTest::addColumn<int>("minutes");
        QTest::newRow("one minute") << 60000u << 1;
        QTest::newRow("five minutes") << 300000u << 5;
        QTest::newRow("ten hours") << 36000000u << 600;
        QTest::newRow("no period") << 0u << 1;
        QTest::newRow("under a minute") << 59999u << 1;
        QTest::newRow("part of a minute") << 150000u << 2;
        QTest::newRow("beyond ten hours") << 36060000u << 600;
        QTest::newRow("largest") << 4294967295u << 600;
    }

    void minutesShownAndStored() {
        QFETCH(uint, interval);
        QFETCH(int, minutes);
        configure(false);
        ClientSettings.Interval = interval;
        TConnect_Options d;
        d.show();
        // The spin box and the minutes edit must agree on the same value.
        QCOMPARE(control<QSpinBox>(d, SettingsUi::MinutesSpin)->value(), minutes);
        QCOMPARE(edit(d, SettingsUi::Minutes)->text(), QString::number(minutes));
        click(d, "ok_btn");
        // Confirming stores the shown minutes times 60000, not the original interval. For example,
        // 150000 comes back as 120000, and 0 comes back as 60000.
        QCOMPARE(ClientSettings.Interval, static_cast<uint>(minutes) * 60000u);
    }

    void upDownStopsAtEitherEnd() {
        // 599 minutes: the first Up reaches the 600 limit, and the second Up must leave it there.
        ClientSettings.Interval = 599 * 60000;
        TConnect_Options d;
        d.show();
        QLineEdit* minutes = edit(d, SettingsUi::Minutes);
        QTest::keyClick(minutes, Qt::Key_Up);
        QTest::keyClick(minutes, Qt::Key_Up);
        QCOMPARE(minutes->text(), QStringLiteral("600"));
        // Setting the spin box directly must update the edit. The two Downs that follow go from 2
        // to 1, and then stay at 1.
        control<QSpinBox>(d, SettingsUi::MinutesSpin)->setValue(2);
        QCOMPARE(minutes->text(), QStringLiteral("2"));
        QTest::keyClick(minutes, Qt::Key_Down);
        QTest::keyClick(minutes, Qt::Key_Down);
        QCOMPARE(minutes->text(), QStringLiteral("1"));
        d.hide();
    }

    // Leaving a configured client's dialog keeps nothing; the next showing fills afresh.
    void everyShowingRefills() {
        configure(false);
        ClientSettings.Notify = false;
        TConnect_Options d;
        // Cancel on a configured client must only close the dialog. The spy proves that
        // applicationTerminated is not emitted.
        QSignalSpy terminated(&d, &TConnect_Options::applicationTerminated);
        d.show();
        QTest::keyClicks(edit(d, "EdHost"), "x");
        QTest::keyClicks(edit(d, "EdLogin"), "y");
        fillRegistration(d, "new", "pw", "1.2.3.4");
        notifyBox(d)->setChecked(true);
        control<QSpinBox>(d, SettingsUi::MinutesSpin)->setValue(7);
        click(d, "Cancel_BTN");
        QVERIFY(!d.isVisible());
        QCOMPARE(terminated.count(), 0);
        QCOMPARE(ClientSettings.Host, server.host());
        // The spin box was set to 7, yet the stored period stays at one minute, because nothing is
        // stored without Ok.
        QCOMPARE(ClientSettings.Interval, 60000u);
        QVERIFY(!ClientSettings.Notify);
        // On the second showing every field is read again from ClientSettings, so none of the
        // typed or toggled changes survive.
        d.show();
        QCOMPARE(edit(d, "EdHost")->text(), server.host());
        QCOMPARE(edit(d, "EdLogin")->text(), QStringLiteral("vasya"));
        QCOMPARE(edit(d, "EdPasswd")->text(), QStringLiteral("secret"));
        for (const char* name : {"Edit2", "Edit3", "Edit4"})
            QVERIFY2(edit(d, name)->text().isEmpty(), name);
        QVERIFY(!notifyBox(d)->isChecked());
        QCOMPARE(edit(d, SettingsUi::Minutes)->text(), QStringLiteral("1"));
        // Refilling from valid settings also restores Ok, although the edits above disabled it.
        QVERIFY(okEnabled(d));
        d.hide();
    }

    // --- The Ok button and the account check -------------------------------------------------

    void editsTakeOkAway_data() {
        // Each row names one account field whose edit must withdraw Ok.
        QTest::addColumn<QString>("name");
        QTest::newRow("host") << QStringLiteral("EdHost");
        QTest::newRow("login") << QStringLiteral("EdLogin");
        QTest::newRow("password") << QStringLiteral("EdPasswd");
    }

    void editsTakeOkAway() {
        QFETCH(QString, name);
        configure(false);
        TConnect_Options d;
        d.show();
        QVERIFY(okEnabled(d));
        QLineEdit* field = edit(d, qPrintable(name));
        field->setText(field->text()); // the same text is no change
        QVERIFY(okEnabled(d));
        // One typed character withdraws Ok. Backspace then restores the old text, but Ok stays
        // off: any edit needs a new check, not just a change in content.
        QTest::keyClicks(field, "z");
        QVERIFY(!okEnabled(d));
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(!okEnabled(d)); // back to the old text, still unchecked
        // Only the check passing with vasya/secret gives Ok back.
        click(d, "Prov_btn");
        QCOMPARE(boxes->messages(), QStringList({"OK"}));
        QVERIFY(okEnabled(d));
        d.hide();
    }

    // firstRun decides the starting Ok state. messages lists the plain boxes shown, and errors
    // counts the error boxes. okAfter is the Ok state after the check.
    void check_data() {
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("errors");
        QTest::addColumn<bool>("okAfter");
        // The live host answers queries, while TestServer::deadHost() is meant to fail the
        // connection, which shows as one error box and no message.
        const QString live = server.host();
        const QString dead = TestServer::deadHost();
        QTest::newRow("right password") << true << live << "vasya"
                                        << "secret" << QStringList{"OK"} << 0 << true;
        // A failed check withdraws Ok on a first run. For a configured client Ok stays enabled, as
        // the later rows with firstRun false show.
        QTest::newRow("password case counts")
            << true << live << "vasya"
            << "Secret" << QStringList{"Проверьте логин, или пароль."} << 0 << false;
        QTest::newRow("longer password")
            << true << live << "vasya"
            << "secret " << QStringList{"Проверьте логин, или пароль."} << 0 << false;
        QTest::newRow("unknown login")
            << true << live << "petya"
            << "secret" << QStringList{"Имя пользователя свободно."} << 0 << false;
        // An empty login is still sent to the server and gets the unknown-login reply.
        // Registration, by contrast, refuses empty fields without contacting the server.
        QTest::newRow("empty login is sent")
            << true << live << ""
            << "" << QStringList{"Имя пользователя свободно."} << 0 << false;
        QTest::newRow("configured, unknown login keeps Ok")
            << false << live << "petya"
            << "secret" << QStringList{"Имя пользователя свободно."} << 0 << true;
        QTest::newRow("server down, first run") << true << dead << "vasya"
                                                << "secret" << QStringList{} << 1 << false;
        QTest::newRow("server down keeps Ok") << false << dead << "vasya"
                                              << "secret" << QStringList{} << 1 << true;
    }

    void check() {
        QFETCH(bool, firstRun);
        QFETCH(QString, host);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QStringList, messages);
        QFETCH(int, errors);
        QFETCH(bool, okAfter);
        configure(firstRun);
        // These override what configure() set, so the dialog opens with the row's host, login and
        // password in its edits.
        ClientSettings.Host = host;
        ClientSettings.UserName = login;
        ClientSettings.Password = password;
        TConnect_Options d;
        d.show();
        QCOMPARE(okEnabled(d), !firstRun);
        QList<bool> okWhileOpen;
        // Runs while each box is shown, recording whether Ok was already enabled at that moment.
        boxes->whileOpen = [&](const RecordingMessages::Box&) { okWhileOpen << okEnabled(d); };
        click(d, "Prov_btn");
        QCOMPARE(boxes->messages(), messages);
        QCOMPARE(boxes->errors().size(), errors);
        QCOMPARE(okEnabled(d), okAfter);
        // "Ok" comes only once the box saying "OK" is closed.
        if (messages == QStringList{"OK"} && firstRun)
            QCOMPARE(okWhileOpen, QList<bool>({false}));
        // The check must not leave its database connection open after it has finished.
        QVERIFY(!connectionOpen(d, "Connex2"));
        d.hide();
    }

    // The check takes the host from the edit, not from ClientSettings, and must not store it: the
    // dead host remains configured.
    void checkUsesTheTypedHost() {
        configure(false);
        ClientSettings.Host = TestServer::deadHost();
        TConnect_Options d;
        d.show();
        edit(d, "EdHost")->setText(server.host());
        click(d, "Prov_btn");
        QCOMPARE(boxes->messages(), QStringList({"OK"}));
        QCOMPARE(ClientSettings.Host, TestServer::deadHost());
        d.hide();
    }

    // --- Confirming and leaving --------------------------------------------------------------

    // A first run set up by hand: the period of five minutes reaches the timer and the file.
    void firstRunConfirmed() {
        auto w = makeMainWindow();
        TConnect_Options d;
        // Wires the dialog to the main window, so Button3Click opens this dialog and its results
        // reach the window's timer and menu.
        ConnectSettings(*w, d);
        QSignalSpy terminated(&d, &TConnect_Options::applicationTerminated);
        // Button3Click runs the dialog modally and blocks. A zero-delay single shot therefore runs
        // inside that modal loop, once the dialog is showing.
        QTimer::singleShot(0, &d, [&] {
            QVERIFY(d.isVisible());
            QVERIFY(!okEnabled(d));
            QTest::keyClicks(edit(d, "EdHost"), server.host());
            QTest::keyClicks(edit(d, "EdLogin"), "vasya");
            QTest::keyClicks(edit(d, "EdPasswd"), "secret");
            click(d, "Prov_btn");
            // Four Up presses take the default 1 minute to 5 minutes, which is 300000 ms.
            for (int step = 0; step < 4; ++step)
                QTest::keyClick(edit(d, SettingsUi::Minutes), Qt::Key_Up);
            notifyBox(d)->setChecked(false);
            click(d, "ok_btn");
        });
        w->Button3Click(); // modal: returns once the dialog has closed
        QVERIFY(!d.isVisible());
        QCOMPARE(terminated.count(), 0);
        QCOMPARE(boxes->messages(), QStringList({"OK"}));
        QVERIFY(!ClientSettings.FirstRun);
        QCOMPARE(ClientSettings.Interval, 300000u);
        // Confirming applies the new period to the main window's refresh timer immediately, and
        // enables it.
        QVERIFY(refreshTimer(*w)->enabled());
        QCOMPARE(refreshTimer(*w)->interval(), 300000u);
        // These menu items must all be enabled once the client is configured.
        for (const char* item : {"N1", "N2", "N3", "N4", "N5"})
            QVERIFY2(menuItem(*w, item)->isEnabled(), item);
        QVERIFY(!settingsFileExists()); // written when the main window closes
        QVERIFY(w->close());
        // The file has five CRLF lines in the client's code page: host, user, password, interval
        // in ms, and the notify flag, where "0" means the box was unchecked.
        QCOMPARE(ReadSettingsFile(),
                 ToCodePage(server.host()) + "\r\nvasya\r\nsecret\r\n300000\r\n0\r\n");
    }

    // Two ways out of the dialog, the Cancel_BTN button and the window's close box. Both must end
    // the client.
    void firstRunLeft_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Отмена") << false;
        QTest::newRow("close box") << true;
    }

    // Leaving before the first configuration ends the client: the main window's showing
    // opens the dialog, and once it has returned nothing is saved.
    void firstRunLeft() {
        QFETCH(bool, closeBox);
        auto w = makeMainWindow();
        TConnect_Options d;
        ConnectSettings(*w, d);
        QSignalSpy terminated(&d, &TConnect_Options::applicationTerminated);
        bool wasOpen = false;
        // Showing the main window opens the dialog. This 10 ms timer, owned by the dialog, polls
        // until the dialog is visible, acts once, and then stops itself.
        auto* leave = new QTimer(&d);
        connect(leave, &QTimer::timeout, &d, [&] {
            if (!d.isVisible())
                return;
            leave->stop();
            // Records whether the dialog was modal when it was first found open. Checked as
            // wasOpen after leaving.
            wasOpen = d.isModal();
            // The host typed here must be discarded: ClientSettings.Host is checked to be empty
            // afterward.
            QTest::keyClicks(edit(d, "EdHost"), server.host());
            if (closeBox)
                d.close();
            else
                click(d, "Cancel_BTN");
        });
        leave->start(10);
        w->show();
        // Spins the event loop until applicationTerminated has been emitted once, or until
        // QTRY_COMPARE's timeout.
        QTRY_COMPARE(terminated.count(), 1);
        QVERIFY(wasOpen);
        QVERIFY(!d.isVisible());
        QVERIFY(ClientSettings.FirstRun);
        QVERIFY(ClientSettings.Host.isEmpty());
        QVERIFY(!settingsFileExists());
        // Taken before the window is destroyed, so the tray's record can still be read after
        // w.reset().
        const auto removed = tray->removed;
        w.reset();
        // After the window is destroyed, the tray's record holds exactly one entry, 1.
        QCOMPARE(*removed, QList<int>({1}));
        // Even destroying the window writes no file on this path, unlike firstRunConfirmed, where
        // closing the window saves.
        QVERIFY(!settingsFileExists());
    }

    void notifyFollowsTheTrayToggle() {
        configure(false);
        auto w = makeMainWindow();
        TConnect_Options d;
        ConnectSettings(*w, d);
        // The box starts checked: configure() leaves Notify at the fixture's setting.
        QVERIFY(notifyBox(d)->isChecked());
        // The tray's notify toggle updates the dialog's check box while the dialog is hidden, and
        // showing the dialog keeps that state.
        menuItem(*w, MainWindowUi::TrayNotify)->trigger();
        QVERIFY(!notifyBox(d)->isChecked());
        d.show();
        QVERIFY(!notifyBox(d)->isChecked());
        click(d, "Cancel_BTN");
        menuItem(*w, MainWindowUi::TrayNotify)->trigger();
        d.show();
        QVERIFY(notifyBox(d)->isChecked());
        notifyBox(d)->setChecked(false);
        // Confirming stores the box's state into ClientSettings.Notify.
        click(d, "ok_btn");
        QVERIFY(!ClientSettings.Notify);
    }

    // --- Registration ------------------------------------------------------------------------

    void emptyFieldSendsNothing_data() {
        // Every row leaves at least one of the three registration fields empty.
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ip");
        QTest::newRow("no login") << ""
                                  << "pw"
                                  << "1.2.3.4";
        QTest::newRow("no password") << "newbie"
                                     << ""
                                     << "1.2.3.4";
        QTest::newRow("no ip") << "newbie"
                               << "pw"
                               << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }

    void emptyFieldSendsNothing() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, ip);
        configure(true);
        TConnect_Options d;
        d.show();
        fillRegistration(d, login, password, ip);
        // Snapshots the server's counters for SELECT statements and for connections. Unchanged
        // counters show that the refusal happened without contacting the server.
        const auto selects = server.statusCounter("Com_select");
        const auto connections = server.statusCounter("Connections");
        click(d, "Reg_btn");
        QCOMPARE(boxes->messages(), QStringList({"Пожалуйста проверьте введенные данные"}));
        QCOMPARE(server.statusCounter("Com_select"), selects);
        QCOMPARE(server.statusCounter("Connections"), connections);
        // The users table still holds only the row added in init().
        QCOMPARE(server.value("SELECT COUNT(*) FROM gamers.users"), QByteArray("1"));
        // The typed fields are left in place for the user to correct.
        QCOMPARE(edit(d, SettingsUi::NewLogin)->text(), login);
        // This is a first run, and a refused registration does not enable Ok.
        QVERIFY(!okEnabled(d));
        d.hide();
    }

    // storedLogin is the exact byte string expected in the Login column. For the Cyrillic row it
    // is the client's code-page form, not UTF-8.
    void registers_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QByteArray>("storedLogin");
        QTest::newRow("latin") << "newbie"
                               << "pw 1"
                               << "192.168.0.10" << QByteArray("newbie");
        QTest::newRow("cyrillic") << "Вася"
                                  << "пароль"
                                  << "1.1.1.1" << QByteArray("\xC2\xE0\xF1\xFF");
        // A single blank counts as content, so this row is not refused the way an empty field is.
        QTest::newRow("blanks are content") << "x"
                                            << " "
                                            << " " << QByteArray("x");
        // The quote and the backslash must reach the database literally.
        QTest::newRow("quote") << "o'neil"
                               << "a\\b"
                               << "1.2.3.4" << QByteArray("o'neil");
    }

    void registers() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, ip);
        QFETCH(QByteArray, storedLogin);
        configure(true);
        TConnect_Options d;
        d.show();
        fillRegistration(d, login, password, ip);
        QList<bool> okWhileOpen;
        boxes->whileOpen = [&](const RecordingMessages::Box&) { okWhileOpen << okEnabled(d); };
        click(d, "Reg_btn");
        QCOMPARE(boxes->messages(), QStringList({"Вы были успешно зарегестрированы."}));
        // id > 1 excludes the user added in init(), leaving only the new account.
        const auto rows = server.rows("SELECT Login, Passwd, ip FROM gamers.users WHERE id > 1");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0], storedLogin);
        // The password and the IP address are stored as ToCodePage bytes too.
        QCOMPARE(rows[0], QList<QByteArray>({storedLogin, ToCodePage(password), ToCodePage(ip)}));
        // A successful registration copies the new login and password into the account edits, and
        // empties the three registration fields.
        QCOMPARE(edit(d, "EdLogin")->text(), login);
        QCOMPARE(edit(d, "EdPasswd")->text(), password);
        for (const char* name : {"Edit2", "Edit3", "Edit4"})
            QVERIFY2(edit(d, name)->text().isEmpty(), name);
        // Ok is still disabled while the success box is open, and becomes enabled only after the
        // box closes.
        QCOMPARE(okWhileOpen, QList<bool>({false}));
        QVERIFY(okEnabled(d)); // "Ok" at once, without a check
        // ClientSettings is not touched, because only Ok stores the account.
        QVERIFY(ClientSettings.UserName == QStringLiteral("vasya"));
        QVERIFY(!connectionOpen(d, "Connex2"));
        // The new account passes the check.
        boxes->clear();
        click(d, "Prov_btn");
        QCOMPARE(boxes->messages(), QStringList({"OK"}));
        d.hide();
    }

    // On a configured client, registering a taken name must add no row, keep the fields, and leave
    // Ok enabled.
    void takenNameChangesNothing() {
        configure(false);
        TConnect_Options d;
        d.show();
        fillRegistration(d, "vasya", "other", "1.2.3.4");
        click(d, "Reg_btn");
        QCOMPARE(boxes->messages(), QStringList({"Пользователь с таким именем уже существует."}));
        QCOMPARE(server.value("SELECT COUNT(*) FROM gamers.users"), QByteArray("1"));
        QCOMPARE(edit(d, SettingsUi::NewLogin)->text(), QStringLiteral("vasya"));
        QCOMPARE(edit(d, SettingsUi::NewPassword)->text(), QStringLiteral("other"));
        QVERIFY(okEnabled(d));
        QVERIFY(!connectionOpen(d, "Connex2"));
        d.hide();
    }
};

// Builds the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
