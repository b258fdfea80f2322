// The computer opponent's search, evaluation, noise and position table.
#include "duel/ComputerOpponent.h"

#include "duel/CardActions.h"
#include "duel/CardEffects.h"
#include "duel/CardIds.h"
#include "duel/Combat.h"
#include "duel/DuelRandom.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <cstring>

namespace dm {
namespace {

// Each trial action and each Search sets the defeat weight to kActionDefeatWeight. TryEndTurn
// starts from kEndTurnDefeatWeight and halves it after each of its four simulated turn ends
// (100000000, 50000000, 25000000, 12500000, 6250000), so a defeat found later in the simulation
// weighs less.
constexpr std::int64_t kActionDefeatWeight = 200000000;
constexpr std::int64_t kEndTurnDefeatWeight = 100000000;
// With D = 2, nodes at depth 1 to 3 try every candidate. Depth 4 (reach 6) tries them only while
// the searcher holds 4 cards or fewer. Depth 5 and deeper only score the end of turn.
constexpr int kSearchHorizon = 6; // depth + D below this searches on
// Both tables are indexed by level - 1 after clamping to 1..5. Level 1 gets the largest handicap
// and the widest noise.
constexpr std::array<int, 5> kLevelHandicap = {3, 2, 2, 1, 0};
constexpr std::array<int, 5> kLevelSpread = {98, 95, 90, 80, 0};

// Writes little-endian fields into a fixed image, in the order of EncodeDuelState.
class TImageWriter {
public:
    // Fields are packed byte by byte, lowest byte first, so U32(0x01020304) writes 04 03 02 01.
    // The caller must lay out exactly the 618 bytes of TStateImage.
    explicit TImageWriter(TStateImage& image) : image_(image) {}
    void U8(std::uint8_t v) { image_[at_++] = v; }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    template <std::size_t N>
    void Short(const TShortString<N>& s) {
        // The length byte is followed by all N characters, not just the used ones. Bytes after the
        // length therefore also take part in comparisons and keys.
        U8(s.length);
        std::memcpy(image_.data() + at_, s.chars.data(), N);
        at_ += N;
    }
    std::size_t At() const { return at_; }

private:
    TStateImage& image_;
    std::size_t at_ = 0;
};

// Slot life and attack bonus are cut to one byte and life, mana and power to their field widths.
// The order must stay the same as in EncodeDuelState.
void WritePlayer(TImageWriter& out, const TPlayerState& p) {
    out.U32(static_cast<std::uint32_t>(p.life));
    out.U16(static_cast<std::uint16_t>(p.mana));
    out.U16(static_cast<std::uint16_t>(p.power));
    for (const TSlot& s : p.slots) {
        out.U8(s.summonedThisTurn);
        out.U8(s.abilityUsed);
        out.U8(static_cast<std::uint8_t>(s.life));
        out.U8(static_cast<std::uint8_t>(s.attackBonus));
        out.U16(s.card);
    }
    out.U8(p.deckCount);
    out.U8(p.handCount);
    for (const CardId c : p.hand) out.U16(c);
    out.Short(p.deck.name);
    for (const TDeckEntry& e : p.deck.entries) {
        out.U16(e.card);
        out.U16(e.copies);
    }
}

// The pieces meet at their ends (5: 400, 10: 650, 15: 800, 20: 900, 30: 1050, 50: 1250), and each
// later life point is worth less. For example, life 12 gives 30 * 12 + 350 = 710.
std::int64_t LifeCurve(std::int64_t l) {
    std::int64_t c = 0;
    if (l <= 5) {
        c = 80 * l;
    } else if (l <= 10) {
        c = 50 * l + 150;
    } else if (l <= 15) {
        c = 30 * l + 350;
    } else if (l <= 20) {
        c = 20 * l + 500;
    } else if (l <= 30) {
        c = 15 * l + 600;
    } else if (l <= 50) {
        c = 10 * l + 750;
    } else {
        c = 2 * l + 1150;
    }
    // A defeat scored during the search leaves life at 1000.
    if (l >= 901) c = 25 * l + c - 22500;
    return c;
}

// Worth of the i-th point of power.
std::int64_t PowerPoint(int i) {
    // From the 4th point on, the worth falls by 500 per point: 6000 at 4, 2500 from 11 to 50.
    // Beyond 50 each point is worth 10.
    if (i == 1) return 15000;
    if (i == 2) return 12000;
    if (i == 3) return 10000;
    if (i <= 50) return std::max(2500, 8000 - 500 * i);
    return 10;
}

// The combination of Sword of Nature, Wall of Eternal Ice and Final Sacrifice.
struct TCombination {
    std::int64_t score = 0;
    int wallSlot = 0; // the slot whose wall counted and completes a combination
};

// Counts the three cards among the first 8 hand positions. The wall may instead be on the board,
// in which case the first slot holding it is remembered. A wall held in hand leaves wallSlot at 0.
// Example: two pieces with life 20 against 25 gives 200000 + 2000 * -5 = 190000.
TCombination Combination(const TDuel& duel, int p) {
    const TPlayerState& me = duel.state.Player(p);
    bool sword = false, wall = false, sacrifice = false;
    for (int i = 1; i <= std::min<int>(me.handCount, 8); ++i) {
        const CardId c = me.Hand(i);
        sword = sword || c == card::kSwordOfNature;
        wall = wall || c == card::kWallOfEternalIce;
        sacrifice = sacrifice || c == card::kFinalSacrifice;
    }
    int pieces = int{sword} + int{wall} + int{sacrifice};
    int wallSlot = 0;
    if (!wall) {
        for (int s = 1; s <= 6 && wallSlot == 0; ++s) {
            if (me.Slot(s).card == card::kWallOfEternalIce) wallSlot = s;
        }
        if (wallSlot != 0) ++pieces;
    }
    TCombination out;
    const std::int64_t lead = std::int64_t{me.life} - duel.state.Player(3 - p).life;
    if (pieces == 2) out.score = 200000 + 2000 * lead;
    if (pieces == 3) out.score = 400000 + 2000 * lead;
    if (pieces >= 2) out.wallSlot = wallSlot;
    return out;
}

// Counts both players' creatures, for the bounce loss in TryEndTurn.
int LiveCreatures(const TDuelState& state) {
    int n = 0;
    for (const TPlayerState& p : state.players) {
        n += static_cast<int>(std::count_if(p.slots.begin(), p.slots.end(), IsAlive));
    }
    return n;
}

} // namespace

// Levels outside 1..5 are clamped, so level 0 spreads like level 1.
int NoiseSpread(int level) {
    return kLevelSpread.at(static_cast<std::size_t>(std::clamp(level, 1, 5) - 1));
}

// Each weight is redrawn until its deviation r - a is at least a / 2 (47 for a = 95). A weight is
// thus 100 plus or minus 47 or more, never near 100. At level 5, a is 0, so the first draw is
// always kept and gives 100. Every draw advances the duel's seed.
void FillNoise(TNoiseTable& noise, int level, std::uint32_t& seed) {
    const int a = NoiseSpread(level);
    for (std::int32_t& n : noise) {
        int r = 0;
        do {
            r = Random(seed, 2 * a + 1);
        } while (std::abs(r - a) < a / 2);
        n = r - a + 100;
    }
}

// Example: a shown duel at level 4 starts at 1; if earlier searches stored 25000 positions, it
// becomes 2. Level 1 (3) and background duels (4, except the two named) are never raised.
int DepthHandicap(bool background, std::string_view name, int level, std::size_t highestStored) {
    int d = 0;
    if (background) {
        d = name == "^Melidiadus^" || name == "^Cooler^" ? 1 : 4;
    } else {
        d = kLevelHandicap.at(static_cast<std::size_t>(std::clamp(level, 1, 5) - 1));
    }
    if (d < 2 && highestStored > 10000) {
        d = highestStored <= 19999 ? 1 : highestStored <= 39999 ? 2 : highestStored <= 79999 ? 3 : 4;
    }
    return d;
}

// Power above 4 counts double minus 4, so power 6 acts as 8. The card's early and late weights are
// interpolated linearly between genFrom and genTo. A weight of 9 then maps to 0 and 18 to 1000,
// scaled by the card's own noise at index 3 + card.
std::int64_t HandCardValue(CardId card, int power, const TNoiseTable& noise) {
    if (card == 0) return 100;
    const TCardInfo& info = CardInfo(card);
    std::int64_t b = power;
    if (b > 4) b = 2 * b - 4;
    std::int64_t d = 0;
    if (b <= info.genFrom) {
        d = info.genEarlyWeight;
    } else if (b >= info.genTo) {
        d = info.genLateWeight;
    } else {
        d = info.genEarlyWeight + std::int64_t{info.genLateWeight - info.genEarlyWeight} *
                                      (b - info.genFrom) / (info.genTo - info.genFrom);
    }
    return ((d - 9) * 1000 / 9) * noise[3 + card] / 100;
}

// Adds up life, power, hand size, hand cards, the combination (deck kind 1 only) and each
// creature, every term distorted by its noise weight. Callers subtract the opponent's score from
// the searcher's.
std::int64_t Evaluate(const TDuel& duel, int p, const TNoiseTable& noise) {
    const TPlayerState& me = duel.state.Player(p);
    const TPlayerState& other = duel.state.Player(3 - p);
    const std::int64_t n0 = noise[0], n1 = noise[1], n2 = noise[2], n3 = noise[3];
    const int w = me.power;
    const int h = std::min<int>(me.handCount, 8);

    // Life goes through the curve, is weighted 30 times and distorted by N[0].
    std::int64_t score = LifeCurve(me.life) * 30 * n0 / 100;

    for (int i = 1; i <= std::min(w, 50); ++i) score += PowerPoint(i) * n1 / 100;
    if (w > 50) score += std::int64_t{w - 50} * (PowerPoint(51) * n1 / 100);

    // Once power reaches 6, each hand card is worth less: k is 400 at 6 and 800 at 7, capped at
    // 2500 from 12. The first three cards are worth 5000 each, later ones 6500 - 500 i (4500 for
    // the 4th, 2500 for the 8th).
    const std::int64_t k = w < 6 ? 0 : std::min(2500, 400 * w - 2000);
    for (int i = 1; i <= h; ++i) score += ((i <= 3 ? 5000 : 6500 - 500 * i) - k) * n1 / 100;

    // The per-card worth is counted only for hands of 1 to 7, so a full hand of 8 gets none.
    if (h > 0 && h < 8) {
        for (int i = 1; i <= h; ++i) {
            const CardId c = me.Hand(i);
            std::int64_t v = HandCardValue(c, w, noise);
            if (v > 0) {
                int same = 0;
                for (int j = 1; j <= i; ++j) same += me.Hand(j) == c ? 1 : 0;
                // same counts copies at positions 1..i including i itself. The first copy keeps v
                // (3/3), the second gets 3/5 and the third 3/7. Only positive values are shrunk.
                v = v * 3 / (1 + 2 * same);
            }
            score += v * n1 / 100;
        }
    }

    TCombination combination;
    if (duel.Info(p).deckKind == 1) {
        combination = Combination(duel, p);
        score += combination.score;
    }

    const auto lordsOfPain = std::count_if(me.slots.begin(), me.slots.end(),
                                           [](const TSlot& s) { return s.card == card::kLordOfPain; });
    for (int s = 1; s <= 6; ++s) {
        const TSlot& slot = me.Slot(s);
        if (slot.card == 0) continue;
        const TCardInfo& info = CardInfo(slot.card);
        std::int64_t v = 10 * std::int64_t{AttackValue(duel, p, s)};
        // Life counts 10 per point plus a quarter of the printed life, halved above 300. For
        // example, life 30 with printed 40 gives 300 + 100 = 400, which becomes 350.
        std::int64_t u = 10 * std::int64_t{slot.life} + (10 * std::int64_t{info.life}) / 4;
        if (u > 300) u = (u - 300) / 2 + 300;
        // The hand bonus of 100 h - 200 applies only while exactly one Lord of Pain is in play.
        if (slot.card == card::kLordOfPain && lordsOfPain == 1) score += 100 * h - 200;
        if (slot.card == card::kAdeptOfPower) v += 6 * w - 20;
        // Counts only when the opposite creature is alive and attacks for more than 1.
        if (slot.card == card::kMerfolkPowerkeeper && other.Slot(s).card != 0 && other.Slot(s).life > 0 &&
            AttackValue(duel, 3 - p, s) > 1) {
            v += 22;
        }
        if (s == combination.wallSlot) v += 100;
        // Creatures that attack all are worth 2.6 times their attack. A zero vv becomes 1 so the
        // creature's life still counts.
        std::int64_t vv = (info.attacksAll != 0 ? v * 26 / 10 : v) + n2 * info.aiBonus * 10 / 100;
        if (vv == 0) vv = 1;
        // With all noise at 100, n3 * noise is 10000, so the term is 2 u vv; u = 350 and vv = 50
        // give 35000.
        score += u * vv * n3 * noise[3 + slot.card] / 5000;
    }
    return score;
}

// Writes both players first, then the shared fields, in the order of EncodeDuelState.
void StateImage(const TDuelState& state, TStateImage& image) {
    TImageWriter out(image);
    for (const TPlayerState& p : state.players) WritePlayer(out, p);
    out.U8(state.current);
    for (const std::uint8_t b : state.reserved) out.U8(b);
    out.U8(state.winner);
    out.U8(state.sacrificedThisTurn);
    for (const std::int16_t v : state.uiSelection) out.U16(static_cast<std::uint16_t>(v));
    out.U16(static_cast<std::uint16_t>(state.target));
    out.U16(state.hoveredLogItem);
    out.U8(static_cast<std::uint8_t>(state.hoveredSlot));
    out.U8(state.ritualsThisTurn);
    out.U8(state.handAnimIndex);
    out.U8(state.airWaterSpellsThisTurn);
    out.U8(state.aiCardsDrawn);
    out.U8(state.turnNumber);
}

// Each byte is weighted by its position from 1, and the result lies in 1..50000, leaving 0 free to
// mean "none". The largest possible sum, 255 * (1 + ... + 618) = 48774105, fits in 32 bits.
std::uint32_t PositionKey(std::span<const std::uint8_t> image) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < image.size(); ++i) sum += static_cast<std::uint32_t>(i + 1) * image[i];
    return sum % kPositionBuckets + 1;
}

