// Software fonts (".fnt" files): 4-bit anti-aliased glyph cells drawn straight
// into pixel buffers. Text images are drawn with them, and the texture fonts are
// built from them. A font file is checked whole when it is read, so drawing never
// looks outside it. Up to 20 fonts are loaded per process (handles 101..120);
// the drawing state (target, clip stack, colour, spacing, current font) lives in
// a TSoftTextRenderer, and the process-wide functions below use one shared
// renderer under a lock. Relies on ImageFormats, foundation/MyServis (EError,
// the log) and platform/Files (game paths).
#pragma once

#include "engine2/ImageFormats.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Offsets of the ".fnt" layout.
inline constexpr std::size_t kFntCellHeight = 20;
inline constexpr std::size_t kFntCellWidth = 21;
inline constexpr std::size_t kFntFlags = 22;
inline constexpr std::size_t kFntBytesPerCell = 24;
inline constexpr std::size_t kFntCellIndex = 0; // + code, codes 32..255
inline constexpr std::size_t kFntAdvance = 224; // + code, codes 32..255
inline constexpr std::size_t kFntCells = 480;
inline constexpr int kMaxSoftFonts = 20;
inline constexpr int kSoftFontHandleBase = 100;

// A software font, checked when read and immutable afterwards.
class TSoftFont {
public:
    // Reads a ".fnt" image; EError "Invalid font file: ..." when it does not hold together.
    explicit TSoftFont(std::vector<std::uint8_t> bytes);

    int CellHeight() const { return data_[kFntCellHeight]; }
    // Pixels per cell row (the file's width rounded down to whole bytes).
    int CellWidth() const { return (data_[kFntCellWidth] / 2) * 2; }
    int Flags() const { return data_[kFntFlags]; }
    // The vertical offset subtracted from y when drawing, and the texture font's baseline shift.
    int BaselineShift() const { return data_[kFntFlags] & 3; }
    // Advance of a character in pixels (0 for codes below 32).
    int Advance(std::uint8_t code) const { return code < 32 ? 0 : data_[kFntAdvance + code]; }
    // Coverage 0..15 of a cell pixel (0 for codes below 32 and outside the cell).
    int Pixel(std::uint8_t code, int column, int row) const;
    // The bytes of a glyph row (CellWidth() / 2 bytes); code must be 32..255.
    std::span<const std::uint8_t> CellRow(std::uint8_t code, int row) const;
    const std::vector<std::uint8_t>& Bytes() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    int bytesPerCell_ = 0;
};

// Whether two characters in a row get the cell-overlap kerning of software text.
bool IsSoftLetter(std::uint8_t code);

// Reads a font file (a game path); returns handle 101..120 and makes it current, or
// 0 after logging "E1: <message> file <file>" (also for a 21st font). An empty
// file raises "Invalid font pointer".
int LoadSoftFont(std::string_view file);
// The same from bytes in memory (name is used in the log).
int LoadSoftFontBytes(std::vector<std::uint8_t> bytes, std::string_view name);
// The font of a handle (101..120, or 1..20), or nullptr.
std::shared_ptr<const TSoftFont> SoftFont(int handle);
// Forgets every software font (tests; the game keeps them until it ends).
void UnloadSoftFonts();

// A clip rectangle of software text with its wrap mode (0 anywhere, 1 not after
// a space, 2 at spaces and punctuation with hyphenation).
struct TSoftClip {
    int left = 0, top = 0, right = 800, bottom = 600; // right and bottom exclusive
    int wrapMode = 0;
};

// Draws software text into one pixel buffer.
class TSoftTextRenderer {
public:
    // Pixels of format 4 (555), 6 (565), 9 (XRGB) or 10 (ARGB); the base clip is
    // 800 x 600 lowered to the target's size. A null target draws nothing.
    void SetTarget(const TRawImage& target);
    void SetFont(std::shared_ptr<const TSoftFont> font) { font_ = std::move(font); }
    const std::shared_ptr<const TSoftFont>& Font() const { return font_; }
    void SetColor(std::uint32_t argb) { colour_ = argb; }
    void SetSpacing(int spacing) { spacing_ = spacing; }
    // Pushes a clip (intersected with the current one); at most 31 levels, more are ignored.
    void PushClip(const TSoftClip& clip);
    void PopClip();
    const TSoftClip& Clip() const { return clips_.back(); }

    // Width of a text: the pen movement drawing it would make.
    int TextWidth(std::string_view text) const;
    // Fits the text between x and the clip's right edge, draws the fitted part and
    // returns where the wrapped remainder starts (text.size() when all fitted).
    int DrawText(int x, int y, std::string_view text);
    // Only the fitting: the characters drawn (with an added "-" when hyphenated) and the remainder's start.
    struct TFit {
        std::string drawn;
        int rest = 0;
    };
    TFit Fit(int x, std::string_view text) const;

private:
    int Kerning(std::uint8_t a, std::uint8_t b) const;
    int Step(std::uint8_t c, int next) const;
    void DrawGlyph(int x, int y, std::uint8_t code);

    std::shared_ptr<const TSoftFont> font_;
    TRawImage target_;
    std::vector<TSoftClip> clips_{TSoftClip{}};
    std::uint32_t colour_ = 0xFFFFFFFF;
    int spacing_ = 0;
};

// The process-wide software text state used by the game.
void SetSoftFont(int handle);
int SoftTextWidth(std::string_view text);
int SoftDrawText(int x, int y, std::string_view text);
void SetSoftTarget(const TRawImage& target);
void SetSoftColor(std::uint32_t argb);
void SetSoftSpacing(int spacing);
void PushSoftClip(const TSoftClip& clip);
void PopSoftClip();

// The two fonts text images draw with (handles; 0 unsets them).
void SetTextImageFonts(int first, int second);
// The fonts set for text images (nullptr when unset).
std::shared_ptr<const TSoftFont> TextImageFont(int which);

} // namespace dm
