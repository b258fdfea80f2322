// UI scenes, the transition and window effects, the modal stack, the global
// shadow and the UI dump. The effects run inside a game object drawing headless
// on the real OpenGL device (Mesa's software renderer) under a manual clock; the
// frames it draws are read back and compared pixel by pixel or with reference
// pictures. The test scenes draw their own pictures with the painter, so the
// frames show them whatever the UI drawers draw.
#include "engine/EventLog.h"
#include "engine/SdlGameWindow.h"
#include "engine/rozazo8.h"
#include "engine/stdEffects.h"
#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/GoldenPictures.h"
#include "support/FramePicture.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace dm {
namespace {

// Opaque colours. Each tile pair uses one of the colours and its darker twin; for this one, Tiles
// gives 0xFF205040, since 0xC0 & 0x7F is 0x40.
constexpr std::uint32_t kOldColour = 0xFF2050C0;
constexpr std::uint32_t kNewColour = 0xFFE0A020;
constexpr std::uint32_t kPanelColour = 0xFFE0E0D0;

// A UI scene that draws a picture of its own over its UI tree; with a window size its root is a
// window at (300, 200) and the picture a panel filling the window wherever it lies.
class TPictureScene : public TUIScene {
public:
    TPictureScene(std::string_view name, std::int32_t z, std::function<void(TDXPainter8&, TUIRect)> draw,
                  int windowWidth = 0, int windowHeight = 0)
        : TUIScene(name, 0), draw_(std::move(draw)), windowWidth_(windowWidth), windowHeight_(windowHeight) {
        zOrder = z;
        // A windowed scene must let the scenes below it show around and under the window, so it is
        // marked transparent. A full-screen picture scene covers everything and stays opaque.
        transparent = windowWidth > 0;
    }

protected:
    std::unique_ptr<TUIControl> MakeRoot() override {
        // A size of zero keeps the base root, so Backdrop scenes get the ordinary UI tree.
        if (windowWidth_ == 0) return TUIScene::MakeRoot();
        return std::make_unique<TUIWindow>(300, 200, windowWidth_, windowHeight_, false, Name(), Name(), 1);
    }
    void RenderAfterUI(TDXPainter8& painter) override {
        TUIRect r;
        {
            // The UI tree is read only under the guard. The guard is released before draw_ runs,
            // so the painter callback never draws while holding it.
            TUIGuard guard;
            // With no root yet, r stays default-constructed and the callback still runs. Tiles
            // ignores the rectangle, so backdrops draw either way.
            if (Root() != nullptr) r = Root()->GetGlobalRect();
        }
        draw_(painter, r);
    }

private:
    std::function<void(TDXPainter8&, TUIRect)> draw_;
    int windowWidth_, windowHeight_;
};

// Large flat tiles of two colours with a light band, so blends and shadows are easy to read.
void Tiles(TDXPainter8& p, std::uint32_t colour) {
    // 8 x 6 tiles of 128 pixels cover 1024 x 768. Even (tx + ty) takes the colour itself and odd
    // takes it with the top bit of each channel cleared. For example, (500, 350) lies in tile (3,
    // 2), which is odd, so it shows the darker colour.
    for (int ty = 0; ty < 6; ++ty)
        for (int tx = 0; tx < 8; ++tx)
            p.FillRect(tx * 128, ty * 128, tx * 128 + 127, ty * 128 + 127,
                       (tx + ty) % 2 == 0 ? colour : (colour & 0xFF7F7F7F));
    // A white-to-black shaded band near the bottom gives the golden crops a gradient where
    // blending errors show up.
    p.ShadedRect(0, 700, 1023, 740, 0xFFFFFFFF, 0xFF000000, false);
}

// Content inside a window's client area; the window's own look (frame, caption) is the UI drawers'.
void Panel(TDXPainter8& p, TUIRect r) {
    // The panel is inset 8 pixels from the sides and bottom and 30 from the top, leaving room for
    // the window's frame and caption. It has a dark outline and a small blue square near its
    // top-left corner.
    p.FillRect(r.left + 8, r.top + 30, r.right - 9, r.bottom - 9, kPanelColour);
    p.Rect(r.left + 8, r.top + 30, r.right - 9, r.bottom - 9, 0xFF402010);
    p.FillRect(r.left + 16, r.top + 38, r.left + 66, r.top + 58, 0xFF3060A0);
}

bool ConsoleHas(std::string_view text) {
    // Console lines are numbered from 1 up to ConsoleTotal, inclusive.
    for (std::uint32_t n = 1; n <= ConsoleTotal(); ++n)
        if (ConsoleLine(n).text == text) return true;
    return false;
}

int Channel(std::uint32_t c, int shift) {
    // Shift 0 gives blue, 8 gives green and 16 gives red. Alpha is never compared by the helpers
    // below.
    return static_cast<int>((c >> shift) & 0xFF);
}

// Whether two colours are within tolerance in red, green and blue.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 3) {
    // The tolerance applies to each channel separately. The default of 3 absorbs rounding
    // differences in the software renderer.
    for (const int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    return true;
}

// a blended over b with alpha 0..255.
std::uint32_t Blend(std::uint32_t over, std::uint32_t under, int alpha) {
    // Alpha is forced to opaque, because the read-back frames are compared only on RGB.
    std::uint32_t out = 0xFF000000;
    for (const int shift : {0, 8, 16}) {
        // The +127 rounds the division by 255. For example, blending black over blue 0xC0 with
        // alpha 127 gives (192 * 128 + 127) / 255 = 96.
        const int v = (Channel(over, shift) * alpha + Channel(under, shift) * (255 - alpha) + 127) / 255;
        out |= static_cast<std::uint32_t>(v) << shift;
    }
    return out;
}

class Scenes : public testing::Test {
protected:
    void SetUp() override {
        // The data and user roots point into the test's temp directory, so DumpUI and loaders
        // write there and nowhere else.
        SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
        ConsoleReset();
        UIReset();
        // The console, UI tree and global shadow are process-wide. Each is reset here so one
        // test's modal stack or fade cannot leak into the next.
        GlobalShadow() = {};
        game_ = std::make_unique<TROZazo8>(20, MakeGameGraphics(true));
        game_->ChangeSettings(TGameSettings{});
        started_ = game_->StartUp();
        // If StartUp fails, the test stops here. TearDown still passes started_ to ShutDown so it
        // can skip what never started.
        ASSERT_TRUE(started_);
        game_->AllowRendering(true);
    }
    void TearDown() override {
        // Scenes are removed from the game before it stops. The scene objects themselves are
        // destroyed later with scenes_.
        for (TGameScene* scene : game_->Scenes()) game_->RemoveScene(scene);
        game_->Stop();
        game_->ShutDown(started_);
        game_.reset();
        UIReset();
    }
    TPictureScene& Add(std::unique_ptr<TPictureScene> scene) {
        // The game only gets a raw pointer, while scenes_ keeps ownership. The returned reference
        // stays valid for the whole test because each scene lives in its own heap block.
        game_->AddScene(scene.get());
        scenes_.push_back(std::move(scene));
        return *scenes_.back();
    }
    TPictureScene& Backdrop(std::uint32_t colour = kOldColour, std::int32_t z = 0) {
        return Add(std::make_unique<TPictureScene>("Backdrop", z,
                                                   [colour](TDXPainter8& p, TUIRect) { Tiles(p, colour); }));
    }
    TPictureScene& Window(std::string_view name, std::int32_t z) {
        return Add(std::make_unique<TPictureScene>(name, z, Panel, 200, 120));
    }
    void Pass(std::int64_t ms) {
        // The manual clock is advanced before the pass, so each loop pass sees exactly ms
        // milliseconds elapsed.
        clock_.Advance(ms);
        game_->LoopPass();
    }
    // Passes of 16 ms until no scene has an effect (at most 2 s).
    void RunEffects() {
        // 125 passes of 16 ms give the 2 s limit. The check comes after each pass, so at least one
        // pass always runs.
        for (int i = 0; i < 125; ++i) {
            Pass(16);
            bool any = false;
            for (TGameScene* s : game_->Scenes()) any = any || s->Effect() != nullptr;
            if (!any) return;
        }
        // On timeout, the console plus each scene that still has an effect, with its status and
        // timer, go into the failure message.
        std::string lines;
        for (std::uint32_t n = 1; n <= ConsoleTotal(); ++n) lines += ConsoleLine(n).text + "\n";
        for (TGameScene* s : game_->Scenes())
            if (s->Effect() != nullptr)
                lines += s->SceneName() + " " + std::to_string(s->status) + " " +
                         std::to_string(s->Effect()->timer) + "\n";
        ADD_FAILURE() << "effects did not end\n" << lines;
    }
    TArgbPicture Frame() const { return test::FramePicture(game_->Window().ReadFrame()); }

