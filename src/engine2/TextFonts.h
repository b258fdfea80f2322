// Texture fonts and text layout: a glyph table with one 4444 texture of all
// glyphs, built from a software font (PrepareFont) or read from a ".fnd"/".tga"
// pair (LoadFont). Text output translates ^markers^, applies the painter's
// character remap table, lays out inline pictures and special symbols, kerns by
// per-glyph edge profiles, aligns and justifies, and either sends glyph
// triangles to the painter (TextOut) or composes a glow in software (TextOutEx).
// The table is guarded by the painter's own "Painter" section; fonts are shared
// objects, so a font released while a text is being drawn lives until that
// drawing ends.
// Relies on DirectText, DxImages8, Canvas, ImageMan, ImageCodecs (TGA) and
// foundation/UDict (Translate).
#pragma once

#include "engine2/Canvas.h"
#include "engine2/DirectText.h"
#include "engine2/DxImages8.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// One glyph of a texture font (x1 = x2 = 0: no picture, it only advances).
struct TGlyph {
    std::uint8_t top = 0; // rows from the top of the line to the glyph's first row
    std::uint8_t advance = 0;
    std::uint8_t height = 0;
    std::uint8_t spare = 0;
    std::uint16_t leftProfile = 0;                // 8 bands of 2 bits: empty columns at the left edge
    std::uint16_t rightProfile = 0;               // the same at the right edge
    std::uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0; // texture pixels, x2 and y2 exclusive
    bool HasPicture() const { return x1 != 0 || x2 != 0; }
};

struct TFont {
    std::array<TGlyph, 256> glyphs{};
    std::int32_t height = 0;
    std::int32_t baselineShift = 0;
    std::int32_t spare = 0;
    std::shared_ptr<TDxManagedTexture> texture; // freed through the texture manager with the last owner
    int textureWidth = 0, textureHeight = 0;
    std::vector<std::uint8_t> coverage; // 0..15 per texel, for software composition
};

inline constexpr int kFontSlots = 32;
inline constexpr int kMaxTextOutChars = 120;
inline constexpr int kMaxTextWidthChars = 500;
inline constexpr int kMaxSymbols = 200;

enum TTextAlign { taLeft = 0, taCentre = 1, taRight = 2, taJustify = 3 };

// A text laid out for drawing.
struct TTextLayout {
    struct TPicture {
        std::string name; // "INLINE\a\b"
        int x = 0, y = 0, a = 0, b = 0;
    };
    struct TSymbol {
        int frame = 0; // the character as written
        int x = 0, y = 0;
    };
    struct TQuad {
        const TGlyph* glyph = nullptr;
        float x = 0; // pen position
        int y = 0;   // top of the line
    };
    std::vector<TTexturedVertex> vertices; // six per glyph with a picture
    std::vector<TQuad> quads;
    std::vector<TPicture> pictures;
    std::vector<TSymbol> symbols;
    std::uint32_t colour = 0;
    int x = 0, y = 0; // start of the line after alignment and baseline shift
    float endX = 0;   // the furthest pen position
};

// The painter's lock "Painter", one for the whole program: it guards the painter's
// state and the font table alike.
TMyCriticalSection& PainterSection();

// The painter's font part: the table of texture fonts and the text operations.
class TFontTable {
public:
    // section: the lock that guards the table, the painter's own.
    explicit TFontTable(TDxTextureMan& manager, TMyCriticalSection& section = PainterSection());
    ~TFontTable();
    TFontTable(const TFontTable&) = delete;
    TFontTable& operator=(const TFontTable&) = delete;

    // Builds a texture font from a software font (handle 101..120 or 1..20); returns
    // its handle or 0 (no free slot, or an error, logged as "Can't prepare font: ...").
    int PrepareFont(int softHandle, int margin = 0);
    int PrepareFont(const TSoftFont& font, int margin = 0);
    // Writes name + ".fnd" and name + ".tga" into the user folder.
    void SaveFont(int handle, std::string_view name);
    // Reads a font pair; 0 when every slot is used ("Error loading font: <name> - ...").
    int LoadFont(std::string_view name);
    // Releases a font and its slot.
    void FreeFontTexture(int handle);
    // Selects the current font (EError outside 1..32; an empty slot keeps the current one).
    void SetFont(int handle);
    int CurrentFont() const;
    // Height of the current font less twice its baseline shift (0 without a font).
    int FontHeight() const;
    std::shared_ptr<const TFont> Font(int handle) const;

    // Width of a text after translation (0 when empty or longer than 500 characters).
    int TextWidth(std::string_view text, int font, const TTextSettings& settings) const;
    // Lays out a text as TextOut draws it (text already translated); nullopt when nothing is drawn.
    std::optional<TTextLayout> Layout(std::string_view text, int x, int y, std::uint32_t colour, int align,
                                      int spacing, const TTextSettings& settings) const;
    // Draws a text with the current font.
    void TextOut(TCanvas& canvas, int x, int y, std::uint32_t colour, std::string_view text, int align,
                 int spacing);
    // Draws a text with the painter's glow effects composed in software.
    void TextOutEx(TCanvas& canvas, int x, int y, std::uint32_t colour, std::string_view text, int align,
                   int spacing);

    // The "Painter" section guarding the table.
    TMyCriticalSection& Section() const { return section_; }

private:
    int TakeSlot();
    std::shared_ptr<TFont> NewFontTexture(int width, int height, std::string_view name);

    TDxTextureMan& manager_;
    TMyCriticalSection& section_;
    std::array<std::shared_ptr<const TFont>, kFontSlots> fonts_{};
    std::array<bool, kFontSlots> reserved_{};
    int current_ = 0;
};

// The font slots of the game's six fonts, as LoadGameFonts fills them.
enum : int { kFont16 = 1, kFont24 = 2, kFont25 = 3, kFont14 = 4, kFontCourier = 5, kFontDigits = 6 };
// Loads the game's six fonts ("fonts\vyrean16.fnt" ... "fonts\digits.fnt") into slots
// 1..6 of an empty table; a font that fails is logged ("Font not loaded: <file>").
// smallFont: the 16-point slot takes "fonts\vyrean16s.fnt". Returns how many loaded.
int LoadGameFonts(TFontTable& fonts, bool smallFont = false);

// The kerning between glyph c and the next character n (0 when n < 32).
int KerningOf(const TFont& font, std::uint8_t c, std::uint8_t n);
// Translates the marked pieces of a text, leaving inline-picture runs as they are.
std::string TranslateText(std::string_view text);
// An inline-picture run: character 1, eight characters of six-bit packing, character 2.
std::string InlinePicture(int advance, int verticalOffset, int a, int b);
// Grows an effect texture to hold width x height (width to the next multiple of 64
// above, height to the next multiple of 16; named "efftex"); frees the old one.
TDxManagedTexture* GrowEffectTexture(TDxTextureMan& manager, TDxManagedTexture* current, int width,
                                     int height);

// The glow pipeline on a coverage mask of width x height (exposed for tests):
// shift, 3 x 3 blur, box blur and boost of one effect.
std::vector<std::uint8_t> ApplyTextEffect(const std::vector<std::uint8_t>& mask, int width, int height,
                                          const TTextEffect& effect);

} // namespace dm
