// Seeded random duels on the full rules: random legal decks, both players picking
// uniformly among their legal actions (ending the turn included). After every action
// the duel's invariants must hold, every duel must end by turn 100, nothing may change
// once the winner is set, and the same seed must always give the same hashes. Played
// mirrored, on two engines that hold the players in opposite orders as the two
// computers of a network duel do, both engines must stay in step to the end.
#include "duel/CardActions.h"
#include "duel/CardIds.h"
#include "duel/DuelFixtures.h"
#include "duel/DuelRandom.h"
#include "duel/DuelRules.h"
#include "duel/HeadlessDuel.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {
namespace {

constexpr int kDuels = 2000;
constexpr std::uint32_t kMirroredDuels = 200;
constexpr int kActionLimit = 20000; // far beyond any duel that ends by turn 100

// The players' own choices come from a generator apart from the duel's.
class TPicker {
public:
    explicit TPicker(std::uint32_t seed) : state_(seed * 2654435761U + 1U) {}
    std::uint32_t Next(std::uint32_t n) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return n == 0 ? 0 : state_ % n;
    }

private:
    std::uint32_t state_;
};

// Cards whose rules reach both players or read other slots: the mirrored duels draw
// half their cards from here, so that such rules meet often.
constexpr CardId kTwoSidedCards[] = {
    card::kCursedRain,       card::kArmageddon,      card::kBargul,           card::kStoneRain,
    card::kPlanarBurst,      card::kWrathOfHamsters, card::kDivineJustice,    card::kLightningStorm,
    card::kTestOfEndurance,  card::kWastingWinds,    card::kBlowingTheTrifle, card::kFireBall,
    card::kFaerieApprentice, card::kElfArmorer,      card::kElfDefender,      card::kIceGuard,
    card::kWingedAvenger,    card::kWingedJudge,     card::kMerfolkTrapper,   card::kGoblinTrapper,
    card::kWallOfReflection, card::kGoblinWitch,     card::kLordOfPain,       card::kFaerieMage,
    card::kBloodyHunter,     card::kTitan,           card::kDwarvenSoldier,   card::kWallOfSilence,
    card::kFaerieLord,       card::kCurse,           card::kOceanMaster,      card::kDragon,
};

// A legal deck of 7 to 50 cards: distinct ids with 1..3 copies each. Outside the
// online mode it holds at most two online-only cards of one copy, as generated decks
// do: each is replaced by a Cure or a Vyrean Bolt at duel start, and a deck swollen
// with copies of those takes the shuffle's separation pass a very long time. With
// favoured, about half the cards come from favoured.
TDeck RandomDeck(TPicker& pick, bool singles, bool online, std::span<const CardId> favoured = {}) {
    TDeck deck;
    deck.name.Set("Random");
    const int total =
        pick.Next(4) == 0 ? 7 + static_cast<int>(pick.Next(23)) : 30 + static_cast<int>(pick.Next(21));
    int placed = 0;
    std::size_t entry = 1;
    int onlineOnly = 0;
    std::vector<bool> used(kCardCount + 1, false);
    while (placed < total) {
        const CardId card = !favoured.empty() && pick.Next(2) == 0
                                ? favoured[pick.Next(static_cast<std::uint32_t>(favoured.size()))]
                                : static_cast<CardId>(1 + pick.Next(kCardCount));
        if (used[card] || (!online && CardInfo(card).onlineOnly != 0 && onlineOnly == 2)) continue;
        used[card] = true;
        onlineOnly += CardInfo(card).onlineOnly != 0 ? 1 : 0;
        const bool single = singles || (!online && CardInfo(card).onlineOnly != 0);
        const int copies = single ? 1 : std::min(1 + static_cast<int>(pick.Next(3)), total - placed);
        deck.Entry(entry++) = {card, static_cast<std::uint16_t>(copies)};
        placed += copies;
    }
    return deck;
}

// Notes the state at the moment the duel is decided.
class TDecisionWatch : public IDuelEventSink {
public:
    const TDuel* duel = nullptr;
    std::optional<TDuelStateBytes> atDecision;
    void DuelDecided(int /*winner*/) override { atDecision = DuelStateBytes(duel->state); }
};

// Notes the first error an action caught and logged (the rules must never throw).
class TErrorWatch : public IDuelLogSink {
public:
    std::string firstError;
    void WriteFile(std::string_view line) override {
        const bool error = line.starts_with("Error in ") || line.starts_with("Except in ");
        if (error && firstError.empty()) firstError = line;
    }
};

// The first invariant the duel breaks, or empty. Texts are built only on a failure.
std::string Broken(const TDuel& duel) {
    const TDuelState& s = duel.state;
    const auto fail = [](std::string_view what, int value) {
        return std::string(what) + " " + std::to_string(value);
    };
    if (s.current != 1 && s.current != 2) return fail("current", s.current);
    if (s.winner > 2) return fail("winner", s.winner);
    if (s.turnNumber > 100) return fail("turn", s.turnNumber);
    for (int p = 1; p <= 2; ++p) {
        const TPlayerState& me = s.Player(p);
        const auto failOf = [&](std::string_view what, int value) {
            return "player " + std::to_string(p) + ": " + fail(what, value);
        };
        if (me.handCount > 8) return failOf("hand count", me.handCount);
        for (int h = 1; h <= me.handCount; ++h) {
            if (me.Hand(h) < 1 || me.Hand(h) > kCardCount) return failOf("hand card", me.Hand(h));
        }
        if (me.deckCount > 50) return failOf("deck count", me.deckCount);
        if (me.mana < 0) return failOf("mana", me.mana);
        if (me.power < 0) return failOf("power", me.power);
        if (s.winner == 0 && me.life < 1) return failOf("alive at life", me.life);
        for (int i = 1; i <= 6; ++i) {
            const TSlot& slot = me.Slot(i);
            const bool bad = slot.card == 0
                                 ? slot.life != 0
                                 : !IsCreature(slot.card) || slot.life > CardInfo(slot.card).life ||
                                       slot.life < 0 || (s.winner == 0 && slot.life == 0) ||
                                       slot.attackBonus < 0 || slot.attackBonus > 99;
            if (bad) {
                return failOf("slot", i) + " holds card " + std::to_string(slot.card) + " at life " +
                       std::to_string(slot.life) + " with attack bonus " + std::to_string(slot.attackBonus);
            }
        }
    }
    return {};
}

