// Card painting on the recording device: what PaintCard draws for each kind of
// card and flag, the glow list over frames, description lines, slot glows, the
// swirl's layered draw and the loading of the pictures.
#include "CardPaintSupport.h"
#include "engine2/RecordingDevice.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <tuple>
#include <variant>

namespace dm::test {
namespace {

using TDraw = TRecordingDevice::TDrawRecord;
using TLines = std::vector<std::string>;

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

const char* const kPartNames[kCardPartCount] = {"spellGlow", "creatGlow", "spellMask", "creatMask", "ramka",
                                                "unknown",   "price",     "premium",   "twirl"};

// The highlight colour at a glow level.
std::uint32_t GlowShade(int level) {
    // The alpha byte is level * 0x90 / 12 with integer division, over a fixed 708080 colour. Level
    // 1 gives 144 / 12 = 12, so 0x0C708080, which is the colour of the first-frame glow cases.
    // Level 12 gives 0x90708080.
    return static_cast<std::uint32_t>(level * 0x90 / 12) << 24 | 0x708080;
}

// A box of vertex positions; images put their vertices half a pixel outside their pixels.
std::string Box(float l, float t, float r, float b) {
    // %g prints the shortest form, such as 99.5 rather than 99.500000, so expected and recorded
    // boxes can be compared as text.
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g-%g,%g", l, t, r, b);
    return text;
}
// PixelBox(100, 120, w, h) gives 99.5,119.5 as the top-left corner, with the far corner w and h
// further on.
std::string PixelBox(int x, int y, int w, int h) {
    return Box(x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f);
}

// The members build in declaration order: the device first, then the bench that takes it, then the
// references into the bench. The manual clock starts at 1000, and the tests set or advance it to
// drive glow levels, glow staleness and the swirl's turn.
class CardPaintTest : public ::testing::Test {
public:
    // Each draw call of `paint` as "<what> <box> <colour>"; boxes are in pixel edges.
    TLines Drawn(const std::function<void()>& paint) {
        // Clearing first keeps only this paint's draws. The records are read after EndPaint, so
        // everything issued inside the bracket is included.
        device.ClearCalls();
        painter.BeginPaint(nullptr);
        paint();
        painter.EndPaint();
        TLines lines;
        for (const TDraw& d : device.Draws()) lines.push_back(Summary(d));
        return lines;
    }
    // Only the first vertex's diffuse colour is shown, or 0 when there are no vertices. Per-vertex
    // colour differences therefore don't show in the summary, but the vertex count does.
    std::string Summary(const TDraw& d) const {
        return NameOf(d) + " " + Box(d.Left(), d.Top(), d.Right(), d.Bottom()) + " " +
               Hex(d.vertices.empty() ? 0 : d.vertices[0].diffuse) +
               " n=" + std::to_string(d.vertices.size());
    }
    // The picture a draw took its texels from: the one whose area holds its coordinates.
    std::string NameOf(const TDraw& d) const {
        // Several pictures can share one device texture. A match therefore needs the same texture
        // and every first-stage coordinate inside the picture's area, allowing 1e-5 for float
        // rounding.
        const auto is = [&](const TDxManagedTexture* im) {
            if (im == nullptr || im->deviceTexture != d.textures[0]) return false;
            return std::all_of(d.vertices.begin(), d.vertices.end(), [&](const TLayeredVertex& v) {
                return v.u0 >= im->uLeft - 1e-5f && v.u0 <= im->uRight + 1e-5f && v.v0 >= im->vTop - 1e-5f &&
                       v.v0 <= im->vBottom + 1e-5f;
            });
        };
        // The card parts are tried first, then card pictures 1 to kCardCount. The first match
        // wins.
        for (int p = 0; p < kCardPartCount; ++p)
            if (is(cards.Part(static_cast<TCardPart>(p)))) return kPartNames[p];
        for (CardId id = 1; id <= kCardCount; ++id)
            if (is(cards.Picture(id))) return "card" + std::to_string(id);
        // Fonts match on their texture alone, with no coordinate check. A draw that matches no
        // part, picture or font is named "?".
        for (int font = kFont16; font <= kFontDigits; ++font)
            if (d.textures[0] == painter.Fonts().Font(font)->texture->deviceTexture)
                return "font" + std::to_string(font);
        return "?";
    }

