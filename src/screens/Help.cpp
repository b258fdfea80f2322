/*
 * Turns help files into laid-out pages and runs the two-page help book. THelpBook::Read fetches a
 * file through THelpServices, splits it into lines, takes the first as the title and passes the
 * rest to TLayout. TLayout places the words, follows the colour, link, picture and card tags and
 * gives each line a page. The book holds the open document, the history, the left-hand page and
 * the hot link, and navigation and mouse calls replace the document through LoadHelpFile or
 * Reload. The painters draw the shown page and the next from the book's document, and a last
 * function cuts card descriptions into lines.
 */
#include "screens/Help.h"

#include "engine2/Painter8.h"
#include "engine2/engineTools.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "platform/Files.h"

#include <map>
#include <memory>

namespace dm {

namespace {

// Only ASCII letters change. Tags are matched on this lowered copy, while link and picture
// arguments are taken from the original tag, so they keep their case.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// "AARRGGBB"; a missing digit or any other character counts as 0.
std::uint32_t ParseColour(std::string_view digits) {
    // Exactly eight digits are read, and a short argument is padded with '0' on the right:
    // "ff0000" gives 0xFF000000. Uppercase A–F would count as 0, which is why HandleTag passes
    // lowered text.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = i < digits.size() ? digits[i] : '0';
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        value = value * 16 + digit;
    }
    return value;
}

int ParseCardId(std::string_view text) {
    int value = 0;
    for (const char c : text) {
        // Any non-digit, or a value already past kCardCount, gives 0; checking before the next
        // multiply stops the value from growing further. Empty text also gives 0.
        if (c < '0' || c > '9' || value > kCardCount) return 0;
        value = value * 10 + (c - '0');
    }
    return value <= kCardCount ? value : 0;
}

// The text lines of a file, read line by line: a newline ends a line, so a final
// newline adds no line; carriage returns before newlines are dropped.
std::vector<std::string> SplitLines(std::string_view bytes) {
    // Example: "a\r\n\nb" gives "a", "" and "b"; empty input gives no lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // This steps past the newline; when no newline was left, start becomes size + 1 and the
        // loop ends.
        start = end + 1;
    }
    return lines;
}

// Every tag begins a word: a space goes before each "<" that follows another character.
std::string SpaceTags(std::string_view line) {
    // Example: "see<link=x>" becomes "see <link=x>", so LayOutLine meets the tag at a word start
    // instead of inside a word's text.
    std::string out;
    out.reserve(line.size() + 8);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '<' && i > 0 && line[i - 1] != ' ') out += ' ';
        out += line[i];
    }
    return out;
}

// Lays out one file; the colour and the link carry over from line to line.
class TLayout {
public:
    // extraIndent_ holds one entry per line, all 0 until a picture or card tag sets the lines
    // beside it. info_ and lines_ are references, so both must outlive the layout.
    TLayout(THelpInfo& info, const std::vector<std::string>& lines, const THelpServices& services)
        : info_(info), lines_(lines), services_(services), extraIndent_(lines.size(), 0) {}

    void Run() {
        int page = 1, y = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            // The first line sits at y 0 and each later one 21 pixels lower. Page 1 keeps lines up
            // to y 461, so its 23rd line (y 462) opens page 2 at y 0; later pages end at 440 and
            // hold 21 lines (y 0 to 420).
            if (i > 0) y += kHelpLineStep;
            const int bottom = page == 1 ? kHelpFirstPageBottom : kHelpPageBottom;
            // A blank line (" ") never opens a page, so every page after the first begins with
            // text.
            if (lines_[i] != " " && y > bottom) {
                ++page;
                y = 0;
            }
            THelpString line;
            line.page = page;
            line.y = y;
            LayOutLine(i, line);
            info_.lines.push_back(std::move(line));
        }
        // An empty file still has one page.
        info_.pages = info_.lines.empty() ? 1 : info_.lines.back().page;
    }

