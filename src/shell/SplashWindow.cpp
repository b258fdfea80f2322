// The launcher window: pictures, drawing and the SDL shell.
#include "shell/SplashWindow.h"

#include "engine2/ImageCodecs.h"
#include "engine2/TextFonts.h"
#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "platform/Files.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_shape.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace dm {
namespace {

constexpr const char* kTitle = "Duelmoor";
constexpr std::uint32_t kInk = 0xFFE8D2A0;      // texts
constexpr std::uint32_t kDimInk = 0xFF7A6A50;   // a disabled list
constexpr std::uint32_t kWell = 0xFF140E0A;     // inside a list or box
constexpr std::uint32_t kRim = 0xFF8A6A34;      // a control's frame
constexpr std::uint32_t kFocusRim = 0xFFF0C860; // the focused control's frame
constexpr std::uint32_t kRowLit = 0xFF5A3E1C;   // the row under the mouse

// Pictures are looked up under images\launcher; a missing file and a read error each become an
// EError naming the path.
std::vector<std::uint8_t> ReadPicture(std::string_view name) {
    const std::string path = std::string("images\\launcher\\") + std::string(name);
    const auto file = FindGameFile(path);
    if (!file) throw EError("Launcher picture missing: " + path);
    try {
        return ReadWholeFile(*file);
    } catch (const std::exception& e) {
        throw EError("Launcher picture unreadable: " + path + ": " + e.what());
    }
}

TSplashImage LoadJpegPicture(TDxTextureMan& manager, std::string_view name, int width, int height) {
    TBitmapImage decoded;
    try {
        // Decode errors are rethrown with the picture's name, and ReadPicture's own EError passes
        // through the same catch.
        decoded = DecodeJpeg(ReadPicture(name));
    } catch (const TBaseException& e) {
        throw EError(std::string("Launcher picture unreadable: ") + std::string(name) + ": " + e.Text());
    }
    // Each picture must match the box it is drawn into exactly, since it is drawn unscaled at that
    // box's corner.
    if (decoded.Width() != width || decoded.Height() != height)
        throw EError(std::string("Launcher picture of the wrong size: ") + std::string(name));
    TSplashImage image(
        manager.AllocImage(width, height, name, afOwnTexture, manager.ChooseFormat(pfXRGB), -1, -1),
        TSplashImageRelease{&manager});
    // Lock and Unlock bracket the copy of the decoded pixels into the texture.
    image->Lock();
    ConvertRawImage(decoded.Raw(), image->GetRawImage());
    image->Unlock();
    return image;
}

std::vector<std::uint8_t> LoadShape() {
    const std::vector<std::uint8_t> bytes = ReadPicture("splashmask.bmp");
    // The 1 makes SDL close the memory stream itself; the stream reads the vector's bytes, which
    // live until the function returns.
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (loaded == nullptr) throw EError(std::string("Launcher mask unreadable: ") + SDL_GetError());
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0), &SDL_FreeSurface);
    // The original surface is freed once its ARGB8888 copy exists, so SplashShapeOf reads one
    // known format.
    SDL_FreeSurface(loaded);
    if (!surface || surface->w != kSplashWidth || surface->h != kSplashHeight)
        throw EError("Launcher mask unreadable or of the wrong size");
    TRawImage raw;
    raw.width = surface->w;
    raw.height = surface->h;
    raw.format = pfARGB;
    // raw points into the converted surface's pixels, which stay valid until SplashShapeOf returns
    // and the surface is freed.
    raw.pixels = static_cast<std::uint8_t*>(surface->pixels);
    raw.pitch = surface->pitch;
    return SplashShapeOf(raw);
}

// ---- drawing ----

// Boxes here are right and bottom exclusive, as the launcher's logic gives them; the
// painter's shapes take their last pixel.
class TSplashCanvas {
public:
    TSplashCanvas(TDXPainter8& painter, int font) : painter_(painter), font_(font) {
        // A font of 0 means none: Text and Paragraph then draw nothing.
        if (font_ != 0) painter_.SetFont(font_);
    }

