// Costs of headless play and of the computer opponent: the peak memory of one duel
// between computers (run first, while the process is still small), random-play duels
// per second with their decks made beforehand, search leaves per second, and the time
// of one decision at each level over a fixed set of positions taken from random duels
// (with the 50th, 99th percentile and the slowest as counters, and the heap
// allocations a search makes, all of them inside the rules it calls).
#include "BenchMain.h"
#include "duel/CardActions.h"
#include "duel/ClassicDeck.h"
#include "duel/ComputerOpponent.h"
#include "duel/DuelRandom.h"
#include "duel/DuelRules.h"
#include "duel/HeadlessDuel.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/resource.h>
#include <vector>

// Counts the program's heap allocations, to show what the search allocates.
namespace {
std::atomic<std::int64_t> gAllocations{0};
} // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace dm {
namespace {

constexpr std::size_t kDeckPairs = 64;
constexpr std::size_t kPositions = 100;

struct TDeckPair {
    TPlayerInfo one, two;
};

TPlayerInfo Participant(std::string_view name, const TDeck& deck) {
    TPlayerInfo info;
    info.name.Set(name);
    info.deck = deck;
    return info;
}

// Classic deck pairs made once, outside every measurement.
const std::vector<TDeckPair>& DeckPairs() {
    static const std::vector<TDeckPair> pairs = [] {
        std::vector<TDeckPair> out;
        std::uint32_t seed = 1;
        for (std::size_t i = 0; i < kDeckPairs; ++i) {
            TDeck a, b;
            GenerateClassicDeck(a, 0, seed);
            GenerateClassicDeck(b, 0, seed);
            out.push_back({Participant("One", a), Participant("Two", b)});
        }
        return out;
    }();
    return pairs;
}

// Positions where the player on move has a choice, from random duels at every stage.
const std::vector<TDuel>& Positions() {
    static const std::vector<TDuel> positions = [] {
        std::vector<TDuel> out;
        std::uint32_t pick = 5;
        for (std::size_t d = 0; out.size() < kPositions; ++d) {
            const TDeckPair& pair = DeckPairs()[d % kDeckPairs];
            TDuel duel;
            duel.info = {pair.one, pair.two};
            duel.Info(1).controller = kLocalHuman;
            duel.Info(2).controller = kRemotePeer;
            duel.parts = RulesDuelParts();
            duel.seed = static_cast<std::uint32_t>(d);
            if (!DuelStart(duel).empty()) continue;
            DuelBegin(duel);
            TRandomChooser chooser;
            chooser.NewDuel(static_cast<std::uint32_t>(d) + 1000);
            const int wanted = 2 + static_cast<int>(d % 20); // turns 2..21
            while (duel.state.winner == 0 && duel.state.turnNumber < wanted) {
                RunAction(duel, chooser.Choose(duel));
            }
            if (duel.state.winner != 0) continue;
            // Take the position at a random point of that turn.
            for (int steps = Random(pick, 3); steps > 0 && duel.state.winner == 0; --steps) {
                const TDuelAction a = chooser.Choose(duel);
                if (a.kind == kActionEndTurn) break;
                RunAction(duel, a);
            }
            if (duel.state.winner == 0) out.push_back(duel);
        }
        return out;
    }();
    return positions;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Times each decision of the computer it wraps.
class TTimedChooser : public TComputerChooser {
public:
    using TComputerChooser::TComputerChooser;
    double maxMs = 0;
    std::int64_t decisions = 0;
    TDuelAction Choose(TDuel& duel) override {
        const auto start = std::chrono::steady_clock::now();
        const TDuelAction a = TComputerChooser::Choose(duel);
        maxMs = std::max(
            maxMs,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++decisions;
        return a;
    }
};

// One duel between two level-5 computers sharing one opponent and its position table.
void BM_DuelPeakMemory(benchmark::State& state) {
    const TDeckPair& pair = DeckPairs()[0];
    const double before = PeakRssMb();
    double maxMs = 0;
    std::int64_t decisions = 0;
    for (auto _ : state) {
        TComputerOpponent computer;
        TTimedChooser one(computer, 5), two(computer, 5);
        const THeadlessResult result = PlayHeadlessDuel(pair.one, pair.two, 1, one, two, {});
        benchmark::DoNotOptimize(result.hash);
        maxMs = std::max({maxMs, one.maxMs, two.maxMs});
        decisions += one.decisions + two.decisions;
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
    state.counters["rss_growth_mb"] = PeakRssMb() - before;
    state.counters["slowest_decision_ms"] = maxMs;
    state.counters["decisions"] = static_cast<double>(decisions);
    // The most a duel can hold: the position table filled to its limit.
    TPositionTable full;
    TStateImage image{};
    for (std::size_t n = 0; n < kPositionLimit; ++n) {
        image[0] = static_cast<std::uint8_t>(n);
        image[1] = static_cast<std::uint8_t>(n >> 8);
        image[2] = static_cast<std::uint8_t>(n >> 16);
        full.Seen(image);
    }
    state.counters["peak_rss_full_table_mb"] = PeakRssMb();
}
BENCHMARK(BM_DuelPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Random play on one engine; the decks are ready before the clock starts.
void BM_RandomDuels(benchmark::State& state) {
    const std::vector<TDeckPair>& pairs = DeckPairs();
    TRandomChooser one, two;
    std::uint32_t k = 0;
    std::int64_t turns = 0;
    for (auto _ : state) {
        const TDeckPair& pair = pairs[k % pairs.size()];
        one.NewDuel(2 * k + 1);
        two.NewDuel(2 * k + 2);
        const THeadlessResult result = PlayHeadlessDuel(pair.one, pair.two, k, one, two, {});
        turns += result.turns;
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["duels_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["turns_per_duel"] =
        benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RandomDuels)->Unit(benchmark::kMicrosecond);

// The same, mirrored on two engines with every action crossing as a message.
void BM_RandomDuelsMirrored(benchmark::State& state) {
    const std::vector<TDeckPair>& pairs = DeckPairs();
    TRandomChooser one, two;
    THeadlessOptions options;
    options.mirror = true;
    std::uint32_t k = 0;
    for (auto _ : state) {
        const TDeckPair& pair = pairs[k % pairs.size()];
        one.NewDuel(2 * k + 1);
        two.NewDuel(2 * k + 2);
        benchmark::DoNotOptimize(PlayHeadlessDuel(pair.one, pair.two, k, one, two, options).hash);
        ++k;
    }
    state.counters["duels_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomDuelsMirrored)->Unit(benchmark::kMicrosecond);

// Decisions at a level over the fixed positions, each by a fresh opponent (no depth
// memory from earlier questions): leaves per second and the spread of decision times.
void BM_Decision(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::vector<TDuel>& positions = Positions();
    TPositionTable table;
    std::vector<double> ms;
    std::int64_t leaves = 0;
    std::int64_t allocations = 0;
    double seconds = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        TDuel duel = positions[i++ % positions.size()];
        TComputerOpponent computer(&table);
        const std::int64_t allocatedBefore = gAllocations.load();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(computer.Choose(duel, level));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        allocations += gAllocations.load() - allocatedBefore;
        ms.push_back(took.count() * 1000.0);
        seconds += took.count();
        leaves += computer.LastStats().leaves;
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) {
        return ms.empty() ? 0.0
                          : ms[std::min(ms.size() - 1,
                                        static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.empty() ? 0.0 : ms.back();
    state.counters["leaves_per_second"] = seconds > 0 ? static_cast<double>(leaves) / seconds : 0.0;
    state.counters["leaves_per_decision"] =
        ms.empty() ? 0.0 : static_cast<double>(leaves) / static_cast<double>(ms.size());
    state.counters["allocations_per_leaf"] =
        leaves > 0 ? static_cast<double>(allocations) / static_cast<double>(leaves) : 0.0;
}
BENCHMARK(BM_Decision)
    ->ArgName("level")
    ->DenseRange(1, 5)
    ->Iterations(static_cast<benchmark::IterationCount>(kPositions))
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dm

DM_BENCHMARK_MAIN()
