// Texture fonts: glyph packing and edge profiles, the ".fnd"/".tga" pair, text
// measuring and layout, and the software glow of TextOutEx.
#include "engine2/TextFonts.h"

#include "engine2/ImageCodecs.h"
#include "engine2/ImageMan.h"
#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "platform/ByteCodec.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace dm {
namespace {

// Every prepared font texture is this many pixels wide: PrepareFont packs glyph rows against this
// width and uses it as the row stride of the coverage map.
constexpr int kFontTextureWidth = 512;
// Size of a .fnd file: a 4-byte header, then 16 bytes for each of the 224 codes 32..255 (top,
// advance, height and spare as bytes, then x1, y1, x2, y2 and the left and right profiles as
// 16-bit values), in the order SaveFont writes and LoadFont reads them.
constexpr std::size_t kFndBytes = 4 + 224 * 16;

// The codes that PrepareFont gives edge profiles: some brackets and punctuation, digits, letters
// of both cases and every code from 192 up. Any other glyph keeps zero profiles, so KerningOf sees
// no empty edge columns on its side and the kerning next to it comes only from its neighbour.
bool HasProfile(int c) {
    return c == '(' || c == ')' || c == ',' || c == '.' || c == '/' || (c >= '0' && c <= '9') || c == '<' ||
           c == '>' || c == '?' || (c >= 'A' && c <= 'Z') || c == '[' || c == '\\' || c == ']' ||
           (c >= 'a' && c <= 'z') || c >= 192;
}

// A profile packs eight 2-bit counts, band 0 in the lowest bits; e.g. for profile 0x24, band 1 is
// (0x24 >> 2) & 3 = 1 and band 2 is (0x24 >> 4) & 3 = 2.
int Band(std::uint16_t profile, int band) {
    return (profile >> (2 * band)) & 3;
}

// Keeps alpha and halves R, G and B with one right shift of the whole word; the mask drops the bit
// that slides from each channel into the one below. E.g. 0xFF804020 becomes 0xFF402010.
std::uint32_t HalveColour(std::uint32_t c) {
    return (c & 0xFF000000u) | ((c >> 1) & 0x007F7F7Fu);
}

// The six-bit packing of inline pictures: each character minus 64 gives six bits,
// most significant first; the bit stream fills bytes from bit 0.
std::array<std::uint8_t, 6> UnpackInline(std::string_view chars) {
    // Reads exactly eight characters, 48 bits, which fill the six bytes exactly, so the caller
    // must pass at least eight characters.
    std::array<std::uint8_t, 6> bytes{};
    int bit = 0;
    for (int i = 0; i < 8; ++i) {
        // Subtracting 64 and masking with 63 keeps six bits whatever the character is; e.g. 'A'
        // (65) gives 1 and '@' (64) gives 0.
        const int value = (static_cast<std::uint8_t>(chars[static_cast<std::size_t>(i)]) - 64) & 63;
        // Bit t goes to stream position bit, which is byte bit / 8 at bit bit % 8, so the first
        // character's top bit lands in bit 0 of byte 0.
        for (int t = 5; t >= 0; --t, ++bit) {
            if ((value >> t) & 1)
                bytes[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1 << (bit % 8));
        }
    }
    return bytes;
}

// Where the inline run starting at `start` (a character 1) ends: the index of its
// character 2, or the text's end.
std::size_t RunEnd(std::string_view text, std::size_t start) {
    // The search starts after the character 1 itself. A run with no closing 2 takes in the rest of
    // the text.
    const std::size_t end = text.find('\x02', start + 1);
    return end == std::string_view::npos ? text.size() : end;
}

// With a charMap each byte goes through the table; without one, codes stay as they are.
std::uint8_t Remap(const TTextSettings& settings, std::uint8_t c) {
    return settings.charMap != nullptr ? (*settings.charMap)[c] : c;
}

// The width of an already translated text.
int WidthOf(const TFont& font, std::string_view text, const TTextSettings& settings) {
    // Empty text, and text longer than kMaxTextWidthChars, both measure 0.
    if (text.empty() || text.size() > static_cast<std::size_t>(kMaxTextWidthChars)) return 0;
    double width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<std::uint8_t>(text[i]);
        // An inline run adds no width here; i moves to its character 2 and the loop's ++i steps
        // past it.
        if (ch == 1) {
            i = RunEnd(text, i);
            continue;
        }
        const std::uint8_t c = Remap(settings, ch);
        // With a charMap, codes 1..31 after mapping are symbols that take their code plus one
        // pixel; e.g. mapped code 7 advances by 8.
        if (c >= 1 && c <= 31 && settings.charMap != nullptr) {
            width += c + 1;
            continue;
        }
        const TGlyph& g = font.glyphs[c];
        // Each glyph takes its advance plus one pixel of gap. Kerning is subtracted only after a
        // glyph with a picture and only when another character follows it.
        width += g.advance + 1;
        if (g.HasPicture() && i + 1 < text.size()) {
            width -= KerningOf(font, c, Remap(settings, static_cast<std::uint8_t>(text[i + 1])));
        }
    }
    // The sum is rounded to the nearest pixel.
    return static_cast<int>(std::lround(width));
}

// Bilinear sample of a mask with zero outside.
double Sample(const std::vector<std::uint8_t>& mask, int width, int height, double x, double y) {
    // Weights the four neighbours around (x, y) by their distance fractions; e.g. at (2.25, 3) the
    // result is 0.75 of pixel (2, 3) plus 0.25 of pixel (3, 3). Pixels outside read as 0, so a
    // shifted mask fades at its edges.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    const auto at = [&](int px, int py) -> double {
        if (px < 0 || py < 0 || px >= width || py >= height) return 0;
        return mask[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(px)];
    };
    return at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) +
           at(x0, y0 + 1) * (1 - fx) * fy + at(x0 + 1, y0 + 1) * fx * fy;
}

