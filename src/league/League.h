// The league campaign without its screens: the save record (`TLeagueGame`, 16017
// bytes) and its files "saves\save<N>.sav" (older 15937-byte records are converted),
// the opponents of the three leagues, tournaments of 12 participants and 8 rounds
// with Swiss-style pairing, booking of results, league duels, mental power and
// award cards. The screens drive these routines; the headless runner
// (LeagueRunner.h) plays whole campaigns with them. Relies on the deck list
// (Decks.h), the duel engine (set-up and snapshot) and platform/Files. Saves are
// written atomically and every save read is checked whole before it is used.
#pragma once

#include "duel/Duel.h"
#include "duel/DuelState.h"
#include "league/Decks.h"
#include "platform/ByteCodec.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr int kParticipants = 12;
inline constexpr int kTournamentRounds = 8;
inline constexpr int kLeagues = 3;
inline constexpr int kSaveSlots = 32;
inline constexpr int kFaceCount = 37;
inline constexpr int kNewMentalPower = 600;
// Characters of a character's name (in the game's 8-bit text).
inline constexpr std::size_t kCharacterNameMax = 32;
// The computer level of league opponents.
inline constexpr std::int32_t kLeagueComputerLevel = 5;
// Tries of one award attempt before it gives nothing.
inline constexpr int kAwardDraws = 30000;
// Award cards shown at most (one per win).
inline constexpr int kMaxAwards = 8;

// Record sizes of the save files.
inline constexpr std::size_t kParticipantSize = 64;
inline constexpr std::size_t kOwnedCardsSize = kOwnedCardSlots;
inline constexpr std::size_t kOldOwnedCardsSize = 160;
inline constexpr std::size_t kLeagueGameSize =
    4 + 4 + kParticipants * kParticipantSize + 4 + 4 + 4 + 4 + kOwnedCardsSize + kDeckListSize + 1;
inline constexpr std::size_t kOldLeagueGameSize = kLeagueGameSize - (kOwnedCardsSize - kOldOwnedCardsSize);
static_assert(kLeagueGameSize == 16017);
static_assert(kOldLeagueGameSize == 15937);
// The accepted sizes of a save file.
inline constexpr std::size_t kSaveSize = kLeagueGameSize;
inline constexpr std::size_t kSaveWithDuelSize = kLeagueGameSize + kSnapshotSize;
inline constexpr std::size_t kOldSaveSize = kOldLeagueGameSize;
inline constexpr std::size_t kOldSaveWithDuelSize = kOldLeagueGameSize + kSnapshotSize;
static_assert(kSaveWithDuelSize == 17179 && kOldSaveWithDuelSize == 17099);

// Results of one round's duel.
enum : std::uint8_t { kNotPlayed = 0, kRoundWon = 1, kRoundLost = 2 };

// Texts of the league.
inline constexpr std::string_view kWinnerText = "^WINNER!^";
inline constexpr std::string_view kNoNameText = "^Enter the name of the character.^";
inline constexpr std::string_view kNameMarkerText = "^The name may not contain the signs caret and tilde.^";
inline constexpr std::string_view kNameTooLongText = "^The name may hold at most 32 characters.^";
inline constexpr std::string_view kDefeatedText = " ^defeated^ ";
inline constexpr std::string_view kNoFreeSlotText =
    "^All places for characters are taken.~Delete a character first.^";

// One round of a participant: the opponent (1..12, 0 = not paired) and the result.
struct TRoundPair {
    std::uint8_t opponent = 0;
    std::uint8_t result = kNotPlayed;
    bool operator==(const TRoundPair&) const = default;
};