// Buckets are indexed by key 1..50000 and next_ by position number 1..99999. Index 0 serves as the
// end marker.
TPositionTable::TPositionTable()
    : buckets_(std::make_unique<std::int32_t[]>(kPositionBuckets + 1)),
      next_(std::make_unique<std::int32_t[]>(kPositionLimit + 1)),
      // Left uninitialised: only the pages of positions actually stored are ever touched.
      positions_(std::make_unique_for_overwrite<std::uint8_t[]>(kPositionLimit * sizeof(TStateImage))) {}

// next_ and the stored bytes are left as they are. They are reached only through buckets_ and
// count_, so old entries become unreachable.
void TPositionTable::Clear() {
    std::fill_n(buckets_.get(), kPositionBuckets + 1, 0);
    count_ = 0;
}

// Keys collide, so each chained position is compared in full. A new one takes number count_ and
// becomes the head of its bucket's chain. Once the table is full, new positions are no longer
// stored and count as unseen.
bool TPositionTable::Seen(const TStateImage& image) {
    const std::uint32_t key = PositionKey(image);
    for (std::int32_t n = buckets_[key]; n != 0; n = next_[static_cast<std::size_t>(n)]) {
        const std::uint8_t* stored = positions_.get() + static_cast<std::size_t>(n - 1) * image.size();
        if (std::memcmp(stored, image.data(), image.size()) == 0) return true;
    }
    if (count_ < kPositionLimit) {
        ++count_;
        std::memcpy(positions_.get() + (count_ - 1) * image.size(), image.data(), image.size());
        next_[count_] = buckets_[key];
        buckets_[key] = static_cast<std::int32_t>(count_);
    }
    return false;
}

