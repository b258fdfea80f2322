// The league model: opponents and tables, the save record and its files, ranking
// and pairing, booking, league duels, awards and the end of a tournament.
#include "league/League.h"

#include "duel/Snapshot.h"
#include "duel/TurnFlow.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "platform/Files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dm {
namespace {

// clang-format off
constexpr std::array<std::array<TLeagueOpponent, kParticipants - 1>, kLeagues> kOpponents{{
    {{{"^Bonefist^", 33, 1}, {"^Kaltor^", 18, 2}, {"^Fademir^", 25, 3}, {"^Avdofya^", 30, 4},
      {"^Sshakr^", 19, 5}, {"^Lorena^", 22, 6}, {"^Velana^", 21, 7}, {"^Discobob^", 7, 8},
      {"^Merigar^", 11, 9}, {"^Borey^", 32, 10}, {"^Alrio^", 14, 11}}},
    {{{"^Gothmog^", 34, 12}, {"^Lidia^", 31, 13}, {"^Halael^", 26, 14}, {"^Valor^", 17, 15},
      {"^Forwor^", 10, 16}, {"^Turion^", 9, 17}, {"^Cheater^", 20, 18}, {"^Critana^", 16, 19},
      {"^StoneGor^", 13, 20}, {"^Melidiadus^", 29, 21}, {"^Cooler^", 27, 22}}},
    {{{"^Kevin the Dark^", 15, 23}, {"^Galador^", 28, 24}, {"^Kassandra^", 37, 25}, {"^Ha-mir^", 8, 26},
      {"^SkyKeeper^", 24, 27}, {"^Babut^", 35, 33}, {"^Yanus^", 12, 29}, {"^Grishak^", 36, 30},
      {"^Poseidon^", 4, 31}, {"^Niraon^", 23, 32}, {"^Orvaneth^", 6, 28}}},
}};
// clang-format on

constexpr std::array<int, kParticipants> kPositionBonus{10, 6, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0};
// Mental power per win when a tournament is repeated in league 1..3, read through LeagueFactor;
// FinishTournament adds wins times this, so 4 wins in league 2 give 40.
constexpr std::array<int, kLeagues> kLeagueFactor{5, 10, 20};
// Mental-power bounds of award cards: league n draws cards priced above tier n and at most tier
// n+1. So league 1 offers prices 1..39, league 2 prices 40..99 and league 3 prices 100..199.
constexpr std::array<int, 4> kAwardTiers{0, 39, 99, 199};
// Added once for each earlier round in which the same two participants met. In PairRound a pairing
// is then accepted with odds of about 1 in 20000, so repeats between opponents stay possible but
// rare.
constexpr int kRepeatPenalty = 20000;
// SaveEntryText cuts the character-list text to this many bytes.
constexpr std::size_t kSaveEntryTextMax = 64;
// The deck a new character has chosen.
constexpr int kStartingDeck = 2;

// Participant numbers are 1-based; participant 1 is the character and 2..kParticipants are the
// league's opponents.
bool ValidParticipant(int i) {
    return i >= 1 && i <= kParticipants;
}

// The field order must match DecodeParticipant byte for byte; changing one without the other
// shifts every later field of the save.
void EncodeParticipant(TByteWriter& out, const TLeagueParticipant& p) {
    out.Short(p.name);
    out.Bytes(p.unused);
    out.I32(p.face);
    out.I32(p.deck);
    for (const TRoundPair& r : p.rounds) {
        out.U8(r.opponent);
        out.U8(r.result);
    }
    out.U8(p.wins);
    out.U8(p.position);
    out.U8(p.scores);
    out.U8(p.bonus);
}

// Nothing is validated here; CheckRecord checks the decoded values once the whole record is read.
TLeagueParticipant DecodeParticipant(TByteReader& in) {
    TLeagueParticipant p;
    in.Short(p.name);
    in.Bytes(p.unused);
    p.face = in.I32();
    p.deck = in.I32();
    for (TRoundPair& r : p.rounds) {
        r.opponent = in.U8();
        r.result = in.U8();
    }
    p.wins = in.U8();
    p.position = in.U8();
    p.scores = in.U8();
    p.bonus = in.U8();
    return p;
}

// The record in the current layout, or the older one with 160 owned-card bytes.
TLeagueGame DecodeRecord(TByteReader& in, std::size_t ownedBytes) {
    TLeagueGame game;
    // The stored slot is only provisional: DecodeLeagueSave replaces it with the slot the file was
    // loaded from.
    game.slot = in.I32();
    game.league = in.I32();
    for (TLeagueParticipant& p : game.participants) p = DecodeParticipant(in);
    game.round = in.I32();
    game.mentalPower = in.I32();
    game.reserved1 = in.I32();
    game.reserved2 = in.I32();
    // The older layout fills only the first 160 flags; the rest keep what the default-constructed
    // record holds.
    in.Bytes(std::span(game.ownedCards).first(ownedBytes));
    // DecodeDeckList checks the list's counts and decks itself and throws TDecodeError on a bad
    // record.
    game.decks = DecodeDeckList(in);
    game.winner = in.U8();
    return game;
}

// Why a decoded record cannot be used; empty when it can.
std::string CheckRecord(const TLeagueGame& game) {
    // A round of kTournamentRounds + 1 is allowed: ConfirmRound moves past the last round when a
    // tournament ends.
    if (game.league < 1 || game.league > kLeagues) return "league " + std::to_string(game.league);
    if (game.round < 1 || game.round > kTournamentRounds + 1) return "round " + std::to_string(game.round);
    if (game.mentalPower < 0) return "mental power " + std::to_string(game.mentalPower);
    if (game.winner > 1) return "winner flag " + std::to_string(game.winner);
    // Every owned-card flag must be 0 or 1; the message numbers cards from 1, as card ids do.
    for (std::size_t c = 0; c < game.ownedCards.size(); ++c) {
        if (game.ownedCards[c] > 1) return "owned-card flag of card " + std::to_string(c + 1);
    }
    for (int i = 1; i <= kParticipants; ++i) {
        const TLeagueParticipant& p = game.Participant(i);
        const std::string who = "participant " + std::to_string(i) + ": ";
        if (p.face < 1 || p.face > kFaceCount) return who + "portrait " + std::to_string(p.face);
        // The character's deck is skipped because DropMissingChosenDeck has already brought it
        // into 0..count. Opponents' decks are numbers into the League.dcl list.
        if (i != 1 && (p.deck < 1 || p.deck > kDeckListRecords))
            return who + "deck " + std::to_string(p.deck);
        if (p.wins > kTournamentRounds) return who + std::to_string(p.wins) + " wins";
        if (p.position > kParticipants) return who + "position " + std::to_string(p.position);
        for (int r = 1; r <= kTournamentRounds; ++r) {
            const TRoundPair& pair = p.Round(r);
            const std::string at = who + "round " + std::to_string(r) + ": ";
            // Opponent 0 means the participant is not yet paired for that round, so it may carry
            // no result.
            if (pair.opponent == 0) {
                if (pair.result != kNotPlayed) return at + "a result without an opponent";
                continue;
            }
            if (!ValidParticipant(pair.opponent) || pair.opponent == i) {
                return at + "opponent " + std::to_string(pair.opponent);
            }
            // The pairing must be symmetric: the opponent names this participant back, and the
            // results are both unplayed or one won and one lost.
            const TRoundPair& other = game.Participant(pair.opponent).Round(r);
            const bool results = (pair.result == kNotPlayed && other.result == kNotPlayed) ||
                                 (pair.result == kRoundWon && other.result == kRoundLost) ||
                                 (pair.result == kRoundLost && other.result == kRoundWon);
            if (other.opponent != i || !results) return at + "the pairing does not match its opponent's";
        }
    }
    return {};
}

// Whether a new character may take the slot of this file: only when nothing is there
// or the file is empty. A file of any other size may be someone's save in a layout
// this version does not know, so it is never overwritten.
bool FreeSaveSlot(const std::filesystem::path& path) {
    // symlink_status does not follow links, so a link is not a regular file here and its slot is
    // never taken.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    // An empty regular file counts as free; a file_size error sets ec and makes the slot not free.
    return std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, ec) == 0 && !ec;
}

