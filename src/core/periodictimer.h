// A periodic timer whose interval is any unsigned 32-bit number of milliseconds.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>

// QTimer holds at most 2^31-1 ms (about 24.8 days); the refresh period read from the settings
// file may be up to 2^32-1. Longer periods are waited for in steps, so that they neither fire
// early nor spin. An interval of 0 never fires.
class PeriodicTimer : public QObject {
    Q_OBJECT
  public:
    explicit PeriodicTimer(QObject* parent = nullptr);

    std::uint32_t interval() const noexcept { return interval_; }
    bool enabled() const noexcept { return enabled_; }
    // The countdown starts afresh when the interval changes; the same value changes nothing.
    void setInterval(std::uint32_t ms);
    // Enabling a running timer changes nothing; enabling a stopped one starts a full period.
    void setEnabled(bool on);
    // Whether a countdown is running (enabled with a non-zero interval).
    bool counting() const noexcept { return timer_.isActive(); }

  signals:
    void timeout();

  private:
    void restart();
    void step();

    QTimer timer_;
    QDeadlineTimer deadline_;
    std::uint32_t interval_ = 0;
    bool enabled_ = false;
};
