// The windows' operations over a distant server: the wait for the result, the event loop's stalls.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/database.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"
#include "gui/messages.h"
#include "gui/wiring.h"
#include "heartbeat.h"
#include "standinserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <optional>

namespace {

TestServer* server = nullptr;
quint16 serverPort = 0;

// A small board: four users, twenty active games, five of them the first user's.
const QString Login = QStringLiteral("user1");
const QString Password = QStringLiteral("pw");
const QString LoginIp = QStringLiteral("10.0.0.1");
constexpr int Users = 4;
constexpr int ActiveGames = 20;
constexpr int OwnGames = ActiveGames / Users;
const QByteArray AddedGame = "Added by the benchmark";

void fillBoard() {
    server->reset();
    QList<std::int64_t> users;
    for (int user = 1; user <= Users; ++user)
        users << server->addUser("user" + QByteArray::number(user), Password.toLatin1(),
                                 "10.0.0." + QByteArray::number(user));
    for (int game = 0; game < ActiveGames; ++game)
        server->addGame(users[game % Users], "Game " + QByteArray::number(game + 1), "27015-27020",
                        "Game number " + QByteArray::number(game + 1) + "\r\nsecond line", 1);
}

Heartbeat* heartbeat = nullptr;

// Runs the event loop until `done` holds; false when `timeoutMs` passed first.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void idle(int ms) {
    waitUntil([] { return false; }, ms);
}

// The server as the client reaches it: directly (0), or through a stand-in that delays every
// chunk by `oneWayMs` in each direction.
struct Route {
    explicit Route(int oneWayMs) {
        if (oneWayMs > 0)
            proxy = StandInServer::delaying(serverPort, oneWayMs);
        host = proxy ? proxy->host() : server->host();
    }
    std::unique_ptr<StandInServer> proxy;
    QString host;
};

// The settings of a client that has been set up for `host` as the first user.
void configure(const QString& host) {
    ClientSettings = TClientSettings{};
    ClientSettings.Host = host;
    ClientSettings.UserName = Login;
    ClientSettings.Password = Password;
    ClientSettings.FirstRun = false;
}

constexpr int ResultTimeoutMs = 60000;

// The iterations' figures: the time until the result shows (the benchmark's own time), the
// longest stand-still of the event loop, and the round trips and connections the stand-in saw.
class Samples {
  public:
    Samples(benchmark::State& state, StandInServer* proxy, const RecordingMessages& boxes)
        : state_(state), proxy_(proxy), boxes_(boxes) {}

    // `act` starts the operation (a click, a showing); `done` holds once its result shows, and
    // `shown` (if given) once its window is on screen.
    void measure(const std::function<void()>& act, const std::function<bool()>& done,
                 const std::function<bool()>& shown = {}) {
        const int connectionsBefore = proxy_ ? proxy_->connections() : 0;
        if (proxy_)
            proxy_->resetRoundTrips();
        QElapsedTimer clock;
        // Looked for by a timer, which also fires inside the operation's own waits: the window
        // shows while its list is still being filled.
        double shownAtMs = -1;
        QTimer lookForWindow;
        lookForWindow.setInterval(1);
        QObject::connect(&lookForWindow, &QTimer::timeout, [&] {
            if (shownAtMs < 0 && shown && shown())
                shownAtMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        });
        heartbeat->restart();
        clock.start();
        if (shown)
            lookForWindow.start();
        act();
        const bool finished = waitUntil(done, timeoutMs_);
        const double resultMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (shown) {
            waitUntil([&] { return shownAtMs >= 0; }, ResultTimeoutMs);
            lookForWindow.stop();
            shownMs_ += shownAtMs;
        }
        longestGapMs_ = std::max(longestGapMs_, heartbeat->longestMs());
        state_.SetIterationTime(resultMs / 1000);
        resultMs_ += resultMs;
        ++count_;
        // The stand-in's thread sees the last bytes (a closing connection's) a moment later.
        if (proxy_) {
            idle(20);
            roundTrips_ += proxy_->roundTrips();
            connections_ += proxy_->connections() - connectionsBefore;
        }
        if (!finished)
            state_.SkipWithError("the result never showed");
        else if (!expectErrors_ && !boxes_.errors().isEmpty()) {
            error_ = boxes_.errors().constFirst().toStdString();
            state_.SkipWithError(error_.c_str());
        }
    }

