// The help book on small markup files: line breaking, justification, centring,
// tags, pictures and cards beside lines, page breaks, the history, page turning,
// the link hit test and the book's painting. Words are ten pixels a character
// here, so every position can be worked out by hand.
#include "screens/Help.h"

#include "engine2/Engine2Support.h"
#include "engine2/Painter8.h"

#include <gtest/gtest.h>
#include <map>

namespace dm::test {
namespace {

// Files held in memory and a texture manager for pictures of any size.
class HelpFixture : public ::testing::Test {
protected:
    // Frees, through the same manager, every texture that AddPicture allocated.
    ~HelpFixture() override {
        for (auto& [name, image] : pictures) env.manager.FreeImage(image);
    }

    // Builds the callbacks a THelpBook reads through. Files and pictures are looked up in the two
    // maps at call time, so entries added after the book is built are still seen.
    THelpServices Services() {
        THelpServices s;
        // An unknown name gives std::nullopt, which LoadHelpFile answers with false, as the
        // missing-file cases below show.
        s.readFile = [this](std::string_view name) -> std::optional<std::string> {
            const auto found = files.find(std::string(name));
            if (found == files.end()) return std::nullopt;
            return found->second;
        };
        // Ten pixels a character with no widths per letter: "aaa" is 30 wide, and the gap between
        // words works out to 9 pixels in the positions checked below.
        s.textWidth = [](std::string_view word) { return 10 * static_cast<int>(word.size()); };
        // A name not in the map yields nullptr, the case the layout treats as a picture that does
        // not load.
        s.loadPicture = [this](std::string_view name) -> TDxManagedTexture* {
            const auto found = pictures.find(std::string(name));
            return found == pictures.end() ? nullptr : found->second;
        };
        return s;
    }
    // The texture is kept under its name so loadPicture can hand it out and the destructor can
    // free it.
    void AddPicture(const std::string& name, int width, int height) {
        pictures[name] = env.manager.AllocImage(width, height, name, 0, pfARGB);
    }
    // Lays out a file made of a title and these lines.
    THelpInfo Lay(const std::string& body) {
        // The title line is put in front, so the body's first line is doc.lines[0]; each call
        // overwrites the same file.
        files["t.hlp"] = "Title\n" + body;
        THelpBook book(Services());
        // EXPECT rather than ASSERT: a failed load is reported, and the book's document is still
        // returned.
        EXPECT_TRUE(book.LoadHelpFile("t.hlp"));
        // The return type is a value, so the document is copied out before the local book goes
        // away.
        return book.Document();
    }
    static std::vector<std::string> Texts(const THelpString& line) {
        std::vector<std::string> out;
        for (const THelpWord& w : line.words) out.push_back(w.text);
        return out;
    }
    // A one-word line never counts, having no gap to spread; otherwise the last word must end
    // exactly on the right edge once the indent is added.
    static bool Justified(const THelpString& line) {
        return line.words.size() > 1 && line.leftIndent + line.words.back().xEnd == line.rightEdge;
    }

