// The launcher window: pictures, drawing and the SDL shell.
#include "shell/SplashWindow.h"

#include "engine2/ImageCodecs.h"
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

TBitmapImage LoadJpegPicture(std::string_view name, int width, int height) {
    TBitmapImage decoded;
    try {
        decoded = DecodeJpeg(ReadPicture(name));
    } catch (const TBaseException& e) {
        throw EError(std::string("Launcher picture unreadable: ") + std::string(name) + ": " + e.Text());
    }
    if (decoded.Width() != width || decoded.Height() != height)
        throw EError(std::string("Launcher picture of the wrong size: ") + std::string(name));
    TBitmapImage picture(width, height, pfXRGB);
    ConvertRawImage(decoded.Raw(), picture.Raw());
    return picture;
}

std::vector<std::uint8_t> LoadShape() {
    const std::vector<std::uint8_t> bytes = ReadPicture("splashmask.bmp");
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (loaded == nullptr) throw EError(std::string("Launcher mask unreadable: ") + SDL_GetError());
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0), &SDL_FreeSurface);
    SDL_FreeSurface(loaded);
    if (!surface || surface->w != kSplashWidth || surface->h != kSplashHeight)
        throw EError("Launcher mask unreadable or of the wrong size");
    TRawImage raw;
    raw.width = surface->w;
    raw.height = surface->h;
    raw.format = pfARGB;
    raw.pixels = static_cast<std::uint8_t*>(surface->pixels);
    raw.pitch = surface->pitch;
    return SplashShapeOf(raw);
}

// ---- drawing ----

class TSplashCanvas {
public:
    TSplashCanvas(TBitmapImage& frame, const std::shared_ptr<const TSoftFont>& font) : frame_(frame) {
        text_.SetTarget(frame.Raw());
        text_.SetFont(font);
    }

    void Fill(const TSplashBox& box, std::uint32_t colour) {
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, frame_.Height()); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(frame_.Raw().Row(y));
            for (int x = std::max(box.left, 0); x < std::min(box.right, frame_.Width()); ++x) row[x] = colour;
        }
    }
    void Frame(const TSplashBox& box, std::uint32_t colour) {
        Fill({box.left, box.top, box.right, box.top + 1}, colour);
        Fill({box.left, box.bottom - 1, box.right, box.bottom}, colour);
        Fill({box.left, box.top, box.left + 1, box.bottom}, colour);
        Fill({box.right - 1, box.top, box.right, box.bottom}, colour);
    }
    void Picture(const TBitmapImage& image, int x, int y) {
        TRawImage target = frame_.Raw();
        target.pixels = target.Row(y) + static_cast<std::ptrdiff_t>(x) * 4;
        target.width = image.Width();
        target.height = image.Height();
        ConvertRawImage(image.Raw(), target);
    }
    // Marked text, translated, in one line (align 1 centres it in the box).
    void Text(const TSplashBox& box, std::string_view marked, std::uint32_t colour, int align = 0) {
        if (text_.Font() == nullptr) return;
        const std::string text = Translate(marked);
        const int height = text_.Font()->CellHeight();
        const int x = align == 1 ? (box.left + box.right - text_.TextWidth(text)) / 2 : box.left;
        text_.PushClip({box.left, box.top, box.right, box.bottom, 0});
        text_.SetColor(colour);
        text_.DrawText(x, (box.top + box.bottom - height) / 2, text);
        text_.PopClip();
    }
    // Marked text, translated, wrapped at spaces inside the box.
    void Paragraph(const TSplashBox& box, std::string_view marked, std::uint32_t colour) {
        if (text_.Font() == nullptr) return;
        std::string text = Translate(marked);
        text_.PushClip({box.left, box.top, box.right, box.bottom, 1});
        text_.SetColor(colour);
        for (int y = box.top; !text.empty() && y < box.bottom; y += text_.Font()->CellHeight()) {
            const int rest = text_.DrawText(box.left, y, text);
            if (rest <= 0) break;
            text.erase(0, static_cast<std::size_t>(rest));
            while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        }
        text_.PopClip();
    }
    // The small arrow of a drop-down list.
    void Arrow(const TSplashBox& box, std::uint32_t colour) {
        const int cx = box.right - 11, cy = (box.top + box.bottom) / 2 - 2;
        for (int row = 0; row < 5; ++row) Fill({cx - 4 + row, cy + row, cx + 5 - row, cy + row + 1}, colour);
    }

