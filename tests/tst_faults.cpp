// The server out of reach: at start-up, stopped in the middle of a session and started again
// (seen from all four windows), and for a while; a server that stalls, and one whose error holds
// HTML; and a long session that must leave no connection and no memory behind.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/codepage.h"
#include "core/periodictimer.h"
#include "core/settingsfile.h"
#include "core/tlsmemory.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"
#include "gui/wiring.h"
#include "standinserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

using Rows = QList<QList<QByteArray>>;

// "Добавить", "Удалить", "Изменить", "Активна" of My games.
QList<bool> gameControls(QWidget& window) {
    QList<bool> out;
    for (const char* name : {"Button2", "Button3", "Button4", "CheckBox1"})
        out << isEnabled(window, name);
    return out;
}

bool sameSettings(const TClientSettings& a, const TClientSettings& b) {
    return a.Host == b.Host && a.UserName == b.UserName && a.Password == b.Password &&
           a.Interval == b.Interval && a.Notify == b.Notify && a.FirstRun == b.FirstRun;
}

// The resident set of this process, in kB.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

constexpr bool UnderAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

QtMessageHandler defaultHandler = nullptr;
void dropRaiseWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text != QLatin1String("This plugin does not support raise()"))
        defaultHandler(type, context, text);
}

// A message box the application really showed: its text and how its label renders it.
struct ShownBox {
    QString text;
    Qt::TextFormat format;
};

// Runs `action` with the real message boxes, each closed as soon as it is open; the recorder
// takes over again afterwards.
QList<ShownBox> withRealBoxes(RecordingMessages& recorder, const std::function<void()>& action) {
    QList<ShownBox> shown;
    SetMessageBoxes(nullptr);
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label != nullptr)
            shown.append({label->text(), label->textFormat()});
        box->done(QMessageBox::Ok);
    });
    closer.start();
    action();
    SetMessageBoxes(&recorder);
    return shown;
}

