// duelmoor-deckmaker: turns a readable deck source (data/decks/*.txt) into a ".dcl"
// deck file, checking every deck against the deck rules on the way, so that a
// broken deck fails the build instead of reaching the game. The same input always
// gives the same bytes. Relies on league/Decks (records, rules, file layout) and the
// card catalogue (names and prices).
//
//   duelmoor-deckmaker [--list] SOURCE.txt OUT.dcl
//
// Source lines ("#" starts a comment, blank lines are ignored):
//   min-decks: N        (before the first deck) the file must hold at least N decks
//   offline             (before the first deck) no online-only cards
//   deck: NAME          starts a deck; the name is kept as written (markers allowed)
//   price-limit: N      (inside a deck) the deck's price must not exceed N
//   COPIES CARD NAME    copies (1..3) of a card, named as the catalogue names it
#include "league/Decks.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace dm;

// One deck as read from the source, with the line of its "deck:" line (used to prefix Check's
// messages) and its price limit, which stays 0 when the deck has no "price-limit:" line and goes
// to CheckDeckRules as mentalPowerLimit.
struct TSourceDeck {
    TDeck deck;
    int line = 0;
    int priceLimit = 0;
};

// File-wide settings; with minDecks 0 the count check in Check can never fail.
struct TSource {
    std::vector<TSourceDeck> decks;
    int minDecks = 0;
    bool offline = false;
};

// Parse and Check throw it with a "file:line:" prefix already in the message; main prints it like
// any other std::exception.
class TSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strips blanks, tabs and carriage returns, so CRLF sources parse too; "  3 Elf\r" gives "3 Elf",
// and an all-blank text gives an empty string.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Goes through unsigned char because std::tolower on a negative char, such as a byte at or above
// 128, is undefined.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Card names without markers, in lower case, to their ids.
const std::map<std::string, CardId>& CardsByName() {
    // Built once, on the first call; if two names match after lowering, emplace keeps the first
    // id.
    static const std::map<std::string, CardId> cards = [] {
        std::map<std::string, CardId> byName;
        for (CardId id = 1; id <= kCardCount; ++id) {
            std::string name;
            for (const char c : CardInfo(id).name) {
                if (c != '^') name += c;
            }
            byName.emplace(Lower(name), id);
        }
        return byName;
    }();
    return cards;
}

// The whole trimmed text must be the number, so "12x" fails (from_chars stops at 'x') and so does
// "". A value that overflows int fails too, because from_chars then reports out of range.
int Number(std::string_view text, const std::string& where) {
    int value = 0;
    const std::string trimmed = Trim(text);
    const auto [ptr, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || ec != std::errc{} || ptr != trimmed.data() + trimmed.size()) {
        throw TSourceError(where + ": \"" + trimmed + "\" is not a number");
    }
    return value;
}

TSource Parse(std::istream& in, const std::string& fileName) {
    TSource source;
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string where = fileName + ":" + std::to_string(lineNumber);
        // Everything from the first '#' is cut, even inside a deck name, so a name cannot hold
        // '#'.
        const std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        // rfind(prefix, 0) == 0 tests for a prefix. "deck:" is accepted anywhere, and the lines
        // after it belong to the new deck.
        if (line.rfind("deck:", 0) == 0) {
            const std::string name = Trim(std::string_view(line).substr(5));
            // The limit is the capacity of the name field, reported as 33.
            if (name.size() > TShortString<33>::kCapacity)
                throw TSourceError(where + ": the name is above 33 characters");
            TSourceDeck deck;
            deck.deck.name.Set(name);
            deck.line = lineNumber;
            source.decks.push_back(deck);
        } else if (line.rfind("min-decks:", 0) == 0 && source.decks.empty()) {
            source.minDecks = Number(std::string_view(line).substr(10), where);
        } else if (line == "offline" && source.decks.empty()) {
            source.offline = true;
        } else if (line.rfind("price-limit:", 0) == 0 && !source.decks.empty()) {
            source.decks.back().priceLimit = Number(std::string_view(line).substr(12), where);
        } else {
            if (source.decks.empty()) throw TSourceError(where + ": a card before the first \"deck:\" line");
            // The count ends at the first blank or tab; the rest, trimmed and lowered, must equal
            // a catalogue name. Matching ignores case, but blanks inside the name must match
            // exactly.
            const auto space = line.find_first_of(" \t");
            if (space == std::string::npos) throw TSourceError(where + ": expected COPIES CARD NAME");
            const int copies = Number(std::string_view(line).substr(0, space), where);
            const std::string card = Lower(Trim(std::string_view(line).substr(space)));
            const auto found = CardsByName().find(card);
            if (found == CardsByName().end())
                throw TSourceError(where + ": no card is named \"" + card + "\"");
            if (copies < 1 || copies > kMaxCopies) throw TSourceError(where + ": copies must be 1..3");
            TDeck& deck = source.decks.back().deck;
            // Each card may be listed once per deck; a second line for it fails even if the total
            // would stay within the limit.
            if (DeckCopiesOf(deck, found->second) != 0)
                throw TSourceError(where + ": the card is listed twice");
            // Copies go in one at a time so that DeckCanAdd stops at the copy that would overflow
            // the deck.
            for (int i = 0; i < copies; ++i) {
                if (!DeckCanAdd(deck, found->second)) throw TSourceError(where + ": the deck is full");
                DeckAddCard(deck, found->second);
            }
        }
    }
    return source;
}