    // The operation's result is the client's report of a failure.
    void expectErrors() { expectErrors_ = true; }
    // The operation takes minutes, not seconds.
    void longWait() { timeoutMs_ = 10 * ResultTimeoutMs; }

    ~Samples() {
        if (count_ == 0)
            return;
        const double n = count_;
        state_.counters["result_ms"] = resultMs_ / n;
        state_.counters["max_gap_ms"] = longestGapMs_;
        if (shownMs_ > 0)
            state_.counters["shown_ms"] = shownMs_ / n;
        if (proxy_) {
            state_.counters["round_trips"] = roundTrips_ / n;
            state_.counters["connections"] = connections_ / n;
        }
    }
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;

  private:
    benchmark::State& state_;
    StandInServer* proxy_;
    const RecordingMessages& boxes_;
    bool expectErrors_ = false;
    int timeoutMs_ = ResultTimeoutMs;
    std::string error_;
    int count_ = 0;
    double resultMs_ = 0;
    double shownMs_ = 0;
    double longestGapMs_ = 0;
    double roundTrips_ = 0;
    double connections_ = 0;
};

// Whether a window's list "ListView1" was filled anew, with `rows` items, since arm(). A list is
// filled all at once when every row has come.
class Refill {
  public:
    Refill(const QWidget& window, int rows) : model_(list(window)->model()), rows_(rows) {
        QObject::connect(model_, &QAbstractItemModel::modelReset, model_,
                         [this] { inserted_ = true; });
    }
    void arm() { inserted_ = false; }
    bool done() const { return inserted_ && model_->rowCount() == rows_; }

  private:
    QAbstractItemModel* model_;
    int rows_;
    bool inserted_ = false;
};

bool exposed(const QWidget& window) {
    return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
}

// The program's windows as it makes them at start, in their order.
struct Client {
    Client() : main(new RecordingTray) { ConnectWindows(main, options, myGames, profile); }
    TForm1 main;
    TConnect_Options options;
    TForm3 myGames;
    TProfile profile;
};

// Start-up with the settings file of a configured client: from making the windows to the main
// window on screen (shown_ms) and its list filled (result_ms), or, from a server that never
// answers, the client's report that it gave up.
void startUp(benchmark::State& state, const QString& host, StandInServer* proxy,
             bool serverAnswers) {
    ClientFixture fixture;
    WriteSettingsFile(host, Login, Password, 60000, false);
    Samples samples(state, proxy, fixture.boxes);
    if (!serverAnswers)
        samples.expectErrors();
    for (auto _ : state) {
        ClientSettings = TClientSettings{};
        fixture.boxes.clear();
        std::optional<Client> client;
        samples.measure(
            [&] {
                client.emplace();
                client->main.show();
            },
            [&] {
                return serverAnswers ? list(client->main)->model()->rowCount() == ActiveGames
                                     : !fixture.boxes.errors().isEmpty();
            },
            [&] { return exposed(client->main); });
    }
}

void StartUp(benchmark::State& state) {
    const Route route(static_cast<int>(state.range(0)));
    startUp(state, route.host, route.proxy.get(), true);
}

void StartUpSilentServer(benchmark::State& state) {
    const auto silent = StandInServer::silent();
    startUp(state, silent->host(), nullptr, false);
}

