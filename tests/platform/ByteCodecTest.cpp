// The binary codec: little-endian layout, bounds checks, fixed-capacity strings.
#include "platform/ByteCodec.h"

#include <functional>
#include <gtest/gtest.h>

namespace dm {
namespace {

// Fields are packed without padding: 1 + 2 + 4 + 8 + 8 = 23 bytes. Only the first seven bytes are
// compared; they show -2 as FE FF and the 32-bit value low byte first.
TEST(ByteCodec, WritesLittleEndianAndReadsBack) {
    TByteWriter w;
    w.U8(0x12);
    w.I16(-2);
    w.U32(0x01020304);
    w.I64(-5);
    w.F64(1.5);
    const std::vector<std::uint8_t> head = {0x12, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01};
    ASSERT_EQ(w.Size(), 1u + 2 + 4 + 8 + 8);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), w.Data().begin()));

    TByteReader r(w.Data());
    EXPECT_EQ(r.U8(), 0x12);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.U32(), 0x01020304u);
    EXPECT_EQ(r.I64(), -5);
    EXPECT_EQ(r.F64(), 1.5);
    // ExpectEnd passes only when every byte has been consumed.
    EXPECT_NO_THROW(r.ExpectEnd());
}

TEST(ByteCodec, ShortStringKeepsBytesAfterTheLength) {
    // Set changes the length but leaves the bytes beyond it as they were. The wire form is always
    // kWireSize bytes whatever the length, and it carries those stale bytes through the round
    // trip.
    TShortString<8> s;
    s.Set("abcdefgh");
    s.Set("xy");
    EXPECT_EQ(s.View(), "xy");
    EXPECT_EQ(s.chars[2], 'c'); // old bytes stay: records are hashed as raw bytes

    TByteWriter w;
    w.Short(s);
    ASSERT_EQ(w.Size(), TShortString<8>::kWireSize);
    TShortString<8> back;
    TByteReader r(w.Data());
    r.Short(back);
    EXPECT_EQ(back, s);
}

// ShortText writes one length byte and then exactly the given capacity. Longer text is cut ("hello
// world" to five bytes), and shorter text is padded with zeros. Reading returns only the length's
// bytes.
TEST(ByteCodec, ShortTextCutsAndPads) {
    TByteWriter w;
    w.ShortText("hello world", 5);
    EXPECT_EQ(w.Data(), (std::vector<std::uint8_t>{5, 'h', 'e', 'l', 'l', 'o'}));
    TByteWriter padded;
    padded.ShortText("ab", 4);
    EXPECT_EQ(padded.Data(), (std::vector<std::uint8_t>{2, 'a', 'b', 0, 0}));
    TByteReader r(padded.Data());
    EXPECT_EQ(r.ShortText(4), "ab");
}

// Every case reads the same three bytes. Each failure must throw TDecodeError, and its message
// must name the record given to the reader.
TEST(ByteCodec, RefusesWhatIsNotThere) {
    const std::vector<std::uint8_t> three = {1, 2, 3};
    struct Case {
        const char* name;
        std::function<void(TByteReader&)> read;
    };
    const Case cases[] = {
        {"u32 past end", [](TByteReader& r) { r.U32(); }},
        {"take past end", [](TByteReader& r) { r.Take(4); }},
        {"string longer than capacity", [](TByteReader& r) { r.ShortText(0); }},
        {"string data past end",
         [](TByteReader& r) {
             // A length byte of 1 fits capacity 2, and the string takes all three bytes, so the U8
             // after it runs past the end.
             r.ShortText(2);
             r.U8();
         }},
        {"unread bytes",
         [](TByteReader& r) {
             // One byte read of three leaves two unread, so ExpectEnd throws.
             r.U8();
             r.ExpectEnd();
         }},
    };
    for (const Case& c : cases) {
        TByteReader r(three, "test record");
        try {
            c.read(r);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TDecodeError& e) {
            EXPECT_NE(std::string(e.what()).find("test record"), std::string::npos) << c.name;
        }
    }
}

// A length byte of 4 exceeds the capacity of 3, so the string is refused.
TEST(ByteCodec, ShortStringRefusesLengthAboveCapacity) {
    const std::vector<std::uint8_t> bytes = {4, 'a', 'b', 'c'};
    TByteReader r(bytes);
    TShortString<3> s;
    EXPECT_THROW(r.Short(s), TDecodeError);
}

} // namespace
} // namespace dm
