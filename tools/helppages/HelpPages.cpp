// duelmoor-helppages: writes the help pages that list every card of an element,
// cheapest first, each with its painted card, its numbers, its price and its own
// description, into "help/cards/<Element>.hlp" under the data root. Lines are
// wrapped with the widths of the game's main font beside the card, and a card's
// lines are kept on one page. The same catalogue and font always give the same
// bytes. Relies on the card catalogue and texts, the help book's page geometry
// and the texture fonts (measured on a recording device).
//
//   duelmoor-helppages FONT.fnt DATA_ROOT
#include "duel/CardCatalogue.h"
#include "duel/CardTexts.h"
#include "engine2/DirectText.h"
#include "engine2/DxImages8.h"
#include "engine2/RecordingDevice.h"
#include "engine2/TextFonts.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"
#include "screens/Help.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace dm;

constexpr int kTextWidth = kHelpPageWidth - kHelpCardIndent; // room beside a card
constexpr std::string_view kNameColour = "<color=ff550000>";
constexpr std::string_view kTextColour = "<color=dd000000>";

// A marked text as the player reads it: markers dropped, context words left out.
std::string PlainText(std::string_view marked) {
    std::string out;
    bool inside = false, context = false;
    for (const char c : marked) {
        if (c == '^') {
            inside = !inside;
            context = false;
        } else if (c == '`' && inside) {
            context = true;
        } else if (!context) {
            out += c;
        }
    }
    return out;
}

