// The options file: the record at its documented offsets, a round trip through the
// file, and the files that cannot be used (missing, short, broken), each giving the
// defaults, rewritten at once and named in the log, with the user's other files
// left alone.
#include "screens/Options.h"

#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

std::filesystem::path OptionsPath() {
    return UserPath(kOptionsFile);
}

class OptionsFile : public testing::Test {
protected:
    // The empty dictionary and a fresh log make each test start from the same default names and
    // log; the default options are set before every test.
    void SetUp() override {
        SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
        DictLoadText("");
        LogOpen(test::TempDir() / "options.log");
        LogSetMode(1, "");
        SetGameOptions(TGameOptions{});
    }
    // Logging is switched off again so the log file is not written after the test.
    void TearDown() override { LogSetMode(0, ""); }

    static std::string Log() { return test::ReadText(test::TempDir() / "options.log"); }
};

// Edge values the reader must still accept: volumes 0 and 100, faces 37 and 1, level 5 and a
// 32-character name, with flags and some reserved bytes changed.
TGameOptions Changed() {
    TGameOptions o;
    o.soundVolume = 0;
    o.musicVolume = 100;
    o.face1 = 37;
    o.spareFace = -3;
    o.face2 = 1;
    o.name1.Set("Morwen");
    o.spareName.Set("Spare");
    o.name2.Set(std::string(32, 'z'));
    o.padding = 0xAB;
    o.computerLevel = 5;
    o.ShowDescSpells = false;
    o.ShowDescCreatures = false;
    o.AutoEndTurn = true;
    o.rememberLogin = true;
    o.reserved[0] = 1;
    o.reserved[17] = 0xFF;
    return o;
}

TEST_F(OptionsFile, RecordLiesAtItsOffsetsAndComesBackWhole) {
    SetGameOptions(Changed());
    ASSERT_TRUE(WriteOptions());
    const std::vector<std::uint8_t> bytes = test::ReadBytes(OptionsPath());
    // 146 bytes: little-endian 32-bit fields from 0 to 19, three names of a length byte and 32
    // characters at 20, 53 and 86, padding at 119, the level at 120, four flag bytes at 124 and 18
    // reserved bytes from 128 to 145.
    ASSERT_EQ(bytes.size(), 146u);
    const auto i32 = [&](std::size_t at) {
        // The high byte is widened to unsigned before the shift by 24, so a byte above 0x7F does
        // not overflow an int.
        return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                         std::uint32_t{bytes[at + 3]} << 24);
    };
    EXPECT_EQ(i32(4), 100);
    EXPECT_EQ(i32(8), 37);
    EXPECT_EQ(i32(12), -3);
    EXPECT_EQ(i32(16), 1);
    EXPECT_EQ(bytes[20], 6);
    EXPECT_EQ(std::string(bytes.begin() + 21, bytes.begin() + 27), "Morwen");
    EXPECT_EQ(bytes[53], 5);
    EXPECT_EQ(bytes[86], 32);
    // Name 2 fills its 32 characters, 87 to 118, so its last 'z' sits right before the padding
    // byte.
    EXPECT_EQ(bytes[118], 'z');
    EXPECT_EQ(bytes[119], 0xAB);
    EXPECT_EQ(i32(120), 5);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 124, bytes.begin() + 129)),
              (std::vector<std::uint8_t>{0, 0, 1, 1, 1}));
    EXPECT_EQ(bytes[145], 0xFF);

    SetGameOptions(TGameOptions{});
    ReadOptions();
    EXPECT_EQ(GameOptions(), Changed());
    // Reading a good file neither rewrites it nor logs anything about it.
    EXPECT_EQ(test::ReadBytes(OptionsPath()), bytes) << "a good file is not rewritten";
    EXPECT_EQ(Log().find("Options.dmr"), std::string::npos);

    // bytes after the record are not looked at
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(7);
    test::WriteBytes(OptionsPath(), longer);
    SetGameOptions(TGameOptions{});
    ReadOptions();
    EXPECT_EQ(GameOptions(), Changed());
}

TEST_F(OptionsFile, UnusableFilesGiveTheDefaultsWrittenAtOnce) {
    // The dictionary supplies the default names, so the defaults here are recognisable.
    DictLoadText("^Player^ = ^Mage^\n^Player2^ = ^Rival^\n");
    ASSERT_EQ(DefaultOptions().name1.Str(), "Mage");
    SetGameOptions(Changed());
    ASSERT_TRUE(WriteOptions());
    const std::vector<std::uint8_t> good = test::ReadBytes(OptionsPath());
    // A copy of the good record with one byte changed.
    const auto with = [&good](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Byte 7 is the top byte of the music volume at 4, so 0x80 makes it negative; the length byte
    // at 53 set to 33 exceeds the 32 characters.
    const struct {
        const char* what;
        std::optional<std::vector<std::uint8_t>> bytes; // none: no file
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", std::vector<std::uint8_t>{}},
        {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"name longer than 32", with(53, 33)},
        {"sound volume 101", with(0, 101)},
        {"music volume negative", with(7, 0x80)},
        {"face of player 1 is 0", with(8, 0)},
        {"face of player 2 is 38", with(16, 38)},
        {"computer level 6", with(120, 6)},
        {"computer level 0", with(120, 0)},
    };
    // another file of the user's, which no fallback may touch
    const std::filesystem::path other = UserPath("Inf\\index.dmr");
    test::WriteBytes(other, {9, 0, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(OptionsPath());
        if (c.bytes) test::WriteBytes(OptionsPath(), *c.bytes);
        // Only the log written after this point is searched, so an earlier case's entry cannot
        // satisfy this one.
        const std::size_t logBefore = Log().size();
        SetGameOptions(Changed());
        ReadOptions();
        EXPECT_EQ(GameOptions(), DefaultOptions());
        EXPECT_EQ(GameOptions().name2.Str(), "Rival");
        // The defaults are written back at once, byte for byte what EncodeOptions gives.
        EXPECT_EQ(test::ReadBytes(OptionsPath()), EncodeOptions(DefaultOptions()));
        EXPECT_NE(Log().find("Options.dmr", logBefore), std::string::npos);
        EXPECT_EQ(test::ReadBytes(other), (std::vector<std::uint8_t>{9, 0, 0, 0}));
        // The folder must hold just the options file and index.dmr.
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(OptionsPath().parent_path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 2u) << "no temporary file is left beside them";
    }
}

TEST_F(OptionsFile, AFailedWriteIsLoggedAndKeepsTheRecord) {
    // a file where the Inf folder should be: nothing can be written below it
    test::WriteBytes(UserPath("Inf"), {1});
    SetGameOptions(Changed());
    // The write fails and is logged, while the record in memory keeps the changed values.
    EXPECT_FALSE(WriteOptions());
    EXPECT_NE(Log().find("Cannot write the options"), std::string::npos);
    EXPECT_EQ(GameOptions(), Changed());
    ReadOptions(); // the defaults, which cannot be written either: no throw
    EXPECT_EQ(GameOptions(), DefaultOptions());
}

} // namespace
} // namespace dm
