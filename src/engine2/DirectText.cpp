// Software fonts: reading and checking ".fnt" files, measuring, fitting with the
// three wrap modes, cell-overlap kerning and blending glyph coverage into 16- and
// 32-bit pixel buffers.
#include "engine2/DirectText.h"

#include "foundation/MyServis.h"
#include "platform/Files.h"

#include <algorithm>
#include <mutex>

namespace dm {
namespace {

// Loads font files into a fixed table of shared fonts guarded by one lock, and draws text through
// a single process-wide renderer guarded by another. A font's bytes hold a header with cell width
// and height, a per-cell byte count, a code-to-cell index, and cells of 4-bit coverage, two pixels
// per byte. The constructor checks that every cell for codes 32 to 255 lies inside the data, so
// later reads do not check bounds. The renderer measures text with pair kerning, fits it to the
// current clip's right edge by wrap mode, and blends coverage into the target image. The free
// functions take the renderer lock and forward to it, and loading a font also makes it current.
std::mutex gFontsLock;
// Slots 0 to gFontCount-1 hold loaded fonts, and slot i has handle kSoftFontHandleBase + i + 1.
std::array<std::shared_ptr<const TSoftFont>, kMaxSoftFonts> gFonts;
int gFontCount = 0;
// Handles set by SetTextImageFonts, where 0 means none.
std::array<int, 2> gTextImageFonts{0, 0};

std::mutex gRendererLock;
// Built on first use, and every access must hold gRendererLock.
TSoftTextRenderer& SharedRenderer() {
    static TSoftTextRenderer renderer;
    return renderer;
}

// PushClip drops a push once the stack already holds more than this many entries, base included.
constexpr int kMaxClipDepth = 31;
constexpr std::size_t kMaxBytesPerCell = 1u << 16;

} // namespace

TSoftFont::TSoftFont(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {
    if (data_.size() < kFntCells) throw EError("Invalid font file: shorter than its header");
    // Two 4-bit pixels share a byte, so a 12x16 cell needs 6 bytes per row and 96 in all.
    const std::size_t rowBytes = data_[kFntCellWidth] / 2;
    const std::size_t need = rowBytes * data_[kFntCellHeight];
    // The per-cell size is read as a little-endian 32-bit value.
    const std::uint32_t perCell = static_cast<std::uint32_t>(data_[kFntBytesPerCell]) |
                                  (static_cast<std::uint32_t>(data_[kFntBytesPerCell + 1]) << 8) |
                                  (static_cast<std::uint32_t>(data_[kFntBytesPerCell + 2]) << 16) |
                                  (static_cast<std::uint32_t>(data_[kFntBytesPerCell + 3]) << 24);
    // A cell may carry padding past its rows but must hold all of them.
    if (perCell < need || perCell > kMaxBytesPerCell) throw EError("Invalid font file: bad glyph cell size");
    bytesPerCell_ = static_cast<int>(perCell);
    // Codes below 32 are not checked, because Pixel never reads their cells.
    for (int code = 32; code < 256; ++code) {
        const std::size_t cell = data_[kFntCellIndex + static_cast<std::size_t>(code)];
        // With 96 bytes per cell, cell 3 ends at kFntCells + 384, which must not pass the end of
        // the data.
        if (kFntCells + (cell + 1) * perCell > data_.size()) {
            throw EError("Invalid font file: glyph cell " + std::to_string(cell) + " lies outside the file");
        }
    }
}

// Does no checks of its own and relies on the constructor's validation and on Pixel's range test.
std::span<const std::uint8_t> TSoftFont::CellRow(std::uint8_t code, int row) const {
    const std::size_t cell = data_[kFntCellIndex + code];
    const std::size_t rowBytes = data_[kFntCellWidth] / 2;
    return {data_.data() + kFntCells + cell * static_cast<std::size_t>(bytesPerCell_) +
                static_cast<std::size_t>(row) * rowBytes,
            rowBytes};
}

int TSoftFont::Pixel(std::uint8_t code, int column, int row) const {
    // Out-of-range positions count as transparent, which Kerning relies on when it shifts the
    // second cell.
    if (code < 32 || column < 0 || row < 0 || column >= CellWidth() || row >= CellHeight()) return 0;
    const std::uint8_t byte = CellRow(code, row)[static_cast<std::size_t>(column / 2)];
    // Even columns use the low nibble and odd columns the high one, from 0 (empty) to 15 (full).
    return (column & 1) ? byte >> 4 : byte & 15;
}

bool IsSoftLetter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192 || c == '(' || c == ')' || c == '/' ||
           c == '?' || c == '[' || c == ']' || c == '{' || c == '}' || c == 64 || c == 168 || c == 184;
}

int LoadSoftFontBytes(std::vector<std::uint8_t> bytes, std::string_view name) {
    // An empty buffer throws, while a malformed font is logged and gives 0.
    if (bytes.empty()) throw EError("Invalid font pointer");
    std::shared_ptr<const TSoftFont> font;
    try {
        font = std::make_shared<const TSoftFont>(std::move(bytes));
    } catch (const TBaseException& e) {
        LogWrite("E1: " + e.Text() + " file " + std::string(name));
        return 0;
    }
    int handle = 0;
    {
        const std::lock_guard lock(gFontsLock);
        if (gFontCount >= kMaxSoftFonts) {
            LogWrite("E1: too many fonts file " + std::string(name));
            return 0;
        }
        gFonts[static_cast<std::size_t>(gFontCount)] = font;
        // The first font loaded gets kSoftFontHandleBase + 1.
        handle = kSoftFontHandleBase + ++gFontCount;
    }
    // SetSoftFont is called after gFontsLock is released, so the two locks are never held
    // together.
    SetSoftFont(handle);
    return handle;
}

int LoadSoftFont(std::string_view file) {
    std::vector<std::uint8_t> bytes;
    try {
        const auto path = FindGameFile(file);
        if (!path) throw TFileError(std::string(file) + " not found");
        // Files are read with a 16 MiB cap.
        bytes = ReadWholeFile(*path, 16u << 20);
    } catch (const std::exception& e) {
        LogWrite("E1: " + std::string(e.what()) + " file " + std::string(file));
        return 0;
    }
    return LoadSoftFontBytes(std::move(bytes), file);
}

std::shared_ptr<const TSoftFont> SoftFont(int handle) {
    // Accepts a full handle or a bare slot number: both kSoftFontHandleBase + 2 and 2 select slot
    // index 1.
    if (handle > kSoftFontHandleBase) handle -= kSoftFontHandleBase;
    const std::lock_guard lock(gFontsLock);
    if (handle < 1 || handle > gFontCount) return nullptr;
    return gFonts[static_cast<std::size_t>(handle - 1)];
}

void UnloadSoftFonts() {
    {
        const std::lock_guard lock(gFontsLock);
        // Fonts stay alive while a renderer or caller still holds its shared pointer.
        gFonts.fill(nullptr);
        gFontCount = 0;
        gTextImageFonts = {0, 0};
    }
    const std::lock_guard lock(gRendererLock);
    // With no font, TextWidth returns 0 and DrawText draws nothing.
    SharedRenderer().SetFont(nullptr);
}

// ---- renderer ---------------------------------------------------------------

void TSoftTextRenderer::SetTarget(const TRawImage& target) {
    // Replaces the whole clip stack with one base entry clamped to the image and to 800x600,
    // keeping the previous top's wrap mode.
    target_ = target;
    TSoftClip base;
    base.right = std::min(800, std::max(0, target.width));
    base.bottom = std::min(600, std::max(0, target.height));
    base.wrapMode = clips_.back().wrapMode;
    clips_.assign(1, base);
}

void TSoftTextRenderer::PushClip(const TSoftClip& clip) {
    if (static_cast<int>(clips_.size()) > kMaxClipDepth) return;
    const TSoftClip& c = clips_.back();
    // Intersects with the current top so a nested clip never widens, while taking the new clip's
    // wrap mode.
    clips_.push_back({std::max(c.left, clip.left), std::max(c.top, clip.top), std::min(c.right, clip.right),
                      std::min(c.bottom, clip.bottom), clip.wrapMode});
}

void TSoftTextRenderer::PopClip() {
    // The base entry is never popped.
    if (clips_.size() > 1) clips_.pop_back();
}

int TSoftTextRenderer::Kerning(std::uint8_t a, std::uint8_t b) const {
    const TSoftFont& f = *font_;
    const int width = f.CellWidth();
    const int height = f.CellHeight();
    // Tries to pull b closer one step at a time and keeps the last step whose overlap penalty
    // stays below the limit. For example, width 13 gives 2 steps and height 16 gives a limit of
    // 23; two full pixels overlapping cost 32-15-15=2, so 12 such overlaps stop the search.
    const int maxSteps = (width - 3) / 5;
    const int limit = height / 2 + 15;
    int k = 0;
    for (int step = 1; step <= maxSteps; ++step) {
        // The column in a's cell where b's cell would start at this step.
        const int offset = f.Advance(a) + spacing_ + 1 - step;
        int penalty = 0;
        for (int row = 0; row < height && penalty < limit; ++row) {
            for (int col = std::max(0, offset); col < width; ++col) {
                const int pa = f.Pixel(a, col, row);
                // b is read only where a has coverage, since only overlaps add penalty.
                const int pb = pa != 0 ? f.Pixel(b, col - offset, row) : 0;
                if (pa != 0 && pb != 0) penalty += 32 - pa - pb;
            }
        }
        if (penalty >= limit) break;
        k = step;
    }
    return k;
}

// The pen movement after character c when next (or -1) follows it.
int TSoftTextRenderer::Step(std::uint8_t c, int next) const {
    const int advance = font_->Advance(c);
    if (next >= 0 && IsSoftLetter(c) && IsSoftLetter(static_cast<std::uint8_t>(next))) {
        // Letter pairs get one extra pixel minus the kerning: advance 8, spacing 1 and kerning 2
        // give 8.
        return advance + spacing_ + 1 - Kerning(c, static_cast<std::uint8_t>(next));
    }
    return advance + spacing_;
}

int TSoftTextRenderer::TextWidth(std::string_view text) const {
    if (!font_) return 0;
    int pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // -1 marks the last character, which has no following pair to kern.
        const int next = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : -1;
        pen += Step(static_cast<std::uint8_t>(text[i]), next);
    }
    return pen;
}

