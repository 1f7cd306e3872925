// The board's operations: the user check, the two game lists, accounts and announcements.
#pragma once

#include "core/database.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// A row of the active games list, decoded for display.
struct cls {
    QString ports;
    QString description; // as stored: lines end in CR LF
    QString ip;
    QString login;
    QString gamename;
};

// A row of the user's own games list, decoded for display.
struct cls2 {
    QString ports;
    QString description; // as stored: lines end in CR LF
    QString ip;
    QString login;
    QString gamename;
    std::int64_t enabled = 0;
    std::int64_t id = 0;
};

// The user's row as the user check reads it.
struct TUserRow {
    std::int64_t id = 0;
    QByteArray password;
    QByteArray ip;
};

// Runs FindUser on an open session; the first row, or nothing when the login is unknown.
// The query is left deactivated.
std::optional<TUserRow> FindUserRow(DbQuery& query, const QByteArray& login);

// Every operation opens the window's own connection to the host, runs its statements and
// closes the connection again, however it ends: one connection per window and per operation.
// A failure throws DatabaseError.
namespace Board {

// A window's own connection and query, and the server its operation goes to.
struct Link {
    DbConnection& connection;
    DbQuery& query;
    QString host;
};

// The user check: whether the login exists, and whether the password matches it exactly.
struct UserCheck {
    enum class Outcome { UnknownUser, WrongPassword, Verified };
    Outcome outcome = Outcome::UnknownUser;
    std::int64_t id = 0; // users.id, when the user exists
    QString ip;          // as the user typed it, when the user exists

    bool verified() const noexcept { return outcome == Outcome::Verified; }
};

UserCheck CheckUser(const Link& link, const QString& login, const QString& password);

// Every active game of every user, appended to `games` row by row, so that what was read before
// a failure is kept. Returns the number of rows read.
int ListActiveGames(const Link& link, std::vector<cls>& games);

// The user's own games, active or not, appended to `games`, after checking the login and
// password. The user's id, or 0 when the check failed (nothing is listed then).
std::int64_t ListUserGames(const Link& link, const QString& login, const QString& password,
                           std::vector<cls2>& games);

enum class Registration { LoginTaken, Registered };
// A new account, when the login is free.
Registration RegisterUser(const Link& link, const QString& login, const QString& password,
                          const QString& ip);

enum class ProfileUpdate { LoginTaken, Updated };
// Writes the account's login, password and IP address. A changed login (letter case included)
// must be free first; the server's collation decides whether the user's own row counts.
ProfileUpdate UpdateProfile(const Link& link, std::int64_t userId, const QString& currentLogin,
                            const QString& login, const QString& password, const QString& ip);

// A game announcement of the user's: the texts as shown (line breaks as LF). A new game is
// always inactive.
void AddGame(const Link& link, std::int64_t userId, const QString& gameName, const QString& ports,
             const QString& description);
void ChangeGame(const Link& link, std::int64_t gameId, const QString& gameName,
                const QString& ports, const QString& description);
void DeleteGame(const Link& link, std::int64_t gameId);
void SetGameEnabled(const Link& link, std::int64_t gameId, bool enabled);

} // namespace Board
