// The refresh timer: zero never ticks, long periods wait without spinning, re-timing rules.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/periodictimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <limits>

class TestPeriodicTimer : public QObject {
    Q_OBJECT

  private slots:
    void zeroNeverTicks() {
        PeriodicTimer timer;
        QSignalSpy ticks(&timer, &PeriodicTimer::timeout);
        timer.setInterval(0);
        timer.setEnabled(true);
        QVERIFY(!timer.counting());
        QTest::qWait(50);
        QCOMPARE(ticks.count(), 0);
    }

    void ticksRepeatedly() {
        PeriodicTimer timer;
        QSignalSpy ticks(&timer, &PeriodicTimer::timeout);
        timer.setInterval(10);
        timer.setEnabled(true);
        QTRY_VERIFY(ticks.count() >= 3);
        timer.setEnabled(false);
        const auto seen = ticks.count();
        QTest::qWait(50);
        QCOMPARE(ticks.count(), seen);
    }

    // Beyond what QTimer holds (2^31-1 ms): armed, and quiet instead of firing at once.
    void longestPeriodsWait_data() {
        QTest::addColumn<uint>("interval");
        QTest::newRow("2^31") << 2147483648u;
        QTest::newRow("2^32-1") << std::numeric_limits<std::uint32_t>::max();
    }
    void longestPeriodsWait() {
        QFETCH(uint, interval);
        PeriodicTimer timer;
        QSignalSpy ticks(&timer, &PeriodicTimer::timeout);
        timer.setInterval(interval);
        timer.setEnabled(true);
        QVERIFY(timer.counting());
        QTest::qWait(100);
        QCOMPARE(ticks.count(), 0);
    }

    // Confirming settings with an unchanged period must not postpone the next tick: it comes
    // before a countdown started again at the confirmation could end. Only a tick held up for
    // longer than the wait before the confirmation (1.5 s) could make this fail.
    void sameIntervalKeepsTheCountdown() {
        constexpr int period = 3000;
        PeriodicTimer timer;
        QElapsedTimer clock;
        qint64 tickedAt = -1;
        connect(&timer, &PeriodicTimer::timeout, this, [&] {
            if (tickedAt < 0)
                tickedAt = clock.elapsed();
        });
        timer.setInterval(period);
        timer.setEnabled(true);
        clock.start();
        QTest::qWait(period / 2);
        const qint64 confirmedAt = clock.elapsed();
        timer.setInterval(period);
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(tickedAt >= 0, 4 * period);
        QVERIFY2(tickedAt < confirmedAt + period,
                 qPrintable(QStringLiteral("confirmed at %1 ms, first tick at %2 ms: the countdown "
                                           "started again")
                                .arg(confirmedAt)
                                .arg(tickedAt)));
    }

    // A new period starts a new countdown: no tick before the new period has passed since the
    // change. Delays only make a tick later, so a loaded machine cannot fail this; the old
    // countdown would have ended about 2.8 s after the change.
    void changedIntervalStartsAfresh() {
        PeriodicTimer timer;
        QElapsedTimer clock;
        qint64 tickedAt = -1;
        connect(&timer, &PeriodicTimer::timeout, this, [&] {
            if (tickedAt < 0)
                tickedAt = clock.elapsed();
        });
        timer.setInterval(3000);
        timer.setEnabled(true);
        clock.start();
        QTest::qWait(200);
        const qint64 changedAt = clock.elapsed();
        QVERIFY2(tickedAt < 0, "the wait before the change outlasted the whole first period");
        timer.setInterval(3001);
        QTRY_VERIFY_WITH_TIMEOUT(tickedAt >= 0, 10000);
        QVERIFY2(tickedAt - changedAt >= 3000,
                 qPrintable(QStringLiteral("changed at %1 ms, ticked at %2 ms: the old countdown "
                                           "went on")
                                .arg(changedAt)
                                .arg(tickedAt)));
    }
};

QTEST_GUILESS_MAIN(TestPeriodicTimer)
#include "tst_periodictimer.moc"