    // What the painter's primitives draw for the stated positions, summarised the same way.
    std::string Image(TCardPart part, int x, int y, std::uint32_t colour, int n = 4) const {
        const TDxManagedTexture& im = *cards.Part(part);
        return kPartNames[static_cast<int>(part)] + std::string(" ") + PixelBox(x, y, im.width, im.height) +
               " " + Hex(colour) + " n=" + std::to_string(n);
    }
    // The same as Image, but for a card's picture, always as a four-vertex quad.
    std::string Card(CardId id, int x, int y, std::uint32_t colour) const {
        const TDxManagedTexture& im = *cards.Picture(id);
        return "card" + std::to_string(id) + " " + PixelBox(x, y, im.width, im.height) + " " + Hex(colour) +
               " n=4";
    }
    // For stretched draws the box is given as vertex edges directly, with no half-pixel shift.
    std::string Scaled(TCardPart part, int x1, int y1, int x2, int y2, std::uint32_t colour) const {
        return kPartNames[static_cast<int>(part)] + std::string(" ") +
               Box(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                   static_cast<float>(y2)) +
               " " + Hex(colour) + " n=4";
    }
    // A text as the painter draws it in `font` with its top at y.
    TLines Text(int font, int x, int y, std::uint32_t colour, std::string_view text, int align = taLeft) {
        // Expected text is taken from the painter's own TextOut, so the cases don't depend on
        // glyph layout.
        return Drawn([&] {
            painter.SetFont(font);
            painter.TextOut(x, y, colour, text, align);
        });
    }
    // This leaves `font` as the painter's current font.
    int Height(int font) {
        painter.SetFont(font);
        return painter.FontHeight();
    }
    // Unlike Height, this passes the font explicitly and leaves the current font alone.
    int Width(int font, std::string_view text) const { return painter.TextWidth(text, font); }