// One pass along rows or columns: each pixel becomes the rounded average over 2 * radius + 1
// positions. Positions outside count as zero but stay in the divisor, so edges darken; e.g. radius
// 1 over 0, 90, 0 gives the middle (90 + 1) / 3 = 30.
void BoxBlur(std::vector<std::uint8_t>& v, int width, int height, int radius, bool horizontal) {
    if (radius <= 0) return;
    // Reads from a copy so pixels already blurred in this pass don't feed their neighbours.
    const std::vector<std::uint8_t> in = v;
    const int window = 2 * radius + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int d = -radius; d <= radius; ++d) {
                const int px = horizontal ? x + d : x;
                const int py = horizontal ? y : y + d;
                if (px >= 0 && py >= 0 && px < width && py < height) {
                    sum += in[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(px)];
                }
            }
            v[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>((sum + window / 2) / window);
        }
    }
}

// Fills an image's top-left width x height pixels with an RGB and per-pixel alpha.
void FillEffect(TDxManagedTexture& texture, const std::vector<std::uint8_t>& values, int width, int height,
                std::uint32_t colour, int alphaScale) {
    // The texture stays locked while pixels are written; the catch unlocks and rethrows, so a
    // failure never leaves it locked. Pixels beyond both the given size and the locked image are
    // skipped, and texture pixels outside width x height keep whatever an earlier fill left there.
    // Alpha is value * alphaScale / 255; e.g. value 200 with scale 128 gives 100.
    texture.Lock(0);
    try {
        const TRawImage raw = texture.GetRawImage();
        const TColor8 c = UnpackArgb(colour);
        for (int y = 0; y < height && y < raw.height; ++y) {
            std::uint8_t* row = raw.Row(y);
            for (int x = 0; x < width && x < raw.width; ++x) {
                const int v = values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)];
                WritePixel(raw.format, row, x,
                           {c.b, c.g, c.r, static_cast<std::uint8_t>(v * alphaScale / 255)});
            }
        }
    } catch (...) {
        texture.Unlock();
        throw;
    }
    texture.Unlock();
}

} // namespace

// The shift taken off the gap between c and n: the smallest sum, over the eight bands, of c's
// empty right columns and n's empty left columns. It is capped at 3 and at a quarter of either
// advance; e.g. advances 8 and 3 cap it at 3 / 4 = 0. A next code below 32 (a control byte or a
// mapped symbol) gives 0.
int KerningOf(const TFont& font, std::uint8_t c, std::uint8_t n) {
    if (n < 32) return 0;
    const TGlyph& a = font.glyphs[c];
    const TGlyph& b = font.glyphs[n];
    int k = 3;
    for (int band = 0; band < 8; ++band)
        k = std::min(k, Band(a.rightProfile, band) + Band(b.leftProfile, band));
    return std::min({k, a.advance / 4, b.advance / 4});
}

// Translate applies only to the plain text between inline runs. Each run, from its character 1
// through its character 2, is copied untouched so its packed bytes survive; e.g. "ab" run "cd"
// becomes Translate("ab") + run + Translate("cd"). A run without a closing 2 is copied to the end.
std::string TranslateText(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t run = text.find('\x01', i);
        out += Translate(text.substr(i, run == std::string_view::npos ? std::string_view::npos : run - i));
        if (run == std::string_view::npos) break;
        const std::size_t end = RunEnd(text, run);
        out += text.substr(run, end == text.size() ? end - run : end - run + 1);
        // When the run reached the end, i becomes size + 1 and the loop stops.
        i = end + 1;
    }
    return out;
}

