// Parsing, rendering and playing scenario files.
#include "duel/DuelScenario.h"

#include "duel/CardActions.h"
#include "duel/DuelRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace dm {
namespace {

// Every parse and setup error goes through here as a TScenarioError; RunScenario catches it and
// puts the line number in front of the message.
[[noreturn]] void Fail(const std::string& why) {
    throw TScenarioError(why);
}

// Always yields at least one piece. Empty text gives one empty piece, and "a,,b" gives "a", "",
// "b", so a caller for whom an empty value means no items must check for it first, as CardList
// does.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

// Splits at runs of whitespace, so leading, trailing and repeated blanks give no empty words, and
// blank text gives none.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
        std::size_t end = at;
        while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])) == 0) ++end;
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// Keeps only letters and digits, lowercased, so "Fire Bolt", "fire-bolt" and "FireBolt" all give
// the key "firebolt"; ScenarioCard compares names through this key.
std::string Normal(std::string_view name) {
    std::string key;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) key += static_cast<char>(std::tolower(c));
    }
    return key;
}

// A whole number within low..high; a leading "+" is allowed.
long long Number(std::string_view text, long long low, long long high, std::string_view what) {
    long long value = 0;
    const char* first = text.data();
    // std::from_chars does not accept a leading "+", so it is skipped here, while a "-" is left
    // for from_chars to read. A lone "+" leaves nothing to read and fails.
    if (!text.empty() && text.front() == '+') ++first;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // The whole text must be read and in range. With low 1 and high 3, "+3" gives 3, while "3x",
    // "4" and "" are refused with a message naming what was expected.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high) {
        Fail(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", not \"" + std::string(text) + "\"");
    }
    return value;
}

CardId Card(std::string_view token) {
    const std::optional<CardId> card = ScenarioCard(token);
    if (!card) Fail("unknown card \"" + std::string(token) + "\"");
    return *card;
}

std::vector<CardId> CardList(std::string_view list) {
    std::vector<CardId> cards;
    // An empty list means no cards; without this check Split would hand Card one empty token,
    // which fails.
    if (list.empty()) return cards;
    for (const std::string_view token : Split(list, ',')) cards.push_back(Card(token));
    return cards;
}

// "card[:life][+n|-n][s][u]" or "."
TSlot SlotOf(std::string_view token) {
    TSlot slot;
    // A default TSlot is an empty slot, written "." or left empty between commas.
    if (token == "." || token.empty()) return slot;
    // A token starting with a digit names its card by the run of digits; any other token names it
    // by the run of letters.
    const bool id = std::isdigit(static_cast<unsigned char>(token.front())) != 0;
    std::size_t end = 0;
    while (end < token.size() && (id ? std::isdigit(static_cast<unsigned char>(token[end]))
                                     : std::isalpha(static_cast<unsigned char>(token[end]))) != 0) {
        ++end;
    }
    if (!id) {
        // The flags may follow a name directly ("FireSpirits", as RenderSlot writes a
        // creature at its printed life): no card's name is another's plus "s" or "u".
        std::size_t name = end;
        // Peels at most two trailing "s" or "u" letters, keeping at least one letter, until the
        // prefix is a card. For a name followed by "su", the run loses "u", then "s", then
        // matches. If no prefix matches, end stays at the whole run and Card reports it as
        // unknown.
        while (!ScenarioCard(token.substr(0, name)) && end - name < 2 && name > 1 &&
               (token[name - 1] == 's' || token[name - 1] == 'u')) {
            --name;
        }
        if (ScenarioCard(token.substr(0, name))) end = name;
    }
    slot.card = Card(token.substr(0, end));
    if (!IsCreature(slot.card)) Fail("\"" + std::string(token) + "\": only creatures stand in slots");
    // Life starts at the card's printed life; a ":" in the rest overrides it.
    slot.life = static_cast<std::int8_t>(CardInfo(slot.card).life);
    const std::string_view rest = token.substr(end);
    std::size_t at = 0;
    // Reads an optional sign and the digits after it from rest, starting at the current position,
    // and checks the range. A missing number, such as a bare ":" or "+", makes Number fail.
    const auto number = [&](long long low, long long high, std::string_view what) {
        const std::size_t start = at;
        if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) ++at;
        while (at < rest.size() && std::isdigit(static_cast<unsigned char>(rest[at])) != 0) ++at;
        return Number(rest.substr(start, at - start), low, high, what);
    };
    while (at < rest.size()) {
        const char c = rest[at];
        if (c == ':') {
            ++at;
            // A sign after ":" belongs to the life, so ":-3" gives -3. Reading ":12+2" stops at
            // "+", which leaves "+2" for the bonus.
            slot.life = static_cast<std::int8_t>(number(-128, 127, "a creature's life"));
        } else if (c == '+' || c == '-') {
            // The sign is part of the bonus: "+2" gives 2, and "-1" gives -1.
            slot.attackBonus = static_cast<std::int8_t>(number(-128, 127, "an attack bonus"));
        } else if (c == 's') {
            // The flags may come in any order and may repeat; RenderSlot writes "s" before "u".
            slot.summonedThisTurn = 1;
            ++at;
        } else if (c == 'u') {
            slot.abilityUsed = 1;
            ++at;
        } else {
            Fail("bad slot \"" + std::string(token) + "\"");
        }
    }
    return slot;
}

