// Small fixtures shared by the duel tests: deck builders, participants, and a host
// that records everything the engine reports (log lines, messages, events, network
// sends, pacing) on a clock the test sets.
#pragma once

#include "duel/Duel.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace dm::test {

// A deck from (card, copies) entries in order.
inline TDeck MakeDeck(std::initializer_list<std::pair<CardId, int>> entries, std::string_view name = "Test") {
    TDeck deck;
    deck.name.Set(name);
    std::size_t i = 1;
    for (const auto& [card, copies] : entries) deck.Entry(i++) = {card, static_cast<std::uint16_t>(copies)};
    return deck;
}

// count single cards first, first+1, ... (the form of a generated classic deck).
inline TDeck SingleDeck(CardId first, int count, std::string_view name = "Singles") {
    TDeck deck;
    deck.name.Set(name);
    for (int i = 0; i < count; ++i) {
        deck.Entry(static_cast<std::size_t>(i + 1)) = {static_cast<CardId>(first + i), 1};
    }
    return deck;
}

// count cards as three copies each of first, first+1, ...
inline TDeck TripleDeck(CardId first, int count, std::string_view name = "Triples") {
    TDeck deck;
    deck.name.Set(name);
    for (int i = 0; i < count / 3; ++i) {
        deck.Entry(static_cast<std::size_t>(i + 1)) = {static_cast<CardId>(first + i), 3};
    }
    return deck;
}

inline TPlayerInfo MakeInfo(std::string_view name, std::int32_t controller, const TDeck& deck,
                            std::int32_t deckKind = 2) {
    TPlayerInfo info;
    info.name.Set(name);
    info.controller = controller;
    info.deck = deck;
    info.deckKind = deckKind;
    info.face = 3;
    return info;
}

// Records what the engine reports; the clock stands where the test puts it.
class TRecordingHost : public IDuelClock,
                       public IDuelPacer,
                       public IDuelLogSink,
                       public IDuelEventSink,
                       public IDuelNetSink {
public:
    std::int64_t now = 0;
    std::vector<std::int64_t> waits;
    std::vector<std::pair<CardId, std::string>> shownCards;
    std::vector<std::string> fileLines;
    std::vector<std::string> messages;
    std::vector<std::string> signals;
    int screenResets = 0;
    std::vector<int> turnStarts;
    std::vector<int> decided;
    int leagueSaves = 0;
    bool showHint = false;
    std::vector<std::vector<std::uint8_t>> snapshots;
    std::vector<std::pair<TDuelAction, std::int32_t>> sentActions;
    // Animation reports, each after the number of duel-log lines shown before it:
    // "0 flight 6 H1.2>S1.3" (H hand, S slot, D draw pile, X sacrifice place),
    // "1 life 2.0 -3", "1 hop 1.2", "0 speed 150".
    std::vector<std::string> animations;

    TDuelHost Links() { return {this, this, this, this, this}; }

    std::int64_t NowMs() override { return now; }
    void WaitUntil(std::int64_t deadlineMs) override { waits.push_back(deadlineMs); }
    void ShowCard(CardId card, std::string_view caption) override { shownCards.emplace_back(card, caption); }
    void WriteFile(std::string_view line) override { fileLines.emplace_back(line); }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void CardFlight(const TCardFlight& f) override {
        Animated("flight " + std::to_string(f.card) + " " + Place(f.from) + ">" + Place(f.to));
    }
    void LifeChange(int player, int slot, int amount, bool show) override {
        Animated("life " + std::to_string(player) + "." + std::to_string(slot) + " " +
                 std::to_string(amount) + (show ? "" : " unshown"));
    }
    void Highlight(int player, int slot) override {
        Animated("hop " + std::to_string(player) + "." + std::to_string(slot));
    }
    void SetSpeed(int percent) override { Animated("speed " + std::to_string(percent)); }
    void Signal(std::string_view name) override { signals.emplace_back(name); }
    void ScreenReset() override { ++screenResets; }
    void TurnStarting(int player) override { turnStarts.push_back(player); }
    void DuelDecided(int winner) override { decided.push_back(winner); }
    void LeagueAutoSave() override { ++leagueSaves; }
    bool HintInsteadOfEndTurn() override { return showHint; }
    void SendSnapshot(std::span<const std::uint8_t> s) override {
        snapshots.emplace_back(s.begin(), s.end());
    }
    void SendAction(const TDuelAction& a, std::int32_t hash) override { sentActions.emplace_back(a, hash); }

    bool Logged(std::string_view line) const {
        for (const std::string& l : fileLines) {
            if (l == line) return true;
        }
        return false;
    }
    void Animated(const std::string& what) {
        animations.push_back(std::to_string(messages.size()) + " " + what);
    }
    static std::string Place(const TCardPlace& place) {
        const std::string player = std::to_string(place.player);
        switch (place.kind) {
        case TCardPlaceKind::Hand:
            return "H" + player + "." + std::to_string(place.index);
        case TCardPlaceKind::Slot:
            return "S" + player + "." + std::to_string(place.index);
        case TCardPlaceKind::DrawPile:
            return "D" + player;
        case TCardPlaceKind::Sacrifice:
            return "X" + player;
        }
        return "?";
    }
    bool Shown(std::string_view text) const {
        for (const std::string& m : messages) {
            if (m == text) return true;
        }
        return false;
    }
};

} // namespace dm::test