    TRecordingDevice device;
    TCardBench bench{device};
    TDXPainter8& painter = bench.painter;
    TCardPainter& cards = bench.cards;
    TManualClock clock{1000};
};

// Flattens single lines and whole line lists into one list, keeping their order.
TLines Join(std::initializer_list<std::variant<std::string, TLines>> parts) {
    TLines all;
    for (const auto& part : parts) {
        if (const auto* line = std::get_if<std::string>(&part))
            all.push_back(*line);
        else
            for (const std::string& l : std::get<TLines>(part)) all.push_back(l);
    }
    return all;
}

// After the card id and the position (100, 120), the fields are passed to PaintCard in this order:
// price, bonus, alpha, flags, life, attack, cost.
struct TCardCase {
    const char* what;
    bool creature;
    int price, bonus;
    std::uint8_t alpha;
    std::int32_t flags;
    int life, attack, cost;
    // The expected draws of the card at (100, 120).
    std::function<TLines(CardPaintTest&, CardId)> expected;
};

// A creature at (100, 120) with cost 5, attack 3 and life 4 and nothing else.
TLines PlainCreature(CardPaintTest& t, CardId id) {
    // Relative to the picture at (100, 120), the frame sits 2 left and 10 up. Cost is centred at
    // (177, 114), attack at (109, 198) and life at (177, 198), all in 0xFFFFFF80.
    return Join({t.Card(id, 100, 120, 0xFF808080), t.Image(TCardPart::Frame, 98, 110, 0xFF808080),
                 t.Text(kFontCourier, 177, 114, 0xFFFFFF80, "5", taCentre),
                 t.Text(kFontCourier, 109, 198, 0xFFFFFF80, "3", taCentre),
                 t.Text(kFontCourier, 177, 198, 0xFFFFFF80, "4", taCentre)});
}

// A price of -1 draws no price tag and a bonus of 0 draws no bonus. Flag 1 adds the glow, flag 2
// the A0FFFFFF mask and flag 16 the Premium part; the second case's 18 is 16 | 2.
const TCardCase kCardCases[] = {
    {"plain creature", true, -1, 0, 255, 0, 4, 3, 5,
     [](CardPaintTest& t, CardId id) { return PlainCreature(t, id); }},
    {"faded, dimmed, online-only creature with a price, unknown attack and lost attack", true, 7, -2, 0xC0,
     18, 12, -1, 10,
     [](CardPaintTest& t, CardId id) {
         // Draw order is picture, Premium, frame, cost, attack, life, bonus, mask, then the price
         // tag with its number. Alpha 0xC0 replaces the top byte of the picture, frame and texts,
         // but not of Premium or the mask. Attack -1 shows "?", two-digit life centres at 176, and
         // bonus -2 is right-aligned at 185 in red.
         return Join(
             {t.Card(id, 100, 120, 0xC0808080), t.Image(TCardPart::Premium, 130, 161, 0xFF808080),
              t.Image(TCardPart::Frame, 98, 110, 0xC0808080),
              t.Text(kFontCourier, 177, 114, 0xC0FFFF80, "10", taCentre),
              t.Text(kFontCourier, 109, 198, 0xC0FFFF80, "?", taCentre),
              t.Text(kFontCourier, 176, 198, 0xC0FFFF80, "12", taCentre),
              t.Text(kFontCourier, 185, 180, 0xC0EE0000, "-2", taRight),
              t.Image(TCardPart::CreatMask, 100, 112, 0xA0FFFFFF),
              t.Image(TCardPart::Price, 86, 110, 0xC0808080),
              t.Text(kFontCourier, 108, 121 - t.Height(kFontCourier) / 2, 0xC0404040, "7", taCentre)});
     }},
    {"creature gaining attack, life 9 one pixel right of life 10", true, -1, 3, 255, 0, 9, 0, 1,
     [](CardPaintTest& t, CardId id) {
         // Life 9 centres at 177, one pixel right of 176 for 12 in the case above. A positive
         // bonus is shown as "+3" in green.
         return Join({t.Card(id, 100, 120, 0xFF808080), t.Image(TCardPart::Frame, 98, 110, 0xFF808080),
                      t.Text(kFontCourier, 177, 114, 0xFFFFFF80, "1", taCentre),
                      t.Text(kFontCourier, 109, 198, 0xFFFFFF80, "0", taCentre),
                      t.Text(kFontCourier, 177, 198, 0xFFFFFF80, "9", taCentre),
                      t.Text(kFontCourier, 185, 180, 0xFF00EE00, "+3", taRight)});
     }},
    {"highlighted creature, first frame of its glow", true, -1, 0, 255, 1, 4, 3, 5,
     [](CardPaintTest& t, CardId id) {
         // The glow is drawn before the card, over 81,95 to 205,228, which is 19 left, 25 up, 105
         // right and 108 down of the card's position.
         return Join({t.Scaled(TCardPart::CreatGlow, 81, 95, 205, 228, 0x0C708080), PlainCreature(t, id)});
     }},
    {"dimmed free spell: no bonus, the translated Free in green", false, 0, 4, 255, 2, 0, 0, 2,
     [](CardPaintTest& t, CardId id) {
         // A spell has no frame, life or attack, and the bonus of 4 draws nothing. Cost sits at
         // (161, 127). The mask and price tag are the spell variants, and price 0 prints "^Free^"
         // in kFont14 green, centred on y 125.
         return Join({t.Card(id, 100, 120, 0xFF808080),
                      t.Text(kFontCourier, 161, 127, 0xFFFFFF80, "2", taCentre),
                      t.Image(TCardPart::SpellMask, 100, 120, 0xA0FFFFFF),
                      t.Image(TCardPart::Price, 94, 114, 0xFF808080),
                      t.Text(kFont14, 116, 125 - t.Height(kFont14) / 2, 0xFF20AA20, "^Free^", taCentre)});
     }},
    {"highlighted spell", false, -1, 0, 0x80, 1, 0, 0, 3,
     [](CardPaintTest& t, CardId id) {
         // The glow's colour comes from its level, not from the card's alpha. Alpha 0x80 reaches
         // only the picture and the cost text.
         return Join({t.Scaled(TCardPart::SpellGlow, 83, 100, 202, 226, 0x0C708080),
                      t.Card(id, 100, 120, 0x80808080),
                      t.Text(kFontCourier, 161, 127, 0x80FFFF80, "3", taCentre)});
     }},
};

class PaintCardCases : public CardPaintTest, public ::testing::WithParamInterface<TCardCase> {};

TEST_P(PaintCardCases, DrawsWhatTheCardShows) {
    const TCardCase& c = GetParam();
    const CardId id = FirstCard(c.creature);
    const TLines got = Drawn(
        [&] { cards.PaintCard(id, 100, 120, c.price, c.bonus, c.alpha, c.flags, c.life, c.attack, c.cost); });
    EXPECT_EQ(got, c.expected(*this, id));
}

// Test names are built from the case index because the descriptions contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(Kinds, PaintCardCases, ::testing::ValuesIn(kCardCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Card 0 draws only the Unknown part, shifted 2 left and 2 up, in the back-side colour. Its price,
// bonus, flags and numbers are all ignored.
TEST_F(CardPaintTest, CardBackIsTheBackOnlyTwoPixelsUpAndLeft) {
    cards.SetBackSideColor(0xFF336699);
    const TLines got = Drawn([&] { cards.PaintCard(0, 100, 120, 5, 2, 255, 1 | 2 | 16, 3, 3, 3); });
    EXPECT_EQ(got, TLines{Image(TCardPart::Unknown, 98, 118, 0xFF336699)});
    EXPECT_TRUE(cards.Glows().empty());
}

// Each paint is one frame of 16 ms. "creatGlow" is nine characters, so searching for a blank from
// index 10 finds the one after the box, and the next eight characters are the colour.
TEST_F(CardPaintTest, GlowRisesOverTwelveFramesAndFadesOverTwelve) {
    const CardId id = FirstCard(true);
    auto glowColour = [&](std::int32_t flags) -> std::string {
        const TLines got = Drawn([&] { cards.PaintCard(id, 10, 20, -1, 0, 255, flags, 1, 1, 1); });
        clock.Advance(16);
        return got.front().starts_with("creatGlow") ? got.front().substr(got.front().find(' ', 10) + 1, 8)
                                                    : "";
    };
    // Frames 13 and 14 stay at level 12.
    for (int level = 1; level <= 14; ++level)
        EXPECT_EQ(glowColour(1), Hex(GlowShade(std::min(level, 12)))) << "frame " << level;
    for (int level = 11; level >= 1; --level) EXPECT_EQ(glowColour(0), Hex(GlowShade(level)));
    // The first unflagged paint after level 1 removes the glow instead of drawing level 0.
    EXPECT_EQ(glowColour(0), "") << "the twelfth frame without the flag ends the glow";
    EXPECT_TRUE(cards.Glows().empty());
    EXPECT_EQ(glowColour(0), "") << "no glow starts without the flag";
    EXPECT_TRUE(cards.Glows().empty());
}

// A glow is kept per position and kind. Three flagged paints 16 ms apart raise the first to 3. The
// same card at x 200, or a spell at x 0, starts a separate glow at level 1, and the spell's kind
// is 0.
TEST_F(CardPaintTest, GlowsArePerPositionAndKindAndExpireWhenNotPainted) {
    const CardId creature = FirstCard(true), spell = FirstCard(false);
    auto paint = [&](CardId id, int x, std::int32_t flags) {
        Drawn([&] { cards.PaintCard(id, x, 0, -1, 0, 255, flags, 1, 1, 1); });
    };
    for (const std::int64_t now : {1000, 1016, 1032}) {
        clock.Set(now);
        paint(creature, 0, 1);
    }
    paint(creature, 200, 1); // the same card elsewhere
    paint(spell, 0, 1);      // another kind at the same place
    ASSERT_EQ(cards.Glows().size(), 3u);
    EXPECT_EQ(cards.Glows()[0].level, 3);
    EXPECT_EQ(cards.Glows()[1].level, 1);
    EXPECT_EQ(cards.Glows()[2].level, 1);
    EXPECT_EQ(cards.Glows()[2].kind, 0);
    // Nothing of them is painted any more; other cards' paints drop one stale glow each.
    clock.Set(1132);
    paint(creature, 400, 0);
    EXPECT_EQ(cards.Glows().size(), 3u) << "100 ms is not yet stale";
    // At 101 ms the glows are stale, and each later paint of another card removes one.
    clock.Set(1133);
    for (std::size_t left : {2u, 1u, 0u}) {
        paint(creature, 400, 0);
        EXPECT_EQ(cards.Glows().size(), left);
    }
}

// Flags 1 | 2 and 1 | 16 start no glow: only a flags value of exactly 1 does.
TEST_F(CardPaintTest, GlowOnlyForExactlyTheHighlightFlagAndAtMostForty) {
    const CardId id = FirstCard(true);
    Drawn([&] {
        cards.PaintCard(id, 0, 0, -1, 0, 255, 1 | 2, 1, 1, 1);
        cards.PaintCard(id, 0, 0, -1, 0, 255, 1 | 16, 1, 1, 1);
    });
    EXPECT_TRUE(cards.Glows().empty());
    // Forty flagged cards at x 0 to 39 fill the list, one glow each.
    for (int i = 0; i < kMaxCardGlows; ++i) Drawn([&] { cards.PaintCard(id, i, 0, -1, 0, 255, 1, 1, 1, 1); });
    EXPECT_EQ(cards.Glows().size(), 40u);
    const TLines got = Drawn([&] { cards.PaintCard(id, 500, 300, -1, 0, 255, 1, 1, 1, 1); });
    EXPECT_EQ(cards.Glows().size(), 40u);
    ASSERT_FALSE(got.empty());
    // The 41st card is still painted: with no glow draw in front, its first draw is the picture
    // itself.
    EXPECT_EQ(got.front(), Card(id, 500, 300, 0xFF808080)) << "the 41st card paints without its glow";
}

TEST_F(CardPaintTest, DescriptionLinesPrintDigitsInTheDigitFontWithTheirGap) {
    const int f = kFont16;
    // A character up to 7 pixels wide earns 8 - w extra pixels, so a 3-pixel blank adds 5. In
    // these cases the gap follows a blank or "(" before a digit. A digit at the start of the line,
    // or right after "x", gets none.
    const auto gap = [&](std::string_view c) {
        const int w = Width(f, c);
        return w <= 7 ? 8 - w : 0;
    };
    struct TPiece {
        int font, x;
        std::string text;
    };
    const int space = gap(" "), paren = gap("(");
    const int one = Width(kFontDigits, "1"), digit = one; // digits share one advance
    const int dealsX = 10 + Width(f, "Deals ") + space;
    const int afterDeals = dealsX + digit;
    // After a digit the body text resumes exactly one digit advance on, with no gap.
    const int parenX = afterDeals + Width(f, " damage (") + paren;
    const struct {
        const char* text;
        std::vector<TPiece> pieces;
    } cases[] = {
        {"No digits here", {{f, 10, "No digits here"}}},
        {"Deals 5 damage (3 to all)",
         {{f, 10, "Deals "},
          {kFontDigits, dealsX, "5"},
          {f, afterDeals, " damage ("},
          {kFontDigits, parenX, "3"},
          {f, parenX + digit, " to all)"}}},
        {"Costs 12",
         {{f, 10, "Costs "},
          {kFontDigits, 10 + Width(f, "Costs ") + space, "1"},
          {kFontDigits, 10 + Width(f, "Costs ") + space + one, "2"}}},
        {"7 rounds", {{kFontDigits, 10, "7"}, {f, 10 + digit, " rounds"}}},
        {"x5", {{f, 10, "x"}, {kFontDigits, 10 + Width(f, "x"), "5"}}},
    };
    // Without a positive gap the expectations could not tell a gap-adding line from a plain one.
    ASSERT_GT(space, 0) << "the body font's blank is narrower than 8 pixels";
    for (const auto& c : cases) {
        // The expected lines are the pieces drawn one after another with TextOut at y 50, then
        // concatenated.
        const TLines got = Drawn([&] { cards.PaintDescriptionLine(10, 50, 0xFFE0D0C0, c.text, f); });
        TLines want;
        for (const TPiece& p : c.pieces) {
            for (const std::string& line : Text(p.font, p.x, 50, 0xFFE0D0C0, p.text)) want.push_back(line);
        }
        EXPECT_EQ(got, want) << c.text;
    }
}

TEST_F(CardPaintTest, SlotGlowsPulseSettleAndFade) {
    const struct {
        std::uint32_t tick;
        int pulse;
    } pulses[] = {{0, 50}, {78, 249}, {80, 255}, {510, 51}, {512, 50}};
    for (const auto& p : pulses) EXPECT_EQ(SlotGlowPulse(p.tick), p.pulse) << p.tick;

    clock.Set(80);
    // Two raising updates take slot (1, 6) from 0 to 31, then 59. An update without the flag
    // leaves (2, 1) at 25.
    cards.UpdateSlotGlow(1, 6, true);
    EXPECT_EQ(cards.SlotGlow(1, 6), 31);
    cards.UpdateSlotGlow(1, 6, true);
    EXPECT_EQ(cards.SlotGlow(1, 6), 59);
    cards.UpdateSlotGlow(2, 1, false);
    EXPECT_EQ(cards.SlotGlow(2, 1), 25);
    // Slot (1, 1) stays 0 after the updates to slots 0 and 7 of row 1 and to row 3.
    for (const int slot : {0, 7}) cards.UpdateSlotGlow(1, slot, true);
    cards.UpdateSlotGlow(3, 1, true);
    EXPECT_EQ(cards.SlotGlow(1, 1), 0);

    // Slot (1, 6) at level 59 draws CreatGlow over the same box a card glow has at that position:
    // 19 left and 25 up, to 105 right and 108 down. Its alpha is 0x3B, which is 59. Slot (1, 5)
    // has level 0 and draws nothing.
    EXPECT_EQ(Drawn([&] {
                  cards.PaintSlotGlow(300, 400, 1, 6);
                  cards.PaintSlotGlow(500, 400, 1, 5);
              }),
              TLines{Scaled(TCardPart::CreatGlow, 281, 375, 405, 508, 0x3B8090B0)});
    // Each fade takes 10 off and stops at 0: 25, 15, 5, 0, 0. Slot (1, 6) drops by 40 over the
    // four fades, from 59 to 19.
    for (const int level : {15, 5, 0, 0}) {
        cards.FadeSlotGlows();
        EXPECT_EQ(cards.SlotGlow(2, 1), level);
    }
    EXPECT_EQ(cards.SlotGlow(1, 6), 19);
}

TEST_F(CardPaintTest, SwirlLightsTheCreatureShapeWithTheTurningTwirl) {
    const TDxManagedTexture& mask = *cards.Part(TCardPart::CreatMask);
    const TDxManagedTexture& twirl = *cards.Part(TCardPart::Twirl);
    const struct {
        std::int64_t now;
        int x, y;
        bool strong;
        // Between the two cases the corner coordinates turn a quarter: (0, 0) moves from
        // 0.15,0.075 to 0.925,0.15.
        float u00, v00, u11, v11; // the twirl's coordinates at the rectangle's corners (0, 0) and (1, 1)
    } cases[] = {
        {0, 0, 0, true, 0.15f, 0.075f, 0.85f, 0.925f},
        {271, 100, 100, false, 0.925f, 0.15f, 0.075f, 0.85f}, // a quarter turn, 471 ms in all
    };
    for (const auto& c : cases) {
        clock.Set(c.now);
        device.ClearCalls();
        cards.PrepareSwirl();
        cards.PaintSwirl(c.x, c.y, c.strong);
        // Restore runs before the calls are read, so what it issues is included in the checks
        // below.
        painter.Restore();
        const std::vector<TDraw> draws = device.Draws();
        ASSERT_EQ(draws.size(), 1u);
        const TDraw& d = draws[0];
        EXPECT_EQ(d.kind, TDraw::TKind::Layered);
        // The creature mask is drawn at its pixel size of 85 by 102, in colour 40505030 when
        // strong and 20505030 when not.
        EXPECT_EQ(Summary(d), "creatMask " + PixelBox(c.x, c.y, 85, 102) + " " +
                                  (c.strong ? "40505030" : "20505030") + " n=4");
        EXPECT_EQ(d.textures[1], twirl.deviceTexture);
        EXPECT_EQ(d.ops[1][0], TStageOp::Modulate2XDiffuse);
        EXPECT_EQ(d.ops[1][1], TStageOp::Modulate);
        // The twirl shares its device texture, so stage 1 is clamped to the twirl's own area.
        // Stage 0 is left unclamped.
        ASSERT_TRUE(d.clamps[1].has_value()) << "the twirl samples only its own picture";
        EXPECT_EQ(*d.clamps[1], (TTexArea{twirl.uLeft, twirl.vTop, twirl.uRight, twirl.vBottom}));
        EXPECT_FALSE(d.clamps[0].has_value());
        const float du = twirl.uRight - twirl.uLeft, dv = twirl.vBottom - twirl.vTop;
        // The tolerance is 0.2% of the twirl's area on each axis.
        EXPECT_NEAR(d.vertices[0].u1, twirl.uLeft + c.u00 * du, 0.002f * du);
        EXPECT_NEAR(d.vertices[0].v1, twirl.vTop + c.v00 * dv, 0.002f * dv);
        EXPECT_NEAR(d.vertices[2].u1, twirl.uLeft + c.u11 * du, 0.002f * du);
        EXPECT_NEAR(d.vertices[2].v1, twirl.vTop + c.v11 * dv, 0.002f * dv);
        // Vertex 2 is the rectangle's (1, 1) corner.
        EXPECT_NEAR(d.vertices[2].u0, mask.uRight, 1e-5f) << "the mask is stretched whole";
        // The stage is off again after the swirls, and the clamp is lifted.
        const TLines calls = device.Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "clamp 1 none"), calls.end());
        EXPECT_EQ(calls.back(), "stage 1 0,0");
    }
}

