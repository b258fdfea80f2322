// Duel set-up, the turn cycle and the computer's turn loop.
#include "duel/TurnFlow.h"

#include "duel/CardIds.h"
#include "duel/DuelRandom.h"
#include "duel/Snapshot.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace dm {
namespace {

// Pauses in milliseconds, counted from the moment the computer is asked: before its first action,
// before later actions, and before its end of turn.
constexpr std::int64_t kFirstActionPauseMs = 350;
constexpr std::int64_t kNextActionPauseMs = 500;
constexpr std::int64_t kEndTurnPauseMs = 250;
// A background league duel between two computers that has run longer than this is ended at the
// next start of a turn.
constexpr std::int64_t kBackgroundDuelLimitMs = 4000;

bool Decided(const TDuel& duel) {
    return duel.state.winner != 0;
}

std::int16_t Add16(std::int16_t value, int add) {
    // The cast cuts the sum to 16 bits.
    return static_cast<std::int16_t>(value + add);
}

void DealOpeningHand(TDuel& duel, int p) {
    TPlayerState& me = duel.state.Player(p);
    const TPlayerInfo& info = duel.Info(p);
    // The deck is copied from the player's info; only a deckKind other than 0 is shuffled, using
    // the duel's seed.
    me.deck = info.deck;
    if (info.deckKind != 0) ShuffleDeck(me.deck, duel.seed);
    me.life = 40;
    me.deckCount = static_cast<std::uint8_t>(DeckTotal(me.deck));
    me.handCount = 7;
    // Cards come off the top, from entry deckCount downwards: a deck of 30 deals entries 30..24
    // and leaves deckCount at 23.
    for (int i = 1; i <= 7; ++i) {
        me.Hand(i) = me.deck.Entry(me.deckCount).card;
        --me.deckCount;
    }
}

// Start-of-turn effects of p's creatures, slot by slot.
void StartOfTurnEffects(TDuel& duel, int p) {
    IDuelRules& rules = *duel.parts.rules;
    for (int s = 1; s <= 6 && !Decided(duel); ++s) {
        // Fetched again for every slot, since a draw in an earlier slot may change the player's
        // state.
        TPlayerState& me = duel.state.Player(p);
        switch (me.Slot(s).card) {
        case card::kWallOfRevival:
            me.mana = Add16(me.mana, 2);
            DuelMessage(duel, PlayerName(duel, p) + " ^gains 2 mana^");
            break;
        case card::kFaerieSage:
        case card::kFaerieAscetic:
            rules.DrawCard(duel, p, false);
            break;
        case card::kElfHermit: {
            // Counts every slot holding a hamster card, without a life test; each Elf Hermit draws
            // once per hamster, stopping once the duel is decided.
            const auto hamsters = std::count_if(me.slots.begin(), me.slots.end(),
                                                [](const TSlot& x) { return IsHamster(x.card); });
            for (int i = 0; i < hamsters && !Decided(duel); ++i) rules.DrawCard(duel, p, false);
            break;
        }
        default:
            break;
        }
    }
}

void ShowComputerCard(TDuel& duel, const TDuelAction& action) {
    // Only a card use is shown, and never during the computer's search.
    if (action.kind != kActionUseCard || IsSimulating(duel)) return;
    const int p = duel.state.current;
    const TPlayerState& me = duel.state.Player(p);
    // An index outside 1..min(handCount, 8), or an empty entry, shows nothing.
    if (action.index < 1 || action.index > std::min<int>(me.handCount, 8)) return;
    const CardId card = me.Hand(action.index);
    if (card == 0) return;
    // the screen shows the card face up in his hand until it has left it (UseCard)
    duel.state.handAnimIndex = static_cast<std::uint8_t>(action.index);
    const bool spell = IsSpell(card);
    // The face-up mark stays even when the description of this kind of card is not shown.
    if (spell ? !duel.flags.showDescSpells : !duel.flags.showDescCreatures) return;
    duel.host.pacer->ShowCard(card, PlayerName(duel, p) + (spell ? " ^cast^" : " ^summon^"));
}

// Asks the computer for the next action and, on screen, keeps the pace.
TDuelAction AskComputer(TDuel& duel, bool first) {
    // A duel that plays a computer must be given one; without, its turns end at once.
    if (duel.parts.computer == nullptr) throw std::logic_error("the duel has no computer opponent");
    // The time is taken before the computer chooses, so its thinking counts toward the pause: a
    // first action chosen in 200 ms waits only 150 ms more.
    const std::int64_t asked = duel.host.clock->NowMs();
    const TDuelAction action = duel.parts.computer->ChooseAction(duel);
    if (!IsSimulating(duel)) {
        const std::int64_t pause = first                           ? kFirstActionPauseMs
                                   : action.kind == kActionEndTurn ? kEndTurnPauseMs
                                                                   : kNextActionPauseMs;
        duel.host.pacer->WaitUntil(asked + pause);
        // The card appears only after the pause.
        ShowComputerCard(duel, action);
    }
    return action;
}

// One whole turn of the computer on move.
void PlayComputerTurn(TDuel& duel) {
    const int p = duel.state.current;
    try {
        for (TDuelAction action = AskComputer(duel, true);; action = AskComputer(duel, false)) {
            // Any other kind, ending the turn among them, leaves the loop, and the turn is then
            // ended below.
            const bool known = action.kind == kActionUseCard || action.kind == kActionSacrifice ||
                               action.kind == kActionUseAbility;
            if (!known || Decided(duel)) break;
            duel.selectedIndex = action.index;
            // A sacrifice keeps the previous target.
            if (action.kind != kActionSacrifice) duel.state.target = static_cast<std::int16_t>(action.target);
            IDuelActions& actions = *duel.parts.actions;
            if (action.kind == kActionUseCard) actions.UseCard(duel);
            if (action.kind == kActionSacrifice) actions.Sacrifice(duel);
            if (action.kind == kActionUseAbility) actions.UseAbility(duel);
            duel.state.handAnimIndex = 0; // a card refused after all goes back to its face-down place
            // An action that decided the duel or already passed the turn returns without ending
            // the turn a second time.
            if (Decided(duel) || duel.state.current != p) return;
        }
    } catch (const std::exception& e) {
        // A thrown error is logged, and the turn is still ended below.
        duel.host.log->WriteFile(std::string("Error in computer turn - ") + e.what());
    } catch (...) {
        duel.host.log->WriteFile("Except in computer turn");
    }
    // The turn is ended only while the duel goes on and p is still on move.
    if (!Decided(duel) && duel.state.current == p) EndTurn(duel);
}

// Plays computer turns one after another. A turn that starts inside another
// computer turn (both players are computers) is only noted and played by the
// outermost loop, so a long duel does not nest one call per turn.
void RunComputerTurns(TDuel& duel) {
    TTurnLoop& loop = duel.turnLoop;
    // A nested call, reached when the inner turn's EndTurn leads to StartTurn and back here, only
    // marks the turn as pending.
    if (loop.running) {
        loop.pending = true;
        return;
    }
    struct TReset {
        TTurnLoop& loop;
        // The guard clears running and pending on every exit, a thrown exception included.
        ~TReset() { loop = {}; }
    } reset{loop};
    loop.running = true;
    // Each pass plays one turn; a turn noted meanwhile is played next, until none is pending or
    // the duel is decided.
    do {
        loop.pending = false;
        PlayComputerTurn(duel);
    } while (loop.pending && !Decided(duel));
}

void EndTurnSteps(TDuel& duel) {
    const int p = duel.state.current;
    const int opponent = 3 - p;
    const bool simulating = IsSimulating(duel);
    DuelLogFile(duel, "EndTurn");
    const TPlayerInfo& me = duel.Info(p);
    // When the hint is shown instead, the turn does not end.
    if (!simulating && me.controller == kLocalHuman && !duel.flags.online &&
        duel.host.events->HintInsteadOfEndTurn()) {
        return;
    }
    DuelWatcher(duel).ActionStarting(duel, {kActionEndTurn, 0, 0, 0});
    // Only a local human facing a remote peer sends the end of turn, with the hash of the state
    // before the attacks.
    if (!simulating && me.controller == kLocalHuman && duel.Info(opponent).controller == kRemotePeer &&
        !duel.flags.onlineVsComputer) {
        const std::int32_t hash = DuelHash(duel.state);
        DuelLogFile(duel, "Duel hash = " + std::to_string(hash));
        duel.host.net->SendAction({kActionEndTurn, 0, 0, 0}, hash);
    }
    IDuelRules& rules = *duel.parts.rules;
    for (int s = 1; s <= 6 && !Decided(duel); ++s) {
        const CardId card = duel.state.Player(p).Slot(s).card;
        if (card == 0) continue;
        const CardId facing = duel.state.Player(opponent).Slot(s).card;
        // The Ogre Soldier skips its attack when any card, alive or not, faces it with a cost
        // above 4.
        if (card == card::kOgreSoldier && facing != 0 && CardInfo(facing).cost > 4) {
            DuelMessage(duel, std::string(CardInfo(card).name) + " ^skips attack^");
            continue;
        }
        // Elven Cavalry attacks 3 times, every other creature once.
        const int attacks = card == card::kElvenCavalry ? 3 : 1;
        for (int i = 0; i < attacks && !Decided(duel); ++i) {
            // Later attacks only while the same creature still stands there.
            if (i > 0 && duel.state.Player(p).Slot(s).card != card) break;
            rules.CreatureAttacks(duel, p, s, opponent);
        }
    }
    if (Decided(duel)) return;
    duel.lastDamageSource = 0;
    // The computer's search passes here for every leaf: build the line only when it is shown.
    if (!IsSimulating(duel)) DuelMessage(duel, "-- " + PlayerName(duel, p) + " ^ends turn^ --");
    // The turn passes; StartTurn may play a whole computer turn before this call returns.
    duel.state.current = static_cast<std::uint8_t>(opponent);
    StartTurn(duel);
}

} // namespace