TSoftTextRenderer::TFit TSoftTextRenderer::Fit(int x, std::string_view text) const {
    const int available = Clip().right - x;
    // n: how many characters fit, each ending within the available width.
    std::size_t n = 0;
    int pen = 0;
    while (n < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[n]);
        // A character fits when its bare advance, without spacing or kerning, ends within the
        // clip.
        if (pen + font_->Advance(c) > available) break;
        const int next = n + 1 < text.size() ? static_cast<std::uint8_t>(text[n + 1]) : -1;
        pen += Step(c, next);
        ++n;
    }
    if (n == text.size()) return {std::string(text), static_cast<int>(n)};
    // Always move on by at least one character, so that a caller wrapping line by line ends.
    const std::size_t atLeastOne = std::max<std::size_t>(n, 1);
    const int mode = Clip().wrapMode;
    // Mode 1 cuts at n but trims trailing spaces, so those spaces start the next line.
    if (mode == 1) {
        std::size_t k = n;
        while (k > 0 && text[k - 1] == ' ') --k;
        if (k == 0) k = atLeastOne;
        return {std::string(text.substr(0, k)), static_cast<int>(k)};
    }
    // Mode 2 breaks after the last break character if at most 8 characters would move to the next
    // line. With n=20 and a space at index 14, k=15 and 5 characters move. Otherwise it
    // hyphenates, shrinking the prefix until it fits with the added '-'.
    if (mode == 2) {
        static constexpr std::string_view kBreakAfter = " !+,-.=;";
        std::size_t k = n;
        while (k > 0 && kBreakAfter.find(text[k - 1]) == std::string_view::npos) --k;
        if (k > 0 && n - k <= 8) return {std::string(text.substr(0, k)), static_cast<int>(k)};
        std::size_t m = n;
        while (m > 0 && TextWidth(std::string(text.substr(0, m)) + "-") > available) --m;
        if (m == 0) m = 1;
        return {std::string(text.substr(0, m)) + "-", static_cast<int>(m)};
    }
    // Any other mode cuts hard at the fitted count.
    return {std::string(text.substr(0, atLeastOne)), static_cast<int>(atLeastOne)};
}