private:
    void LayOutLine(std::size_t index, THelpString& line) {
        const std::string& raw = lines_[index];
        // Each leading space later indents the line by 10 pixels; trailing spaces are dropped so
        // they make no empty word.
        const std::size_t first = raw.find_first_not_of(' ');
        const std::size_t leading = first == std::string::npos ? raw.size() : first;
        std::string_view text(raw);
        text.remove_prefix(leading);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);

        int x = 0;
        std::size_t pos = 0;
        // A line holds at most kHelpMaxWords words, and text past that is dropped. Each pass
        // handles the tags at the word's start, then one word.
        while (static_cast<int>(line.words.size()) < kHelpMaxWords) {
            pos = SkipSpaces(text, pos);
            while (pos < text.size() && text[pos] == '<') {
                const std::size_t close = text.find('>', pos);
                // A "<" without a closing ">" stays in the word's text.
                if (close == std::string_view::npos) break; // plain text
                HandleTag(index, line, text.substr(pos + 1, close - pos - 1));
                pos = SkipSpaces(text, close + 1);
            }
            std::size_t end = text.find(' ', pos);
            if (end == std::string_view::npos) end = text.size();
            THelpWord word;
            // After a tag that ends the line the word is empty; it gets width 0 and is trimmed
            // below unless it is the only word.
            word.text = std::string(text.substr(pos, end - pos));
            word.colour = colour_;
            word.link = link_;
            word.xStart = x;
            word.xEnd = x + (word.text.empty() ? 0 : services_.textWidth(word.text));
            // Example: a first word 40 pixels wide spans 0 to 40, and the next starts at 49.
            x = word.xEnd + kHelpWordGap;
            line.words.push_back(std::move(word));
            pos = end;
            if (pos >= text.size()) break;
        }
        while (line.words.size() > 1 && line.words.back().text.empty()) line.words.pop_back();

        // back() always exists here: the loop pushes at least one word, and the trim above keeps
        // one.
        const int lastEnd = line.words.back().xEnd;
        if (line.centred) {
            // Example: a line ending at 100 shifts by (326 − 100) / 2 = 113 and spans 113 to 213.
            // Centred lines return here and are never indented or justified.
            const int shift = (kHelpPageWidth - lastEnd) / 2;
            line.leftIndent = shift;
            line.rightEdge = kHelpPageWidth - shift;
            return;
        }
        // The extra indent is read after this line's own tags ran, so a picture or card tag
        // indents its own line too. Example: two leading spaces beside a card give 20 + 100 = 120.
        line.leftIndent = 10 * static_cast<int>(leading) + extraIndent_[index];
        // Unless <br> cleared the flag, a line is justified when the next line starts with text
        // (the paragraph goes on) or when it ends past 276 pixels; otherwise the last line of a
        // paragraph stays ragged.
        if (line.justified && ((index + 1 < lines_.size() && !BeginsWithSpace(lines_[index + 1])) ||
                               lastEnd > kHelpJustifyFrom))
            Justify(line);
    }

    static std::size_t SkipSpaces(std::string_view text, std::size_t pos) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        return pos;
    }

    // An empty last line counts as one that begins with a space.
    static bool BeginsWithSpace(const std::string& line) { return line.empty() || line.front() == ' '; }

    static void Justify(THelpString& line) {
        const int n = static_cast<int>(line.words.size());
        if (n < 2) return;
        // The room left up to rightEdge (326 for lines that are not centred) after the last word.
        const int spare = line.rightEdge - line.leftIndent - line.words.back().xEnd;
        for (int k = 2; k <= n; ++k) {
            // The first word stays, the last moves by the whole spare so it ends at the right
            // edge, and the words between move in proportion: 3 words with 10 spare pixels move by
            // 0, 5 and 10.
            const int shift = spare * (k - 1) / (n - 1);
            THelpWord& word = line.words[static_cast<std::size_t>(k - 1)];
            word.xStart += shift;
            word.xEnd += shift;
        }
    }

    void HandleTag(std::size_t index, THelpString& line, std::string_view tag) {
        const std::string lower = Lower(tag);
        const auto argument = [&](std::string_view key) { return tag.substr(key.size()); };
        // Unknown tags are ignored. <center> applies to the whole line wherever it stands in it.
        if (lower == "center") {
            line.centred = true;
        } else if (lower == "br") {
            line.justified = false;
        } else if (lower.starts_with("color=")) {
            colour_ = ParseColour(std::string_view(lower).substr(6));
        } else if (lower.starts_with("link=")) {
            SetLink(argument("link="));
        } else if (lower.starts_with("image=")) {
            AddPicture(index, std::string(argument("image=")));
        } else if (lower.starts_with("cardimage=")) {
            // A card id that fails to parse still gets an entry with card 0, which PaintHelpPage
            // skips. Five lines starting with this one are indented by 100.
            if (static_cast<int>(info_.cards.size()) >= kHelpMaxCards) return;
            info_.cards.push_back(
                {static_cast<CardId>(ParseCardId(argument("cardimage="))), static_cast<std::int32_t>(index)});
            IndentFrom(index, kHelpCardLines, kHelpCardIndent);
        }
    }

    void SetLink(std::string_view quoted) {
        // Example: link="intro.hlp" gives intro.hlp; the name is cut at the closing quote and to
        // kHelpMaxName characters.
        if (!quoted.empty() && quoted.front() == '"') quoted.remove_prefix(1);
        const std::size_t close = quoted.find('"');
        if (close != std::string_view::npos) quoted = quoted.substr(0, close);
        quoted = quoted.substr(0, kHelpMaxName);
        if (quoted.empty()) {
            // An empty target ends the link, so the words after it carry 0.
            link_ = 0;
        } else if (static_cast<int>(info_.links.size()) <= kHelpMaxLinks) {
            info_.links.emplace_back(quoted);
            link_ = static_cast<std::int32_t>(info_.links.size() - 1);
        }
    }

    void AddPicture(std::size_t index, std::string name) {
        if (static_cast<int>(info_.pictures.size()) >= kHelpMaxPictures) return;
        TDxManagedTexture* image = services_.loadPicture ? services_.loadPicture(name) : nullptr;
        if (image == nullptr) return;
        // The lines beside the picture are its height rounded up to 22-pixel steps, each indented
        // by its width plus 10: height 100 gives 99 / 22 + 1 = 5 lines. A picture that failed to
        // load indents nothing.
        IndentFrom(index, (image->height - 1) / 22 + 1, image->width + 10);
        info_.pictures.push_back({std::move(name), image, static_cast<std::int32_t>(index)});
    }

    void IndentFrom(std::size_t index, int count, int indent) {
        // The indent is overwritten, not added, so a later picture or card replaces an earlier
        // indent; the range stops at the last line.
        for (std::size_t i = index; i < extraIndent_.size() && i < index + static_cast<std::size_t>(count);
             ++i)
            extraIndent_[i] = indent;
    }

    THelpInfo& info_;
    const std::vector<std::string>& lines_;
    const THelpServices& services_;
    std::vector<int> extraIndent_; // indents from pictures and cards beside a line
    std::uint32_t colour_ = kHelpTextColour;
    std::int32_t link_ = 0;
};

} // namespace

