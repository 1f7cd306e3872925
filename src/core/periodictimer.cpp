// The periodic timer, in steps that QTimer can hold.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/periodictimer.h"

#include <algorithm>
#include <limits>

PeriodicTimer::PeriodicTimer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    // A coarse timer may fire up to 5% early; a refresh period is meant to the millisecond.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PeriodicTimer::step);
}

void PeriodicTimer::setInterval(std::uint32_t ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    restart();
}

void PeriodicTimer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    restart();
}

void PeriodicTimer::restart() {
    timer_.stop();
    if (!enabled_ || interval_ == 0)
        return;
    deadline_ = QDeadlineTimer(static_cast<qint64>(interval_), Qt::PreciseTimer);
    step();
}

void PeriodicTimer::step() {
    const qint64 remaining = deadline_.remainingTime();
    if (timer_.isActive() || !enabled_)
        return;
    if (remaining > 0) {
        constexpr qint64 longest = std::numeric_limits<int>::max();
        timer_.start(static_cast<int>(std::min(remaining, longest)));
        return;
    }
    // The period is over: the next one is counted from now, then the tick runs.
    deadline_ = QDeadlineTimer(static_cast<qint64>(interval_), Qt::PreciseTimer);
    timer_.start(static_cast<int>(std::min<qint64>(interval_, std::numeric_limits<int>::max())));
    emit timeout();
}