void TSoftTextRenderer::DrawGlyph(int x, int y, std::uint8_t code) {
    const TSoftFont& f = *font_;
    const TSoftClip& clip = Clip();
    // The clip is intersected with the image bounds, so no pixel is written outside the target.
    const int right = std::min(clip.right, target_.width);
    const int bottom = std::min(clip.bottom, target_.height);
    const int left = std::max(clip.left, 0);
    const int top = std::max(clip.top, 0);
    const TColor8 colour = UnpackArgb(colour_);
    for (int row = 0; row < f.CellHeight(); ++row) {
        const int py = y + row;
        if (py < top || py >= bottom) continue;
        std::uint8_t* line = target_.Row(py);
        for (int col = 0; col < f.CellWidth(); ++col) {
            const int px = x + col;
            const int a = f.Pixel(code, col, row);
            if (a == 0 || px < left || px >= right) continue;
            TColor8 out = colour;
            // Coverage 15 writes the colour outright, and lower coverage mixes by a/16 on all four
            // channels: a=8 from 0 toward 200 gives 100.
            if (a < 15) {
                const TColor8 old = ReadPixel(target_, line, px);
                const auto blend = [a](int to, int from) {
                    return static_cast<std::uint8_t>(from + (to - from) * a / 16);
                };
                out = {blend(colour.b, old.b), blend(colour.g, old.g), blend(colour.r, old.r),
                       blend(colour.a, old.a)};
            }
            WritePixel(target_.format, line, px, out);
        }
    }
}