// A chosen deck that the deck list lacks is a lost choice, not a broken save: the
// character simply has no deck chosen until the player picks one.
void DropMissingChosenDeck(TLeagueGame& game) {
    TLeagueParticipant& me = game.Character();
    // Deck 0 means no deck chosen, so 0..count is kept. With 5 decks, a chosen deck of 7 or a
    // negative one is logged and reset to 0.
    if (me.deck >= 0 && me.deck <= game.decks.count) return;
    LogWrite(SaveFileName(game.slot) + ": the chosen deck " + std::to_string(me.deck) + " is not among the " +
             std::to_string(game.decks.count) + " decks of the list; no deck is chosen");
    me.deck = 0;
}

} // namespace

// ---- Random numbers and tables

TLeagueRandom TLeagueRandom::FromDevice() {
    std::random_device device;
    // Two 32-bit draws from the device are combined into one 64-bit seed.
    return TLeagueRandom((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

int TLeagueRandom::Below(int n) {
    // No number is drawn for n of 0 or 1, so such calls leave the engine's sequence untouched.
    if (n <= 1) return 0;
    // Rejection keeps every value equally likely and the sequence the same everywhere.
    const auto range = static_cast<std::uint64_t>(n);
    // limit is the largest multiple of n not above UINT64_MAX. Draws at or above it would favour
    // the low results, so they are redrawn.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t x = engine_();
    while (x >= limit) x = engine_();
    return static_cast<int>(x % range);
}

std::span<const TLeagueOpponent> LeagueOpponents(int league) {
    // An unknown league gives an empty span; SetLeague validates the league before indexing into
    // it.
    if (league < 1 || league > kLeagues) return {};
    return kOpponents[static_cast<std::size_t>(league - 1)];
}

int PositionBonus(int position) {
    // Place 1 earns 10 starting scores, place 2 earns 6 and so on; places 7..12 and unknown places
    // earn 0.
    return position >= 1 && position <= kParticipants ? kPositionBonus[static_cast<std::size_t>(position - 1)]
                                                      : 0;
}

int LeagueFactor(int league) {
    return league >= 1 && league <= kLeagues ? kLeagueFactor[static_cast<std::size_t>(league - 1)] : 0;
}

int AwardTier(int index) {
    return index >= 1 && index <= 4 ? kAwardTiers[static_cast<std::size_t>(index - 1)] : 0;
}

// ---- Saves

std::string SaveFileName(int slot) {
    return "saves\\save" + std::to_string(slot) + ".sav";
}

std::string SaveEntryText(const TLeagueGame& game) {
    // For example a character in the last league with the winner flag set shows its name, ", " and
    // kWinnerText instead of the league's name.
    std::string text = game.Character().name.Str() + ", ";
    if (game.league == kLeagues && game.winner != 0) {
        text += kWinnerText;
    } else {
        text += LeagueName(game.league);
    }
    if (text.size() > kSaveEntryTextMax) text.resize(kSaveEntryTextMax);
    return text;
}

TSaveList ScanSaves() {
    TSaveList list;
    // Missing or empty files are free slots and the lowest one is remembered. Saves that are
    // refused are listed with their reason and logged, so one bad file does not stop the scan.
    for (int n = 1; n <= kSaveSlots; ++n) {
        if (FreeSaveSlot(UserPath(SaveFileName(n)))) {
            if (list.firstFree == 0) list.firstFree = n;
            continue;
        }
        try {
            const TLeagueSave save = LoadLeagueGame(n);
            list.entries.push_back({SaveEntryText(save.game), n, n});
        } catch (const TFileError& e) {
            list.refused.push_back({n, e.what()});
            LogWrite(e.what());
        }
    }
    // The sort key is the slot number, sorted descending, so slot 3 lists before slot 1. The
    // stable sort keeps equal keys in scan order.
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const TSaveEntry& a, const TSaveEntry& b) { return a.sortKey > b.sortKey; });
    return list;
}

std::vector<std::uint8_t> EncodeLeagueGame(const TLeagueGame& game) {
    // The writes follow DecodeRecord's order with the current owned-card size. The duel snapshot
    // is not part of this record: SaveLeagueGame appends it.
    TByteWriter out(kSaveWithDuelSize);
    out.I32(game.slot);
    out.I32(game.league);
    for (const TLeagueParticipant& p : game.participants) EncodeParticipant(out, p);
    out.I32(game.round);
    out.I32(game.mentalPower);
    out.I32(game.reserved1);
    out.I32(game.reserved2);
    out.Bytes(game.ownedCards);
    EncodeDeckList(out, game.decks);
    out.U8(game.winner);
    return out.Take();
}

TLeagueSave DecodeLeagueSave(std::span<const std::uint8_t> bytes, int slot) {
    TByteReader in(bytes, "save file");
    const std::size_t size = bytes.size();
    // Exactly four sizes are accepted: the current and older record, each with or without a duel
    // snapshot. The older sizes select the 160-byte owned-card layout.
    const bool older = size == kOldSaveSize || size == kOldSaveWithDuelSize;
    const bool withDuel = size == kSaveWithDuelSize || size == kOldSaveWithDuelSize;
    if (!older && !withDuel && size != kSaveSize)
        in.Fail(0, "size " + std::to_string(size) + " is not a save's");
    TLeagueSave save;
    save.game = DecodeRecord(in, older ? kOldOwnedCardsSize : kOwnedCardsSize);
    // The slot comes from the file's location, so a save copied into another slot is saved back to
    // where it was loaded.
    save.game.slot = slot;
    // This must run before CheckRecord, which does not check the character's deck; a lost choice
    // is repaired here instead of refusing the save.
    DropMissingChosenDeck(save.game);
    if (std::string problem = CheckRecord(save.game); !problem.empty()) in.Fail(0, problem);
    // The snapshot is trial-loaded into a throwaway duel, so a bad snapshot refuses the whole save
    // with the snapshot's offset.
    if (withDuel) {
        const std::size_t at = in.Offset();
        TSnapshotBytes snapshot{};
        in.Bytes(snapshot);
        try {
            TDuel check;
            LoadSnapshot(check, snapshot);
        } catch (const TDecodeError& e) {
            in.Fail(at, std::string("duel snapshot: ") + e.what());
        }
        save.snapshot = snapshot;
    }
    in.ExpectEnd();
    return save;
}

void SaveLeagueGame(const TLeagueGame& game, const TDuel* runningDuel) {
    std::vector<std::uint8_t> bytes = EncodeLeagueGame(game);
    // With a running duel the file takes the with-duel size, and LeagueResumeStage later resumes
    // into the duel.
    if (runningDuel != nullptr) {
        const TSnapshotBytes snapshot = SaveSnapshot(*runningDuel);
        bytes.insert(bytes.end(), snapshot.begin(), snapshot.end());
    }
    WriteFileAtomic(UserPath(SaveFileName(game.slot)), bytes);
}

TLeagueSave LoadLeagueGame(int slot) {
    const std::filesystem::path path = UserPath(SaveFileName(slot));
    // An out-of-range slot is reported as missing, just like an absent file.
    if (slot < 1 || slot > kSaveSlots || !std::filesystem::exists(path)) {
        throw TFileError("The save " + SaveFileName(slot) + " is missing");
    }
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path, kSaveWithDuelSize);
    try {
        return DecodeLeagueSave(bytes, slot);
    } catch (const TDecodeError& e) {
        // Named as the game names it: the text is shown in the character list.
        throw TFileError("The save " + SaveFileName(slot) + " cannot be used: " + e.what());
    }
}