// Builds the run that Layout reads: character 1, eight characters (64 plus six bits each) carrying
// the bytes advance, vertical offset, 0, a, b, 0, then character 2. Each value keeps only its low
// 8 bits. The bit order mirrors UnpackInline, so unpacking the eight characters gives back the
// same six bytes, and every character falls in 64..127.
std::string InlinePicture(int advance, int verticalOffset, int a, int b) {
    const std::array<std::uint8_t, 6> bytes{static_cast<std::uint8_t>(advance),
                                            static_cast<std::uint8_t>(verticalOffset),
                                            0,
                                            static_cast<std::uint8_t>(a),
                                            static_cast<std::uint8_t>(b),
                                            0};
    std::string out(1, '\x01');
    int bit = 0;
    for (int i = 0; i < 8; ++i) {
        int value = 0;
        for (int t = 5; t >= 0; --t, ++bit) {
            if ((bytes[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1) value |= 1 << t;
        }
        out.push_back(static_cast<char>(64 + value));
    }
    out.push_back('\x02');
    return out;
}

// Returns current unchanged when it already covers width x height. Otherwise it frees current and
// allocates a larger texture, so callers must drop the old pointer. A side that already fits keeps
// its size. A side that doesn't is rounded to the next multiple of 64 (width) or 16 (height)
// strictly above the request; e.g. width 130 or 128 becomes 192, and height 20 becomes 32.
TDxManagedTexture* GrowEffectTexture(TDxTextureMan& manager, TDxManagedTexture* current, int width,
                                     int height) {
    if (current != nullptr && current->width >= width && current->height >= height) return current;
    const int newWidth =
        current != nullptr && current->width >= width ? current->width : (width / 64 + 1) * 64;
    const int newHeight =
        current != nullptr && current->height >= height ? current->height : (height / 16 + 1) * 16;
    if (current != nullptr) manager.FreeImage(current);
    return manager.AllocImage(newWidth, newHeight, "efftex", afOwnTexture, pfARGB, -1, -1);
}

// Builds one effect layer from a text mask of the same size. It shifts the mask by the offset with
// bilinear sampling, then applies an optional 3 x 3 soft blur, a horizontal and a vertical box
// blur, and finally the boost curve.
std::vector<std::uint8_t> ApplyTextEffect(const std::vector<std::uint8_t>& mask, int width, int height,
                                          const TTextEffect& effect) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> v(count);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Sampling at x - offset moves the picture by +offset; e.g. offsetX 1.5 puts each
            // value 1.5 pixels to the right.
            const double s = Sample(mask, width, height, x - effect.offsetX, y - effect.offsetY);
            v[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::clamp(std::lround(s), 0l, 255l));
        }
    }
    // Weights are 256 / (blur + 0.01 + distance²), rounded, so a larger blur flattens the kernel.
    // E.g. blur 1 gives raw weights 253 (centre), 127 (sides) and 85 (corners), total 1101. Scaled
    // to 256 these become 59, 30 and 20, which sum to 259.
    if (effect.blur > 0.01f) {
        std::array<int, 9> weights{};
        double raw[9];
        double total = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const double w = std::nearbyint(256.0 / (effect.blur + 0.01 + dx * dx + dy * dy));
                raw[(dy + 1) * 3 + dx + 1] = w;
                total += w;
            }
        }
        int sum = 0;
        for (int i = 0; i < 9; ++i) {
            weights[static_cast<std::size_t>(i)] = static_cast<int>(std::nearbyint(raw[i] * 256.0 / total));
            sum += weights[static_cast<std::size_t>(i)];
        }
        // The rounding error goes into the centre (59 - 3 = 56 in the blur 1 example), so the
        // weights total exactly 256 and a flat area keeps its value after the >> 8.
        weights[4] += 256 - sum;
        const std::vector<std::uint8_t> in = v;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int acc = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int px = x + dx;
                        const int py = y + dy;
                        // Neighbours outside are skipped without renormalising, so edge pixels
                        // darken.
                        if (px < 0 || py < 0 || px >= width || py >= height) continue;
                        acc += weights[static_cast<std::size_t>((dy + 1) * 3 + dx + 1)] *
                               in[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(px)];
                    }
                }
                v[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(std::clamp((acc + 128) >> 8, 0, 255));
            }
        }
    }
    // rx blurs along rows, then ry along columns; a radius of zero or less skips that pass.
    BoxBlur(v, width, height, effect.rx, true);
    BoxBlur(v, width, height, effect.ry, false);
    // out = (1 - x / 255) * min(255, (boost + 1) * x) + (x / 255) * x lifts weak values most while
    // 0 and 255 stay put; e.g. boost 1 turns 64 into about 112.
    if (effect.boost != 0) {
        for (std::uint8_t& value : v) {
            const double x = value;
            const double out = (1 - x / 255) * std::min(255.0, (effect.boost + 1) * x) + (x / 255) * x;
            value = static_cast<std::uint8_t>(std::clamp(std::nearbyint(out), 0.0, 255.0));
        }
    }
    return v;
}

// ---- the table ----

TMyCriticalSection& PainterSection() {
    // One section shared by every caller, created on the first call.
    static TMyCriticalSection section("Painter");
    return section;
}

// The table stores references, so the manager and the section must outlive it.
TFontTable::TFontTable(TDxTextureMan& manager, TMyCriticalSection& section)
    : manager_(manager), section_(section) {}

// Resetting a slot frees the font's texture through its deleter only when no other holder still
// keeps the font.
TFontTable::~TFontTable() {
    for (auto& font : fonts_) font.reset();
}

// The caller holds section_. Slot 0 means no font, so the search starts at 1. Marking the slot
// reserved keeps other threads from taking it while the font is built outside the lock. Returns 0
// when every slot is taken or reserved.
int TFontTable::TakeSlot() {
    for (int i = 1; i < kFontSlots; ++i) {
        if (!fonts_[static_cast<std::size_t>(i)] && !reserved_[static_cast<std::size_t>(i)]) {
            reserved_[static_cast<std::size_t>(i)] = true;
            return i;
        }
    }
    return 0;
}

// Allocation errors are rethrown as EError with the manager's text. The shared pointer's deleter
// hands the texture back to the manager and logs instead of throwing, so the manager must outlive
// every font. coverage starts as a zeroed width x height map of 4-bit values that PrepareFont or
// LoadFont fills in.
std::shared_ptr<TFont> TFontTable::NewFontTexture(int width, int height, std::string_view name) {
    auto font = std::make_shared<TFont>();
    TDxManagedTexture* image = nullptr;
    try {
        image = manager_.AllocImage(width, height, name, 0, pf4444, 512, 512);
    } catch (const TBaseException& e) {
        throw EError("Painter: can't allocate texture for font (" + e.Text() + ")");
    }
    TDxTextureMan* manager = &manager_;
    font->texture = std::shared_ptr<TDxManagedTexture>(image, [manager](TDxManagedTexture* t) {
        try {
            manager->FreeImage(t);
        } catch (const std::exception& e) {
            LogWrite(std::string("Font texture not freed: ") + e.what());
        }
    });
    font->textureWidth = width;
    font->textureHeight = height;
    font->coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return font;
}

// An unknown software font handle is logged and gives 0.
int TFontTable::PrepareFont(int softHandle, int margin) {
    const auto soft = SoftFont(softHandle);
    if (!soft) {
        LogWrite("Can't prepare font: no software font " + std::to_string(softHandle));
        return 0;
    }
    return PrepareFont(*soft, margin);
}

