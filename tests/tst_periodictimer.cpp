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

    // Confirming settings with an unchanged period must not postpone the next tick.
    void sameIntervalKeepsTheCountdown() {
        PeriodicTimer timer;
        QSignalSpy ticks(&timer, &PeriodicTimer::timeout);
        QElapsedTimer clock;
        timer.setInterval(1000);
        timer.setEnabled(true);
        clock.start();
        QTest::qWait(700);
        timer.setInterval(1000);
        timer.setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), 1, 3000);
        // Kept: about 1000 ms from the start; started again it would be about 1700.
        QVERIFY2(clock.elapsed() < 1500, "the countdown started again");
    }

    void changedIntervalStartsAfresh() {
        PeriodicTimer timer;
        QSignalSpy ticks(&timer, &PeriodicTimer::timeout);
        QElapsedTimer clock;
        timer.setInterval(300);
        timer.setEnabled(true);
        QTest::qWait(200);
        clock.start();
        timer.setInterval(301);
        QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), 1, 2000);
        QVERIFY2(clock.elapsed() >= 290, "the old countdown went on");
    }
};

QTEST_GUILESS_MAIN(TestPeriodicTimer)
#include "tst_periodictimer.moc"