void DeleteLeagueGame(int slot) {
    std::error_code ec;
    // Removing a file that is already absent reports no error, so deleting an empty slot succeeds
    // quietly.
    std::filesystem::remove(UserPath(SaveFileName(slot)), ec);
    if (ec) throw TFileError("The save " + SaveFileName(slot) + " cannot be deleted: " + ec.message());
}

// ---- The campaign

std::string CheckCharacterName(std::string_view name) {
    // The checks run in order: empty first, then the marker characters ^ and ~, then length. A
    // name failing several gets only the first message.
    if (name.empty()) return std::string(kNoNameText);
    if (name.find_first_of("^~") != std::string_view::npos) return std::string(kNameMarkerText);
    if (name.size() > kCharacterNameMax) return std::string(kNameTooLongText);
    return {};
}

TLeagueGame NewLeagueGame(int slot, std::string_view name, int face, ILeagueRandom& random) {
    if (slot < 1 || slot > kSaveSlots) throw TLeagueError(std::string(kNoFreeSlotText));
    if (face < 1 || face > kFaceCount) throw TLeagueError("^Unknown portrait^ " + std::to_string(face));
    TLeagueGame game;
    game.slot = slot;
    // empty.dcl gives the default decks and player.dcl the player's decks; a missing or refused
    // default file throws before any save is written.
    LoadDeckList(game.decks, kPlayerDeckFile, kEmptyDeckFile);
    // The character starts with deck 2 chosen, so the list must reach it; refused
    // before anything is saved.
    if (game.decks.count < kStartingDeck) {
        throw TFileError("The starting decks (" + std::string(kPlayerDeckFile) + " after " +
                         std::string(kEmptyDeckFile) + ") give " + std::to_string(game.decks.count) +
                         " deck(s); a new character needs at least " + std::to_string(kStartingDeck));
    }
    // Each deck name is translated and cut to kCharacterNameMax.
    for (int i = 1; i <= game.decks.count; ++i) {
        TDeck& deck = game.decks.Deck(i);
        const std::string translated = Translate(deck.name.View());
        deck.name = {};
        deck.name.Set(std::string_view(translated).substr(0, kCharacterNameMax));
    }
    TLeagueParticipant& me = game.Character();
    me.name.Set(name.substr(0, kCharacterNameMax));
    me.face = face;
    me.deck = kStartingDeck;
    // SetLeague starts the first tournament, and StartTournament saves, so the new game is already
    // written to its slot on return.
    SetLeague(game, 1, random);
    return game;
}