struct TDuelRecord {
    std::vector<std::int32_t> hashes; // after each action, when asked for
    int actions = 0;
    std::string failure; // empty when every check held
    int turns = 0;
};

TDuelRecord PlayRandomDuel(std::uint32_t seed, bool hashes) {
    TDuelRecord record;
    TPicker pick(seed);
    TDecisionWatch watch;
    TErrorWatch errors;
    TDuel duel;
    watch.duel = &duel;
    duel.host.events = &watch;
    duel.host.log = &errors;
    duel.parts = RulesDuelParts();
    const bool singles = pick.Next(5) == 0;
    const std::int32_t kind = singles ? 0 : 2;
    duel.flags.online = pick.Next(2) == 0;
    duel.info[0] = test::MakeInfo("A", kLocalHuman, RandomDeck(pick, singles, duel.flags.online), kind);
    duel.info[1] = test::MakeInfo("B", kLocalHuman, RandomDeck(pick, singles, duel.flags.online), kind);
    duel.seed = pick.Next(0xFFFFFFFFU);
    if (const std::string refused = DuelStart(duel); !refused.empty()) {
        record.failure = "refused: " + refused;
        return record;
    }
    DuelBegin(duel);
    for (int step = 0; duel.state.winner == 0; ++step) {
        if (step == kActionLimit) {
            record.failure = "no end after " + std::to_string(step) + " actions";
            return record;
        }
        const std::vector<TDuelAction> actions = LegalActions(duel);
        if (actions.empty() || actions.front().kind != kActionEndTurn) {
            record.failure = "no way to end the turn";
            return record;
        }
        const TDuelAction action = actions[pick.Next(static_cast<std::uint32_t>(actions.size()))];
        RunAction(duel, action);
        ++record.actions;
        if (hashes) record.hashes.push_back(DuelHash(duel.state));
        const std::string broken = errors.firstError.empty() ? Broken(duel) : errors.firstError;
        const bool changedAfterDecision = watch.atDecision && *watch.atDecision != DuelStateBytes(duel.state);
        if (!broken.empty() || changedAfterDecision) {
            record.failure = "after action " + std::to_string(step) + " (kind " +
                             std::to_string(action.kind) + ", index " + std::to_string(action.index) +
                             ", target " + std::to_string(action.target) + ") on turn " +
                             std::to_string(duel.state.turnNumber) + ": " +
                             (broken.empty() ? "the state changed after the decision" : broken);
            return record;
        }
    }
    if (!watch.atDecision) record.failure = "decided without telling the host";
    if (!LegalActions(duel).empty()) record.failure = "actions offered after the decision";
    record.turns = duel.state.turnNumber;
    return record;
}

TEST(RandomDuels, EveryDuelEndsByTurn100WithItsInvariantsKept) {
    int longest = 0;
    for (std::uint32_t seed = 1; seed <= kDuels; ++seed) {
        const TDuelRecord record = PlayRandomDuel(seed, false);
        ASSERT_EQ(record.failure, "") << "seed " << seed;
        longest = std::max(longest, record.turns);
    }
    EXPECT_LE(longest, 100);
}

TEST(RandomDuels, TheSameSeedGivesTheSameHashes) {
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        const TDuelRecord first = PlayRandomDuel(seed, true);
        const TDuelRecord second = PlayRandomDuel(seed, true);
        EXPECT_FALSE(first.hashes.empty());
        EXPECT_EQ(first.hashes, second.hashes) << "seed " << seed;
    }
}

TEST(RandomDuels, MirroredEnginesStayInStep) {
    for (std::uint32_t seed = 1; seed <= kMirroredDuels; ++seed) {
        TPicker pick(seed);
        const bool singles = pick.Next(5) == 0;
        const std::int32_t kind = singles ? 0 : 2;
        const TPlayerInfo one =
            test::MakeInfo("One", kLocalHuman, RandomDeck(pick, singles, false, kTwoSidedCards), kind);
        const TPlayerInfo two =
            test::MakeInfo("Two", kLocalHuman, RandomDeck(pick, singles, false, kTwoSidedCards), kind);
        TRandomChooser a, b;
        a.NewDuel(pick.Next(0xFFFFFFFFU));
        b.NewDuel(pick.Next(0xFFFFFFFFU));
        THeadlessOptions options;
        options.mirror = true;
        const THeadlessResult result = PlayHeadlessDuel(one, two, pick.Next(0xFFFFFFFFU), a, b, options);
        ASSERT_EQ(result.failure, "") << "seed " << seed;
    }
}

} // namespace
} // namespace dm
