// The statement catalogue: every statement the client sends, each line ending in CR LF.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/statements.h"

#include "core/database.h"

namespace {

// Builds each statement as bytes: text values pass through the open connection's escape and are
// put between single quotes, numbers are written as decimal integers, and every line ends in CR
// LF. The two game lists share one join of games with their users' rows; a user's own list also
// selects the game's id, which UpdateGame, DeleteGame and SetGameEnabled take back.
QByteArray quoted(const DbConnection& c, const QByteArray& value) {
    return '\'' + c.escape(value) + '\'';
}

const QByteArray CrLf("\r\n");

// The cast to qlonglong picks one QByteArray::number overload whatever type std::int64_t is on the
// platform.
QByteArray number(std::int64_t value) {
    return QByteArray::number(static_cast<qlonglong>(value));
}

// `extraColumn` is put straight after "Games.enabled", so it must begin with its own comma, as ",
// Games.id" does; `condition` goes in as it stands, unescaped, so callers pass only fixed text and
// numbers.
QByteArray listGames(const char* extraColumn, const QByteArray& condition) {
    return "SELECT Games.gamename, Users.ip, Games.ports, Games.description," + CrLf +
           "Users.login, Games.enabled" + extraColumn + CrLf + "FROM " + CrLf + "gamers.games " +
           CrLf + "INNER JOIN gamers.users " + CrLf + "ON  Games.user_id = Users.id" + CrLf +
           "WHERE  " + condition + CrLf;
}

} // namespace

namespace Sql {

QByteArray FindUser(const DbConnection& c, const QByteArray& login) {
    return "SELECT * FROM users Where Login = " + quoted(c, login) + CrLf;
}

QByteArray ListActiveGames() {
    return listGames("", "Games.enabled = 1");
}

// For user 42 the condition reads "Users.id = 42".
QByteArray ListUserGames(std::int64_t userId) {
    return listGames(", Games.id", "Users.id = " + number(userId));
}

QByteArray AddUser(const DbConnection& c, const QByteArray& login, const QByteArray& password,
                   const QByteArray& ip) {
    return "INSERT INTO users (Login,Passwd,ip) Values(" + quoted(c, login) + ',' +
           quoted(c, password) + ',' + quoted(c, ip) + ')' + CrLf;
}

QByteArray UpdateUser(const DbConnection& c, const QByteArray& login, const QByteArray& password,
                      const QByteArray& ip, std::int64_t userId) {
    return "UPDATE users Set Login = " + quoted(c, login) + ",Passwd = " + quoted(c, password) +
           ", IP = " + quoted(c, ip) + " Where id = " + number(userId) + CrLf;
}

QByteArray AddGame(const DbConnection& c, const QByteArray& gameName, std::int64_t userId,
                   const QByteArray& ports, const QByteArray& description) {
    // A new game is stored with Enabled 0, so ListActiveGames leaves it out until
    // SetGameEnabled(true, id) is sent.
    return "INSERT INTO GAMES (GameName,User_Id,Ports,Description,Enabled) Values(" +
           quoted(c, gameName) + ',' + number(userId) + ',' + quoted(c, ports) + ',' +
           quoted(c, description) + ",0)" + CrLf;
}

QByteArray UpdateGame(const DbConnection& c, const QByteArray& gameName, const QByteArray& ports,
                      const QByteArray& description, std::int64_t gameId) {
    return "update Games SET GameName=" + quoted(c, gameName) + " , Ports=" + quoted(c, ports) +
           " , Description=" + quoted(c, description) + " where Games.Id=" + number(gameId) + CrLf;
}

QByteArray DeleteGame(std::int64_t gameId) {
    return "DELETE FROM Games where Games.Id=" + number(gameId) + CrLf;
}

QByteArray SetGameEnabled(bool enabled, std::int64_t gameId) {
    // The first operand must be a QByteArray: a string literal plus a char would be pointer
    // arithmetic, not concatenation.
    return QByteArray("Update Games Set Enabled = ") + (enabled ? '1' : '0') +
           " where id = " + number(gameId) + CrLf;
}

} // namespace Sql
