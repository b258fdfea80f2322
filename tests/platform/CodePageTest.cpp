// Windows-1251 <-> UTF-8 at the platform edge.
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

TEST(CodePage, ConvertsBothWays) {
    struct Case {
        std::string cp1251;
        std::string utf8;
    };
    const Case cases[] = {
        {"Duel", "Duel"},
        {"\xC0\xE1\xE2", "\xD0\x90\xD0\xB1\xD0\xB2"}, // Абв
        {"\xA8\xB8", "\xD0\x81\xD1\x91"},             // Ёё
        {"\x88", "\xE2\x82\xAC"},                     // euro sign
        {"\xB9", "\xE2\x84\x96"},                     // numero sign
        {"\x98", "\xC2\x98"},                         // unassigned byte round-trips
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
    }
}

TEST(CodePage, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(CodePage, UnmappableAndInvalidBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1251("\xE4\xB8\xAD"), "?");       // a CJK character
    EXPECT_EQ(Utf8ToCp1251("\xF0\x9F\x98\x80x"), "?x"); // an emoji
    EXPECT_EQ(Utf8ToCp1251("a\xFF"
                           "b"),
              "a?b");                          // not UTF-8
    EXPECT_EQ(Utf8ToCp1251("\xD0"), "?");      // cut sequence
    EXPECT_EQ(Utf8ToCp1251("\xC0\x80"), "??"); // overlong encoding
}

} // namespace
} // namespace dm
