// League saves: the record at its documented offsets in the current and the older
// layout, with and without a duel snapshot; the slot taken from the file name; the
// save list; new characters; where a reloaded save resumes; and broken saves, each
// refused with a message and left on disk as it was.
#include "LeagueFixtures.h"
#include "duel/Snapshot.h"
#include "foundation/MyServis.h"
#include "league/League.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::MakeGame;
using test::ThirtyCards;

// File(slot) is the path of a slot's save in the user folder, named by SaveFileName.
class LeagueSaves : public ::testing::Test {
protected:
    void SetUp() override { test::UseRoots(); }
    static std::filesystem::path File(int slot) { return UserPath(SaveFileName(slot)); }
};

// Writes value little-endian: byte i takes bits 8i to 8i+7, so 777 (0x309) becomes 09 03 00 00.
// bytes.at throws on an offset past the end instead of writing outside the vector.
void PutI32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// A save record written field by field at the documented offsets, independent of the
// encoder; ownedBytes is 240 (current layout) or 160 (older layout).
std::vector<std::uint8_t> RawRecord(std::size_t ownedBytes) {
    // The owned-card flags start at 792. The deck list follows them at 1032 in the current layout
    // and at 952 in the older one.
    const std::size_t decksAt = 792 + ownedBytes;
    // One byte after the deck list ends the record. With 240 owned bytes the total is 16017, which
    // puts kDeckListSize at 16017 − 1032 − 1 = 14984.
    std::vector<std::uint8_t> bytes(decksAt + kDeckListSize + 1);
    PutI32(bytes, 0, 99); // a slot field that disagrees with the file name
    PutI32(bytes, 4, 2);
    // Twelve participant blocks of 64 bytes start at offset 8 and end at 8 + 12 × 64 = 776, where
    // the round is written.
    for (int i = 1; i <= 12; ++i) {
        const std::size_t p = 8 + 64 * static_cast<std::size_t>(i - 1);
        const std::string name = "P" + std::to_string(i);
        // A name is stored as a length byte followed by its characters.
        bytes[p] = static_cast<std::uint8_t>(name.size());
        std::copy(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p + 1));
        PutI32(bytes, p + 36, i + 10);                     // face
        // Participant 1 gets deck 1; P3 gets face 13 and deck 13, as the test expects.
        PutI32(bytes, p + 40, i == 1 ? 1 : i + 10);        // deck
        // With these formulas participant 5 has 2 wins, position 8 and 10 scores.
        bytes[p + 60] = static_cast<std::uint8_t>(i % 3);  // wins
        bytes[p + 61] = static_cast<std::uint8_t>(13 - i); // position
        bytes[p + 62] = static_cast<std::uint8_t>(i * 2);  // scores
        // Only participant 4 gets a nonzero byte here, read back as a bonus of 6.
        bytes[p + 63] = static_cast<std::uint8_t>(i == 4 ? 6 : 0);
    }
    // Round 1: 1 beat 2.
    bytes[8 + 44] = 2;
    // Each round takes two bytes from p+44: the opponent, then the result. The test reads result 1
    // as won and 2 as lost.
    bytes[8 + 45] = 1;
    bytes[8 + 64 + 44] = 1;
    bytes[8 + 64 + 45] = 2;
    // Round 2 and mental power 777 follow the participant blocks.
    PutI32(bytes, 776, 2);
    PutI32(bytes, 780, 777);
    PutI32(bytes, 784, 1);
    // One flag byte per card from offset 792, with card 1 at index 0.
    bytes[792 + 6] = 1;                          // card 7 owned
    bytes[792 + 159] = 1;                        // card 160 owned
    // Card 200 lies beyond the older layout's 160 flags, so it is set only in the current layout.
    if (ownedBytes == 240) bytes[792 + 199] = 1; // card 200 owned
    // The decks come from the real encoder, so this record checks the offsets around them, not the
    // deck format.
    TByteWriter decks;
    TDeckList list;
    list.count = 1;
    list.Deck(1) = ThirtyCards(40, "Saved deck");
    EncodeDeckList(decks, list);
    std::copy(decks.Data().begin(), decks.Data().end(), bytes.begin() + static_cast<std::ptrdiff_t>(decksAt));
    // The last byte is the winner flag, left at 0. In the current layout it sits at 16016, the
    // offset the broken-save cases change.
    bytes.back() = 0;
    return bytes;
}