    void Fill(const TSplashBox& box, std::uint32_t colour) {
        // Example: the Confirm box {196, 386, 346, 418} fills x 196 to 345 and y 386 to 417.
        painter_.FillRect(box.left, box.top, box.right - 1, box.bottom - 1, colour);
    }
    void Frame(const TSplashBox& box, std::uint32_t colour) {
        painter_.Rect(box.left, box.top, box.right - 1, box.bottom - 1, colour);
    }
    void Picture(TDxManagedTexture& image, int x, int y) { painter_.DrawImage(x, y, image, kAsStored); }
    // Marked text, translated (as the painter's text always is), in one line (centred: in
    // the middle of the box).
    void Text(const TSplashBox& box, std::string_view marked, std::uint32_t colour, bool centred = false) {
        if (font_ == 0) return;
        // Example: in the Confirm box (196 to 346), text 50 wide starts at (196 + 346 - 50) / 2 =
        // 246.
        const int x = centred ? (box.left + box.right - painter_.TextWidth(marked, font_)) / 2 : box.left;
        // The clip cuts text that is too long at the box's edges.
        painter_.SetClipping({box.left, box.top, box.right, box.bottom});
        painter_.TextOut(x, (box.top + box.bottom - painter_.FontHeight()) / 2, colour, marked);
        painter_.RestoreClipping();
    }
    // Marked text, translated, wrapped at spaces inside the box (the words measured as drawn).
    void Paragraph(const TSplashBox& box, std::string_view marked, std::uint32_t colour) {
        if (font_ == 0) return;
        // The text is translated first so the words are measured as they will be drawn.
        const std::string text = Translate(marked);
        painter_.SetClipping({box.left, box.top, box.right, box.bottom});
        std::string line;
        int y = box.top;
        const auto flush = [&] {
            painter_.TextOut(box.left, y, colour, line);
            y += painter_.FontHeight();
            line.clear();
        };
        std::size_t at = 0;
        // Lines stop at the box's bottom, and any words left over are dropped.
        while (at < text.size() && y < box.bottom) {
            // With no space left, find gives npos, and the minimum turns it into the end of the
            // text, so the last word is taken.
            const std::size_t space = std::min(text.find(' ', at), text.size());
            const std::string word = text.substr(at, space - at);
            at = space + 1;
            // Runs of spaces give empty words, which are skipped.
            if (word.empty()) continue;
            const std::string longer = line.empty() ? word : line + " " + word;
            // A word wider than the box still goes on a line of its own, where the clip cuts it.
            if (!line.empty() && painter_.TextWidth(longer, font_) > box.right - box.left) {
                flush();
                line = word;
            } else {
                line = longer;
            }
        }
        if (!line.empty() && y < box.bottom) flush();
        painter_.RestoreClipping();
    }
    // The small arrow of a drop-down list.
    void Arrow(const TSplashBox& box, std::uint32_t colour) {
        const int cx = box.right - 11, cy = (box.top + box.bottom) / 2 - 2;
        // Five rows narrowing downwards, 9, 7, 5, 3 and 1 pixels wide, centred 11 pixels from the
        // box's right edge.
        for (int row = 0; row < 5; ++row) Fill({cx - 4 + row, cy + row, cx + 5 - row, cy + row + 1}, colour);
    }

private:
    static constexpr std::uint32_t kAsStored = 0xFF808080; // textured colour is 2 x vertex x texel
    TDXPainter8& painter_;
    int font_;
};

std::string ModeItemText(int mode) {
    // Carets mark the name for the painter's translation.
    return "^" + std::string(VideoModeText(mode)) + "^";
}

std::string RefreshItemText(int item) {
    return "^" + std::string(kRefreshItems[item]) + "^";
}

void DrawList(TSplashCanvas& canvas, const TSplashBox& box, const std::string& text, bool focused,
              bool enabled) {
    canvas.Fill(box, kWell);
    canvas.Frame(box, focused ? kFocusRim : kRim);
    // The text keeps 6 pixels on the left and 20 on the right for the arrow.
    canvas.Text({box.left + 6, box.top, box.right - 20, box.bottom}, text, enabled ? kInk : kDimInk);
    canvas.Arrow(box, enabled ? kInk : kDimInk);
}

