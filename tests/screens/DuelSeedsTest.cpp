// The duel seeds: the position steps on a table of 10 records (including positions
// and steps outside the table, and tables too small to step away from the old
// place), and a pick through the files, which stores the new position and finds
// the seed of that record.
#include "screens/DuelSeeds.h"

#include "foundation/MyServis.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

TRandomBelow Always(std::int32_t value) {
    return [value](std::int32_t limit) {
        EXPECT_GT(limit, value);
        return value;
    };
}

TEST(SeedSteps, MoveThePositionWithinATableOfTen) {
    const struct {
        std::optional<std::int32_t> stored;
        std::int32_t step, random, expected;
    } cases[] = {
        {9, 0, 0, 0},   // 9 + 1 wraps
        {9, 0, 999, 9}, // 9 + 1000 wraps round to 9 again
        {9, 0, 5, 5},   // 9 + 6
        {9, -1, 0, 0},  // 9 + 11
        {2, -1, 0, 3},
        {9, 3, 0, 2}, // 12 mod 10
        {2, 3, 0, 5},
        {0, 5, 0, 6},  // lands on the step itself: one further
        {4, 10, 0, 5}, // lands on the old place: one further
        {4, 1, 0, 5},
        {std::nullopt, 0, 7, 7},
        {std::nullopt, 4, 3, 3},
        {-7, 0, 0, 4}, // a stored position outside the table is wrapped into it
        {2, -5, 0, 7}, // as is a negative step
        {2147483647, 2147483647, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored.value_or(-999) << " step " << c.step);
        EXPECT_EQ(NextSeedPosition(c.stored, c.step, 10, Always(c.random)), c.expected);
    }
}

TEST(SeedSteps, TablesWithNoOtherPlaceKeepTheirFirstChoice) {
    EXPECT_EQ(NextSeedPosition(0, 5, 1, Always(0)), 0);
    EXPECT_EQ(NextSeedPosition(0, 1, 2, Always(0)), 1); // both places excluded
    EXPECT_EQ(NextSeedPosition(1, 0, 1, Always(0)), 0);
}

class SeedFiles : public testing::Test {
protected:
    void SetUp() override { SetRoots({test::TempDir() / "data", test::TempDir() / "user"}); }

    static void WriteTable(std::int32_t records) {
        std::vector<std::uint8_t> bytes;
        for (std::int32_t i = 0; i < records; ++i) {
            const std::uint32_t seed = 1000u + static_cast<std::uint32_t>(i) * 0x01010101u;
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(seed >> (8 * b)));
        }
        test::WriteBytes(test::TempDir() / "data" / "indexes.dat", bytes);
    }
    static std::filesystem::path Position() { return test::TempDir() / "user" / "inf" / "index.dmr"; }
};

TEST_F(SeedFiles, APickStoresThePositionAndReadsItsRecord) {
    WriteTable(10);
    test::WriteBytes(Position(), {9, 0, 0, 0});
    EXPECT_EQ(PickDuelSeed(0, Always(4)), 1000u + 4 * 0x01010101u); // 9 + 5 wraps to 4
    EXPECT_EQ(test::ReadBytes(Position()), (std::vector<std::uint8_t>{4, 0, 0, 0}));
    EXPECT_EQ(PickDuelSeed(-1, Always(0)), 1000u + 5 * 0x01010101u); // 4 + 11 wraps to 5

    // without a stored position (or with one too short to read) the place is random
    std::filesystem::remove(Position());
    EXPECT_EQ(PickDuelSeed(0, Always(8)), 1000u + 8 * 0x01010101u);
    test::WriteBytes(Position(), {1});
    EXPECT_EQ(PickDuelSeed(0, Always(2)), 1000u + 2 * 0x01010101u);
    EXPECT_EQ(test::ReadBytes(Position()), (std::vector<std::uint8_t>{2, 0, 0, 0}));
}

TEST_F(SeedFiles, NoTableGivesNoSeedAndTouchesNothing) {
    EXPECT_EQ(PickDuelSeed(0, Always(0)), std::nullopt);
    WriteTable(0);
    EXPECT_EQ(PickDuelSeed(0, Always(0)), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(Position()));
}

TEST_F(SeedFiles, TheTableSumIsLogged) {
    WriteTable(3);
    LogOpen(test::TempDir() / "seeds.log");
    LogSetMode(1, "");
    LogSeedTableSum();
    LogSetMode(0, "");
    EXPECT_NE(test::ReadText(test::TempDir() / "seeds.log")
                  .find("Sum of indexes is = " + std::to_string(3000u + 3 * 0x01010101u)),
              std::string::npos);
}

} // namespace
} // namespace dm