// Everything a trial may change: the record, the values the rules keep beside it, the scores.
struct TComputerOpponent::TSaved {
    TDuelState state;
    std::int32_t lastDamageSource;
    std::int32_t selectedIndex;
    std::uint32_t seed;
    TDuelFlags flags;
    TSearchScores search;
};

// ownTable_ is declared before table_, so it already exists when table_ takes its pointer.
TComputerOpponent::TComputerOpponent(TPositionTable* sharedTable)
    : ownTable_(sharedTable == nullptr ? std::make_unique<TPositionTable>() : nullptr),
      table_(sharedTable != nullptr ? sharedTable : ownTable_.get()) {}

void TComputerOpponent::NewDuel() {
    highest_ = 0;
    lastTurn_ = 0;
}

// A player not controlled by the computer is searched at level 5.
TDuelAction TComputerOpponent::ChooseAction(TDuel& duel) {
    const std::int32_t controller = duel.Info(duel.state.current).controller;
    return Choose(duel, IsComputer(controller) ? controller : 5);
}

// A turn number lower than the last one means a new duel, so the remembered table fill is
// forgotten. The noise is drawn before the winner check, so the seed advances even in a decided
// duel. The table is cleared for each question, but highest_ carries over.
TDuelAction TComputerOpponent::Choose(TDuel& duel, int level) {
    if (duel.state.turnNumber < lastTurn_) NewDuel();
    lastTurn_ = duel.state.turnNumber;
    level_ = std::clamp(level, 1, 5);
    FillNoise(noise_, level_, duel.seed);
    stats_ = {};
    if (duel.state.winner != 0) return {};

    // The search plays on a copy that reports nothing anywhere.
    work_ = duel;
    work_.host = NullDuelHost();
    work_.turnLoop = {};
    work_.search = {};
    searcher_ = duel.state.current;
    depth_ = 0;
    table_->Clear();
    const TDuelAction best = Search();
    stats_.stored = table_->Count();
    return best;
}