void ReplaceOnlineOnlyCards(TDeck& deck) {
    // Entries are numbered from 1, and empty entries stay empty.
    for (std::size_t i = 1; i <= 30; ++i) {
        TDeckEntry& e = deck.Entry(i);
        if (e.card != 0 && CardInfo(e.card).onlineOnly) e.card = i % 2 == 1 ? card::kVyreanBolt : card::kCure;
    }
}

std::string CheckParticipants(const TDuel& duel) {
    for (int p = 1; p <= 2; ++p) {
        const TPlayerInfo& info = duel.Info(p);
        const std::string who = "^The duel cannot start^~" + info.name.Str() + " - ";
        // Controllers outside kRemotePeer..5 are refused.
        if (info.controller < kRemotePeer || info.controller > 5) {
            return who + "^unknown controller^ " + std::to_string(info.controller);
        }
        // The deck check is told whether deckKind is 0.
        const std::string deck = CheckDuelDeck(info.deck, info.deckKind == 0);
        if (!deck.empty()) return who + deck;
    }
    return {};
}

std::string DuelStart(TDuel& duel, std::string_view eventName) {
    // A refusal returns before anything is changed.
    if (std::string refusal = CheckParticipants(duel); !refusal.empty()) return refusal;
    DuelWatcher(duel).DuelStarting(duel);
    if (!duel.flags.online) {
        for (TPlayerInfo& info : duel.info) ReplaceOnlineOnlyCards(info.deck);
    }
    // The previous duel's state is cleared before the coin is thrown.
    duel.state = TDuelState{};
    duel.state.current = 1;
    TPlayerInfo& one = duel.Info(1);
    TPlayerInfo& two = duel.Info(2);
    // The coin is thrown only when player 2 is a local human and player 1 is not a remote peer: on
    // 0 player 2 begins, and with deckKind 0 the two decks change hands.
    if (two.controller == kLocalHuman && one.controller != kRemotePeer && Random(duel.seed, 2) == 0) {
        if (one.deckKind == 0) std::swap(one.deck, two.deck);
        duel.state.current = 2;
    }
    DealOpeningHand(duel, 1);
    DealOpeningHand(duel, 2);
    // Swapping players, info and the player on move keeps who begins while making the human player
    // 2.
    if (one.controller == kLocalHuman) {
        std::swap(duel.state.players[0], duel.state.players[1]);
        std::swap(duel.info[0], duel.info[1]);
        duel.state.current = static_cast<std::uint8_t>(3 - duel.state.current);
    }
    duel.flags.aiThinking = false;
    duel.flags.aiSilent = false;
    if (duel.parts.computer != nullptr) duel.parts.computer->NewDuel();
    if (!eventName.empty()) duel.host.events->Signal(eventName);
    // After the swap, an online duel whose local human begins sends a snapshot of the set-up.
    if (duel.flags.online && !duel.flags.onlineVsComputer &&
        duel.Info(duel.state.current).controller == kLocalHuman) {
        const TSnapshotBytes snapshot = SaveSnapshot(duel);
        duel.host.net->SendSnapshot(snapshot);
    }
    return {};
}