// Both layouts are loaded from slot 4 and saved again. The re-save always uses the current layout.
TEST_F(LeagueSaves, BothLayoutsReadAtTheirOffsetsAndSaveAsTheCurrentOne) {
    for (const std::size_t owned : {std::size_t{240}, std::size_t{160}}) {
        SCOPED_TRACE(owned);
        const std::vector<std::uint8_t> raw = RawRecord(owned);
        // The older record is 80 bytes shorter: 240 against 160 owned flags.
        ASSERT_EQ(raw.size(), owned == 240 ? 16017u : 15937u);
        test::WriteBytes(File(4), raw);
        const TLeagueSave save = LoadLeagueGame(4);
        const TLeagueGame& game = save.game;
        EXPECT_FALSE(save.snapshot);
        EXPECT_EQ(game.slot, 4) << "the slot is the file's number";
        EXPECT_EQ(game.league, 2);
        EXPECT_EQ(game.round, 2);
        EXPECT_EQ(game.mentalPower, 777);
        EXPECT_EQ(game.Participant(3).name.Str(), "P3");
        EXPECT_EQ(game.Participant(3).face, 13);
        EXPECT_EQ(game.Participant(3).deck, 13);
        EXPECT_EQ(game.Participant(5).wins, 2);
        EXPECT_EQ(game.Participant(5).position, 8);
        EXPECT_EQ(game.Participant(5).scores, 10);
        EXPECT_EQ(game.Participant(4).bonus, 6);
        EXPECT_EQ(game.Character().Round(1), (TRoundPair{2, kRoundWon}));
        EXPECT_EQ(game.Participant(2).Round(1), (TRoundPair{1, kRoundLost}));
        EXPECT_EQ(game.ownedCards[6], 1);
        EXPECT_EQ(game.ownedCards[159], 1);
        EXPECT_EQ(game.ownedCards[199], owned == 240 ? 1 : 0) << "older saves own no card above 160";
        EXPECT_EQ(game.decks.count, 1);
        EXPECT_EQ(game.decks.Deck(1), ThirtyCards(40, "Saved deck"));

        // Saving writes the current layout of kSaveSize bytes. The slot field is taken from the
        // game (4), not the raw 99.
        SaveLeagueGame(game);
        const std::vector<std::uint8_t> saved = test::ReadBytes(File(4));
        ASSERT_EQ(saved.size(), kSaveSize);
        EXPECT_EQ(saved[0], 4);
        EXPECT_EQ(LoadLeagueGame(4).game, game);
        if (owned == 240) {
            std::vector<std::uint8_t> expected = raw;
            // In the current layout only the slot field, 99 in the raw record, changes on saving.
            PutI32(expected, 0, 4);
            EXPECT_EQ(saved, expected) << "the current layout round-trips byte for byte";
        }
    }
}

// A save with a running duel appends the duel's snapshot. Loading returns that snapshot and
// resumes at the Duel stage. The same snapshot after an older record must load identically and
// restore the same duel state.
TEST_F(LeagueSaves, ARunningDuelTravelsWithTheSaveInBothLayouts) {
    const TLeagueGame game = MakeGame();
    TDuel duel;
    duel.seed = 9;
    // The duel is set up against the character's round-1 opponent, so the snapshot is of a real
    // league duel.
    ASSERT_EQ(SetUpLeagueDuel(duel, game, test::MakeList(33), 1, game.Character().Round(1).opponent), "");
    SaveLeagueGame(game, &duel);
    EXPECT_EQ(std::filesystem::file_size(File(1)), kSaveWithDuelSize);
    const TLeagueSave current = LoadLeagueGame(1);
    EXPECT_EQ(current.game, game);
    ASSERT_TRUE(current.snapshot);
    EXPECT_EQ(*current.snapshot, SaveSnapshot(duel));
    EXPECT_EQ(LeagueResumeStage(current), TLeagueStage::Duel);

    std::vector<std::uint8_t> older = RawRecord(160);
    // The older record plus the current snapshot must add up to kOldSaveWithDuelSize.
    older.insert(older.end(), current.snapshot->begin(), current.snapshot->end());
    ASSERT_EQ(older.size(), kOldSaveWithDuelSize);
    test::WriteBytes(File(2), older);
    const TLeagueSave converted = LoadLeagueGame(2);
    ASSERT_TRUE(converted.snapshot);
    EXPECT_EQ(*converted.snapshot, *current.snapshot);
    TDuel resumed;
    LoadSnapshot(resumed, *converted.snapshot);
    // Loading the converted snapshot into a fresh duel must restore the saved duel's state.
    EXPECT_EQ(resumed.state, duel.state);
}