void SetLeague(TLeagueGame& game, int league, ILeagueRandom& random) {
    if (league < 1 || league > kLeagues) throw std::invalid_argument("league " + std::to_string(league));
    game.league = league;
    // Bonuses are cleared before StartTournament copies them into scores, so every participant
    // starts a new league with 0 scores.
    for (TLeagueParticipant& p : game.participants) p.bonus = 0;
    const std::span<const TLeagueOpponent> opponents = LeagueOpponents(league);
    // Participants 2..12 take the league's table entries in order; the character keeps its name,
    // portrait and chosen deck.
    for (int i = 2; i <= kParticipants; ++i) {
        const TLeagueOpponent& o = opponents[static_cast<std::size_t>(i - 2)];
        TLeagueParticipant& p = game.Participant(i);
        p.name = {};
        p.name.Set(o.name);
        p.face = o.face;
        p.deck = o.deck;
    }
    StartTournament(game, random);
}

void StartTournament(TLeagueGame& game, ILeagueRandom& random) {
    game.round = 1;
    // reserved2 is the awards-drawn marker used by DrawAwardCards and LeagueResumeStage; a new
    // tournament clears it.
    game.reserved2 = 0;
    for (TLeagueParticipant& p : game.participants) {
        p.wins = 0;
        p.position = 0;
        // Starting scores are the bonus the previous tournament's places earned.
        p.scores = p.bonus;
        p.rounds.fill(TRoundPair{});
    }
    RankAndPair(game, random);
    SaveLeagueGame(game);
}

