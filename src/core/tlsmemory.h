// Which servers have spoken TLS to this user's client: a later connection to them never goes
// without it.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// What the client has seen of a server (host and port) so far. Once a server has encrypted a
// connection, one that is not encrypted is someone on the way taking TLS away, as browsers treat
// a site that has used HTTPS; once a system authority has vouched for its certificate, one it
// does not vouch for is someone posing as the server. A server that offered no TLS is reached
// with one attempt that takes TLS when offered, instead of trying a checked TLS connection
// first every time.
enum class TlsHistory { Unknown, Plain, Encrypted, Verified };

TlsHistory RememberedTls(const QByteArray& host, unsigned port);
// Raises what is remembered of the server to `seen`; never lowers it.
void RememberTls(const QByteArray& host, unsigned port, TlsHistory seen);

// The file that keeps it: per user, beside the user's other settings of the client
// (QStandardPaths' application configuration folder), never in the settings file the client
// shares with other clients. Tests point it elsewhere.
QString TlsMemoryFile();
void SetTlsMemoryFile(const QString& path);