private:
    TBitmapImage& frame_;
    TSoftTextRenderer text_;
};

std::string ModeItemText(int mode) {
    return "^" + std::string(VideoModeText(mode)) + "^";
}

std::string RefreshItemText(int item) {
    return "^" + std::string(kRefreshItems[item]) + "^";
}

void DrawList(TSplashCanvas& canvas, const TSplashBox& box, const std::string& text, bool focused,
              bool enabled) {
    canvas.Fill(box, kWell);
    canvas.Frame(box, focused ? kFocusRim : kRim);
    canvas.Text({box.left + 6, box.top, box.right - 20, box.bottom}, text, enabled ? kInk : kDimInk);
    canvas.Arrow(box, enabled ? kInk : kDimInk);
}

void DrawOpenList(TSplashCanvas& canvas, const TSplashState& s) {
    const bool modes = s.open == TSplashList::Mode;
    const TSplashBox& box = modes ? kSplashModeList : kSplashRefreshList;
    const int count = modes ? static_cast<int>(s.modes.size()) : static_cast<int>(kRefreshItems.size());
    const TSplashBox all{box.left, box.bottom, box.right, box.bottom + count * kSplashItemHeight};
    canvas.Fill(all, kWell);
    for (int i = 0; i < count; ++i) {
        const TSplashBox row{box.left, box.bottom + i * kSplashItemHeight, box.right,
                             box.bottom + (i + 1) * kSplashItemHeight};
        if (i == s.openHover) canvas.Fill(row, kRowLit);
        const int selected = modes ? s.modeItem : s.refreshItem;
        canvas.Text({row.left + 6, row.top, row.right - 4, row.bottom},
                    modes ? ModeItemText(s.modes[i]) : RefreshItemText(i), i == selected ? kFocusRim : kInk);
    }
    canvas.Frame(all, kRim);
}

// ---- the desktop window ----