// One of the 12 participants of a tournament; participant 1 is the character.
struct TLeagueParticipant {
    TShortString<32> name; // may hold translation markers
    std::array<std::uint8_t, 3> unused{};
    std::int32_t face = 0; // portrait 1..37
    // The character: number of its chosen deck in its own list (0 = none); an
    // opponent: number of its deck in the league opponents' list.
    std::int32_t deck = 0;
    std::array<TRoundPair, kTournamentRounds> rounds{};
    std::uint8_t wins = 0;
    std::uint8_t position = 0; // rank 1..12, 1 = top
    std::uint8_t scores = 0;
    std::uint8_t bonus = 0; // scores the next tournament starts with

    // Round r, 1..8.
    TRoundPair& Round(int r) { return rounds.at(static_cast<std::size_t>(r - 1)); }
    const TRoundPair& Round(int r) const { return rounds.at(static_cast<std::size_t>(r - 1)); }
    bool operator==(const TLeagueParticipant&) const = default;
};

// The league save record.
struct TLeagueGame {
    std::int32_t slot = 0;   // N of saves\save<N>.sav
    std::int32_t league = 1; // 1 Starting, 2 Advanced, 3 Major
    std::array<TLeagueParticipant, kParticipants> participants{};
    std::int32_t round = 1; // 1..8; 9 once the tournament is over
    std::int32_t mentalPower = kNewMentalPower;
    std::int32_t reserved1 = 1;
    // 1 once this tournament's award cards are drawn (so a reload never draws them
    // twice); 0 otherwise, as older saves hold it.
    std::int32_t reserved2 = 0;
    std::array<std::uint8_t, kOwnedCardsSize> ownedCards{}; // index id - 1: 1 = owned
    TDeckList decks;                                        // the character's decks
    std::uint8_t winner = 0;                                // 1 once the Major league is won

    // Participant i, 1..12.
    TLeagueParticipant& Participant(int i) { return participants.at(static_cast<std::size_t>(i - 1)); }
    const TLeagueParticipant& Participant(int i) const {
        return participants.at(static_cast<std::size_t>(i - 1));
    }
    TLeagueParticipant& Character() { return participants[0]; }
    const TLeagueParticipant& Character() const { return participants[0]; }
    bool operator==(const TLeagueGame&) const = default;
};

// A save read from its file: the record and, when the file held one, the duel snapshot.
struct TLeagueSave {
    TLeagueGame game;
    std::optional<TSnapshotBytes> snapshot;
};

// A refused league operation; the text is for the player (marked text).
class TLeagueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The league's random numbers (pairing, awards, duel seeds). Any uniform source
// serves; tests script one.
class ILeagueRandom {
public:
    virtual ~ILeagueRandom() = default;
    // A number 0..n-1, uniform; 0 when n <= 1.
    virtual int Below(int n) = 0;
    // 32 random bits (duel seeds).
    virtual std::uint32_t Next32() = 0;
};

// The game's source; a seeded one replays a campaign exactly on every machine.
class TLeagueRandom final : public ILeagueRandom {
public:
    explicit TLeagueRandom(std::uint64_t seed) : engine_(seed) {}
    // Seeded from the system's random device.
    static TLeagueRandom FromDevice();
    int Below(int n) override;
    std::uint32_t Next32() override { return static_cast<std::uint32_t>(engine_() >> 32); }

private:
    std::mt19937_64 engine_;
};

// One opponent of the table: name (marked), portrait and deck number in League.dcl.
struct TLeagueOpponent {
    std::string_view name;
    std::int32_t face;
    std::int32_t deck;
};

// The eleven opponents of league 1..3.
std::span<const TLeagueOpponent> LeagueOpponents(int league);
// Bonus scores for a final position 1..12.
int PositionBonus(int position);
// Mental power a win earns at the end of a tournament of the league.
int LeagueFactor(int league);
// The award price tier T1..T4 (0, 39, 99, 199).
int AwardTier(int index);

// ---- Saves

// "saves\save<N>.sav".
std::string SaveFileName(int slot);

// One character of the save list.
struct TSaveEntry {
    std::string text; // name and league (marked text), at most 64 characters
    int sortKey = 0;
    int slot = 0;
};