// Restore must write back every field copied here. A field a trial changes that is missing from
// TSaved would carry over from one candidate to the next.
void TComputerOpponent::Save(TSaved& saved) const {
    saved.state = work_.state;
    saved.lastDamageSource = work_.lastDamageSource;
    saved.selectedIndex = work_.selectedIndex;
    saved.seed = work_.seed;
    saved.flags = work_.flags;
    saved.search = work_.search;
}

void TComputerOpponent::Restore(const TSaved& saved) {
    work_.state = saved.state;
    work_.lastDamageSource = saved.lastDamageSource;
    work_.selectedIndex = saved.selectedIndex;
    work_.seed = saved.seed;
    work_.flags = saved.flags;
    work_.search = saved.search;
}

TDuelAction TComputerOpponent::Search() {
    ++stats_.nodes;
    TDuelState& state = work_.state;
    // The screen's bytes must not tell equal positions apart.
    state.uiSelection = {};
    state.target = 0;
    state.hoveredLogItem = 0;
    state.hoveredSlot = 0;
    state.handAnimIndex = 0;
    StateImage(state, image_);
    // A transposed order scores far below any evaluated line, so it does not replace a real
    // candidate.
    if (table_->Seen(image_)) return {kActionEndTurn, 0, 0, kRepeatedPositionValue};
    highest_ = std::max(highest_, table_->Count());

    ++depth_;
    // The handicap is recomputed at each node because highest_ may grow during this very search.
    const int handicap =
        DepthHandicap(work_.flags.aiThinking, work_.Info(searcher_).name.View(), level_, highest_);
    if (depth_ == 1) stats_.handicap = handicap;
    // Nested searches overwrite flags and searchingPlayer, so they are saved here and put back
    // before returning.
    const TDuelFlags flags = work_.flags;
    const int searchingPlayer = work_.search.searchingPlayer;
    work_.flags.aiSilent = true;
    work_.search.searchingPlayer = searcher_;
    work_.search.defeatWeight = kActionDefeatWeight;

    // The end of turn is scored first. Since ties keep the earlier candidate, ending the turn wins
    // any tie.
    TDuelAction best{kActionEndTurn, 0, 0, TryEndTurn()};
    const int reach = depth_ + handicap;
    if (reach < kSearchHorizon || (reach == kSearchHorizon && state.Player(searcher_).handCount <= 4)) {
        TryCandidates(best);
    }

    --depth_;
    work_.flags = flags;
    work_.search.searchingPlayer = searchingPlayer;
    return best;
}

