// The duel log: marked texts without a dictionary, line building (card names as
// items, longest name first, wrapping at 400 px, item and line limits), the store of
// 31 lines, chat lines shown as written, and the pacing through the host's pacer
// (counted steps, speed, movement, no waiting without a pacer).
#include "duel/DuelLog.h"

#include "duel/DuelFixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dm {
namespace {

using test::TRecordingHost;

// Ten pixels per character, so that 40 characters fill a line.
int TenPerChar(std::string_view text) {
    return static_cast<int>(text.size()) * 10;
}

std::vector<std::string> Texts(const TLogLine& line) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < line.itemCount; ++i) out.push_back(line.items[i].text.Str());
    return out;
}

std::vector<std::int32_t> Tags(const TLogLine& line) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < line.itemCount; ++i) out.push_back(line.items[i].tag);
    return out;
}

TEST(DuelLogText, MarkersWithoutDictionary) {
    struct TCase {
        std::string_view marked, untranslated, plain;
    };
    const TCase cases[] = {
        {"North ^summon^ ^Fire Spirit^", "North summon Fire Spirit", "North summon Fire Spirit"},
        {"^receives`card^ x", "receives x", "receives x"},
        {"^You should have^~3 ^mana^", "You should have~3 mana", "You should have 3 mana"},
        {"a ^b", "a ^b", "a ^b"},
        {"^^", "", ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(UntranslatedText(c.marked), c.untranslated) << c.marked;
        EXPECT_EQ(PlainText(c.marked), c.plain) << c.marked;
    }
}

TEST(DuelLogLine, CardNamesAreItemsOfTheirOwn) {
    const TLogCardNames names(nullptr);
    const TBuiltLogLine built = BuildLogLine("North summon Fire Spirit and Curse", 0, &names, TenPerChar);
    EXPECT_EQ(Texts(built.line), (std::vector<std::string>{"North summon", "Fire Spirit", "and", "Curse"}));
    EXPECT_EQ(Tags(built.line), (std::vector<std::int32_t>{0, 1, 0, 62}));
    // Items follow each other with one blank's width between them.
    EXPECT_EQ(built.line.items[1].x, 130);
    EXPECT_EQ(built.line.items[1].width, 110);
    EXPECT_EQ(built.line.items[2].x, 250);
    EXPECT_TRUE(built.rest.empty());
}

TEST(DuelLogLine, LongestNameWinsAndNamesInsideWords) {
    const TLogCardNames names(nullptr);
    // "Cursed Rain" begins with "Curse"; a possessive ending stays next to the name.
    const TBuiltLogLine built = BuildLogLine("  Cursed Rain hits Titan's wall", 0, &names, TenPerChar);
    EXPECT_EQ(Texts(built.line), (std::vector<std::string>{"Cursed Rain", "hits", "Titan", "'s wall"}));
    EXPECT_EQ(Tags(built.line), (std::vector<std::int32_t>{45, 0, 83, 0}));
    EXPECT_EQ(built.line.items[3].x, built.line.items[2].x + built.line.items[2].width);
}

TEST(DuelLogLine, TranslatedNamesAreMatched) {
    const TLogCardNames names([](std::string_view t) {
        return t == "^Fire Spirit^" ? std::string("Feuergeist") : UntranslatedText(t);
    });
    const TBuiltLogLine built = BuildLogLine("Feuergeist greift an", 0, &names, TenPerChar);
    EXPECT_EQ(Tags(built.line), (std::vector<std::int32_t>{1, 0}));
}

TEST(DuelLogLine, WrapsBeforeTheLineGrowsTooWide) {
    const TLogCardNames names(nullptr);
    // 39 characters fit in 400 px; the next word goes to the continuation.
    const std::string text = std::string(19, 'a') + " " + std::string(19, 'b') + " ccc ddd";
    const TBuiltLogLine built = BuildLogLine(text, 0, &names, TenPerChar);
    ASSERT_EQ(built.line.itemCount, 1u);
    EXPECT_EQ(built.line.items[0].width, 390);
    EXPECT_EQ(built.rest, "ccc ddd");

    // A card name that does not fit moves to the next line whole.
    const TBuiltLogLine named = BuildLogLine(std::string(30, 'x') + " Fire Spirit", 0, &names, TenPerChar);
    EXPECT_EQ(named.line.itemCount, 1u);
    EXPECT_EQ(named.rest, "Fire Spirit");

    // A single word wider than a line is cut where it stops fitting.
    const TBuiltLogLine cut = BuildLogLine(std::string(60, 'w'), 0, &names, TenPerChar);
    EXPECT_EQ(cut.line.items[0].text.Str(), std::string(40, 'w'));
    EXPECT_EQ(cut.rest, std::string(20, 'w'));
}

TEST(DuelLogLine, ItemAndLineLimits) {
    const TLogCardNames names(nullptr);
    const auto narrow = [](std::string_view) { return 1; };
    // A run of words becomes a new item at 80 characters.
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word ";
    const TBuiltLogLine runs = BuildLogLine(words, 0, &names, narrow);
    ASSERT_GE(runs.line.itemCount, 2u);
    for (std::size_t i = 0; i < runs.line.itemCount; ++i) EXPECT_LE(runs.line.items[i].text.length, 80);
    EXPECT_TRUE(runs.rest.empty());

    // The 21st item goes to the continuation line.
    std::string many;
    for (int i = 0; i < 25; ++i) many += "Titan ";
    const TBuiltLogLine full = BuildLogLine(many, 0, &names, narrow);
    EXPECT_EQ(full.line.itemCount, kLogItems);
    EXPECT_EQ(full.rest, "Titan Titan Titan Titan Titan ");
}

class DuelLogTest : public ::testing::Test {
protected:
    TRecordingHost host;
    TDuelLog Log(bool paced) {
        TDuelLog::TLinks links;
        links.file = &host;
        links.clock = &host;
        links.pacer = paced ? &host : nullptr;
        links.width = TenPerChar;
        return TDuelLog(links);
    }
};

TEST_F(DuelLogTest, KeepsTheLast31Lines) {
    TDuelLog log = Log(false);
    for (int i = 1; i <= 40; ++i) log.ShowMessage("line " + std::to_string(i));
    ASSERT_EQ(log.LineCount(), kLogLines);
    EXPECT_EQ(log.Line(0).items[0].text.Str(), "line 10");
    EXPECT_EQ(log.Line(30).items[0].text.Str(), "line 40");
    EXPECT_TRUE(host.Logged("Show message: \"line 40\""));
    EXPECT_TRUE(host.waits.empty());
    log.Clear();
    EXPECT_EQ(log.LineCount(), 0u);
}

TEST_F(DuelLogTest, ContinuationLinesAreNotTranslatedAgain) {
    TDuelLog::TLinks links;
    links.file = &host;
    links.width = TenPerChar;
    // The translation holds a caret pair; the continuation must keep it as it is.
    links.translate = [](std::string_view t) {
        return t == "^anything^" ? std::string(38, 'a') + " ^x^ b" : UntranslatedText(t);
    };
    TDuelLog log(links);
    log.ShowMessage("^anything^");
    ASSERT_EQ(log.LineCount(), 2u);
    EXPECT_EQ(log.Line(1).items[0].text.Str(), "^x^ b");
    EXPECT_EQ(host.fileLines,
              (std::vector<std::string>{"Show message: \"" + std::string(38, 'a') + " ^x^ b\""}));
}

TEST_F(DuelLogTest, ChatLinesAreShownAsWritten) {
    TDuelLog log = Log(false);
    log.AddMessage("hi ^Player^ ~Titan\x01", kLogChatTag, true, "Bob^~");
    ASSERT_EQ(log.LineCount(), 1u);
    const TLogLine& line = log.Line(0);
    EXPECT_TRUE(line.chat);
    EXPECT_EQ(line.sender.Str(), "Bob");
    EXPECT_EQ(Texts(line), (std::vector<std::string>{"hi Player Titan"}));
    EXPECT_EQ(Tags(line), (std::vector<std::int32_t>{kLogChatTag}));
}

TEST_F(DuelLogTest, PacesThroughTheHostsPacer) {
    TDuelLog log = Log(true);
    host.now = 1000;
    log.ShowMessage("one");
    ASSERT_EQ(host.waits.size(), static_cast<std::size_t>(kLogStepMs));
    EXPECT_EQ(host.waits.front(), 1001);
    EXPECT_EQ(host.waits.back(), 1000 + kLogStepMs);
    EXPECT_EQ(log.Animation().durationMs, 0); // cleared after the line

    // A spell on a target at 150 %, a moved creature adds 200 ms; both last one line.
    host.waits.clear();
    log.SetSpeed(150);
    log.NoteCreatureMoved();
    log.ShowMessage("two");
    EXPECT_EQ(host.waits.size(), static_cast<std::size_t>(kLogStepMs * 150 / 100 + kLogMoveMs));
    host.waits.clear();
    log.ShowMessage("three");
    EXPECT_EQ(host.waits.size(), static_cast<std::size_t>(kLogStepMs));

    // Lines added without animation never wait.
    host.waits.clear();
    log.AddMessage("quiet", 0, false);
    EXPECT_TRUE(host.waits.empty());
}

TEST(DuelLogAnimation, ScrollsInOverTheStep) {
    EXPECT_EQ((TLogAnimation{450, 0}.ScrollOffset()), kLogScrollPx);
    EXPECT_EQ((TLogAnimation{450, 450}.ScrollOffset()), 0);
    EXPECT_EQ((TLogAnimation{0, 0}.ScrollOffset()), 0);
}

} // namespace
} // namespace dm
