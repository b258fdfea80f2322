// A compact notation for rule tests: a duel set up in a line, an action in a few
// words, and the fields the action is expected to change. Every field that changes
// and is not listed fails the test, so a row states the whole effect of its action.
//
// Scenes are read by the program's own scenario reader (duel/DuelScenario.h, the
// notation of docs/scenarios.md), so tests and duelmoor-sim agree on it.
// Scene: sections separated by ";". A player section starts with p1 or p2 (a "*"
// after it marks the player on move, p1 by default) followed by key=value tokens:
//   life=40 mana=0 power=0          (the defaults)
//   slots=IceGuard:12+2su,.,63s     six slots in order; "." empty; a card is an id or
//                                   its name without blanks; ":life" (default the
//                                   printed life), "+n"/"-n" attack bonus, "s" summoned
//                                   this turn, "u" ability used (after a name, the
//                                   flags follow the life: IceGuard:20s)
//   hand=FireBolt,51                hand positions 1..n
//   deck=Cure,Cure                  the draw pile, top (next drawn) first
//   list=Materialize,FireBolt*2     the participant's deck list (choices, refills)
//   ctl=0 name=P1                   controller (0 human, -1 peer, 1..5 computer), name
// Other sections hold duel fields: turn=5 (default) sac=1 rituals=1 airwater=1 first.
//
// Actions: "end" (EndTurn), "use H [T]", "sac H", "ability S [T]" (run after their
// checks pass, through the duel's parts), "attack S" (CreatureAttacks on the opponent),
// "damage KIND N FROM TO" (KIND attack|spell|effect; FROM p1 or p1.s3; TO p2 or p2.s4),
// "area MODE KIND N FROM", "draw P", "give P CARD", "gain P N", "destroy P.S",
// "lose P H", "return P.S P", "regen P.S N", "power- P N", "sirens P", "startturn",
// "checkdefeat". A row may run several actions, separated by ";".
//
// Fields, as expectations name them: pN.life pN.mana pN.power pN.s1..pN.s6 (as in
// slots=) pN.hand pN.deck (as in hand= and deck=), and winner sac rituals airwater
// turn current.
#pragma once

#include "duel/DuelFixtures.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace dm::test {

// A card from an id or a name without blanks ("FireBolt", "GoblinsWatchtower").
CardId ParseCard(std::string_view token);

// The rendered fields of a duel.
using TFields = std::map<std::string, std::string>;
TFields Fields(const TDuel& duel);

// One duel set up from the notation, with the real rules and a recording host.
class TScene {
public:
    explicit TScene(std::string_view notation);
    TScene(const TScene&) = delete;
    TScene& operator=(const TScene&) = delete;

    // Runs an action in the notation; returns what went wrong (a refused check, a bad
    // word), empty when it ran.
    std::string Run(std::string_view action);
    // Exchanges the two players (records, participants, who is on move), as the other
    // computer of a network duel holds them. Places in later actions keep naming the
    // players of the notation.
    void ExchangePlayers();

    TDuel& Duel() { return *duel_; }
    TRecordingHost& Host() { return *host_; }

private:
    // The duel's player number of player p of the notation.
    int Seat(int p) const { return exchanged_ ? 3 - p : p; }

    std::unique_ptr<TRecordingHost> host_;
    std::unique_ptr<TDuel> duel_;
    bool exchanged_ = false;
};

// How after differs from before against the expected changes ("p2.life=31 p2.s3=."):
// every listed field must hold its value and every other field must be unchanged.
// Empty when it all holds.
std::string Differences(const TFields& before, const TFields& after, std::string_view expected);

// A rule-table row: the card whose rule it shows, the scene, the action(s), the expected
// changes, and optionally a piece one of the duel-log lines must contain.
struct TRuleRow {
    CardId card = 0;
    const char* scene = "";
    const char* action = "";
    const char* expect = "";
    const char* logged = "";
};

// Sets up the row's scene, runs its action and returns every mismatch, prefixed with
// the row's card and scene; empty when the row holds. The row is played a second time
// with the players exchanged, and must give each player the same record, byte for
// byte, and the same duel log.
std::string CheckRow(const TRuleRow& row);
// The mismatches of every row, one block per failing row; empty when all hold.
std::string CheckRows(std::span<const TRuleRow> rows);

} // namespace dm::test
