// The board's operations, each on the calling window's own connection.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/board.h"

#include "core/apperror.h"
#include "core/codepage.h"
#include "core/displaytext.h"

namespace {

// The start of `text` within `limit` bytes, not ending inside a UTF-8 sequence.
QByteArrayView keptPart(QByteArrayView text, qsizetype limit) {
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    for (int back = 0; back < 3 && end > 0 && (static_cast<quint8>(text[end]) & 0xC0) == 0x80;
         ++back)
        --end;
    return text.first(end);
}

QString fromUtf8(QByteArrayView bytes) {
    return FromUtf8(bytes);
}
QString fromCodePage(QByteArrayView bytes) {
    return FromCodePage(bytes);
}

// Ends a text that was cut, on a line of its own where the text has lines.
const QString CutMark = QStringLiteral(" […]");

} // namespace

GameTexts::GameTexts(QByteArrayView ports, QByteArrayView description, QByteArrayView ip,
                     QByteArrayView login, QByteArrayView gamename, TextBudget* budget) {
    std::array<QByteArrayView, 5> texts{ports, description, ip, login, gamename};
    if (budget != nullptr) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const QByteArrayView kept = keptPart(texts[i], budget->allowance());
            if (kept.size() < texts[i].size())
                cut_ |= static_cast<std::uint8_t>(1u << i);
            texts[i] = kept;
            budget->spend(kept.size());
        }
    }
    texts_ = PackedTexts<5>(texts);
}

QString GameTexts::shown(Text which, QString (*decode)(QByteArrayView)) const {
    QString text = VisibleFormatCharacters(decode(stored(which)));
    if (cut(which))
        text += CutMark;
    return text;
}

// The game's own texts are UTF-8; the login is in the code page. The main list shows the owner's
// IP address decoded as UTF-8, like the game's own texts; My games in the code page.
QString GameTexts::ports() const {
    return shown(Text::Ports, fromUtf8);
}
QString GameTexts::description() const {
    return shown(Text::Description, fromUtf8);
}
QString GameTexts::login() const {
    return shown(Text::Login, fromCodePage);
}
QString GameTexts::gamename() const {
    return shown(Text::GameName, fromUtf8);
}
QString cls::ip() const {
    return shown(Text::Ip, fromUtf8);
}
QString cls2::ip() const {
    return shown(Text::Ip, fromCodePage);
}

std::optional<TUserRow> FindUserRow(DbQuery& query, const QByteArray& login) {
    query.setSql(Sql::FindUser(query.connection(), login));
    query.open();
    std::optional<TUserRow> user;
    if (!query.eof())
        user = TUserRow{query.integer(0), query.text(2), query.text(3)};
    query.close();
    return user;
}

