// The smart-hint flags, the moments at which hints 1 to 4 are due, and the event
// sink that reports them.
#include "duel/SmartHints.h"

#include "duel/CardActions.h"

#include <algorithm>
#include <charconv>

namespace dm {
namespace {

// Signal compares against this through SameName, so the letter case of the incoming name does not
// matter.
constexpr std::string_view kSacrificeSound = "Sound\\Play\\CardSacrificed";

// Only ASCII letters are folded. Names of different lengths never match, since std::equal gets
// both ends.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        return up(x) == up(y);
    });
}

// Hints are for a local human on move in a running duel that is not online.
bool HintsApply(const TDuel& duel) {
    // Hints need a running offline duel that is not a simulation and a local human on move. The
    // check of current comes before Info(current), so Info never sees 0.
    return !duel.flags.online && !IsSimulating(duel) && duel.state.winner == 0 &&
           (duel.state.current == 1 || duel.state.current == 2) &&
           duel.Info(duel.state.current).controller == kLocalHuman;
}

} // namespace

// For example, number 3 with value 0 gives "SmartHint[3,0]".
std::string HintSignal(const THint& hint) {
    return "SmartHint[" + std::to_string(hint.number) + "," + std::to_string(hint.value) + "]";
}

std::optional<THint> ParseHintSignal(std::string_view name) {
    constexpr std::string_view kHead = "SmartHint[";
    if (!name.starts_with(kHead) || !name.ends_with("]")) return std::nullopt;
    const std::string_view body = name.substr(kHead.size(), name.size() - kHead.size() - 1);
    // The split is at the first comma. In "SmartHint[2,5,1]" the value stops at the second comma,
    // so the end check below refuses it.
    const std::size_t comma = body.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    THint hint;
    const auto number = std::from_chars(body.data(), body.data() + comma, hint.number);
    const auto value = std::from_chars(body.data() + comma + 1, body.data() + body.size(), hint.value);
    // Each number must fill its whole part, so "SmartHint[ 2,3]" is refused. The number must be 1
    // to 6, while the value may be any int, negative ones included.
    if (number.ec != std::errc{} || number.ptr != body.data() + comma || value.ec != std::errc{} ||
        value.ptr != body.data() + body.size() || hint.number < 1 || hint.number > 6) {
        return std::nullopt;
    }
    return hint;
}

TSmartHints::TSmartHints() {
    // Only flag 1 is set here; flags 2 to 4 wait for TurnStarting.
    flags_[kHintIdle] = true;
}

void TSmartHints::DuelStarting(bool hasWon) {
    // The result is ANDed with the current flag, so once cleared, flag 1 stays cleared even if
    // hasWon is false later.
    flags_[kHintIdle] = flags_[kHintIdle] && !hasWon;
}

void TSmartHints::TurnStarting(bool hasWon) {
    // Unlike flag 1, flags 2 to 4 are set again at every turn for a player who has never won;
    // flags 5 and 6 are left alone.
    for (const int n : {kHintUnaffordable, kHintSacrifice, kHintSummon})
        flags_[static_cast<std::size_t>(n)] = !hasWon;
}

void TSmartHints::Sacrificed() {
    flags_[kHintIdle] = false;
}

void TSmartHints::Show(int number) {
    // For hint 1 both statements clear the same flag.
    SetFlag(number, false);
    flags_[kHintIdle] = false;
}

bool TSmartHints::Flag(int number) const {
    // Out-of-range numbers read as false; flags_[0] is never used.
    return number >= 1 && number <= 6 && flags_[static_cast<std::size_t>(number)];
}

void TSmartHints::SetFlag(int number, bool on) {
    if (number >= 1 && number <= 6) flags_[static_cast<std::size_t>(number)] = on;
}

std::optional<THint> TSmartHints::IdleHint(const TDuel& duel, std::int64_t nowMs, bool actionRunning) const {
    if (!Flag(kHintIdle) || !HintsApply(duel) || actionRunning) return std::nullopt;
    // The wait must be strictly more than 10000 ms, so at exactly 10000 ms no hint is given.
    if (nowMs - duel.startTimeMs <= kIdleHintMs) return std::nullopt;
    if (duel.state.Player(duel.state.current).handCount == 0) return std::nullopt;
    return THint{kHintIdle, 0};
}

