// The refresh of both game lists as the user waits for it (fetch, decode, the list's layout and
// its first paint, offscreen) against a bare Connector/C fetch of the same statements.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/database.h"
#include "core/dbchannel.h"
#include "core/settingsfile.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "recorders.h"
#include "scratch.h"
#include "testserver.h"

#include <mysql.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

TestServer* server = nullptr;
std::int64_t gamesOnServer = -1;

void fillServer(std::int64_t games) {
    if (games == gamesOnServer)
        return;
    server->reset();
    server->exec("SET @games = " + QByteArray::number(static_cast<qlonglong>(games)));
    QFile board(QStringLiteral(KV_BENCH_BOARD));
    if (!board.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", KV_BENCH_BOARD);
    // One statement at a time; the file's comments and blank lines are no statements.
    for (const QByteArray& statement : board.readAll().split(';')) {
        QByteArray sql;
        for (const QByteArray& line : statement.split('\n'))
            if (!line.trimmed().startsWith("--"))
                sql += line + '\n';
        if (!sql.trimmed().isEmpty())
            server->exec(sql);
    }
    // My games lists the games of one user: all of them belong to the first.
    server->exec("UPDATE gamers.games SET user_id = (SELECT MIN(id) FROM gamers.users)");
    gamesOnServer = games;
}

// The first user of the board, whose games My games lists.
const QString OwnerLogin = QStringLiteral("user1");
const QString OwnerPassword = QStringLiteral("pw");

// The peak resident size from here on; Linux keeps one per process.
void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

long residentKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field)))
                .trimmed()
                .split(' ')
                .value(0)
                .toLong();
    return 0;
}

// What the client can do at best: connect, run the statements, fetch every row as it comes (as
// the client reads its lists), disconnect.
void bareFetch(benchmark::State& state, const QList<QByteArray>& statements) {
    const TDbParams params = DbParams(server->host());
    for (auto _ : state) {
        MYSQL* handle = mysql_init(nullptr);
        mysql_optionsv(handle, MYSQL_SET_CHARSET_NAME, "latin1");
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(handle, MYSQL_OPT_PROTOCOL, &tcp);
        if (!mysql_real_connect(handle, params.host.constData(), "gamer", "hdozy", "gamers",
                                params.port, nullptr, 0)) {
            state.SkipWithError(mysql_error(handle));
            mysql_close(handle);
            break;
        }
        std::size_t bytes = 0;
        for (const QByteArray& sql : statements) {
            mysql_real_query(handle, sql.constData(), static_cast<unsigned long>(sql.size()));
            MYSQL_RES* result = mysql_use_result(handle);
            while (MYSQL_ROW row = mysql_fetch_row(result)) {
                const unsigned long* lengths = mysql_fetch_lengths(result);
                bytes += lengths[0];
                benchmark::DoNotOptimize(row);
            }
            mysql_free_result(result);
        }
        benchmark::DoNotOptimize(bytes);
        mysql_close(handle);
    }
    state.SetComplexityN(state.range(0));
}

void BareFetch(benchmark::State& state) {
    fillServer(state.range(0));
    bareFetch(state, {Sql::ListActiveGames()});
}

// My games' fetch sends the user check and then the user's games on one connection.
void BareFetchMyGames(benchmark::State& state) {
    fillServer(state.range(0));
    const QByteArray owner = server->value("SELECT MIN(id) FROM gamers.users");
    bareFetch(state, {"SELECT * FROM users Where Login = '" + OwnerLogin.toLatin1() + "'\r\n",
                      Sql::ListUserGames(owner.toLongLong())});
}

// Lays out the window's list and paints what it shows, as the first paint after a refresh.
void layOutAndPaint(QWidget& window) {
    auto* view = window.findChild<QListView*>(QStringLiteral("ListView1"));
    QCoreApplication::sendPostedEvents();
    view->doItemsLayout();
    benchmark::DoNotOptimize(view->viewport()->grab());
}

void countResident(benchmark::State& state, long before) {
    state.counters["list_KiB"] = static_cast<double>(residentKiB("VmRSS:") - before);
    state.counters["peak_KiB"] = static_cast<double>(residentKiB("VmHWM:"));
    state.SetComplexityN(state.range(0));
}

// The main list's refresh: empty the list, connect, query, decode, lay out and paint.
void FillActiveGames(benchmark::State& state) {
    fillServer(state.range(0));
    ClientSettings = TClientSettings{};
    auto window = std::make_unique<TForm1>(new RecordingTray);
    ClientSettings.Host = server->host();
    window->show();
    layOutAndPaint(*window);
    const long before = residentKiB("VmRSS:");
    resetPeakResident();
    for (auto _ : state) {
        const int items = QCoro::waitFor(window->FillActiveGames());
        layOutAndPaint(*window);
        if (items != state.range(0))
            state.SkipWithError("wrong number of items");
    }
    countResident(state, before);
}

// "Получить список" in My games: the user check, the user's games, layout and paint.
void FetchMyGames(benchmark::State& state) {
    fillServer(state.range(0));
    ClientSettings = TClientSettings{};
    ClientSettings.Host = server->host();
    ClientSettings.UserName = OwnerLogin;
    ClientSettings.Password = OwnerPassword;
    auto window = std::make_unique<TForm3>();
    window->show();
    layOutAndPaint(*window);
    auto* fetch = window->findChild<QAbstractButton*>(QStringLiteral("Button1"));
    auto* view = window->findChild<QListView*>(QStringLiteral("ListView1"));
    const long before = residentKiB("VmRSS:");
    resetPeakResident();
    for (auto _ : state) {
        fetch->click();
        // The window waits for the server without waiting itself: its list is in once the
        // operation's result has been taken.
        while (RunningOperations() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        layOutAndPaint(*window);
        if (view->model()->rowCount() != state.range(0))
            state.SkipWithError("wrong number of items");
    }
    countResident(state, before);
}

} // namespace

BENCHMARK(BareFetch)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(FillActiveGames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BareFetchMyGames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(FetchMyGames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScratchDir dir;
    TestServer testServer;
    server = &testServer;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server->reset();
    return 0;
}
