// Software and texture fonts: reading ".fnt" files, software text with its wrap
// modes, building texture fonts, kerning, layout (alignment, justification,
// remapped symbols, inline pictures), the ".fnd"/".tga" pair, the software glow,
// and the game's fonts as the build makes them.
#include "Engine2Support.h"
#include "engine2/DirectText.h"
#include "engine2/ImageMan.h"
#include "engine2/TextFonts.h"
#include "platform/Files.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace dm {
namespace {

using test::ErrorOf;
using test::Fixture;
using test::TTextureEnv;

std::shared_ptr<const TSoftFont> Tiny() {
    return std::make_shared<const TSoftFont>(Fixture("tiny.fnt"));
}

// ---- software fonts -----------------------------------------------------------

TEST(SoftFonts, LoadingChecksTheFileAndHandsOutHandles) {
    // Emptying the soft-font table first makes the new font land in slot 1, so the handle
    // numbering checked below does not depend on earlier tests.
    UnloadSoftFonts();
    const std::vector<std::uint8_t> tiny = Fixture("tiny.fnt");
    // Handles are 100 plus the slot number, and SoftFont accepts both the handle 101 and the bare
    // slot 1, as the next check expects the same pointer for both.
    EXPECT_EQ(LoadSoftFontBytes(tiny, "tiny"), 101);
    EXPECT_EQ(SoftFont(101), SoftFont(1));
    EXPECT_EQ(SoftFont(101)->CellHeight(), 8);
    // The fixture's cell is 8 rows with a baseline shift of 1; the drawing test below relies on
    // that shift lifting every glyph one row.
    EXPECT_EQ(SoftFont(101)->BaselineShift(), 1);

    // Keeping only the first 300 bytes cuts the header short; damaged buffers like this one return
    // handle 0 rather than throwing.
    std::vector<std::uint8_t> shortHeader(tiny.begin(), tiny.begin() + 300);
    EXPECT_EQ(LoadSoftFontBytes(shortHeader, "short"), 0);
    std::vector<std::uint8_t> badCell = tiny;
    badCell['L'] = 200; // a cell far past the end of the file
    EXPECT_EQ(LoadSoftFontBytes(badCell, "bad"), 0);
    std::vector<std::uint8_t> smallCells = tiny;
    smallCells[24] = 10; // fewer bytes per cell than its rows need
    EXPECT_EQ(LoadSoftFontBytes(smallCells, "small"), 0);
    // Unlike the damaged buffers above, an empty buffer throws with this message instead of
    // returning 0.
    EXPECT_EQ(ErrorOf([] { LoadSoftFontBytes({}, "empty"); }), "Invalid font pointer");
    EXPECT_EQ(LoadSoftFont("fonts\\missing.fnt"), 0);
    // Slot 1 already holds the font loaded above, so this loop fills slots 2 to kMaxSoftFonts,
    // each handle being 100 + i; once every slot is taken, the next load returns 0.
    for (int i = 2; i <= kMaxSoftFonts; ++i) EXPECT_EQ(LoadSoftFontBytes(tiny, "tiny"), 100 + i);
    EXPECT_EQ(LoadSoftFontBytes(tiny, "tiny"), 0) << "a 21st font is refused";
    // The table is left empty so later tests get fresh slot numbers.
    UnloadSoftFonts();
}

TEST(SoftFonts, WidthsKernLettersByCellOverlap) {
    TSoftTextRenderer r;
    r.SetFont(Tiny());
    struct TCase {
        const char* text;
        int spacing;
        int width;
    };
    // Worked widths: a lone L is 8; each further L adds 7 because one overlap step is taken back
    // (8 + 7 = 15); "L L" is 8 + 3 for the space + 8 = 19, with no kerning across the space; "a-"
    // is a's 6 plus the hyphen's 4. The spaced LL comes out 4 wider than the unspaced one.
    const TCase cases[] = {
        {"L", 0, 8},    {"LL", 0, 15}, // two overlap steps stay below the penalty limit
        {"JL", 0, 15},                 // full-coverage pixels meet: 8 pairs of 2 stay below 19
        {"PQ", 0, 16},                 // half-coverage pixels meet: 8 pairs of 16 stop after one step
        {"L L", 0, 19},                // a space is no letter
        {"a-", 0, 10},  {"LL", 2, 19}, {"", 0, 0},
    };
    // Spacing stays set on the renderer between calls, so every case sets it, including 0, to undo
    // the case before.
    for (const TCase& c : cases) {
        r.SetSpacing(c.spacing);
        EXPECT_EQ(r.TextWidth(c.text), c.width) << c.text << " spacing " << c.spacing;
    }
}

TEST(SoftFonts, DrawingBlendsCoverageInsideTheClip) {
    TBitmapImage target(20, 12, pfARGB);
    TSoftTextRenderer r;
    r.SetFont(Tiny());
    r.SetTarget(target.Raw());
    r.SetColor(0xFFFFFFFF);
    // DrawText returns how many characters it drew, the same count Fit reports as rest in the wrap
    // test.
    EXPECT_EQ(r.DrawText(2, 3, "LP"), 2);
    const auto at = [&](int x, int y) { return PackArgb(ReadPixel(target.Raw(), target.Raw().Row(y), x)); };
    EXPECT_EQ(at(2, 2), 0xFFFFFFFFu) << "baseline shift 1 lifts the glyph one row";
    EXPECT_EQ(at(2, 9), 0xFFFFFFFFu);
    // An L drawn at y 3 covers rows 2 to 9 (8 rows lifted by one), so row 10 is untouched and
    // stays zero.
    EXPECT_EQ(at(2, 10), 0u);
    // P at pen 2 + 8 (no kerning with a half-coverage partner... one step) has coverage 8 in its column 7.
    const int pColumn = 2 + r.TextWidth("LP") - 8 + 7;
    // Half coverage in white, blended over the zeroed target, gives about half in every channel,
    // alpha included.
    EXPECT_EQ(at(pColumn, 5), 0x7F7F7F7Fu);

    TBitmapImage clipped(20, 12, pf565);
    r.SetTarget(clipped.Raw());
    // The clip's fifth field is the wrap mode (see the wrap test). Its bottom edge of 6 makes row
    // 5 the last one drawn.
    r.PushClip({0, 0, 5, 6, 0});
    r.DrawText(2, 3, "L");
    // On a 565 target full white is stored in 5 and 6 bits, so it reads back as F8/FC/F8 and
    // opaque.
    EXPECT_EQ(PackArgb(ReadPixel(clipped.Raw(), clipped.Raw().Row(5), 2)), 0xFFF8FCF8u);
    EXPECT_EQ(PackArgb(ReadPixel(clipped.Raw(), clipped.Raw().Row(6), 2)), 0xFF000000u) << "below the clip";
    r.PopClip();
    r.DrawText(-3, -20, "LLLL"); // partly outside the target: nothing is written outside it
}

TEST(SoftFonts, WrapModesFitTheTextBeforeTheClipEdge) {
    struct TCase {
        int mode;
        int right;
        const char* text;
        const char* drawn;
        int rest;
    };
    // In mode 0 each L after the first adds 7: five Ls are 36 and fit in 40, but a sixth would
    // make 43. Mode 1 at 40 splits inside the second word, while mode 2 stops after the space or
    // comma. For "LLLL-", four Ls (29) plus the hyphen's 4 fit in 38, but five (36 + 4) do not;
    // the hyphen is added, so drawn is one longer than rest.
    const TCase cases[] = {
        {0, 40, "LLLLLLLL", "LLLLL", 5},
        {0, 5, "LLLL", "L", 1}, // nothing fits: one character anyway, so wrapping moves on
        {1, 33, "LLLL LLLL", "LLLL", 4},
        {1, 40, "LLLL LLLL", "LLLL L", 6},
        {2, 40, "LLLL LLLL", "LLLL ", 5},
        {2, 40, "LLLL,LLLL", "LLLL,", 5},
        {2, 38, "LLLLLLLLLLLLLLLLLLLL", "LLLL-", 4},       // a 20-letter word is hyphenated
        {2, 80, "L LLLLLLLLLLLLLLLL", "L LLLLLLLLL-", 11}, // the break is more than 8 back
        {2, 200, "LL LL", "LL LL", 5},
    };
    TBitmapImage target(300, 20, pfARGB);
    // Each case gets a new renderer, so clips pushed by earlier cases do not pile up.
    for (const TCase& c : cases) {
        TSoftTextRenderer r;
        r.SetFont(Tiny());
        r.SetTarget(target.Raw());
        r.PushClip({0, 0, c.right, 20, c.mode});
        // Fit measures from pen x without drawing. drawn is the text as it would appear (with any
        // added hyphen), and rest is how many input characters it uses up.
        const auto fit = r.Fit(0, c.text);
        EXPECT_EQ(fit.drawn, c.drawn) << c.text << " mode " << c.mode;
        EXPECT_EQ(fit.rest, c.rest) << c.text << " mode " << c.mode;
        // Drawing the same text under the same clip must use up exactly what Fit predicted.
        EXPECT_EQ(r.DrawText(0, 0, c.text), c.rest);
    }
}

// ---- texture fonts ------------------------------------------------------------

class TextureFonts : public testing::Test {
protected:
    // The roots point into the temporary tree, so SaveFont and LoadFont below read and write
    // UserPath files there.
    void SetUp() override {
        SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
        handle = fonts.PrepareFont(*Tiny());
        // A fresh table must hand out handle 1; later expectations rely on it, such as the texture
        // name "Font1" and Font(3) being empty.
        ASSERT_EQ(handle, 1);
        fonts.SetFont(handle);
        // The canvas resolves inline pictures and the symbol sheet through this image manager, so
        // the drawers registered below are what TextOut reaches.
        canvas.settings.images = &images;
        // Each drawer turns its call into one string (name, position and the two numbers a/b), so
        // tests can compare exactly what was drawn and in what order.
        images.RegisterDrawer(
            "INLINE", nullptr,
            [this](const TImgDescriptor& d, int x, int y, int a, int b, int, int, std::uint32_t) {
                drawn.push_back(d.subName + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                                std::to_string(a) + "/" + std::to_string(b));
            });
        images.RegisterDrawer(
            "SYMBOLS", nullptr,
            [this](const TImgDescriptor&, int x, int y, int, int, int, int f2, std::uint32_t colour) {
                drawn.push_back("symbol " + std::to_string(f2) + " " + std::to_string(x) + "," +
                                std::to_string(y) + " " + std::to_string(colour));
            });
    }
    // The cast through uint8_t makes codes above 127 index entries 128 to 255 instead of a
    // negative position.
    const TGlyph& Glyph(char c) { return fonts.Font(handle)->glyphs[static_cast<std::uint8_t>(c)]; }
    // Each glyph adds six vertices (12 for two glyphs below), so every sixth vertex starts a new
    // quad and its x is that quad's left edge.
    std::vector<float> QuadLefts() {
        std::vector<float> lefts;
        for (std::size_t i = 0; i < canvas.vertices.size(); i += 6) lefts.push_back(canvas.vertices[i].x);
        return lefts;
    }