void RankParticipants(TLeagueGame& game) {
    std::array<int, kParticipants + 1> position{};
    std::array<long, kParticipants + 1> key{};
    for (int i = 1; i <= kParticipants; ++i) {
        const TLeagueParticipant& p = game.Participant(i);
        // The first ordering reverses participant numbers: participant 12 holds place 1 and the
        // character place 12. Ties therefore favour the higher participant number.
        position[i] = kParticipants + 1 - i;
        // wins * 10000 always outweighs scores, which are at most 255. The +1 lets the character
        // win ties after round 5: 3 wins and 25 scores give 30251, ahead of an opponent's 30250.
        key[i] = p.wins * 10000L + p.scores * 10L + (i == 1 && game.round > 5 ? 1 : 0);
    }
    // kParticipants bubble passes sort the whole table: each pass swaps neighbouring places whose
    // better place holds the smaller key.
    for (int pass = 0; pass < kParticipants; ++pass) {
        for (int q = 1; q <= kParticipants; ++q) {
            for (int s = 1; s <= kParticipants; ++s) {
                if (position[q] + 1 == position[s] && key[q] < key[s]) std::swap(position[q], position[s]);
            }
        }
    }
    for (int i = 1; i <= kParticipants; ++i)
        game.Participant(i).position = static_cast<std::uint8_t>(position[i]);
}

void PairRound(TLeagueGame& game, ILeagueRandom& random) {
    const int round = game.round;
    if (round < 1 || round > kTournamentRounds) return;
    // The round is cleared first, so pairing again replaces the earlier draw.
    for (TLeagueParticipant& p : game.participants) p.Round(round) = {};
    for (int i = 1; i <= kParticipants; ++i) {
        TLeagueParticipant& me = game.Participant(i);
        while (me.Round(round).opponent == 0) {
            // Each attempt draws a candidate uniformly. The character may never meet an earlier
            // opponent again; the others only pay the penalty.
            const int j = random.Below(kParticipants) + 1;
            int penalty = 0;
            bool invalid = false;
            for (int k = 1; k < round; ++k) {
                if (me.Round(k).opponent == j) {
                    penalty += kRepeatPenalty;
                    if (i == 1) invalid = true;
                }
            }
            if (j == i || invalid) continue;
            const int d = me.position - game.Participant(j).position;
            // The pairing is accepted with odds 1/(d² + penalty), where d is the difference in
            // places. Neighbours (d = 1) are always accepted, d = 3 gives 1 in 9, and a repeat
            // adds 20000.
            if (random.Below(d * d + penalty) != 0) continue;
            TLeagueParticipant& other = game.Participant(j);
            // A candidate already paired this round is rejected only after the acceptance draw, so
            // the random sequence depends on this order.
            if (other.Round(round).opponent != 0) continue;
            me.Round(round).opponent = static_cast<std::uint8_t>(j);
            other.Round(round).opponent = static_cast<std::uint8_t>(i);
        }
    }
}