THelpInfo LayOutHelpText(std::string_view fileName, std::string_view title,
                         const std::vector<std::string>& lines, const THelpServices& services) {
    THelpInfo info;
    info.fileName = std::string(fileName);
    // The title is cut to kHelpMaxName characters, like link targets.
    info.title = std::string(title.substr(0, kHelpMaxName));
    TLayout(info, lines, services).Run();
    return info;
}

THelpServices GameHelpServices(TDXPainter8& painter) {
    THelpServices services;
    services.readFile = [](std::string_view name) -> std::optional<std::string> {
        const auto path = FindGameFile(name);
        if (!path) return std::nullopt;
        // Read errors are logged and reported as a missing file, so LoadHelpFile returns false and
        // the book stays unchanged.
        try {
            const std::vector<std::uint8_t> bytes = ReadWholeFile(*path, 1u << 20);
            return std::string(bytes.begin(), bytes.end());
        } catch (const std::exception& e) {
            LogWrite(std::string("Help file not read: ") + e.what());
            return std::nullopt;
        }
    };
    // The painter is captured by reference and must outlive the services.
    services.textWidth = [&painter](std::string_view word) { return painter.TextWidth(word, kHelpMainFont); };
    // Pictures stay with the texture manager for the run; each is loaded once.
    auto loaded = std::make_shared<std::map<std::string, TDxManagedTexture*>>();
    // Copies of the services share one cache. Names are keyed in upper case, so spellings that
    // differ only in case load once. A failed load is stored as nullptr and is neither retried nor
    // logged again; only TBaseException is caught.
    services.loadPicture = [loaded](std::string_view name) -> TDxManagedTexture* {
        const std::string key = UpperCase(name);
        if (const auto found = loaded->find(key); found != loaded->end()) return found->second;
        TDxManagedTexture* image = nullptr;
        try {
            image = LoadImageFromFile(name);
        } catch (const TBaseException& e) {
            LogWrite("Help picture not loaded: " + e.Text());
        }
        (*loaded)[key] = image;
        return image;
    };
    return services;
}

// ---- the book ----

THelpBook::THelpBook(THelpServices services) : services_(std::move(services)) {}

std::optional<THelpInfo> THelpBook::Read(std::string_view fileName) const {
    const std::optional<std::string> bytes = services_.readFile(fileName);
    if (!bytes) return std::nullopt;
    std::vector<std::string> lines = SplitLines(*bytes);
    // The first line is the title and is not laid out; an empty file gives an empty title and no
    // lines.
    const std::string title = lines.empty() ? std::string() : lines.front();
    if (!lines.empty()) lines.erase(lines.begin());
    if (static_cast<int>(lines.size()) > kHelpMaxLines) lines.resize(kHelpMaxLines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Blank lines become " " so they count as beginning with a space: they end the paragraph
        // above for justification and never open a page. A blank last line stays empty.
        if (lines[i].empty() && i + 1 < lines.size()) lines[i] = " ";
        lines[i] = SpaceTags(lines[i]);
    }
    return LayOutHelpText(fileName, title, lines, services_);
}