// Keeps the letters and digits of the card's name, which ScenarioCard reads back through the same
// key. A name with none of them falls back to the numeric id.
std::string CardToken(CardId card) {
    std::string token;
    for (const char c : CardInfo(card).name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) token += c;
    }
    return token.empty() ? std::to_string(card) : token;
}

std::string RenderSlot(const TSlot& slot) {
    if (slot.card == 0) return ".";
    std::string text = CardToken(slot.card);
    // Life is written only when it differs from the printed life, which SlotOf assumes when no ":"
    // is given.
    if (slot.life != CardInfo(slot.card).life) text += ":" + std::to_string(slot.life);
    // std::to_string writes no "+" for a positive number, so it is added here. A negative bonus
    // already carries its "-", and a zero bonus is left out.
    if (slot.attackBonus > 0) text += "+";
    if (slot.attackBonus != 0) text += std::to_string(slot.attackBonus);
    if (slot.summonedThisTurn != 0) text += "s";
    if (slot.abilityUsed != 0) text += "u";
    return text;
}

// words[0] is the section head, such as "p2*", so fields start at index 1. A later field with the
// same key overrides an earlier one.
void SetPlayer(TDuel& duel, int p, const std::vector<std::string_view>& words) {
    TPlayerState& me = duel.state.Player(p);
    TPlayerInfo& info = duel.Info(p);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const std::size_t eq = word.find('=');
        if (eq == std::string_view::npos) Fail("expected key=value, not \"" + std::string(word) + "\"");
        const std::string_view key = word.substr(0, eq);
        const std::string_view value = word.substr(eq + 1);
        if (key == "life") {
            me.life = static_cast<std::int32_t>(Number(value, -1000000, 1000000, "life"));
        } else if (key == "mana") {
            me.mana = static_cast<std::int16_t>(Number(value, -32768, 32767, "mana"));
        } else if (key == "power") {
            me.power = static_cast<std::int16_t>(Number(value, -32768, 32767, "power"));
        } else if (key == "slots") {
            // Fills slots from the first one on. Slots beyond those listed keep what they held,
            // and "slots=" alone empties only the first slot, because Split yields one empty
            // token.
            const std::vector<std::string_view> slots = Split(value, ',');
            if (slots.size() > 6) Fail("more than six slots: " + std::string(value));
            for (std::size_t s = 0; s < slots.size(); ++s) me.slots[s] = SlotOf(slots[s]);
        } else if (key == "hand") {
            const std::vector<CardId> cards = CardList(value);
            if (cards.size() > 8) Fail("more than eight hand cards: " + std::string(value));
            me.handCount = static_cast<std::uint8_t>(cards.size());
            for (std::size_t h = 0; h < cards.size(); ++h) me.hand[h] = cards[h];
        } else if (key == "deck") {
            const std::vector<CardId> cards = CardList(value);
            if (cards.size() > kDeckEntries)
                Fail("more than 50 cards in the draw pile: " + std::string(value));
            me.deckCount = static_cast<std::uint8_t>(cards.size());
            // The pile is stored reversed. For "deck=A,B,C", entry 3 holds A, entry 2 holds B and
            // entry 1 holds C, each as one copy. RenderScene walks from entry deckCount down to 1,
            // so the written order comes back unchanged.
            for (std::size_t e = 0; e < cards.size(); ++e) me.deck.Entry(cards.size() - e) = {cards[e], 1};
        } else if (key == "list") {
            const std::vector<std::string_view> tokens =
                value.empty() ? std::vector<std::string_view>{} : Split(value, ',');
            if (tokens.size() > kDeckEntries)
                Fail("more than 50 entries in the deck list: " + std::string(value));
            TDeck deck;
            // The new list keeps the deck name already set, and its entries are numbered from 1 in
            // the order written.
            deck.name = info.deck.name;
            std::size_t entry = 1;
            for (const std::string_view token : tokens) {
                const std::size_t star = token.find('*');
                const CardId card = Card(token.substr(0, star));
                // An entry without "*" is one copy, and "*n" allows 1 to 3, so "FireBolt*2" adds
                // two copies.
                const auto copies = star == std::string_view::npos
                                        ? 1
                                        : Number(token.substr(star + 1), 1, 3, "a card's copies");
                deck.Entry(entry++) = {card, static_cast<std::uint16_t>(copies)};
            }
            // A refill spreads the list over 50 entries; more cards would not fit.
            if (DeckTotal(deck) > static_cast<int>(kDeckEntries))
                Fail("the deck list holds more than 50 cards");
            info.deck = deck;
        } else if (key == "ctl") {
            info.controller = static_cast<std::int32_t>(Number(value, kRemotePeer, 5, "ctl"));
        } else if (key == "name") {
            if (value.empty() || value.size() > 24) Fail("a name holds 1 to 24 characters");
            info.name.Set(value);
        } else {
            Fail("unknown player field \"" + std::string(key) + "\"");
        }
    }
}

