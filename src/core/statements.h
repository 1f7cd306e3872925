// The statement catalogue: every statement the client sends, with its values in place.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>

class DbConnection;

// Text values are escaped for the given open connection, whose session has been checked
// (DbConnection::checkSession); building a statement never waits for the server.
namespace Sql {
QByteArray FindUser(const DbConnection& c, const QByteArray& login);
QByteArray ListActiveGames();
QByteArray ListUserGames(std::int64_t userId);
QByteArray AddUser(const DbConnection& c, const QByteArray& login, const QByteArray& password,
                   const QByteArray& ip);
QByteArray UpdateUser(const DbConnection& c, const QByteArray& login, const QByteArray& password,
                      const QByteArray& ip, std::int64_t userId);
QByteArray AddGame(const DbConnection& c, const QByteArray& gameName, std::int64_t userId,
                   const QByteArray& ports, const QByteArray& description);
QByteArray UpdateGame(const DbConnection& c, const QByteArray& gameName, const QByteArray& ports,
                      const QByteArray& description, std::int64_t gameId);
QByteArray DeleteGame(std::int64_t gameId);
QByteArray SetGameEnabled(bool enabled, std::int64_t gameId);
} // namespace Sql
