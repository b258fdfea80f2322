// Background league duels, the headless campaign and the chosen-deck option.
#include "league/LeagueRunner.h"

#include "duel/TurnFlow.h"
#include "foundation/UDict.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <stdexcept>
#include <system_error>

namespace dm {
namespace {

// A marked game text as the terminal shows it.
std::string Shown(std::string_view marked) {
    // Translate resolves the markers first, and only then is the 8-bit result converted to UTF-8
    // for the terminal.
    return Cp1251ToUtf8(Translate(marked));
}

// Gives the English ordinal of a position. 11 to 13 in the last two digits always take "th": 1
// gives "1st", 12 gives "12th" (lastTwo 12), 22 gives "22nd" and 113 gives "113th".
std::string PlaceText(int position) {
    const int lastTwo = position % 100;
    const int last = position % 10;
    const char* suffix = (lastTwo >= 11 && lastTwo <= 13) ? "th"
                         : last == 1                      ? "st"
                         : last == 2                      ? "nd"
                         : last == 3                      ? "rd"
                                                          : "th";
    return std::to_string(position) + suffix;
}

// Prints one row per participant in rank order. The character's row ends with "<". The rounds
// column holds one letter per round: W for won, L for lost, - for not played.
void PrintStandings(std::ostream& out, const TLeagueGame& game, int tournament) {
    out << "== Tournament " << tournament << ": " << Shown(LeagueName(game.league)) << " ==\n";
    out << "Pos  Name                Wins  Scores  Rounds\n";
    std::array<int, kParticipants> order{};
    // The order holds participant numbers 1..12 rather than array indexes, because Participant
    // counts from 1. The sort then arranges them by their ranked position.
    for (int i = 0; i < kParticipants; ++i) order[static_cast<std::size_t>(i)] = i + 1;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return game.Participant(a).position < game.Participant(b).position; });
    for (const int i : order) {
        const TLeagueParticipant& p = game.Participant(i);
        std::string rounds;
        for (const TRoundPair& r : p.rounds)
            rounds += r.result == kRoundWon ? 'W' : r.result == kRoundLost ? 'L' : '-';
        // The uint8_t fields are widened to int so they print as numbers and not as characters.
        // std::left applies only to the name column and std::right restores right alignment for
        // the numbers after it.
        out << std::setw(3) << int{p.position} << "  " << std::left << std::setw(18) << Shown(p.name.View())
            << std::right << std::setw(6) << int{p.wins} << std::setw(8) << int{p.scores} << "  " << rounds
            << (i == 1 ? "  <" : "") << '\n';
    }
}

// Prints " none" for an empty list. Otherwise it prints each card's id and shown name, separated
// by commas.
void PrintAwards(std::ostream& out, const std::vector<CardId>& awards) {
    out << "Awards:";
    if (awards.empty()) out << " none";
    for (std::size_t i = 0; i < awards.size(); ++i) {
        out << (i == 0 ? " " : ", ") << awards[i] << ' ' << Shown(CardInfo(awards[i]).name);
    }
    out << '\n';
}

// The whole text must be a decimal number of at least 1. "3x" fails because ptr stops before the
// end, "0" fails the lower bound, and a value too large for int fails through ec. The message
// quotes the full --decks option.
int ParseIndex(std::string_view text, std::string_view option) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size() || value < 1) {
        throw std::invalid_argument("--decks " + std::string(option) + ": \"" + std::string(text) +
                                    "\" is not a deck number");
    }
    return value;
}

} // namespace

// When no computer is given, the engine makes and owns a TComputerOpponent and computer_ points at
// it. A given computer is used but not owned, so it must outlive the engine.
TLeagueDuelEngine::TLeagueDuelEngine(IComputerOpponent* computer)
    : own_(computer == nullptr ? std::make_unique<TComputerOpponent>() : nullptr),
      computer_(computer != nullptr ? computer : own_.get()) {}

// Each duel gets fresh parts, all built on the same computer.
TDuelParts TLeagueDuelEngine::NewDuel() {
    return RulesDuelParts(computer_);
}