void SetDuelFields(TDuel& duel, const std::vector<std::string_view>& words) {
    for (const std::string_view word : words) {
        const std::size_t eq = word.find('=');
        const std::string_view key = word.substr(0, eq);
        // Every word of a duel section is a field, including the first. A key without "=" counts
        // as 1, so "first" alone sets firstTurn. Values run from 0 to the field's bound, so
        // "winner=3" and "turn=-1" are refused.
        const auto value = [&](long long high) {
            return eq == std::string_view::npos ? 1 : Number(word.substr(eq + 1), 0, high, key);
        };
        TDuelState& s = duel.state;
        if (key == "turn") {
            s.turnNumber = static_cast<std::uint8_t>(value(255));
        } else if (key == "sac") {
            s.sacrificedThisTurn = static_cast<std::uint8_t>(value(1));
        } else if (key == "rituals") {
            s.ritualsThisTurn = static_cast<std::uint8_t>(value(255));
        } else if (key == "airwater") {
            s.airWaterSpellsThisTurn = static_cast<std::uint8_t>(value(255));
        } else if (key == "first") {
            duel.flags.firstTurn = value(1) != 0;
        } else if (key == "winner") {
            s.winner = static_cast<std::uint8_t>(value(2));
        } else {
            Fail("unknown duel field \"" + std::string(key) + "\"");
        }
    }
}

// "*" puts that player on move; SetupScene takes the player number from the second character.
bool IsPlayerHead(std::string_view head) {
    return head == "p1" || head == "p2" || head == "p1*" || head == "p2*";
}

bool IsActionVerb(std::string_view verb) {
    return verb == "use" || verb == "sac" || verb == "ability" || verb == "end";
}

