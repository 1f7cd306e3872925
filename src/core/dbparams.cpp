// Where a connection goes: the host typed in the settings, split into name and port.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dbparams.h"

#include "core/codepage.h"

namespace {

constexpr unsigned ConnectTimeoutSeconds = 10;

// Brackets, then an optional ":port"; a bare IPv6 address (several colons) has no port.
void splitHostPort(const QByteArray& text, TDbParams& params) {
    QByteArray host = text;
    QByteArray port;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close > 0) {
            host = text.mid(1, close - 1);
            if (text.mid(close + 1).startsWith(':'))
                port = text.mid(close + 2);
        }
    } else if (text.count(':') == 1) {
        const qsizetype colon = text.indexOf(':');
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    bool ok = false;
    const uint value = port.toUInt(&ok);
    if (ok && value > 0 && value <= 65535) {
        params.host = host;
        params.port = value;
    } else {
        params.host = port.isEmpty() ? host : text;
    }
}

} // namespace

TDbParams DbParams(const QString& host) {
    TDbParams params;
    splitHostPort(ToCodePage(host), params);
    params.database = "gamers";
    params.user = "gamer";
    params.password = "hdozy";
    params.connectTimeoutSeconds = ConnectTimeoutSeconds;
    return params;
}

QString ServerName(const TDbParams& params) {
    return QString::fromLatin1(params.host) + u':' + QString::number(params.port);
}