void DrawOpenList(TSplashCanvas& canvas, const TSplashState& s) {
    const bool modes = s.open == TSplashList::Mode;
    const TSplashBox& box = modes ? kSplashModeList : kSplashRefreshList;
    // Counts come from the same sources as ItemCount, so the drawn rows match the rows OpenRowAt
    // hits.
    const int count = modes ? static_cast<int>(s.modes.size()) : static_cast<int>(kRefreshItems.size());
    const TSplashBox all{box.left, box.bottom, box.right, box.bottom + count * kSplashItemHeight};
    canvas.Fill(all, kWell);
    for (int i = 0; i < count; ++i) {
        const TSplashBox row{box.left, box.bottom + i * kSplashItemHeight, box.right,
                             box.bottom + (i + 1) * kSplashItemHeight};
        if (i == s.openHover) canvas.Fill(row, kRowLit);
        // The selected item is drawn in the focus colour, and the row under the mouse gets a lit
        // background.
        const int selected = modes ? s.modeItem : s.refreshItem;
        canvas.Text({row.left + 6, row.top, row.right - 4, row.bottom},
                    modes ? ModeItemText(s.modes[i]) : RefreshItemText(i), i == selected ? kFocusRim : kInk);
    }
    // The frame goes on last, over the rows' fills.
    canvas.Frame(all, kRim);
}

// ---- the desktop window ----

std::optional<TSplashKey> KeyOf(SDL_Keycode key) {
    // Keys not listed give no input.
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return TSplashKey::Enter;
    case SDLK_ESCAPE:
        return TSplashKey::Escape;
    case SDLK_UP:
        return TSplashKey::Up;
    case SDLK_DOWN:
        return TSplashKey::Down;
    case SDLK_TAB:
        return TSplashKey::Tab;
    case SDLK_SPACE:
        return TSplashKey::Space;
    default:
        return std::nullopt;
    }
}

// The launcher input of a desktop event, if it is one; a closed window is Escape.
std::optional<TSplashInput> InputOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
        return TSplashInput{TSplashInputKind::MouseMove, event.motion.x, event.motion.y};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Only the left button drives the launcher.
        if (event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
        return TSplashInput{event.type == SDL_MOUSEBUTTONDOWN ? TSplashInputKind::MouseDown
                                                              : TSplashInputKind::MouseUp,
                            event.button.x, event.button.y};
    case SDL_KEYDOWN:
        if (const auto key = KeyOf(event.key.keysym.sym))
            return TSplashInput{TSplashInputKind::Key, 0, 0, *key};
        return std::nullopt;
    case SDL_QUIT:
        // Quitting and closing both act as Escape, so the window ends Closed.
        return TSplashInput{TSplashInputKind::Key, 0, 0, TSplashKey::Escape};
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            return TSplashInput{TSplashInputKind::Key, 0, 0, TSplashKey::Escape};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Gives a shaped window the launcher's shape; where that is refused it keeps its rectangle.
void ShapeWindow(SDL_Window* window, const std::vector<std::uint8_t>& shape) {
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> mask(
        SDL_CreateRGBSurfaceWithFormat(0, kSplashWidth, kSplashHeight, 32, SDL_PIXELFORMAT_ARGB8888),
        &SDL_FreeSurface);
    if (!mask) return;
    // The mask is opaque white where the shape is set and fully transparent elsewhere; binarising
    // at alpha 128 then splits the window into inside and outside.
    for (int y = 0; y < kSplashHeight; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(mask->pixels) + y * mask->pitch);
        for (int x = 0; x < kSplashWidth; ++x)
            row[x] = shape[static_cast<std::size_t>(y) * kSplashWidth + x] != 0 ? 0xFFFFFFFF : 0;
    }
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    // A refused shape is only logged, and the window stays usable as a rectangle.
    if (SDL_SetWindowShape(window, mask.get(), &mode) != 0)
        LogWrite(std::string("Launcher: the window keeps its rectangle (") + SDL_GetError() + ")");
}

