// The profile dialog driven by its controls: checking the stored credentials and saving changes.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/codepage.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit4.h"
#include "gui/wiring.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The dialog's texts are compared whole, so each of these must match what the dialog shows
// character for character.
const QString CheckConnection = QStringLiteral("Проверьти настройки подключения.");
// Shown when the login, password or address is empty, before anything is asked of the server.
const QString CheckInput = QStringLiteral("Пожалуйста проверьте введенные данные");
// Shown when the new login belongs to another account, or differs from the current one only in
// letter case.
const QString LoginTaken = QStringLiteral("Пользователь с таким именем уже существует.");

using Rows = QList<QList<QByteArray>>;

} // namespace

// The server lives for the whole run, while the fixture and the dialog are made afresh in init and
// dropped in cleanup.
class TestProfile : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ClientFixture> fixture;
    // Points into fixture, so it is valid only between init and cleanup.
    RecordingMessages* boxes = nullptr;
    std::unique_ptr<TProfile> dialog;
    // The id addUser returned for vasya; profileUserId and user() are checked against it.
    std::int64_t vasya = 0;

    // Sets the fields directly, without key events, so nothing but their contents changes.
    void fill(const QString& login, const QString& password, const QString& ip) {
        edit(*dialog, ProfileUi::Login)->setText(login);
        edit(*dialog, ProfileUi::Password)->setText(password);
        edit(*dialog, ProfileUi::Ip)->setText(ip);
    }
    // Ordered by id, so kolya, added first in init, is always the first row; save relies on this.
    Rows users() { return server.rows("SELECT id, Login, Passwd, ip FROM users ORDER BY id"); }
    // Values come back as raw bytes, which is why tests compare them with toLatin1 or ToCodePage
    // results.
    Rows user(std::int64_t id) {
        return server.rows("SELECT Login, Passwd, ip FROM users WHERE id = " +
                           QByteArray::number(static_cast<qlonglong>(id)));
    }
    // Shows the dialog as a modal run would, waits for its load, and lets a close it asks for
    // happen.
    void showDialog() {
        dialog->show();
        // Waits until the dialog's load from the server has ended.
        settled();
        // Lets a close the load asked for, as with stale credentials, actually happen before the
        // test looks at visibility.
        QCoreApplication::processEvents();
    }

  private slots:
    void init() {
        fixture = std::make_unique<ClientFixture>(&server);
        boxes = &fixture->boxes;
        // A trigger left behind would make every update fail, so each test starts without it.
        server.exec("DROP TRIGGER IF EXISTS users_refuse_update");
        // Added before vasya so kolya gets the smaller id.
        server.addUser("kolya", "kolya-pass", "10.0.0.2");
        vasya = server.addUser("vasya", "secret", "192.168.0.7");
        // The dialog verifies the account against these values, not against the settings file.
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        ClientSettings.FirstRun = false;
        dialog = std::make_unique<TProfile>();
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
    }
    void cleanup() {
        // The dialog goes before the fixture whose message recorder it reports to.
        dialog.reset();
        fixture.reset();
        server.exec("DROP TRIGGER IF EXISTS users_refuse_update");
    }

    void loadShowsTheVerifiedAccountAtEveryShowing() {
        showDialog();
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit(*dialog, ProfileUi::Login)->text(), QStringLiteral("vasya"));
        QCOMPARE(edit(*dialog, ProfileUi::Password)->text(), QStringLiteral("secret"));
        QCOMPARE(edit(*dialog, ProfileUi::Ip)->text(), QStringLiteral("192.168.0.7"));
        QCOMPARE(dialog->profileUserId(), vasya);
        QVERIFY(boxes->boxes.isEmpty());

        // What was typed and not saved is gone at the next showing; the server is read again.
        fill("typed", "typed", "typed");
        click(*dialog, ProfileUi::Close);
        QVERIFY(!dialog->isVisible());
        // Without a WHERE this changes every user's address; only vasya's is read back.
        server.exec("UPDATE users SET ip = '10.7.7.7'");
        showDialog();
        QCOMPARE(edit(*dialog, ProfileUi::Login)->text(), QStringLiteral("vasya"));
        QCOMPARE(edit(*dialog, ProfileUi::Password)->text(), QStringLiteral("secret"));
        QCOMPARE(edit(*dialog, ProfileUi::Ip)->text(), QStringLiteral("10.7.7.7"));
        QCOMPARE(user(vasya), Rows({{"vasya", "secret", "10.7.7.7"}}));
    }

    // Three ways the configured credentials stop matching; an empty change leaves the server
    // alone, so only the password's letter case differs ("Secret" against "secret").
    void staleCredentialsCloseTheDialogAndBlockSave_data() {
        QTest::addColumn<QByteArray>("serverChange");
        QTest::addColumn<QString>("configuredPassword");
        QTest::newRow("password changed elsewhere")
            << QByteArray("UPDATE users SET Passwd = 'changed' WHERE Login = 'vasya'") << "secret";
        QTest::newRow("password differs in letter case") << QByteArray() << "Secret";
        QTest::newRow("account deleted")
            << QByteArray("DELETE FROM users WHERE Login = 'vasya'") << "secret";
    }
    void staleCredentialsCloseTheDialogAndBlockSave() {
        QFETCH(QByteArray, serverChange);
        QFETCH(QString, configuredPassword);
        // The first showing verifies the account, setting the user id and address that must
        // survive the failed one.
        showDialog();
        dialog->reject();
        if (!serverChange.isEmpty())
            server.exec(serverChange);
        ClientSettings.Password = configuredPassword;
        const Rows before = users();

        dialog->show();
        settled();
        // Exactly one report for the failed verification.
        QCOMPARE(boxes->messages(), QStringList({CheckConnection}));
        // The last verified account and its address stay as they were.
        QCOMPARE(dialog->profileUserId(), vasya);
        QCOMPARE(edit(*dialog, ProfileUi::Ip)->text(), QStringLiteral("192.168.0.7"));
        // Even a Save that got in before the dialog closed writes nothing.
        fill("vasya", "secret", "10.9.9.9");
        // Called directly rather than through a click, since the dialog may already be closing; it
        // reports CheckConnection again and writes nothing.
        dialog->Button1Click();
        settled();
        QCOMPARE(boxes->messages(), QStringList({CheckConnection, CheckConnection}));
        // QTRY because the close can come after the call returns.
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(users(), before);
        QCOMPARE(ClientSettings.Password, configuredPassword);
    }

    // lookups counts the SELECTs Save sends: one when the login changes, to see whether it is
    // taken, and none when it stays or the input is refused locally. For "letter case of the
    // login", Vasya differs from vasya, so one lookup runs and finds the account's own row, giving
    // LoginTaken.
    void save_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("message"); // none: saved
        QTest::addColumn<int>("lookups");
        QTest::newRow("address only") << "vasya"
                                      << "secret"
                                      << "10.9.9.9"
                                      << "" << 0;
        QTest::newRow("password only") << "vasya"
                                       << "new-pass"
                                       << "192.168.0.7"
                                       << "" << 0;
        QTest::newRow("free login") << "petr"
                                    << "new-pass"
                                    << "10.9.9.9"
                                    << "" << 1;
        QTest::newRow("login of another account") << "kolya"
                                                  << "x"
                                                  << "1.1.1.1" << LoginTaken << 1;
        QTest::newRow("letter case of the login") << "Vasya"
                                                  << "secret"
                                                  << "1.1.1.1" << LoginTaken << 1;
        QTest::newRow("empty login") << ""
                                     << "secret"
                                     << "1.1.1.1" << CheckInput << 0;
        QTest::newRow("empty password") << "petr"
                                        << ""
                                        << "1.1.1.1" << CheckInput << 0;
        QTest::newRow("empty address") << "petr"
                                       << "secret"
                                       << "" << CheckInput << 0;
    }
    void save() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, ip);
        QFETCH(QString, message);
        QFETCH(int, lookups);
        showDialog();
        const Rows before = users();
        fill(login, password, ip);
        // Read after users(), so that query's own SELECT is not counted.
        const auto selectsBefore = server.statusCounter("Com_select");
        click(*dialog, ProfileUi::Save);
        QCOMPARE(server.statusCounter("Com_select") - selectsBefore, lookups);
        QVERIFY(boxes->errors().isEmpty());

        // An empty message means the save went through: the row, ClientSettings and the dialog's
        // closing are checked.
        if (message.isEmpty()) {
            QVERIFY(boxes->messages().isEmpty());
            QCOMPARE(user(vasya), Rows({{login.toLatin1(), password.toLatin1(), ip.toLatin1()}}));
            QCOMPARE(users().size(), 2);
            // Relies on the id order of users(): kolya's row must be unchanged.
            QCOMPARE(users().first(), before.first()); // the other account is untouched
            QCOMPARE(ClientSettings.UserName, login);
            QCOMPARE(ClientSettings.Password, password);
            QVERIFY(!dialog->isVisible());
        } else {
            QCOMPARE(boxes->messages(), QStringList({message}));
            QCOMPARE(users(), before);
            QCOMPARE(ClientSettings.UserName, QStringLiteral("vasya"));
            QCOMPARE(ClientSettings.Password, QStringLiteral("secret"));
            QVERIFY(dialog->isVisible());
        }
    }

    // Quotes and backslashes, and Cyrillic, must reach the server as the code page's bytes,
    // unaltered.
    void valuesTravelByteForByte_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ip");
        QTest::newRow("quotes and backslashes") << "o'neil \"x\" \\"
                                                << "pa'ss\"\\\\word"
                                                << "1'2\"3\\4";
        QTest::newRow("cyrillic") << "Вася Пупкин"
                                  << "пароль-Ёж"
                                  << "сервер.рф";
    }
    void valuesTravelByteForByte() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, ip);
        showDialog();
        fill(login, password, ip);
        click(*dialog, ProfileUi::Save);
        QVERIFY(boxes->boxes.isEmpty());
        // Stored as ToCodePage bytes, the same conversion the round trip back must undo.
        QCOMPARE(user(vasya), Rows({{ToCodePage(login), ToCodePage(password), ToCodePage(ip)}}));

        // The new credentials are the client's own: the next showing verifies them.
        showDialog();
        QVERIFY(boxes->boxes.isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit(*dialog, ProfileUi::Login)->text(), login);
        QCOMPARE(edit(*dialog, ProfileUi::Password)->text(), password);
        QCOMPARE(edit(*dialog, ProfileUi::Ip)->text(), ip);
        QCOMPARE(dialog->profileUserId(), vasya);
    }

    void refusedUpdateKeepsTheOldCredentials() {
        // Every UPDATE on users now fails with the given message, so the save reaches the server
        // and is refused.
        server.exec("CREATE TRIGGER users_refuse_update BEFORE UPDATE ON users FOR EACH ROW "
                    "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'update refused'");
        showDialog();
        const Rows before = users();
        fill("petr", "new-pass", "10.9.9.9");
        click(*dialog, ProfileUi::Save);
        // The server's refusal is reported once as an error, and the settings and dialog stay as
        // before.
        QCOMPARE(boxes->errors().size(), 1);
        QVERIFY2(boxes->errors().first().contains("update refused"),
                 qPrintable(boxes->errors().first()));
        QVERIFY(boxes->messages().isEmpty());
        QCOMPARE(users(), before);
        QCOMPARE(ClientSettings.UserName, QStringLiteral("vasya"));
        QCOMPARE(ClientSettings.Password, QStringLiteral("secret"));
        QVERIFY(dialog->isVisible());
    }

    void enterAndEscapeDoNothing() {
        showDialog();
        const Rows before = users();
        edit(*dialog, ProfileUi::Ip)->setFocus();
        edit(*dialog, ProfileUi::Ip)->setText("10.9.9.9");
        // A QDialog normally takes Return for its default button and Escape as reject; here
        // neither closes the dialog or saves.
        QTest::keyClick(edit(*dialog, ProfileUi::Ip), Qt::Key_Return);
        QTest::keyClick(edit(*dialog, ProfileUi::Ip), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(users(), before);
        QVERIFY(boxes->boxes.isEmpty());
    }

    // The main window's button and tray item open the dialog modally.
    void openedFromTheMainWindow_data() {
        QTest::addColumn<bool>("fromTray");
        // A stale run writes the password "old" to the settings file, so the dialog's verification
        // fails and it closes itself.
        QTest::addColumn<bool>("stale");
        QTest::newRow("button") << false << false;
        QTest::newRow("tray item") << true << false;
        QTest::newRow("button, stale credentials") << false << true;
    }
    void openedFromTheMainWindow() {
        QFETCH(bool, fromTray);
        QFETCH(bool, stale);
        WriteSettingsFile(server.host(), QStringLiteral("vasya"),
                          stale ? QStringLiteral("old") : QStringLiteral("secret"));
        TForm1 window(new RecordingTray);
        QVERIFY(startFinished(window));
        // Wires the main window's Profile button and tray item to this dialog.
        ConnectProfile(window, *dialog);
        const Rows before = users();

        bool sawIt = false;
        // Once the dialog runs and its load has ended, the user edits and closes it.
        QTimer user;
        // Not started for stale credentials, since the dialog closes itself without the user.
        if (!stale) {
            // An interval of zero polls at every pass of the modal loop; it acts only when the
            // dialog is the active modal widget and no operation runs, meaning the load has ended.
            connect(&user, &QTimer::timeout, dialog.get(), [&] {
                if (QApplication::activeModalWidget() != dialog.get() || RunningOperations() > 0)
                    return;
                // Stopped first so the edits and the close happen once.
                user.stop();
                sawIt = edit(*dialog, ProfileUi::Ip)->text() == QStringLiteral("192.168.0.7");
                edit(*dialog, ProfileUi::Ip)->setText("10.9.9.9");
                click(*dialog, ProfileUi::Close);
            });
            user.start(0);
        }
        bool hung = false;
        // After 10 s a still-open dialog is recorded as hung and rejected, so the modal run
        // returns and the test fails instead of blocking.
        QTimer::singleShot(10000, dialog.get(), [&] {
            hung = dialog->isVisible();
            dialog->reject();
        });
        // Both ways return only once the modal run has ended.
        if (fromTray)
            menuItem(window, MainWindowUi::TrayProfile)->trigger();
        else
            click(window, "Profile");
        QVERIFY2(!hung, "the modal run did not end");
        QVERIFY(!dialog->isVisible());
        // sawIt is true only when the dialog had loaded vasya's stored address.
        QCOMPARE(sawIt, !stale);
        QCOMPARE(boxes->messages(), stale ? QStringList({CheckConnection}) : QStringList());
        QCOMPARE(users(), before); // "Закрыть" writes nothing
    }
};

// Widgets are made, so QTEST_MAIN's application with a GUI is needed.
QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
