// The profile dialog driven by its controls: checking the stored credentials and saving changes.
#include "core/codepage.h"
#include "core/settingsfile.h"
#include "gui/Unit1.h"
#include "gui/Unit4.h"
#include "recorders.h"
#include "testserver.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

const QString CheckConnection = QStringLiteral("Проверьти настройки подключения.");
const QString CheckInput = QStringLiteral("Пожалуйста проверьте введенные данные");
const QString LoginTaken = QStringLiteral("Пользователь с таким именем уже существует.");

using Rows = QList<QList<QByteArray>>;

} // namespace

class TestProfile : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<RecordingMessages> boxes;
    std::unique_ptr<TProfile> dialog;
    std::int64_t vasya = 0;

    QLineEdit* edit(const char* name) const { return dialog->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) const { return dialog->findChild<QPushButton*>(name); }
    void fill(const QString& login, const QString& password, const QString& ip) {
        edit("Edit1")->setText(login);
        edit("Edit2")->setText(password);
        edit("Edit3")->setText(ip);
    }
    Rows users() { return server.rows("SELECT id, Login, Passwd, ip FROM users ORDER BY id"); }
    Rows user(std::int64_t id) {
        return server.rows("SELECT Login, Passwd, ip FROM users WHERE id = " +
                           QByteArray::number(static_cast<qlonglong>(id)));
    }
    // Shows the dialog as a modal run would, and lets a close it asks for happen.
    void showDialog() {
        dialog->show();
        QCoreApplication::processEvents();
    }

  private slots:
    void init() {
        server.reset();
        server.exec("DROP TRIGGER IF EXISTS users_refuse_update");
        server.addUser("kolya", "kolya-pass", "10.0.0.2");
        vasya = server.addUser("vasya", "secret", "192.168.0.7");
        ClientSettings = TClientSettings{};
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        ClientSettings.FirstRun = false;
        boxes = std::make_unique<RecordingMessages>();
        dialog = std::make_unique<TProfile>();
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
    }
    void cleanup() {
        dialog.reset();
        boxes.reset();
        server.exec("DROP TRIGGER IF EXISTS users_refuse_update");
    }

    void layout() {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Профиль"));
        QCOMPARE(dialog->windowType(), Qt::Tool);
        QCOMPARE(dialog->size(), QSize(187, 169));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        const QList<std::tuple<const char*, QString, QRect>> labels = {
            {"Label1", "Имя пользователя", QRect(8, 8, 169, 13)},
            {"Label2", "Пароль", QRect(8, 48, 169, 13)},
            {"Label3", "IP", QRect(8, 88, 169, 13)}};
        for (const auto& [name, text, place] : labels) {
            auto* label = dialog->findChild<QLabel*>(name);
            QVERIFY2(label, name);
            QCOMPARE(label->text(), text);
            QCOMPARE(label->pos(), place.topLeft());
        }
        const QList<std::tuple<const char*, int, QPoint>> edits = {{"Edit1", 45, QPoint(8, 24)},
                                                                   {"Edit2", 45, QPoint(8, 64)},
                                                                   {"Edit3", 15, QPoint(8, 104)}};
        for (const auto& [name, limit, place] : edits) {
            QVERIFY2(edit(name), name);
            QCOMPARE(edit(name)->maxLength(), limit);
            QCOMPARE(edit(name)->pos(), place);
            QCOMPARE(edit(name)->width(), 169);
        }
        const QList<std::tuple<const char*, QString, QRect>> buttons = {
            {"Button1", "Обновить", QRect(8, 136, 75, 25)},
            {"Button2", "Закрыть", QRect(104, 136, 73, 25)}};
        for (const auto& [name, text, place] : buttons) {
            QVERIFY2(button(name), name);
            QCOMPARE(button(name)->text(), text);
            QCOMPARE(button(name)->geometry(), place);
        }

        showDialog();
        // The password shows as one '#' per character.
        QCOMPARE(edit("Edit2")->displayText(), QStringLiteral("######"));
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
        QVERIFY2((dialog->frameGeometry().center() - centre).manhattanLength() <= 2,
                 "centred on the primary screen");
    }

    void loadShowsTheVerifiedAccountAtEveryShowing() {
        showDialog();
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit("Edit1")->text(), QStringLiteral("vasya"));
        QCOMPARE(edit("Edit2")->text(), QStringLiteral("secret"));
        QCOMPARE(edit("Edit3")->text(), QStringLiteral("192.168.0.7"));
        QCOMPARE(dialog->ProfileUserId, vasya);
        QVERIFY(boxes->boxes.isEmpty());

        // What was typed and not saved is gone at the next showing; the server is read again.
        fill("typed", "typed", "typed");
        QTest::mouseClick(button("Button2"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        server.exec("UPDATE users SET ip = '10.7.7.7'");
        showDialog();
        QCOMPARE(edit("Edit1")->text(), QStringLiteral("vasya"));
        QCOMPARE(edit("Edit2")->text(), QStringLiteral("secret"));
        QCOMPARE(edit("Edit3")->text(), QStringLiteral("10.7.7.7"));
        QCOMPARE(user(vasya), Rows({{"vasya", "secret", "10.7.7.7"}}));
    }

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
        showDialog();
        dialog->reject();
        if (!serverChange.isEmpty())
            server.exec(serverChange);
        ClientSettings.Password = configuredPassword;
        const Rows before = users();

        dialog->show();
        QCOMPARE(boxes->messages(), QStringList({CheckConnection}));
        // The last verified account and its address stay as they were.
        QCOMPARE(dialog->ProfileUserId, vasya);
        QCOMPARE(edit("Edit3")->text(), QStringLiteral("192.168.0.7"));
        // Even a Save that got in before the dialog closed writes nothing.
        fill("vasya", "secret", "10.9.9.9");
        dialog->Button1Click();
        QCOMPARE(boxes->messages(), QStringList({CheckConnection, CheckConnection}));
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(users(), before);
        QCOMPARE(ClientSettings.Password, configuredPassword);
    }

    void saveAfterAFailedLoadWritesNothing() {
        showDialog();
        dialog->reject();
        ClientSettings.Host = TestServer::deadHost();
        showDialog();
        QCOMPARE(boxes->errors().size(), 1);
        QVERIFY(boxes->messages().isEmpty());
        QVERIFY(dialog->isVisible());

        // The server is back, but nothing was verified in this showing.
        ClientSettings.Host = server.host();
        const Rows before = users();
        fill("petr", "new-pass", "10.9.9.9");
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        QCOMPARE(boxes->messages(), QStringList({CheckConnection}));
        QCOMPARE(users(), before);
        QCOMPARE(ClientSettings.UserName, QStringLiteral("vasya"));
        QCOMPARE(ClientSettings.Password, QStringLiteral("secret"));
        QVERIFY(dialog->isVisible());
    }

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
        const auto selectsBefore = server.statusCounter("Com_select");
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        QCOMPARE(server.statusCounter("Com_select") - selectsBefore, lookups);
        QVERIFY(boxes->errors().isEmpty());

        if (message.isEmpty()) {
            QVERIFY(boxes->messages().isEmpty());
            QCOMPARE(user(vasya), Rows({{login.toLatin1(), password.toLatin1(), ip.toLatin1()}}));
            QCOMPARE(users().size(), 2);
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
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        QVERIFY(boxes->boxes.isEmpty());
        QCOMPARE(user(vasya), Rows({{ToCodePage(login), ToCodePage(password), ToCodePage(ip)}}));

        // The new credentials are the client's own: the next showing verifies them.
        showDialog();
        QVERIFY(boxes->boxes.isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit("Edit1")->text(), login);
        QCOMPARE(edit("Edit2")->text(), password);
        QCOMPARE(edit("Edit3")->text(), ip);
        QCOMPARE(dialog->ProfileUserId, vasya);
    }

    void refusedUpdateKeepsTheOldCredentials() {
        server.exec("CREATE TRIGGER users_refuse_update BEFORE UPDATE ON users FOR EACH ROW "
                    "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'update refused'");
        showDialog();
        const Rows before = users();
        fill("petr", "new-pass", "10.9.9.9");
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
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
        edit("Edit3")->setFocus();
        edit("Edit3")->setText("10.9.9.9");
        QTest::keyClick(edit("Edit3"), Qt::Key_Return);
        QTest::keyClick(edit("Edit3"), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(users(), before);
        QVERIFY(boxes->boxes.isEmpty());
    }

    // The main window's button and tray item open the dialog modally.
    void openedFromTheMainWindow_data() {
        QTest::addColumn<bool>("fromTray");
        QTest::addColumn<bool>("stale");
        QTest::newRow("button") << false << false;
        QTest::newRow("tray item") << true << false;
        QTest::newRow("button, stale credentials") << false << true;
    }
    void openedFromTheMainWindow() {
        QFETCH(bool, fromTray);
        QFETCH(bool, stale);
        ScratchDir dir;
        QFile file(QString::fromLatin1(SettingsFileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ToCodePage(server.host()) + "\r\nvasya\r\n" + (stale ? "old" : "secret") +
                   "\r\n60000\r\n1\r\n");
        file.close();
        TForm1 window(new RecordingTray);
        window.setProfile(dialog.get());
        const Rows before = users();

        bool sawIt = false;
        if (!stale)
            QTimer::singleShot(0, dialog.get(), [&] {
                sawIt = QApplication::activeModalWidget() == dialog.get() &&
                        edit("Edit3")->text() == QStringLiteral("192.168.0.7");
                edit("Edit3")->setText("10.9.9.9");
                QTest::mouseClick(button("Button2"), Qt::LeftButton);
            });
        bool hung = false;
        QTimer::singleShot(10000, dialog.get(), [&] {
            hung = dialog->isVisible();
            dialog->reject();
        });
        if (fromTray)
            window.N2->trigger();
        else
            QTest::mouseClick(window.findChild<QPushButton*>("Profile"), Qt::LeftButton);
        QVERIFY2(!hung, "the modal run did not end");
        QVERIFY(!dialog->isVisible());
        QCOMPARE(sawIt, !stale);
        QCOMPARE(boxes->messages(), stale ? QStringList({CheckConnection}) : QStringList());
        QCOMPARE(users(), before); // "Закрыть" writes nothing
    }
};

QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