// The launcher's shaped borderless window with its OpenGL context, centred on the first
// display and shown; a plain borderless one where shaped windows cannot be had.
std::unique_ptr<TGLContext> OpenSplashWindow(const std::vector<std::uint8_t>& shape) {
    int x = 0, y = 0;
    // The factory works out x and y, which stay in scope for positioning after the window is
    // shown.
    auto context = TGLContext::CreateInWindow(
        [&](std::uint32_t flags) {
            // centred by hand: a shaped window starts off the screen, where "centred" finds no display
            SDL_Rect desktop{0, 0, kSplashWidth, kSplashHeight};
            // If the bounds cannot be read, the rectangle keeps the launcher's own size, which
            // gives x = y = 1.
            SDL_GetDisplayBounds(0, &desktop);
            // Example on a 1920x1080 display: x = (1920 - 799) / 2 = 560 and y = (1080 - 593) / 2
            // = 243; the max keeps the window at least 1 pixel in from the display's edge.
            x = desktop.x + std::max(1, (desktop.w - kSplashWidth) / 2);
            y = desktop.y + std::max(1, (desktop.h - kSplashHeight) / 2);
            flags |= SDL_WINDOW_BORDERLESS;
            SDL_Window* window = SDL_CreateShapedWindow(kTitle, x, y, kSplashWidth, kSplashHeight, flags);
            if (window != nullptr) {
                ShapeWindow(window, shape);
                return window;
            }
            // no shaped windows here (some compositors): a borderless rectangle
            LogWrite(std::string("Launcher: no shaped window (") + SDL_GetError() + ")");
            return SDL_CreateWindow(kTitle, x, y, kSplashWidth, kSplashHeight, flags);
        },
        true);
    SDL_Window* window = context->Window();
    SDL_ShowWindow(window);
    SDL_PumpEvents();
    SDL_SetWindowPosition(window, x + 1, y + 1);
    SDL_SetWindowPosition(window, x, y);
    SDL_RaiseWindow(window);
    return context;
}

void MoveWindowBy(SDL_Window* window, int dx, int dy) {
    // A relative move by the drag's delta from Move.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_SetWindowPosition(window, x + dx, y + dy);
}

} // namespace

TSplashPictures LoadSplashPictures(TDxTextureMan& manager, TFontTable& fonts) {
    TSplashPictures pictures;
    pictures.background = LoadJpegPicture(manager, "image.jpg", kSplashWidth, kSplashHeight);
    // The Exit box has the same 150 by 32 size, so both buttons' pictures use the Confirm box's
    // size.
    const int w = kSplashConfirm.right - kSplashConfirm.left, h = kSplashConfirm.bottom - kSplashConfirm.top;
    pictures.confirmOver = LoadJpegPicture(manager, "btn1sel.jpg", w, h);
    pictures.exitOver = LoadJpegPicture(manager, "btn2sel.jpg", w, h);
    pictures.confirmDown = LoadJpegPicture(manager, "btn1down.jpg", w, h);
    pictures.exitDown = LoadJpegPicture(manager, "btn2down.jpg", w, h);
    const int soft = LoadSoftFont("fonts\\vyrean14.fnt");
    // A failed font load leaves the font at 0, so the window is drawn without any texts.
    pictures.font = soft != 0 ? fonts.PrepareFont(soft) : 0;
    return pictures;
}

std::vector<std::uint8_t> SplashShapeOf(const TRawImage& mask) {
    std::vector<std::uint8_t> shape(static_cast<std::size_t>(mask.width) * mask.height, 0);
    if (shape.empty()) return shape;
    // The bottom-right pixel's colour counts as outside, and every pixel with the same RGB,
    // whatever its alpha, is outside too.
    const TColor8 outside = ReadPixel(mask, mask.Row(mask.height - 1), mask.width - 1);
    const auto same = [&](TColor8 c) { return c.r == outside.r && c.g == outside.g && c.b == outside.b; };
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* row = mask.Row(y);
        for (int x = 0; x < mask.width; ++x)
            shape[static_cast<std::size_t>(y) * mask.width + x] = same(ReadPixel(mask, row, x)) ? 0 : 1;
    }
    return shape;
}

