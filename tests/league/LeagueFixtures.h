// Small fixtures shared by the league tests: decks from (card, copies) lists, a
// league game in a known state, a scripted random source, and the roots of a test
// (a fresh user folder; the build's data root where the shipped files are needed).
#pragma once

#include "league/League.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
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

// A valid 30-card deck: three copies of ten consecutive cards from first.
inline TDeck ThirtyCards(CardId first = 1, std::string_view name = "Thirty") {
    TDeck deck;
    deck.name.Set(name);
    for (int i = 0; i < 10; ++i)
        deck.Entry(static_cast<std::size_t>(i + 1)) = {static_cast<CardId>(first + i), 3};
    return deck;
}

// A list of numbered decks "Deck 1".."Deck n", the first defaults of them default decks.
inline TDeckList MakeList(int n, int defaults = 0) {
    TDeckList list;
    for (int i = 1; i <= n; ++i)
        list.Deck(i) = ThirtyCards(static_cast<CardId>(i), "Deck " + std::to_string(i));
    list.count = n;
    list.defaults = defaults;
    return list;
}

// Roots of a test: the given data root and the process's fresh user folder.
inline void UseRoots(const std::filesystem::path& data = TempDir() / "data") {
    SetRoots({data, TempDir() / "user"});
}

// The build's data root, where the shipped deck files are made.
inline std::filesystem::path BuiltDataRoot() {
    return BuildPath("data");
}

// A random source that answers from a script (then from a seeded source) and
// remembers every range it was asked for.
class TScriptedRandom final : public ILeagueRandom {
public:
    explicit TScriptedRandom(std::vector<int> answers = {}) : answers_(answers.begin(), answers.end()) {}
    int Below(int n) override {
        asked.push_back(n);
        if (answers_.empty()) return fallback_.Below(n);
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    std::uint32_t Next32() override { return fallback_.Next32(); }

    std::vector<int> asked;

private:
    std::deque<int> answers_;
    TLeagueRandom fallback_{7};
};

// A game in league 1, round 1, with the opponents of the table and a deck list of
// three decks (deck 2 chosen), ranked and paired with the given seed; not saved.
inline TLeagueGame MakeGame(std::uint64_t seed = 1, int slot = 1) {
    TLeagueGame game;
    game.slot = slot;
    game.decks = MakeList(3);
    TLeagueParticipant& me = game.Character();
    me.name.Set("Tester");
    me.face = 5;
    me.deck = 2;
    const auto opponents = LeagueOpponents(1);
    for (int i = 2; i <= kParticipants; ++i) {
        TLeagueParticipant& p = game.Participant(i);
        p.name.Set(opponents[static_cast<std::size_t>(i - 2)].name);
        p.face = opponents[static_cast<std::size_t>(i - 2)].face;
        p.deck = opponents[static_cast<std::size_t>(i - 2)].deck;
    }
    TLeagueRandom random(seed);
    RankAndPair(game, random);
    return game;
}

} // namespace dm::test