// The slot is reserved under the lock; measuring, packing, coverage and texture writes happen
// outside it; the font is published under the lock again. Returns the slot, or 0 when no slot is
// free or the build fails. Failures are logged, not thrown, and the reservation is released.
int TFontTable::PrepareFont(const TSoftFont& soft, int margin) {
    int slot = 0;
    {
        const TSectionLock lock(section_);
        slot = TakeSlot();
    }
    if (slot == 0) return 0;
    try {
        // Margins are held to 0..16 pixels.
        margin = std::clamp(margin, 0, 16);
        std::array<TGlyph, 256> glyphs{};
        std::vector<int> packed;
        // Codes below 32 never get glyphs.
        for (int code = 32; code < 256; ++code) {
            const auto c = static_cast<std::uint8_t>(code);
            TGlyph& g = glyphs[c];
            g.advance = static_cast<std::uint8_t>(soft.Advance(c));
            // Only the first (advance + 1) / 2 bytes of a cell row, capped at half the cell width,
            // decide whether the row is blank; e.g. advance 7 tests 4 bytes.
            const int rowBytes = std::min((g.advance + 1) / 2, soft.CellWidth() / 2);
            const auto blank = [&](int row) {
                const auto bytes = soft.CellRow(c, row);
                return std::all_of(bytes.begin(), bytes.begin() + rowBytes,
                                   [](std::uint8_t b) { return b == 0; });
            };
            int first = 0;
            int last = soft.CellHeight() - 1;
            while (first <= last && blank(first)) ++first;
            while (last >= first && blank(last)) --last;
            if (first > last) continue;
            g.top = static_cast<std::uint8_t>(first);
            g.height = static_cast<std::uint8_t>(last - first + 1);
            // Glyphs with ink but zero advance get top and height but no place in the texture.
            if (g.advance > 0) packed.push_back(code);
        }
        // Tallest first, so each row holds glyphs of similar height. The stable sort keeps equal
        // heights in code order.
        std::stable_sort(packed.begin(), packed.end(),
                         [&](int a, int b) { return glyphs[a].height > glyphs[b].height; });

        // Shelf packing: each glyph takes advance + 2 * margin columns plus one pixel of gap. Rows
        // are 2 * margin + 1 pixels apart beyond the tallest glyph in the row.
        int penX = margin + 1;
        int rowY = margin + 1;
        int rowHeight = 0;
        for (const int code : packed) {
            TGlyph& g = glyphs[static_cast<std::size_t>(code)];
            // A new row starts when the glyph wouldn't fit, but never while the current row is
            // still empty.
            if (penX + g.advance + margin >= kFontTextureWidth && penX > margin + 1) {
                penX = margin + 1;
                rowY += rowHeight + 2 * margin + 1;
                rowHeight = 0;
            }
            // A glyph too wide even for an empty row aborts the whole font.
            if (penX + g.advance + 2 * margin > kFontTextureWidth)
                throw EError("glyph wider than the texture");
            g.x1 = static_cast<std::uint16_t>(penX);
            g.y1 = static_cast<std::uint16_t>(rowY);
            g.x2 = static_cast<std::uint16_t>(penX + g.advance + 2 * margin);
            g.y2 = static_cast<std::uint16_t>(rowY + g.height);
            rowHeight = std::max<int>(rowHeight, g.height);
            penX += g.advance + 2 * margin + 1;
        }
        // The last row's bottom plus the margin, rounded up to a multiple of 4 and at least 4;
        // e.g. rowY 30, rowHeight 14 and margin 1 give 45, rounded to 48.
        const int height = std::max(4, (rowY + rowHeight + margin + 3) / 4 * 4);

        // The texture can be allocated only now, once its height is known.
        auto font = NewFontTexture(kFontTextureWidth, height, "Font" + std::to_string(slot));
        font->height = soft.CellHeight();
        font->baselineShift = soft.BaselineShift();
        for (const int code : packed) {
            const auto c = static_cast<std::uint8_t>(code);
            TGlyph& g = glyphs[c];
            // Ink is copied from the glyph's trimmed rows starting at (x1, y1). The 2 * margin
            // extra columns up to x2 lie to the right of the ink and stay zero.
            const int width = std::min<int>(g.advance, soft.CellWidth());
            for (int row = 0; row < g.height; ++row) {
                for (int col = 0; col < width; ++col) {
                    font->coverage[static_cast<std::size_t>(g.y1 + row) * kFontTextureWidth + g.x1 +
                                   static_cast<std::size_t>(col)] =
                        static_cast<std::uint8_t>(soft.Pixel(c, col, g.top + row));
                }
            }
            // Glyphs outside HasProfile keep zero profiles.
            if (!HasProfile(code)) continue;
            // Empty edge columns per band: sums of the coverage above 2 in the first and last three columns.
            const int bandRows = g.height / 8 + 1;
            for (int band = 0; band < 8; ++band) {
                int sums[2][3] = {};
                for (int row = band * bandRows; row < std::min<int>(g.height, (band + 1) * bandRows); ++row) {
                    for (int k = 0; k < 3; ++k) {
                        const int left = soft.Pixel(c, k, g.top + row);
                        const int right =
                            g.advance - 1 - k >= 0 ? soft.Pixel(c, g.advance - 1 - k, g.top + row) : 0;
                        if (left > 2) sums[0][k] += left;
                        if (right > 2) sums[1][k] += right;
                    }
                }
                int leftEmpty = 0;
                while (leftEmpty < 3 && sums[0][leftEmpty] < 8) ++leftEmpty;
                int rightEmpty = 0;
                while (rightEmpty < 3 && sums[1][rightEmpty] < 8) ++rightEmpty;
                // OR-ing is enough because the glyphs array starts zeroed.
                g.leftProfile = static_cast<std::uint16_t>(g.leftProfile | (leftEmpty << (2 * band)));
                g.rightProfile = static_cast<std::uint16_t>(g.rightProfile | (rightEmpty << (2 * band)));
            }
        }
        font->glyphs = glyphs;

        TDxManagedTexture& texture = *font->texture;
        // Each 16-bit texel holds coverage in its top four bits with every lower bit set, stored
        // low byte first; e.g. coverage 9 gives 0x9FFF and coverage 15 gives 0xFFFF.
        texture.Lock(0);
        const TRawImage raw = texture.GetRawImage();
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = raw.Row(y);
            for (int x = 0; x < kFontTextureWidth; ++x) {
                const int a = font->coverage[static_cast<std::size_t>(y) * kFontTextureWidth +
                                             static_cast<std::size_t>(x)];
                const auto texel = static_cast<std::uint16_t>(a * 4096 + 4095);
                row[2 * x] = static_cast<std::uint8_t>(texel);
                row[2 * x + 1] = static_cast<std::uint8_t>(texel >> 8);
            }
        }
        texture.Unlock();

        // The font is stored and the reservation cleared in one locked step, so other threads see
        // either the reserved empty slot or the finished font.
        const TSectionLock lock(section_);
        fonts_[static_cast<std::size_t>(slot)] = std::move(font);
        reserved_[static_cast<std::size_t>(slot)] = false;
        return slot;
    } catch (const TBaseException& e) {
        LogWrite("Can't prepare font: " + e.Text());
    } catch (const std::exception& e) {
        LogWrite(std::string("Can't prepare font: ") + e.what());
    }
    // The partly built font is already gone (its deleter frees the texture) and only the
    // reservation remains to release.
    const TSectionLock lock(section_);
    reserved_[static_cast<std::size_t>(slot)] = false;
    return 0;
}

