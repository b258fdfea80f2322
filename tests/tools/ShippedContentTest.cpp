// Content the build ships beside the pictures, read from the build's data root through
// the game's own path lookup: the seed table (10,000 distinct non-zero seeds) and the
// duel screen's colour script.
#include "foundation/CmdProc.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>

namespace dm {
namespace {

class ShippedContent : public testing::Test {
protected:
    void SetUp() override { SetRoots({test::BuildPath("data"), test::TempDir() / "user"}); }
};

TEST_F(ShippedContent, SeedTableHoldsTenThousandDistinctSeeds) {
    const auto path = FindGameFile("indexes.dat");
    ASSERT_TRUE(path);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(*path);
    ASSERT_EQ(bytes.size(), 40000u);
    std::set<std::uint32_t> seeds;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        seeds.insert(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | std::uint32_t{bytes[i + 3]} << 24);
    }
    EXPECT_EQ(seeds.size(), 10000u);
    EXPECT_EQ(seeds.count(0), 0u);
}

TEST_F(ShippedContent, CombatScriptSetsEveryDuelScreenColourOpaque) {
    CmdReset();
    const char* const names[] = {"HandColor1", "HandColor2", "SlotColor1", "SlotColor2", "BackSideColor"};
    std::atomic<std::int32_t> colours[std::size(names)] = {};
    for (std::size_t i = 0; i < std::size(names); ++i) VarRegisterInt(names[i], &colours[i]);
    CmdRunScript("Scripts\\appearance\\combat2.txt", false);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(static_cast<std::uint32_t>(colours[i].load()) >> 24, 0xFFu) << names[i];
    }
    CmdReset();
}

} // namespace
} // namespace dm