// Cuts a text into lines whose words, 9 pixels apart, fit the room beside a card.
std::vector<std::string> Wrap(std::string_view text, const std::function<int(std::string_view)>& width) {
    std::vector<std::string> lines;
    std::string line;
    int used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        const int w = width(word);
        if (!line.empty() && used + kHelpWordGap + w > kTextWidth) {
            lines.push_back(line);
            line.clear();
        }
        used = line.empty() ? w : used + kHelpWordGap + w;
        if (!line.empty()) line += ' ';
        line += word;
        pos = end;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A page being written, with the place each line will take in the book.
class TPageWriter {
public:
    // Adds a line ("" for a blank one).
    void Line(const std::string& text) {
        if (!lines_.empty()) y_ += kHelpLineStep;
        if (!text.empty() && y_ > Bottom()) {
            ++page_;
            y_ = 0;
        }
        lines_.push_back(text);
    }
    // Adds lines that must share a page: when they would run past its bottom, the
    // rest of the page is filled with empty unjustified lines first.
    void Block(const std::vector<std::string>& block) {
        const int next = lines_.empty() ? 0 : y_ + kHelpLineStep;
        if (next <= Bottom() && next + kHelpLineStep * static_cast<int>(block.size() - 1) > Bottom())
            while (y_ + kHelpLineStep <= Bottom()) Line("<br>");
        for (const std::string& line : block) Line(line);
    }
    std::string Text(const std::string& title) const {
        std::string out = title + "\n";
        for (const std::string& line : lines_) out += line + "\n";
        return out;
    }

private:
    int Bottom() const { return page_ == 1 ? kHelpFirstPageBottom : kHelpPageBottom; }

    std::vector<std::string> lines_;
    int page_ = 1, y_ = 0;
};

// A description's pieces (cut at "~", which the card window shows as line breaks)
// joined into sentences to be wrapped afresh: a piece that begins with a capital
// letter, follows an empty piece, a finished sentence or one of the short pieces
// of numbers (the kind, attack and life, the ability's cost) begins a new one.
std::vector<std::string> Paragraphs(std::string_view description) {
    std::vector<std::string> paragraphs;
    bool closed = true, sentence = false;
    // A sentence gets its full stop where the card window's short lines go without.
    const auto Finish = [&](std::vector<std::string>& list) {
        if (sentence && !list.empty() && std::isalnum(static_cast<unsigned char>(list.back().back())) != 0)
            list.back() += '.';
        sentence = false;
    };
    std::size_t start = 0;
    for (int index = 0; start <= description.size(); ++index) {
        std::size_t cut = description.find('~', start);
        if (cut == std::string_view::npos) cut = description.size();
        const std::string piece = PlainText(description.substr(start, cut - start));
        start = cut + 1;
        if (piece.empty()) {
            closed = true;
            continue;
        }
        const bool numbers = index == 0 || piece.starts_with("Attack ") || piece.starts_with("Ability ") ||
                             piece.find(", life ") != std::string::npos;
        if (closed || numbers || (piece.front() >= 'A' && piece.front() <= 'Z')) {
            Finish(paragraphs);
            paragraphs.push_back(piece);
            sentence = !numbers;
        } else {
            paragraphs.back() += " " + piece;
        }
        closed = numbers || piece.back() == '.';
    }
    Finish(paragraphs);
    return paragraphs;
}

std::vector<std::string> CardBlock(const TCardInfo& card, const std::function<int(std::string_view)>& width) {
    std::vector<std::string> block;
    block.push_back("<br><cardimage=" + std::to_string(card.id) + ">" + std::string(kNameColour) +
                    PlainText(card.name) + std::string(kTextColour));
    for (const std::string& paragraph : Paragraphs(ComposeDescription(card, CardText(card.id))))
        for (const std::string& line : Wrap(paragraph, width)) block.push_back("<br>" + line);
    std::string price = "Price " + std::to_string(card.mentalPower);
    if (card.onlineOnly != 0) price += ", online only";
    block.push_back("<br>" + price);
    while (block.size() < static_cast<std::size_t>(kHelpCardLines)) block.push_back("<br>");
    // Lines below the card keep its indent, ten pixels a leading space.
    const std::string indent(kHelpCardIndent / 10, ' ');
    for (std::size_t i = kHelpCardLines; i < block.size(); ++i) block[i] = indent + block[i];
    return block;
}

std::string ElementPage(int element, const std::function<int(std::string_view)>& width) {
    const std::string name = PlainText(ElementName(element));
    std::vector<CardId> cards;
    for (CardId id = 1; id <= kCardCount; ++id)
        if (CardInfo(id).element == element) cards.push_back(id);
    std::stable_sort(cards.begin(), cards.end(),
                     [](CardId a, CardId b) { return CardInfo(a).cost < CardInfo(b).cost; });

    TPageWriter page;
    page.Line("<br>The " + std::to_string(cards.size()) + " " + name + " cards, cheapest first.");
    page.Line("<br>What the elements are good at:");
    page.Line("<br><link=\"help\\Elements.hlp\">The four elements<link=\"\">");
    for (const CardId id : cards) {
        page.Line("");
        page.Block(CardBlock(CardInfo(id), width));
    }
    return page.Text(name + " cards");
}

} // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kUsage = "usage: duelmoor-helppages FONT.fnt DATA_ROOT\n";
    if (HelpRequested(argc, argv)) return ShowHelp(kUsage);
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args)
        if (LooksLikeOption(arg))
            return ShowUsageError("duelmoor-helppages", "unknown option " + arg, kUsage);
    if (args.size() != 2)
        return ShowUsageError("duelmoor-helppages", "needs the main font and the data root", kUsage);
    try {
        TRecordingDevice device;
        TDxTextureMan manager(device, 64ll << 20);
        TFontTable fonts(manager);
        const int soft = LoadSoftFontBytes(ReadWholeFile(args[0]), "main");
        const int font = soft == 0 ? 0 : fonts.PrepareFont(soft);
        if (font == 0) throw std::runtime_error("cannot read the font " + args[0]);
        const TTextSettings settings;
        const auto width = [&](std::string_view word) { return fonts.TextWidth(word, font, settings); };
        for (int element = kFire; element <= kEarth; ++element) {
            const std::string name = PlainText(ElementName(element));
            WriteFileAtomic(std::filesystem::path(args[1]) / "help" / "cards" / (name + ".hlp"),
                            ElementPage(element, width));
        }
        fonts.FreeFontTexture(font);
    } catch (const std::exception& e) {
        std::cerr << "duelmoor-helppages: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