void Check(const TSource& source, const std::string& fileName) {
    if (static_cast<int>(source.decks.size()) < source.minDecks) {
        throw TSourceError(fileName + ": " + std::to_string(source.decks.size()) + " decks, at least " +
                           std::to_string(source.minDecks) + " wanted");
    }
    // The limit is the encoder's record count, reported as 64.
    if (source.decks.size() > static_cast<std::size_t>(kDeckListRecords)) {
        throw TSourceError(fileName + ": more than 64 decks");
    }
    for (const TSourceDeck& d : source.decks) {
        const std::string where =
            fileName + ":" + std::to_string(d.line) + ": deck \"" + d.deck.name.Str() + "\"";
        // The stored form is checked first, then the rules with this deck's price limit, then the
        // online-only cards.
        if (std::string problem = CheckStoredDeck(d.deck); !problem.empty())
            throw TSourceError(where + ": " + problem);
        TDeckRules rules;
        rules.mentalPowerLimit = d.priceLimit;
        if (std::string rule = CheckDeckRules(d.deck, rules); !rule.empty())
            throw TSourceError(where + ": " + rule);
        if (source.offline) {
            for (const TDeckEntry& e : d.deck.entries) {
                // Entries with card 0 are skipped.
                if (e.card != 0 && CardInfo(e.card).onlineOnly) {
                    throw TSourceError(where + ": card " + std::to_string(e.card) +
                                       " is for online play only");
                }
            }
        }
    }
}

void List(const TSource& source) {
    int number = 0;
    for (const TSourceDeck& d : source.decks) {
        // Runs only after Check has passed, so every deck listed is valid; decks are numbered from
        // 1.
        std::printf("%2d  %-34s %2d cards  %d elements  cost %4d  price %4d\n", ++number,
                    d.deck.name.Str().c_str(), DeckSize(d.deck), DeckElementCount(d.deck),
                    DeckCardsCost(d.deck), DeckPrice(d.deck));
    }
}

} // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kUsage = "usage: duelmoor-deckmaker [--list] SOURCE.txt OUT.dcl\n";
    if (HelpRequested(argc, argv)) return ShowHelp(kUsage);
    std::vector<std::string> args(argv + 1, argv + argc);
    bool list = false;
    // "--list" is recognised only as the first argument; anywhere else LooksLikeOption rejects it
    // as unknown.
    if (!args.empty() && args.front() == "--list") {
        list = true;
        args.erase(args.begin());
    }
    for (const std::string& arg : args) {
        if (LooksLikeOption(arg))
            return ShowUsageError("duelmoor-deckmaker", "unknown option " + arg, kUsage);
    }
    if (args.size() != 2)
        return ShowUsageError("duelmoor-deckmaker", "needs a source and an output file", kUsage);
    try {
        std::ifstream in(args[0]);
        if (!in) throw TSourceError("cannot read " + args[0]);
        // Parsing and checking come before the write, so any error leaves no output file behind.
        const TSource source = Parse(in, args[0]);
        Check(source, args[0]);
        if (list) List(source);
        std::vector<TDeck> decks;
        // Only the TDeck records are encoded; the source line and the price limit stay out of the
        // file.
        for (const TSourceDeck& d : source.decks) decks.push_back(d.deck);
        WriteFileAtomic(args[1], EncodeDeckFile(decks));
    } catch (const std::exception& e) {
        std::cerr << "duelmoor-deckmaker: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
