// duelmoor-sim: plays duels without a screen, for checking the engine and measuring
// the computer opponent. Each side is played uniformly at random among its legal
// actions or by the computer at a level; both decks are classic decks made from the
// duel's seed (duel k of a run uses seed S + k - 1), so the same arguments always
// give the same duels. --mirror plays every duel on two engines as the two computers
// of a network duel would and stops with status 3 at the first disagreement.
// --scenario plays the actions of a scenario file from a given position.
// --decks FILE.dcl:N,M plays deck N of a deck file for side 1 and deck M for side 2
// (shuffled, as chosen decks are) in place of classic decks. --league plays a whole
// league campaign with a computer-controlled character (league/LeagueRunner.h).
// --record DIR writes a replay of every finished duel into DIR; --replay FILE plays
// one back on the engine alone, checking every hash, and prints its duel log.
// Exit status: 0 done, 1 a duel failed, 2 bad arguments, scenario or replay file,
// 3 the mirror disagreed or a replay did not play back as recorded.
#include "duel/ClassicDeck.h"
#include "duel/ComputerOpponent.h"
#include "duel/DuelLog.h"
#include "duel/DuelReplay.h"
#include "duel/DuelScenario.h"
#include "duel/HeadlessDuel.h"
#include "league/LeagueRunner.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace dm {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDesync = 3;
constexpr std::int64_t kMaxGames = 100000000;

constexpr std::string_view kUsage =
    "usage: duelmoor-sim [--p1 KIND] [--p2 KIND] [--seed S] [--games N] [--log] [--mirror] [--json]\n"
    "                    [--decks FILE.dcl:N,M] [--record DIR]\n"
    "       duelmoor-sim --scenario FILE [--log]\n"
    "       duelmoor-sim --replay FILE\n"
    "       duelmoor-sim --league [--seed S] [--tournaments N] [--user DIR] [--data DIR]\n"
    "  KIND is random (the default) or ai1..ai5; S is 0..4294967295 (default 1); N is 1 or more\n"
    "  (default 1). --record writes a replay of every finished duel into DIR (the newest 100\n"
    "  are kept); --replay plays one back, checks every duel hash and prints the duel log.\n";

struct TArgs {
    TSideKind p1;
    TSideKind p2;
    std::uint32_t seed = 1;
    std::int64_t games = 1;
    bool log = false;
    bool mirror = false;
    bool json = false;
    std::string scenario;
    // FILE.dcl:N,M: chosen decks in place of classic ones.
    std::string decks;
    std::string record;       // folder for replays
    std::string replay;       // replay file to play back
    bool duelOptions = false; // an option that only duels (not a scenario) take was given
    bool seedGiven = false;
};

// A bad command line: the message for the user.
struct TUsageError {
    std::string message;
};

template <typename T>
T Number(std::string_view option, std::string_view text, T low, T high) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        throw TUsageError{std::string(option) + " needs a number from " + std::to_string(low) + " to " +
                          std::to_string(high) + ", not \"" + std::string(text) + "\""};
    }
    return value;
}

TArgs ParseArgs(int argc, char** argv) {
    TArgs args;
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view option = words[i];
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= words.size()) throw TUsageError{std::string(option) + " needs a value"};
            return words[++i];
        };
        if (option == "--p1" || option == "--p2") {
            const std::string_view text = value();
            const std::optional<TSideKind> kind = ParseSideKind(text);
            if (!kind)
                throw TUsageError{std::string(option) + " must be random or ai1..ai5, not \"" +
                                  std::string(text) + "\""};
            (option == "--p1" ? args.p1 : args.p2) = *kind;
            args.duelOptions = true;
        } else if (option == "--seed") {
            args.seed = Number<std::uint32_t>(option, value(), 0, 4294967295u);
            args.seedGiven = true;
        } else if (option == "--games") {
            args.games = Number<std::int64_t>(option, value(), 1, kMaxGames);
            args.duelOptions = true;
        } else if (option == "--log") {
            args.log = true;
        } else if (option == "--mirror") {
            args.mirror = true;
            args.duelOptions = true;
        } else if (option == "--json") {
            args.json = true;
            args.duelOptions = true;
        } else if (option == "--decks") {
            args.decks = std::string(value());
            args.duelOptions = true;
        } else if (option == "--record" || option == "--replay") {
            const std::string_view text = value();
            if (text.empty() || LooksLikeOption(text)) {
                throw TUsageError{std::string(option) + " needs a " +
                                  (option == "--record" ? "folder" : "file name")};
            }
            if (option == "--record") {
                args.record = std::string(text);
                args.duelOptions = true;
            } else {
                args.replay = std::string(text);
            }
        } else if (option == "--scenario") {
            args.scenario = std::string(value());
            if (args.scenario.empty()) throw TUsageError{"--scenario needs a file name"};
        } else {
            throw TUsageError{"unknown argument \"" + std::string(option) + "\""};
        }
    }
    if (!args.scenario.empty() && args.duelOptions) {
        throw TUsageError{"--scenario may be combined only with --log"};
    }
    if (!args.replay.empty() && (args.duelOptions || args.log || !args.scenario.empty() || args.seedGiven)) {
        throw TUsageError{"--replay takes no other option"};
    }
    return args;
}