// "Обновить" in the main window.
void Refresh(benchmark::State& state) {
    ClientFixture fixture;
    const Route route(static_cast<int>(state.range(0)));
    WriteSettingsFile(route.host, Login, Password, 60000, false);
    TForm1 window(new RecordingTray);
    window.show();
    waitUntil([&] { return exposed(window); }, ResultTimeoutMs);
    auto* refresh = control<QAbstractButton>(window, MainWindowUi::Refresh);
    Refill refill(window, ActiveGames);
    Samples samples(state, route.proxy.get(), fixture.boxes);
    for (auto _ : state) {
        refill.arm();
        samples.measure([&] { refresh->click(); }, [&] { return refill.done(); });
    }
}

// "Проверить" in the settings dialog, with the first user's login and password.
void CheckSettings(benchmark::State& state) {
    ClientFixture fixture;
    const Route route(static_cast<int>(state.range(0)));
    configure(route.host);
    TConnect_Options dialog;
    dialog.show();
    type(dialog, "EdHost", route.host);
    type(dialog, "EdLogin", Login);
    type(dialog, "EdPasswd", Password);
    auto* check = control<QAbstractButton>(dialog, "Prov_btn");
    Samples samples(state, route.proxy.get(), fixture.boxes);
    for (auto _ : state) {
        fixture.boxes.clear();
        samples.measure(
            [&] { check->click(); },
            [&] { return fixture.boxes.messages() == QStringList{Texts::CheckPassed}; });
    }
}

// "Получить список" in My games.
void FetchMyGames(benchmark::State& state) {
    ClientFixture fixture;
    const Route route(static_cast<int>(state.range(0)));
    configure(route.host);
    TForm3 window;
    window.show();
    auto* fetch = control<QAbstractButton>(window, MyGamesUi::Fetch);
    Refill refill(window, OwnGames);
    Samples samples(state, route.proxy.get(), fixture.boxes);
    for (auto _ : state) {
        refill.arm();
        samples.measure([&] { fetch->click(); }, [&] { return refill.done(); });
    }
}

// "Добавить" in My games: the new game is written and the list read again. The game goes again
// between iterations.
void AddGame(benchmark::State& state) {
    ClientFixture fixture;
    const Route route(static_cast<int>(state.range(0)));
    configure(route.host);
    TForm3 window;
    window.show();
    click(window, MyGamesUi::Fetch);
    auto* add = control<QAbstractButton>(window, MyGamesUi::Add);
    if (!add->isEnabled()) {
        state.SkipWithError("My games did not load the user's games");
        return;
    }
    Refill refill(window, OwnGames + 1);
    Samples samples(state, route.proxy.get(), fixture.boxes);
    for (auto _ : state) {
        refill.arm();
        type(window, "EdGame", QString::fromLatin1(AddedGame));
        type(window, "EdPorts", QStringLiteral("27015"));
        type(window, "DescMemo", QStringLiteral("Two lines\nof description"));
        samples.measure([&] { add->click(); }, [&] { return refill.done(); });
        server->exec("DELETE FROM gamers.games WHERE gamename = " + TestServer::literal(AddedGame));
    }
}

// The profile dialog's showing, which checks the account and shows its IP address.
void OpenProfile(benchmark::State& state) {
    ClientFixture fixture;
    const Route route(static_cast<int>(state.range(0)));
    configure(route.host);
    TProfile dialog;
    QLineEdit* ip = edit(dialog, ProfileUi::Ip);
    Samples samples(state, route.proxy.get(), fixture.boxes);
    for (auto _ : state) {
        dialog.hide();
        ip->clear();
        samples.measure([&] { dialog.show(); }, [&] { return ip->text() == LoginIp; });
    }
}