// Copying save 1 to save 7 gives a second character that loads with slot 7, taken from its file
// name. Saving or deleting that copy must leave save 1 untouched.
TEST_F(LeagueSaves, ACopiedSaveIsItsOwnCharacter) {
    TLeagueGame game = MakeGame(1, 1);
    SaveLeagueGame(game);
    std::filesystem::copy_file(File(1), File(7));
    const TSaveList list = ScanSaves();
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].slot, 7);
    EXPECT_EQ(list.entries[1].slot, 1);
    // Slots 1 and 7 are taken, so 2 is the first free slot.
    EXPECT_EQ(list.firstFree, 2);

    TLeagueGame copy = LoadLeagueGame(7).game;
    EXPECT_EQ(copy.slot, 7);
    copy.mentalPower = 1;
    // The changed copy goes back to its own file in slot 7 before being deleted.
    SaveLeagueGame(copy);
    DeleteLeagueGame(7);
    EXPECT_FALSE(std::filesystem::exists(File(7)));
    EXPECT_EQ(LoadLeagueGame(1).game, game) << "the original was never touched";
}

// Three readable saves are listed with their names and leagues. A wrong-sized file and a refused
// file are kept out of the list, reported, and not counted free. An empty file is left free to
// overwrite.
TEST_F(LeagueSaves, TheSaveListShowsNamesAndLeaguesAndFindsTheFirstFreeSlot) {
    TLeagueGame one = MakeGame(1, 1);
    SaveLeagueGame(one);
    TLeagueGame three = MakeGame(1, 3);
    // A league-3 save with the winner flag set is listed as WINNER! rather than by its league.
    three.league = 3;
    three.winner = 1;
    SaveLeagueGame(three);
    TLeagueGame four = MakeGame(1, 4);
    four.league = 2;
    SaveLeagueGame(four);
    const std::vector<std::uint8_t> alien(100, 0x5A);
    test::WriteBytes(File(2), alien); // a size no layout has: maybe a save of another version
    std::vector<std::uint8_t> broken = EncodeLeagueGame(one);
    // League 7 at offset 4 keeps the size right but fails the league check.
    PutI32(broken, 4, 7);
    test::WriteBytes(File(5), broken); // an accepted size that is refused
    test::WriteBytes(File(7), {});     // an empty file holds nothing to lose

    const TSaveList list = ScanSaves();
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0].text, "Tester, ^Advanced league^");
    EXPECT_EQ(list.entries[1].text, "Tester, ^WINNER!^");
    EXPECT_EQ(list.entries[2].text, "Tester, ^Starting league^");
    // Slots 1 to 5 are each saved or unreadable, so 6 is the first free slot. The empty file in
    // slot 7 does not count as a save.
    EXPECT_EQ(list.firstFree, 6) << "neither unreadable file is free";
    ASSERT_EQ(list.refused.size(), 2u);
    EXPECT_EQ(list.refused[0].slot, 2);
    EXPECT_EQ(list.refused[0].reason.find(
                  "The save saves\\save2.sav cannot be used: save file: size 100 is not a save's"),
              0u)
        << list.refused[0].reason << " (named as the game names it, no folder of this machine)";
    EXPECT_EQ(list.refused[1].slot, 5);
    EXPECT_NE(list.refused[1].reason.find("save5.sav cannot be used: save file: league 7"), std::string::npos)
        << list.refused[1].reason;

    // A new character takes the first free slot and leaves the unreadable files alone.
    for (const int slot : {6, 7}) {
        // Slots 6 and 7 are saved over; slot 7 held the empty file.
        TLeagueGame next = MakeGame(1, slot);
        SaveLeagueGame(next);
    }
    // Slots 1 to 7 are now taken or refused, so 8 is free.
    EXPECT_EQ(ScanSaves().firstFree, 8);
    EXPECT_EQ(test::ReadBytes(File(2)), alien);
    EXPECT_EQ(test::ReadBytes(File(5)), broken);
}