TEST_F(CardPaintTest, PicturesLoadInTheirFormatsWithALoadingStepPerFortyCards) {
    const TFormatClasses formats = ChooseFormatClasses(device.Caps());
    // With one loading step per forty cards, the bench's load reported five.
    EXPECT_EQ(bench.loadingSteps, 5);
    EXPECT_EQ(cards.Picture(FirstCard(true))->pixelFormat, formats.trueColor);
    EXPECT_EQ(cards.Picture(FirstCard(false))->pixelFormat, formats.trueColorAlpha);
    EXPECT_EQ(cards.Picture(FirstCard(false))->AtlasWidth(), 256);
    EXPECT_EQ(cards.Part(TCardPart::CreatMask)->pixelFormat, formats.trueColorAlphaLow);
    EXPECT_EQ(cards.Part(TCardPart::Unknown)->pixelFormat, formats.trueColor);
    EXPECT_EQ(cards.Part(TCardPart::Twirl)->AtlasWidth(), 512);
    // Picture names contain no blank and no caret.
    EXPECT_EQ(CardPictureName(FirstCard(true)).find_first_of(" ^"), std::string::npos);
    // Ids outside 1 to kCardCount have no picture.
    EXPECT_EQ(cards.Picture(0), nullptr);
    EXPECT_EQ(cards.Picture(kCardCount + 1), nullptr);

    // Without the pictures the load fails and leaves nothing behind.
    const std::size_t before = bench.manager.ImageCount() - kCardCount - kCardPartCount;
    SetRoots({TempDir() / "data", Roots().user});
    EXPECT_THROW(cards.LoadCardPictures(), EError);
    EXPECT_FALSE(cards.Loaded());
    EXPECT_EQ(bench.manager.ImageCount(), before);
    // With the pictures gone, PaintCard draws nothing at all.
    EXPECT_EQ(Drawn([&] { cards.PaintCard(FirstCard(true), 0, 0, -1, 0, 255, 0, 1, 1, 1); }), TLines{});
}

