// The board's operations: the user check, the two game lists, accounts and announcements.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/database.h"

#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The texts of one row as the server sent them, in one block: a list of many games holds little
// more than their bytes, and a text is decoded when it is shown.
template <std::size_t Count> class PackedTexts {
  public:
    PackedTexts() = default;
    explicit PackedTexts(const std::array<QByteArrayView, Count>& texts) {
        qsizetype total = 0;
        for (QByteArrayView text : texts)
            total += text.size();
        bytes_ = QByteArray(total, Qt::Uninitialized);
        qsizetype end = 0;
        for (std::size_t i = 0; i < Count; ++i) {
            std::copy(texts[i].begin(), texts[i].end(), bytes_.data() + end);
            end += texts[i].size();
            if (i + 1 < Count)
                ends_[i] = static_cast<std::uint32_t>(end);
        }
    }

    bool operator==(const PackedTexts&) const = default;

    QByteArrayView text(std::size_t i) const {
        const qsizetype begin = i == 0 ? 0 : ends_[i - 1];
        const qsizetype end = i + 1 < Count ? qsizetype(ends_[i]) : bytes_.size();
        return QByteArrayView(bytes_).sliced(begin, end - begin);
    }

  private:
    QByteArray bytes_;
    std::array<std::uint32_t, Count - 1> ends_{};
};

// How much of a row's texts a list keeps. Any text the board's columns hold (64 KiB) is kept
// whole, until a list has kept its budget; after that a list keeps only the start of each long
// text, so that no board, however many or however long its games, can exhaust the client.
struct TextLimits {
    static constexpr qsizetype WholeTextBytes = qsizetype{64} * 1024;
    static constexpr qsizetype ListBudgetBytes = qsizetype{64} * 1024 * 1024;
    static constexpr qsizetype OverBudgetTextBytes = 1024;
};

// The texts of one list's rows, kept within TextLimits: how much of the next text to keep.
class TextBudget {
  public:
    qsizetype allowance() const {
        return used_ < TextLimits::ListBudgetBytes ? TextLimits::WholeTextBytes
                                                   : TextLimits::OverBudgetTextBytes;
    }
    void spend(qsizetype bytes) { used_ += bytes; }

  private:
    qsizetype used_ = 0;
};

// The five texts every game row carries, as stored (or their start, marked when cut; see
// TextLimits), each decoded for display when read: invisible formatting characters written out
// (see VisibleFormatCharacters). The stored bytes stay at hand, so that what the user did not
// change goes back to the server exactly as it was read.
class GameTexts {
  public:
    enum class Text : std::uint8_t { Ports, Description, Ip, Login, GameName };

    GameTexts() = default;
    GameTexts(QByteArrayView ports, QByteArrayView description, QByteArrayView ip,
              QByteArrayView login, QByteArrayView gamename, TextBudget* budget = nullptr);

    QString ports() const;
    QString description() const; // as stored: lines end in CR LF
    QString login() const;
    QString gamename() const;
    // Whether a text was too long to keep whole; it then ends in a visible mark.
    bool cut() const noexcept { return cut_ != 0; }
    bool cut(Text text) const noexcept { return (cut_ & bit(text)) != 0; }
    // The bytes read from the server (only their start, when cut).
    QByteArrayView stored(Text text) const { return texts_.text(static_cast<std::size_t>(text)); }
    // The same texts, as read.
    bool operator==(const GameTexts&) const = default;

  protected:
    // The text decoded by `decode`, with the mark when it was cut.
    QString shown(Text text, QString (*decode)(QByteArrayView)) const;

  private:
    static constexpr std::uint8_t bit(Text text) noexcept {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(text));
    }

    PackedTexts<5> texts_;
    std::uint8_t cut_ = 0; // bit i: text i was cut
};

// A row of the active games list.
class cls : public GameTexts {
  public:
    using GameTexts::GameTexts;
    QString ip() const; // decoded as UTF-8, like the game's own texts
};

// A row of the user's own games list, with the game's state and id.
class cls2 : public GameTexts {
  public:
    cls2() = default;
    cls2(QByteArrayView ports, QByteArrayView description, QByteArrayView ip, QByteArrayView login,
         QByteArrayView gamename, std::int64_t enabledState, std::int64_t gameId,
         TextBudget* budget = nullptr)
        : GameTexts(ports, description, ip, login, gamename, budget), enabled(enabledState),
          id(gameId) {}

    QString ip() const; // in the code page, as the user typed it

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

// A game's three texts as its fields in My games hold them.
struct GameFields {
    QString gameName;
    QString ports;
    QString description; // line breaks as LF

    bool operator==(const GameFields&) const = default;
};

// Writes the user's change of `game`. A text whose field still holds what it showed when the game
// was selected (`shown`) goes back as the bytes that were read, so that another client's line
// ends, bytes that are not valid UTF-8 and formatting characters survive a change the user did
// not make; a changed text is sent as typed, its lines ending in CR LF. A text that was too long
// to keep whole cannot be changed here: AppError, and nothing is written.
void ChangeGame(const Link& link, const cls2& game, const GameFields& shown,
                const GameFields& typed);
void DeleteGame(const Link& link, std::int64_t gameId);
void SetGameEnabled(const Link& link, std::int64_t gameId, bool enabled);

} // namespace Board
