// How long the event loop stood still: a timer on the GUI thread and its longest wait.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

// A precise timer every `intervalMs` from its making on: the longest it waited between two of
// its firings is the longest the event loop did not run. It keeps running, so that waiting for
// events always wakes up soon.
class Heartbeat {
  public:
    explicit Heartbeat(int intervalMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { fired(); });
        clock_.start();
        timer_.start();
    }
    // Forgets the gaps and beats so far: longestMs() and beats() count from here.
    void restart() {
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
        beats_ = 0;
    }
    // How often it fired since the making or the last restart(): an event loop that kept running
    // fired it about once an interval, a blocked one hardly at all.
    int beats() const { return beats_; }
    // Whether the event loop ran through the last `tookMs`: a tenth of the beats a free loop
    // gives, far below what even a loaded machine gives, far above what a frozen window gives.
    bool keptBeating(qint64 tookMs) const {
        return beats_ >= 0.1 * static_cast<double>(tookMs) / timer_.interval();
    }
    // The longest gap since the making or the last restart(), the one up to now included.
    double longestMs() {
        beat();
        return static_cast<double>(longest_) / 1e6;
    }

  private:
    void fired() {
        ++beats_;
        beat();
    }
    void beat() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int beats_ = 0;
};
