// League duels without a screen, and the headless runner of the simulation
// program: background duels between computer opponents (each on a duel context of
// its own, so the displayed duel and its participants are never touched), a whole
// campaign played by a computer-controlled character with the game's saves, the
// developer's tournament simulation, and the "--decks FILE.dcl:N,M" deck choice.
// Relies on the league model (League.h), the real duel rules (DuelRules.h) and the
// computer opponent (ComputerOpponent.h).
#pragma once

#include "duel/ComputerOpponent.h"
#include "duel/Duel.h"
#include "league/League.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace dm {

// What league duels without a screen are played with: the real rules and one computer
// opponent that serves every duel in turn (its position table is large), and the
// host links. The host's clock drives the background duels' time limit; the default
// host's clock stands still, so a duel's result depends on its seed alone.
class TLeagueDuelEngine {
public:
    // Plays every duel with computer (not owned; a quick one for tests of the flow),
    // or with a searching computer opponent of its own when none is given.
    explicit TLeagueDuelEngine(IComputerOpponent* computer = nullptr);
    // The parts of a new duel (starting it makes the computer forget the previous one).
    TDuelParts NewDuel();

    TDuelHost host = NullDuelHost();

private:
    std::unique_ptr<TComputerOpponent> own_;
    IComputerOpponent* computer_;
};

// Plays the duel of participants first and second to its end without display and
// returns the winner (first or second). The character, when it plays, is controlled
// by characterController. Throws TLeagueError when the duel cannot be set up.
int PlayLeagueDuel(TLeagueDuelEngine& engine, const TLeagueGame& game, const TDeckList& opponentDecks,
                   int first, int second, std::uint32_t seed,
                   std::int32_t characterController = kLeagueComputerLevel);

// Plays the round's next background duel, as the stage results do: the lowest-numbered
// participant without a result against its opponent, the higher-numbered of the two
// as player 1; books it (and so saves). False when every duel of the round is booked.
bool PlayNextBackgroundDuel(TLeagueDuelEngine& engine, TLeagueGame& game, const TDeckList& opponentDecks,
                            ILeagueRandom& random);

// The developer's balancing aid: rounds in which every pair of opponents (2..12)
// plays one duel. Works on a copy; returns each participant's victories (index 1..12).
// A stop request ends it after the duel being played (the victories so far are returned).
std::array<int, kParticipants + 1> SimulateOpponentRounds(TLeagueDuelEngine& engine, const TLeagueGame& game,
                                                          const TDeckList& opponentDecks, int rounds,
                                                          ILeagueRandom& random, std::stop_token stop = {});

// How the computer-controlled character's decks have done: tournaments played and
// duels won with each deck number.
struct TDeckRecordBook {
    std::array<int, kDeckListRecords + 1> tournaments{};
    std::array<int, kDeckListRecords + 1> wins{};
};

// The computer-controlled character's choice of deck among those its mental power pays
// for and that may start a league duel: one not tried yet, the dearest first; else the
// one with the most wins per tournament (the dearer of equals). 0 when none fits.
int ChooseCampaignDeck(const TLeagueGame& game, const TDeckRecordBook& record = {});

// How the headless campaign runs.
struct TLeagueCampaignOptions {
    std::uint64_t seed = 1;
    int maxTournaments = 0;       // 0: no limit
    int tournamentsPerLeague = 5; // a league not won in this many tournaments ends the campaign
    std::string characterName = "Rowan";
    int face = 1;
    IComputerOpponent* computer = nullptr; // plays instead of the searching opponent (tests of the flow)
};

// How it ended.
struct TLeagueCampaignResult {
    int slot = 0;
    int tournaments = 0;
    int league = 0;
    bool winner = false;
};

// Plays a campaign from a new save in the first free slot: each tournament's rounds
// (the character's duel, then the background duels, booked and saved as the game
// does), the standings and the awards printed after each tournament, the next league
// taken whenever it is offered, and the save reloaded between tournaments. Prints
// in UTF-8. Throws TFileError and TLeagueError on the way.
TLeagueCampaignResult RunLeagueCampaign(const TLeagueCampaignOptions& options, std::ostream& out);

// The "--league" run of the simulation program. Arguments: --league, --seed S (default
// 1), --tournaments N (default: until the campaign ends), --user DIR (default: a fresh
// temporary folder, removed afterwards, so the player's own saves are never touched)
// and --data DIR. Prints the campaign to out and problems to err; returns the exit
// status: 0 done, 1 failed, 2 bad arguments.
int LeagueSimMain(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

// The two decks chosen with "FILE.dcl:N,M": deck N of the file for player 1 and deck M
// for player 2. FILE is a file name, else a game path. Throws TFileError or
// std::invalid_argument with a message.
struct TChosenDecks {
    TDeck first;
    TDeck second;
};
TChosenDecks LoadChosenDecks(std::string_view option);
// Gives the participants of duel the chosen decks, shuffled at duel start as chosen decks are.
void ApplyChosenDecks(TDuel& duel, const TChosenDecks& decks);

} // namespace dm
