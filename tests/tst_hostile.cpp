// Hostile text through every field that reaches the server: stored byte for byte, read back
// unchanged, the tables intact; also with the server's NO_BACKSLASH_ESCAPES mode, and with
// bytes from the server that are not valid UTF-8.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/codepage.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocument>
#include <memory>

namespace {

using Rows = QList<QList<QByteArray>>;

QString withNul() {
    return QStringLiteral("a") + QChar(0) + QStringLiteral("b");
}

// A session mode that the server's init_connect adds after the handshake, strict mode kept.
QByteArray initConnect(const char* modes) {
    return "SET GLOBAL init_connect = 'SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ''," +
           QByteArray(modes) + "'')'";
}

// The modes a row runs in: the server's default; backslashes as plain characters, set globally
// or by init_connect after the handshake, alone and with ANSI or TRADITIONAL; and ANSI alone.
// Each is the statement that sets it. Strict mode stays on: over-long texts must still be
// refused, not cut.
void forEachMode(const char* name, const std::function<void(QTestData&)>& columns) {
    const QList<std::pair<const char*, QByteArray>> modes = {
        {"global NO_BACKSLASH_ESCAPES",
         "SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',NO_BACKSLASH_ESCAPES')"},
        {"init_connect NO_BACKSLASH_ESCAPES", initConnect("NO_BACKSLASH_ESCAPES")},
        {"init_connect ANSI", initConnect("ANSI")},
        {"init_connect ANSI,NO_BACKSLASH_ESCAPES", initConnect("ANSI,NO_BACKSLASH_ESCAPES")},
        {"init_connect TRADITIONAL,NO_BACKSLASH_ESCAPES",
         initConnect("TRADITIONAL,NO_BACKSLASH_ESCAPES")},
    };
    columns(QTest::newRow(name) << QByteArray());
    for (const auto& [mode, statement] : modes)
        columns(QTest::addRow("%s / %s", name, mode) << statement);
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ClientFixture> fixture;
    RecordingMessages* boxes = nullptr;
    std::int64_t vasya = 0;

    // The mode of a session the client opens, as the session itself reports it.
    QByteArray clientSessionMode() {
        DbConnection connection;
        DbQuery query(connection);
        auto session = OpenConnection(connection, query, server.host());
        query.setSql("SELECT @@SESSION.sql_mode");
        query.open();
        return query.text(0);
    }
    void setMode(const QByteArray& statement) {
        if (statement.isEmpty())
            return;
        server.exec(statement);
        const QByteArray mode = clientSessionMode();
        QVERIFY2(mode.contains("STRICT_TRANS_TABLES"), mode.constData());
        const QList<std::pair<QByteArray, QByteArray>> setAndSeen = {
            {"NO_BACKSLASH_ESCAPES", "NO_BACKSLASH_ESCAPES"},
            {"ANSI", "ANSI_QUOTES"},
            {"TRADITIONAL", "STRICT_ALL_TABLES"}};
        for (const auto& [set, seen] : setAndSeen)
            QVERIFY2(!statement.contains(set) || mode.contains(seen), mode.constData());
    }
    void resetModes() {
        server.exec("SET GLOBAL sql_mode = DEFAULT");
        server.exec("SET GLOBAL init_connect = ''");
    }
    void verifyTablesIntact(int users, int games) {
        QCOMPARE(server.rows("SHOW TABLES"), Rows({{"games"}, {"users"}}));
        QCOMPARE(server.value("SELECT COUNT(*) FROM users"), QByteArray::number(users));
        QCOMPARE(server.value("SELECT COUNT(*) FROM games"), QByteArray::number(games));
        QCOMPARE(server.value("SELECT COUNT(*) FROM users WHERE Login = 'vasya'"), "1");
    }
    // A main window made before the client is configured, so that it fills nothing by itself.
    std::unique_ptr<TForm1> mainWindow() {
        auto w = std::make_unique<TForm1>(new RecordingTray);
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        ClientSettings.FirstRun = false;
        return w;
    }
    std::unique_ptr<TForm3> myGames() {
        auto w = std::make_unique<TForm3>();
        w->setAttribute(Qt::WA_DontShowOnScreen);
        w->show();
        return w;
    }
    QList<QByteArray> lastGame() {
        return server
            .rows("SELECT gamename, ports, description, enabled FROM games ORDER BY id DESC")
            .value(0);
    }

  private slots:
    void init() {
        resetModes();
        // No settings file: the main window stays empty.
        fixture = std::make_unique<ClientFixture>(&server);
        boxes = &fixture->boxes;
        vasya = server.addUser("vasya", "secret", "10.1.1.1");
    }
    void cleanup() {
        resetModes();
        fixture.reset();
    }

    // --- Login, password and IP address: registration, check, profile, main list ----------

    void accountTexts_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("value");
        const QList<std::pair<const char*, QString>> values = {
            {"quotes", QStringLiteral("O'Brien \"x\" `y`")},
            {"backslashes", QStringLiteral("a\\b\\\\c\\'d\\")},
            {"percent and underscore", QStringLiteral("%_%")},
            {"NUL", withNul()},
            {"line breaks", QStringLiteral("a\nb\r\nc\rd")},
            {"injection", QStringLiteral("'; DROP TABLE users; --")},
            {"Windows-1251 Cyrillic", QStringLiteral("Вася Ёжиков №1")},
            // Longer than the edits take (45, and 15 for the IP address) and than the columns.
            {"over-long", QString(60, QChar(u'ж'))},
        };
        for (const auto& entry : values)
            forEachMode(entry.first, [&](QTestData& row) { row << entry.second; });
    }
    void accountTexts() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, value);
        setMode(mode);
        auto main = mainWindow();
        // What the edits hold: the registration and profile edits stop at the columns' sizes.
        const QString login = value.left(45);
        const QString ip = value.left(15);

        TConnect_Options settings;
        settings.setAttribute(Qt::WA_DontShowOnScreen);
        settings.show();
        type(settings, SettingsUi::NewLogin, value);
        type(settings, SettingsUi::NewPassword, value);
        type(settings, SettingsUi::NewIp, value);
        QCOMPARE(text(settings, SettingsUi::NewLogin), login);
        QCOMPARE(text(settings, SettingsUi::NewIp), ip);
        click(settings, "Reg_btn");
        QCOMPARE(boxes->messages(), QStringList({"Вы были успешно зарегестрированы."}));
        const QByteArray id = server.value("SELECT MAX(id) FROM users");
        QCOMPARE(server.rows("SELECT Login, Passwd, ip FROM users WHERE id = " + id),
                 Rows({{ToCodePage(login), ToCodePage(login), ToCodePage(ip)}}));

        // "Проверить" finds exactly that account with exactly that password.
        boxes->clear();
        click(settings, "Prov_btn");
        QCOMPARE(boxes->messages(), QStringList({"OK"}));
        boxes->clear();
        type(settings, "EdPasswd", login + u'x');
        click(settings, "Prov_btn");
        QCOMPARE(boxes->messages(), QStringList({"Проверьте логин, или пароль."}));

        // The profile verifies it, reads the IP address back, and writes all three again.
        boxes->clear();
        ClientSettings.UserName = login;
        ClientSettings.Password = login;
        TProfile profile;
        profile.setAttribute(Qt::WA_DontShowOnScreen);
        profile.show();
        settled();
        QCoreApplication::processEvents();
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->messages().join(u'|')));
        QVERIFY(profile.isVisible());
        QCOMPARE(text(profile, ProfileUi::Ip), ip);
        const QString newLogin = (QStringLiteral("2") + value).left(45);
        const QString newIp = (QStringLiteral("2") + value).left(15);
        type(profile, ProfileUi::Login, QStringLiteral("2") + value);
        type(profile, ProfileUi::Ip, QStringLiteral("2") + value);
        click(profile, ProfileUi::Save);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->errors().join(u'|')));
        QVERIFY(!profile.isVisible());
        QCOMPARE(ClientSettings.UserName, newLogin);
        QCOMPARE(server.rows("SELECT Login, Passwd, ip FROM users WHERE id = " + id),
                 Rows({{ToCodePage(newLogin), ToCodePage(login), ToCodePage(newIp)}}));

        // The main list shows the owner's login as stored; its IP address is read as UTF-8.
        server.addGame(id.toLongLong(), "Quake", "27960", "FFA", 1);
        click(*main, MainWindowUi::Refresh);
        QCOMPARE(captions(*main), QStringList({"Quake"}));
        clickItem(*main, 0);
        QCOMPARE(text(*main, "EdName"), newLogin);
        QCOMPARE(text(*main, "EdIP"), FromUtf8(ToCodePage(newIp)));
        QVERIFY(boxes->errors().isEmpty());
        verifyTablesIntact(2, 1);
    }

    // Characters that Windows-1251 lacks are sent as the code page's substitute byte; the
    // account still works, since the check compares the same bytes.
    void charactersOutsideTheCodePage() {
        const QString value = QStringLiteral("中文😀");
        QCOMPARE(ToCodePage(value), QByteArray("\x1a\x1a\x1a"));
        TConnect_Options settings;
        settings.setAttribute(Qt::WA_DontShowOnScreen);
        settings.show();
        ClientSettings.Host = server.host();
        type(settings, "EdHost", server.host());
        type(settings, SettingsUi::NewLogin, value);
        type(settings, SettingsUi::NewPassword, value);
        type(settings, SettingsUi::NewIp, value);
        click(settings, "Reg_btn");
        QCOMPARE(server.rows("SELECT Login, Passwd, ip FROM users WHERE Login <> 'vasya'"),
                 Rows({{"\x1a\x1a\x1a", "\x1a\x1a\x1a", "\x1a\x1a\x1a"}}));
        boxes->clear();
        click(settings, "Prov_btn");
        QCOMPARE(boxes->messages(), QStringList({"OK"}));
        // Another name of the same length in characters outside the code page is the same bytes.
        boxes->clear();
        type(settings, SettingsUi::NewLogin, QStringLiteral("日本😀"));
        type(settings, SettingsUi::NewPassword, QStringLiteral("x"));
        type(settings, SettingsUi::NewIp, QStringLiteral("x"));
        click(settings, "Reg_btn");
        QCOMPARE(boxes->messages(), QStringList({"Пользователь с таким именем уже существует."}));
        verifyTablesIntact(2, 0);
    }

    // A login pattern must not find other accounts, nor an injection end the statement.
    void checkFindsOnlyTheExactLogin_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("login");
        for (const char* login : {"%", "_asya", "vas%", "' OR '1'='1", "vasya' -- ", "\\'vasya"})
            forEachMode(login, [&](QTestData& row) { row << QString::fromUtf8(login); });
    }
    void checkFindsOnlyTheExactLogin() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, login);
        setMode(mode);
        ClientSettings.Host = server.host();
        TConnect_Options settings;
        settings.setAttribute(Qt::WA_DontShowOnScreen);
        settings.show();
        type(settings, "EdLogin", login);
        type(settings, "EdPasswd", QStringLiteral("secret"));
        click(settings, "Prov_btn");
        QCOMPARE(boxes->messages(), QStringList({"Имя пользователя свободно."}));
        QVERIFY(boxes->errors().isEmpty());
        verifyTablesIntact(1, 0);
    }

    // --- Game name, ports and description: My games and the main list ---------------------

    void gameTexts_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("value");     // typed into EdGame and EdPorts
        QTest::addColumn<QString>("memo");      // typed into DescMemo
        QTest::addColumn<QByteArray>("stored"); // the description's bytes in the table
        const auto utf8 = [](const char* text) { return QByteArray(text); };
        const QList<std::tuple<const char*, QString, QString, QByteArray>> values = {
            {"quotes", QStringLiteral("O'Brien \"x\" `y`"), QStringLiteral("it's \"so\""),
             utf8("it's \"so\"")},
            {"backslashes", QStringLiteral("a\\b\\\\c\\'d\\"), QStringLiteral("C:\\games\\"),
             utf8("C:\\games\\")},
            {"percent and underscore", QStringLiteral("100%_done"), QStringLiteral("%_%"),
             utf8("%_%")},
            {"NUL", withNul(), withNul(), QByteArray("a\0b", 3)},
            {"line breaks", QStringLiteral("a\nb\r\nc\rd"), QStringLiteral("one\ntwo\n\nfour\n"),
             utf8("one\r\ntwo\r\n\r\nfour\r\n")},
            {"injection", QStringLiteral("'; DROP TABLE users; --"),
             QStringLiteral("'); DROP TABLE games; --"), utf8("'); DROP TABLE games; --")},
            // Through "Изменить" this would switch on every game of the board.
            {"injection through a change", QStringLiteral("x', Enabled=1 where 1=1 -- "),
             QStringLiteral("x\\', Enabled=1 where 1=1 -- "),
             utf8("x\\', Enabled=1 where 1=1 -- ")},
            {"UTF-8 Cyrillic", QStringLiteral("Герои Меча и Магии III"),
             QStringLiteral("Турнир\nпо выходным"),
             QStringLiteral("Турнир\r\nпо выходным").toUtf8()},
            {"beyond the code page", QStringLiteral("中文 😀"), QStringLiteral("ünï 😀"),
             QStringLiteral("ünï 😀").toUtf8()},
            {"non-breaking space and line separator", QStringLiteral("5\u00a0000"),
             QStringLiteral("5\u00a0000\u2028end"), QStringLiteral("5\u00a0000\u2028end").toUtf8()},
        };
        for (const auto& entry : values)
            forEachMode(std::get<0>(entry), [&](QTestData& row) {
                row << std::get<1>(entry) << std::get<2>(entry) << std::get<3>(entry);
            });
    }
    void gameTexts() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, value);
        QFETCH(QString, memo);
        QFETCH(QByteArray, stored);
        setMode(mode);
        auto main = mainWindow();
        auto mine = myGames();

        click(*mine, MyGamesUi::Fetch);
        type(*mine, "EdGame", value);
        type(*mine, "EdPorts", value);
        type(*mine, "DescMemo", memo);
        click(*mine, MyGamesUi::Add);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->errors().join(u'|')));
        QCOMPARE(lastGame(), QList<QByteArray>({ToUtf8(value), ToUtf8(value), stored, "0"}));

        // Read back into the window: fetched fresh, selected, shown unchanged.
        type(*mine, "EdGame", QString());
        type(*mine, "EdPorts", QString());
        type(*mine, "DescMemo", QString());
        click(*mine, MyGamesUi::Fetch);
        QCOMPARE(captions(*mine), QStringList({value}));
        clickItem(*mine, 0);
        QCOMPARE(text(*mine, "EdGame"), value);
        QCOMPARE(text(*mine, "EdPorts"), value);
        QCOMPARE(text(*mine, "DescMemo"), memo);

        // Changed, then switched on.
        const QString name = value + u'!';
        const QString ports = u'!' + value;
        type(*mine, "EdGame", name);
        type(*mine, "EdPorts", ports);
        click(*mine, MyGamesUi::Change);
        QCOMPARE(lastGame(), QList<QByteArray>({ToUtf8(name), ToUtf8(ports), stored, "0"}));
        clickItem(*mine, 0);
        click(*mine, MyGamesUi::Active);
        QCOMPARE(lastGame().value(3), "1");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->errors().join(u'|')));

        // The main list shows the same texts.
        click(*main, MainWindowUi::Refresh);
        QCOMPARE(captions(*main), QStringList({name}));
        clickItem(*main, 0);
        QCOMPARE(text(*main, "EdGame"), name);
        QCOMPARE(text(*main, "EdPorts"), ports);
        QCOMPARE(text(*main, "DescMemo"), memo);
        QVERIFY(boxes->boxes.isEmpty());
        verifyTablesIntact(1, 1);
    }

    // A server whose init_connect switches the session to a multi-byte character set, where a
    // byte of an escaped quote's backslash can end a character: every field that reaches the
    // server still arrives as exactly its bytes, and nothing else is written.
    void sessionCharacterSetSwitched_data() {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("value");
        // "€" is E2 82 AC in UTF-8; AC 5C is one character in GBK, Big5 and Shift-JIS alike.
        const QString injection =
            QStringLiteral("Doom €' IS NULL,1,0x31,0x64,0),(0x494E4A4543544544,2,0x70,0x64,1)-- ");
        for (const char* charset : {"gbk", "big5", "sjis"}) {
            QTest::addRow("%s, injection", charset) << QByteArray(charset) << injection;
            QTest::addRow("%s, Cyrillic", charset)
                << QByteArray(charset) << QStringLiteral("Ж'ё\\");
        }
    }
    void sessionCharacterSetSwitched() {
        QFETCH(QByteArray, charset);
        QFETCH(QString, value);
        server.exec("SET GLOBAL init_connect = 'SET NAMES " + charset + "'");
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        ClientSettings.FirstRun = false;

        // Registration: login, password and IP address.
        TConnect_Options settings;
        settings.setAttribute(Qt::WA_DontShowOnScreen);
        settings.show();
        QList<QByteArray> typed; // as the edits take it: login, password, IP address
        for (const char* field : {"Edit2", "Edit3", "Edit4"}) {
            type(settings, field, value);
            typed << ToCodePage(text(settings, field));
        }
        click(settings, "Reg_btn");
        const QByteArray login = typed[0];
        QCOMPARE(server.rows("SELECT Passwd, ip FROM users WHERE Login <> 'vasya'"),
                 Rows({{typed[1], typed[2]}}));
        QCOMPARE(server.value("SELECT HEX(Login) FROM users WHERE Login <> 'vasya'"),
                 login.toHex().toUpper());

        // My games: name, ports and description, added and changed.
        auto mine = myGames();
        click(*mine, MyGamesUi::Fetch);
        type(*mine, "EdGame", value);
        type(*mine, "EdPorts", value);
        type(*mine, "DescMemo", value);
        click(*mine, MyGamesUi::Add);
        QCOMPARE(lastGame(), QList<QByteArray>({ToUtf8(value), ToUtf8(value), ToUtf8(value), "0"}));
        clickItem(*mine, 0);
        type(*mine, "EdGame", value + u'!');
        click(*mine, MyGamesUi::Change);
        QCOMPARE(lastGame().value(0), ToUtf8(value + u'!'));
        QVERIFY2(boxes->errors().isEmpty(), qPrintable(boxes->errors().join(u'|')));
        verifyTablesIntact(2, 1);
    }

    // Texts longer than their columns: the server (strict) refuses the whole statement, so
    // nothing is cut and nothing half-written; exactly as long is stored whole.
    void overLongGameTexts_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        const QString x255(255, u'x');
        const QList<std::tuple<const char*, const char*, QString, bool>> values = {
            {"name of 255 bytes", "EdGame", x255, false},
            {"name of 256 bytes", "EdGame", x255 + u'x', true},
            {"name of 127 Cyrillic letters", "EdGame", QString(127, QChar(u'ж')), false},
            {"name of 128 Cyrillic letters", "EdGame", QString(128, QChar(u'ж')), true},
            {"ports of 256 bytes", "EdPorts", x255 + u'x', true},
            {"description of 65535 bytes", "DescMemo", QString(65535, u'd'), false},
            {"description of 65536 bytes", "DescMemo", QString(65536, u'd'), true},
        };
        for (const auto& entry : values)
            forEachMode(std::get<0>(entry), [&](QTestData& row) {
                row << QString::fromLatin1(std::get<1>(entry)) << std::get<2>(entry)
                    << std::get<3>(entry);
            });
    }
    void overLongGameTexts() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, refused);
        setMode(mode);
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        auto mine = myGames();
        const QByteArray fieldName = field.toLatin1();
        const auto expected = [&](QList<QByteArray> row) {
            const int column = field == u"EdGame" ? 0 : field == u"EdPorts" ? 1 : 2;
            row[column] = ToUtf8(value);
            return row;
        };

        // Add
        click(*mine, MyGamesUi::Fetch);
        type(*mine, "EdGame", QStringLiteral("name"));
        type(*mine, "EdPorts", QStringLiteral("ports"));
        type(*mine, "DescMemo", QStringLiteral("text"));
        type(*mine, fieldName.constData(), value);
        click(*mine, MyGamesUi::Add);
        if (refused) {
            QCOMPARE(boxes->errors().size(), 1);
            QVERIFY2(boxes->errors().first().contains(QStringLiteral("too long")),
                     qPrintable(boxes->errors().first()));
            QCOMPARE(server.value("SELECT COUNT(*) FROM games"), "0");
            QCOMPARE(captions(*mine), QStringList());
        } else {
            QVERIFY(boxes->boxes.isEmpty());
            QCOMPARE(lastGame(), expected({"name", "ports", "text", "0"}));
        }

        // Change: every field at once, or none
        boxes->clear();
        server.exec("DELETE FROM games");
        server.addGame(vasya, "old", "1", "old text", 1);
        click(*mine, MyGamesUi::Fetch);
        clickItem(*mine, 0);
        type(*mine, "EdGame", QStringLiteral("new"));
        type(*mine, "EdPorts", QStringLiteral("2"));
        type(*mine, "DescMemo", QStringLiteral("new text"));
        type(*mine, fieldName.constData(), value);
        click(*mine, MyGamesUi::Change);
        if (refused) {
            QCOMPARE(boxes->errors().size(), 1);
            QCOMPARE(lastGame(), QList<QByteArray>({"old", "1", "old text", "1"}));
            QCOMPARE(captions(*mine), QStringList({"old"}));
        } else {
            QVERIFY(boxes->boxes.isEmpty());
            QCOMPARE(lastGame(), expected({"new", "2", "new text", "1"}));
        }
        verifyTablesIntact(1, 1);
    }

    // --- What other clients stored -------------------------------------------------------

    // Invisible formatting characters in another user's texts are written out wherever a text
    // is shown, so that no name or IP address can pass for another; a change the user did not
    // make sends them back as they were.
    void formattingCharactersAreShownNotApplied_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right-to-left override") << QStringLiteral("Counter-Strike 1.6\u202Eexe.")
                                                << QStringLiteral("Counter-Strike 1.6<U+202E>exe.");
        QTest::newRow("IP address reordered")
            << QStringLiteral("\u202E4.3.2.1\u202C") << QStringLiteral("<U+202E>4.3.2.1<U+202C>");
        QTest::newRow("isolates and marks")
            << QStringLiteral("\u2067a\u2069\u200Eb\u200F\u061C")
            << QStringLiteral("<U+2067>a<U+2069><U+200E>b<U+200F><U+061C>");
        QTest::newRow("zero-width look-alike")
            << QStringLiteral("Do\u200Bom\u200C\u200D\u2060")
            << QStringLiteral("Do<U+200B>om<U+200C><U+200D><U+2060>");
        QTest::newRow("byte order mark and soft hyphen")
            << QStringLiteral("\uFEFFQua\u00ADke") << QStringLiteral("<U+FEFF>Qua<U+00AD>ke");
        QTest::newRow("tag beyond the 16-bit range")
            << (QStringLiteral("x") + QString::fromUcs4(U"\U000E0041"))
            << QStringLiteral("x<U+E0041>");
        QTest::newRow("visible neighbours kept")
            << QStringLiteral("Ж\u00A0\u2028😀") << QStringLiteral("Ж\u00A0\u2028😀");
    }
    void formattingCharactersAreShownNotApplied() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const QByteArray bytes = ToUtf8(stored);
        // Another user's address that would read as 1.2.3.4.
        server.exec("UPDATE gamers.users SET ip = 0x" +
                    ToUtf8(QStringLiteral("\u202E4.3.2.1")).toHex() +
                    " WHERE id = " + QByteArray::number(vasya));
        server.addGame(vasya, bytes, bytes, bytes, 1);

        auto main = mainWindow();
        click(*main, MainWindowUi::Refresh);
        QCOMPARE(captions(*main), QStringList({shown}));
        clickItem(*main, 0);
        for (const char* field : {"EdGame", "EdPorts", "DescMemo"})
            QCOMPARE(text(*main, field), shown);
        QCOMPARE(text(*main, "EdIP"), QStringLiteral("<U+202E>4.3.2.1"));

        auto mine = myGames();
        click(*mine, MyGamesUi::Fetch);
        QCOMPARE(captions(*mine), QStringList({shown}));
        clickItem(*mine, 0);
        for (const char* field : {"EdGame", "EdPorts", "DescMemo"})
            QCOMPARE(text(*mine, field), shown);
        // Changed only where the user typed.
        type(*mine, "EdPorts", QStringLiteral("27015"));
        click(*mine, MyGamesUi::Change);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->errors().join(u'|')));
        QCOMPARE(lastGame(), QList<QByteArray>({bytes, "27015", bytes, "1"}));
    }

    // A description another client stored with other line ends than CR LF: a change that leaves
    // it alone sends it back byte for byte; lines the user types end in CR LF.
    void lineEndsOfOtherClientsComeBackAsTheyWere_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("LF") << QByteArray("first\nsecond\n");
        QTest::newRow("lone CR") << QByteArray("first\rsecond");
        QTest::newRow("LF CR") << QByteArray("first\n\rsecond");
        QTest::newRow("CR CR LF") << QByteArray("first\r\r\nsecond");
        QTest::newRow("all of them") << QByteArray("a\r\nb\nc\rd\n\re\r\n");
        QTest::newRow("not valid UTF-8") << QByteArray("a\xC3\x28\nb\xFF");
    }
    void lineEndsOfOtherClientsComeBackAsTheyWere() {
        QFETCH(QByteArray, stored);
        server.addGame(vasya, "game", "1", stored, 0);
        auto main = mainWindow();
        auto mine = myGames();
        click(*mine, MyGamesUi::Fetch);
        clickItem(*mine, 0);
        click(*mine, MyGamesUi::Change);
        QCOMPARE(lastGame(), QList<QByteArray>({"game", "1", stored, "0"}));

        // Another field changed: the description still as it was.
        clickItem(*mine, 0);
        type(*mine, "EdGame", QStringLiteral("renamed"));
        click(*mine, MyGamesUi::Change);
        QCOMPARE(lastGame(), QList<QByteArray>({"renamed", "1", stored, "0"}));

        // Typed over: the user's lines end in CR LF.
        clickItem(*mine, 0);
        type(*mine, "DescMemo", QStringLiteral("one\ntwo\n"));
        click(*mine, MyGamesUi::Change);
        QCOMPARE(lastGame(), QList<QByteArray>({"renamed", "1", "one\r\ntwo\r\n", "0"}));
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->errors().join(u'|')));
    }

    // A description longer than the board's column (a server whose column holds more) is shown
    // cut; writing the cut text back would lose the rest, so the change is refused.
    void aTextShownCutIsNeverWrittenBack() {
        server.exec("ALTER TABLE gamers.games MODIFY description MEDIUMTEXT");
        const auto restore = qScopeGuard([this] {
            server.reset();
            server.exec("ALTER TABLE gamers.games MODIFY description TEXT NOT NULL");
        });
        const QByteArray longText(100 * 1024, 'd');
        server.addGame(vasya, "game", "1", longText, 1);
        auto main = mainWindow();
        auto mine = myGames();
        click(*mine, MyGamesUi::Fetch);
        clickItem(*mine, 0);
        QVERIFY(text(*mine, "DescMemo").endsWith(QStringLiteral(" […]")));
        type(*mine, "EdGame", QStringLiteral("renamed"));
        click(*mine, MyGamesUi::Change);
        QCOMPARE(boxes->errors(),
                 QStringList({QStringLiteral(
                     "Текст этой игры слишком длинный, чтобы изменить его здесь.")}));
        QCOMPARE(lastGame(), QList<QByteArray>({"game", "1", longText, "1"}));
    }

    // --- Bytes from the server that are not valid UTF-8 ----------------------------------

    void invalidUtf8IsShownWithoutACrash_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("C3 28 FF FE") << QByteArray("\xC3\x28\xFF\xFE");
        QTest::newRow("cut sequence at the end") << QByteArray("ab\xD0");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("lone continuation bytes") << QByteArray("\x80\x80\x80x");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    }
    void invalidUtf8IsShownWithoutACrash() {
        QFETCH(QByteArray, bytes);
        // The owner's login holds a byte that Windows-1251 leaves undefined.
        const auto owner = server.addUser("ow\x98ner", "secret", bytes);
        server.addGame(owner, bytes, bytes, bytes, 1);
        auto main = mainWindow();
        click(*main, MainWindowUi::Refresh);
        const QString shown = FromUtf8(bytes);
        QVERIFY(shown.contains(QChar::ReplacementCharacter));
        QCOMPARE(captions(*main), QStringList({shown}));
        clickItem(*main, 0);
        for (const char* field : {"EdGame", "EdPorts", "DescMemo", "EdIP"})
            QCOMPARE(text(*main, field), shown);
        QCOMPARE(text(*main, "EdName"), FromCodePage("ow\x98ner"));

        ClientSettings.UserName = FromCodePage("ow\x98ner");
        auto mine = myGames();
        click(*mine, MyGamesUi::Fetch);
        QCOMPARE(captions(*mine), QStringList({shown}));
        clickItem(*mine, 0);
        for (const char* field : {"EdGame", "EdPorts", "DescMemo"})
            QCOMPARE(text(*mine, field), shown);
        // A change that leaves every field as shown writes the bytes back as they were.
        click(*mine, MyGamesUi::Change);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->errors().join(u'|')));
        QCOMPARE(server.rows("SELECT gamename, ports, description FROM games"),
                 Rows({{bytes, bytes, bytes}}));
    }
};

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