// Host, parts and seed are set before SetUpLeagueDuel because the set-up expects the caller to
// have filled them. A refusal text from the set-up becomes a TLeagueError.
int PlayLeagueDuel(TLeagueDuelEngine& engine, const TLeagueGame& game, const TDeckList& opponentDecks,
                   int first, int second, std::uint32_t seed, std::int32_t characterController) {
    TDuel duel;
    duel.host = engine.host;
    duel.parts = engine.NewDuel();
    duel.seed = seed;
    if (std::string refusal = SetUpLeagueDuel(duel, game, opponentDecks, first, second, characterController);
        !refusal.empty()) {
        throw TLeagueError(refusal);
    }
    // Both sides must be computers because nothing shows the duel or takes input. A character
    // controlled by a local human is refused here.
    if (!IsComputer(duel.Info(1).controller) || !IsComputer(duel.Info(2).controller)) {
        throw TLeagueError("^A duel without display needs two computer players^");
    }
    DuelBegin(duel);
    // The winner is read once DuelBegin returns. A result of 0 means the duel was left undecided,
    // and that throws.
    const int winner = LeagueDuelWinner(duel, first, second);
    if (winner == 0) throw TLeagueError("^The league duel ended undecided^");
    return winner;
}

// Books the lowest-numbered participant's unplayed duel of the current round, with the higher
// number playing first. For example, if participant 3 is paired with 8, then first is 8 and second
// is 3. It returns false once every duel of the round is booked, so callers loop until false.
bool PlayNextBackgroundDuel(TLeagueDuelEngine& engine, TLeagueGame& game, const TDeckList& opponentDecks,
                            ILeagueRandom& random) {
    const int i = NextUnplayedParticipant(game);
    if (i == 0) return false;
    const int j = game.Participant(i).Round(game.round).opponent;
    const int first = std::max(i, j);
    const int second = std::min(i, j);
    const int winner = PlayLeagueDuel(engine, game, opponentDecks, first, second, random.Next32());
    // RecordResult books both sides of the pair. The next call then moves on to another
    // participant.
    RecordResult(game, winner, winner == first ? second : first);
    return true;
}

// Plays every pair of opponents 2..12 (55 duels) once per round on a copy of the game, counting
// wins by participant number. Entries 0 and 1 stay 0. A stop request is checked before each duel
// and returns the counts gathered so far.
std::array<int, kParticipants + 1> SimulateOpponentRounds(TLeagueDuelEngine& engine, const TLeagueGame& game,
                                                          const TDeckList& opponentDecks, int rounds,
                                                          ILeagueRandom& random, std::stop_token stop) {
    const TLeagueGame copy = game;
    std::array<int, kParticipants + 1> victories{};
    for (int r = 0; r < rounds; ++r) {
        for (int a = 2; a <= kParticipants; ++a) {
            for (int b = a + 1; b <= kParticipants; ++b) {
                if (stop.stop_requested()) return victories;
                ++victories[static_cast<std::size_t>(
                    PlayLeagueDuel(engine, copy, opponentDecks, b, a, random.Next32()))];
            }
        }
    }
    return victories;
}

// Tries each deck number up to min(count, kDeckListRecords) on a trial copy. Only decks that
// CheckLeagueDuelStart accepts take part. It returns 0 when none does.
int ChooseCampaignDeck(const TLeagueGame& game, const TDeckRecordBook& record) {
    int best = 0;
    // Untried decks first, then wins per tournament (compared as fractions), then price.
    auto better = [&](int a, int b) {
        const std::size_t ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        const bool triedA = record.tournaments[ia] > 0, triedB = record.tournaments[ib] > 0;
        if (triedA != triedB) return !triedA;
        if (triedA) {
            // Cross-multiplying compares wins per tournament without division. For example, 10
            // wins in 2 tournaments against 14 in 3 gives 10*3=30 > 14*2=28, so the first deck is
            // better.
            const long left = static_cast<long>(record.wins[ia]) * record.tournaments[ib];
            const long right = static_cast<long>(record.wins[ib]) * record.tournaments[ia];
            if (left != right) return left > right;
        }
        const TDeckPricing pricing = LeaguePricing(game);
        // When the other keys are equal, the pricier deck is preferred.
        return DeckPrice(game.decks.Deck(a), pricing) > DeckPrice(game.decks.Deck(b), pricing);
    };
    for (int i = 1; i <= std::min(game.decks.count, kDeckListRecords); ++i) {
        TLeagueGame trial = game;
        trial.Character().deck = i;
        if (!CheckLeagueDuelStart(trial).empty()) continue;
        // Because better is strict, a full tie keeps the lower deck number.
        if (best == 0 || better(i, best)) best = i;
    }
    return best;
}

