// Scenario files: a duel position written in the compact notation of the rule tests,
// followed by player actions, for trying a position from the command line
// (duelmoor-sim --scenario). The position is parsed with every value checked against
// its field, the actions run only after the same checks as a player's clicks, and the
// resulting position is written back in the same notation. docs/scenarios.md
// describes the notation. Relies on the card actions and the real rules.
#pragma once

#include "duel/Duel.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// A scenario that cannot be read or played; the text says where and why.
class TScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A card from its id (1..224) or its name without blanks, in any case ("FireBolt").
std::optional<CardId> ScenarioCard(std::string_view token);

// A slot in the notation ("IceGuard:12+2su", "." for empty); throws TScenarioError.
TSlot ScenarioSlot(std::string_view token);
// A comma-separated list of cards ("FireBolt,51"); throws TScenarioError.
std::vector<CardId> ScenarioCards(std::string_view list);

// Sets duel up from a scene ("p1* mana=3 hand=FireBolt; p2 slots=IceGuard; turn=5";
// sections end at ";" or at a line's end):
// the defaults (life 40, turn 5, player 1 on move, names P1 and P2, local humans) and
// the listed fields. Throws TScenarioError; duel is changed only when it succeeds.
void SetupScene(TDuel& duel, std::string_view scene);

// The position of duel in the notation, one section per line: both players, then the
// duel's own fields. Reading it back with SetupScene gives the same fields.
std::string RenderScene(const TDuel& duel);

struct TScenarioOutcome {
    std::string error; // empty when the scenario ran
    std::string state; // the resulting position (RenderScene)
};

// Runs a scenario file: "#" comments and blank lines are skipped; scene lines (a
// player section or duel fields) come first, then one action per line: "use H [T]",
// "sac H", "ability S [T]", "end". The duel reports its log lines to log and uses
// computer for the turns of computer players (without one, such a turn ends at once
// and the log file says why).
TScenarioOutcome RunScenario(std::string_view file, IDuelLogSink* log, IComputerOpponent* computer = nullptr);

} // namespace dm