// One operation of one window, as the test drives it.
struct Operation {
    std::function<void()> prepare;     // with the server up: bring the window where a user is
    std::function<void()> run;         // the operation itself
    std::function<void()> checkFailed; // the window after the failure (server down)
    std::function<void()> checkWorked; // the window after running it again (server back)
};

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<PrivateServer> privateServer;
    std::unique_ptr<TestServer> server; // root on the private server; renewed after a restart
    std::unique_ptr<ClientFixture> fixture;
    RecordingMessages* boxes = nullptr;
    RecordingTray* tray = nullptr;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TConnect_Options> options;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TProfile> profile;
    QMap<QString, Operation> operations;
    TClientSettings configured;
    std::int64_t vasya = 0;

    void stopServer() {
        server.reset();
        privateServer->stop();
    }
    void resumeServer() {
        privateServer->resume();
        server = std::make_unique<TestServer>(privateServer->dir());
    }
    // vasya with an active and an inactive game.
    void sampleData() {
        server->reset();
        vasya = server->addUser("vasya", "secret", "10.1.1.1");
        server->addGame(vasya, "Quake", "27960", "FFA", 1);
        server->addGame(vasya, "Doom", "666", "coop", 0);
    }
    Rows tables() {
        return server->rows("SELECT id, Login, Passwd, ip FROM users ORDER BY id") +
               server->rows("SELECT id, gamename, user_id, ports, description, enabled "
                            "FROM games ORDER BY id");
    }
    Rows games() {
        return server->rows("SELECT gamename, ports, description, enabled FROM games ORDER BY id");
    }
    void showMyGamesWithQuakeSelected() {
        form1->MyGames_BTNClick();
        click(*form3, "Button1");
        clickItem(*form3, 0);
    }
    void showDoomSelected() {
        form1->MyGames_BTNClick();
        click(*form3, "Button1");
        clickItem(*form3, 1);
    }
    void showProfile() {
        profile->show();
        settled();
        QCoreApplication::processEvents();
    }
    void tick() {
        emit refreshTimer(*form1)->timeout();
        settled();
    }
    void defineOperations();

  private slots:
    void initTestCase() {
        // The offscreen platform says so at every window brought to the front.
        defaultHandler = qInstallMessageHandler(dropRaiseWarnings);
        privateServer = std::make_unique<PrivateServer>(QStringLiteral("faultsdb"));
        server = std::make_unique<TestServer>(privateServer->dir());
        sampleData();
        fixture = std::make_unique<ClientFixture>();
        boxes = &fixture->boxes;
        WriteSettingsFile(server->host());
        // The windows as the program makes them, in its order; they live through every test.
        tray = new RecordingTray;
        form1 = std::make_unique<TForm1>(tray);
        QVERIFY(startFinished(*form1));
        options = std::make_unique<TConnect_Options>();
        form3 = std::make_unique<TForm3>();
        profile = std::make_unique<TProfile>();
        ConnectWindows(*form1, *options, *form3, *profile);
        for (QWidget* w : std::initializer_list<QWidget*>{form1.get(), options.get(), form3.get(),
                                                          profile.get()})
            w->setAttribute(Qt::WA_DontShowOnScreen);
        form1->show();
        QVERIFY(boxes->boxes.isEmpty());
        QCOMPARE(captions(*form1), QStringList({"Quake"}));
        configured = ClientSettings;
        defineOperations();
    }
    void cleanupTestCase() {
        profile.reset();
        form3.reset();
        options.reset();
        form1.reset();
        fixture.reset();
        server.reset();
        privateServer.reset(); // stops the server
    }
    void init() {
        if (!server)
            resumeServer();
        sampleData();
        ClientSettings = configured;
        boxes->clear();
        tray->balloons.clear();
    }
    void cleanup() {
        if (!server)
            resumeServer();
        profile->hide();
        options->hide();
        form3->close();
        if (!form1->windowShown())
            form1->RestoreItemClick();
    }

    void eachOperationFailsOnceAndWorksAgainWhenTheServerIsBack_data() {
        QTest::addColumn<QString>("operation");
        for (const QString& name : operations.keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void eachOperationFailsOnceAndWorksAgainWhenTheServerIsBack() {
        QFETCH(QString, operation);
        const Operation& op = operations[operation];
        op.prepare();
        if (QTest::currentTestFailed())
            return;
        const Rows before = tables();
        boxes->clear();
        stopServer();

        op.run();
        QCOMPARE(boxes->errors().size(), 1);
        QVERIFY2(boxes->messages().isEmpty(), qPrintable(boxes->messages().join(u'|')));
        QVERIFY2(!boxes->errors().first().isEmpty(), "the report says what failed");
        QVERIFY(sameSettings(ClientSettings, configured));
        op.checkFailed();
        if (QTest::currentTestFailed())
            return;

        resumeServer();
        QCOMPARE(tables(), before); // nothing was written, nothing half-written
        boxes->clear();
        op.run();
        QVERIFY2(boxes->errors().isEmpty(), qPrintable(boxes->errors().join(u'|')));
        op.checkWorked();
    }

    // A configured start while the server is out of reach: the report, an empty list, and
    // the window waits for the settings dialog's confirmation.
    void startUpWithTheServerDown() {
        ScratchDir elsewhere;
        WriteSettingsFile(TestServer::deadHost());
        auto* ownTray = new RecordingTray;
        TForm1 w(ownTray);
        QVERIFY(startFinished(w));
        QCOMPARE(boxes->errors().size(), 1);
        QCOMPARE(captions(w), QStringList());
        QVERIFY(!refreshTimer(w)->enabled());
        QVERIFY(!menuItem(w, MainWindowUi::TrayRefresh)->isEnabled());
        QCOMPARE(ownTray->added, QList<int>({1}));
        QVERIFY(!ClientSettings.FirstRun);
    }

    // While a tick's error report is open, further ticks wait: one report, not a pile.
    void anOutageGivesOneOpenErrorReport() {
        ScratchDir elsewhere;
        WriteSettingsFile(server->host());
        TForm1 w(new RecordingTray);
        QVERIFY(startFinished(w));
        ClientSettings.Host = TestServer::deadHost();
        int ticksWhileOpen = 0;
        boxes->whileOpen = [&](const RecordingMessages::Box&) {
            const auto before = boxes->boxes.size();
            QTest::qWait(300); // the report's own event loop; the timer keeps firing
            ticksWhileOpen += static_cast<int>(boxes->boxes.size() - before);
        };
        refreshTimer(w)->setInterval(20);
        QTRY_VERIFY_WITH_TIMEOUT(boxes->boxes.size() >= 2, 5000);
        refreshTimer(w)->setEnabled(false);
        boxes->whileOpen = nullptr;
        QCOMPARE(boxes->mostOpenAtOnce, 1);
        QCOMPARE(ticksWhileOpen, 0);
    }

    // A server's words, and a typed host echoed in them, are shown letter for letter: no
    // heading, no link to click, no image fetched.
    void aServersMessageIsShownAsPlainText_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("html");
        QTest::newRow("error in place of the server's greeting")
            << "server"
            << "<h2>Closed</h2><a href=\"http://login.example.invalid/\">Log in here</a>"
               "<img src=\"http://login.example.invalid/x.png\">";
        // Without "=" or "://", which would make the connector read the host as a connection
        // string.
        QTest::newRow("host typed with tags") << "host"
                                              << "<h2>Closed</h2><b>Log in here</b>";
    }
    void aServersMessageIsShownAsPlainText() {
        QFETCH(QString, source);
        QFETCH(QString, html);
        QVERIFY(Qt::mightBeRichText(html));
        const auto refusing = StandInServer::refusing(html.toUtf8());
        const QList<ShownBox> shown = withRealBoxes(*boxes, [&] {
            if (source == u"server") {
                ClientSettings.Host = refusing->host();
                click(*form1, "SpeedButton1");
            } else {
                options->show();
                type(*options, "EdHost", html);
                click(*options, "Prov_btn");
            }
        });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().format, Qt::PlainText);
        // The server's message comes last (the connector may say before it that it arrived
        // before TLS was set up); the host is quoted in the connector's message.
        const QString expected = source == u"server" ? html + u'.' : u'\'' + html + u'\'';
        QVERIFY2(shown.first().text.contains(expected), qPrintable(shown.first().text));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // A server that stalls after the login fails the operation once its connection has moved too
    // little for a while, in one report, instead of holding the client for ever.
    void aStalledServerFailsTheOperationOnce_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("start-up's fill") << "start-up";
        QTest::newRow("main: Обновить") << "refresh";
        QTest::newRow("My games: Обновить") << "my games";
    }
    void aStalledServerFailsTheOperationOnce() {
        QFETCH(QString, operation);
        constexpr int TimeoutSeconds = 2;
        constexpr int StandInGivesUpSeconds = 20;
        SetProgressLimit({1000, std::chrono::seconds(TimeoutSeconds)});
        const auto restore = qScopeGuard([] { SetProgressLimit(DefaultProgressLimit); });
        const auto port = static_cast<quint16>(server->host().section(u':', 1).toUInt());
        const auto stalling = StandInServer::stallingAfterLogin(port, StandInGivesUpSeconds);
        QElapsedTimer clock;
        if (operation == u"start-up") {
            ScratchDir scratch;
            WriteSettingsFile(stalling->host());
            clock.start();
            TForm1 window(new RecordingTray); // its creation fills the list
            QVERIFY(startFinished(window));
            const qint64 elapsed = clock.elapsed();
            QVERIFY2(elapsed < StandInGivesUpSeconds * 1000 / 2,
                     qPrintable(QString::number(elapsed)));
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.show();
            QCOMPARE(captions(window), QStringList());
            QVERIFY(window.close()); // not frozen: it closes, and saves its settings
        } else {
            ClientSettings.Host = stalling->host();
            clock.start();
            if (operation == u"refresh") {
                click(*form1, "SpeedButton1");
                QCOMPARE(captions(*form1), QStringList());
            } else {
                form1->MyGames_BTNClick();
                click(*form3, "Button1");
                QCOMPARE(captions(*form3), QStringList());
            }
        }
        const qint64 elapsed = clock.elapsed();
        // The client gave up by itself, long before the stand-in would have closed the line.
        QVERIFY2(elapsed >= TimeoutSeconds * 1000 && elapsed < StandInGivesUpSeconds * 1000 / 2,
                 qPrintable(QString::number(elapsed)));
        QCOMPARE(boxes->errors().size(), 1);
        qInfo("\"%s\" after %lld ms", qPrintable(boxes->errors().first()), elapsed);
        QVERIFY2(boxes->errors().first().startsWith(
                     TooLittleProgressText({1000, std::chrono::seconds(TimeoutSeconds)})),
                 qPrintable(boxes->errors().first()));
        QVERIFY(boxes->messages().isEmpty());
    }

    // A reply with fewer columns than the client asked for is a database error in one report,
    // never a read past the row (the sanitizer build would see that).
    void aShortReplyIsAnError() {
        const auto port = static_cast<quint16>(server->host().section(u':', 1).toUInt());
        const auto standIn =
            StandInServer::replacingFirstStatement(port, "SELECT @@SESSION.sql_mode");
        const Rows before = tables();
        options->show();
        type(*options, "EdHost", standIn->host());
        type(*options, "EdLogin", QStringLiteral("vasya"));
        type(*options, "EdPasswd", QStringLiteral("secret"));
        click(*options, "Prov_btn");
        QCOMPARE(boxes->errors().size(), 1);
        QVERIFY2(boxes->errors().first().contains(QStringLiteral("fewer columns")),
                 qPrintable(boxes->errors().first()));
        QVERIFY(boxes->messages().isEmpty());
        QVERIFY(!connectionOpen(*options, "Connex2"));
        QCOMPARE(tables(), before);
        click(*options, "Cancel_BTN");
    }

    // Once a server has encrypted the client's connections, someone on the path who takes TLS
    // away (the flag cleared in the greeting, the handshake answered with an alert) gets a
    // refusal with one report, never a connection in plain text; a server the client has not
    // seen encrypt is reached as it allows, as before.
    void tlsIsNeverTakenAwayFromAServerThatUsedIt_data() {
        QTest::addColumn<int>("tamper");
        QTest::addColumn<bool>("seenEncrypted");
        using Tamper = StandInServer::Tamper;
        QTest::newRow("greeting stripped") << int(Tamper::StripTlsFromGreeting) << true;
        QTest::newRow("handshake failed") << int(Tamper::FailTlsHandshake) << true;
        QTest::newRow("greeting stripped, server not seen before")
            << int(Tamper::StripTlsFromGreeting) << false;
        QTest::newRow("handshake failed, server not seen before")
            << int(Tamper::FailTlsHandshake) << false;
    }
    void tlsIsNeverTakenAwayFromAServerThatUsedIt() {
        QFETCH(int, tamper);
        QFETCH(bool, seenEncrypted);
        QTemporaryDir keys;
        QVERIFY(MakeCertificate(keys));
        SetTlsMemoryFile(keys.filePath(QStringLiteral("tls-servers.ini")));
        PrivateServer tlsServer(QStringLiteral("tlsfaultsdb"), CertificateOptions(keys));
        TestServer root(tlsServer.dir());
        root.addUser("vasya", "secret");
        const auto port = static_cast<quint16>(root.host().section(u':', 1).toUInt());
        const auto path = StandInServer::tampering(port);
        options->show();
        type(*options, "EdHost", path->host());
        type(*options, "EdLogin", QStringLiteral("vasya"));
        type(*options, "EdPasswd", QStringLiteral("secret"));
        if (seenEncrypted) {
            click(*options, "Prov_btn");
            QCOMPARE(boxes->messages(), QStringList({"OK"}));
            boxes->clear();
        }
        path->tamper(static_cast<StandInServer::Tamper>(tamper));
        const int connectionsBefore = path->connections();
        click(*options, "Prov_btn");
        if (seenEncrypted) {
            QVERIFY(boxes->messages().isEmpty());
            QCOMPARE(boxes->errors().size(), 1);
            QVERIFY2(boxes->errors().first().contains(QStringLiteral("always been reached")),
                     qPrintable(boxes->errors().first()));
            // Not tried again in plain text.
            QCOMPARE(path->connections(), connectionsBefore + 1);
        } else {
            QVERIFY2(boxes->errors().isEmpty(), qPrintable(boxes->errors().join(u'|')));
            QCOMPARE(boxes->messages(), QStringList({"OK"}));
        }
        QVERIFY(!connectionOpen(*options, "Connex2"));
        click(*options, "Cancel_BTN");
    }

    // A server without TLS costs a checked TLS attempt once; after that each operation makes
    // one connection, which still takes TLS should the server start offering it.
    void aServerWithoutTlsIsReachedWithOneConnection() {
        QTemporaryDir memory;
        SetTlsMemoryFile(memory.filePath(QStringLiteral("tls-servers.ini")));
        sampleData();
        const auto port = static_cast<quint16>(server->host().section(u':', 1).toUInt());
        const auto path = StandInServer::tampering(port);
        options->show();
        type(*options, "EdHost", path->host());
        type(*options, "EdLogin", QStringLiteral("vasya"));
        type(*options, "EdPasswd", QStringLiteral("secret"));
        for (int check = 0; check < 3; ++check) {
            const int connectionsBefore = path->connections();
            click(*options, "Prov_btn");
            QCOMPARE(boxes->messages(), QStringList({"OK"}));
            boxes->clear();
            if (check > 0)
                QCOMPARE(path->connections(), connectionsBefore + 1);
        }
        click(*options, "Cancel_BTN");
    }

    void aThousandOperationsLeaveNoConnectionAndNoMemoryBehind();
};