    TTextureEnv env;
    std::map<std::string, std::string> files;
    std::map<std::string, TDxManagedTexture*> pictures;
};

TEST_F(HelpFixture, WordsAreMeasuredAndSpreadToTheRightEdge) {
    // The second line makes the first one followed by a plain line, which is what lets it be
    // justified.
    const THelpInfo doc = Lay("aaa bb cccc\nnext");
    ASSERT_EQ(doc.lines.size(), 2u);
    const THelpString& line = doc.lines[0];
    EXPECT_EQ(Texts(line), (std::vector<std::string>{"aaa", "bb", "cccc"}));
    // Unjustified ends 30, 59, 108; the spare 218 pixels go 109 to the second word and 218 to the third.
    const int starts[] = {0, 39 + 109, 68 + 218};
    const int ends[] = {30, 59 + 109, 108 + 218};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(line.words[k].xStart, starts[k]) << k;
        EXPECT_EQ(line.words[k].xEnd, ends[k]) << k;
    }
    // 326 is the right edge that the spare pixels are measured against.
    EXPECT_EQ(line.rightEdge, 326);
    // Spare pixels that do not divide evenly are truncated for each word.
    const THelpInfo oddDoc = Lay("a b c d\nx");
    // Here the unjustified ends are 10, 29, 48 and 67, so 259 spare pixels go over three gaps:
    // word k moves by k * 259 / 3, giving 86, 172 and 259.
    const THelpString& odd = oddDoc.lines[0];
    EXPECT_EQ(odd.words[1].xStart, 19 + 259 / 3);
    EXPECT_EQ(odd.words[2].xStart, 38 + 2 * 259 / 3);
    // The last word takes all 259 pixels, so it ends on the edge despite the truncation.
    EXPECT_EQ(odd.words[3].xEnd, 326);
}

TEST_F(HelpFixture, JustificationFollowsTheNextLineAndTheWidth) {
    // Words start at 0, 109 and 218, so the last word's length fixes the end: 9, 6 and 5
    // characters give 308, 278 and 268.
    const std::string longLine = "xxxxxxxxxx xxxxxxxxxx xxxxxxxxx"; // ends at 308, beyond 276
    const std::string wideLine = "xxxxxxxxxx xxxxxxxxxx xxxxxx";    // ends at 278
    const std::string edgeLine = "xxxxxxxxxx xxxxxxxxxx xxxxx";     // ends at 268
    struct TCase {
        std::string text;
        bool justified;
        const char* why;
    };
    // Lines follow in order, so each case's justification depends on the case after it; the rows
    // cover a plain, blank or indented next line and the width threshold of 276.
    const TCase cases[] = {
        {"aa bb", true, "followed by a plain line"},
        {"cc dd", false, "followed by a blank line"},
        {"", false, "blank"},
        {"ee ff", false, "followed by an indented line"},
        {"  gg hh", true, "indented itself, followed by a plain line"},
        {"<br>ii jj", false, "br"},
        {longLine, true, "ends beyond 276 before a blank line"},
        {"", false, "blank"},
        {wideLine, true, "ends at 278 before an indented line"},
        {" " + edgeLine, false, "ends at 268 before a blank line"},
        {"", false, "blank"},
        {"kk ll", false, "the last line"},
    };
    std::string body;
    // Every case ends with a newline; a final newline adds no line, so there is one line per case.
    for (const TCase& c : cases) body += c.text + "\n";
    const THelpInfo doc = Lay(body);
    ASSERT_EQ(doc.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Justified(doc.lines[i]), cases[i].justified) << i << ": " << cases[i].why;
    // Two leading spaces give the indent of 20, and justification then stops at 326 - 20 = 306.
    EXPECT_EQ(doc.lines[4].leftIndent, 20) << "ten pixels a leading space";
    EXPECT_EQ(doc.lines[4].words.back().xEnd, 306);
    // The br line carries its own unjustified flag, not only a result from the helper.
    EXPECT_FALSE(doc.lines[5].justified);
    // A blank line still holds one word, whose text is empty.
    EXPECT_EQ(doc.lines[2].words.size(), 1u);
    EXPECT_EQ(doc.lines[2].words[0].text, "");
}

TEST_F(HelpFixture, LinesEndingTheFileAndEmptyLastLines) {
    // An empty last line stays empty and counts as a line that begins with a space.
    THelpInfo doc = Lay("aa bb\n\n");
    ASSERT_EQ(doc.lines.size(), 2u);
    // "aa bb" is followed by that empty line and ends at 59, short of the threshold, so it stays
    // unjustified.
    EXPECT_FALSE(Justified(doc.lines[0]));
    EXPECT_EQ(doc.lines[1].words[0].text, "");
    // Carriage returns are dropped and a final newline adds no line.
    doc = Lay("aa bb\r\ncc dd\r\n");
    ASSERT_EQ(doc.lines.size(), 2u);
    // With the carriage returns gone, "cc dd" is a plain line and "aa bb" is justified to it.
    EXPECT_TRUE(Justified(doc.lines[0]));
    EXPECT_EQ(Texts(doc.lines[1]), (std::vector<std::string>{"cc", "dd"}));
    // Trailing spaces, and runs of spaces between words, make no words.
    doc = Lay("aa   bb   \nx");
    EXPECT_EQ(Texts(doc.lines[0]), (std::vector<std::string>{"aa", "bb"}));
    // "bb" is 20 wide, so starting at 306 puts its end on the edge; the trailing spaces gave no
    // word to justify against.
    EXPECT_EQ(doc.lines[0].words[1].xStart + doc.lines[0].leftIndent, 326 - 20);
    // The title is cut to 64 characters; a file of only a title has one page and no lines.
    files["long.hlp"] = std::string(80, 'T');
    THelpBook book(Services());
    ASSERT_TRUE(book.LoadHelpFile("long.hlp"));
    EXPECT_EQ(book.Document().title, std::string(64, 'T'));
    EXPECT_TRUE(book.Document().lines.empty());
    EXPECT_EQ(book.Document().pages, 1);
    // Words past the 32nd of a line are left out.
    std::string many;
    for (int i = 0; i < 40; ++i) many += "w ";
    EXPECT_EQ(Lay(many).lines[0].words.size(), 32u);
}

TEST_F(HelpFixture, CentredAndBreakLines) {
    // "<br>" alone makes a break line. Leading spaces after "<CENTER>" give no indent, and the tag
    // is matched whatever its case.
    const THelpInfo doc = Lay("<center>word\n<br>\n<CENTER>  two  words\nnext");
    const THelpString& centred = doc.lines[0];
    EXPECT_TRUE(centred.centred);
    EXPECT_EQ(Texts(centred), std::vector<std::string>{"word"});
    // "word" is 40 wide: (326 - 40) / 2 = 143 on the left, and 143 + 40 = 183 on the right.
    EXPECT_EQ(centred.leftIndent, 143);
    EXPECT_EQ(centred.rightEdge, 183);
    const THelpString& br = doc.lines[1];
    EXPECT_FALSE(br.justified);
    ASSERT_EQ(br.words.size(), 1u);
    EXPECT_EQ(br.words[0].text, "");
    // A centred line of two words is centred as a whole and never justified.
    const THelpString& two = doc.lines[2];
    EXPECT_EQ(Texts(two), (std::vector<std::string>{"two", "words"}));
    // "two" is 30 wide and "words" starts after the 9-pixel gap, so the pair spans 89 pixels,
    // giving an indent of 118 and a right edge of 208.
    EXPECT_EQ(two.words[1].xStart, 39);
    EXPECT_EQ(two.leftIndent, (326 - 89) / 2);
    EXPECT_EQ(two.rightEdge, 326 - (326 - 89) / 2);
}

TEST_F(HelpFixture, ColoursAndLinksCarryAcrossWordsAndLines) {
    // Colours are eight hex digits read with the first digit highest; an empty link name ends the
    // current link.
    const THelpInfo doc = Lay("<color=ffff0000>red <link=\"go.hlp\">go <link=\"\">back\n"
                              "still red<color=FF00FF00>green <link=\"Help\\Two Words.hlp\">one\n"
                              "two <color=zz0000g1>x\n"
                              "<link=\"" +
                              std::string(70, 'L') + "\">y");
    const THelpString& first = doc.lines[0];
    EXPECT_EQ(Texts(first), (std::vector<std::string>{"red", "go", "back"}));
    for (const THelpWord& w : first.words) EXPECT_EQ(w.colour, 0xFFFF0000u) << w.text;
    // Link 0 means no link; links are numbered from 1 in the order they appear, and doc.links is
    // indexed by that number.
    EXPECT_EQ(first.words[0].link, 0);
    EXPECT_EQ(first.words[1].link, 1);
    EXPECT_EQ(first.words[2].link, 0);
    EXPECT_EQ(doc.links[1], "go.hlp");

    const THelpString& second = doc.lines[1];
    EXPECT_EQ(Texts(second), (std::vector<std::string>{"still", "red", "green", "one"}));
    EXPECT_EQ(second.words[1].colour, 0xFFFF0000u) << "the colour carries over from the line above";
    EXPECT_EQ(second.words[2].colour, 0xFF00FF00u) << "a tag glued to a word starts a new word";
    EXPECT_EQ(second.words[3].link, 2);
    EXPECT_EQ(doc.links[2], "Help\\Two Words.hlp") << "a link name keeps its case and spaces";

    const THelpString& third = doc.lines[2];
    EXPECT_EQ(third.words[0].link, 2) << "the link carries over to the next line";
    // "zz0000g1" reads as 0x00000001, since the two z's and the g count as zero.
    EXPECT_EQ(third.words[1].colour, 0x00000001u) << "characters that are not hex digits count as 0";
    // The 70-character link name is cut to 64.
    EXPECT_EQ(doc.links[3], std::string(64, 'L'));
    // The colour tag in front of "red" takes no width.
    EXPECT_EQ(doc.lines[0].words[0].xStart, 0);
}

TEST_F(HelpFixture, UnknownTagsAndStrayBrackets) {
    const THelpInfo doc = Lay("a <b c\n<bogus>d <center><color=ff0000ff>e\nf<g");
    EXPECT_EQ(Texts(doc.lines[0]), (std::vector<std::string>{"a", "<b", "c"})) << "no '>' : plain text";
    EXPECT_EQ(Texts(doc.lines[1]), (std::vector<std::string>{"d", "e"}));
    EXPECT_TRUE(doc.lines[1].centred) << "a tag may follow another word";
    EXPECT_EQ(doc.lines[1].words[1].colour, 0xFF0000FFu);
    EXPECT_EQ(doc.lines[1].words[0].colour, kHelpTextColour);
    // A '<' inside a word starts a new word even with no closing '>'.
    EXPECT_EQ(Texts(doc.lines[2]), (std::vector<std::string>{"f", "<g"}));
}

TEST_F(HelpFixture, PicturesAndCardsPushLinesIn) {
    // Pictures of 40 by 50 and 30 by 22 pixels; here the indent is the width plus 10.
    AddPicture("pic50", 40, 50);
    AddPicture("pic22", 30, 22);
    const THelpInfo doc = Lay("<image=pic50>one\ntwo\n  three\nfour\n"
                              "<image=missing>five\n<cardimage=12>six\n7\n8\n9\n10\n11\n<image=pic22>12\n13");
    const int indents[] = {50, 50, 70, 0, 0, 100, 100, 100, 100, 100, 0, 40, 0};
    ASSERT_EQ(doc.lines.size(), std::size(indents));
    for (std::size_t i = 0; i < std::size(indents); ++i) EXPECT_EQ(doc.lines[i].leftIndent, indents[i]) << i;
    ASSERT_EQ(doc.pictures.size(), 2u) << "a picture that does not load is left out";
    EXPECT_EQ(doc.pictures[0].name, "pic50");
    EXPECT_EQ(doc.pictures[0].line, 0);
    // Each picture and card records the line it was tagged on, counted from the first body line.
    EXPECT_EQ(doc.pictures[1].line, 11);
    ASSERT_EQ(doc.cards.size(), 1u);
    EXPECT_EQ(doc.cards[0].card, 12);
    EXPECT_EQ(doc.cards[0].line, 5);
    EXPECT_EQ(Texts(doc.lines[0]), std::vector<std::string>{"one"});
    // The indent narrows the line: justification stops at the right edge.
    EXPECT_EQ(Lay("<image=pic50>aa bb\ncc").lines[0].words[1].xEnd + 50, 326);
}

TEST_F(HelpFixture, PagesBreakAt461ThenAt440AndBlankLinesNeverOpenOne) {
    std::string body;
    // Fifty lines of one word each, 21 pixels apart.
    for (int i = 1; i <= 50; ++i) body += "line" + std::to_string(i) + "\n";
    THelpInfo doc = Lay(body);
    struct TCase {
        std::size_t line;
        int page, y;
    };
    // The first page takes lines at y 0 to 441, which is 22 lines since 462 would pass 461. Later
    // pages stop at 420, which is 21 lines since 441 would pass 440.
    const TCase cases[] = {{0, 1, 0}, {21, 1, 441}, {22, 2, 0}, {42, 2, 420}, {43, 3, 0}, {49, 3, 126}};
    for (const TCase& c : cases) {
        EXPECT_EQ(doc.lines[c.line].page, c.page) << c.line;
        EXPECT_EQ(doc.lines[c.line].y, c.y) << c.line;
    }
    // 22 + 21 lines fill two pages, and the last seven go on the third.
    EXPECT_EQ(doc.pages, 3);

    body.clear();
    // Twenty-two lines fill page 1, then three blank lines and a word follow.
    for (int i = 1; i <= 22; ++i) body += "line\n";
    body += "\n\n\nafter blanks\n";
    doc = Lay(body);
    for (std::size_t i = 22; i < 25; ++i) {
        EXPECT_EQ(doc.lines[i].page, 1) << i;
        // The blanks stay on page 1 at 462, 483 and 504, past the limit; only the next line that
        // is not blank opens page 2.
        EXPECT_EQ(doc.lines[i].y, 441 + 21 * static_cast<int>(i - 21)) << i;
    }
    EXPECT_EQ(doc.lines[25].page, 2);
    EXPECT_EQ(doc.lines[25].y, 0);
    EXPECT_EQ(doc.pages, 2);
}

// A book of three pages whose first page links to two files.
class HelpBookFixture : public HelpFixture {
protected:
    HelpBookFixture() {
        std::string body =
            "Links\n<link=\"b.hlp\">to page b<link=\"\"> then <link=\"missing.hlp\">nowhere<link=\"\">\n";
        // The first line holds two links, to b.hlp (1) and missing.hlp (2), each ended by an empty
        // link; with 60 fillers the file has 61 lines on pages 1 to 3.
        for (int i = 0; i < 60; ++i) body += "filler\n";
        // The index has one line, so one page.
        files["help\\index.hlp"] = "Index\n<link=\"a.hlp\">a\n";
        files["a.hlp"] = body;
        files["b.hlp"] = "B\nthe end\n";
    }
    // The base members exist before this one, so Services can capture this; the files added in the
    // constructor body are read only when a load runs.
    THelpBook book{Services()};
};

TEST_F(HelpBookFixture, PagesTurnTwoAtATimeAndButtonsFollow) {
    // Pages are shown in pairs, so page 1 of 3 has no previous pair.
    ASSERT_TRUE(book.Open("a.hlp"));
    EXPECT_EQ(book.Document().pages, 3);
    EXPECT_TRUE(book.IndexVisible());
    EXPECT_FALSE(book.PreviousVisible());
    EXPECT_TRUE(book.NextVisible());
    // From the pair 1 and 2, the next pair starts at page 3, the last.
    book.NextPages();
    EXPECT_EQ(book.Page(), 3);
    EXPECT_FALSE(book.NextVisible());
    EXPECT_TRUE(book.PreviousVisible());
    book.PreviousPages();
    EXPECT_EQ(book.Page(), 1);

    struct TCase {
        int key;
        int page;
        bool closes;
    };
    // Each key shows either the pair from page 3 or the pair from page 1, and a forward key at 3
    // stays at 3. Only 27 returns true, asking for the book to close, and 65 changes nothing.
    const TCase keys[] = {{33, 1, false},  {34, 3, false}, {39, 3, false},  {37, 1, false}, {102, 3, false},
                          {105, 1, false}, {99, 3, false}, {100, 1, false}, {65, 1, false}, {27, 1, true}};
    for (const TCase& c : keys) {
        EXPECT_EQ(book.KeyDown(c.key), c.closes) << c.key;
        EXPECT_EQ(book.Page(), c.page) << c.key;
    }
    // On the index file itself the index button is hidden, and its one page leaves no next pair.
    ASSERT_TRUE(book.LoadHelpFile("help\\index.hlp"));
    EXPECT_FALSE(book.IndexVisible());
    EXPECT_FALSE(book.NextVisible());
}

TEST_F(HelpBookFixture, HistoryBackAndIndex) {
    // A failed Open leaves the history empty.
    EXPECT_FALSE(book.Open("missing.hlp"));
    EXPECT_TRUE(book.History().empty());
    ASSERT_TRUE(book.Open("a.hlp"));
    // Back needs at least two entries; with one it returns false and keeps the file.
    EXPECT_FALSE(book.Back()) << "one file in the history";
    EXPECT_EQ(book.Document().fileName, "a.hlp");
    EXPECT_FALSE(book.LoadHelpFile("missing.hlp"));
    EXPECT_EQ(book.Document().fileName, "a.hlp") << "a missing file changes nothing";
    book.NextPages();
    // Index loads help\index.hlp, adds it to the history and starts at page 1 even though page 3
    // was shown.
    book.Index();
    EXPECT_EQ(book.Document().fileName, "help\\index.hlp");
    EXPECT_EQ(book.Page(), 1);
    ASSERT_TRUE(book.LoadHelpFile("b.hlp"));
    EXPECT_EQ(book.History(), (std::vector<std::string>{"a.hlp", "help\\index.hlp", "b.hlp"}));
    // Back drops the last entry and shows the one before it.
    EXPECT_TRUE(book.Back());
    EXPECT_EQ(book.Document().fileName, "help\\index.hlp");
    EXPECT_EQ(book.History(), (std::vector<std::string>{"a.hlp", "help\\index.hlp"}));
    EXPECT_TRUE(book.Back());
    EXPECT_EQ(book.Document().fileName, "a.hlp");
    EXPECT_EQ(book.History(), std::vector<std::string>{"a.hlp"});
    // Open empties the history before adding its file.
    ASSERT_TRUE(book.Open("b.hlp"));
    EXPECT_EQ(book.History(), std::vector<std::string>{"b.hlp"}) << "opening empties the history";
    // Alternating the two files makes every load a new entry, since reading the open file again
    // adds nothing; the size stops at kHelpMaxHistory and the newest load is last.
    for (int i = 0; i < kHelpMaxHistory + 5; ++i) book.LoadHelpFile(i % 2 == 0 ? "a.hlp" : "b.hlp");
    EXPECT_EQ(book.History().size(), static_cast<std::size_t>(kHelpMaxHistory));
    EXPECT_EQ(book.History().back(), "a.hlp");
}

TEST_F(HelpBookFixture, LinksUnderTheMouseAndFollowingThem) {
    ASSERT_TRUE(book.Open("a.hlp"));
    const THelpString line = book.Document().lines[0]; // a copy: the document is replaced below
    ASSERT_EQ(Texts(line), (std::vector<std::string>{"to", "page", "b", "then", "nowhere"}));
    const THelpWord page = line.words[1];
    const THelpWord b = line.words[2];
    const THelpWord then = line.words[3];
    // The left page's text starts at x 107 and y 30; one pixel below the line's own y lands inside
    // its 22-pixel row.
    const int top = 30 + line.y + 1;
    struct TCase {
        int x, y, link;
        const char* where;
    };
    // A link's hit area runs from 2 pixels before its first word to 2 past its last, covering the
    // gaps between its words; x 107 and y 30 themselves are outside.
    const TCase cases[] = {
        {107 + page.xStart + 5, top, 1, "on a linked word"},
        {107 + b.xStart - 5, top, 1, "in the gap between two words of one link"},
        {107 + b.xEnd + 2, top, 1, "two pixels past the link's end"},
        {107 + b.xEnd + 3, top, 0, "three pixels past it"},
        {107 + then.xStart + 5, top, 0, "on an unlinked word"},
        {107 + line.words[4].xStart - 2, top, 2, "two pixels before a link's start"},
        {107 + page.xStart + 5, 30 + 22 + 1, 0, "below the line's 22 pixels"},
        {107 + page.xStart + 5, 30, 0, "above the text area"},
        {107 + 1, top, 1, "the first word's left edge"},
        {107, top, 0, "the left page's edge is outside"},
    };
    for (const TCase& c : cases) EXPECT_EQ(book.LinkAt(c.x, c.y), c.link) << c.where;
    // MouseMoved is false at (5, 5), where no link lies, and true on moving onto link 1, which
    // becomes the hot link.
    EXPECT_FALSE(book.MouseMoved(5, 5));
    EXPECT_TRUE(book.MouseMoved(107 + page.xStart + 5, top));
    EXPECT_EQ(book.HotLink(), 1);

    // Pressing on the hot link loads b.hlp, adds it to the history and clears the hot link.
    book.MouseButton(true);
    EXPECT_EQ(book.Document().fileName, "b.hlp");
    EXPECT_EQ(book.History(), (std::vector<std::string>{"a.hlp", "b.hlp"})) << "re-reading adds nothing";
    EXPECT_EQ(book.HotLink(), 0);

    // A link to a missing file does nothing; a left click re-reads the open file on its page.
    ASSERT_TRUE(book.Open("a.hlp"));
    // Page 1, then 3, back to 1 and to 3 again, so the reload below happens on page 3.
    book.NextPages();
    book.PreviousPages();
    book.NextPages();
    // A 62nd line, to show that the file is read again.
    files["a.hlp"] += "more\n";
    book.MouseMoved(107 + line.words[4].xStart + 3, top); // on page 3 there is no such link
    EXPECT_EQ(book.HotLink(), 0);
    // With no hot link, the press re-reads a.hlp and keeps page 3.
    book.MouseButton(true);
    EXPECT_EQ(book.Page(), 3);
    EXPECT_EQ(book.Document().lines.size(), 62u) << "the file was read again";
    book.PreviousPages();
    // Back on page 1, the point lies on the link to missing.hlp.
    book.MouseMoved(107 + line.words[4].xStart + 3, top);
    EXPECT_EQ(book.HotLink(), 2);
    // Following the link to a missing file leaves the file and the history as they were, and the
    // hot link is still cleared.
    book.MouseButton(false);
    EXPECT_EQ(book.Document().fileName, "a.hlp");
    EXPECT_EQ(book.History().size(), 1u);
    EXPECT_EQ(book.HotLink(), 0);
}

TEST_F(HelpBookFixture, TheRightPageIsSearchedToo) {
    files["two.hlp"] = "Two\n";
    // Twenty-two lines fill page 1, so the linked line is the first of page 2, the right page.
    for (int i = 0; i < 22; ++i) files["two.hlp"] += "x\n";
    files["two.hlp"] += "<link=\"b.hlp\">right\n";
    ASSERT_TRUE(book.Open("two.hlp"));
    const THelpString& line = book.Document().lines[22];
    ASSERT_EQ(line.page, 2);
    // The right page's text starts at x 491, so its first word is hit there and x 490 is outside.
    EXPECT_EQ(book.LinkAt(491 + line.words[0].xStart, 31), 1);
    EXPECT_EQ(book.LinkAt(490, 31), 0);
    EXPECT_EQ(book.LinkAt(108, 31), 0) << "the left page's first line holds no link";
}

TEST(CardDescription, LinesAndGap) {
    struct TCase {
        std::string text;
        std::size_t lines;
        int gap;
    };
    // '~' breaks the text into lines; "a~~b" keeps an empty middle line, and at most 10 lines are
    // kept.
    const TCase cases[] = {
        {"one", 1, 37},
        {"a~b~c~d~e", 5, 5},
        {"a~~b", 3, 15},
        {"1~2~3~4~5~6~7~8~9~10~11~12", 10, -4}, // the gap counts the lines kept
    };
    for (const TCase& c : cases) {
        const TCardDescriptionText text = LayOutCardDescription(c.text);
        EXPECT_EQ(text.lines.size(), c.lines) << c.text;
        EXPECT_EQ(text.gap, c.gap) << c.text;
    }
    EXPECT_EQ(LayOutCardDescription("a~~b").lines[1], "");
    EXPECT_EQ(LayOutCardDescription("a~b~c~d~e").lines.back(), "e");
}

} // namespace
} // namespace dm::test