// Called only for the four verbs that IsActionVerb accepts, so a verb that is not "end", "use" or
// "sac" is "ability".
TDuelAction ParseAction(const std::vector<std::string_view>& w) {
    const std::string_view verb = w.front();
    if (verb == "end") {
        if (w.size() != 1) Fail("\"end\" takes nothing more");
        return {};
    }
    // "use" and "ability" take a position and an optional target, which makes two or three words;
    // "sac" takes exactly a hand position, which makes two.
    const bool targeted = verb != "sac";
    if (w.size() < 2 || w.size() > (targeted ? 3u : 2u)) {
        Fail(targeted ? "\"" + std::string(verb) + "\" takes a position and an optional target"
                      : "\"sac\" takes a hand position");
    }
    TDuelAction a;
    a.kind = verb == "use" ? kActionUseCard : verb == "sac" ? kActionSacrifice : kActionUseAbility;
    // An ability is chosen by slot, 1 to 6; a card is chosen by hand position, 1 to 8.
    a.index = static_cast<std::int32_t>(
        Number(w[1], 1, verb == "ability" ? 6 : 8, verb == "ability" ? "a slot" : "a hand position"));
    // Without a third word, the target keeps TDuelAction's default.
    if (w.size() == 3) a.target = static_cast<std::int32_t>(Number(w[2], -6, 50, "a target"));
    return a;
}

} // namespace

TSlot ScenarioSlot(std::string_view token) {
    return SlotOf(token);
}

std::vector<CardId> ScenarioCards(std::string_view list) {
    return CardList(list);
}

std::optional<CardId> ScenarioCard(std::string_view token) {
    if (token.empty()) return std::nullopt;
    // A token starting with a digit must be all digits and within 1..kCardCount, so "12a" or "0"
    // give no card instead of being looked up as a name.
    if (std::isdigit(static_cast<unsigned char>(token.front())) != 0) {
        int id = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), id);
        if (error != std::errc{} || end != token.data() + token.size() || id < 1 || id > kCardCount) {
            return std::nullopt;
        }
        return static_cast<CardId>(id);
    }
    // The table is built once, on the first lookup. When two names give the same key, the higher
    // id wins, because later assignments overwrite earlier ones.
    static const std::map<std::string, CardId> byName = [] {
        std::map<std::string, CardId> names;
        for (CardId id = 1; id <= kCardCount; ++id) names[Normal(CardInfo(id).name)] = id;
        return names;
    }();
    // The token goes through the same key, so case, blanks and punctuation do not matter.
    const auto it = byName.find(Normal(token));
    if (it == byName.end()) return std::nullopt;
    return it->second;
}

void SetupScene(TDuel& duel, std::string_view scene) {
    // Builds on a fresh duel that keeps only the caller's host, parts and seed; every other field
    // starts at its default. The caller's duel is overwritten only after every section has parsed.
    auto next = std::make_unique<TDuel>();
    next->host = duel.host;
    next->parts = duel.parts;
    next->seed = duel.seed;
    TDuel& d = *next;
    d.state.current = 1;
    d.state.turnNumber = 5;
    for (int p = 1; p <= 2; ++p) {
        d.state.Player(p).life = 40;
        d.Info(p).name.Set(p == 1 ? "P1" : "P2");
        d.Info(p).deckKind = 2;
        d.Info(p).deck.name.Set("Scenario");
        d.state.Player(p).deck.name.Set("Scenario");
    }
    // Sections end at ";" or at the end of a line, as RenderScene writes them.
    std::string sections(scene);
    // Turning line breaks into ";" lets both separators end a section.
    std::replace(sections.begin(), sections.end(), '\n', ';');
    for (const std::string_view section : Split(sections, ';')) {
        const std::vector<std::string_view> words = Words(section);
        if (words.empty()) continue;
        const std::string_view head = words.front();
        if (IsPlayerHead(head)) {
            // IsPlayerHead allows only '1' or '2' at head[1]. A three-character head such as "p1*"
            // also puts that player on move, and the last starred section wins.
            const int p = head[1] - '0';
            if (head.size() == 3) d.state.current = static_cast<std::uint8_t>(p);
            SetPlayer(d, p, words);
        } else {
            SetDuelFields(d, words);
        }
    }
    duel = d;
}