// Pictures read ahead on another thread load as the same images, and a missing one
// fails with the same message as a direct load.
TEST_F(CardPaintTest, PicturesReadAheadLoadAsTheSameImages) {
    std::vector<TImageRead> files;
    // Reading on another thread, then joining before use, shows the file reads don't need the
    // render device. One read comes back per card.
    std::thread reader([&files] { files = ReadCardPictureFiles(); });
    reader.join();
    ASSERT_EQ(files.size(), std::size_t{kCardCount});
    TCardPainter ahead(bench.painter, ChooseFormatClasses(device.Caps()));
    // An empty step callback is passed with the pre-read files. The first creature, the first
    // spell and the last card are then compared with the directly loaded pictures by size and
    // format.
    ahead.LoadCardPictures({}, files);
    for (const CardId card : {FirstCard(true), FirstCard(false), CardId{kCardCount}}) {
        const TDxManagedTexture& direct = *cards.Picture(card);
        const TDxManagedTexture& read = *ahead.Picture(card);
        EXPECT_EQ(std::tuple(read.width, read.height, read.pixelFormat),
                  std::tuple(direct.width, direct.height, direct.pixelFormat))
            << CardPictureName(card);
    }

    SetRoots({TempDir() / "data", Roots().user});
    // Returns the error's text, or "no error" when the load succeeds.
    const auto failure = [](const auto& load) -> std::string {
        try {
            load();
        } catch (const EError& e) {
            return e.Text();
        }
        return "no error";
    };
    const std::string direct = failure([&] { ahead.LoadCardPictures(); });
    EXPECT_NE(direct.find(CardPictureName(1) + " - Loading failed: "), std::string::npos) << direct;
    const std::vector<TImageRead> missing = ReadCardPictureFiles();
    // Reading from the empty root still yields a list of reads. Loading it fails with the same
    // text as the direct load that names the first card's picture.
    EXPECT_EQ(failure([&] { ahead.LoadCardPictures({}, missing); }), direct);
    EXPECT_FALSE(ahead.Loaded());
}

} // namespace
} // namespace dm::test