void TestFaults::defineOperations() {
    TForm1& main = *form1;
    TConnect_Options& settings = *options;
    TForm3& mine = *form3;
    TProfile& prof = *profile;

    operations[QStringLiteral("main: Обновить")] = {
        [&] {
            click(main, MainWindowUi::Refresh);
            clickItem(main, 0);
            QCOMPARE(text(main, "EdGame"), QStringLiteral("Quake"));
        },
        [&] { click(main, MainWindowUi::Refresh); },
        [&] {
            // The list was emptied before the connect; the details keep the last game.
            QCOMPARE(captions(main), QStringList());
            QCOMPARE(text(main, "EdGame"), QStringLiteral("Quake"));
            QCOMPARE(text(main, "EdPorts"), QStringLiteral("27960"));
            QVERIFY(refreshTimer(main)->enabled());
        },
        [&] { QCOMPARE(captions(main), QStringList({"Quake"})); }};

    operations[QStringLiteral("main: timer tick while hidden")] = {
        [&] {
            main.HideItemClick();
            QVERIFY(!main.windowShown());
        },
        [&] { tick(); },
        [&] {
            QCOMPARE(captions(main), QStringList());
            QVERIFY(tray->balloons.isEmpty());
            // The timer goes on: the next tick tries again.
            QVERIFY(refreshTimer(main)->enabled());
            QCOMPARE(refreshTimer(main)->interval(), 60000u);
        },
        [&] {
            QCOMPARE(captions(main), QStringList({"Quake"}));
            QCOMPARE(tray->balloons.size(), 1);
            QCOMPARE(tray->balloons.first().text, QStringLiteral("Активных игр:1"));
        }};

    operations[QStringLiteral("settings: Проверить")] = {
        [&] {
            settings.show();
            // A change of the password takes "Ok" away until the next successful check.
            type(settings, "EdPasswd", QStringLiteral("secret!"));
            type(settings, "EdPasswd", QStringLiteral("secret"));
            QVERIFY(!isEnabled(settings, "ok_btn"));
        },
        [&] { click(settings, "Prov_btn"); },
        [&] {
            QVERIFY(!isEnabled(settings, "ok_btn"));
            QVERIFY(settings.isVisible());
            QCOMPARE(text(settings, "EdLogin"), QStringLiteral("vasya"));
        },
        [&] {
            QCOMPARE(boxes->messages(), QStringList({"OK"}));
            QVERIFY(isEnabled(settings, "ok_btn"));
        }};

    operations[QStringLiteral("settings: Проверить, Ok available")] = {
        [&] {
            settings.show();
            QVERIFY(isEnabled(settings, "ok_btn"));
        },
        [&] { click(settings, "Prov_btn"); },
        [&] {
            // A failed check takes nothing away.
            QVERIFY(isEnabled(settings, "ok_btn"));
            QVERIFY(!connectionOpen(settings, "Connex2"));
        },
        [&] {
            QCOMPARE(boxes->messages(), QStringList({"OK"}));
            QVERIFY(isEnabled(settings, "ok_btn"));
        }};

    operations[QStringLiteral("settings: Зарегистрироваться")] = {
        [&] {
            settings.show();
            type(settings, SettingsUi::NewLogin, QStringLiteral("petya"));
            type(settings, SettingsUi::NewPassword, QStringLiteral("pw"));
            type(settings, SettingsUi::NewIp, QStringLiteral("10.2.2.2"));
            QVERIFY(isEnabled(settings, "ok_btn"));
        },
        [&] { click(settings, "Reg_btn"); },
        [&] {
            // What was typed stays for the next try.
            QCOMPARE(text(settings, SettingsUi::NewLogin), QStringLiteral("petya"));
            QCOMPARE(text(settings, SettingsUi::NewPassword), QStringLiteral("pw"));
            QCOMPARE(text(settings, SettingsUi::NewIp), QStringLiteral("10.2.2.2"));
            QCOMPARE(text(settings, "EdLogin"), QStringLiteral("vasya"));
            QVERIFY(isEnabled(settings, "ok_btn"));
        },
        [&] {
            QCOMPARE(boxes->messages(), QStringList({"Вы были успешно зарегестрированы."}));
            QCOMPARE(server->rows("SELECT Login, Passwd, ip FROM users WHERE Login = 'petya'"),
                     Rows({{"petya", "pw", "10.2.2.2"}}));
            QCOMPARE(text(settings, "EdLogin"), QStringLiteral("petya"));
            QCOMPARE(text(settings, SettingsUi::NewLogin), QString());
        }};

    operations[QStringLiteral("my games: Получить список")] = {
        [&] {
            showMyGamesWithQuakeSelected();
            QCOMPARE(gameControls(mine), QList<bool>({true, true, true, true}));
        },
        [&] { click(mine, MyGamesUi::Fetch); },
        [&] {
            QCOMPARE(captions(mine), QStringList());
            QCOMPARE(gameControls(mine), QList<bool>({false, false, false, false}));
            QCOMPARE(text(mine, "EdGame"), QStringLiteral("Quake"));
        },
        [&] {
            QCOMPARE(captions(mine), QStringList({"Quake", "Doom"}));
            QCOMPARE(gameControls(mine), QList<bool>({true, false, false, false}));
        }};

    operations[QStringLiteral("my games: Добавить")] = {
        [&] {
            form1->MyGames_BTNClick();
            click(mine, MyGamesUi::Fetch);
            type(mine, "EdGame", QStringLiteral("Heroes"));
            type(mine, "EdPorts", QStringLiteral("2300"));
            type(mine, "DescMemo", QStringLiteral("weekend"));
        },
        [&] { click(mine, MyGamesUi::Add); },
        [&] {
            // The fetch after the write did not run: the list keeps what it showed.
            QCOMPARE(captions(mine), QStringList({"Quake", "Doom"}));
            QCOMPARE(gameControls(mine), QList<bool>({true, false, false, false}));
            QCOMPARE(text(mine, "EdGame"), QStringLiteral("Heroes"));
        },
        [&] {
            QCOMPARE(captions(mine), QStringList({"Quake", "Doom", "Heroes"}));
            QCOMPARE(games().last(), QList<QByteArray>({"Heroes", "2300", "weekend", "0"}));
        }};

    operations[QStringLiteral("my games: Изменить")] = {
        [&] {
            showMyGamesWithQuakeSelected();
            type(mine, "EdGame", QStringLiteral("Quake II"));
        },
        [&] { click(mine, MyGamesUi::Change); },
        [&] {
            QCOMPARE(captions(mine), QStringList({"Quake", "Doom"}));
            QCOMPARE(gameControls(mine), QList<bool>({true, true, true, true}));
            QCOMPARE(text(mine, "EdGame"), QStringLiteral("Quake II"));
        },
        [&] {
            QCOMPARE(captions(mine), QStringList({"Quake II", "Doom"}));
            QCOMPARE(games().first(), QList<QByteArray>({"Quake II", "27960", "FFA", "1"}));
        }};

    operations[QStringLiteral("my games: Удалить")] = {
        [&] { showDoomSelected(); }, [&] { click(mine, MyGamesUi::Delete); },
        [&] {
            QCOMPARE(captions(mine), QStringList({"Quake", "Doom"}));
            QCOMPARE(gameControls(mine), QList<bool>({true, true, true, true}));
        },
        [&] {
            QCOMPARE(captions(mine), QStringList({"Quake"}));
            QCOMPARE(games().size(), 1);
        }};

    operations[QStringLiteral("my games: Активна")] = {
        [&] {
            showDoomSelected();
            QVERIFY(!control<QCheckBox>(mine, MyGamesUi::Active)->isChecked());
        },
        [&] { click(mine, MyGamesUi::Active); },
        [&] {
            // Nothing was written, so the box shows the game's stored state again.
            QVERIFY(!control<QCheckBox>(mine, MyGamesUi::Active)->isChecked());
            QCOMPARE(captions(mine), QStringList({"Quake", "Doom"}));
            QCOMPARE(gameControls(mine), QList<bool>({true, true, true, true}));
        },
        [&] {
            QCOMPARE(games().last(), QList<QByteArray>({"Doom", "666", "coop", "1"}));
            QCOMPARE(gameControls(mine), QList<bool>({true, false, false, false}));
        }};

    operations[QStringLiteral("profile: Load")] = {
        [&] {
            // Shown once with the server up: the IP address is in its field.
            showProfile();
            QCOMPARE(text(prof, ProfileUi::Ip), QStringLiteral("10.1.1.1"));
            prof.hide();
        },
        [&] { showProfile(); },
        [&] {
            // Open, without a verified account: a save writes nothing.
            QVERIFY(prof.isVisible());
            QCOMPARE(text(prof, ProfileUi::Login), QStringLiteral("vasya"));
            QCOMPARE(text(prof, ProfileUi::Ip), QStringLiteral("10.1.1.1"));
            type(prof, ProfileUi::Login, QStringLiteral("petr"));
            type(prof, ProfileUi::Password, QStringLiteral("new-pass"));
            click(prof, ProfileUi::Save);
            QCOMPARE(boxes->messages(), QStringList({"Проверьти настройки подключения."}));
            QVERIFY(sameSettings(ClientSettings, configured));
            QVERIFY(prof.isVisible());
            prof.hide();
        },
        [&] {
            QVERIFY(prof.isVisible());
            QVERIFY(boxes->boxes.isEmpty());
            QCOMPARE(text(prof, ProfileUi::Ip), QStringLiteral("10.1.1.1"));
        }};

    operations[QStringLiteral("profile: Обновить")] = {
        [&] {
            showProfile();
            type(prof, ProfileUi::Password, QStringLiteral("new-secret"));
            type(prof, ProfileUi::Ip, QStringLiteral("10.9.9.9"));
        },
        [&] { click(prof, ProfileUi::Save); },
        [&] {
            QVERIFY(prof.isVisible());
            QCOMPARE(text(prof, ProfileUi::Password), QStringLiteral("new-secret"));
        },
        [&] {
            // Saved without showing the dialog again: the account verified before still holds.
            QVERIFY(!prof.isVisible());
            QCOMPARE(ClientSettings.Password, QStringLiteral("new-secret"));
            QCOMPARE(server->rows("SELECT Login, Passwd, ip FROM users"),
                     Rows({{"vasya", "new-secret", "10.9.9.9"}}));
        }};
}

