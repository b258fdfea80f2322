// The computer opponent: chooses the next action of the player on move by trying
// every candidate action of the turn on its own copy of the duel with the real
// engine (silently), searching on from each result, and scoring each end of turn
// after simulating four turn ends with a hand-tuned evaluation. Levels 1 to 5 differ
// in search depth and in the random distortion of the evaluation's weights, drawn
// from the duel's generator at each question (so the duel's seed advances; nothing
// else of the live duel changes). A table of the positions reached cuts transposed
// orders of the same actions; how full it ever got in this duel makes later
// searches shallower, so one question stays within reasonable time.
// Relies on the card actions (CardActions.h), the shared rules (Combat.h) and the
// turn flow (TurnFlow.h). The search allocates nothing of its own: the position
// table is allocated once, with the opponent.
#pragma once

#include "duel/Duel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace dm {

inline constexpr std::size_t kNoiseSize = 228;         // N[0..2], N[3], N[3 + card id]
inline constexpr std::size_t kPositionBuckets = 50000; // position keys 1..50000
inline constexpr std::size_t kPositionLimit = 99999;   // positions stored per question
inline constexpr std::int64_t kRepeatedPositionValue = -200000000;

// The evaluation weights of one question, 100 meaning undistorted.
using TNoiseTable = std::array<std::int32_t, kNoiseSize>;

// How far level 1..5 distorts the weights: 98, 95, 90, 80, 0.
int NoiseSpread(int level);
// Fills the table for level from the duel's generator: every weight lies within
// spread/2..spread of 100, above or below. Level 5 draws 228 times and gives all 100.
void FillNoise(TNoiseTable& noise, int level, std::uint32_t& seed);

// The depth handicap D: a background duel between computers searches with 4 (1 for
// the two named masters), a shown duel by level 3, 2, 2, 1, 0. Below 2 it grows with
// the most positions the duel's searches ever stored: 1 above 10000, 2 above 19999,
// 3 above 39999, 4 above 79999.
int DepthHandicap(bool background, std::string_view name, int level, std::size_t highestStored);

// Score of player p's position in duel, for the search (64-bit: large creatures under
// strong noise overflow 32 bits).
std::int64_t Evaluate(const TDuel& duel, int p, const TNoiseTable& noise);
// Worth of holding card at power (0: a card the search cannot see).
std::int64_t HandCardValue(CardId card, int power, const TNoiseTable& noise);

// The 618 bytes of a duel state, built without allocating (the same bytes as DuelStateBytes).
using TStateImage = std::array<std::uint8_t, 618>;
void StateImage(const TDuelState& state, TStateImage& image);
// Key of a position: the sum of i x byte i over bytes 1..618, modulo 50000, plus 1.
std::uint32_t PositionKey(std::span<const std::uint8_t> image);

// The positions reached by one question: 50000 buckets of chained positions, at
// most 99999 of them. Allocated once; clearing forgets the positions in O(buckets).
class TPositionTable {
public:
    TPositionTable();
    // Forgets every stored position.
    void Clear();
    // True when the position is already stored; otherwise stores it while there is room.
    bool Seen(const TStateImage& image);
    std::size_t Count() const { return count_; }

private:
    std::unique_ptr<std::int32_t[]> buckets_;   // first position of each key, 0 = none
    std::unique_ptr<std::int32_t[]> next_;      // next position in its bucket, 0 = end
    std::unique_ptr<std::uint8_t[]> positions_; // position n at (n - 1) * 618
    std::size_t count_ = 0;
};

// What the last question cost.
struct TSearchStats {
    std::int64_t nodes = 0;  // positions searched
    std::int64_t leaves = 0; // ends of turn simulated and evaluated
    std::size_t stored = 0;  // positions in the table at the end
    int handicap = 0;        // D at the root
};

// The computer opponent of one duel. Its memory of how full the position table ever
// got belongs to that duel: a new duel starts afresh (the duel's start calls NewDuel;
// for an opponent asked outside a duel's parts, a question from an earlier turn than
// the last also starts afresh).
class TComputerOpponent : public IComputerOpponent {
public:
    // With a table, the opponent shares it (questions must not overlap); without, it
    // allocates its own.
    explicit TComputerOpponent(TPositionTable* sharedTable = nullptr);

    // IComputerOpponent: the level is the controller of the player on move (1..5).
    TDuelAction ChooseAction(TDuel& duel) override;
    // The next action of the player on move, searched at level 1..5.
    TDuelAction Choose(TDuel& duel, int level);
    // Forgets the previous duel.
    void NewDuel() override;

    const TSearchStats& LastStats() const { return stats_; }
    std::size_t HighestStored() const { return highest_; }
    const TNoiseTable& Noise() const { return noise_; }

private:
    struct TSaved;
    TDuelAction Search();
    void TryCandidates(TDuelAction& best);
    void TryAction(TDuelAction& best, std::int32_t kind, int index, int target);
    std::int64_t TryEndTurn();
    void Save(TSaved& saved) const;
    void Restore(const TSaved& saved);

    std::unique_ptr<TPositionTable> ownTable_;
    TPositionTable* table_;
    TDuel work_;
    TNoiseTable noise_{};
    TStateImage image_{};
    TSearchStats stats_;
    std::size_t highest_ = 0;
    int lastTurn_ = 0;
    int level_ = 5;
    int searcher_ = 0;
    int depth_ = 0;
};

} // namespace dm