// Writes name.fnd and name.tga under the user path. The header packs the height into the low 16
// bits and the baseline shift into the high 16. The picture is white with alpha = coverage * 17,
// so coverage 15 becomes 255, and LoadFont's >> 4 turns it back into 15.
void TFontTable::SaveFont(int handle, std::string_view name) {
    const auto font = Font(handle);
    if (!font) throw EError("SaveFont: no font " + std::to_string(handle));
    TByteWriter fnd(kFndBytes);
    fnd.U32(static_cast<std::uint32_t>(font->height) +
            static_cast<std::uint32_t>(font->baselineShift) * 65536u);
    for (int code = 32; code < 256; ++code) {
        const TGlyph& g = font->glyphs[static_cast<std::size_t>(code)];
        fnd.U8(g.top);
        fnd.U8(g.advance);
        fnd.U8(g.height);
        fnd.U8(g.spare);
        fnd.U16(g.x1);
        fnd.U16(g.y1);
        fnd.U16(g.x2);
        fnd.U16(g.y2);
        fnd.U16(g.leftProfile);
        fnd.U16(g.rightProfile);
    }
    TBitmapImage argb(font->textureWidth, font->textureHeight, pfARGB);
    for (int y = 0; y < font->textureHeight; ++y) {
        for (int x = 0; x < font->textureWidth; ++x) {
            const int a =
                font->coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(font->textureWidth) +
                               static_cast<std::size_t>(x)];
            WritePixel(pfARGB, argb.Raw().Row(y), x, {255, 255, 255, static_cast<std::uint8_t>(a * 17)});
        }
    }
    // The two files are written atomically one after the other, and file errors become EError.
    try {
        WriteFileAtomic(UserPath(std::string(name) + ".fnd"), fnd.Data());
        WriteFileAtomic(UserPath(std::string(name) + ".tga"), EncodeTga32(argb.Raw(), false));
    } catch (const TFileError& e) {
        throw EError(std::string("SaveFont: ") + e.what());
    }
}

// Unlike PrepareFont, failures are thrown as EError after the reservation is released. Both files
// are found through FindGameFile, and the glyph table is checked against the picture before the
// font is published.
int TFontTable::LoadFont(std::string_view name) {
    int slot = 0;
    {
        const TSectionLock lock(section_);
        slot = TakeSlot();
    }
    if (slot == 0) return 0;
    try {
        const auto read = [&](const std::string& file) {
            const auto path = FindGameFile(file);
            if (!path) throw EError(file + " not found");
            try {
                // Reads are capped at 64 MiB.
                return ReadWholeFile(*path, 64u << 20);
            } catch (const TFileError& e) {
                throw EError(e.what());
            }
        };
        const std::vector<std::uint8_t> fndBytes = read(std::string(name) + ".fnd");
        // Only files that are too short are rejected; extra bytes are ignored.
        if (fndBytes.size() < kFndBytes) throw EError("font file is truncated");
        const TBitmapImage picture = DecodeTga(read(std::string(name) + ".tga"));
        const TRawImage& pic = picture.Raw();

        // Keeps the part after the last slash or backslash; with neither, npos + 1 wraps to 0 and
        // the whole name is kept; e.g. "fonts\big" gives "big".
        const std::string_view file = name.substr(std::min(name.size(), name.find_last_of("\\/") + 1));
        auto font = NewFontTexture(pic.width, pic.height, "FFont_" + std::string(file));
        TByteReader in(fndBytes, "font file");
        const std::uint32_t head = in.U32();
        font->height = static_cast<std::int32_t>(head & 0xFFFF);
        font->baselineShift = static_cast<std::int32_t>(head >> 16);
        for (int code = 32; code < 256; ++code) {
            TGlyph& g = font->glyphs[static_cast<std::size_t>(code)];
            g.top = in.U8();
            g.advance = in.U8();
            g.height = in.U8();
            g.spare = in.U8();
            g.x1 = in.U16();
            g.y1 = in.U16();
            g.x2 = in.U16();
            g.y2 = in.U16();
            g.leftProfile = in.U16();
            g.rightProfile = in.U16();
            // Rejects reversed rectangles and any that reach past the picture, so later coverage
            // reads through x1..x2 and y1..y2 stay inside the map.
            if (g.x1 > g.x2 || g.y1 > g.y2 || g.x2 > pic.width || g.y2 > pic.height) {
                throw EError("glyph " + std::to_string(code) + " lies outside the texture");
            }
        }
        TDxManagedTexture& texture = *font->texture;
        texture.Lock(0);
        const TRawImage raw = texture.GetRawImage();
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) {
                // Each pixel is written to the 4444 texture, and the top four bits of its alpha
                // become coverage; e.g. alpha 0xB7 gives 11.
                const TColor8 c = ReadPixel(pic, pic.Row(y), x);
                WritePixel(pf4444, raw.Row(y), x, c);
                font->coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) +
                               static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(c.a >> 4);
            }
        }
        texture.Unlock();
        const TSectionLock lock(section_);
        fonts_[static_cast<std::size_t>(slot)] = std::move(font);
        reserved_[static_cast<std::size_t>(slot)] = false;
        return slot;
    } catch (const TBaseException& e) {
        const TSectionLock lock(section_);
        reserved_[static_cast<std::size_t>(slot)] = false;
        throw EError("Error loading font: " + std::string(name) + " - " + e.Text());
    } catch (const std::exception& e) {
        const TSectionLock lock(section_);
        reserved_[static_cast<std::size_t>(slot)] = false;
        throw EError("Error loading font: " + std::string(name) + " - " + e.what());
    }
}