// Every kind of operation of the four windows, the failing ones too; each entry is one
// handler that talks to the server.
void TestFaults::aThousandOperationsLeaveNoConnectionAndNoMemoryBehind() {
    TForm1& main = *form1;
    TConnect_Options& settings = *options;
    TForm3& mine = *form3;
    TProfile& prof = *profile;
    int registered = 0;
    const auto lastGame = [&] { clickItem(mine, static_cast<int>(captions(mine).size()) - 1); };
    const QList<std::function<void()>> cycle = {
        [&] { click(main, MainWindowUi::Refresh); },
        [&] { tick(); },
        [&] { click(settings, "Prov_btn"); },
        [&] {
            type(settings, "EdPasswd", QStringLiteral("wrong"));
            click(settings, "Prov_btn"); // "Проверьте логин, или пароль."
            type(settings, "EdPasswd", QStringLiteral("secret"));
        },
        [&] {
            type(settings, SettingsUi::NewLogin, QStringLiteral("vasya"));
            type(settings, SettingsUi::NewPassword, QStringLiteral("x"));
            type(settings, SettingsUi::NewIp, QStringLiteral("1.1.1.1"));
            click(settings, "Reg_btn"); // the name is taken
        },
        [&] {
            type(settings, SettingsUi::NewLogin, QStringLiteral("user%1").arg(++registered));
            type(settings, SettingsUi::NewPassword, QStringLiteral("x"));
            type(settings, SettingsUi::NewIp, QStringLiteral("1.1.1.1"));
            click(settings, "Reg_btn");
        },
        [&] { click(mine, MyGamesUi::Fetch); },
        [&] {
            type(mine, "EdGame", QStringLiteral("Game"));
            type(mine, "EdPorts", QStringLiteral("1"));
            type(mine, "DescMemo", QStringLiteral("line\nline"));
            click(mine, MyGamesUi::Add);
        },
        [&] {
            lastGame();
            type(mine, "EdGame", QStringLiteral("Changed"));
            click(mine, MyGamesUi::Change);
        },
        [&] {
            lastGame();
            click(mine, MyGamesUi::Active);
        },
        [&] {
            lastGame();
            click(mine, MyGamesUi::Delete);
        },
        [&] {
            // Refused by the server: longer than the column.
            type(mine, "EdGame", QString(300, u'x'));
            click(mine, MyGamesUi::Add);
        },
        [&] {
            showProfile();
            prof.hide();
        },
        [&] {
            showProfile();
            click(prof, ProfileUi::Save); // the same values again
        },
        [&] {
            ClientSettings.Password = QStringLiteral("wrong");
            showProfile(); // "Проверьти настройки подключения." and it closes
            QCoreApplication::processEvents();
            prof.hide();
            ClientSettings.Password = configured.Password;
        },
        [&] {
            ClientSettings.Password = QStringLiteral("wrong");
            click(mine, MyGamesUi::Fetch); // "Проверьти настройки подключения."
            ClientSettings.Password = configured.Password;
        },
    };
    const int cycleLength = static_cast<int>(cycle.size());
    int done = 0;
    const auto runBatch = [&](int count) {
        for (int i = 0; i < count; ++i)
            cycle[done++ % cycleLength]();
        boxes->clear();
    };
    const auto threadsConnected = [&] { return server->statusCounter("Threads_connected"); };

    settings.show();
    form1->MyGames_BTNClick();
    const std::int64_t connectedBefore = threadsConnected();
    const std::int64_t connectionsBefore = server->statusCounter("Connections");
    QElapsedTimer clock;
    clock.start();

    constexpr int Batch = 200;
    runBatch(Batch); // warm-up: caches, fonts, the allocator's pools
    const qint64 afterWarmUp = residentKb();
    QList<qint64> figures{afterWarmUp};
    while (done < 1000) {
        // The last batch ends with a whole cycle, so that every game added is deleted again.
        runBatch(done + Batch < 1000 ? Batch : Batch + (cycleLength - 1000 % cycleLength));
        figures << residentKb();
    }
    const qint64 elapsedMs = clock.elapsed();

    // Each connection that a handler opened is closed; the server notices a closed one at once,
    // but its count may trail by a moment.
    QTRY_COMPARE_WITH_TIMEOUT(threadsConnected(), connectedBefore, 10000);
    const std::int64_t connections = server->statusCounter("Connections") - connectionsBefore;
    QStringList rss;
    for (qint64 kb : figures)
        rss << QString::number(kb);
    qInfo("%d operations in %lld ms; %lld connections made; Threads_connected %lld before and "
          "after; VmRSS kB after each batch of %d: %s",
          done, static_cast<long long>(elapsedMs), static_cast<long long>(connections),
          static_cast<long long>(connectedBefore), Batch, qPrintable(rss.join(u' ')));
    QVERIFY(connections >= done); // every operation did reach the server
    QCOMPARE(server->value("SELECT COUNT(*) FROM games"), QByteArray("2"));
    QCOMPARE(server->value("SELECT COUNT(*) FROM users"), QByteArray::number(1 + registered));

    // Under AddressSanitizer freed blocks wait in its quarantine, so the resident set grows
    // by design there; LeakSanitizer checks for leaks at exit instead.
    if (!UnderAddressSanitizer) {
        constexpr qint64 ToleranceKb = 2048;
        QVERIFY2(figures.last() - afterWarmUp <= ToleranceKb,
                 qPrintable(QStringLiteral("VmRSS grew from %1 kB to %2 kB")
                                .arg(afterWarmUp)
                                .arg(figures.last())));
    }
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