// A save file that is neither free nor usable, and why.
struct TRefusedSave {
    int slot = 0;
    std::string reason;
};

// The characters found, newest slot first, and the lowest free slot (0 when all are taken).
struct TSaveList {
    std::vector<TSaveEntry> entries;
    int firstFree = 0;
    std::vector<TRefusedSave> refused; // the files that are neither free nor listed, by slot
};

// Looks at saves\save1..32.sav. A missing or empty file is a free slot; any other
// file that cannot be read as a save (of another size, or refused by its checks) is
// neither listed nor free, so a new character never overwrites it, and the reason is
// kept in refused.
TSaveList ScanSaves();

// The record bytes (current layout).
std::vector<std::uint8_t> EncodeLeagueGame(const TLeagueGame& game);
// Reads a save file's bytes: the record in the current or older layout, and the
// snapshot that may follow. The slot is the number of the file. Everything is
// checked; a bad file throws TDecodeError. A chosen deck that the list lacks only
// leaves no deck chosen (logged).
TLeagueSave DecodeLeagueSave(std::span<const std::uint8_t> bytes, int slot);

// Writes saves\save<slot>.sav atomically: the record and, for a running duel, its snapshot.
void SaveLeagueGame(const TLeagueGame& game, const TDuel* runningDuel = nullptr);
// Reads saves\save<slot>.sav; throws TFileError when it is missing or refused.
TLeagueSave LoadLeagueGame(int slot);
// Removes saves\save<slot>.sav (the character's deletion).
void DeleteLeagueGame(int slot);

// ---- The campaign

// Why name cannot be a new character's name, as a marked text; empty when it can: it
// is not empty, holds no translation marker ("^" or "~", which would change how it
// shows) and at most 32 characters. The screen keeps the last name used.
std::string CheckCharacterName(std::string_view name);

// A new character in slot (the first free one): 600 mental power, the starting decks
// of player.dcl with deck 2 chosen, the first league. Saved. Throws TLeagueError when
// slot is 0 or the face is not 1..37, TFileError when the deck files fail or give
// fewer than two decks; nothing is written then.
TLeagueGame NewLeagueGame(int slot, std::string_view name, int face, ILeagueRandom& random);

// Installs the opponents of league and starts its first tournament (saved).
void SetLeague(TLeagueGame& game, int league, ILeagueRandom& random);
// Round 1 of a new tournament: wins, positions and pairs cleared, scores = bonus;
// ranked, paired and saved.
void StartTournament(TLeagueGame& game, ILeagueRandom& random);

// Ranks the participants by wins and scores (the character wins ties from round 6 on,
// before that it is last among equals).
void RankParticipants(TLeagueGame& game);
// Pairs the current round: the character never meets an opponent twice; others
// rarely. Positions must be ranked.
void PairRound(TLeagueGame& game, ILeagueRandom& random);
// Ranks and, while round < 9, pairs.
void RankAndPair(TLeagueGame& game, ILeagueRandom& random);

// Books one duel of the current round and saves the game. The two must be paired in
// this round and their duel not yet booked (std::invalid_argument otherwise).
void RecordResult(TLeagueGame& game, int winner, int loser);

// The character's opponent in the current round (0 when none).
int CharacterOpponent(const TLeagueGame& game);
// The lowest-numbered participant whose current round has no result yet (0 when all have one).
int NextUnplayedParticipant(const TLeagueGame& game);
// One booked duel of a round.
struct TDuelOutcome {
    int winner = 0;
    int loser = 0;
    bool operator==(const TDuelOutcome&) const = default;
};
// The booked duels of the current round, each once, in the order of the
// lower-numbered participant of the pair; none outside rounds 1..8.
std::vector<TDuelOutcome> RoundOutcomes(const TLeagueGame& game);
// The stage results' line of a duel: winner + " ^defeated^ " + loser.
std::string OutcomeText(const TLeagueGame& game, const TDuelOutcome& outcome);