void RankAndPair(TLeagueGame& game, ILeagueRandom& random) {
    RankParticipants(game);
    // Once the round passes the last one, the table is ranked but not paired.
    if (game.round < kTournamentRounds + 1) PairRound(game, random);
}

void RecordResult(TLeagueGame& game, int winner, int loser) {
    const int r = game.round;
    if (r < 1 || r > kTournamentRounds || !ValidParticipant(winner) || !ValidParticipant(loser)) {
        throw std::invalid_argument("no duel to book in round " + std::to_string(r));
    }
    TLeagueParticipant& w = game.Participant(winner);
    TLeagueParticipant& l = game.Participant(loser);
    if (w.Round(r).opponent != loser || l.Round(r).opponent != winner || w.Round(r).result != kNotPlayed ||
        l.Round(r).result != kNotPlayed) {
        throw std::invalid_argument("participants " + std::to_string(winner) + " and " +
                                    std::to_string(loser) + " have no open duel in round " +
                                    std::to_string(r));
    }
    w.Round(r).result = kRoundWon;
    l.Round(r).result = kRoundLost;
    // The loser gains the winner's wins from before this duel, so this line must stay ahead of the
    // increment. A winner with 2 wins gives the loser 2 scores, then reaches 3 wins and gains 10
    // scores.
    l.scores = static_cast<std::uint8_t>(l.scores + w.wins);
    ++w.wins;
    w.scores = static_cast<std::uint8_t>(w.scores + 10);
    // Each booked result is saved at once.
    SaveLeagueGame(game);
}

int CharacterOpponent(const TLeagueGame& game) {
    if (game.round < 1 || game.round > kTournamentRounds) return 0;
    // 0 while the character is unpaired or no round is open.
    return game.Character().Round(game.round).opponent;
}

int NextUnplayedParticipant(const TLeagueGame& game) {
    if (game.round < 1 || game.round > kTournamentRounds) return 0;
    // Participants are searched in number order, so the character's open duel is always offered
    // first.
    for (int i = 1; i <= kParticipants; ++i) {
        const TRoundPair& pair = game.Participant(i).Round(game.round);
        if (pair.opponent != 0 && pair.result == kNotPlayed) return i;
    }
    return 0;
}

std::vector<TDuelOutcome> RoundOutcomes(const TLeagueGame& game) {
    std::vector<TDuelOutcome> outcomes;
    if (game.round < 1 || game.round > kTournamentRounds) return outcomes;
    for (int i = 1; i <= kParticipants; ++i) {
        const TRoundPair& pair = game.Participant(i).Round(game.round);
        // Each duel is listed once, from its lower-numbered side, and only once it has been
        // played.
        if (pair.opponent <= i || pair.result == kNotPlayed) continue;
        if (pair.result == kRoundWon)
            outcomes.push_back({i, pair.opponent});
        else
            outcomes.push_back({pair.opponent, i});
    }
    return outcomes;
}

std::string OutcomeText(const TLeagueGame& game, const TDuelOutcome& outcome) {
    return game.Participant(outcome.winner).name.Str() + std::string(kDefeatedText) +
           game.Participant(outcome.loser).name.Str();
}

bool RoundComplete(const TLeagueGame& game) {
    if (game.round < 1 || game.round > kTournamentRounds) return false;
    return std::all_of(game.participants.begin(), game.participants.end(),
                       [&](const TLeagueParticipant& p) { return p.Round(game.round).result != kNotPlayed; });
}

bool ConfirmRound(TLeagueGame& game, ILeagueRandom& random) {
    // Advancing needs every pairing booked, because the next ranking uses the new wins and scores.
    if (!RoundComplete(game)) throw std::invalid_argument("the round's duels are not all booked");
    ++game.round;
    RankAndPair(game, random);
    // After the last round nothing is paired and nothing is saved on this path; the true result
    // marks the end of the tournament.
    if (game.round > kTournamentRounds) {
        if (game.Character().position == 1)
            EventSignal("Sound\\PlayMusic\\Win" + std::to_string(game.league), 0);
        return true;
    }
    SaveLeagueGame(game);
    return false;
}

