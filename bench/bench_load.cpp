// Many clients' timer refreshes against one server or a cluster: refreshes per second and
// their latency.
// SPDX-License-Identifier: GPL-3.0-or-later
//
//   bench_load --hosts 127.0.0.1:P1[,127.0.0.1:P2...] [--clients 10,100,1000]
//              [--seconds 5] [--max-refreshes 50000] [--rate R]
//
// Each simulated client is a thread that refreshes the way the client's timer does: connect,
// ListActiveGames, read every row, disconnect. Clients are spread over the hosts in turn.
// Without --rate every client refreshes again as soon as its last refresh ends (the timer's
// interval compressed to nothing), which finds what the servers sustain. With --rate the
// clients together start R refreshes per second, each client at its own steady interval, as
// a community of clients on a fixed interval would. Each case stops after --seconds or after
// --max-refreshes refreshes, whichever comes first.
#include "core/apperror.h"
#include "core/board.h"
#include "core/database.h"

#include <mysql.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <latch>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    QStringList hosts;
    std::vector<int> clients{10, 100, 1000};
    double seconds = 5;
    long maxRefreshes = 50000;
    double rate = 0; // refreshes per second for all clients together; 0: as fast as possible
};

struct CaseResult {
    long refreshes = 0;
    long failures = 0;
    long rows = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;
    QString firstError;
};

// One refresh, as the client's timer runs it; the number of rows read.
long refresh(DbConnection& connection, DbQuery& query, const QString& host) {
    std::vector<cls> games;
    return Board::ListActiveGames({connection, query, host}, games);
}

double percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty())
        return 0;
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

CaseResult runCase(const Options& options, int clients) {
    CaseResult result;
    std::mutex merge;
    std::atomic<long> started{0};
    std::latch ready(clients + 1);
    const auto duration = std::chrono::duration<double>(options.seconds);
    // Each client's interval when paced; clients start spread over one interval.
    const auto interval = options.rate > 0 ? std::chrono::duration<double>(clients / options.rate)
                                           : std::chrono::duration<double>(0);
    Clock::time_point begin;

    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(clients));
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            const QString host = options.hosts[i % options.hosts.size()];
            DbConnection connection;
            DbQuery query(connection);
            std::vector<double> latencies;
            long failures = 0;
            long rows = 0;
            QString error;
            ready.arrive_and_wait();
            auto next = begin + std::chrono::duration_cast<Clock::duration>(
                                    interval * (static_cast<double>(i) / clients));
            while (true) {
                if (interval.count() > 0) {
                    if (next - begin >= duration)
                        break;
                    std::this_thread::sleep_until(next);
                }
                if (Clock::now() - begin >= duration ||
                    started.fetch_add(1) >= options.maxRefreshes)
                    break;
                const auto t0 = Clock::now();
                try {
                    rows += refresh(connection, query, host);
                    latencies.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                } catch (const AppError& e) {
                    ++failures;
                    if (error.isEmpty())
                        error = e.text();
                }
                next += std::chrono::duration_cast<Clock::duration>(interval);
            }
            std::lock_guard lock(merge);
            result.latenciesMs.insert(result.latenciesMs.end(), latencies.begin(), latencies.end());
            result.failures += failures;
            result.rows += rows;
            if (result.firstError.isEmpty())
                result.firstError = error;
        });
    }
    begin = Clock::now() + std::chrono::milliseconds(200);
    ready.arrive_and_wait();
    for (auto& thread : threads)
        thread.join();
    result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    result.refreshes = static_cast<long>(result.latenciesMs.size());
    std::sort(result.latenciesMs.begin(), result.latenciesMs.end());
    return result;
}

std::vector<int> parseList(const char* text) {
    std::vector<int> values;
    for (const QString& part : QString::fromLatin1(text).split(u',', Qt::SkipEmptyParts))
        values.push_back(part.toInt());
    return values;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--hosts")
            options.hosts = QString::fromLatin1(value).split(u',', Qt::SkipEmptyParts);
        else if (name == "--clients")
            options.clients = parseList(value);
        else if (name == "--seconds")
            options.seconds = QByteArray(value).toDouble();
        else if (name == "--max-refreshes")
            options.maxRefreshes = QByteArray(value).toLong();
        else if (name == "--rate")
            options.rate = QByteArray(value).toDouble();
        else
            return false;
    }
    return argc % 2 == 1 && !options.hosts.isEmpty() && !options.clients.empty() &&
           options.seconds > 0 && options.maxRefreshes > 0;
}

} // namespace

int main(int argc, char** argv) {
    // Each client's waits for the server run an event loop of its thread's own.
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_load --hosts H[,H...] [--clients 10,100,1000] "
                             "[--seconds S] [--max-refreshes N] [--rate R]\n");
        return 2;
    }
    // The connector's global set-up is not thread-safe: done once, before any thread.
    if (mysql_library_init(0, nullptr, nullptr) != 0)
        return 1;
    std::printf("%-6s %-7s %9s %7s %8s %9s %8s %8s %5s\n", "hosts", "clients", "refreshes",
                "failed", "seconds", "per_sec", "p50_ms", "p99_ms", "rows");
    for (const int clients : options.clients) {
        const CaseResult r = runCase(options, clients);
        std::printf("%-6lld %-7d %9ld %7ld %8.2f %9.1f %8.2f %8.2f %5ld\n",
                    static_cast<long long>(options.hosts.size()), clients, r.refreshes, r.failures,
                    r.seconds, static_cast<double>(r.refreshes) / r.seconds,
                    percentile(r.latenciesMs, 0.50), percentile(r.latenciesMs, 0.99),
                    r.refreshes > 0 ? r.rows / r.refreshes : 0);
        if (!r.firstError.isEmpty())
            std::printf("  first failure: %s\n", qPrintable(r.firstError));
        std::fflush(stdout);
    }
    mysql_library_end();
    return 0;
}