// Terminal text: the game's 8-bit texts as UTF-8, without translation markers.
std::string Terminal(std::string_view marked) {
    return Cp1251ToUtf8(PlainText(marked));
}

// Keeps the duel log as plain lines.
class TPlainLog : public IDuelLogSink {
public:
    std::vector<std::string> lines;
    void ShowMessage(std::string_view markedText) override { lines.push_back(Terminal(markedText)); }
};

TPlayerInfo Participant(int side, const TSideKind& kind, const TDeck& deck) {
    TPlayerInfo info;
    info.name.Set("Side " + std::to_string(side) + " (" + kind.Name() + ")");
    info.deck = deck;
    info.deckKind = 0; // classic decks are played in the order the generator chose
    info.face = side;
    return info;
}

std::unique_ptr<IActionChooser> MakeChooser(const TSideKind& kind, TComputerOpponent* computer) {
    if (kind.computer) return std::make_unique<TComputerChooser>(*computer, kind.level);
    return std::make_unique<TRandomChooser>();
}

int RunDuels(const TArgs& args) {
    // One position table serves both computers: they never search at the same time.
    std::unique_ptr<TPositionTable> table;
    std::unique_ptr<TComputerOpponent> computer1, computer2;
    if (args.p1.computer || args.p2.computer) {
        table = std::make_unique<TPositionTable>();
        computer1 = std::make_unique<TComputerOpponent>(table.get());
        computer2 = std::make_unique<TComputerOpponent>(table.get());
    }
    const std::unique_ptr<IActionChooser> chooser1 = MakeChooser(args.p1, computer1.get());
    const std::unique_ptr<IActionChooser> chooser2 = MakeChooser(args.p2, computer2.get());

    std::optional<TChosenDecks> chosen;
    if (!args.decks.empty()) {
        std::vector<std::string> noArguments; // a game path resolves under the program's data root
        SetRoots(RootsFromCommandLine(noArguments));
        chosen = LoadChosenDecks(args.decks);
    }

    std::int64_t wins[3] = {0, 0, 0};
    std::int64_t turns = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t k = 1; k <= args.games; ++k) {
        const auto duelSeed = static_cast<std::uint32_t>(args.seed + static_cast<std::uint32_t>(k - 1));
        std::uint32_t seed = duelSeed;
        TDeck deck1, deck2;
        if (chosen) {
            deck1 = chosen->first;
            deck2 = chosen->second;
        } else {
            GenerateClassicDeck(deck1, 0, seed);
            GenerateClassicDeck(deck2, 0, seed);
        }
        TPlayerInfo side1 = Participant(1, args.p1, deck1);
        TPlayerInfo side2 = Participant(2, args.p2, deck2);
        // Chosen decks are shuffled at duel start; classic ones are kept in their order.
        if (chosen) side1.deckKind = side2.deckKind = 2;
        const auto duelStart = std::chrono::steady_clock::now(); // the duel's time leaves out its decks
        chooser1->NewDuel(duelSeed * 2u + 1u);
        chooser2->NewDuel(duelSeed * 2u + 2u);
        TPlainLog log;
        THeadlessOptions options;
        options.mirror = args.mirror;
        options.log = args.log ? &log : nullptr;
        TReplayRecorder recorder(args.record);
        if (!args.record.empty()) options.watcher = &recorder;
        const THeadlessResult result = PlayHeadlessDuel(side1, side2, seed, *chooser1, *chooser2, options);
        if (!recorder.LastError().empty()) {
            std::cerr << "duelmoor-sim: duel " << k << " (seed " << duelSeed
                      << "): the replay was not written: " << recorder.LastError() << '\n';
            return kExitFailed;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - duelStart).count();
        if (args.log) {
            std::cout << "== duel " << k << ", seed " << duelSeed << " ==\n";
            for (const std::string& line : log.lines) std::cout << line << '\n';
        }
        if (args.json) {
            char msText[32];
            std::snprintf(msText, sizeof msText, "%.3f", ms);
            std::cout << "{\"seed\":" << duelSeed << ",\"winner\":" << result.winner
                      << ",\"turns\":" << result.turns << ",\"actions\":" << result.actions
                      << ",\"hash\":" << result.hash << ",\"ms\":" << msText << "}\n";
        }
        if (!result.failure.empty()) {
            std::cout.flush();
            std::cerr << "duelmoor-sim: duel " << k << " (seed " << duelSeed
                      << "): " << Terminal(result.failure) << '\n';
            return result.desync ? kExitDesync : kExitFailed;
        }
        ++wins[result.winner];
        turns += result.turns;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char summary[256];
    std::snprintf(
        summary, sizeof summary,
        "duels %lld, side 1 (%s) wins %lld, side 2 (%s) wins %lld, mean turns %.2f, duels per second %.1f",
        static_cast<long long>(args.games), args.p1.Name().c_str(), static_cast<long long>(wins[1]),
        args.p2.Name().c_str(), static_cast<long long>(wins[2]),
        static_cast<double>(turns) / static_cast<double>(args.games),
        seconds > 0 ? static_cast<double>(args.games) / seconds : 0.0);
    std::cout << summary << '\n';
    return 0;
}