TLeagueCampaignResult RunLeagueCampaign(const TLeagueCampaignOptions& options, std::ostream& out) {
    TLeagueRandom random(options.seed);
    TLeagueDuelEngine engine(options.computer);
    const TDeckList opponents = LoadLeagueOpponentDecks();
    const TSaveList saves = ScanSaves();
    for (const TRefusedSave& refused : saves.refused) out << "Save not used: " << refused.reason << '\n';
    // The campaign always starts a new character in the lowest free slot. Refused save files are
    // only reported above, never overwritten.
    if (saves.firstFree == 0) throw TLeagueError(std::string(kNoFreeSlotText));
    TLeagueGame game = NewLeagueGame(saves.firstFree, options.characterName, options.face, random);
    TLeagueCampaignResult result;
    result.slot = game.slot;
    out << "League campaign, seed " << options.seed << ": " << Shown(game.Character().name.View()) << " in "
        << SaveFileName(game.slot) << ", mental power " << game.mentalPower << "\n\n";

    int inLeague = 0;
    TDeckRecordBook record;
    for (;;) {
        // The deck is only switched when the choice differs from the chosen one. A choice of 0
        // means no deck can start a duel and ends the campaign.
        if (const int deck = ChooseCampaignDeck(game, record); deck != game.Character().deck) {
            if (deck == 0) throw TLeagueError(std::string(kChooseDeckText));
            if (std::string refusal = ChooseLeagueDeck(game, deck); !refusal.empty())
                throw TLeagueError(refusal);
        }
        const TDeck& deck = game.decks.Deck(game.Character().deck);
        out << Shown(game.Character().name.View()) << " plays \"" << Shown(deck.name.View()) << "\" (price "
            << DeckPrice(deck, LeaguePricing(game)) << ")\n";
        // Each round books the character's duel first, with the character as the first player.
        // Then all background duels are played and ConfirmRound ranks and pairs the next round.
        // The loop ends when the round reaches 9.
        while (game.round <= kTournamentRounds) {
            const int opponent = CharacterOpponent(game);
            const int winner = PlayLeagueDuel(engine, game, opponents, 1, opponent, random.Next32());
            RecordResult(game, winner, winner == 1 ? opponent : 1);
            while (PlayNextBackgroundDuel(engine, game, opponents, random)) {
            }
            ConfirmRound(game, random);
        }
        ++result.tournaments;
        ++inLeague;
        // The record counts tournaments and wins by deck number, which feeds the next
        // ChooseCampaignDeck.
        const auto chosen = static_cast<std::size_t>(game.Character().deck);
        ++record.tournaments[chosen];
        record.wins[chosen] += game.Character().wins;
        PrintStandings(out, game, result.tournaments);

        const TLeagueParticipant& me = game.Character();
        const int position = me.position;
        const int league = game.league;
        out << Shown(me.name.View()) << ": " << PlaceText(position) << " place, " << int{me.wins}
            << " wins\n";
        PrintAwards(out, DrawAwardCards(game, random));
        // Mental power is captured before FinishTournament adds the tournament's earnings, so both
        // values can be printed.
        const int mentalPower = game.mentalPower;
        // Only first place below the Major league moves up. First place in the Major league
        // finishes as SameLeague, where FinishTournament marks the winner.
        const bool advance = position == 1 && league < kLeagues;
        FinishTournament(game, advance ? TFinishMode::NextLeague : TFinishMode::SameLeague, random);
        out << "Mental power " << mentalPower << " -> " << game.mentalPower << '\n';
        if (advance) {
            out << Shown(me.name.View()) << " moves up to the " << Shown(LeagueName(game.league)) << '\n';
            inLeague = 0;
        }
        out << '\n';

        // The game saved the new tournament; continue from the file, as a new session would.
        game = LoadLeagueGame(game.slot).game;
        result.league = game.league;
        result.winner = game.winner != 0;
        if (result.winner) {
            out << Shown(game.Character().name.View()) << " has won the " << Shown(LeagueName(kLeagues))
                << "!\n";
            break;
        }
        // A maxTournaments of 0 means no limit.
        if (options.maxTournaments > 0 && result.tournaments >= options.maxTournaments) {
            out << "Stopped after " << result.tournaments << " tournament(s)\n";
            break;
        }
        // inLeague counts tournaments since the last promotion. The campaign stops once the
        // character has spent tournamentsPerLeague of them without moving up.
        if (inLeague >= options.tournamentsPerLeague) {
            out << Shown(game.Character().name.View()) << " stops advancing in the "
                << Shown(LeagueName(game.league)) << '\n';
            break;
        }
    }
    out << "Final: " << Shown(SaveEntryText(game)) << ", mental power " << game.mentalPower << ", "
        << std::count(game.ownedCards.begin(), game.ownedCards.end(), 1) << " cards owned\n";
    return result;
}