// Whether all six duels of the current round are booked.
bool RoundComplete(const TLeagueGame& game);

// The stage results confirmed: the next round is ranked and paired; saved unless the
// tournament is over. True when the tournament is over (round 9); the winning music
// ("Sound\PlayMusic\Win" + league) is signalled when the character came first.
bool ConfirmRound(TLeagueGame& game, ILeagueRandom& random);

// Pricing of the character's decks: owned cards cost nothing.
TDeckPricing LeaguePricing(const TLeagueGame& game);
// The deck rules of the character's decks: the price limit is its mental power, owned
// cards cost nothing. The rules refer to game, which must outlive them.
TDeckRules LeagueDeckRules(const TLeagueGame& game);
// Why the character's deck index cannot be chosen (price above mental power); empty when it can.
std::string CheckLeagueDeckChoice(const TLeagueGame& game, int index);
// Chooses deck index for the character and saves; returns the refusal text or empty.
std::string ChooseLeagueDeck(TLeagueGame& game, int index);
// Why the character's duel cannot start with its chosen deck; empty when it can.
std::string CheckLeagueDuelStart(const TLeagueGame& game);
// Stores an edited deck in the character's list (the chosen deck number follows it) and saves.
TStoreOutcome LeagueStoreDeck(TLeagueGame& game, const TDeck& deck);
// Deletes a deck of the character's list (the chosen number follows) and saves; returns the refusal.
std::string LeagueDeleteDeck(TLeagueGame& game, int index);

// The league opponents' decks (DeckInfo\League.dcl); throws TFileError.
TDeckList LoadLeagueOpponentDecks();

// The two players of a league duel between participants first and second, as
// SetUpLeagueDuel gives them to the duel; returns the refusal text, empty when both are filled.
std::string LeagueDuelPlayers(const TLeagueGame& game, const TDeckList& opponentDecks, int first, int second,
                              std::array<TPlayerInfo, 2>& players,
                              std::int32_t characterController = kLocalHuman);
// Fills the two participants of duel from participants first and second (the
// character is a local human unless characterController says otherwise; opponents
// are computers of level 5; both decks shuffled as league decks), marks it a league
// duel and sets it up with DuelStart. The caller sets the seed and host before. Returns
// the refusal text, empty when the duel is set up.
std::string SetUpLeagueDuel(TDuel& duel, const TLeagueGame& game, const TDeckList& opponentDecks, int first,
                            int second, std::int32_t characterController = kLocalHuman);
// The participant (first or second) that won a duel set up by SetUpLeagueDuel; 0 while undecided.
int LeagueDuelWinner(const TDuel& duel, int first, int second);

// Award cards for the character's wins: one attempt per win, each accepting a card of
// the league's price tier (rarely a cheaper one) that is not owned and not online-only.
// The cards are marked owned, logged, and the game is saved. A tournament's awards
// are drawn once: a second call gives none.
std::vector<CardId> DrawAwardCards(TLeagueGame& game, ILeagueRandom& random);

// How a tournament ends.
enum class TFinishMode { SameLeague, NextLeague };
// End-of-tournament bookkeeping: mental power for the wins, then either the next
// league (new opponents, bonuses reset) or the same league with position bonuses;
// a new tournament starts (saved). Taking first place in the Major league marks the winner.
void FinishTournament(TLeagueGame& game, TFinishMode mode, ILeagueRandom& random);

// Where a loaded save resumes.
enum class TLeagueStage {
    Duel,             // the save holds a running duel
    LeagueTable,      // the character's duel of the round is still to be played
    StageResults,     // the character's duel is booked; the round goes on
    TournamentResult, // the tournament is over; awards not yet drawn
    AwardsDrawn,      // awards drawn; the next-league question or the next tournament follows
};
TLeagueStage LeagueResumeStage(const TLeagueSave& save);

// The save list text of a character.
std::string SaveEntryText(const TLeagueGame& game);

} // namespace dm
