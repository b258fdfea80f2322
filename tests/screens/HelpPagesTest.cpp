// The shipped help: every page reached from the contents (and the page the duel
// opens) is read from the build's data root and laid out with the game's main
// font; every link must lead to a page, every picture must load, every painted
// card must exist, every line must fit its page, and every card of the catalogue
// must be listed.
#include "engine2/DirectText.h"
#include "engine2/Engine2Support.h"
#include "engine2/engineTools.h"
#include "platform/Files.h"
#include "screens/Help.h"

#include <deque>
#include <gtest/gtest.h>
#include <set>

namespace dm::test {
namespace {

// Gives each page one spelling for the seen set, so the same page reached under two spellings is
// checked once: "Help/Cards/Fire.hlp" becomes "help\cards\fire.hlp".
std::string Key(std::string_view gamePath) {
    std::string key(gamePath);
    for (char& c : key) c = static_cast<char>(c == '/' ? '\\' : std::tolower(static_cast<unsigned char>(c)));
    return key;
}

TEST(ShippedHelp, EveryLinkPictureAndCardOfEveryPageExists) {
    SetRoots({BuildPath("data"), TempDir() / "user"});
    TTextureEnv env;
    TFontTable fonts(env.manager);
    const int soft = LoadSoftFontBytes(ReadBytes(BuildPath("data/fonts/vyrean16.fnt")), "vyrean16");
    // A zero from LoadSoftFontBytes means the font bytes did not load, so PrepareFont is skipped
    // and the assertion below stops the test.
    const int font = soft == 0 ? 0 : fonts.PrepareFont(soft);
    ASSERT_NE(font, 0);
    const TTextSettings settings;

    std::vector<std::string> badPictures;
    THelpServices services;
    // Returning nullopt for a name FindGameFile cannot resolve makes LoadHelpFile fail, which the
    // loop reports together with the page that linked it.
    services.readFile = [](std::string_view name) -> std::optional<std::string> {
        const auto path = FindGameFile(name);
        if (!path) return std::nullopt;
        const std::vector<std::uint8_t> bytes = ReadWholeFile(*path);
        return std::string(bytes.begin(), bytes.end());
    };
    services.textWidth = [&](std::string_view word) { return fonts.TextWidth(word, font, settings); };
    // A picture that throws is recorded and replaced by null, so layout goes on and the page's
    // assertion can list the error.
    services.loadPicture = [&](std::string_view name) -> TDxManagedTexture* {
        try {
            return LoadImageFromFile(name);
        } catch (const TBaseException& e) {
            badPictures.push_back(e.Text());
            return nullptr;
        }
    };

    THelpBook book(services);
    // Each queued entry is a page to check and where it was linked from; the walk is breadth-first
    // from the contents and the duel's help page.
    std::deque<std::pair<std::string, std::string>> queue{{std::string(kHelpIndexFile), "the start"},
                                                          {"Help\\HowToPlay.hlp", "the duel's F1"}};
    std::set<std::string> seen;
    std::set<CardId> listed;
    while (!queue.empty()) {
        const auto [file, from] = queue.front();
        queue.pop_front();
        if (!seen.insert(Key(file)).second) continue;
        // Cleared before each load so the check below sees only this page's picture errors.
        badPictures.clear();
        ASSERT_TRUE(book.LoadHelpFile(file)) << file << ", linked from " << from << ", does not exist";
        const THelpInfo& doc = book.Document();
        SCOPED_TRACE(file);
        EXPECT_FALSE(doc.title.empty());
        EXPECT_TRUE(badPictures.empty()) << badPictures.front();
        // Entry 0 of the links is never queued; every other link target is queued with this page
        // as its source.
        for (std::size_t i = 1; i < doc.links.size(); ++i) queue.emplace_back(doc.links[i], file);
        for (const THelpCard& card : doc.cards) {
            EXPECT_TRUE(card.card >= 1 && card.card <= kCardCount)
                << "a card picture on line " << card.line + 2;
            listed.insert(card.card);
        }
        for (std::size_t i = 0; i < doc.lines.size(); ++i) {
            const THelpString& line = doc.lines[i];
            EXPECT_LE(line.leftIndent + line.words.back().xEnd, line.rightEdge) << "line " << i + 2;
            bool spaced = true;
            // A gap narrower than kHelpWordGap between neighbouring words means the layout
            // squeezed a line that was too long for its page.
            for (std::size_t k = 1; k < line.words.size(); ++k)
                spaced = spaced && line.words[k].xStart - line.words[k - 1].xEnd >= kHelpWordGap;
            EXPECT_TRUE(spaced) << "line " << i + 2 << " is too long for its page";
        }
    }
    // Each card from 1 to kCardCount must appear on at least one page, since the set counts each
    // card once.
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(kCardCount)) << "every card has its place in the help";
    fonts.FreeFontTexture(font);
}

} // namespace
} // namespace dm::test