// released is declared before the lock, so the lock ends first and the texture's release runs
// outside section_, and only if no caller still holds the font. Handles outside the table are
// ignored. Freeing the current font resets the current font to 0.
void TFontTable::FreeFontTexture(int handle) {
    std::shared_ptr<const TFont> released;
    const TSectionLock lock(section_);
    if (handle < 1 || handle >= kFontSlots) return;
    released = std::move(fonts_[static_cast<std::size_t>(handle)]);
    if (current_ == handle) current_ = 0;
}

// Handles below 1 or above kFontSlots throw. An empty slot leaves the current font unchanged
// without error.
void TFontTable::SetFont(int handle) {
    if (handle < 1 || handle > kFontSlots)
        throw EError("SetFont: invalid font handle " + std::to_string(handle));
    const TSectionLock lock(section_);
    if (handle < kFontSlots && fonts_[static_cast<std::size_t>(handle)]) current_ = handle;
}

int TFontTable::CurrentFont() const {
    const TSectionLock lock(section_);
    return current_;
}

// The caller gets its own reference, so the font stays alive for it even if the slot is freed
// meanwhile.
std::shared_ptr<const TFont> TFontTable::Font(int handle) const {
    const TSectionLock lock(section_);
    if (handle < 1 || handle >= kFontSlots) return nullptr;
    return fonts_[static_cast<std::size_t>(handle)];
}

// Cell height minus twice the baseline shift; e.g. height 20 with shift 3 gives 14. Gives 0 when
// there is no current font.
int TFontTable::FontHeight() const {
    const auto font = Font(CurrentFont());
    return font ? font->height - 2 * font->baselineShift : 0;
}

// Font 0 means the current font. The text is translated first, so the width matches what TextOut
// draws.
int TFontTable::TextWidth(std::string_view text, int font, const TTextSettings& settings) const {
    const auto f = Font(font == 0 ? CurrentFont() : font);
    if (!f) return 0;
    return WidthOf(*f, TranslateText(text), settings);
}

