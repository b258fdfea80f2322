// The shipped seed table: 10,000 records of distinct non-zero 32-bit seeds, found
// through the game's path lookup in the build's data root.
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace dm {
namespace {

TEST(ShippedSeedTable, HoldsTenThousandDistinctSeeds) {
    SetRoots({test::BuildPath("data"), test::TempDir() / "user"});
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

} // namespace
} // namespace dm