// With every slot holding a save, firstFree is 0. Asking NewLeagueGame for slot 0 is then refused
// with kNoFreeSlotText.
TEST_F(LeagueSaves, NoFreeSlotIsReported) {
    const TLeagueGame game = MakeGame();
    const std::vector<std::uint8_t> bytes = EncodeLeagueGame(game);
    for (int n = 1; n <= kSaveSlots; ++n) test::WriteBytes(File(n), bytes);
    EXPECT_EQ(ScanSaves().firstFree, 0);
    TLeagueRandom random(1);
    try {
        NewLeagueGame(0, "Late", 3, random);
        ADD_FAILURE() << "created";
    } catch (const TLeagueError& e) {
        EXPECT_EQ(std::string(e.what()), kNoFreeSlotText);
    }
}

// The starting decks come from the player deck file. Their names lose the ^ markers and are cut to
// 32 letters, as the character name is. Face 37 is accepted, while 0 and 38 are refused.
TEST_F(LeagueSaves, ANewCharacterStartsWithTheStartingDecksAndIsSaved) {
    std::vector<TDeck> starting{ThirtyCards(1, "^First^"), ThirtyCards(11, "^Second deck^"),
                                ThirtyCards(21, std::string(33, 'L'))};
    WriteFileAtomic(UserPath(kPlayerDeckFile), EncodeDeckFile(starting));
    WriteFileAtomic(UserPath(kEmptyDeckFile), EncodeDeckFile({}));
    TLeagueRandom random(1);
    const TLeagueGame game = NewLeagueGame(6, "A very long character name, cut at 32", 37, random);
    EXPECT_EQ(game.slot, 6);
    EXPECT_EQ(game.league, 1);
    EXPECT_EQ(game.round, 1);
    EXPECT_EQ(game.mentalPower, 600);
    EXPECT_EQ(game.reserved1, 1);
    EXPECT_EQ(game.Character().name.Str(), "A very long character name, cut ");
    EXPECT_EQ(game.Character().face, 37);
    EXPECT_EQ(game.Character().deck, 2);
    EXPECT_EQ(game.decks.count, 3);
    EXPECT_EQ(game.decks.defaults, 0);
    EXPECT_EQ(game.decks.Deck(2).name.Str(), "Second deck");
    EXPECT_EQ(game.decks.Deck(3).name.Str(), std::string(32, 'L'));
    // Participant 2 takes a league-1 opponent's name. The character starts at position 12 with an
    // opponent already paired.
    EXPECT_EQ(game.Participant(2).name.Str(), "^Bonefist^");
    EXPECT_EQ(game.Character().position, 12);
    EXPECT_NE(CharacterOpponent(game), 0);
    // The new character is already saved in slot 6.
    EXPECT_EQ(LoadLeagueGame(6).game, game);
    EXPECT_THROW(NewLeagueGame(6, "x", 0, random), TLeagueError);
    EXPECT_THROW(NewLeagueGame(6, "x", 38, random), TLeagueError);

    // The character starts with deck 2 chosen: fewer starting decks are refused and
    // nothing is written.
    for (const std::size_t decks : {0u, 1u}) {
        // std::span(...).first(decks) writes only the first 0 or 1 deck.
        WriteFileAtomic(UserPath(kPlayerDeckFile), EncodeDeckFile(std::span(starting).first(decks)));
        try {
            NewLeagueGame(7, "Short", 1, random);
            ADD_FAILURE() << decks << " deck(s) accepted";
        } catch (const TFileError& e) {
            // The message counts the decks found.
            EXPECT_NE(std::string(e.what()).find("give " + std::to_string(decks) +
                                                 " deck(s); a new character needs at least 2"),
                      std::string::npos)
                << e.what();
        }
        // A refusal leaves no save in slot 7.
        EXPECT_FALSE(std::filesystem::exists(File(7)));
    }
}