int RunScenarioFile(const TArgs& args) {
    std::ifstream in(args.scenario, std::ios::binary);
    if (!in) {
        std::cerr << "duelmoor-sim: cannot read the scenario file \"" << args.scenario << "\"\n";
        return kExitUsage;
    }
    std::ostringstream text;
    text << in.rdbuf();
    TPlainLog log;
    TComputerOpponent computer;
    const TScenarioOutcome outcome = RunScenario(text.str(), &log, &computer);
    if (!outcome.error.empty()) {
        std::cerr << "duelmoor-sim: " << args.scenario << ": " << outcome.error << '\n';
        return kExitUsage;
    }
    std::cout << Cp1251ToUtf8(outcome.state);
    std::cout << "log:\n";
    for (const std::string& line : log.lines) std::cout << line << '\n';
    return 0;
}

int PlayReplayFile(const TArgs& args) {
    TReplay replay;
    try {
        replay = ReadReplayFile(args.replay);
    } catch (const std::exception& e) { // unreadable, damaged or altered: nothing is played
        std::cerr << "duelmoor-sim: " << e.what() << '\n';
        return kExitUsage;
    }
    TPlainLog log;
    const TPlaybackResult result = PlayReplay(replay, &log);
    for (const std::string& line : log.lines) std::cout << line << '\n';
    std::cout.flush();
    if (!result.error.empty()) {
        std::cerr << "duelmoor-sim: " << args.replay
                  << ": the replay does not play back: " << Terminal(result.error) << '\n';
        return kExitDesync;
    }
    const TPlayerInfo& winner = replay.info[0].controller == kLocalHuman ? replay.info[2 - result.winner]
                                                                         : replay.info[result.winner - 1];
    std::cout << "replay: " << result.actionsRun << " actions, " << result.turns
              << " turns, every duel hash matches; " << Terminal(winner.name.View()) << " wins\n";
    return 0;
}

} // namespace
} // namespace dm

int main(int argc, char** argv) {
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(dm::kUsage);
    try {
        const std::vector<std::string_view> words(argv + 1, argv + argc);
        if (std::find(words.begin(), words.end(), "--league") != words.end()) {
            return dm::LeagueSimMain(words, std::cout, std::cerr);
        }
        const dm::TArgs args = dm::ParseArgs(argc, argv);
        if (!args.replay.empty()) return dm::PlayReplayFile(args);
        return args.scenario.empty() ? dm::RunDuels(args) : dm::RunScenarioFile(args);
    } catch (const dm::TUsageError& e) {
        std::cerr << "duelmoor-sim: " << e.message << '\n' << dm::kUsage;
        return dm::kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << "duelmoor-sim: " << e.what() << '\n';
        return dm::kExitFailed;
    }
}