bool THelpBook::LoadHelpFile(std::string_view fileName) {
    std::optional<THelpInfo> info = Read(fileName);
    if (!info) return false;
    document_ = std::move(*info);
    // The history keeps the newest 1024 files and drops the oldest.
    if (static_cast<int>(history_.size()) >= kHelpMaxHistory) history_.erase(history_.begin());
    history_.emplace_back(fileName);
    // Every load starts on page 1, while Reload keeps the page.
    page_ = 1;
    return true;
}

bool THelpBook::Open(std::string_view fileName) {
    history_.clear();
    return LoadHelpFile(fileName);
}

void THelpBook::Reload() {
    // A file that can no longer be read leaves the document as it was.
    if (std::optional<THelpInfo> info = Read(document_.fileName)) document_ = std::move(*info);
}

void THelpBook::Index() {
    LoadHelpFile(kHelpIndexFile);
}

bool THelpBook::Back() {
    // The last history entry is the open file, so going back needs one entry before it.
    if (history_.size() < 2) return false;
    const std::string previous = history_[history_.size() - 2];
    // Both entries go, and LoadHelpFile appends the previous file again: [a, b, c] opens b and
    // leaves [a, b].
    history_.resize(history_.size() - 2);
    LoadHelpFile(previous);
    return true;
}

void THelpBook::PreviousPages() {
    // page_ names the left-hand page and moves by two, so from 1 it runs 1, 3, 5. No bound is
    // checked here.
    page_ -= 2;
}

void THelpBook::NextPages() {
    page_ += 2;
}

bool THelpBook::KeyDown(int key) {
    // Keys are Windows virtual-key codes. Page keys return false, so the window stays open.
    switch (key) {
    case 33:
    case 37:
    case 100:
    case 105: // Page Up, Left, keypad 4, keypad 9
        if (PreviousVisible()) PreviousPages();
        return false;
    case 34:
    case 39:
    case 99:
    case 102: // Page Down, Right, keypad 3, keypad 6
        if (NextVisible()) NextPages();
        return false;
    case 27: // Escape
        return true;
    default:
        return false;
    }
}

bool THelpBook::IndexVisible() const {
    // This is an exact comparison with the index file's name.
    return document_.fileName != kHelpIndexFile;
}

bool THelpBook::PreviousVisible() const {
    return page_ > 1;
}

bool THelpBook::NextVisible() const {
    // True while a page lies past the right-hand one: with 4 pages, page 1 shows Next (2 < 4) and
    // page 3 does not (4 < 4 is false).
    return page_ + 1 < document_.pages;
}

int THelpBook::LinkAt(int x, int y) const {
    // The text areas start 107 and 490 pixels right of the control's corner and 30 below it, as in
    // PaintHelpBook. Points are turned into page coordinates before the search.
    if (y <= 30 || y >= 490) return 0;
    if (x > 107 && x <= 432) return LinkOnPage(page_, x - 107, y - 30);
    if (x > 490 && x < 816) return LinkOnPage(page_ + 1, x - 490, y - 30);
    return 0;
}

int THelpBook::LinkOnPage(int page, int x, int y) const {
    for (const THelpString& line : document_.lines) {
        // A line takes the 22 pixels below its y. With the 21-pixel step, neighbouring lines
        // overlap by one pixel, and the upper line, found first, wins.
        if (line.page != page || y < line.y || y > line.y + 22) continue;
        for (std::size_t k = 0; k < line.words.size(); ++k) {
            const THelpWord& word = line.words[k];
            if (word.link == 0) continue;
            // The gap before a word that continues the previous word's link belongs to the link.
            const int start =
                k > 0 && line.words[k - 1].link == word.link ? line.words[k - 1].xStart : word.xStart;
            // Each word's hit box widens by 2 pixels on either side and is offset by the line's
            // indent.
            if (x >= line.leftIndent + start - 2 && x <= line.leftIndent + word.xEnd + 2) return word.link;
        }
    }
    return 0;
}

bool THelpBook::MouseMoved(int x, int y) {
    hotLink_ = LinkAt(x, y);
    return hotLink_ != 0;
}