TDeckPricing LeaguePricing(const TLeagueGame& game) {
    TDeckPricing pricing;
    // Owned cards price at 0; there are no server prices in the league.
    pricing.owned = game.ownedCards;
    return pricing;
}

TDeckRules LeagueDeckRules(const TLeagueGame& game) {
    TDeckRules rules;
    // The league character's mental power bounds the deck price; under TDeckRules a limit of 0
    // means no price limit.
    rules.mentalPowerLimit = game.mentalPower;
    rules.pricing = LeaguePricing(game);
    return rules;
}

std::string CheckLeagueDeckChoice(const TLeagueGame& game, int index) {
    if (index < 1 || index > game.decks.count) return std::string(kChooseSomeDeckText);
    if (ListDeckPrice(game.decks, index, LeaguePricing(game)) > game.mentalPower) {
        return std::string(kPriceTooHighText);
    }
    return {};
}

std::string ChooseLeagueDeck(TLeagueGame& game, int index) {
    // The character's deck changes and is saved only when the choice is accepted.
    if (std::string refusal = CheckLeagueDeckChoice(game, index); !refusal.empty()) return refusal;
    game.Character().deck = index;
    SaveLeagueGame(game);
    return {};
}

std::string CheckLeagueDuelStart(const TLeagueGame& game) {
    const int index = game.Character().deck;
    if (index < 1 || index > game.decks.count) return std::string(kChooseDeckText);
    // The full deck rules are checked again when a duel starts, because the mental power or the
    // deck may have changed since it was chosen.
    return CheckDeckRules(game.decks.Deck(index), LeagueDeckRules(game));
}

TStoreOutcome LeagueStoreDeck(TLeagueGame& game, const TDeck& deck) {
    TStoreOutcome outcome = StoreDeck(game.decks, deck, TDeckMode::League);
    if (!outcome.stored) return outcome;
    // StoreDeck may replace and move decks; the chosen number follows its deck, for example to the
    // end of the list when the chosen deck itself was replaced.
    game.Character().deck = FollowStoredDeck(game.Character().deck, outcome);
    SaveLeagueGame(game);
    return outcome;
}

std::string LeagueDeleteDeck(TLeagueGame& game, int index) {
    if (std::string refusal = DeleteDeck(game.decks, index); !refusal.empty()) return refusal;
    // Deleting the chosen deck leaves no deck chosen (0); a deck after it moves down one number.
    game.Character().deck = FollowDeletedDeck(game.Character().deck, index);
    SaveLeagueGame(game);
    return {};
}

TDeckList LoadLeagueOpponentDecks() {
    TDeckList list;
    // No player file is read, so every deck of League.dcl is a default deck.
    LoadDeckList(list, {}, kLeagueDeckFile);
    return list;
}

std::string LeagueDuelPlayers(const TLeagueGame& game, const TDeckList& opponentDecks, int first, int second,
                              std::array<TPlayerInfo, 2>& players, std::int32_t characterController) {
    // second may not be 1, so the character can only sit on side 1. Parts of players may already
    // be filled when a refusal is returned.
    if (!ValidParticipant(first) || !ValidParticipant(second) || first == second || second == 1) {
        return "^No league duel between^ " + std::to_string(first) + " ^and^ " + std::to_string(second);
    }
    for (int side = 1; side <= 2; ++side) {
        const int who = side == 1 ? first : second;
        const TLeagueParticipant& p = game.Participant(who);
        TPlayerInfo& info = players.at(static_cast<std::size_t>(side - 1));
        info = TPlayerInfo{};
        info.name.Set(p.name.View());
        info.face = p.face;
        // The character's deck comes from its own list and the opponents' decks come from
        // League.dcl, each by the participant's deck number.
        info.deckKind = 1;
        if (who == 1) {
            if (p.deck < 1 || p.deck > game.decks.count) return std::string(kChooseDeckText);
            info.deck = game.decks.Deck(p.deck);
            info.controller = characterController;
        } else {
            if (p.deck < 1 || p.deck > opponentDecks.count) {
                return "^The league deck^ " + std::to_string(p.deck) + " ^is missing^";
            }
            info.deck = opponentDecks.Deck(p.deck);
            info.controller = kLeagueComputerLevel;
        }
    }
    return {};
}