    // The clock starts at 1000 ms rather than zero.
    TManualClock clock_{1000};
    TEventLog events_{"Engine", "UI", "Scenes"};
    std::unique_ptr<TROZazo8> game_;
    bool started_ = false;
    // Declared after the game object: the scenes go first.
    std::vector<std::unique_ptr<TPictureScene>> scenes_;
};

// ---- the key ring ----

TEST(SceneKeys, TheRingKeepsTheNewest63AndReadsOldestFirst) {
    // A bare scene that is never added to a game is enough to exercise the key buffer.
    TPictureScene scene("Keys", 0, [](TDXPainter8&, TUIRect) {});
    struct TCase {
        int writes;
        std::uint16_t firstRead;
        int held;
    };
    for (const TCase c :
         {TCase{0, 0, 0}, TCase{1, 1, 1}, TCase{63, 1, 63}, TCase{64, 2, 63}, TCase{200, 138, 63}}) {
        SCOPED_TRACE(c.writes);
        scene.ClearKeyBuffer();
        // Keys start at 1, because ReadKey on an empty ring returns 0.
        for (int i = 1; i <= c.writes; ++i) scene.WriteKey(static_cast<std::uint16_t>(i));
        int held = 0;
        std::uint16_t first = 0, expected = c.firstRead;
        while (scene.KeyPressed()) {
            const std::uint16_t key = scene.ReadKey();
            if (held == 0) first = key;
            // Keys must come out consecutive from the first one read, which proves oldest-first
            // order with no gaps.
            EXPECT_EQ(key, expected++);
            ++held;
        }
        EXPECT_EQ(first, c.firstRead);
        EXPECT_EQ(held, c.held);
        // Once drained, ReadKey yields 0, and it yields 0 right away when nothing was written.
        EXPECT_EQ(scene.ReadKey(), 0);
    }
}

// ---- UI scenes ----

TEST_F(Scenes, TheRootFollowsTheStatusAndRenderingSignalsInOrder) {
    const TUIScene plain("Plain", 0);
    EXPECT_TRUE(plain.transparent); // no picture: transparent, no root yet
    TPictureScene& scene = Backdrop();
    // A frequency of 0 makes the scene process on every pass, so exactly one ProcessScene event
    // appears for the single pass.
    scene.frequency = 0;
    {
        TUIGuard guard;
        // No root exists before the scene is first activated.
        EXPECT_EQ(scene.Root(), nullptr);
    }
    scene.SetStatus(ssActive);
    {
        TUIGuard guard;
        ASSERT_NE(scene.Root(), nullptr);
        EXPECT_EQ(scene.Root()->name, "Backdrop");
        EXPECT_TRUE(scene.Root()->visible && scene.Root()->enabled);
    }
    EXPECT_TRUE(scene.IsInputScene());
    // Events from activation are discarded so that only the pass's signals are compared.
    events_.Take();
    Pass(16);
    const std::vector<std::string> expected = {
        "Scenes\\ProcessScene\\Backdrop 0", "Scenes\\Backdrop\\BeforeRender 0",
        "Scenes\\Backdrop\\BeforeUIRender 0", "Scenes\\Backdrop\\AfterUIRender 0"};
    std::vector<std::string> seen;
    // Only "Scenes" events are kept. Engine and UI events from the same pass are logged too, but
    // they are not part of the order being checked.
    for (const std::string& line : events_.Take())
        if (line.starts_with("Scenes")) seen.push_back(line);
    EXPECT_EQ(seen, expected);
    scene.SetStatus(ssFrozen);
    TUIGuard guard;
    // Freezing hides and disables the root rather than destroying it.
    EXPECT_FALSE(scene.Root()->visible || scene.Root()->enabled);
}

TEST(UIScenePicture, AScreenWithAPictureHasItsRootAtOnceAndDrawsThePictureFirst) {
    UIReset();
    // The drawer registration persists in the image manager for the whole process. The
    // lambda-initialised static registers it only once, even if the test is repeated, and the
    // static vector lets the capture-less drawer record into it.
    static std::vector<std::string> drawn;
    static const bool registered = [] {
        ImageManager().RegisterDrawer(
            "scenetest\\", [](int, TImgDescriptor&) {},
            [](const TImgDescriptor& image, int x, int y, int, int, int, int, std::uint32_t colour) {
                char line[96];
                std::snprintf(line, sizeof line, "%s %d,%d %08X", image.subName.c_str(), x, y, colour);
                drawn.emplace_back(line);
            });
        return true;
    }();
    ASSERT_TRUE(registered);
    drawn.clear();
    // With a background picture name, the root exists at construction, but hidden and disabled.
    TUIScene scene("Menu", 7, "scenetest\\back");
    EXPECT_EQ(scene.flag, 7);
    EXPECT_FALSE(scene.transparent);
    EXPECT_NE(scene.BackgroundImage(), 0);
    {
        TUIGuard guard;
        ASSERT_NE(scene.Root(), nullptr);
        EXPECT_FALSE(scene.Root()->visible || scene.Root()->enabled) << "hidden until shown";
    }
    scene.RenderScene();
    // The background is the only thing drawn, at the origin with the grey colour; the recorded
    // sub-name is "BACK".
    EXPECT_EQ(drawn, std::vector<std::string>{"BACK 0,0 FF808080"});
    // A picture name with a 60-character sub-name is rejected with EError at construction.
    EXPECT_THROW(TUIScene("Long", 0, "scenetest\\" + std::string(60, 'x')), EError);
    UIReset();
}

TEST_F(Scenes, ControlTimersRunOncePerPassWhateverTheNumberOfScenes) {
    TPictureScene& a = Backdrop();
    TPictureScene& b = Window("Second", 5);
    a.SetStatus(ssActive);
    b.SetStatus(ssActive);
    // Both scenes process each pass, so a timer counted per scene would run down twice as fast.
    a.frequency = b.frequency = 0; // each processed once per pass
    TUIControl* timed = nullptr;
    {
        TUIGuard guard;
        timed = UICreate<TUIControl>(a.Root(), 0, 0, 10, 10);
    }
    // A first pass is needed before the timer is set, so the 60 ms pass that follows is measured
    // alone.
    Pass(16);
    {
        TUIGuard guard;
        timed->timer = 100;
    }
    Pass(60);
    TUIGuard guard;
    // 100 - 60 = 40. This proves the timer dropped by the elapsed time once, not once per scene,
    // which would give 100 - 120.
    EXPECT_EQ(timed->timer, 40);
}

// ---- the global shadow ----

TEST_F(Scenes, TheShadowFadesToItsTargetInTheTimeTheTagGives) {
    const TEventLog log{"UI"};
    // A tag packs duration and target as ms * 256 + level.
    SetGlobalShadow(100 * 256 + 0); // at 0 already: stays
    struct TStep {
        std::int64_t advance;
        int level;
    };
    // Targeting 0 when the level is already 0 leaves it at 0.
    UpdateGlobalShadow(ClockNowMs());
    EXPECT_EQ(GlobalShadow().level, 0);
    EventSignal("UI\\SetGlobalShadow", 500 * 256 + 128);
    // The fade is 500 ms to 128 and the level is linear in elapsed time. After 125 ms it is 128 *
    // 125 / 500 = 32, after 250 ms 64, after 500 ms 128, and 200 ms later it stays at 128.
    for (const TStep s : {TStep{0, 0}, TStep{125, 32}, TStep{125, 64}, TStep{250, 128}, TStep{200, 128}}) {
        clock_.Advance(s.advance);
        UpdateGlobalShadow(ClockNowMs());
        EXPECT_EQ(GlobalShadow().level, s.level) << "after " << s.advance;
    }
    // A new fade starts from wherever the level is.
    EventSignal("UI\\SetGlobalShadow", 200 * 256 + 255);
    clock_.Advance(100);
    UpdateGlobalShadow(ClockNowMs());
    // The new fade starts from 128 toward 255 over 200 ms. After 100 ms the level is 128 + 127 *
    // 100 / 200 = 191.5, which reads as 192.
    EXPECT_EQ(GlobalShadow().level, 192);
    EventSignal("UI\\SetGlobalShadow", 0); // no time: the next look takes the target
    // A zero duration still needs one update to apply. A 1 ms advance is enough for it to reach
    // the target at once.
    clock_.Advance(1);
    UpdateGlobalShadow(ClockNowMs());
    EXPECT_EQ(GlobalShadow().level, 0);
}

// ---- transitions ----

TEST_F(Scenes, TransitionDrawsNothingFirstThenBlendsAndFreezesTheOldScene) {
    TPictureScene& old = Backdrop(kOldColour, 10);
    // The new scene adds a green block over (500, 350), so the probe pixel changes visibly as the
    // blend proceeds.
    TPictureScene& fresh = Add(std::make_unique<TPictureScene>("Fresh", 5, [](TDXPainter8& p, TUIRect) {
        Tiles(p, kNewColour);
        p.FillRect(400, 300, 623, 467, 0xFF20C040);
    }));
    old.SetStatus(ssActive);
    Pass(16);
    // (500, 350) lies in an odd tile, so the old scene shows the darker twin of kOldColour there.
    const std::uint32_t oldPixel = Frame().At(500, 350);
    ASSERT_TRUE(Near(oldPixel, kOldColour & 0xFF7F7F7F));

    // Starting the transition activates the fresh scene and lifts its z-order above the old one,
    // even though it was added with the lower z.
    TTransitionEffect::Start(fresh, 800, old);
    EXPECT_EQ(fresh.status, ssActive);
    EXPECT_GT(fresh.zOrder, old.zOrder); // the new scene lies above
    Pass(16);
    // The first frame after the start still equals the old scene exactly.
    EXPECT_EQ(Frame().At(500, 350), oldPixel) << "the first frame draws nothing of the new scene";
    {
        TUIGuard guard;
        EXPECT_FALSE(old.Root()->enabled); // the old screen takes no more input
    }
    // The earlier 16 ms pass plus 384 ms brings the effect timer to 400 of 800. The level is 255 *
    // 400 / 800 = 127.5, which is taken as 128.
    Pass(384); // timer 400: level 128
    const TArgbPicture half = Frame();
    EXPECT_TRUE(Near(half.At(500, 350), Blend(0xFF20C040, oldPixel, 128))) << std::hex << half.At(500, 350);
    EXPECT_EQ(old.status, ssActive) << "the old scene is drawn below until the end";
    // An empty string from CompareWithGolden means the 512 x 384 crop around the centre matches
    // the reference picture.
    EXPECT_EQ(test::CompareWithGolden("transition_half", test::Crop(half, 256, 192, 512, 384)), "");

    // At exactly the duration the level is 255 but the effect has not ended. The old scene freezes
    // only on the pass that goes past it.
    Pass(400); // timer 800: level 255, not yet done
    EXPECT_EQ(old.status, ssActive);
    events_.Take();
    Pass(16); // past the duration: done
    EXPECT_EQ(old.status, ssFrozen);
    // The effect is cleared one pass after the old scene freezes.
    Pass(16);
    EXPECT_EQ(fresh.Effect(), nullptr);
    EXPECT_TRUE(events_.Seen("ENGINE\\EffectDone " + std::to_string(fresh.Handle())));
    TUIGuard guard;
    EXPECT_TRUE(fresh.Root()->enabled);
}

// ---- window effects and the modal stack ----

TEST_F(Scenes, ModalWindowsStackInTheirLayerAndTheShadowFollows) {
    struct TCase {
        const char* name;
        bool hideUpperFirst;
    };
    // Hiding in either order must leave the shadow up until the last modal window goes.
    for (const TCase c : {TCase{"upper first", true}, TCase{"lower first", false}}) {
        SCOPED_TRACE(c.name);
        // 0x100000 is shared by both windows as their layer. Upper gets a lower z-order within it,
        // to show that showing it modal raises it anyway.
        TPictureScene& lower = Window("Lower", 0x100005);
        TPictureScene& upper = Window("Upper", 0x100001); // same layer, lower z-order
        events_.Take();
        TShowWindowEffect::Start(lower, 1, wkShowModal, 200);
        // Opening the first modal window fades the shadow to 255 over the effect's 200 ms: 200 *
        // 256 + 255.
        EXPECT_TRUE(events_.Seen("UI\\SetGlobalShadow " + std::to_string(200 * 256 + 255)));
        TShowWindowEffect::Start(upper, 1, wkShowModal, 200);
        {
            TUIGuard guard;
            // Upper is raised to one above Lower's order, 0x100005 + 1, and its scene's z-order
            // follows.
            EXPECT_EQ(upper.Root()->order, 0x100006) << "raised one step above the first";
            EXPECT_EQ(upper.zOrder, 0x100006);
            EXPECT_EQ(UI().modal, upper.Root());
        }
        // In the stack text, the current modal window is in brackets, the windows below it come
        // before ">", and the count follows "#".
        EXPECT_EQ(ModalStackText(), "ModalStack: Lower > (Upper) #1");
        EXPECT_TRUE(upper.TakesKeys());
        EXPECT_FALSE(lower.TakesKeys());
        RunEffects();
        EXPECT_EQ(GlobalShadow().level, 255);

        events_.Take();
        TShowWindowEffect::Start(c.hideUpperFirst ? upper : lower, 1, wkHide, 200);
        EXPECT_EQ(ModalStackText(), c.hideUpperFirst ? "ModalStack: (Lower) #0" : "ModalStack: (Upper) #0");
        // 51200 is 200 * 256 + 0, a fade to no shadow. It must not be sent while one modal window
        // remains.
        EXPECT_FALSE(events_.Seen("UI\\SetGlobalShadow 51200")) << "a modal window is left";
        RunEffects();
        EXPECT_EQ(GlobalShadow().level, 255);
        TShowWindowEffect::Start(c.hideUpperFirst ? lower : upper, 1, wkHide, 200);
        EXPECT_EQ(ModalStackText(), "ModalStack: () #0");
        EXPECT_TRUE(events_.Seen("UI\\SetGlobalShadow 51200"));
        // Halfway through the 200 ms fade from 255 to 0, the level should be near 128.
        Pass(100);
        EXPECT_NEAR(GlobalShadow().level, 128, 20);
        RunEffects();
        EXPECT_EQ(GlobalShadow().level, 0);
        EXPECT_EQ(lower.status, ssFrozen);
        EXPECT_EQ(upper.status, ssFrozen);
        // Scenes are removed from the game between cases, but stay owned by scenes_ until the
        // fixture ends.
        for (TPictureScene* s : {&lower, &upper}) game_->RemoveScene(s);
    }
}

TEST_F(Scenes, AModalWindowOfAnotherLayerKeepsItsPlace) {
    TPictureScene& high = Window("High", 0x200000);
    TPictureScene& low = Window("Low", 0x100000);
    TShowWindowEffect::Start(high, 1, wkShowModal, 100);
    TShowWindowEffect::Start(low, 1, wkShowModal, 100);
    TUIGuard guard;
    // The later modal window is in a lower layer, so it keeps its own order instead of being
    // raised above High.
    EXPECT_EQ(low.Root()->order, 0x100000);
    EXPECT_EQ(UI().modal, high.Root()) << "the lower window goes into the stack below the top";
    EXPECT_EQ(ModalStackText(), "ModalStack: Low > (High) #1");
}

TEST_F(Scenes, HidingFadesTheWindowOutAndThenFreezesItsScene) {
    Backdrop().SetStatus(ssActive);
    TPictureScene& window = Window("Dialog", 100);
    TShowWindowEffect::Start(window, 1, wkShow, 50);
    RunEffects();
    TUIRect r;
    {
        TUIGuard guard;
        r = window.Root()->GetGlobalRect();
    }
    // This point lies inside the panel fill and clear of the blue square, which spans only 16 to
    // 66 across and 38 to 58 down.
    const int px = r.left + 100, py = r.top + 80;
    ASSERT_TRUE(Near(Frame().At(px, py), kPanelColour));
    events_.Take();
    TShowWindowEffect::Start(window, 1, wkHide, 320);
    EXPECT_FALSE(window.IsInputScene()) << "a hiding window takes no more input";
    EXPECT_TRUE(ConsoleHas("WndEffStart(Dialog,2,1)"));
    // The starting value of 256 is above any channel value, so the first frame always passes the
    // falling check.
    int previous = 256;
    for (int t = 0; t < 5; ++t) {
        // Five passes of 64 ms span the 320 ms hide.
        Pass(64);
        const std::uint32_t pixel = Frame().At(px, py);
        const int red = Channel(pixel, 16); // falls as the light panel fades over the dark backdrop
        EXPECT_LT(red, previous) << "frame " << t;
        previous = red;
    }
    EXPECT_TRUE(events_.Seen("UI\\onEffect\\Hide\\Dialog 0"));
    RunEffects();
    EXPECT_EQ(window.status, ssFrozen);
    EXPECT_TRUE(events_.Seen("ENGINE\\EffectDone " + std::to_string(window.Handle())));
    EXPECT_TRUE(ConsoleHas("WndEffDone(Dialog)"));
    Pass(16);
    // After the scene freezes, the panel colour is gone from the frame.
    EXPECT_FALSE(Near(Frame().At(px, py), kPanelColour));
}

TEST_F(Scenes, AModalWindowLiesAboveTheShadow) {
    Backdrop().SetStatus(ssActive);
    TPictureScene& dialog = Window("Dialog", 100);
    TShowWindowEffect::Start(dialog, 1, wkShowModal, 200);
    RunEffects();
    Pass(16);
    const TArgbPicture frame = Frame();
    // At (10, 10) the backdrop shows kOldColour, since tile (0, 0) is even. A full shadow darkens
    // it as black blended at alpha 127.
    EXPECT_TRUE(Near(frame.At(10, 10), Blend(0xFF000000, kOldColour, 127)));
    // (420, 300) is 120 across and 100 down from the window at (300, 200), which lies in the
    // panel. The panel stays unshadowed because the modal window is drawn above the shadow.
    EXPECT_TRUE(Near(frame.At(420, 300), kPanelColour));
    EXPECT_EQ(test::CompareWithGolden("modal_shadow", test::Crop(frame, 200, 120, 512, 384)), "");
}

TEST(WindowEffectFrames, StylesPlaceThePictureByTheirFormulas) {
    struct TCase {
        int style, f;
        TWindowFrame expected;
    };
    // A root at (100, 50) of 200 x 120.
    const TCase cases[] = {
        {1, 128, {100, 50, 300, 170, 0x80808080}},
        {2, 0, {200, 108, 200, 112, 0x00808080}},  // a line four pixels high
        {2, 255, {100, 55, 300, 165, 0xFF808080}}, // almost the whole root
        {3, 255, {100, 50, 300, 170, 0xFF808080}}, // the whole root
        {3, 0, {-411, 108, 811, 112, 0x00FFFFFF}}, // far wider, bright and transparent
        {4, 255, {100, 49, 300, 169, 0xFF808080}}, // grown up from the bottom edge, bounced 1
        {6, 128, {132, 50, 289, 170, 0x9A808080}}, // to the right: bounce 32, p = 0.784
        {9, 128, {100, 61, 300, 155, 0x9A808080}}, // downwards, a third of the bounce
        {11, 64, {230, 50, 300, 170, 0x4D808080}}, // to the left, no bounce
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + " f " + std::to_string(c.f));
        // Each case checks the rectangle edges and the colour separately, so a failure names the
        // exact field.
        const TWindowFrame r = WindowEffectFrame(c.style, c.f, 100, 50, 200, 120);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(r.colour, c.expected.colour) << std::hex << r.colour;
    }
}