int TSoftTextRenderer::DrawText(int x, int y, std::string_view text) {
    // The whole text counts as consumed, so a line-by-line caller stops.
    if (!font_ || text.empty()) return static_cast<int>(text.size());
    const TFit fit = Fit(x, text);
    // Other formats draw nothing, but the fit is still returned so layout goes on.
    const bool canDraw = target_.pixels != nullptr && (target_.format == pf555 || target_.format == pf565 ||
                                                       target_.format == pfXRGB || target_.format == pfARGB);
    if (canDraw) {
        int pen = x;
        // y is the baseline, and the cell top lies BaselineShift above it.
        const int top = y - font_->BaselineShift();
        for (std::size_t i = 0; i < fit.drawn.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(fit.drawn[i]);
            // Control codes advance the pen but draw no glyph.
            if (c >= 32) DrawGlyph(pen, top, c);
            const int next = i + 1 < fit.drawn.size() ? static_cast<std::uint8_t>(fit.drawn[i + 1]) : -1;
            pen += Step(c, next);
        }
    }
    // The count of source characters consumed, which does not include a hyphen added by mode 2.
    return fit.rest;
}

// ---- process-wide state -------------------------------------------------------

void SetSoftFont(int handle) {
    // An unknown handle leaves the current font in place.
    auto font = SoftFont(handle);
    if (!font) return;
    const std::lock_guard lock(gRendererLock);
    SharedRenderer().SetFont(std::move(font));
}
int SoftTextWidth(std::string_view text) {
    const std::lock_guard lock(gRendererLock);
    return SharedRenderer().TextWidth(text);
}
int SoftDrawText(int x, int y, std::string_view text) {
    const std::lock_guard lock(gRendererLock);
    return SharedRenderer().DrawText(x, y, text);
}
void SetSoftTarget(const TRawImage& target) {
    const std::lock_guard lock(gRendererLock);
    SharedRenderer().SetTarget(target);
}
void SetSoftColor(std::uint32_t argb) {
    const std::lock_guard lock(gRendererLock);
    SharedRenderer().SetColor(argb);
}
void SetSoftSpacing(int spacing) {
    const std::lock_guard lock(gRendererLock);
    SharedRenderer().SetSpacing(spacing);
}
void PushSoftClip(const TSoftClip& clip) {
    const std::lock_guard lock(gRendererLock);
    SharedRenderer().PushClip(clip);
}
void PopSoftClip() {
    const std::lock_guard lock(gRendererLock);
    SharedRenderer().PopClip();
}

void SetTextImageFonts(int first, int second) {
    const std::lock_guard lock(gFontsLock);
    gTextImageFonts = {first, second};
}

std::shared_ptr<const TSoftFont> TextImageFont(int which) {
    int handle = 0;
    {
        const std::lock_guard lock(gFontsLock);
        // which == 1 picks the first handle, and any other value picks the second.
        handle = gTextImageFonts[which == 1 ? 0 : 1];
    }
    // Resolved at call time, so after UnloadSoftFonts a stored handle yields null.
    return handle != 0 ? SoftFont(handle) : nullptr;
}

} // namespace dm