void THelpBook::MouseButton(bool left) {
    // hotLink_ comes from the last MouseMoved; numbers outside the document's links are ignored.
    if (hotLink_ != 0 && hotLink_ < static_cast<int>(document_.links.size())) {
        const std::string target = document_.links[static_cast<std::size_t>(hotLink_)];
        LoadHelpFile(target);
    }
    // Reload runs after any followed link, so it reads the newly opened file again on its first
    // page.
    if (left) Reload();
    // The hot link is cleared because the document under the mouse has changed.
    hotLink_ = 0;
}

// ---- painting ----

void PaintHelpPage(TDXPainter8& painter, const THelpBook& book, int page, int x, int y,
                   const THelpCardPainter& paintCard) {
    const THelpInfo& doc = book.Document();
    // Pictures and cards are matched to the page through their line; indexes outside the lines are
    // skipped.
    const auto onPage = [&](std::int32_t line) {
        return line >= 0 && line < static_cast<std::int32_t>(doc.lines.size()) &&
               doc.lines[static_cast<std::size_t>(line)].page == page;
    };
    const auto lineY = [&](std::int32_t line) { return y + doc.lines[static_cast<std::size_t>(line)].y; };
    // Drawing is clipped to the page's 326-pixel width, from 10 pixels above the top to 460 below
    // it.
    painter.SetClipping({x, y - 10, x + kHelpPageWidth, y + 460});
    // Pictures come first, then cards, then words, so text is drawn over both.
    for (const THelpPicture& picture : doc.pictures)
        if (picture.image != nullptr && onPage(picture.line))
            painter.DrawImage(x, lineY(picture.line), *picture.image, 0xFF808080);
    if (paintCard)
        for (const THelpCard& card : doc.cards)
            if (card.card != 0 && onPage(card.line))
                paintCard(painter, card.card, x + 2, lineY(card.line) + 3);
    painter.SetFont(kHelpMainFont);
    for (const THelpString& line : doc.lines) {
        if (line.page != page) continue;
        for (const THelpWord& word : line.words) {
            if (word.text.empty()) continue;
            std::uint32_t colour = word.colour;
            // Link words ignore their own colour: the hot link gets the highlight colour and other
            // links the link colour.
            if (word.link != 0) colour = word.link == book.HotLink() ? kHelpHotLinkColour : kHelpLinkColour;
            painter.TextOut(x + line.leftIndent + word.xStart, y + line.y, colour, word.text, taLeft);
        }
    }
    painter.RestoreClipping();
}

void PaintHelpBook(TDXPainter8& painter, const THelpBook& book, int x, int y,
                   const THelpCardPainter& paintCard) {
    const THelpInfo& doc = book.Document();
    const int page = book.Page();
    const auto title = [&](int number) {
        // The page number appears only for documents of more than one page.
        return doc.pages > 1 ? doc.title + ", ^page^ " + std::to_string(number) : doc.title;
    };
    painter.OverrideClipping();
    painter.SetClipping({1, 1, 1023, 768});
    painter.SetFont(kHelpMainFont);
    painter.TextOut(x + 100, y - 2, 0xFF550000, title(page), taLeft);
    painter.FillRect(x + 100, y + 18, x + 200, y + 19, 0x30000000);
    // The right-hand title shows only when a page follows the one shown.
    if (page < doc.pages) {
        painter.TextOut(x + 815, y - 2, 0xFF550000, title(page + 1), taRight);
        painter.FillRect(x + 715, y + 18, x + 815, y + 19, 0x30000000);
    }
    // These are the same offsets LinkAt uses for its hit tests.
    PaintHelpPage(painter, book, page, x + 107, y + 30, paintCard);
    PaintHelpPage(painter, book, page + 1, x + 490, y + 30, paintCard);
    painter.RestoreClipping();
    painter.RestoreClipping();
}

// ---- the card description window ----

TCardDescriptionText LayOutCardDescription(std::string_view translated) {
    TCardDescriptionText out;
    std::size_t start = 0;
    // At most 10 lines are kept, and text after the tenth "~" is dropped. Text without "~", or
    // empty text, gives one line.
    while (out.lines.size() < 10) {
        const std::size_t cut = translated.find('~', start);
        // When no "~" is left, npos as the length takes the rest of the text.
        out.lines.emplace_back(translated.substr(start, cut == std::string_view::npos ? cut : cut - start));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    const int n = static_cast<int>(out.lines.size()) - 1;
    // n is the number of lines less one. One line gives 112 / 3 = 37, four lines give (112 − 54) /
    // 6 = 9, and ten lines give (112 − 162) / 12 = −4 with integer division.
    out.gap = (112 - 18 * n) / (n + 3);
    return out;
}

} // namespace dm