std::optional<THint> TSmartHints::RefusedCardHint(const TDuel& duel, int handPosition) const {
    if (!Flag(kHintUnaffordable) || !HintsApply(duel)) return std::nullopt;
    const TPlayerState& me = duel.state.Player(duel.state.current);
    // The position must fall within the hand count, capped at 8 like the hand array.
    if (handPosition < 1 || handPosition > std::min<int>(me.handCount, 8)) return std::nullopt;
    const std::int32_t cost = CardInfo(me.Hand(handPosition)).cost;
    if (me.mana >= cost) return std::nullopt;
    // The value is the card's plain cost from CardInfo, not EffectiveCost.
    return THint{kHintUnaffordable, cost};
}

std::optional<THint> TSmartHints::EndTurnHint(const TDuel& duel) const {
    if (!HintsApply(duel)) return std::nullopt;
    const int p = duel.state.current;
    const TPlayerState& me = duel.state.Player(p);
    // Power of 4 or more suppresses both end-turn hints.
    if (me.power >= 4) return std::nullopt;
    const int hand = std::min<int>(me.handCount, 8);
    // Hint 3 comes first: while its flag is set and nothing was sacrificed this turn, hint 4 is
    // not looked at.
    if (Flag(kHintSacrifice) && duel.state.sacrificedThisTurn == 0 && hand >= 1)
        return THint{kHintSacrifice, 0};
    if (Flag(kHintSummon)) {
        // The first creature in hand order that passes all three checks becomes the hint value.
        for (int h = 1; h <= hand; ++h) {
            const CardId c = me.Hand(h);
            if (IsCreature(c) && EffectiveCost(duel, p, c) <= me.mana && CardInfo(c).mentalPower < 200) {
                return THint{kHintSummon, c};
            }
        }
    }
    return std::nullopt;
}

TSmartHints& GlobalSmartHints() {
    // A function-local static, built at the first call and shared by every caller afterwards.
    static TSmartHints hints;
    return hints;
}

TSmartHintEvents::TSmartHintEvents(TSmartHints& hints, const TDuel& duel, IDuelEventSink& inner)
    : hints_(hints), duel_(duel), inner_(inner) {}

void TSmartHintEvents::Signal(std::string_view name) {
    // The sacrifice sound is signalled exactly when a card is sacrificed on screen.
    if (SameName(name, kSacrificeSound)) hints_.Sacrificed();
    inner_.Signal(name);
}

void TSmartHintEvents::ScreenReset() {
    // A screen reset is treated as the start of a duel.
    hints_.DuelStarting(duel_.flags.hasWon);
    inner_.ScreenReset();
}

void TSmartHintEvents::TurnStarting(int player) {
    hints_.TurnStarting(duel_.flags.hasWon);
    inner_.TurnStarting(player);
}

void TSmartHintEvents::DuelDecided(int winner) {
    inner_.DuelDecided(winner);
}

void TSmartHintEvents::LeagueAutoSave() {
    inner_.LeagueAutoSave();
}

bool TSmartHintEvents::HintInsteadOfEndTurn() {
    // A shown hint replaces ending the turn without asking the inner sink; otherwise the inner
    // sink decides.
    if (Announce(hints_.EndTurnHint(duel_))) return true;
    return inner_.HintInsteadOfEndTurn();
}

bool TSmartHintEvents::ShowIdleHint(std::int64_t nowMs, bool actionRunning) {
    return Announce(hints_.IdleHint(duel_, nowMs, actionRunning));
}

bool TSmartHintEvents::ShowRefusedCardHint(int handPosition) {
    return Announce(hints_.RefusedCardHint(duel_, handPosition));
}

bool TSmartHintEvents::Announce(const std::optional<THint>& hint) {
    if (!hint) return false;
    // The flags are cleared before the signal goes out, so a hint is announced at most once per
    // setting of its flag.
    hints_.Show(hint->number);
    inner_.Signal(HintSignal(*hint));
    return true;
}

} // namespace dm
