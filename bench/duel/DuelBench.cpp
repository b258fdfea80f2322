// Costs of the duel engine's building blocks: the classic deck generator at every
// offset the screens use (time per deck, and attempts per deck as a counter),
// shuffling a deck, the duel hash and a snapshot save/load.
#include "BenchMain.h"
#include "duel/ClassicDeck.h"
#include "duel/DuelRandom.h"
#include "duel/Snapshot.h"
#include "duel/TurnFlow.h"

#include <benchmark/benchmark.h>

namespace dm {
namespace {

// One deck per iteration; the seed runs on, so every iteration is a new deck.
void BM_GenerateClassicDeck(benchmark::State& state) {
    const auto offset = static_cast<std::int32_t>(state.range(0));
    std::uint32_t seed = 12345;
    std::int64_t attempts = 0;
    TDeck deck;
    for (auto _ : state) {
        attempts += GenerateClassicDeck(deck, offset, seed);
        benchmark::DoNotOptimize(deck);
    }
    state.counters["attempts_per_deck"] =
        benchmark::Counter(static_cast<double>(attempts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GenerateClassicDeck)
    ->ArgName("offset")
    ->Arg(0)
    ->Arg(900)
    ->Arg(-900)
    ->Arg(1800)
    ->Arg(-1800)
    ->Arg(2700)
    ->Arg(-2700)
    ->Arg(3600)
    ->Arg(-3600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

TDeck FortyCardDeck() {
    TDeck deck;
    deck.name.Set("Bench");
    for (std::size_t i = 1; i <= 14; ++i)
        deck.Entry(i) = {static_cast<CardId>(i * 7), static_cast<std::uint16_t>(i <= 12 ? 3 : 2)};
    return deck;
}

void BM_ShuffleDeck(benchmark::State& state) {
    const TDeck source = FortyCardDeck();
    std::uint32_t seed = 1;
    for (auto _ : state) {
        TDeck deck = source;
        ShuffleDeck(deck, seed);
        benchmark::DoNotOptimize(deck);
    }
}
BENCHMARK(BM_ShuffleDeck);

TDuel StartedDuel() {
    TDuel duel;
    duel.seed = 3;
    for (int p = 1; p <= 2; ++p) {
        duel.Info(p).name.Set(p == 1 ? "North" : "South");
        duel.Info(p).controller = p;
        duel.Info(p).deckKind = 2;
        duel.Info(p).deck = FortyCardDeck();
    }
    DuelStart(duel);
    return duel;
}

void BM_DuelHash(benchmark::State& state) {
    const TDuel duel = StartedDuel();
    for (auto _ : state) benchmark::DoNotOptimize(DuelHash(duel.state));
}
BENCHMARK(BM_DuelHash);

void BM_SnapshotSaveLoad(benchmark::State& state) {
    TDuel duel = StartedDuel();
    for (auto _ : state) {
        const TSnapshotBytes bytes = SaveSnapshot(duel);
        LoadSnapshot(duel, bytes);
        benchmark::DoNotOptimize(duel.state);
    }
}
BENCHMARK(BM_SnapshotSaveLoad);

} // namespace
} // namespace dm

DM_BENCHMARK_MAIN()