namespace Board {

namespace {

DbSession open(const Link& link, SessionUse use = SessionUse::Values) {
    return OpenConnection(link.connection, link.query, link.host, use);
}

// Runs a statement without values that returns no rows on its own connection.
void execute(const Link& link, const QByteArray& sql) {
    auto session = open(link, SessionUse::NoValues);
    link.query.setSql(sql);
    link.query.execute();
}

// The check on an open session. Logins and passwords travel in the code page.
UserCheck checkOn(DbQuery& query, const QString& login, const QString& password) {
    const std::optional<TUserRow> row = FindUserRow(query, ToCodePage(login));
    UserCheck check;
    if (!row)
        return check;
    check.id = row->id;
    check.ip = FromCodePage(row->ip);
    check.outcome = row->password == ToCodePage(password) ? UserCheck::Outcome::Verified
                                                          : UserCheck::Outcome::WrongPassword;
    return check;
}

// The columns of both lists' statements, in the records' order.
enum Column { GameName = 0, OwnerIp = 1, Ports = 2, Description = 3, OwnerLogin = 4 };

cls activeGame(const DbQuery& q, TextBudget& budget) {
    return cls{q.view(Ports),      q.view(Description), q.view(OwnerIp),
               q.view(OwnerLogin), q.view(GameName),    &budget};
}

cls2 userGame(const DbQuery& q, TextBudget& budget) {
    return cls2{q.view(Ports),    q.view(Description), q.view(OwnerIp), q.view(OwnerLogin),
                q.view(GameName), q.integer(5),        q.integer(6),    &budget};
}

// Appends every row of the open query, one record each, its texts within the list's budget.
template <class Record, class Decode>
int appendRows(DbQuery& query, std::vector<Record>& out, Decode decode) {
    TextBudget budget;
    int count = 0;
    for (; !query.eof(); query.next(), ++count)
        out.push_back(decode(query, budget));
    return count;
}

QByteArray storedText(const QString& shown) {
    return ToUtf8(ToStoredLines(shown));
}

// Only the start of such a text was kept: writing it back would cut the stored text.
const QString TextTooLongToChange =
    QStringLiteral("Текст этой игры слишком длинный, чтобы изменить его здесь.");

// The bytes "Изменить" sends for one of a game's texts.
QByteArray textToSend(const cls2& game, GameTexts::Text which, const QString& shown,
                      const QString& typed, QByteArray (*encode)(const QString&)) {
    if (game.cut(which))
        throw AppError(TextTooLongToChange);
    if (typed == shown)
        return game.stored(which).toByteArray();
    return encode(typed);
}

} // namespace

UserCheck CheckUser(const Link& link, const QString& login, const QString& password) {
    auto session = open(link);
    return checkOn(link.query, login, password);
}

int ListActiveGames(const Link& link, std::vector<cls>& games) {
    auto session = open(link, SessionUse::NoValues);
    link.query.setSql(Sql::ListActiveGames());
    link.query.openStreamed();
    return appendRows(link.query, games, activeGame);
}

std::int64_t ListUserGames(const Link& link, const QString& login, const QString& password,
                           std::vector<cls2>& games) {
    auto session = open(link);
    const UserCheck user = checkOn(link.query, login, password);
    if (!user.verified())
        return 0;
    link.query.setSql(Sql::ListUserGames(user.id));
    link.query.openStreamed();
    appendRows(link.query, games, userGame);
    return user.id;
}

Registration RegisterUser(const Link& link, const QString& login, const QString& password,
                          const QString& ip) {
    auto session = open(link);
    const QByteArray name = ToCodePage(login);
    if (FindUserRow(link.query, name))
        return Registration::LoginTaken;
    // A client registering the same name meanwhile is refused by the unique login: the insert
    // fails whole and the caller reports the error.
    link.query.setSql(Sql::AddUser(link.connection, name, ToCodePage(password), ToCodePage(ip)));
    link.query.execute();
    return Registration::Registered;
}

ProfileUpdate UpdateProfile(const Link& link, std::int64_t userId, const QString& currentLogin,
                            const QString& login, const QString& password, const QString& ip) {
    auto session = open(link);
    const QByteArray name = ToCodePage(login);
    if (login != currentLogin && FindUserRow(link.query, name))
        return ProfileUpdate::LoginTaken;
    link.query.setSql(
        Sql::UpdateUser(link.connection, name, ToCodePage(password), ToCodePage(ip), userId));
    link.query.execute();
    return ProfileUpdate::Updated;
}

void AddGame(const Link& link, std::int64_t userId, const QString& gameName, const QString& ports,
             const QString& description) {
    auto session = open(link);
    link.query.setSql(Sql::AddGame(link.connection, ToUtf8(gameName), userId, ToUtf8(ports),
                                   storedText(description)));
    link.query.execute();
}

void ChangeGame(const Link& link, const cls2& game, const GameFields& shown,
                const GameFields& typed) {
    const QByteArray gameName =
        textToSend(game, GameTexts::Text::GameName, shown.gameName, typed.gameName, ToUtf8);
    const QByteArray ports =
        textToSend(game, GameTexts::Text::Ports, shown.ports, typed.ports, ToUtf8);
    const QByteArray description = textToSend(game, GameTexts::Text::Description, shown.description,
                                              typed.description, storedText);
    auto session = open(link);
    link.query.setSql(Sql::UpdateGame(link.connection, gameName, ports, description, game.id));
    link.query.execute();
}

void DeleteGame(const Link& link, std::int64_t gameId) {
    execute(link, Sql::DeleteGame(gameId));
}

void SetGameEnabled(const Link& link, std::int64_t gameId, bool enabled) {
    execute(link, Sql::SetGameEnabled(enabled, gameId));
}

} // namespace Board
