// Server names looked up through a slow or a dead name server (run in a network namespace of its
// own by dns/run_in_namespace.sh): the windows keep running meanwhile, each connection looks its
// name up once, and a name that never resolves fails with the connector's own message.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "heartbeat.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <memory>

namespace {

constexpr int HeartbeatMs = 5;

// The questions for an address the name server was asked for `name`.
int questionsFor(const QString& name) {
    QFile questions(qEnvironmentVariable("KV_NAME_QUESTIONS"));
    if (!questions.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray& line : questions.readAll().split('\n'))
        count += line == name.toLatin1() ? 1 : 0;
    return count;
}

} // namespace

class TestNameService : public QObject {
    Q_OBJECT
    std::unique_ptr<PrivateServer> database;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<ClientFixture> fixture;
    QString port;

  private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("KV_NAME_QUESTIONS"))
            QSKIP("needs the name server of dns/run_in_namespace.sh");
        // The test run's own server is outside this network namespace: one of its own here.
        database = std::make_unique<PrivateServer>(QStringLiteral("namesdb"));
        server = std::make_unique<TestServer>(database->dir());
        port = server->host().section(u':', 1);
    }
    void cleanupTestCase() {
        server.reset();
        database.reset();
    }
    void init() {
        fixture = std::make_unique<ClientFixture>(server.get());
        const auto vasya = server->addUser("vasya", "secret");
        server->addGame(vasya, "Quake", "27960", "FFA", 1);
    }
    void cleanup() { fixture.reset(); }

    // The name is known after two seconds: the main window is there at once, its list comes once
    // the name is known, and the first connection, which tries TLS before plain text, looked the
    // name up once.
    void aSlowNameServerLeavesTheWindowsRunning() {
        WriteSettingsFile(QStringLiteral("slow.kv.test:") + port, QStringLiteral("vasya"),
                          QStringLiteral("secret"));
        const int before = questionsFor(QStringLiteral("slow.kv.test"));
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
        qInfo("first fill after %lld ms, %d heartbeats", took, heartbeat.beats());
        QVERIFY2(fixture->boxes.errors().isEmpty(), qPrintable(fixture->boxes.errors().join(u'|')));
        QCOMPARE(captions(main), QStringList({"Quake"}));
        QVERIFY2(took >= 2000, qPrintable(QString::number(took)));
        QVERIFY2(heartbeat.keptBeating(took), qPrintable(QString::number(heartbeat.beats())));
        QCOMPARE(questionsFor(QStringLiteral("slow.kv.test")) - before, 1);
    }

    // A name server that never answers: "Проверить" fails with the connector's own message once
    // the lookup gives up, and the dialog keeps running meanwhile.
    void aDeadNameServerFailsTheCheck() {
        TConnect_Options settings;
        settings.setAttribute(Qt::WA_DontShowOnScreen);
        settings.show();
        type(settings, SettingsUi::Host, QStringLiteral("dead.kv.test:") + port);
        type(settings, SettingsUi::Login, QStringLiteral("vasya"));
        type(settings, SettingsUi::Password, QStringLiteral("secret"));
        Heartbeat heartbeat(HeartbeatMs);
        QElapsedTimer clock;
        clock.start();
        click(settings, SettingsUi::Check);
        const qint64 took = clock.elapsed();
        qInfo("failed after %lld ms, %d heartbeats", took, heartbeat.beats());
        QCOMPARE(fixture->boxes.errors().size(), 1);
        QVERIFY2(fixture->boxes.errors().first().contains(QStringLiteral("dead.kv.test")),
                 qPrintable(fixture->boxes.errors().first()));
        QVERIFY(fixture->boxes.messages().isEmpty());
        QVERIFY2(heartbeat.keptBeating(took), qPrintable(QString::number(heartbeat.beats())));
        QVERIFY(!isEnabled(settings, SettingsUi::Ok));
    }
};

QTEST_MAIN(TestNameService)
#include "tst_nameservice.moc"