std::string RenderScene(const TDuel& duel) {
    std::string out;
    const TDuelState& s = duel.state;
    for (int p = 1; p <= 2; ++p) {
        const TPlayerState& me = s.Player(p);
        const TPlayerInfo& info = duel.Info(p);
        out += "p" + std::to_string(p) + (s.current == p ? "*" : "");
        out += " life=" + std::to_string(me.life) + " mana=" + std::to_string(me.mana) +
               " power=" + std::to_string(me.power) + " slots=";
        for (int i = 1; i <= 6; ++i) out += (i > 1 ? "," : "") + RenderSlot(me.Slot(i));
        out += " hand=";
        for (int h = 1; h <= std::min<int>(me.handCount, 8); ++h)
            out += (h > 1 ? "," : "") + CardToken(me.Hand(h));
        out += " deck=";
        // Walks from entry deckCount down to 1, which undoes the reversal in SetPlayer.
        for (int e = std::min<int>(me.deckCount, 50); e >= 1; --e) {
            out += (e < me.deckCount ? "," : "") + CardToken(me.deck.Entry(static_cast<std::size_t>(e)).card);
        }
        out += " list=";
        bool firstEntry = true;
        for (const TDeckEntry& e : info.deck.entries) {
            // Unused list entries hold card 0 and are skipped; "*n" is written only when copies is
            // not 1.
            if (e.card == 0) continue;
            out += (firstEntry ? "" : ",") + CardToken(e.card);
            if (e.copies != 1) out += "*" + std::to_string(e.copies);
            firstEntry = false;
        }
        out += " ctl=" + std::to_string(info.controller) + " name=" + info.name.Str() + "\n";
    }
    out += "turn=" + std::to_string(s.turnNumber) + " sac=" + std::to_string(s.sacrificedThisTurn) +
           " rituals=" + std::to_string(s.ritualsThisTurn) +
           " airwater=" + std::to_string(s.airWaterSpellsThisTurn) + " winner=" + std::to_string(s.winner) +
           "\n";
    return out;
}

TScenarioOutcome RunScenario(std::string_view file, IDuelLogSink* log, IComputerOpponent* computer) {
    TScenarioOutcome outcome;
    std::string scene;
    std::vector<std::pair<int, TDuelAction>> actions;
    // Tags each error with its line: it counts lines while parsing, is 0 while the joined scene is
    // set up, and holds an action's line while that action runs.
    int lineNumber = 0;
    try {
        for (std::string_view line : Split(file, '\n')) {
            ++lineNumber;
            // Drops the "\r" of CRLF line ends.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            const std::vector<std::string_view> words = Words(line);
            if (words.empty() || words.front().starts_with("#")) continue;
            if (IsActionVerb(words.front())) {
                actions.emplace_back(lineNumber, ParseAction(words));
            } else if (!actions.empty()) {
                // Once an action has been read, every further line must be an action.
                Fail("the position must come before the actions");
            } else {
                // Each line is checked on its own, so that an error names its line.
                TDuel scratch;
                // The scratch duel is thrown away. The line is kept with a ";", so the lines join
                // into one scene.
                SetupScene(scratch, line);
                scene += std::string(line) + ";";
            }
        }
        // Errors from here until the first action carry no line number, because each scene line
        // has already parsed on its own.
        lineNumber = 0;
        const auto duel = std::make_unique<TDuel>();
        duel->parts = RulesDuelParts(computer);
        if (log != nullptr) duel->host.log = log;
        SetupScene(*duel, scene);
        for (const auto& [number, action] : actions) {
            lineNumber = number;
            // Each action must pass CheckAction, the check a click passes; a refusal stops the run
            // at that action's line.
            if (std::string refusal = CheckAction(*duel, action); !refusal.empty())
                Fail("refused: " + refusal);
            RunAction(*duel, action);
        }
        outcome.state = RenderScene(*duel);
    } catch (const std::exception& e) {
        outcome.error = lineNumber > 0 ? "line " + std::to_string(lineNumber) + ": " + e.what() : e.what();
        outcome.state.clear();
    }
    return outcome;
}

} // namespace dm
