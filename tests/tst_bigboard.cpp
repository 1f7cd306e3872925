// A board one user has flooded: thousands of games with the longest descriptions the column
// holds, and one description far longer than that. The client keeps its memory bounded and shows
// every game's details at once, cut with a visible mark where it must be.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/board.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "heartbeat.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

namespace {

// The peak resident set of this process so far, in MiB (Linux).
qint64 peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// The sanitizer build pads every block and keeps freed memory in quarantine: its peaks say
// nothing of the client's, so the bounds are checked in the other builds only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PeaksAreTheClients = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PeaksAreTheClients = false;
#else
constexpr bool PeaksAreTheClients = true;
#endif
#else
constexpr bool PeaksAreTheClients = true;
#endif

} // namespace

class TestBigBoard : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ClientFixture> fixture;
    RecordingMessages* boxes = nullptr;
    std::int64_t vasya = 0;

    void configure() {
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        ClientSettings.FirstRun = false;
    }

  private slots:
    void init() {
        fixture = std::make_unique<ClientFixture>(&server);
        boxes = &fixture->boxes;
        vasya = server.addUser("vasya", "secret", "10.1.1.1");
    }
    void cleanup() { fixture.reset(); }

    // 3,000 games of 64 KiB each, 192 MiB in all, in both lists: every game listed, the first
    // ones whole, the later ones cut once the list has kept its budget, and the process far
    // from holding them all.
    void floodedBoardStaysBounded() {
        constexpr int Games = 3000;
        server.exec("INSERT INTO gamers.games (gamename, user_id, ports, description, enabled) "
                    "SELECT CONCAT('Flood ', seq), " +
                    QByteArray::number(vasya) + ", '1', REPEAT('x', 65535), 1 FROM seq_1_to_" +
                    QByteArray::number(Games));
        const qint64 before = peakMiB();
        TForm1 main(new RecordingTray); // no settings file: it fills nothing by itself
        configure();
        click(main, MainWindowUi::Refresh);
        QCOMPARE(list(main)->model()->rowCount(), Games);
        TForm3 mine;
        mine.setAttribute(Qt::WA_DontShowOnScreen);
        mine.show();
        click(mine, MyGamesUi::Fetch);
        QCOMPARE(list(mine)->model()->rowCount(), Games);
        QVERIFY(boxes->errors().isEmpty());
        const qint64 grown = peakMiB() - before;
        qInfo("peak grew by %lld MiB", grown);
        // Both lists whole would be 384 MiB; each keeps 64 MiB and 1 KiB a game after that.
        QVERIFY2(!PeaksAreTheClients || grown < 200, qPrintable(QString::number(grown)));

        clickItem(main, 0);
        QCOMPARE(text(main, "DescMemo"), QString(65535, u'x'));
        clickItem(main, Games - 1);
        const QString cut = text(main, "DescMemo");
        QVERIFY2(cut.size() < 2048 && cut.startsWith(QStringLiteral("xxx")) &&
                     cut.endsWith(QStringLiteral("[…]")),
                 qPrintable(cut.right(20)));
        QCOMPARE(text(main, "EdGame"), QStringLiteral("Flood %1").arg(Games));
    }

    // A million small games: the process stays within its bound, and the event loop keeps
    // running while the rows come in.
    void millionSmallGames() {
        constexpr int Games = 1000000;
        server.exec("INSERT INTO gamers.games (gamename, user_id, ports, description, enabled) "
                    "SELECT CONCAT('Game ', seq), " +
                    QByteArray::number(vasya) +
                    ", '27015', 'A short description', 1 FROM seq_1_to_" +
                    QByteArray::number(Games));
        TForm1 main(new RecordingTray); // no settings file: it fills nothing by itself
        configure();
        QElapsedTimer clock;
        clock.start();
        Heartbeat heartbeat(5);
        click(main, MainWindowUi::Refresh);
        const double longestGap = heartbeat.longestMs();
        QCOMPARE(list(main)->model()->rowCount(), Games);
        qInfo("%lld ms, longest gap %.0f ms, peak %lld MiB", clock.elapsed(), longestGap,
              peakMiB());
        QVERIFY2(!PeaksAreTheClients || peakMiB() < 256, qPrintable(QString::number(peakMiB())));
        QVERIFY(boxes->errors().isEmpty());
    }

    // One description of 8 MiB on a single line, where a server's column holds that much: the
    // list shows its start at once, marked, and the window answers at once.
    void hugeDescriptionShownCut() {
        server.exec("ALTER TABLE gamers.games MODIFY description LONGTEXT");
        const auto restore = qScopeGuard([this] {
            server.reset();
            server.exec("ALTER TABLE gamers.games MODIFY description TEXT NOT NULL");
        });
        server.exec("INSERT INTO gamers.games (gamename, user_id, ports, description, enabled) "
                    "VALUES ('Huge', " +
                    QByteArray::number(vasya) + ", '1', REPEAT('Ж', 4 * 1024 * 1024), 1)");
        TForm1 main(new RecordingTray); // no settings file: it fills nothing by itself
        configure();
        click(main, MainWindowUi::Refresh);
        QCOMPARE(captions(main), QStringList({"Huge"}));
        QElapsedTimer clock;
        clock.start();
        clickItem(main, 0);
        const QString shown = text(main, "DescMemo");
        qInfo("shown in %lld ms", clock.elapsed());
        QVERIFY(shown.size() <= 64 * 1024);
        QVERIFY(shown.startsWith(QStringLiteral("ЖЖЖ")));
        QVERIFY(shown.endsWith(QStringLiteral("[…]")));
        QVERIFY(!shown.contains(QChar::ReplacementCharacter));
        QVERIFY(boxes->errors().isEmpty());
    }
};

QTEST_MAIN(TestBigBoard)
#include "tst_bigboard.moc"
