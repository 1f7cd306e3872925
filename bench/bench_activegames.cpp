// Filling the active games list against a bare Connector/C fetch of the same statement.
#include "core/database.h"
#include "core/settingsfile.h"
#include "gui/Unit1.h"
#include "recorders.h"
#include "scratch.h"
#include "testserver.h"

#include <mysql.h>

#include <QApplication>
#include <QFile>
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
    gamesOnServer = games;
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

// What the client can do at best: connect, run the statement, fetch every row, disconnect.
void BareFetch(benchmark::State& state) {
    fillServer(state.range(0));
    const TDbParams params = DbParams(server->host());
    const QByteArray sql = Sql::ListActiveGames();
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
        mysql_real_query(handle, sql.constData(), static_cast<unsigned long>(sql.size()));
        MYSQL_RES* result = mysql_store_result(handle);
        std::size_t bytes = 0;
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            bytes += lengths[0] + lengths[3];
            benchmark::DoNotOptimize(row);
        }
        benchmark::DoNotOptimize(bytes);
        mysql_free_result(result);
        mysql_close(handle);
    }
    state.SetComplexityN(state.range(0));
}

// The client's refresh: empty the list, connect, query, decode every row into its item.
void FillActiveGames(benchmark::State& state) {
    fillServer(state.range(0));
    ClientSettings = TClientSettings{};
    auto window = std::make_unique<TForm1>(new RecordingTray);
    ClientSettings.Host = server->host();
    const long before = residentKiB("VmRSS:");
    for (auto _ : state) {
        const int items = window->FillActiveGames();
        if (items != state.range(0))
            state.SkipWithError("wrong number of items");
    }
    state.counters["list_KiB"] = static_cast<double>(residentKiB("VmRSS:") - before);
    state.counters["peak_KiB"] = static_cast<double>(residentKiB("VmHWM:"));
    state.SetComplexityN(state.range(0));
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