// ---- the UI dump ----

std::string Id(const void* p) {
    // Only the low 32 bits of the pointer are printed, as eight hex digits, which is the form the
    // expected dump text uses.
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)));
    return text;
}

TEST_F(Scenes, DumpUIWritesTheTreesWithTheirStateAtomically) {
    TUIControl* root = nullptr;
    TUIButton* button = nullptr;
    TUILabel* label = nullptr;
    {
        TUIGuard guard;
        // A null parent makes this control a top-level tree.
        root = UICreate<TUIControl>(nullptr, 0, 0, 640, 480);
        root->name = "Top";
        button = UICreate<TUIButton>(root, 10, 20, 100, 30, "Top\\Ok", "Ok", 1);
        label = UICreate<TUILabel>(button, 2, 3, 50, 12, "Top\\Ok\\Text", "x", 0xFFFFFFFF, 1);
        // In the dump's state line the label reads 1 0 1 0, where its siblings read 1 1 1 1,
        // because of this flag and the transparent mode.
        label->enabled = false;
        label->transpMode = tmTransparent;
        // Setting the modal and focused controls by hand makes them appear in the dump's header
        // lines. No control is hooked, so the hooked entry dumps as zero.
        UI().modal = root;
        UI().focused = button;
    }
    DumpUI();
    const std::string expected =
        "Modal: " + Id(root) + "\nFocused: " + Id(button) + "\nHooked: 00000000\n\n" +
        "TUIControl:Top = " + Id(root) + "\n1 1 1 1\n0,0 - 640,480\n\n" +
        "  TUIButton:Top\\Ok = " + Id(button) + "\n  1 1 1 1\n  10,20 - 100,30\n\n" +
        "    TUILabel:Top\\Ok\\Text = " + Id(label) + "\n    1 0 1 0\n    2,3 - 50,12\n\n";
    EXPECT_EQ(test::ReadText(UserPath("UIdata.log")), expected);
    // The user directory must hold only the final log, which shows the dump leaves no temporary
    // file behind.
    for (const auto& entry : std::filesystem::directory_iterator(UserPath("UIdata.log").parent_path()))
        EXPECT_EQ(entry.path().filename(), "UIdata.log") << "no temporary file is left";
}

} // namespace
} // namespace dm