std::string SetUpLeagueDuel(TDuel& duel, const TLeagueGame& game, const TDeckList& opponentDecks, int first,
                            int second, std::int32_t characterController) {
    if (std::string refusal =
            LeagueDuelPlayers(game, opponentDecks, first, second, duel.info, characterController);
        !refusal.empty()) {
        return refusal;
    }
    // The flags are set only after both players are accepted; DuelStart's refusal text is passed
    // on.
    duel.flags.online = false;
    duel.flags.onlineVsComputer = false;
    duel.flags.league = true;
    return DuelStart(duel);
}

int LeagueDuelWinner(const TDuel& duel, int first, int second) {
    const int winner = duel.state.winner;
    if (winner != 1 && winner != 2) return 0;
    // A local human is moved to player 2 by the set-up; in a league duel that is the
    // character, who is always the first participant.
    const bool exchanged = duel.Info(2).controller == kLocalHuman;
    // If player 2 is the local human, the sides were exchanged, so a winning player 2 means the
    // first participant.
    const int firstPlayer = exchanged ? 2 : 1;
    return winner == firstPlayer ? first : second;
}

std::vector<CardId> DrawAwardCards(TLeagueGame& game, ILeagueRandom& random) {
    std::vector<CardId> awards;
    // reserved2 marks awards already drawn, so reloading the save cannot draw them a second time.
    if (game.reserved2 == 1) return awards; // drawn before this save was reloaded
    const int league = std::clamp(game.league, 1, kLeagues);
    const int low = AwardTier(league);
    const int high = AwardTier(league + 1);
    // There is one attempt per win, capped at kMaxAwards; each attempt draws up to kAwardDraws
    // random cards and stops at the first it can award.
    const int attempts = std::min<int>(game.Character().wins, kMaxAwards);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        for (int draw = 0; draw < kAwardDraws; ++draw) {
            const auto card = static_cast<CardId>(random.Below(kCardCount) + 1);
            const TCardInfo& info = CardInfo(card);
            const int price = info.mentalPower;
            // A card qualifies inside the league's band (league 2: prices 40..99) or, with odds of
            // 1 in 100, below the band. The second draw happens only when the band test fails.
            const bool candidate = (low < price && price <= high) || (random.Below(100) == 0 && price < low);
            if (!candidate || game.ownedCards[card - 1] != 0 || info.onlineOnly) continue;
            awards.push_back(card);
            // The card is marked owned at once, so a later attempt cannot award it again.
            game.ownedCards[card - 1] = 1;
            LogWrite(std::to_string(card) + ": " + std::string(info.name));
            break;
        }
    }
    // The marker and the new cards are saved together before the awards are returned.
    game.reserved2 = 1;
    SaveLeagueGame(game);
    return awards;
}

void FinishTournament(TLeagueGame& game, TFinishMode mode, ILeagueRandom& random) {
    const TLeagueParticipant& me = game.Character();
    // The winner flag is set only for first place in the last league.
    if (me.position == 1 && game.league == kLeagues) game.winner = 1;
    if (mode == TFinishMode::NextLeague && game.league < kLeagues) {
        // For leagues 1 and 2, 5 * league equals their LeagueFactor; 5 wins in league 2 give +50.
        // SetLeague clears the bonuses. NextLeague in the last league falls through and repeats
        // it.
        game.mentalPower += me.wins * 5 * game.league;
        SetLeague(game, game.league + 1, random);
        return;
    }
    game.mentalPower += me.wins * LeagueFactor(game.league);
    // Repeating a league carries each participant's place bonus into the next tournament's scores.
    for (TLeagueParticipant& p : game.participants)
        p.bonus = static_cast<std::uint8_t>(PositionBonus(p.position));
    StartTournament(game, random);
}

TLeagueStage LeagueResumeStage(const TLeagueSave& save) {
    const TLeagueGame& game = save.game;
    // The order decides the stage: a saved duel snapshot comes first, then a finished tournament,
    // then whether the character's duel in the current round is booked.
    if (save.snapshot) return TLeagueStage::Duel;
    if (game.round > kTournamentRounds) {
        return game.reserved2 == 1 ? TLeagueStage::AwardsDrawn : TLeagueStage::TournamentResult;
    }
    return game.Character().Round(game.round).result != kNotPlayed ? TLeagueStage::StageResults
                                                                   : TLeagueStage::LeagueTable;
}

} // namespace dm