std::optional<TSplashKey> KeyOf(SDL_Keycode key) {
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
        if (event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
        return TSplashInput{event.type == SDL_MOUSEBUTTONDOWN ? TSplashInputKind::MouseDown
                                                              : TSplashInputKind::MouseUp,
                            event.button.x, event.button.y};
    case SDL_KEYDOWN:
        if (const auto key = KeyOf(event.key.keysym.sym))
            return TSplashInput{TSplashInputKind::Key, 0, 0, *key};
        return std::nullopt;
    case SDL_QUIT:
        return TSplashInput{TSplashInputKind::Key, 0, 0, TSplashKey::Escape};
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            return TSplashInput{TSplashInputKind::Key, 0, 0, TSplashKey::Escape};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

class TSplashDesktopWindow {
public:
    explicit TSplashDesktopWindow(const std::vector<std::uint8_t>& shape) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw EError(std::string("SDL video: ") + SDL_GetError());
        // centred on the first display by hand: a shaped window starts off the screen, where
        // "centred" finds no display
        SDL_Rect desktop{0, 0, kSplashWidth, kSplashHeight};
        SDL_GetDisplayBounds(0, &desktop);
        const int x = desktop.x + std::max(1, (desktop.w - kSplashWidth) / 2);
        const int y = desktop.y + std::max(1, (desktop.h - kSplashHeight) / 2);
        window_ = SDL_CreateShapedWindow(kTitle, x, y, kSplashWidth, kSplashHeight, SDL_WINDOW_BORDERLESS);
        if (window_ != nullptr) {
            Shape(shape);
        } else {
            // no shaped windows here (some compositors): a borderless rectangle
            LogWrite(std::string("Launcher: no shaped window (") + SDL_GetError() + ")");
            window_ = SDL_CreateWindow(kTitle, x, y, kSplashWidth, kSplashHeight, SDL_WINDOW_BORDERLESS);
        }
        if (window_ == nullptr) {
            const std::string error = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw EError("Launcher window: " + error);
        }
        SDL_ShowWindow(window_);
        SDL_PumpEvents();
        SDL_SetWindowPosition(window_, x + 1, y + 1);
        SDL_SetWindowPosition(window_, x, y);
        SDL_RaiseWindow(window_);
    }
    ~TSplashDesktopWindow() {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    TSplashDesktopWindow(const TSplashDesktopWindow&) = delete;
    TSplashDesktopWindow& operator=(const TSplashDesktopWindow&) = delete;

    void Show(const TBitmapImage& frame) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return;
        SDL_ConvertPixels(frame.Width(), frame.Height(), SDL_PIXELFORMAT_RGB888, frame.Raw().pixels,
                          frame.Raw().pitch, surface->format->format, surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(window_);
    }
    void MoveBy(int dx, int dy) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_SetWindowPosition(window_, x + dx, y + dy);
    }

private:
    void Shape(const std::vector<std::uint8_t>& shape) {
        const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> mask(
            SDL_CreateRGBSurfaceWithFormat(0, kSplashWidth, kSplashHeight, 32, SDL_PIXELFORMAT_ARGB8888),
            &SDL_FreeSurface);
        if (!mask) return;
        for (int y = 0; y < kSplashHeight; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(mask->pixels) + y * mask->pitch);
            for (int x = 0; x < kSplashWidth; ++x)
                row[x] = shape[static_cast<std::size_t>(y) * kSplashWidth + x] != 0 ? 0xFFFFFFFF : 0;
        }
        SDL_WindowShapeMode mode{};
        mode.mode = ShapeModeBinarizeAlpha;
        mode.parameters.binarizationCutoff = 128;
        if (SDL_SetWindowShape(window_, mask.get(), &mode) != 0)
            LogWrite(std::string("Launcher: the window keeps its rectangle (") + SDL_GetError() + ")");
    }

    SDL_Window* window_ = nullptr;
};

} // namespace

TSplashPictures LoadSplashPictures() {
    TSplashPictures pictures;
    pictures.background = LoadJpegPicture("image.jpg", kSplashWidth, kSplashHeight);
    const int w = kSplashConfirm.right - kSplashConfirm.left, h = kSplashConfirm.bottom - kSplashConfirm.top;
    pictures.confirmOver = LoadJpegPicture("btn1sel.jpg", w, h);
    pictures.exitOver = LoadJpegPicture("btn2sel.jpg", w, h);
    pictures.confirmDown = LoadJpegPicture("btn1down.jpg", w, h);
    pictures.exitDown = LoadJpegPicture("btn2down.jpg", w, h);
    pictures.shape = LoadShape();
    const int font = LoadSoftFont("fonts\\vyrean14.fnt");
    pictures.font = font != 0 ? SoftFont(font) : nullptr;
    return pictures;
}

std::vector<std::uint8_t> SplashShapeOf(const TRawImage& mask) {
    std::vector<std::uint8_t> shape(static_cast<std::size_t>(mask.width) * mask.height, 0);
    if (shape.empty()) return shape;
    const TColor8 outside = ReadPixel(mask, mask.Row(mask.height - 1), mask.width - 1);
    const auto same = [&](TColor8 c) { return c.r == outside.r && c.g == outside.g && c.b == outside.b; };
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* row = mask.Row(y);
        for (int x = 0; x < mask.width; ++x)
            shape[static_cast<std::size_t>(y) * mask.width + x] = same(ReadPixel(mask, row, x)) ? 0 : 1;
    }
    return shape;
}