void TComputerOpponent::TryCandidates(TDuelAction& best) {
    IDuelActions& actions = *work_.parts.actions;
    // Trials restore the state, so these stay valid and unchanged between candidates.
    const TPlayerState& me = work_.state.Player(searcher_);
    const TPlayerState& other = work_.state.Player(3 - searcher_);
    const int hand = std::min<int>(me.handCount, 8);

    // An empty answer from CanSacrifice means sacrificing is allowed. Unseen cards (id 0) are
    // tried only when the hand holds 2 or fewer.
    if (hand > 0 && actions.CanSacrifice(work_).empty()) {
        for (int h = 1; h <= hand; ++h) {
            if (me.Hand(h) != 0 || hand <= 2) TryAction(best, kActionSacrifice, h, 0);
        }
    }

    for (int h = 1; h <= hand; ++h) {
        const CardId c = me.Hand(h);
        if (c == 0 || !actions.CanUseCard(work_, h).empty()) continue;
        // For spells that choose from the deck, the target is the 1-based index of the choice.
        // Choices that would choose from the deck again are skipped, except Vyrean Search.
        if (IsSpell(c) && CardInfo(c).choosesFromDeck != 0) {
            const std::vector<CardId> choices = ChoiceList(work_, searcher_, c);
            for (std::size_t e = 1; e <= choices.size(); ++e) {
                const CardId pick = choices[e - 1];
                if (pick == card::kVyreanSearch || CardInfo(pick).choosesFromDeck == 0) {
                    TryAction(best, kActionUseCard, h, static_cast<int>(e));
                }
            }
            continue;
        }
        bool emptyFacingEmptyTried = false;
        for (int t = -6; t <= 6; ++t) {
            if (!IsValidCardTarget(work_, h, t)) continue;
            // Empty slots facing empty slots are all alike: one of them is enough.
            if (t > 0 && me.Slot(t).card == 0 && other.Slot(t).card == 0) {
                if (emptyFacingEmptyTried) continue;
                emptyFacingEmptyTried = true;
            }
            TryAction(best, kActionUseCard, h, t);
        }
    }

    for (int s = 1; s <= 6; ++s) {
        if (!actions.CanUseAbility(work_, s)) continue;
        const CardId c = me.Slot(s).card;
        // As for spells, but a chosen creature is also tried.
        if (CardInfo(c).choosesFromDeck != 0) {
            const std::vector<CardId> choices = ChoiceList(work_, searcher_, c);
            for (std::size_t e = 1; e <= choices.size(); ++e) {
                const CardId pick = choices[e - 1];
                if (pick == card::kVyreanSearch || IsCreature(pick) || CardInfo(pick).choosesFromDeck == 0) {
                    TryAction(best, kActionUseAbility, s, static_cast<int>(e));
                }
            }
            continue;
        }
        for (int t = -6; t <= 6; ++t) {
            if (IsValidAbilityTarget(work_, s, t)) TryAction(best, kActionUseAbility, s, t);
        }
    }
}

