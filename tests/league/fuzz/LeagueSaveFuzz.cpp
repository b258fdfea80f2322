// Fuzz target of the league save reader: the record in both layouts and the duel
// snapshot that may follow. An accepted save re-encodes to a file that reads back
// the same, its snapshot survives a load and save byte for byte, and the routines a
// loaded save meets first (the save list text, where it resumes, deck prices, the
// league table's opponent, the next pairing) run on it without fault.
#include "duel/Snapshot.h"
#include "league/League.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dm;
    TLeagueSave save;
    try {
        save = DecodeLeagueSave(std::span(data, size), 3);
    } catch (const TDecodeError&) {
        return 0;
    }
    TLeagueGame& game = save.game;
    if (game.slot != 3) std::abort();

    std::vector<std::uint8_t> again = EncodeLeagueGame(game);
    if (save.snapshot) {
        TDuel duel;
        LoadSnapshot(duel, *save.snapshot);
        if (SaveSnapshot(duel) != *save.snapshot) std::abort();
        again.insert(again.end(), save.snapshot->begin(), save.snapshot->end());
    }
    const TLeagueSave reread = DecodeLeagueSave(again, 3);
    if (reread.game != game || reread.snapshot != save.snapshot) std::abort();

    (void)SaveEntryText(game);
    (void)LeagueResumeStage(save);
    for (int i = 1; i <= game.decks.count; ++i) (void)ListDeckPrice(game.decks, i, LeaguePricing(game));
    (void)CheckLeagueDuelStart(game);
    (void)CharacterOpponent(game);
    (void)NextUnplayedParticipant(game);
    (void)RoundComplete(game);

    // The next round's table and pairs, as confirming the stage results makes them.
    TLeagueRandom random(size);
    RankAndPair(game, random);
    for (int i = 1; i <= kParticipants; ++i) {
        const int position = game.Participant(i).position;
        if (position < 1 || position > kParticipants) std::abort();
        if (game.round <= kTournamentRounds) {
            const int opponent = game.Participant(i).Round(game.round).opponent;
            if (opponent < 1 || opponent > kParticipants || opponent == i ||
                game.Participant(opponent).Round(game.round).opponent != i) {
                std::abort();
            }
        }
    }
    return 0;
}
