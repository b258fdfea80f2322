// Saving and loading the duel snapshot, with the checks a loaded one must pass
// before the engine indexes anything with its counts and ids.
#include "duel/Snapshot.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace dm {
namespace {

bool KnownCard(CardId id) {
    // Id 0 marks an empty slot or entry and passes; any id up to kCardCount passes too.
    return id <= kCardCount;
}

std::string CheckDeckIds(const TDeck& deck) {
    // Every entry is checked, including those beyond the cards in use.
    for (const TDeckEntry& e : deck.entries) {
        if (!KnownCard(e.card)) return "unknown card id " + std::to_string(e.card);
    }
    return {};
}

std::string CheckPlayer(const TPlayerState& p) {
    // The counts are bounded before anything indexes with them: the hand holds 8 cards and the
    // draw pile kDeckEntries.
    if (p.handCount > 8) return "hand of " + std::to_string(p.handCount) + " cards";
    if (p.deckCount > kDeckEntries) return "draw pile of " + std::to_string(p.deckCount) + " cards";
    // All eight hand entries are checked, even those past handCount.
    if (!std::all_of(p.hand.begin(), p.hand.end(), KnownCard)) return "unknown card in hand";
    if (!std::all_of(p.slots.begin(), p.slots.end(), [](const TSlot& s) { return KnownCard(s.card); })) {
        return "unknown card in a slot";
    }
    return CheckDeckIds(p.deck);
}

std::string CheckInfo(const TPlayerInfo& info) {
    // Controllers from -1 (remote peer) to 5 (computer level) are accepted.
    if (info.controller < kRemotePeer || info.controller > 5) {
        return "unknown controller " + std::to_string(info.controller);
    }
    if (std::string ids = CheckDeckIds(info.deck); !ids.empty()) return ids;
    // A refill spreads the whole deck into its 50 entries.
    if (DeckTotal(info.deck) > static_cast<int>(kDeckEntries)) return "deck of more than 50 cards";
    return {};
}

std::string CheckSnapshot(const TDuelState& state, const TPlayerInfo& one, const TPlayerInfo& two) {
    // current must be 1 or 2 because Player(current) indexes with it; winner 0 means the duel
    // still runs.
    if (state.current != 1 && state.current != 2) return "player on move " + std::to_string(state.current);
    if (state.winner > 2) return "winner " + std::to_string(state.winner);
    for (int p = 1; p <= 2; ++p) {
        if (std::string why = CheckPlayer(state.Player(p)); !why.empty()) {
            return "player " + std::to_string(p) + ": " + why;
        }
    }
    if (std::string why = CheckInfo(one); !why.empty()) return "participant 1: " + why;
    if (std::string why = CheckInfo(two); !why.empty()) return "participant 2: " + why;
    return {};
}

} // namespace

TSnapshotBytes SaveSnapshot(const TDuel& duel) {
    // If the encoders ever write anything other than kSnapshotSize bytes, the size check below
    // throws rather than saving a short or long image.
    TByteWriter w(kSnapshotSize);
    EncodeDuelState(w, duel.state);
    EncodePlayerInfo(w, duel.Info(1));
    EncodePlayerInfo(w, duel.Info(2));
    TSnapshotBytes bytes{};
    if (w.Size() != bytes.size()) throw std::logic_error("duel snapshot encoded to the wrong size");
    std::copy(w.Data().begin(), w.Data().end(), bytes.begin());
    return bytes;
}

void LoadSnapshot(TDuel& duel, std::span<const std::uint8_t> bytes) {
    TByteReader in(bytes, "duel snapshot");
    // A wrong length is reported through the reader before any field is decoded.
    if (bytes.size() != kSnapshotSize) {
        in.Fail(0, std::to_string(bytes.size()) + " bytes, a snapshot has " + std::to_string(kSnapshotSize));
    }
    // Everything is decoded into locals, so a snapshot that CheckSnapshot refuses leaves the
    // duel's state and info as they were.
    const TDuelState state = DecodeDuelState(in);
    const TPlayerInfo one = DecodePlayerInfo(in);
    const TPlayerInfo two = DecodePlayerInfo(in);
    in.ExpectEnd();
    if (std::string why = CheckSnapshot(state, one, two); !why.empty())
        throw TDecodeError("duel snapshot: " + why);
    duel.state = state;
    duel.info = {one, two};
    // The computer opponent is reset so it carries nothing over from the duel that was replaced.
    if (duel.parts.computer != nullptr) duel.parts.computer->NewDuel();
}

} // namespace dm