void DrawSplash(const TSplashState& s, const TSplashPictures& pictures, TDXPainter8& painter) {
    TSplashCanvas canvas(painter, pictures.font);
    // Drawing order matters: a later element covers an earlier one.
    if (pictures.background) canvas.Picture(*pictures.background, 0, 0);

    const auto button = [&](TSplashButton which, const TSplashBox& box, const TSplashImage& over,
                            const TSplashImage& down, std::string_view caption) {
        const bool lit = s.hover == which;
        // A picture shows only while the mouse is over the button: the pressed picture if the
        // press was on it, else the hover picture; the caption is always drawn.
        const TSplashImage& image = lit && s.pressed == which ? down : over;
        if (lit && image) canvas.Picture(*image, box.left, box.top);
        canvas.Text(box, caption, kInk, true);
    };
    button(TSplashButton::Confirm, kSplashConfirm, pictures.confirmOver, pictures.confirmDown, "^Play^");
    button(TSplashButton::Exit, kSplashExit, pictures.exitOver, pictures.exitDown, "^Exit^");

    // Each label sits in the 20 pixels above its list.
    canvas.Text({kSplashModeList.left, kSplashModeList.top - 20, kSplashModeList.right, kSplashModeList.top},
                "^Running mode:^", kInk);
    DrawList(canvas, kSplashModeList, ModeItemText(SelectedMode(s)), s.focus == TSplashFocus::Mode, true);
    canvas.Text({kSplashRefreshList.left, kSplashRefreshList.top - 20, kSplashRefreshList.right,
                 kSplashRefreshList.top},
                "^Refresh rate:^", RefreshEnabled(s) ? kInk : kDimInk);
    DrawList(canvas, kSplashRefreshList, RefreshItemText(s.refreshItem), s.focus == TSplashFocus::Refresh,
             RefreshEnabled(s));

    // A 16 by 16 square at the left of the check box's area, 2 pixels down.
    const TSplashBox box{kSplashCheckBox.left, kSplashCheckBox.top + 2, kSplashCheckBox.left + 16,
                         kSplashCheckBox.top + 18};
    canvas.Fill(box, kWell);
    canvas.Frame(box, s.focus == TSplashFocus::CheckBox ? kFocusRim : kRim);
    // The mark is the square inset by 4 pixels.
    if (s.dontShow) canvas.Fill({box.left + 4, box.top + 4, box.right - 4, box.bottom - 4}, kFocusRim);
    canvas.Text({box.right + 8, kSplashCheckBox.top, kSplashCheckBox.right, kSplashCheckBox.bottom},
                "^Do not show this window at startup^", kInk);

    if (s.hintMode >= 0) {
        const TSplashBox hint{150, 436, 650, 496};
        canvas.Fill(hint, kWell);
        canvas.Frame(hint, kRim);
        canvas.Paragraph({hint.left + 10, hint.top + 6, hint.right - 10, hint.bottom - 4},
                         ModeHint(s.hintMode), kInk);
    }
    // The dropped-down list is drawn last, so it covers the controls below it; the mode list's
    // rows reach over the refresh list at y 312.
    if (s.open != TSplashList::None) DrawOpenList(canvas, s);
}

// Each member is built from the one before it, and the pictures come last because they need the
// texture manager and the painter's fonts.
TSplashRenderer::TSplashRenderer(std::unique_ptr<TGLContext> context)
    : context_(std::move(context)), device_(*context_),
      manager_(device_, TextureBudget(device_.Caps().availableTextureMemory, 0)), painter_(device_, manager_),
      pictures_(LoadSplashPictures(manager_, painter_.Fonts())) {}

TSplashRenderer::~TSplashRenderer() = default;

void TSplashRenderer::Show(const TSplashState& state) {
    painter_.BeginPaint(nullptr);
    painter_.Clear(0xFF000000);
    DrawSplash(state, pictures_, painter_);
    painter_.EndPaint();
    // unscaled at the window's top left: the window shows the launcher's part of the frame
    if (!device_.Present({0, 0, kFrameWidth, kFrameHeight})) {
        manager_.ReleaseAll();
        device_.Reset();
        painter_.Reset();
    }
}

