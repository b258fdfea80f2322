// Tests of the translation dictionary with and without "language.dic", its
// file format (language id, entries, hints, UTF-8) and Translate's scanning.
// Fixtures: tests/foundation/data/dict/<language>/language.dic.
#include "foundation/UDict.h"

#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

// Dictionary functions take no handle and keep one loaded table, so each test loads its own table
// first through LoadFrom or DictLoadText.
class Dictionary : public testing::Test {
protected:
    // Loads the dictionary of a fixture folder (empty: no dictionary at all).
    static void LoadFrom(std::string_view language) {
        // An empty name sends the data root to a "no-data" folder under the temporary folder,
        // which these tests expect to hold no language.dic.
        const auto data = language.empty() ? test::TempDir() / "no-data"
                                           : test::SourcePath("tests/foundation/data/dict") / language;
        // Roots must be set before DictLoad, which reads the dictionary through them; the data
        // root comes first and the user root second.
        SetRoots({data, test::TempDir() / "user"});
        DictLoad();
    }
};

TEST_F(Dictionary, WithoutTheFileTextsShowAsWrittenWithoutCarets) {
    LoadFrom("");
    EXPECT_EQ(DictEntryCount(), 0u);
    EXPECT_EQ(DictLanguageId(), 0);
    // With no table, Translate drops both carets and shows the marked piece as written.
    EXPECT_EQ(Translate("Next ^Player^ please"), "Next Player please");
    // A backtick splits a key from its hint, and an untranslated key is shown only up to the
    // backtick.
    EXPECT_EQ(Translate("^Fire`element^ damage"), "Fire damage") << "the hint is not shown";
    EXPECT_EQ(TranslateWhole("Running mode:"), "Running mode:");
}

TEST_F(Dictionary, WithTheFileMarkedPiecesAreTranslated) {
    LoadFrom("de");
    EXPECT_EQ(DictLanguageId(), 49);
    EXPECT_FALSE(DictIsUtf8());
    EXPECT_EQ(DictEntryCount(), 7u) << "the line with three carets is skipped";
    // The cases show that keys match case-sensitively ("player" and "PLAYER" differ), that an
    // unknown key falls back to its text, and that a lone or unclosed caret is kept. "^^" and an
    // entry with an empty translation both give "", and for a duplicated key the first entry wins.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Next ^Player^ please", "Next Spieler please"},
        {"^player^", "spieler (klein)"},
        {"^PLAYER^", "PLAYER"},
        {"^Fire`element^", "Feuer"},
        {"^Water`element^", "Water"},
        {"^Player^^Player^", "SpielerSpieler"},
        {"one ^ caret", "one ^ caret"},
        {"^Player^ and ^unclosed rest", "Spieler and ^unclosed rest"},
        {"^^", ""},
        {"^Empty^", ""},
        {"^Dup^", "first"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(Translate(text), shown) << text;
    // TranslateWhole looks the entire text up as one key, with no carets needed.
    EXPECT_EQ(TranslateWhole("Running mode:"), "Modus:");
    EXPECT_EQ(DictLookup("Fire`element"), "Feuer");
    // An unknown key with a hint comes back cut at the backtick, as in Translate.
    EXPECT_EQ(DictLookup("Air`element"), "Air");
}

TEST_F(Dictionary, AUtf8FileIsTurnedIntoTheFontsCodePage) {
    LoadFrom("utf8");
    EXPECT_TRUE(DictIsUtf8());
    EXPECT_EQ(DictLanguageId(), 7);
    // The UTF-8 fixture's translation must come out as single-byte code-page text, not as its
    // UTF-8 bytes.
    EXPECT_EQ(Translate("^Player^"), "\xC8\xE3\xF0\xEE\xEA") << "Windows-1251 bytes";
}

TEST_F(Dictionary, LoadingAgainReplacesTheTable) {
    LoadFrom("de");
    // Loading with no file must empty the table from the earlier "de" load rather than keep it.
    LoadFrom("");
    EXPECT_EQ(DictEntryCount(), 0u);
    EXPECT_EQ(DictLanguageId(), 0);
    EXPECT_EQ(Translate("^Player^"), "Player");
}

TEST_F(Dictionary, MalformedLinesAreSkippedAndLongTextsCut) {
    // At 300 characters, both the key and the text are longer than the 255 kept.
    const std::string longKey(300, 'k');
    DictLoadText("languageid 12\n"   // no "=": not the id line
                 "LANGUAGEIDX=abc\n" // the id line, but no number
                 "^a^^b^\n"          // nothing between the middle carets
                 "^" +
                 longKey + "^ = ^" + std::string(300, 't') + "^\n");
    // Neither line yields a number, so the language id stays 0.
    EXPECT_EQ(DictLanguageId(), 0);
    // The pair is still read from the outer carets even though nothing stands between the middle
    // two.
    EXPECT_EQ(DictLookup("a"), "b");
    EXPECT_EQ(DictLookup(longKey.substr(0, 255)), std::string(255, 't'));
    // The id line matches case-insensitively, allows spaces around "=", accepts hex and a CRLF
    // ending, so 0x20 gives 32.
    DictLoadText("LanguageID = 0x20\r\n");
    EXPECT_EQ(DictLanguageId(), 32);
}

} // namespace
} // namespace dm