// A large board over a thin link (1 Mbit/s): "Обновить" with 100,000 active games. The time to
// the new list against the transfer's floor, its bytes over the bandwidth; the longest stall.
void ThinLinkRefresh(benchmark::State& state) {
    constexpr int Games = 100'000;
    constexpr int BytesPerSecond = 1'000'000 / 8;
    ClientFixture fixture;
    server->reset();
    const auto owner = server->addUser("owner", "pw", "10.0.0.1");
    server->exec("INSERT INTO gamers.games (gamename, user_id, ports, description, enabled) "
                 "SELECT CONCAT('Game ', seq), " +
                 QByteArray::number(static_cast<qlonglong>(owner)) +
                 ", '27015', CONCAT('A game announced to measure a thin link, number ', seq), 1 "
                 "FROM seq_1_to_" +
                 QByteArray::number(Games));
    const auto thin = StandInServer::throttled(serverPort, BytesPerSecond);
    WriteSettingsFile(thin->host(), Login, Password, 60000, false);
    TForm1 window(new RecordingTray);
    window.show();
    waitUntil([&] { return !window.initialFillPending(); }, 10 * ResultTimeoutMs);
    auto* refresh = control<QAbstractButton>(window, MainWindowUi::Refresh);
    Refill refill(window, Games);
    double floorMs = 0;
    {
        Samples samples(state, nullptr, fixture.boxes);
        samples.longWait();
        for (auto _ : state) {
            refill.arm();
            const qint64 before = thin->bytesToClient();
            samples.measure([&] { refresh->click(); }, [&] { return refill.done(); });
            idle(50);
            floorMs = 1000.0 * static_cast<double>(thin->bytesToClient() - before) / BytesPerSecond;
        }
    }
    state.counters["floor_ms"] = floorMs;
    fillBoard();
}

// Start-up with the server given by a name that the name server answers after two seconds
// (dns/run_in_namespace.sh's responder): the main window shows at once, and its list once the
// name is known, the event loop running meanwhile.
void StartUpSlowName(benchmark::State& state) {
    const QString host = QStringLiteral("slow.kv.test:") + QString::number(serverPort);
    startUp(state, host, nullptr, true);
}

// Directly, then at round trips of 40 and 150 ms.
void overDistances(benchmark::internal::Benchmark* b) {
    b->ArgName("one_way_ms")
        ->Arg(0)
        ->Arg(20)
        ->Arg(75)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(StartUp)->Apply(overDistances);
// The client gives up connecting after 10 seconds: one start-up is enough.
BENCHMARK(StartUpSilentServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Refresh)->Apply(overDistances);
BENCHMARK(CheckSettings)->Apply(overDistances);
BENCHMARK(FetchMyGames)->Apply(overDistances);
BENCHMARK(AddGame)->Apply(overDistances);
BENCHMARK(OpenProfile)->Apply(overDistances);
BENCHMARK(ThinLinkRefresh)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's note at every dialog brought forward would bury the table.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.contains(QLatin1String("does not support raise()")))
                previous(type, context, message);
        });
    QApplication app(argc, argv);
    std::optional<TestServer> testServer;
    if (qEnvironmentVariableIsEmpty("KV_NAME_QUESTIONS")) {
        testServer.emplace();
        server = &*testServer;
        serverPort = static_cast<quint16>(testServer->host().section(u':', -1).toUInt());
    }
    Heartbeat beat(2);
    heartbeat = &beat;
    // In a network namespace of its own (dns/run_in_namespace.sh), where the test run's server is
    // out of reach: a server of its own, and the start-up through a slow name server.
    std::unique_ptr<PrivateServer> ownServer;
    std::unique_ptr<TestServer> namedServer;
    if (!qEnvironmentVariableIsEmpty("KV_NAME_QUESTIONS")) {
        ownServer = std::make_unique<PrivateServer>(QStringLiteral("bench-names"));
        namedServer = std::make_unique<TestServer>(ownServer->dir());
        server = namedServer.get();
        serverPort = static_cast<quint16>(server->host().section(u':', -1).toUInt());
        benchmark::RegisterBenchmark("StartUpSlowName", StartUpSlowName)
            ->Iterations(5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    fillBoard();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server->reset();
    return 0;
}
