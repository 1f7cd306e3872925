// Where a connection goes: the host typed in the settings, split into name and port, and the
// board's fixed database and account.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// What every connection is opened with. Only the host varies; the rest is fixed.
struct TDbParams {
    QByteArray host;     // name or address, without the port
    unsigned port = 0;   // 0: the server's default port
    QByteArray database; // "gamers"
    QByteArray user;     // the shared account
    QByteArray password;
    // The TCP connect alone; every wait for the server must also see progress (core/operation.h).
    unsigned connectTimeoutSeconds = 0;
};

// The parameters for a host typed as "name", "name:port", "[v6]" or "[v6]:port".
TDbParams DbParams(const QString& host);

// "host:port", as errors name a server.
QString ServerName(const TDbParams& params);