// Expects translated text. Gives nullopt without a current font, or for empty text or text over
// kMaxTextOutChars. The layout holds six vertices per glyph with a picture, a quad record per
// glyph, the positions of inline pictures and symbols, and endX, the furthest pen position.
std::optional<TTextLayout> TFontTable::Layout(std::string_view text, int x, int y, std::uint32_t colour,
                                              int align, int spacing, const TTextSettings& settings) const {
    const auto fontRef = Font(CurrentFont());
    if (!fontRef || text.empty() || text.size() > static_cast<std::size_t>(kMaxTextOutChars))
        return std::nullopt;
    const TFont& font = *fontRef;
    const int length = static_cast<int>(text.size());
    x += settings.offsetX;
    y += settings.offsetY;
    // The baseline shift moves the whole line up.
    y -= font.baselineShift;

    // Right and centre alignment count the measured width plus spacing between each pair of
    // characters; e.g. width 100, 5 characters and spacing 2 move x by 108 (right) or 54 (centre).
    const int width = WidthOf(font, text, settings);
    if (align == taRight) x -= width + (length - 1) * spacing;
    if (align == taCentre) x -= (width + (length - 1) * spacing) / 2;
    double spaceShare = 0;
    double gapShare = 0;
    // Under justify, spacing is the target box width. A line ending in a newline is left as it is.
    // Otherwise the rest of the box is shared out only when the width reaches box * 0.95 - 10
    // rounded (180 for a box of 200): among the spaces if any, else between characters. Spacing
    // then drops to 0.
    if (align == taJustify) {
        const char last = text.back();
        if (last != '\n' && last != '\r') {
            int spaces = 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\x01')
                    i = RunEnd(text, i);
                else if (text[i] == ' ')
                    ++spaces;
            }
            const double box = spacing;
            if (width >= std::nearbyint(box * 0.95 - 10)) {
                const double extra = box - width;
                if (spaces > 0)
                    spaceShare = extra / spaces;
                else if (length > 1)
                    gapShare = extra / (length - 1);
            }
        }
        spacing = 0;
    }

    TTextLayout layout;
    // The colour is halved unless textColourFlag is set.
    layout.colour = settings.textColourFlag ? colour : HalveColour(colour);
    layout.x = x;
    layout.y = y;
    const TDxManagedTexture* texture = font.texture.get();
    // Pixel positions are mapped into the texture's own u and v range, not simply divided by its
    // size.
    const float uSpan = texture->uRight - texture->uLeft;
    const float vSpan = texture->vBottom - texture->vTop;
    const auto u = [&](int px) {
        return texture->uLeft + uSpan * static_cast<float>(px) / static_cast<float>(texture->width);
    };
    const auto v = [&](int py) {
        return texture->vTop + vSpan * static_cast<float>(py) / static_cast<float>(texture->height);
    };
    const auto vertex = [&](float vx, float vy, float tu, float tv) {
        TTexturedVertex out;
        out.x = vx;
        out.y = vy;
        // A hook can set each vertex's colour from its position.
        out.diffuse = settings.hook ? settings.hook(layout.colour, vx, vy) : layout.colour;
        out.u = tu;
        out.v = tv;
        return out;
    };

    double pen = x;
    double furthest = pen;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<std::uint8_t>(text[i]);
        if (ch == 1) {
            const std::size_t end = RunEnd(text, i);
            // Only runs with at least eight packed characters place a picture named after bytes 3
            // and 4. It sits at the pen, with its y the font's middle minus byte 1, and the pen
            // moves on by byte 0. Shorter runs are skipped with no width.
            if (end - i - 1 >= 8) {
                const auto bytes = UnpackInline(text.substr(i + 1, 8));
                TTextLayout::TPicture picture;
                picture.a = bytes[3];
                picture.b = bytes[4];
                picture.name = "INLINE\\" + std::to_string(picture.a) + "\\" + std::to_string(picture.b);
                picture.x = static_cast<int>(std::floor(pen));
                // The offset is an unsigned byte, so it only lifts the picture; e.g. height 20 and
                // offset 6 give y + 4.
                picture.y = y + font.height / 2 - bytes[1];
                layout.pictures.push_back(std::move(picture));
                pen += bytes[0];
            }
            i = end;
            furthest = std::max(furthest, pen);
            continue;
        }
        const std::uint8_t c = Remap(settings, ch);
        // Records are capped at kMaxSymbols, but the pen still advances for extra symbols. Each
        // record keeps the unmapped byte as its frame.
        if (c >= 1 && c <= 31 && settings.charMap != nullptr) {
            if (static_cast<int>(layout.symbols.size()) < kMaxSymbols) {
                layout.symbols.push_back({ch, static_cast<int>(std::floor(pen)), y});
            }
            pen += c + 1;
            furthest = std::max(furthest, pen);
            continue;
        }
        const TGlyph& g = font.glyphs[c];
        // Glyphs with no picture, such as a space, take both justify shares but not spacing.
        if (!g.HasPicture()) {
            pen += g.advance + 1 + spaceShare + gapShare;
            furthest = std::max(furthest, pen);
            continue;
        }
        // The quad is advance wide and glyph height tall, set half a pixel up and left of the pen.
        // Its texture corners run from (x1, y1) to (x2, y2).
        const auto left = static_cast<float>(pen - 0.5);
        const auto right = static_cast<float>(pen + g.advance - 0.5);
        const auto top = static_cast<float>(y + g.top) - 0.5f;
        const auto bottom = static_cast<float>(y + g.top + g.height) - 0.5f;
        const TTexturedVertex tl = vertex(left, top, u(g.x1), v(g.y1));
        const TTexturedVertex tr = vertex(right, top, u(g.x2), v(g.y1));
        const TTexturedVertex br = vertex(right, bottom, u(g.x2), v(g.y2));
        const TTexturedVertex bl = vertex(left, bottom, u(g.x1), v(g.y2));
        // Two triangles, tl-tr-br and tl-br-bl, per glyph.
        layout.vertices.insert(layout.vertices.end(), {tl, tr, br, tl, br, bl});
        // The glyph pointer points into font.glyphs and stays valid only while the font is held.
        // The unrounded pen x is kept for TextOutEx's mask.
        layout.quads.push_back({&g, static_cast<float>(pen), y});
        const int kern = i + 1 < text.size()
                             ? KerningOf(font, c, Remap(settings, static_cast<std::uint8_t>(text[i + 1])))
                             : 0;
        // The pen moves by advance + spacing + 1 + gapShare - kerning.
        pen += g.advance + spacing + 1 + gapShare - kern;
        furthest = std::max(furthest, pen);
    }
    // endX is the right edge that TextOut clips with and TextOutEx sizes its mask by.
    layout.endX = static_cast<float>(furthest);
    return layout;
}

// The order matters: inline pictures are drawn first, then the glyphs, then the symbols on top. A
// picture that fails is logged and skipped. Glyphs are drawn only if their box, from the layout
// origin to ceil(endX) + 1 across and one font height down, is visible.
void TFontTable::TextOut(TCanvas& canvas, int x, int y, std::uint32_t colour, std::string_view text,
                         int align, int spacing) {
    const TTextSettings& settings = canvas.TextSettings();
    const auto font = Font(CurrentFont());
    if (!font) return;
    const std::string translated = TranslateText(text);
    const std::optional<TTextLayout> layout = Layout(translated, x, y, colour, align, spacing, settings);
    if (!layout) return;
    if (settings.images != nullptr) {
        for (const auto& picture : layout->pictures) {
            try {
                settings.images->DrawImageHandle(settings.images->GetImageHandle(picture.name), picture.x,
                                                 picture.y, picture.a, picture.b, 0, 0, 0xFF808080);
            } catch (const TBaseException& e) {
                LogDebug("TextOut: " + e.Text());
            }
        }
    }
    const TRectI box{layout->x, layout->y, static_cast<int>(std::ceil(layout->endX)) + 1,
                     layout->y + font->height};
    if (!layout->vertices.empty() && canvas.ClipVisible(box))
        canvas.DrawGlyphs(*font->texture, layout->vertices);
    if (settings.images != nullptr && settings.symbolImage != 0) {
        for (const auto& symbol : layout->symbols) {
            // Symbols use the layout colour, which is halved unless textColourFlag is set.
            settings.images->DrawImageHandle(settings.symbolImage, symbol.x, symbol.y, 0, 0, 0, symbol.frame,
                                             layout->colour);
        }
    }
}