// The resume stage follows the saved state. A fresh game is at the league table, a booked duel
// shows the stage results, round 9 the tournament result, then drawn awards, then the table again
// after StartTournament. Loading from disk shows that RecordResult, DrawAwardCards and
// StartTournament each saved.
TEST_F(LeagueSaves, AReloadedSaveResumesWhereThePlayerLeft) {
    TLeagueRandom random(2);
    TLeagueGame game = MakeGame();
    EXPECT_EQ(LeagueResumeStage({game, {}}), TLeagueStage::LeagueTable);
    RecordResult(game, 1, CharacterOpponent(game));
    EXPECT_EQ(LeagueResumeStage(LoadLeagueGame(1)), TLeagueStage::StageResults);
    game.round = 9;
    EXPECT_EQ(LeagueResumeStage({game, {}}), TLeagueStage::TournamentResult);
    DrawAwardCards(game, random);
    EXPECT_EQ(LeagueResumeStage(LoadLeagueGame(1)), TLeagueStage::AwardsDrawn);
    StartTournament(game, random);
    EXPECT_EQ(LeagueResumeStage(LoadLeagueGame(1)), TLeagueStage::LeagueTable);
}

// With three decks in the list, a chosen deck of 4, 64 or -1 must load as 0 and change nothing
// else. The save must stay listed, the duel start must be blocked with kChooseDeckText, and a line
// must be written to the log opened here.
TEST_F(LeagueSaves, AChosenDeckMissingFromTheListLoadsAsNoChoice) {
    LogOpen(test::TempDir() / "league.log");
    LogSetMode(1, "");
    const TLeagueGame game = MakeGame(); // three decks
    for (const std::int32_t chosen : {4, 64, -1}) {
        std::vector<std::uint8_t> bytes = EncodeLeagueGame(game);
        // Offset 8 + 40 is the deck field in participant 1's block, the character's.
        PutI32(bytes, 8 + 40, chosen);
        test::WriteBytes(File(1), bytes);
        const TLeagueSave save = LoadLeagueGame(1);
        EXPECT_EQ(save.game.Character().deck, 0) << chosen;
        TLeagueGame expected = game;
        expected.Character().deck = 0;
        EXPECT_EQ(save.game, expected) << "nothing else changes";
        EXPECT_EQ(CheckLeagueDuelStart(save.game), kChooseDeckText);
        EXPECT_EQ(ScanSaves().entries.size(), 1u);
        EXPECT_NE(
            test::ReadText(test::TempDir() / "league.log")
                .find("save1.sav: the chosen deck " + std::to_string(chosen) + " is not among the 3 decks"),
            std::string::npos);
    }
    LogOpen("");
}

// One way to break a valid save: what labels the case, at and value say where and what to write,
// and reason is text the refusal must contain.
struct TBrokenSave {
    const char* what;
    std::size_t at;     // where the change goes
    std::int32_t value; // written as 4 bytes, or 1 when byte is set
    bool byte;
    const char* reason;
};

