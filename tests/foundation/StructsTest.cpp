// Tests of the containers and service routines of Structs: the string hash, the
// ordered tree, Hash64's pinned values, and the text and number helpers.
#include "foundation/Structs.h"

#include "foundation/MyServis.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <set>

namespace dm {
namespace {

// ---- TStrHash ---------------------------------------------------------------------

TEST(StrHash, KeysWithTheSameByteSumShareABucketAndAreBothFound) {
    TStrHash<int> hash;
    int ab = 1, ba = 2;
    // "AB" and "BA" have the same byte sum, 65 + 66, so they must share a bucket.
    hash.Put("AB", &ab);
    hash.Put("BA", &ba);
    EXPECT_EQ(hash.BucketOf("AB"), hash.BucketOf("BA"));
    // Get compares the whole key, so a hit sets hsDone and a miss, even one differing only in
    // case, sets hsNotFound.
    EXPECT_EQ(hash.Get("AB"), &ab);
    EXPECT_EQ(hash.Get("BA"), &ba);
    EXPECT_EQ(hash.Status(), hsDone);
    EXPECT_EQ(hash.Get("ab"), nullptr) << "keys are compared exactly";
    EXPECT_EQ(hash.Status(), hsNotFound);
}

TEST(StrHash, PutReplacesAndRemoveKeepsTheOtherEntriesOfTheBucket) {
    TStrHash<int> hash(1); // one bucket: every entry shares it
    std::array<int, 4> objects{0, 1, 2, 3};
    for (int i = 0; i < 3; ++i) hash.Put("k" + std::to_string(i), &objects[i]);
    // Putting an existing key replaces its pointer without adding an entry, so the count stays 3.
    hash.Put("k1", &objects[3]);
    EXPECT_EQ(hash.Count(), 3u);
    EXPECT_EQ(hash.Get("k1"), &objects[3]);

    // Remove reports whether the key was there; the second try finds nothing and sets hsNotFound.
    EXPECT_TRUE(hash.Remove("k0"));
    EXPECT_FALSE(hash.Remove("k0"));
    EXPECT_EQ(hash.Status(), hsNotFound);
    EXPECT_EQ(hash.Count(), 2u);
    EXPECT_EQ(hash.Get("k1"), &objects[3]);
    EXPECT_EQ(hash.Get("k2"), &objects[2]);
}

TEST(StrHash, EnumerationVisitsEveryKeyOnceAndEndsWithAnEmptyKey) {
    TStrHash<int> hash(7);
    // First on an empty hash returns an empty key and sets hsEmpty.
    EXPECT_EQ(hash.First(), "");
    EXPECT_EQ(hash.Status(), hsEmpty);

    int object = 0;
    std::set<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        expected.insert("key" + std::to_string(i));
        hash.Put("key" + std::to_string(i), &object);
    }
    // A bucket that grows and shrinks again keeps its entries.
    for (int i = 40; i < 60; ++i) hash.Put("key" + std::to_string(i), &object);
    // Removing the 20 added keys must leave the first 40 in their buckets.
    for (int i = 40; i < 60; ++i) EXPECT_TRUE(hash.Remove("key" + std::to_string(i)));