// Returns 2 for a bad command line (with usage), 1 when the campaign fails and 0 on success.
int LeagueSimMain(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    TLeagueCampaignOptions options;
    std::vector<std::string> rootArgs;
    bool userGiven = false;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string_view option = args[i];
            // The value lambda consumes the next argument by advancing i, so an option and its
            // value are read as one step.
            const auto value = [&]() -> std::string_view {
                if (i + 1 >= args.size()) throw std::invalid_argument(std::string(option) + " needs a value");
                return args[++i];
            };
            // Accepts whole decimal numbers from low to UINT32_MAX. A seed may be 0, but a
            // tournament count must be at least 1.
            const auto number = [&](std::string_view text, std::uint64_t low) {
                std::uint64_t n = 0;
                const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size() || n < low ||
                    n > UINT32_MAX) {
                    throw std::invalid_argument(std::string(option) + " needs a number from " +
                                                std::to_string(low) + " to " + std::to_string(UINT32_MAX) +
                                                ", not \"" + std::string(text) + "\"");
                }
                return n;
            };
            if (option == "--league") {
                // The mode word itself is skipped.
                continue;
            } else if (option == "--seed") {
                options.seed = number(value(), 0);
            } else if (option == "--tournaments") {
                // At most INT32_MAX, which no campaign reaches.
                options.maxTournaments =
                    static_cast<int>(std::min<std::uint64_t>(number(value(), 1), INT32_MAX));
            } else if (option == "--user" || option == "--data") {
                // --user and --data are passed through to the roots unchanged. Only --user counts
                // as a user folder.
                userGiven = userGiven || option == "--user";
                rootArgs.emplace_back(option);
                rootArgs.emplace_back(value());
            } else {
                throw std::invalid_argument("--league does not take \"" + std::string(option) + "\"");
            }
        }
    } catch (const std::invalid_argument& e) {
        err << "duelmoor-sim: " << e.what() << '\n'
            << "usage: duelmoor-sim --league [--seed S] [--tournaments N] [--user DIR] [--data DIR]\n";
        return 2;
    }

    std::filesystem::path temporary;
    try {
        TRoots roots = RootsFromCommandLine(rootArgs);
        // Without --user, the run's saves go to a fresh temporary folder. mkdtemp replaces the
        // XXXXXX in the pattern in place. The folder is removed after both success and failure,
        // and removal errors are ignored.
        if (!userGiven) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "duelmoor-league-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) throw TFileError("cannot make a temporary folder");
            temporary = roots.user = pattern;
        }
        SetRoots(roots);
        RunLeagueCampaign(options, out);
    } catch (const std::exception& e) {
        // The campaign output is flushed before the error is written, so the report precedes the
        // error when both streams share a terminal.
        out.flush();
        err << "duelmoor-sim: " << Shown(e.what()) << '\n';
        std::error_code ignored;
        if (!temporary.empty()) std::filesystem::remove_all(temporary, ignored);
        return 1;
    }
    std::error_code ignored;
    if (!temporary.empty()) std::filesystem::remove_all(temporary, ignored);
    return 0;
}

// Splits the option at its last colon and last comma, so the file part may itself contain colons.
// For example, "C:\d\x.dcl:2,5" gives file "C:\d\x.dcl", N 2 and M 5. The comma must come after
// the colon.
TChosenDecks LoadChosenDecks(std::string_view option) {
    const std::size_t colon = option.rfind(':');
    const std::size_t comma = option.rfind(',');
    if (colon == std::string_view::npos || comma == std::string_view::npos || comma < colon) {
        throw std::invalid_argument("--decks wants FILE.dcl:N,M, not \"" + std::string(option) + "\"");
    }
    const std::string file(option.substr(0, colon));
    const int n = ParseIndex(option.substr(colon + 1, comma - colon - 1), option);
    const int m = ParseIndex(option.substr(comma + 1), option);
    // A path naming an existing regular file is read directly. Anything else is passed to
    // ReadDeckFile.
    const std::vector<TDeck> decks =
        std::filesystem::is_regular_file(file) ? ReadDeckFileAt(file) : ReadDeckFile(file);
    const int count = static_cast<int>(decks.size());
    // ParseIndex already guarantees at least 1, so only the upper bound against the file's deck
    // count is checked here.
    for (const int index : {n, m}) {
        if (index > count) {
            throw std::invalid_argument("--decks " + std::string(option) + ": the file holds " +
                                        std::to_string(count) + " deck(s), there is no deck " +
                                        std::to_string(index));
        }
    }
    return {decks[static_cast<std::size_t>(n - 1)], decks[static_cast<std::size_t>(m - 1)]};
}

// Overwrites both players' decks after set-up and gives each the same deckKind.
void ApplyChosenDecks(TDuel& duel, const TChosenDecks& decks) {
    duel.Info(1).deck = decks.first;
    duel.Info(2).deck = decks.second;
    duel.Info(1).deckKind = 2;
    duel.Info(2).deckKind = 2;
}

} // namespace dm