// Each case changes one field of a valid save in slot 5. Loading must throw TFileError naming the
// fault, the file must keep the changed bytes, and the save list must show no entry.
TEST_F(LeagueSaves, BrokenSavesAreRefusedWholeAndLeftAsTheyWere) {
    TLeagueGame game = MakeGame();
    const std::vector<std::uint8_t> good = EncodeLeagueGame(game);
    const int opponent = CharacterOpponent(game);
    // other is neither the character nor its opponent. Naming it as the character's opponent
    // leaves the pairing one-sided.
    const int other = opponent == 2 ? 3 : 2;
    // p1 and p3 are the blocks of participants 1 and 3.
    const std::size_t p1 = 8, p3 = 8 + 128;
    // Round bytes run from p+44 as opponent-and-result pairs, so p1 + 46 + 1 is round 2's result,
    // set while round 2 has no opponent. Offset 1032 holds the deck count and 1036 the default
    // count, and 16016 is the winner byte.
    const TBrokenSave cases[] = {
        {"league 0", 4, 0, false, "league 0"},
        {"league 4", 4, 4, false, "league 4"},
        {"round 0", 776, 0, false, "round 0"},
        {"round 10", 776, 10, false, "round 10"},
        {"mental power below 0", 780, -5, false, "mental power -5"},
        {"portrait 0", p3 + 36, 0, false, "participant 3: portrait 0"},
        {"portrait 38", p3 + 36, 38, false, "portrait 38"},
        {"opponent deck 0", p3 + 40, 0, false, "participant 3: deck 0"},
        {"opponent 13", p1 + 44, 13, true, "opponent 13"},
        {"one-sided pairing", p1 + 44, other, true, "does not match"},
        {"result without opponent", p1 + 46 + 1, 1, true, "a result without an opponent"},
        {"nine wins", p3 + 60, 9, true, "9 wins"},
        {"position 13", p3 + 61, 13, true, "position 13"},
        {"owned flag 2", 792 + 5, 2, true, "owned-card flag of card 6"},
        {"deck count 65", 1032, 65, false, "deck count 65"},
        {"defaults above count", 1036, 4, false, "default deck count 4"},
        {"unknown card in a deck", 1032 + 8 + 34, 300, true, "unknown card id"},
        {"name length 33", p3, 33, true, "string length 33"},
        {"winner 2", 16016, 2, true, "winner flag 2"},
    };
    for (const TBrokenSave& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        if (c.byte) {
            bytes.at(c.at) = static_cast<std::uint8_t>(c.value);
            // 300 does not fit one byte. The byte write keeps its low byte 0x2C, and setting the
            // next byte to 1 completes the little-endian 0x012C.
            if (c.at == 1032 + 8 + 34) bytes.at(c.at + 1) = 1; // card 300 = 0x012C
        } else {
            PutI32(bytes, c.at, c.value);
        }
        test::WriteBytes(File(5), bytes);
        try {
            LoadLeagueGame(5);
            ADD_FAILURE() << "accepted";
        } catch (const TFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // The file must be left as written, neither repaired nor removed.
        EXPECT_EQ(test::ReadBytes(File(5)), bytes);
        EXPECT_TRUE(ScanSaves().entries.empty());
    }

    // Sizes: one byte short or long is not a save, and not a free slot either; a broken
    // snapshot spoils the file.
    std::filesystem::remove(File(5));
    // One byte short, one byte long and 4 bytes are all wrong sizes. Loading throws, slot 1 is
    // listed as refused rather than free, and 2 is the first free slot.
    for (const std::size_t size : {kSaveSize - 1, kSaveSize + 1, std::size_t{4}}) {
        std::vector<std::uint8_t> bytes = good;
        bytes.resize(size);
        test::WriteBytes(File(1), bytes);
        EXPECT_THROW(LoadLeagueGame(1), TFileError) << size;
        const TSaveList list = ScanSaves();
        EXPECT_EQ(list.firstFree, 2) << size;
        ASSERT_EQ(list.refused.size(), 1u) << size;
        EXPECT_NE(list.refused[0].reason.find("size " + std::to_string(size) + " is not a save's"),
                  std::string::npos)
            << list.refused[0].reason;
    }
    // Padding with 0xFF to kSaveWithDuelSize gives the size of a save with a duel, but the
    // snapshot part does not load.
    std::vector<std::uint8_t> badDuel = good;
    badDuel.resize(kSaveWithDuelSize, 0xFF);
    test::WriteBytes(File(5), badDuel);
    EXPECT_THROW(LoadLeagueGame(5), TFileError);
    // Slot 6 has no file.
    EXPECT_THROW(LoadLeagueGame(6), TFileError) << "missing";
    EXPECT_THROW(LoadLeagueGame(33), TFileError);
}

} // namespace
} // namespace dm