    // Members are built in declaration order, so env must come before fonts and canvas, which both
    // take env.manager.
    TTextureEnv env;
    TFontTable fonts{env.manager};
    test::TRecordingCanvas canvas{env.manager};
    TImageMan images;
    std::vector<std::string> drawn;
    int handle = 0;
};

TEST_F(TextureFonts, PrepareFontPacksGlyphsTallestFirst) {
    const auto font = fonts.Font(handle);
    EXPECT_EQ(font->height, 8);
    EXPECT_EQ(font->baselineShift, 1);
    EXPECT_EQ(fonts.FontHeight(), 6);
    EXPECT_EQ(font->texture->name, "Font1");
    EXPECT_EQ(font->texture->pixelFormat, pf4444);
    EXPECT_EQ(font->texture->width, 512);
    EXPECT_EQ(font->texture->height, 12) << "one row of 8 from y 1, rounded up to a multiple of 4";
    struct TCase {
        char c;
        int x1, top, height, advance;
    };
    const TCase cases[] = {{'I', 1, 0, 8, 8},  {'J', 10, 0, 8, 8}, {'L', 19, 0, 8, 8}, {'V', 46, 0, 8, 8},
                           {'a', 55, 4, 4, 6}, {'#', 62, 0, 2, 5}, {'-', 68, 4, 1, 4}};
    // Each glyph's texture rectangle is its advance wide and its ink height tall, starting at y 1;
    // top is the row of the cell where the ink begins.
    for (const TCase& c : cases) {
        const TGlyph& g = Glyph(c.c);
        EXPECT_EQ(g.x1, c.x1) << c.c;
        EXPECT_EQ(g.y1, 1) << c.c;
        EXPECT_EQ(g.x2, c.x1 + c.advance) << c.c;
        EXPECT_EQ(g.y2, 1 + c.height) << c.c;
        EXPECT_EQ(g.top, c.top) << c.c;
        EXPECT_EQ(g.height, c.height) << c.c;
    }
    EXPECT_FALSE(Glyph(' ').HasPicture());
    EXPECT_EQ(Glyph(' ').advance, 3);
    // The raw pixels are read only between Lock and Unlock.
    font->texture->Lock(0);
    const TRawImage raw = font->texture->GetRawImage();
    // Column 19 is L's first, fully inked column. Column 20 lies inside L's rectangle but has no
    // ink, so it keeps the white colour with zero alpha.
    EXPECT_EQ(PackArgb(ReadPixel(raw, raw.Row(1), 19)), 0xFFFFFFFFu) << "white with the coverage in alpha";
    EXPECT_EQ(PackArgb(ReadPixel(raw, raw.Row(1), 20)), 0x00FFFFFFu);
    font->texture->Unlock();
}

TEST_F(TextureFonts, EdgeProfilesAndKerning) {
    EXPECT_EQ(Glyph('L').leftProfile, 0xFF00); // ink in the first column of bands 0-3, bands 4-7 empty
    EXPECT_EQ(Glyph('L').rightProfile, 0xFFFF);
    EXPECT_EQ(Glyph('V').leftProfile, 0xFFE4); // 0, 1, 2, 3, then empty bands
    EXPECT_EQ(Glyph('V').rightProfile, 0xFFE4);
    EXPECT_EQ(Glyph('#').leftProfile, 0) << "only letters, digits and some signs get profiles";
    const TFont& font = *fonts.Font(handle);
    EXPECT_EQ(KerningOf(font, 'L', 'V'), 2) << "3 + 0 in band 0, limited to advance div 4";
    EXPECT_EQ(KerningOf(font, 'J', 'V'), 0);
    EXPECT_EQ(KerningOf(font, 'L', 'I'), 2);
    EXPECT_EQ(KerningOf(font, '#', 'L'), 0);
    EXPECT_EQ(KerningOf(font, 'L', 10), 0) << "no kerning before codes below 32";
}

TEST_F(TextureFonts, TextWidthTable) {
    const std::string longText(501, 'L');
    struct TCase {
        std::string text;
        int width;
    };
    // Texture widths add one pixel per glyph: L is 8 + 1 = 9, and LV is 9 + 9 - 2 kerning = 16. "L
    // V" is 9 + 4 + 9 = 22, with no kerning across the space. For 121 Ls each L after the first
    // adds 7, giving 9 + 120 * 7. The picture case is L and V without kerning (9 + 9), so the
    // picture adds no width to TextWidth.
    const TCase cases[] = {
        {"L", 9},
        {"LV", 16},
        {"L V", 22},
        {"^LV^", 16}, // translated first
        {"L" + InlinePicture(20, 3, 7, 9) + "V", 18},
        {"", 0},
        {longText, 0},
        {std::string(121, 'L'), 121 * 7 + 2},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(fonts.TextWidth(c.text, 0, canvas.settings), c.width) << c.text.size();
}

TEST_F(TextureFonts, TextOutPlacesGlyphQuads) {
    fonts.TextOut(canvas, 10, 20, 0xFF80FF40, "LV", taLeft, 0);
    // All glyphs of one call on one font texture go out as a single batch, here 2 glyphs.
    ASSERT_EQ(canvas.calls, std::vector<std::string>{"glyphs Font1 2"});
    ASSERT_EQ(canvas.vertices.size(), 12u);
    const TTexturedVertex& tl = canvas.vertices[0];
    const TTexturedVertex& br = canvas.vertices[2];
    // The left edge is the pen x minus 0.5. The right edge at 17.5 is that left edge plus L's
    // 8-pixel advance, and the bottom at 26.5 is the top plus the 8-row height.
    EXPECT_FLOAT_EQ(tl.x, 9.5f);
    EXPECT_FLOAT_EQ(tl.y, 18.5f); // y - baseline shift - 0.5
    EXPECT_FLOAT_EQ(br.x, 17.5f);
    EXPECT_FLOAT_EQ(br.y, 26.5f);
    const TDxManagedTexture& texture = *fonts.Font(handle)->texture;
    // u maps L's first texture column, 19, across the 512-pixel texture into the texture's own u
    // range.
    EXPECT_FLOAT_EQ(tl.u, texture.uLeft + (texture.uRight - texture.uLeft) * 19 / 512);
    // For example 0xFF80FF40 becomes 0x40, 0x7F and 0x20 in RGB, while the alpha 0xFF is kept.
    EXPECT_EQ(tl.diffuse, 0xFF407F20u) << "the RGB is halved unless the text-colour flag is set";
    // V starts at 9.5 + 9 - 2, its advance less the L-V kerning.
    EXPECT_EQ(QuadLefts(), (std::vector<float>{9.5f, 16.5f}));
    EXPECT_EQ(canvas.lastBox, (TRectI{10, 19, 27, 27})); // to the furthest pen, font height tall

    // With the flag set, the colour passes through unhalved, and the hook is called for each
    // vertex with its position. Vertex 0 lies at x 9.5 and keeps the colour; vertex 1 lies at or
    // past 12 and gets black.
    canvas.settings.textColourFlag = true;
    canvas.settings.hook = [](std::uint32_t colour, float x, float) { return x < 12 ? colour : 0xFF000000u; };
    fonts.TextOut(canvas, 10, 20, 0xFF80FF40, "L", taLeft, 0);
    EXPECT_EQ(canvas.vertices[0].diffuse, 0xFF80FF40u);
    EXPECT_EQ(canvas.vertices[1].diffuse, 0xFF000000u);
}

TEST_F(TextureFonts, AlignmentAndJustification) {
    struct TCase {
        std::string text;
        int align;
        int spacing;
        std::vector<float> lefts;
    };
    // For taJustify the last argument is the box width, not spacing. In the "L L" box of 30, the
    // text is 22 and 30 - 22 = 8 pixels are added at the space. For "LLL" (9 + 7 + 7 = 23), 7
    // pixels are spread as 3.5 per gap.
    const TCase cases[] = {
        {"LV", taLeft, 2, {99.5f, 108.5f}},                // spacing after every glyph
        {"LV", taRight, 2, {81.5f, 90.5f}},                // x - (16 + 1 * 2)
        {"LVL", taCentre, 2, {85.5f, 94.5f, 105.5f}},      // x - (25 + 2 * 2) / 2
        {"L L", taJustify, 40, {99.5f, 112.5f}},           // 22 is below 40 * 0.95 - 10: unstretched
        {"L L", taJustify, 30, {99.5f, 120.5f}},           // the 8 missing pixels go to the one space
        {"LLL", taJustify, 30, {99.5f, 110.0f, 120.5f}},   // no space: 7 pixels over two gaps
        {"LLL\n", taJustify, 30, {99.5f, 106.5f, 113.5f}}, // a line ending in a line feed stays as it is
        {"LLLLLLLLLLLL", taJustify, 60, {}},               // wider than its box: squeezed to fit
    };
    for (const TCase& c : cases) {
        // QuadLefts sees only this call's glyphs, so the recording canvas keeps the vertices of
        // the latest draw only.
        fonts.TextOut(canvas, 100, 0, 0xFFFFFFFF, c.text, c.align, c.spacing);
        if (c.lefts.empty()) {
            // For the squeezed case the test checks only that the last glyph ends within a pixel
            // of 100 + 60.
            EXPECT_NEAR(canvas.vertices[canvas.vertices.size() - 6 + 1].x + 1.5f, 100 + 60, 1.0f);
            continue;
        }
        EXPECT_EQ(QuadLefts(), c.lefts) << c.text << " align " << c.align;
    }
}

TEST_F(TextureFonts, LimitsClipAndMissingFont) {
    // TextOut stops at 120 characters, while TextWidth above still measured 121 and only gave 0 at
    // 501.
    fonts.TextOut(canvas, 0, 0, 0xFFFFFFFF, std::string(121, 'L'), taLeft, 0);
    EXPECT_TRUE(canvas.calls.empty()) << "121 characters draw nothing";
    fonts.TextOut(canvas, 0, 0, 0xFFFFFFFF, std::string(120, 'L'), taLeft, 0);
    EXPECT_EQ(canvas.calls.size(), 1u);
    // At x 60 the text lies to the right of the 50-wide clip. Offset -20 moves its pen to 40,
    // which is inside.
    canvas.clip = {0, 0, 50, 50};
    fonts.TextOut(canvas, 60, 10, 0xFFFFFFFF, "LV", taLeft, 0);
    EXPECT_EQ(canvas.calls.size(), 1u) << "outside the clip rectangle";
    canvas.settings.offsetX = -20;
    fonts.TextOut(canvas, 60, 10, 0xFFFFFFFF, "LV", taLeft, 0);
    EXPECT_EQ(canvas.calls.size(), 2u) << "the drawing offset moves it inside";

    // A table with no fonts draws nothing and reports height 0 instead of failing.
    TFontTable empty(env.manager);
    empty.TextOut(canvas, 0, 0, 0xFFFFFFFF, "LV", taLeft, 0);
    EXPECT_EQ(canvas.calls.size(), 2u);
    EXPECT_EQ(empty.FontHeight(), 0);
}

TEST_F(TextureFonts, RemappedSymbolsAndInlinePictures) {
    // The identity map with only '#' sent to 12 leaves every other character alone. With the
    // symbol sheet set, the remapped character advances 13, so the width is 9 + 13 + 9.
    std::array<std::uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i) map[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    map['#'] = 12;
    canvas.settings.charMap = &map;
    canvas.settings.symbolImage = images.GetImageHandle("Symbols\\Sheet");
    EXPECT_EQ(fonts.TextWidth("L#L", 0, canvas.settings), 9 + 13 + 9);
    fonts.TextOut(canvas, 10, 20, 0xFF204060, "L#L", taLeft, 0);
    // No quad is made for the symbol. The second L starts at 9.5 + 9 + 13.
    EXPECT_EQ(QuadLefts(), (std::vector<float>{9.5f, 31.5f})) << "the # advances 13 pixels";
    ASSERT_EQ(drawn.size(), 1u);
    // The symbol sits at the pen after the L (19) and at y 20 - 1, and it gets the halved colour:
    // 0xFF204060 becomes 0xFF102030.
    EXPECT_EQ(drawn[0], "symbol 35 19,19 " + std::to_string(0xFF102030u))
        << "drawn after the text, frame = the character";

    drawn.clear();
    canvas.settings.charMap = nullptr;
    fonts.TextOut(canvas, 10, 20, 0xFFFFFFFF, "L" + InlinePicture(20, 3, 7, 9) + "V", taLeft, 0);
    ASSERT_EQ(drawn.size(), 1u);
    // The pen after the L is 19. With offset 3 and font height 6, y is 20 + 3 - 3 = 20.
    EXPECT_EQ(drawn[0], "7\\9 19,20 7/9"); // at the pen, y + font height / 2 - offset
    // V starts 29 after L: L's 9 plus the picture's 20, with no kerning across the picture.
    EXPECT_EQ(QuadLefts(), (std::vector<float>{9.5f, 38.5f}));

    // The packing may produce "^", which translation must not touch.
    int a = 0;
    while (InlinePicture(0, 0, a, 0).find('^') == std::string::npos) ++a;
    drawn.clear();
    // After translation drops the carets, the picture follows the L, so its pen is 9. Its y is 0 +
    // 6 / 2 - 0 = 3.
    fonts.TextOut(canvas, 0, 0, 0xFFFFFFFF, "^L^" + InlinePicture(4, 0, a, 5) + "L", taLeft, 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], std::to_string(a) + "\\5 9,3 " + std::to_string(a) + "/5");
    // Only the caret pair around x is removed; the picture's own bytes pass through unchanged.
    EXPECT_EQ(TranslateText("^x^" + InlinePicture(1, 2, a, 4)), "x" + InlinePicture(1, 2, a, 4));
}

TEST_F(TextureFonts, SaveAndLoadKeepTheFont) {
    fonts.SaveFont(handle, "fonts\\copy");
    const auto fnd = test::ReadBytes(UserPath("fonts\\copy.fnd"));
    // A 4-byte header followed by 16 bytes for each of the 224 codes 32 to 255.
    EXPECT_EQ(fnd.size(), 4u + 224 * 16);
    EXPECT_EQ(fnd[0] | fnd[1] << 8 | fnd[2] << 16, 8 + 65536) << "height + shift * 65536";
    // The saved font loads into the next free slot, 2, with its texture named after the file's
    // base name.
    const int loaded = fonts.LoadFont("fonts\\copy");
    ASSERT_EQ(loaded, 2);
    const auto a = fonts.Font(handle);
    const auto b = fonts.Font(loaded);
    EXPECT_EQ(b->texture->name, "FFont_copy");
    EXPECT_EQ(b->height, 8);
    EXPECT_EQ(b->baselineShift, 1);
    for (int c = 32; c < 256; ++c) {
        const TGlyph& x = a->glyphs[static_cast<std::size_t>(c)];
        const TGlyph& y = b->glyphs[static_cast<std::size_t>(c)];
        EXPECT_TRUE(x.x1 == y.x1 && x.y1 == y.y1 && x.x2 == y.x2 && x.y2 == y.y2 && x.top == y.top &&
                    x.advance == y.advance && x.leftProfile == y.leftProfile &&
                    x.rightProfile == y.rightProfile)
            << c;
    }
    // The coverage data must match as a whole, not only the glyph rectangles checked above.
    EXPECT_EQ(a->coverage, b->coverage);

    // The .fnd is one byte short. The copy's .tga is written beside it so that only the .fnd is at
    // fault.
    std::vector<std::uint8_t> cut(fnd.begin(), fnd.end() - 1);
    test::WriteBytes(UserPath("fonts\\cut.fnd"), cut);
    test::WriteBytes(UserPath("fonts\\cut.tga"), test::ReadBytes(UserPath("fonts\\copy.tga")));
    EXPECT_EQ(ErrorOf([&] { fonts.LoadFont("fonts\\cut"); }),
              "Error loading font: fonts\\cut - font file is truncated");
    std::vector<std::uint8_t> outside = fnd;
    outside[4 + ('L' - 32) * 16 + 9] = 0x10; // x2 far past the texture
    test::WriteBytes(UserPath("fonts\\cut.fnd"), outside);
    EXPECT_EQ(ErrorOf([&] { fonts.LoadFont("fonts\\cut"); }),
              "Error loading font: fonts\\cut - glyph 76 lies outside the texture");
    EXPECT_EQ(ErrorOf([&] { fonts.LoadFont("fonts\\none"); }),
              "Error loading font: fonts\\none - fonts\\none.fnd not found");
    // None of the three failed loads kept slot 3.
    EXPECT_EQ(fonts.Font(3), nullptr) << "failed loads leave their slot free";
}

TEST_F(TextureFonts, SlotsAreLimitedAndFreedWithTheirTexture) {
    const std::size_t imagesBefore = env.manager.ImageCount();
    std::vector<int> handles;
    // Slot 1 holds the fixture font, so this fills slots 2 to kFontSlots - 1, and the last handle
    // is kFontSlots - 1.
    for (int i = 2; i < kFontSlots; ++i) handles.push_back(fonts.PrepareFont(*Tiny()));
    EXPECT_EQ(handles.back(), kFontSlots - 1);
    EXPECT_EQ(fonts.PrepareFont(*Tiny()), 0) << "entries 1..31 are all used";
    EXPECT_EQ(fonts.PrepareFont(999), 0);
    // Freeing returns that font's texture to the manager, and the next PrepareFont reuses the
    // freed slot.
    fonts.FreeFontTexture(handles[0]);
    EXPECT_EQ(env.manager.ImageCount(), imagesBefore + handles.size() - 1);
    EXPECT_EQ(fonts.PrepareFont(*Tiny()), handles[0]);

    // Out-of-range handles throw. An in-range slot that has been freed does not throw and leaves
    // the current font unchanged.
    EXPECT_EQ(ErrorOf([&] { fonts.SetFont(0); }), "SetFont: invalid font handle 0");
    EXPECT_EQ(ErrorOf([&] { fonts.SetFont(33); }), "SetFont: invalid font handle 33");
    fonts.FreeFontTexture(5);
    fonts.SetFont(5);
    EXPECT_EQ(fonts.CurrentFont(), handle) << "an empty slot keeps the current font";
}

TEST_F(TextureFonts, TheTableWaitsForThePaintersLock) {
    // Holding the painter lock in an optional lets the test release it at a chosen moment with
    // reset.
    std::optional<TSectionLock> painter(std::in_place, PainterSection());
    std::atomic<bool> freed{false};
    std::thread other([&] {
        fonts.FreeFontTexture(handle);
        freed = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The loop spins until the other thread is blocked on the lock or has finished. The 5-second
    // deadline stops a lock that is never taken from hanging the test.
    while (!PainterSection().HasWaiter() && !freed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(PainterSection().HasWaiter()) << "the font table and the painter share one lock";
    EXPECT_FALSE(freed);
    // Releasing the lock lets the free go ahead. The join waits for it before the slot is checked.
    painter.reset();
    other.join();
    EXPECT_EQ(fonts.Font(handle), nullptr);
}

TEST(TextEffects, ShiftBlurBoxAndBoost) {
    const std::vector<std::uint8_t> dot = {0, 0, 0, 0, 255, 0, 0, 0, 0};
    TTextEffect shift;
    shift.offsetX = 1;
    // Offset 1 moves the dot one column to the right.
    EXPECT_EQ(ApplyTextEffect(dot, 3, 3, shift), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 255, 0, 0, 0}));
    shift.offsetX = 0.5f;
    // A half-pixel offset splits the 255 between two columns, 128 each.
    EXPECT_EQ(ApplyTextEffect(dot, 3, 3, shift)[4], 128);
    EXPECT_EQ(ApplyTextEffect(dot, 3, 3, shift)[5], 128);

    TTextEffect blur;
    blur.blur = 1;
    const auto blurred = ApplyTextEffect(dot, 3, 3, blur);
    int total = 0;
    for (const std::uint8_t v : blurred) total += v;
    // The sum is allowed to miss 255 by up to 4 for rounding.
    EXPECT_NEAR(total, 255, 4) << "the 3 x 3 weights sum to 256";
    EXPECT_GT(blurred[4], blurred[1]);
    EXPECT_GT(blurred[1], blurred[0]);

    TTextEffect box;
    box.rx = 1;
    // A box of radius 1 averages three samples, counting those outside the row as 0: 255 / 3 = 85
    // even at the ends.
    EXPECT_EQ(ApplyTextEffect({0, 255, 0}, 3, 1, box), (std::vector<std::uint8_t>{85, 85, 85}));
    box.rx = 0;
    box.ry = 1;
    EXPECT_EQ(ApplyTextEffect({0, 255, 0}, 1, 3, box), (std::vector<std::uint8_t>{85, 85, 85}));

    TTextEffect boost;
    boost.boost = 1;
    // The boost leaves 0 and 255 unchanged and raises 128 to 191.
    EXPECT_EQ(ApplyTextEffect({0, 128, 255}, 3, 1, boost), (std::vector<std::uint8_t>{0, 191, 255}));
}

TEST_F(TextureFonts, TextOutExComposesEffectsThenTheText) {
    canvas.settings.effects[1] = {true, 0, 0, 0, 0xFF0000FF, 1, 1, 0};
    fonts.TextOutEx(canvas, 10, 20, 0xFF00FF00, "L", taLeft, 0);
    ASSERT_EQ(canvas.calls.size(), 2u);
    // Margins: offset 1 + 1 on each side of the 9-pixel text and the 8-row font.
    EXPECT_EQ(canvas.calls[0], "part efftex 8,17 13x12");
    EXPECT_EQ(canvas.calls[1], "part efftex 8,17 13x12");
    const auto& glow = canvas.parts[0];
    const auto& text = canvas.parts[1];
    const auto at = [](const test::TRecordingCanvas::TPart& p, int x, int y) {
        return p.argb[static_cast<std::size_t>(y * p.width + x)];
    };
    // With the 2-pixel margin, (2, 2) is the top of L's inked first column.
    EXPECT_EQ(at(text, 2, 2), 0xFF00FF00u) << "the L's column in the text colour";
    EXPECT_EQ(at(text, 3, 2) >> 24, 0u);
    EXPECT_EQ(at(glow, 3, 3), 0xFF0000FFu) << "the glow is the mask shifted by (1, 1)";
    EXPECT_EQ(at(glow, 2, 2) >> 24, 0u);
    // Given nullptr, it makes a texture twice the requested 64 x 16. A later request that fits
    // returns the same texture.
    TDxManagedTexture* grown = GrowEffectTexture(env.manager, nullptr, 64, 16);
    EXPECT_EQ(grown->width, 128);
    EXPECT_EQ(grown->height, 32);
    EXPECT_EQ(GrowEffectTexture(env.manager, grown, 100, 20), grown);
    env.manager.FreeImage(grown);

    canvas.calls.clear();
    // Without ARGB textures no effect parts are made and the text goes out as one glyph batch.
    canvas.settings.argbTextures = false;
    fonts.TextOutEx(canvas, 10, 20, 0xFF00FF00, "L", taLeft, 0);
    EXPECT_EQ(canvas.calls, std::vector<std::string>{"glyphs Font1 1"})
        << "without ARGB textures it is TextOut";
}

// ---- the game's fonts ---------------------------------------------------------

class GameFonts : public testing::Test {
protected:
    // Each call reads the font the build produced, not a test fixture.
    static std::shared_ptr<const TSoftFont> Load(std::string_view name) {
        return std::make_shared<const TSoftFont>(
            test::ReadBytes(test::BuildPath("data/fonts/" + std::string(name) + ".fnt")));
    }
};

TEST_F(GameFonts, EveryFontCoversLatinAndCyrillic) {
    // Every font must have a cell of 10 to 32 rows, and each listed code, including some above
    // 0x7F, must have a positive advance and some ink.
    for (const char* name : {"vyrean16", "vyrean16s", "vyrean24", "vyrean14", "vyrean25", "cour", "digits"}) {
        SCOPED_TRACE(name);
        const auto font = Load(name);
        EXPECT_GE(font->CellHeight(), 10);
        EXPECT_LE(font->CellHeight(), 32);
        for (const int code :
             {int{'A'}, int{'z'}, int{'0'}, int{'9'}, int{'?'}, 0xC0, 0xDF, 0xE0, 0xFF, 0xA8, 0xB8}) {
            EXPECT_GT(font->Advance(static_cast<std::uint8_t>(code)), 0) << code;
            int ink = 0;
            // Summing the coverage over the whole cell is enough: any non-zero total means the
            // glyph draws something.
            for (int row = 0; row < font->CellHeight(); ++row) {
                for (int col = 0; col < font->CellWidth(); ++col)
                    ink += font->Pixel(static_cast<std::uint8_t>(code), col, row);
            }
            EXPECT_GT(ink, 0) << code;
        }
        EXPECT_GT(font->Advance(' '), 0);
    }
    const auto cour = Load("cour");
    // In cour every printable ASCII character has M's advance, and in digits every digit has the
    // same advance.
    for (int c = 33; c < 127; ++c)
        EXPECT_EQ(cour->Advance(static_cast<std::uint8_t>(c)), cour->Advance('M')) << c;
    const auto digits = Load("digits");
    for (int c = '0'; c <= '9'; ++c)
        EXPECT_EQ(digits->Advance(static_cast<std::uint8_t>(c)), digits->Advance('0'));
    EXPECT_LT(Load("vyrean14")->CellHeight(), Load("vyrean16")->CellHeight());
    EXPECT_LT(Load("vyrean16")->CellHeight(), Load("vyrean24")->CellHeight());
}

// The font maker is run on DejaVuSerif at size 12, and its output must match the built
// vyrean14.fnt byte for byte. A zero from std::system means the command succeeded.
TEST_F(GameFonts, TheMakerGivesTheSameBytesAgain) {
    const std::filesystem::path out = test::TempDir() / "again.fnt";
    const std::string command = test::BuildPath("bin/duelmoor-fontmaker").string() +
                                " " DM_DEJAVU_DIR "/DejaVuSerif.ttf 12 " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test::ReadBytes(out), test::ReadBytes(test::BuildPath("data/fonts/vyrean14.fnt")));
}

TEST_F(GameFonts, WrappedLinesFitTheirBox) {
    const std::string text = "The duel begins: summon creatures into six slots, cast spells and sacrifice "
                             "a card for power. \xC1\xEE\xE9 \xED\xE0\xF7\xE8\xED\xE0\xE5\xF2\xF1\xFF!";
    TBitmapImage target(400, 300, pfARGB);
    for (const char* name : {"vyrean16", "vyrean24", "cour"}) {
        SCOPED_TRACE(name);
        TSoftTextRenderer r;
        r.SetFont(Load(name));
        r.SetTarget(target.Raw());
        // The clip runs from x 10 to 190, giving 180 pixels, in mode 2.
        r.PushClip({10, 0, 190, 300, 2});
        std::string_view rest = text;
        std::string joined;
        int lines = 0;
        while (!rest.empty()) {
            const auto fit = r.Fit(10, rest);
            // A zero rest would make no progress and loop forever, so the check stops the test at
            // once.
            ASSERT_GT(fit.rest, 0);
            EXPECT_LE(r.TextWidth(fit.drawn), 180) << fit.drawn;
            // A hyphenated line draws one character more than it uses up, because of the added
            // hyphen.
            const bool hyphenated = fit.drawn.size() == static_cast<std::size_t>(fit.rest) + 1;
            // Every other line that is not the last must end at one of the break characters.
            if (!hyphenated && static_cast<std::size_t>(fit.rest) < rest.size()) {
                EXPECT_NE(std::string_view(" !+,-.=;").find(fit.drawn.back()), std::string_view::npos)
                    << fit.drawn;
            }
            // Joining the used-up prefixes must rebuild the text exactly, so no character is lost
            // or repeated between lines.
            joined += std::string(rest.substr(0, static_cast<std::size_t>(fit.rest)));
            rest.remove_prefix(static_cast<std::size_t>(fit.rest));
            ++lines;
        }
        EXPECT_EQ(joined, text);
        EXPECT_GE(lines, 3);
    }
}

TEST_F(GameFonts, WidthsAndJustificationOfTextureFonts) {
    TTextureEnv env;
    TFontTable fonts(env.manager);
    test::TRecordingCanvas canvas(env.manager);
    for (const char* name : {"vyrean16", "vyrean24", "vyrean14", "cour", "digits", "vyrean25"}) {
        SCOPED_TRACE(name);
        const int handle = fonts.PrepareFont(*Load(name));
        ASSERT_GT(handle, 0);
        fonts.SetFont(handle);
        const TTextSettings& s = canvas.settings;
        EXPECT_LT(fonts.TextWidth("iii", 0, s), fonts.TextWidth("WWW", 0, s));
        // Kerning only ever takes back up to 3 pixels a pair.
        const int apart = fonts.TextWidth("A", 0, s) + fonts.TextWidth("V", 0, s);
        EXPECT_LE(fonts.TextWidth("AV", 0, s), apart);
        EXPECT_GE(fonts.TextWidth("AV", 0, s), apart - 3);

        struct TCase {
            const char* text;
            int box;
            bool stretched;
        };
        const int w = fonts.TextWidth("a few words here", 0, s);
        // A box of w + 8 is close enough to be stretched. For the second box, box * 0.95 - 10 is
        // about w + 3.8, so the text counts as too short and stays unstretched. A trailing line
        // feed is never stretched.
        const TCase cases[] = {
            {"a few words here", w + 8, true},
            {"a few words here", static_cast<int>((w + 10) / 0.95) + 4, false},
            {"a few words here\n", w + 8, false},
        };
        for (const TCase& c : cases) {
            fonts.TextOut(canvas, 0, 0, 0xFFFFFFFF, c.text, taJustify, c.box);
            const std::string plain = std::string(c.text).substr(0, 16);
            const TGlyph& last = fonts.Font(handle)->glyphs['e'];
            // The right end is the last quad's left edge plus 0.5 to undo the shift, plus e's
            // advance and the one extra pixel each glyph adds.
            const float end = canvas.vertices[canvas.vertices.size() - 6].x + 0.5f + last.advance + 1;
            if (c.stretched)
                EXPECT_NEAR(end, c.box, 0.01) << c.text;
            else
                EXPECT_NEAR(end, w, 0.01) << c.text;
        }
    }
}

} // namespace
} // namespace dm