    std::set<std::string> seen;
    // An empty key ends the walk; after it, Status reports hsFinished.
    for (std::string key = hash.First(); !key.empty(); key = hash.Next()) {
        EXPECT_TRUE(seen.insert(key).second) << key << " seen twice";
    }
    EXPECT_EQ(hash.Status(), hsFinished);
    EXPECT_EQ(seen, expected);
}

// ---- TGenericTree -----------------------------------------------------------------

// Records the order in which tracked objects are freed.
struct TTracked {
    // Holds a reference to the log, so the log must outlive every tracked object.
    TTracked(std::vector<int>& log, int id) : log_(log), id_(id) {}
    ~TTracked() { log_.push_back(id_); }
    std::vector<int>& log_;
    int id_;
};

TEST(GenericTree, RemovingAChildKeepsOrSwapsTheSiblingsAsConfigured) {
    struct TCase {
        bool keepOrder;
        std::vector<int> remaining; // ids of the children left, in index order
    };
    // With keepOrder, children 3 and 4 move down one place; without it, the last child, 4, fills
    // the freed slot, leaving 1, 4, 3.
    for (const TCase& c : {TCase{true, {1, 3, 4}}, TCase{false, {1, 4, 3}}}) {
        std::vector<int> freed;
        TGenericTree<TTracked> root(true, c.keepOrder);
        for (int id = 1; id <= 4; ++id) root.AddChild(std::make_unique<TTracked>(freed, id));
        // RemoveChild frees the removed child's object at once, so 2 is logged before the tree
        // itself is freed.
        root.RemoveChild(1);
        EXPECT_EQ(freed, std::vector<int>{2});
        ASSERT_EQ(root.ChildCount(), 3u);
        for (std::size_t i = 0; i < root.ChildCount(); ++i) {
            EXPECT_EQ(root.Child(i).Data()->id_, c.remaining[i]) << "keepOrder " << c.keepOrder;
            // Index and Parent of every child left must match its new place.
            EXPECT_EQ(root.Child(i).Index(), i);
            EXPECT_EQ(root.Child(i).Parent(), &root);
        }
    }
}

TEST(GenericTree, FreeingANodeFreesItsChildrenLastFirstThenItsData) {
    std::vector<int> freed;
    {
        auto root = std::make_unique<TGenericTree<TTracked>>(false, std::make_unique<TTracked>(freed, 0));
        root->AddChild(std::make_unique<TTracked>(freed, 1));
        TGenericTree<TTracked>& second = root->Child(root->AddChild(std::make_unique<TTracked>(freed, 2)));
        second.AddChild(std::make_unique<TTracked>(freed, 21));
        EXPECT_TRUE(second.OwnsData());
        EXPECT_FALSE(second.KeepOrder()) << "flags pass on to children";
    }
    // Children are freed last first, each with its own children before its data, and the root's
    // data last: 21, 2, 1, 0.
    EXPECT_EQ(freed, (std::vector<int>{21, 2, 1, 0}));
}

TEST(GenericTree, ANodeThatDoesNotOwnItsDataLeavesItAlone) {
    std::vector<int> freed;
    TTracked kept(freed, 7);
    {
        TGenericTree<TTracked> root(false, true);
        // A tree that does not own data takes a plain pointer and never frees it.
        root.AddChild(&kept);
        EXPECT_EQ(root.Child(0).Data(), &kept);
        // An owned object is refused with logic_error, and the refused object is still freed, so 8
        // is the only id logged.
        EXPECT_THROW(root.AddChild(std::make_unique<TTracked>(freed, 8)), std::logic_error);
    }
    EXPECT_EQ(freed, std::vector<int>{8}) << "only the refused owned object was freed";
}

// ---- Hash64 -----------------------------------------------------------------------

TEST(Hash64, PinnedValues) {
    std::vector<std::uint8_t> big(50000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>((i * 31 + 7) % 256);
    // Empty input hashes to 0.
    EXPECT_EQ(Hash64(std::string_view()), 0u);
    EXPECT_EQ(Hash64(std::vector<std::uint8_t>{1}), 2051u);
    EXPECT_EQ(Hash64("Duelmoor"), 0x3658c648cacf23d0u);
    // Past 46,340 bytes i*i no longer fits 32 bits: this value holds only with 64-bit i*i
    // (32-bit arithmetic gives 0x2d06d8f257c70558).
    EXPECT_EQ(Hash64(big), 0x2d4f582ccd372c8eu);
}

// ---- Numbers ------------------------------------------------------------------------

TEST(Numbers, ParseInt32AcceptsDecimalAndBothHexFormsAndWraps) {
    const struct {
        std::string_view text;
        // The expected value, or nullopt when the text must be refused.
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {" 12\r", 12},
        {"$1F", 31},
        {"$ff", 255},
        {"0x10", 16},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0xFF202020", static_cast<std::int32_t>(0xFF202020u)},
        {"4294967295", -1},
        {"4294967296", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"$g", std::nullopt},
    };
    // Surrounding blanks and "\r" are trimmed, but a blank inside is refused. "$" and "0x" mark
    // hex, with any sign before "$". Up to 32 bits are accepted and wrap: "4294967295" gives -1,
    // while "4294967296" and "$100000000" are refused.
    for (const auto& c : cases) EXPECT_EQ(ParseInt32(c.text), c.value) << '"' << c.text << '"';
}

TEST(Numbers, NextPow2) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 4}, {255, 256}, {256, 256}, {257, 512}, {1u << 31, 1u << 31}};
    // 0 gives 1, and a power of two gives itself.
    for (const auto& [n, expected] : cases) EXPECT_EQ(NextPow2(n), expected) << n;
    // 2^31 + 1 needs 2^32, which does not fit 32 bits.
    EXPECT_THROW(NextPow2((1u << 31) + 1), EError) << "no 32-bit power of two is large enough";
}