TBitmapImage DrawSplash(const TSplashState& s, const TSplashPictures& pictures) {
    TBitmapImage frame(kSplashWidth, kSplashHeight, pfXRGB);
    if (!pictures.background.Empty()) ConvertRawImage(pictures.background.Raw(), frame.Raw());
    TSplashCanvas canvas(frame, pictures.font);

    const auto button = [&](TSplashButton which, const TSplashBox& box, const TBitmapImage& over,
                            const TBitmapImage& down, std::string_view caption) {
        const bool lit = s.hover == which;
        const TBitmapImage& image = lit && s.pressed == which ? down : over;
        if (lit && !image.Empty()) canvas.Picture(image, box.left, box.top);
        canvas.Text(box, caption, kInk, 1);
    };
    button(TSplashButton::Confirm, kSplashConfirm, pictures.confirmOver, pictures.confirmDown, "^Play^");
    button(TSplashButton::Exit, kSplashExit, pictures.exitOver, pictures.exitDown, "^Exit^");

    canvas.Text({kSplashModeList.left, kSplashModeList.top - 20, kSplashModeList.right, kSplashModeList.top},
                "^Running mode:^", kInk);
    DrawList(canvas, kSplashModeList, ModeItemText(SelectedMode(s)), s.focus == TSplashFocus::Mode, true);
    canvas.Text({kSplashRefreshList.left, kSplashRefreshList.top - 20, kSplashRefreshList.right,
                 kSplashRefreshList.top},
                "^Refresh rate:^", RefreshEnabled(s) ? kInk : kDimInk);
    DrawList(canvas, kSplashRefreshList, RefreshItemText(s.refreshItem), s.focus == TSplashFocus::Refresh,
             RefreshEnabled(s));

    const TSplashBox box{kSplashCheckBox.left, kSplashCheckBox.top + 2, kSplashCheckBox.left + 16,
                         kSplashCheckBox.top + 18};
    canvas.Fill(box, kWell);
    canvas.Frame(box, s.focus == TSplashFocus::CheckBox ? kFocusRim : kRim);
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
    if (s.open != TSplashList::None) DrawOpenList(canvas, s);
    return frame;
}

TSplashState RunSplash(const TSplashState& start, bool headless, std::span<const TSplashInput> script) {
    LogWrite("Launcher shown");
    TSplashState state = start;
    const TSplashPictures pictures = LoadSplashPictures();
    if (headless) {
        // drawn all the same, so a headless run meets what the desktop one would
        for (const TSplashInput& input : script) {
            state = StepSplash(std::move(state), input).state;
            DrawSplash(state, pictures);
        }
        if (state.end == TSplashEnd::Open) state.end = TSplashEnd::Closed;
        return state;
    }
    TSplashDesktopWindow window(pictures.shape);
    window.Show(DrawSplash(state, pictures));
    std::size_t next = 0;
    while (state.end == TSplashEnd::Open) {
        SDL_Event event;
        std::optional<TSplashInput> input;
        if (next < script.size()) {
            input = script[next++];
        } else if (SDL_WaitEventTimeout(&event, 250) != 0) {
            input = InputOf(event);
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                window.Show(DrawSplash(state, pictures));
        }
        if (!input) continue;
        TSplashStep step = StepSplash(std::move(state), *input);
        state = std::move(step.state);
        if (step.moveX != 0 || step.moveY != 0) window.MoveBy(step.moveX, step.moveY);
        window.Show(DrawSplash(state, pictures));
    }
    return state;
}

TDesktop SplashDesktop(bool headless) {
    if (headless) return {1024, 768, 32};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw EError(std::string("SDL video: ") + SDL_GetError());
    SDL_DisplayMode mode{};
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!known) throw EError(std::string("Desktop mode: ") + SDL_GetError());
    return {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format))};
}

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
        if (text.empty()) throw std::invalid_argument("a launcher key is missing after the last comma");
    }
    return inputs;
}

} // namespace dm
