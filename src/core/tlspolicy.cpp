// How a connection is encrypted: TLS whenever the server offers it, never less than before.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tlspolicy.h"

#include "core/apperror.h"
#include "core/tlsmemory.h"

#include <errmsg.h>
#include <mysql.h>

namespace {

[[noreturn]] void refuseLessThanBefore(const TDbParams& params, TlsHistory history,
                                       const QString& detail) {
    const QString seen = history == TlsHistory::Verified
                             ? QStringLiteral("its certificate vouched for by an authority")
                             : QStringLiteral("encrypted");
    throw DatabaseError(QStringLiteral("The server %1 has always been reached %2, and this "
                                       "connection would not be: it was not made, since someone "
                                       "on the way may be posing as the server (%3)")
                            .arg(ServerName(params), seen, detail));
}

// A connection as a server that has never encrypted one is reached: checked TLS where a system
// authority vouches for its certificate, else TLS unchecked, else plain where its TLS fails (no
// protocol in common, say). `verified` says whether the certificate was checked. The later
// attempts go to the address the first one reached, so that the name is looked up once.
MYSQL* connectFirstTime(const TDbParams& params, ConnectionWaits& waits, ConnectFailure& failure,
                        bool& verified) {
    verified = true;
    MYSQL* handle = ConnectOnce(params, {}, true, true, waits, failure);
    if (handle != nullptr || failure.code != CR_SSL_CONNECTION_ERROR)
        return handle;
    verified = false;
    const QByteArray address = waits.serverAddress();
    ConnectFailure unchecked;
    handle = ConnectOnce(params, address, true, false, waits, unchecked);
    if (handle != nullptr || unchecked.code != CR_SSL_CONNECTION_ERROR) {
        failure = unchecked;
        return handle;
    }
    // If the plain connection is refused too, the TLS failure is what the user should see.
    ConnectFailure plain;
    return ConnectOnce(params, address, false, false, waits, plain);
}

} // namespace

st_mysql* ConnectWithTls(const TDbParams& params, ConnectionWaits& waits) {
    const TlsHistory history = RememberedTls(params.host, params.port);
    // Whether this connection must be at least as safe as the earlier ones were.
    const bool mustEncrypt = history >= TlsHistory::Encrypted;
    ConnectFailure failure;
    bool verified = history == TlsHistory::Verified;
    MYSQL* handle = history == TlsHistory::Unknown
                        ? connectFirstTime(params, waits, failure, verified)
                        : ConnectOnce(params, {}, true, verified, waits, failure);
    // A server that has only been reached in plain text and now fails its TLS handshake (no
    // protocol in common, say) is reached as before.
    if (handle == nullptr && history == TlsHistory::Plain &&
        failure.code == CR_SSL_CONNECTION_ERROR)
        handle = ConnectOnce(params, waits.serverAddress(), false, false, waits, failure);
    if (handle == nullptr) {
        if (mustEncrypt && failure.code == CR_SSL_CONNECTION_ERROR)
            refuseLessThanBefore(params, history, failure.message);
        throw DatabaseError(failure.message);
    }
    const bool encrypted = mysql_get_ssl_cipher(handle) != nullptr;
    if (mustEncrypt && !encrypted) {
        // The server's greeting no longer offers TLS: nothing but the login has gone out, and
        // that only as the shared account's scrambled password.
        ShutDownSocket(handle);
        mysql_close(handle);
        refuseLessThanBefore(params, history, QStringLiteral("the server offered no TLS"));
    }
    RememberTls(params.host, params.port,
                !encrypted ? TlsHistory::Plain
                : verified ? TlsHistory::Verified
                           : TlsHistory::Encrypted);
    return handle;
}