// aiCardsDrawn carries the current depth into the trial. Each ability lowers the bonus by 1, so an
// ability line scores one less than an otherwise equal line.
void TComputerOpponent::TryAction(TDuelAction& best, std::int32_t kind, int index, int target) {
    TSaved saved;
    Save(saved);
    work_.state.aiCardsDrawn = static_cast<std::uint8_t>(depth_);
    work_.search.defeatWeight = kActionDefeatWeight;
    if (kind == kActionUseAbility) work_.search.bonus -= 1;
    RunAction(work_, {kind, index, target, 0});
    const std::int64_t value = Search().value;
    Restore(saved);
    // Ties keep the earlier candidate.
    if (value > best.value) best = {kind, index, target, value};
}

// Plays four turn ends on the work copy and scores the searcher's evaluation minus the opponent's,
// plus the bonus, then restores everything.
std::int64_t TComputerOpponent::TryEndTurn() {
    ++stats_.leaves;
    TSaved saved;
    Save(saved);
    TDuelState& state = work_.state;
    TSearchScores& scores = work_.search;
    const int opponent = 3 - searcher_;
    state.aiCardsDrawn = 0;
    scores.defeatWeight = kEndTurnDefeatWeight;
    const std::int64_t manaLeft = state.Player(searcher_).mana;
    // Unspent mana counts as a bonus only with more than 2 cards in hand.
    if (state.Player(searcher_).handCount > 2) scores.bonus += manaLeft;

    EndTurn(work_);
    scores.defeatWeight /= 2;
    // Example: a bounce of 103 with 4 live creatures costs the opponent 3 + 5 = 8 life.
    // CheckDefeat then runs on the lowered life.
    std::int64_t loss = scores.bounce % 100;
    if (scores.bounce >= 100) loss += LiveCreatures(state) + 1;
    state.Player(opponent).life = static_cast<std::int32_t>(state.Player(opponent).life - loss);
    CheckDefeat(work_);
    // More than 4 cards in hand counts as one point of power after the first turn end.
    if (state.Player(searcher_).handCount > 4) {
        state.Player(searcher_).power = static_cast<std::int16_t>(state.Player(searcher_).power + 1);
    }
    for (int i = 0; i < 3; ++i) {
        EndTurn(work_);
        scores.defeatWeight /= 2;
    }

    std::int64_t d = scores.bonus;
    // Each unseen hand card scales a large penalty by the mana left, compounding. Example: d =
    // -5000 with 20 mana gives 80 * -50 = -4000.
    if (scores.bonus < -1000) {
        const TPlayerState& me = state.Player(searcher_);
        for (int i = 1; i <= std::min<int>(me.handCount, 8); ++i) {
            if (me.Hand(i) == 0) d = (100 - manaLeft) * (d / 100);
        }
    }
    const std::int64_t value = d + Evaluate(work_, searcher_, noise_) - Evaluate(work_, opponent, noise_);
    Restore(saved);
    return value;
}

} // namespace dm