void DuelBegin(TDuel& duel) {
    duel.startTimeMs = duel.host.clock->NowMs();
    // Between two computers aiThinking is set and the screen is not reset.
    if (IsComputer(duel.Info(1).controller) && IsComputer(duel.Info(2).controller)) {
        duel.flags.aiThinking = true;
    } else {
        duel.host.events->ScreenReset();
    }
    // The first turn has no draw and no start-of-turn effects.
    duel.flags.firstTurn = true;
    StartTurn(duel);
}

void StartTurn(TDuel& duel) {
    TDuelState& state = duel.state;
    const int p = state.current;
    const int opponent = 3 - p;
    // A reference, so the later setting of firstTurn is seen through it.
    const TDuelFlags& flags = duel.flags;
    if (!IsSimulating(duel)) duel.host.events->TurnStarting(p);
    DuelSound(duel, "TurnStarts");
    state.airWaterSpellsThisTurn = 0;
    state.ritualsThisTurn = 0;
    ++state.turnNumber;
    // Mana is reset to power, so unspent mana is lost.
    state.Player(p).mana = state.Player(p).power;
    if (!flags.aiSilent) {
        // turnNumber has just been raised, so 2 is the second player's first turn; a computer gets
        // no extra mana.
        if (state.turnNumber == 2 && !IsComputer(duel.Info(p).controller)) {
            state.Player(p).mana = Add16(state.Player(p).mana, 1);
            DuelMessage(duel, PlayerName(duel, p) + " ^receives 1 mana point as second player^");
        }
        // At turn 100 the player not on move loses all his life.
        if (state.turnNumber == 100) {
            DuelMessage(duel, PlayerName(duel, opponent) + " ^dies from exhaustion^");
            state.Player(opponent).life = 0;
            CheckDefeat(duel);
            if (Decided(duel)) return;
        }
    }
    state.sacrificedThisTurn = 0;
    for (TSlot& slot : state.Player(p).slots) {
        slot.summonedThisTurn = 0;
        slot.abilityUsed = 0;
    }
    const bool background = IsComputer(duel.Info(1).controller) && IsComputer(duel.Info(2).controller);
    if (!flags.aiSilent && flags.league && background &&
        duel.host.clock->NowMs() - duel.startTimeMs > kBackgroundDuelLimitMs) {
        duel.host.log->WriteFile("AI Timeout");
        DuelWatcher(duel).TimeLimitReached(duel);
        // The lower life loses, and with equal life player 1 does: lives of 10 for player 1 and 15
        // for player 2 make player 1 lose.
        const int loser = state.Player(2).life < state.Player(1).life ? 2 : 1;
        state.Player(loser).life = 0;
        CheckDefeat(duel);
        if (Decided(duel)) return;
    }
    if (!flags.firstTurn) {
        // During a silent search there is no draw, but the start-of-turn effects still run.
        if (!flags.aiSilent) duel.parts.rules->DrawCard(duel, p, false);
        StartOfTurnEffects(duel, p);
        CheckDefeat(duel);
    }
    if (Decided(duel)) return;
    duel.flags.firstTurn = false;
    // A silent search stops here, so no computer turn is started.
    if (flags.aiSilent) return;
    state.aiCardsDrawn = 0;
    const std::int32_t controller = duel.Info(p).controller;
    if (IsComputer(controller)) {
        RunComputerTurns(duel);
    } else if (controller == kLocalHuman && flags.league) {
        duel.host.events->LeagueAutoSave();
    }
}

