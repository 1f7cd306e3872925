// Whether a StatusNotifierItem watcher that holds its name on the session bus answers at all.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Qt's tray asks the desktop's StatusNotifierWatcher about its host with blocking calls of D-Bus's
// default 25 seconds: a watcher that holds its name but never answers (a hung panel) would freeze
// the client that long at start. Asked first with this much time, such a watcher counts as no
// notification area, and Qt's tray is never asked.
inline constexpr int StatusNotifierWatcherTimeoutMs = 1000;

// False only when a watcher holds its name on the bus (the session bus, or the one at
// `busAddress`) and leaves a question unanswered for `timeoutMs`; true where there is no watcher
// (Qt then looks for an XEmbed tray), where the environment names no session bus and where the
// platform has no D-Bus.
bool StatusNotifierWatcherAnswers(const QString& busAddress = {},
                                  int timeoutMs = StatusNotifierWatcherTimeoutMs);