// Without argbTextures this is plain TextOut. Otherwise the text is laid out with full colour and
// no hook, and its coverage goes into a CPU mask. Each enabled effect becomes a layer that is
// filled into the one shared effect texture and drawn right away, before the next fill overwrites
// it. Then the text itself is drawn from the mask, then pictures and symbols.
void TFontTable::TextOutEx(TCanvas& canvas, int x, int y, std::uint32_t colour, std::string_view text,
                           int align, int spacing) {
    const TTextSettings& settings = canvas.TextSettings();
    if (!settings.argbTextures) {
        TextOut(canvas, x, y, colour, text, align, spacing);
        return;
    }
    const auto font = Font(CurrentFont());
    if (!font) return;
    const std::string translated = TranslateText(text);
    TTextSettings plain = settings;
    plain.textColourFlag = true;
    plain.hook = nullptr;
    const std::optional<TTextLayout> layout = Layout(translated, x, y, colour, align, spacing, plain);
    if (!layout) return;

    // Each margin leaves room for the effect's offset, its box radius, one pixel for the 3 x 3
    // blur and one more; e.g. offsetX 2.5, rx 3 and blur 0.5 give 3 + 3 + 1 + 1 = 8.
    int marginX = 1;
    int marginY = 1;
    for (const TTextEffect& e : settings.effects) {
        if (!e.enabled) continue;
        const int blur = e.blur > 0.01f ? 1 : 0;
        marginX = std::max(marginX,
                           static_cast<int>(std::ceil(std::fabs(e.offsetX))) + std::max(0, e.rx) + blur + 1);
        marginY = std::max(marginY,
                           static_cast<int>(std::ceil(std::fabs(e.offsetY))) + std::max(0, e.ry) + blur + 1);
    }
    // The mask spans the laid-out text from x to ceil(endX) and one font height, with the margins
    // around it.
    const int textWidth = std::max(1, static_cast<int>(std::ceil(layout->endX)) - layout->x);
    const int width = textWidth + 2 * marginX;
    const int height = font->height + 2 * marginY;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // Mask values are coverage (0..15) scaled by the text alpha, keeping the larger value where
    // glyphs overlap; e.g. coverage 8 at alpha 255 gives 136.
    const int alpha = static_cast<int>(colour >> 24);
    for (const auto& quad : layout->quads) {
        const TGlyph& g = *quad.glyph;
        // Each glyph goes in at its rounded pen x relative to the layout origin. The whole x1..x2
        // rectangle is copied, margin columns included, and anything falling outside the mask is
        // dropped.
        const int left = static_cast<int>(std::nearbyint(quad.x)) - layout->x + marginX;
        const int top = g.top + marginY;
        for (int row = 0; row < g.y2 - g.y1; ++row) {
            for (int col = 0; col < g.x2 - g.x1; ++col) {
                const int mx = left + col;
                const int my = top + row;
                if (mx < 0 || my < 0 || mx >= width || my >= height) continue;
                const int cov = font->coverage[static_cast<std::size_t>(g.y1 + row) *
                                                   static_cast<std::size_t>(font->textureWidth) +
                                               static_cast<std::size_t>(g.x1 + col)];
                std::uint8_t& m = mask[static_cast<std::size_t>(my) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(mx)];
                m = std::max<std::uint8_t>(m, static_cast<std::uint8_t>(cov * alpha / 15));
            }
        }
    }

    // No effect texture means nothing is drawn.
    TDxManagedTexture* effectTexture = canvas.EffectTexture(width, height);
    if (effectTexture == nullptr) return;
    const int drawX = layout->x - marginX;
    const int drawY = layout->y - marginY;
    const TRectI part{0, 0, width, height};
    for (const TTextEffect& e : settings.effects) {
        if (!e.enabled) continue;
        const std::vector<std::uint8_t> glow = ApplyTextEffect(mask, width, height, e);
        // Each layer takes its RGB and alpha scale from the effect's own colour.
        FillEffect(*effectTexture, glow, width, height, e.colour, static_cast<int>(e.colour >> 24));
        canvas.DrawImagePart(drawX, drawY, *effectTexture, 0xFF808080, part);
    }
    // The text colour's alpha is already in the mask, so the scale here is 255.
    FillEffect(*effectTexture, mask, width, height, colour, 255);
    canvas.DrawImagePart(drawX, drawY, *effectTexture, 0xFF808080, part);

    if (settings.images != nullptr) {
        for (const auto& picture : layout->pictures) {
            try {
                settings.images->DrawImageHandle(settings.images->GetImageHandle(picture.name), picture.x,
                                                 picture.y, picture.a, picture.b, 0, 0, 0xFF808080);
            } catch (const TBaseException& e) {
                LogDebug("TextOutEx: " + e.Text());
            }
        }
        if (settings.symbolImage != 0) {
            for (const auto& symbol : layout->symbols) {
                // Here symbols use the colour as given, unhalved.
                settings.images->DrawImageHandle(settings.symbolImage, symbol.x, symbol.y, 0, 0, 0,
                                                 symbol.frame, colour);
            }
        }
    }
}

// Six fixed font files are loaded in order, the first one chosen by smallFont. A file that fails
// to load or prepare is logged and skipped. Returns how many fonts succeeded.
int LoadGameFonts(TFontTable& fonts, bool smallFont) {
    int loaded = 0;
    for (const char* file :
         {smallFont ? "fonts\\vyrean16s.fnt" : "fonts\\vyrean16.fnt", "fonts\\vyrean24.fnt",
          "fonts\\vyrean25.fnt", "fonts\\vyrean14.fnt", "fonts\\cour.fnt", "fonts\\digits.fnt"}) {
        const int soft = LoadSoftFont(file);
        if (soft != 0 && fonts.PrepareFont(soft) != 0)
            ++loaded;
        else
            LogWrite(std::string("Font not loaded: ") + file);
    }
    return loaded;
}

} // namespace dm