TBitmapImage TSplashRenderer::Picture() {
    const TArgbPicture frame = device_.ReadTarget();
    TBitmapImage picture(kSplashWidth, kSplashHeight, pfXRGB);
    // A target smaller than the launcher gives the picture as it was constructed, without frame
    // pixels.
    if (frame.width < kSplashWidth || frame.height < kSplashHeight) return picture;
    for (int y = 0; y < kSplashHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.Raw().Row(y));
        // Alpha is forced opaque.
        for (int x = 0; x < kSplashWidth; ++x) row[x] = frame.At(x, y) | 0xFF000000;
    }
    return picture;
}

TBitmapImage RenderSplash(const TSplashState& state) {
    // Renders one state without a window, for checking the drawing.
    TSplashRenderer renderer(TGLContext::CreateHeadless(kSplashWidth, kSplashHeight));
    renderer.Show(state);
    return renderer.Picture();
}

TSplashState RunSplash(const TSplashState& start, bool headless, std::span<const TSplashInput> script) {
    LogWrite("Launcher shown");
    TSplashState state = start;
    if (headless) {
        // drawn all the same, so a headless run meets what the desktop one would
        TSplashRenderer renderer(TGLContext::CreateHeadless(kSplashWidth, kSplashHeight));
        for (const TSplashInput& input : script) {
            state = StepSplash(std::move(state), input).state;
            renderer.Show(state);
        }
        // A script that does not end the window ends it as Closed, so a headless run always
        // returns.
        if (state.end == TSplashEnd::Open) state.end = TSplashEnd::Closed;
        return state;
    }
    TSplashRenderer renderer(OpenSplashWindow(LoadShape()));
    SDL_Window* window = renderer.Context().Window();
    renderer.Show(state);
    std::size_t next = 0;
    while (state.end == TSplashEnd::Open) {
        SDL_Event event;
        std::optional<TSplashInput> input;
        // Scripted inputs are fed first, then desktop events.
        if (next < script.size()) {
            input = script[next++];
        } else if (SDL_WaitEventTimeout(&event, 250) != 0) {
            input = InputOf(event);
            // An exposed window is redrawn even when the event gives no input.
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                renderer.Show(state);
        }
        if (!input) continue;
        TSplashStep step = StepSplash(std::move(state), *input);
        state = std::move(step.state);
        if (step.moveX != 0 || step.moveY != 0) MoveWindowBy(window, step.moveX, step.moveY);
        renderer.Show(state);
    }
    return state;
}

TDesktop SplashDesktop(bool headless) {
    // The headless desktop is fixed at 1024x768 with 32 bits.
    if (headless) return {1024, 768, 32};
    // The video subsystem is started only to read the desktop mode and is shut down again before
    // the result is checked.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw EError(std::string("SDL video: ") + SDL_GetError());
    SDL_DisplayMode mode{};
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!known) throw EError(std::string("Desktop mode: ") + SDL_GetError());
    return {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format))};
}

// Example: "tab,down,enter" gives three key inputs, an empty text gives none, and an unknown or
// empty name such as "a,,b" throws.
std::vector<TSplashInput> ParseSplashKeys(std::string_view text) {
    static constexpr std::pair<std::string_view, TSplashKey> kNames[] = {
        {"enter", TSplashKey::Enter}, {"esc", TSplashKey::Escape}, {"up", TSplashKey::Up},
        {"down", TSplashKey::Down},   {"tab", TSplashKey::Tab},    {"space", TSplashKey::Space}};
    std::vector<TSplashInput> inputs;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        const auto* found = std::find_if(std::begin(kNames), std::end(kNames),
                                         [&](const auto& entry) { return entry.first == name; });
        if (found == std::end(kNames))
            throw std::invalid_argument("not a launcher key: " + std::string(name));
        inputs.push_back({TSplashInputKind::Key, 0, 0, found->second});
        if (comma == std::string_view::npos) break;
        text = text.substr(comma + 1);
        // A trailing comma throws instead of being ignored.
        if (text.empty()) throw std::invalid_argument("a launcher key is missing after the last comma");
    }
    return inputs;
}

} // namespace dm
