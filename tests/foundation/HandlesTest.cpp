// Tests of the handle table that turns event tags into objects: handles that
// were never given, were taken, or were forged find nothing; a reused slot never
// answers to an old handle, not even after its generations are used up.
#include "foundation/Handles.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>

namespace dm {
namespace {

using TTable = THandleTable<std::string>;

std::shared_ptr<std::string> Text(const char* text) {
    return std::make_shared<std::string>(text);
}

TEST(HandleTable, LiveHandleFindsItsObjectUntilTaken) {
    TTable table;
    const std::int32_t a = table.Add(Text("a"));
    const std::int32_t b = table.Add(Text("b"));
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(table.Count(), 2u);
    EXPECT_EQ(*table.Find(a), "a");

    EXPECT_EQ(*table.Take(a), "a");
    EXPECT_EQ(table.Find(a), nullptr);
    EXPECT_EQ(table.Take(a), nullptr); // a second take frees nothing twice
    EXPECT_EQ(*table.Find(b), "b");
    EXPECT_EQ(table.Count(), 1u);
}

TEST(HandleTable, HandlesNeverGivenFindNothing) {
    TTable table;
    const std::int32_t live = table.Add(Text("live"));
    const std::int32_t index = live & 0xFFFF;
    const std::int32_t generation = live >> 16;
    const std::int32_t refused[] = {
        0,
        -1,
        -live,
        std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max(),
        ((generation + 1) << 16) | index, // right slot, wrong generation
        (generation << 16) | (index + 1), // slot never used
        1234,                             // a number typed at the console
    };
    for (const std::int32_t handle : refused) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(table.Find(handle), nullptr);
        EXPECT_EQ(table.Take(handle), nullptr);
    }
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(*table.Find(live), "live");
}

TEST(HandleTable, ReusedSlotDoesNotAnswerToTheOldHandle) {
    TTable table;
    const std::int32_t old = table.Add(Text("old"));
    table.Take(old);
    const std::int32_t fresh = table.Add(Text("new"));

    EXPECT_EQ(fresh & 0xFFFF, old & 0xFFFF); // the same slot
    EXPECT_NE(fresh, old);
    EXPECT_EQ(table.Find(old), nullptr);
    EXPECT_EQ(table.Take(old), nullptr);
    EXPECT_EQ(*table.Find(fresh), "new");
}

TEST(HandleTable, SlotIsRetiredRatherThanReusingAGeneration) {
    TTable table;
    std::set<std::int32_t> given;
    const std::int32_t first = table.Add(Text("first"));
    given.insert(first);
    table.Take(first);
    for (std::uint32_t i = 0; i < TTable::kMaxGeneration + 10; ++i) {
        const std::int32_t handle = table.Add(Text("again"));
        ASSERT_GT(handle, 0);
        ASSERT_TRUE(given.insert(handle).second) << "handle " << handle << " given twice";
        table.Take(handle);
    }
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Find(first), nullptr);
}

TEST(HandleTable, RefusesNullObjectsAndAFullTable) {
    TTable table;
    EXPECT_THROW(table.Add(nullptr), std::invalid_argument);
    EXPECT_EQ(table.Count(), 0u);

    const auto shared = Text("x");
    for (int i = 0; i < 0x10000; ++i) table.Add(shared);
    EXPECT_THROW(table.Add(shared), std::length_error);
    EXPECT_EQ(table.Count(), 0x10000u);
}

} // namespace
} // namespace dm