TEST(Numbers, EaseCurveWithTheUsualShapeIsSmoothstepOfS) {
    for (const double t : {0.0, 0.25, 0.5, 1.0}) {
        // At t = 0.5, s is -0.2 + 0.9 = 0.7, and smoothstep gives 3 * 0.49 - 2 * 0.343 = 0.784.
        const double s = -0.8 * t * t + 1.8 * t;
        EXPECT_NEAR(EaseCurve(0.7, 0, 1, 0, 0, t), 3 * s * s - 2 * s * s * s, 1e-12) << t;
    }
    // At t = 1, s is 1, so the curve ends exactly at 1.
    EXPECT_DOUBLE_EQ(EaseCurve(0.7, 0, 1, 0, 0, 1), 1.0);
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1, 0, 3), 0);
}

// ---- Texts ---------------------------------------------------------------------------

TEST(Texts, SizeText) {
    const std::pair<std::uint64_t, std::string_view> cases[] = {
        {0, "0b"},        {999, "999b"},      {1000, "0.98K"},       {1536, "1.50K"},       {10240, "10.0K"},
        {512000, "500K"}, {1048576, "1.00M"}, {5ull << 30, "5.00G"}, {1ull << 50, "1024T"},
    };
    // Units step by 1024 from 1000 bytes on, with three significant digits: 1000 is 0.977K, shown
    // as "0.98K"; 10240 is "10.0K"; 512000 is 500K. T is the largest unit, so 2^50 is "1024T".
    for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

TEST(Texts, SplitText) {
    const struct {
        std::string_view text;
        std::vector<std::string> items;
    } cases[] = {
        {R"(a,"b,c",d)", {"a", "b,c", "d"}},
        {R"(a,"b,c" ,d)", {"a", "b,c", "", "d"}},
        {" a , b ,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {"", {}},
        {R"("x""y",z)", {R"(x"y)", "z"}},
        {R"(a,"open)", {"a"}},
    };
    // A quoted item keeps its separator; text after the closing quote becomes an extra empty item.
    // Blanks around items are trimmed, a doubled quote reads as one quote, a trailing separator or
    // an unclosed quoted item adds nothing, and empty text gives no items.
    for (const auto& c : cases) EXPECT_EQ(SplitText(',', c.text), c.items) << c.text;
    // With a blank as separator, the run of two blanks before 5 gives no empty item, and the
    // backslash inside quotes is kept as it is.
    EXPECT_EQ(SplitText(' ', R"(SIGNAL "UI\My Event"  5)"),
              (std::vector<std::string>{"SIGNAL", R"(UI\My Event)", "5"}));
}

TEST(Texts, QuoteAndUnquote) {
    const struct {
        std::string_view text;
        bool force;
        std::string_view quoted;
    } cases[] = {
        {"plain", false, "plain"},
        {"plain", true, R"("plain")"},
        {"", false, R"("")"},
        {"two words", false, R"("two words")"},
        {"tab\there", false, "\"tab\there\""},
        {R"("lead)", false, R"("""lead")"},
        {R"(in"side)", false, R"(in"side)"},
        {R"(in"side)", true, R"("in""side")"},
    };
    // Empty text, a blank or tab, or a leading quote forces quoting, with inner quotes doubled; an
    // inner quote alone does not. Forced quoting must always read back to the original text.
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteText(c.text, c.force), c.quoted) << c.text;
        EXPECT_EQ(UnquoteText(QuoteText(c.text, true)), c.text) << "forced quoting reads back: " << c.text;
    }
    // An unclosed quote still yields its content, and a lone quote yields empty text.
    EXPECT_EQ(UnquoteText(R"("open)"), "open");
    EXPECT_EQ(UnquoteText("\""), "");
    // Another quote character can be given; its doubled form reads back as one.
    EXPECT_EQ(UnquoteText("'it''s'", '\''), "it's");
    const std::vector<std::string> items{"a", "b,c", "say \"x\", ok"};
    // Only items that need quotes get them, so JoinText's output splits back into the same three
    // items.
    EXPECT_EQ(JoinText(items, ','), R"(a,"b,c","say ""x"", ok")");
    EXPECT_EQ(SplitText(',', JoinText(items, ',')), items);
}

TEST(Texts, UrlEncodeHexDumpTrimAndUpperCase) {
    // A space becomes "+", and other encoded bytes become "%" with two upper-case hex digits.
    EXPECT_EQ(UrlEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(UrlEncode("!\"'()*,-.09AZaz~[_"), "!\"'()*,-.09AZaz~[_");
    EXPECT_EQ(UrlEncode("/:\xE9"), "%2F%3A%E9");

    std::vector<std::uint8_t> bytes(17);
    // The bytes run 0x01, 0x11, ... 0xF1, and the 17th wraps from 0x101 to 0x01. Each byte is
    // followed by a space, an extra space comes after the eighth, and a line ends after sixteen.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 16 + 1);
    EXPECT_EQ(HexDump(bytes), "01 11 21 31 41 51 61 71  81 91 A1 B1 C1 D1 E1 F1  \n01 ");

    // Control bytes such as \x01 are trimmed along with blanks, and a text of blanks only trims to
    // empty.
    EXPECT_EQ(TrimText("\t\r a b \x01\n"), "a b");
    EXPECT_EQ(TrimText(" \t "), "");
    EXPECT_EQ(UpperCase("vidMode\xE0\xFF"), "VIDMODE\xE0\xFF") << "bytes above 127 stay as they are";
}

TEST(Texts, SixBitPacking) {
    // "@" is 0 and "\x7F" is 63; bits are taken highest first and fill bytes from bit 0.
    std::array<std::uint8_t, 3> out{};
    Decode6Bit("\x7F@\x41", out); // 111111 000000 000001
    EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0x3F, 0x00, 0x02}));

    const std::vector<std::uint8_t> record{12, 250, 0, 7, 9, 255};
    // Six bytes are 48 bits, and each character carries 6 of them.
    const std::string text = Encode6Bit(record);
    EXPECT_EQ(text.size(), 8u) << "48 bits in 8 characters, as inline pictures carry them";
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 64 && c <= 127; }));
    std::array<std::uint8_t, 8> decoded{};
    // The buffer is prefilled with 0xEE, so the zero in its last two bytes proves the decoder
    // clears bytes it has no bits for.
    decoded.fill(0xEE);
    Decode6Bit(text, decoded);
    EXPECT_EQ(std::vector<std::uint8_t>(decoded.begin(), decoded.begin() + 6), record);
    EXPECT_EQ(decoded[6], 0) << "bytes without bits are cleared";
}

} // namespace
} // namespace dm