void EndTurn(TDuel& duel) {
    try {
        EndTurnSteps(duel);
    } catch (const std::exception& e) {
        duel.host.log->WriteFile(std::string("Error in end turn - ") + e.what());
    } catch (...) {
        duel.host.log->WriteFile("Except in end turn");
    }
}

void CheckDefeat(TDuel& duel) {
    TDuelState& state = duel.state;
    if (state.winner != 0) return;
    const int current = state.current;
    // The player on move is checked first, so when both lives are below 1 he is the one defeated.
    for (const int p : {current, 3 - current}) {
        TPlayerState& me = state.Player(p);
        // The >200 rule marks a runaway background duel; during a search it would
        // undo the score of a defeat, whose life has just been set to 1000.
        const bool runaway = duel.flags.aiThinking && !duel.flags.aiSilent && state.Player(3 - p).life > 200;
        if (me.life < 1 || runaway) {
            // Outside a silent search, the first defeat found decides the duel and returns.
            if (!duel.flags.aiSilent) {
                DuelMessage(duel, PlayerName(duel, p) + " ^is defeated!^");
                state.winner = static_cast<std::uint8_t>(3 - p);
                DuelWatcher(duel).DuelDecided(duel);
                if (!duel.flags.aiThinking) duel.host.events->DuelDecided(state.winner);
                return;
            }
            // In a search the defeated side is set to 1000 life so it is counted once, and the
            // bonus moves by defeatWeight: down when the searching player is defeated, up when the
            // other is.
            me.life = 1000;
            TSearchScores& search = duel.search;
            search.bonus += p == search.searchingPlayer ? -search.defeatWeight : search.defeatWeight;
        }
        // This player's dead creatures die, until a death decides the duel.
        for (int s = 1; s <= 6 && !Decided(duel); ++s) {
            const TSlot& slot = state.Player(p).Slot(s);
            if (slot.card != 0 && slot.life <= 0) duel.parts.rules->CreatureDies(duel, p, s);
        }
        if (Decided(duel)) return;
    }
}

bool PlayerCanAct(const TDuel& duel) {
    IDuelActions& actions = *duel.parts.actions;
    const TPlayerState& me = duel.state.Player(duel.state.current);
    // An empty refusal text means the action is allowed; a sacrifice counts only while cards are
    // in hand.
    if (me.handCount > 0 && actions.CanSacrifice(duel).empty()) return true;
    // Hand entries beyond 8 are never tested.
    for (int h = 1; h <= std::min<int>(me.handCount, 8); ++h) {
        if (actions.CanUseCard(duel, h).empty()) return true;
    }
    for (int s = 1; s <= 6; ++s) {
        if (actions.CanUseAbility(duel, s)) return true;
    }
    return false;
}

bool AutoEndTurn(TDuel& duel) {
    // Never during a search or after the duel is decided, and only when the option is on.
    if (!duel.flags.autoEndTurn || Decided(duel) || IsSimulating(duel)) return false;
    if (duel.Info(duel.state.current).controller != kLocalHuman || PlayerCanAct(duel)) return false;
    EndTurn(duel);
    return true;
}

} // namespace dm
