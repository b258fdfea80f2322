// The help book: reads a help file written in the help markup (coloured words,
// links to other help files, pictures, painted cards), lays it out into lines
// and pages of the two-page book, keeps the reading history, turns pages,
// finds the link under the mouse and paints the book. The card description
// window's text layout lives here too. The model has no threads and no locks:
// the help scene owns one book and uses it under its own lock from its event
// handlers and its drawer. Files, word widths and pictures come through
// THelpServices, so tests lay out pages without a game window. Relies on
// platform/Files, the painter and its fonts (engine2/Painter8) and engineTools
// (pictures).
#pragma once

#include "duel/CardCatalogue.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

class TDXPainter8;
class TDxManagedTexture;

inline constexpr int kHelpPageWidth = 326;       // a page's width, and a line's right edge
inline constexpr int kHelpLineStep = 21;         // pixels from one line to the next
inline constexpr int kHelpFirstPageBottom = 461; // the lowest line y on page 1
inline constexpr int kHelpPageBottom = 440;      // the lowest line y on later pages
inline constexpr int kHelpWordGap = 9;           // pixels between words
inline constexpr int kHelpJustifyFrom = 276;     // a line ending beyond this is always justified
inline constexpr int kHelpCardIndent = 100;      // the indent beside a painted card
inline constexpr int kHelpCardLines = 5;         // the lines a painted card indents
inline constexpr int kHelpMaxLines = 1024;       // lines of a file read at most
inline constexpr int kHelpMaxWords = 32;         // words of a line at most
inline constexpr int kHelpMaxPictures = 1024;    // pictures of a file at most
inline constexpr int kHelpMaxCards = 1023;       // painted cards of a file at most
inline constexpr int kHelpMaxLinks = 127;        // links of a file at most (numbered from 1)
inline constexpr int kHelpMaxName = 64;          // characters of a title or link target
inline constexpr int kHelpMaxHistory = 1024;     // files the history remembers
inline constexpr std::uint32_t kHelpTextColour = 0xDD000000;
inline constexpr std::uint32_t kHelpLinkColour = 0xFF000060;
inline constexpr std::uint32_t kHelpHotLinkColour = 0xFF3030FF;
inline constexpr int kHelpMainFont = 1; // the painter's font slot of the main font
inline constexpr std::string_view kHelpIndexFile = "help\\index.hlp";

// One word of a line (`tHelpWord`).
struct THelpWord {
    std::string text;
    std::int32_t link = 0; // link number, 0 for none
    std::uint32_t colour = kHelpTextColour;
    std::int32_t xStart = 0, xEnd = 0; // pixels from the line's left indent
};

// One text line (`tHelpString`).
struct THelpString {
    std::int32_t leftIndent = 0;
    std::int32_t rightEdge = kHelpPageWidth;
    std::vector<THelpWord> words; // at least one, at most 32
    bool centred = false;
    bool justified = true;
    std::int32_t page = 1;
    std::int32_t y = 0; // pixels from the top of its page
};

// A picture drawn at the left edge of a page, at the top of a line.
struct THelpPicture {
    std::string name;
    TDxManagedTexture* image = nullptr;
    std::int32_t line = 0; // 0-based line index
};

// A card painted at the left edge of a page, at the top of a line.
struct THelpCard {
    CardId card = 0;
    std::int32_t line = 0; // 0-based line index
};

// A laid-out help file (`tHelpInfo`).
struct THelpInfo {
    std::string fileName;
    std::string title;
    std::vector<THelpPicture> pictures;
    std::vector<THelpCard> cards;
    std::vector<std::string> links{std::string()}; // entry 0 stands for "no link"
    std::vector<THelpString> lines;
    std::int32_t pages = 1;
};

// What the help book takes from the rest of the game.
struct THelpServices {
    // The bytes of a game file; std::nullopt when it does not exist.
    std::function<std::optional<std::string>(std::string_view)> readFile;
    // A word's width in the main font.
    std::function<int(std::string_view)> textWidth;
    // A picture for a page; nullptr when it cannot be loaded.
    std::function<TDxManagedTexture*(std::string_view)> loadPicture;
};

// The services of the running game: files through the two roots, widths in the
// painter's main font, pictures loaded once each into the texture manager (a
// picture that fails to load is logged and left out).
THelpServices GameHelpServices(TDXPainter8& painter);

// Lays out the lines of a help file (the title line already taken off).
THelpInfo LayOutHelpText(std::string_view fileName, std::string_view title,
                         const std::vector<std::string>& lines, const THelpServices& services);

// The help book: the open document, the history, the page shown and the link under the mouse.
class THelpBook {
public:
    explicit THelpBook(THelpServices services);

    // Opens a file on its first page and appends it to the history; false (and
    // nothing changes) when the file does not exist.
    bool LoadHelpFile(std::string_view fileName);
    // Empties the history and opens a file, as the main menu does.
    bool Open(std::string_view fileName);
    // Reads the open file again on the same page; the history does not grow.
    void Reload();

    // "Index": opens the index.
    void Index();
    // "Back": reopens the file before the open one; false with fewer than two in the history.
    bool Back();
    // "Prev" and "Next": two pages back or on.
    void PreviousPages();
    void NextPages();
    // A key pressed in the help window (a virtual-key code): turns pages while the
    // matching button shows; true for Escape, which closes the window.
    bool KeyDown(int key);

    // Whether the "Index", "Prev" and "Next" buttons show.
    bool IndexVisible() const;
    bool PreviousVisible() const;
    bool NextVisible() const;

    // The link at a point relative to the picture control's top-left corner (0: none).
    int LinkAt(int x, int y) const;
    // The mouse moved to a point relative to the picture control: the link under it
    // changes; true when the hand cursor should show.
    bool MouseMoved(int x, int y);
    // A mouse button went down: follows the link under the mouse, and re-reads the
    // open file for the left button.
    void MouseButton(bool left);

    const THelpInfo& Document() const { return document_; }
    const std::vector<std::string>& History() const { return history_; }
    int Page() const { return page_; }
    int HotLink() const { return hotLink_; }

private:
    std::optional<THelpInfo> Read(std::string_view fileName) const;
    int LinkOnPage(int page, int x, int y) const;

    THelpServices services_;
    THelpInfo document_;
    std::vector<std::string> history_;
    int page_ = 1;
    int hotLink_ = 0;
};

// Draws a card on a help page at (x, y) (the game's card painting).
using THelpCardPainter = std::function<void(TDXPainter8& painter, CardId card, int x, int y)>;

// Paints the book with the picture control at (x, y): titles, the page shown and the next one.
void PaintHelpBook(TDXPainter8& painter, const THelpBook& book, int x, int y,
                   const THelpCardPainter& paintCard);
// Paints one page of the document with its top-left corner at (x, y).
void PaintHelpPage(TDXPainter8& painter, const THelpBook& book, int page, int x, int y,
                   const THelpCardPainter& paintCard);

// The card description window's text: a translated description cut at "~".
struct TCardDescriptionText {
    std::vector<std::string> lines; // at most 10
    int gap = 0;                    // pixels added around each line
};
TCardDescriptionText LayOutCardDescription(std::string_view translated);

} // namespace dm
