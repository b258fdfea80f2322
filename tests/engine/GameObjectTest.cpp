// The game object on a window without a screen: scene slots and processing,
// the frame's drawing order, cursors, window input turned into events, engine
// commands, screenshots, the video capture, settings changes, device loss, and the main thread
// started and stopped for real. Most tests drive the main thread's stages on
// the test thread under a manual clock.
#include "engine/CapThread.h"
#include "engine/EventLog.h"
#include "engine/HeadlessWindow.h"
#include "engine/SdlEvents.h"
#include "engine/rozazo8.h"
#include "engine2/ImageMan.h"
#include "engine2/UIClasses.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace dm {
namespace {

// A scene that counts its processing, records its drawing and takes input when told to.
class TTestScene : public TGameScene {
public:
    // The z-order and status are set through the scene's own members, so a test can build a scene
    // that is already frozen or in the background before the game object ever sees it.
    explicit TTestScene(std::string name, std::int32_t z = 0, std::uint8_t st = ssActive)
        : name_(std::move(name)) {
        zOrder = z;
        SetStatus(st);
    }
    // Counts every call so a test can check how many steps a pass ran. The answer is the redraw
    // flag, which is left true, so a pass that steps the scene makes Process return true in the
    // frequency test.
    bool ProcessScene() override {
        ++processed;
        return redraw;
    }
    // The call is recorded before the throw, so the frame test sees "Render Broken" and then
    // EndPaint, followed by the console error. A scene that was never given a painter records
    // nothing.
    void RenderScene() override {
        if (painter != nullptr) painter->Record("Render " + name_);
        if (fail) throw EError("boom");
    }
    bool IsInputScene() const override { return input; }
    bool TakesKeys() const override { return takesKeys; }
    std::string SceneName() const override { return name_; }
    std::string_view ClassName() const override { return "TTestScene"; }
    void SceneMouseMove(int x, int y) override {
        seen.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void SceneMouseButton(int button, bool down) override {
        seen.push_back("button " + std::to_string(button) + (down ? " down" : " up"));
    }
    void SceneMouseWheel(int delta) override { seen.push_back("wheel " + std::to_string(delta)); }

    // The tests read and set these directly. processed counts ProcessScene calls, fail makes
    // RenderScene throw, input and takesKeys answer the engine's input queries, and seen keeps the
    // mouse calls in the order they arrived.
    int processed = 0;
    bool redraw = true;
    bool fail = false;
    bool input = false;
    bool takesKeys = true;
    // Not owned: it points at the game's recording painter, which exists only once Start has run.
    TRecordingPainter* painter = nullptr;
    std::vector<std::string> seen;

private:
    std::string name_;
};

// An effect that draws in the scene's place and finishes when its time is up.
class TTestEffect : public TSceneEffect {
public:
    // Draw compares the timer with duration. With duration 15 and 10 ms passes, the first frame
    // draws "Effect 10" and the second reaches 20 and marks the effect done.
    TTestEffect(TGameScene& scene, std::int32_t duration, TRecordingPainter& painter)
        : TSceneEffect(scene, duration), painter_(painter) {}
    void Draw() override {
        painter_.Record("Effect " + std::to_string(timer));
        if (timer >= duration) done = true;
    }

private:
    // Held by reference: the painter belongs to the game object and must outlive the effect.
    TRecordingPainter& painter_;
};

bool Contains(const std::vector<std::string>& lines, std::string_view line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> ConsoleLines() {
    std::vector<std::string> lines;
    // Console lines are numbered from 1 through ConsoleTotal, so the bound is inclusive; an empty
    // console gives an empty vector.
    for (std::uint32_t n = 1; n <= ConsoleTotal(); ++n) lines.push_back(ConsoleLine(n).text);
    return lines;
}

class GameObject : public testing::Test {
protected:
    // Every test gets fresh roots under the temporary directory, an empty console and a game with
    // default settings on a 1280x1024 32-bit desktop. Tests that need other settings call Make
    // again.
    void SetUp() override {
        SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
        ConsoleReset();
        Make(TGameSettings{}, TDesktop{1280, 1024, 32});
    }
    void TearDown() override { Finish(); }

    void Make(const TGameSettings& settings, TDesktop desktop) {
        // Finish runs first, so a game made earlier is stopped and shut down before it is
        // replaced; this lets one test loop over several settings.
        Finish();
        auto window = std::make_unique<THeadlessWindow>(desktop);
        // The raw pointer is taken before the window moves into graphics. The game owns the
        // window, so window_ is valid only as long as game_ is.
        window_ = window.get();
        TGraphics graphics;
        graphics.window = std::move(window);
        // The game calls this factory during start-up, so painter_ stays null until Start and then
        // points at the painter the game owns.
        graphics.makePainter = [this](TDxTextureMan&, TRenderDevice&) {
            auto painter = std::make_unique<TRecordingPainter>();
            painter_ = painter.get();
            return painter;
        };
        game_ = std::make_unique<TROZazo8>(20, std::move(graphics));
        game_->ChangeSettings(settings);
    }
    // Runs the main thread's start on this thread.
    bool Start() {
        started_ = game_->StartUp();
        // Turned on here so that the passes the tests run draw and present frames.
        game_->AllowRendering(true);
        return started_;
    }
    void Finish() {
        if (!game_) return;
        // Stop ends the game's workers and loop before ShutDown, which is given the result StartUp
        // returned. started_ is cleared so the next Make begins from false.
        game_->Stop();
        game_->ShutDown(started_);
        started_ = false;
        game_.reset();
    }
    // One loop pass, ms after the previous one.
    void Pass(std::int64_t ms = 10) {
        // The manual clock moves first, so the pass sees exactly ms of elapsed time. Everything
        // timed in these tests, such as processing steps, key repeat and notices, is counted in
        // these gaps.
        clock_.Advance(ms);
        game_->LoopPass();
    }
    void Push(const SDL_Event& e) { window_->PushEvent(e); }

    // Time moves only through Pass and explicit Advance or Set calls, never on its own.
    TManualClock clock_{1000};
    // With the default roots this records KBD, Mouse, Engine, UI, Error and Debug events from any
    // thread.
    TEventLog events_;
    std::unique_ptr<TROZazo8> game_;
    THeadlessWindow* window_ = nullptr;
    TRecordingPainter* painter_ = nullptr;
    bool started_ = false;
};

TEST_F(GameObject, SceneSlotsHoldFiftyAndKeepZOrder) {
    std::vector<std::unique_ptr<TTestScene>> scenes;
    // kSceneSlots + 1 is 51 scenes. The z-order cycles 50, 49, 48 by i % 3, and every scene is
    // frozen, so Process sorts them without stepping any.
    for (int i = 0; i < kSceneSlots + 1; ++i) {
        scenes.push_back(std::make_unique<TTestScene>("S" + std::to_string(i), 50 - i % 3, ssFrozen));
        game_->AddScene(scenes.back().get());
    }
    EXPECT_EQ(game_->Scenes().size(), static_cast<std::size_t>(kSceneSlots)) << "a 51st scene is not added";
    game_->RemoveScene(scenes[0].get());
    game_->RemoveScene(scenes[4].get());
    EXPECT_EQ(game_->Scenes().size(), static_cast<std::size_t>(kSceneSlots - 2));
    // Removing S0 and S4 frees two slots; S50 takes the first free one, slot 0.
    game_->AddScene(scenes[50].get());

    game_->Process();
    const std::vector<TGameScene*> sorted = game_->Scenes();
    ASSERT_EQ(sorted.size(), static_cast<std::size_t>(kSceneSlots - 1));
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const TGameScene* a, const TGameScene* b) {
        return a->zOrder < b->zOrder;
    }));
    // Equal z-orders keep their slot order; the scene added into slot 0 comes first of its z-order.
    EXPECT_EQ(sorted[0]->SceneName(), "S50");
    // S50 and S2 both have z 48, because 50 % 3 and 2 % 3 are both 2. S2 sits in slot 2, after
    // S50's slot 0.
    EXPECT_EQ(sorted[1]->SceneName(), "S2");
    // The scenes belong to the test's vector, so they are taken out of the game before the vector
    // frees them.
    for (auto& scene : scenes) game_->RemoveScene(scene.get());
}

TEST_F(GameObject, ScenesAreProcessedAtTheirFrequencyAndCatchUpAtMostSixSteps) {
    struct Case {
        const char* what;
        std::int32_t frequency;
        std::uint8_t status;
        std::int64_t gapMs;
        int calls;
        std::int32_t backlogAfter;
    };
    // At 50 Hz a step is 20 ms, and the scene steps while time is owed. After 100 ms that is 5
    // steps with nothing owed. After 500 ms it would be 25 steps, but it stops at 6 and drops the
    // rest. After 30 ms it takes two steps, the second one early, which leaves the backlog at -10
    // ms. Frequency 0 steps once per pass, and a frozen scene never steps.
    const Case cases[] = {
        {"50 Hz after 100 ms", 50, ssActive, 100, 5, 0},
        {"50 Hz after 500 ms: backlog dropped", 50, ssActive, 500, 6, 0},
        {"50 Hz after 30 ms", 50, ssBackground, 30, 2, -10},
        {"every pass", 0, ssActive, 500, 1, 0},
        {"frozen", 50, ssFrozen, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTestScene scene("P", 0, c.status);
        scene.frequency = c.frequency;
        game_->AddScene(&scene);
        // The first Process after adding a scene only starts its interval. processed is reset
        // afterwards so that any step taken here is not counted.
        game_->Process(); // starts the interval
        scene.processed = 0;
        clock_.Advance(c.gapMs);
        // A pass that stepped the scene reports true, because the scene's redraw flag is true.
        EXPECT_TRUE(game_->Process() || c.calls == 0);
        EXPECT_EQ(scene.processed, c.calls);
        EXPECT_EQ(scene.backlogMs, c.backlogAfter);
        game_->RemoveScene(&scene);
    }
}

TEST_F(GameObject, FrameDrawsScenesInZOrderWithShadeEffectsCursorAndOverlay) {
    ASSERT_TRUE(Start());
    ImageManager().RegisterDrawer(
        "TestCursors", [](int, TImgDescriptor&) {},
        [this](const TImgDescriptor& image, int x, int y, int, int, int, int, std::uint32_t colour) {
            painter_->Record("Cursor " + image.subName + " " + std::to_string(x) + "," + std::to_string(y) +
                             " " + std::to_string(colour));
        });
    // kCursorSlots + 1 is 33 registrations: ids 100 to 132 with priorities 10 to 42, and the last
    // one is refused. The drawn cursor's sub-name comes back upper-cased as SPARE.
    for (int i = 0; i < kCursorSlots + 1; ++i) game_->RegisterCursor(100 + i, 10 + i, "TestCursors\\Spare");
    EXPECT_EQ(game_->Cursors().size(), static_cast<std::size_t>(kCursorSlots))
        << "a 33rd cursor is not added";

    // Back, Front and Broken are transparent and Hidden is in the background, so no scene covers
    // the frame and it is cleared first. They are added out of z-order to show that the frame
    // sorts them.
    TTestScene back("Back", 1), front("Front", 5), hidden("Hidden", 3, ssBackground), broken("Broken", 2);
    for (TTestScene* s : {&back, &front, &broken}) s->transparent = true;
    // A shade colour makes the frame fill the logical area 0,0 to 1023,767 with it before the
    // scene renders.
    front.shadeColour = 0x80000000;
    broken.fail = true;
    for (TTestScene* s : {&front, &hidden, &back, &broken}) {
        s->painter = painter_;
        game_->AddScene(s);
    }
    // With duration 15, the effect is drawn at timer 10 on this pass, marked done at 20 on the
    // next, and removed on the pass after that.
    back.SetEffect(std::make_unique<TTestEffect>(back, 15, *painter_));
    game_->showDebugInfo = 3;
    // The cursor is drawn at this pointer position, 40,30.
    Push(test::Motion(40, 30));

    painter_->ClearCalls();
    Pass(10);
    // No opaque scene: the frame is cleared first. The background scene is not drawn.
    EXPECT_EQ(painter_->Calls(), (std::vector<std::string>{
                                     "BeginPaint",
                                     "Clear FF000000",
                                     "EndPaint", // clear
                                     "BeginPaint",
                                     "EndPaint",
                                     "Effect 10", // z 1, by its effect
                                     "BeginPaint",
                                     "Render Broken",
                                     "EndPaint", // z 2, fails
                                     "BeginPaint",
                                     "FillRect 0,0 1023,767 80000000", // z 5, shaded
                                     "Render Front",
                                     "EndPaint", //
                                     "BeginPaint",
                                     "Cursor SPARE 40,30 4286611584",
                                     "EndPaint", // cursor
                                     "BeginPaint",
                                     "SetFont 1",
                                     "TextOut 10,10 FFFFFFFF 0 FPS: 0",
                                     "EndPaint",
                                 }));
    // The failing render is logged with the scene's class name and message, and the frame goes on
    // to Front.
    EXPECT_TRUE(Contains(ConsoleLines(), "SceneRender TTestScene error boom"));
    EXPECT_NE(game_->FrameLogText().find("Scene TTestScene Front"), std::string::npos);
    EXPECT_EQ(window_->Presented(), 1);
    // A background scene is still processed once per pass, even though it is not drawn.
    EXPECT_EQ(hidden.processed, 1);

    // The effect reports done at its next draw; the frame after frees and announces it with the scene's
    // handle.
    Pass(10);
    EXPECT_NE(back.Effect(), nullptr);
    events_.Take();
    painter_->ClearCalls();
    Pass(10);
    EXPECT_EQ(back.Effect(), nullptr);
    // The event's tag is the scene's handle, which SceneFromTag turns back into the scene.
    EXPECT_TRUE(Contains(events_.Take(), "ENGINE\\EffectDone " + std::to_string(back.Handle())));
    EXPECT_EQ(SceneFromTag(back.Handle()), &back);
    EXPECT_TRUE(Contains(painter_->Calls(), "Render Back"));

    // An opaque active scene: no clear.
    back.transparent = false;
    painter_->ClearCalls();
    Pass(10);
    EXPECT_FALSE(Contains(painter_->Calls(), "Clear FF000000"));
    for (TTestScene* s : {&front, &hidden, &back, &broken}) game_->RemoveScene(s);
}

// A window hidden while its showing effect ends on the main thread: the loop must drop
// only the finished effect, never the one put in its place, or the window stays drawn.
TEST(SceneEffects, OnlyTheFinishedEffectIsDropped) {
    // Draws nothing; done is set by hand, standing in for the main thread's check.
    struct TPlainEffect : TSceneEffect {
        using TSceneEffect::TSceneEffect;
        void Draw() override {}
    };
    TTestScene scene("Window");
    auto first = std::make_unique<TPlainEffect>(scene, 10);
    TSceneEffect* finished = first.get();
    scene.SetEffect(std::move(first));
    // Marked done as the loop would find it, then replaced before the loop gets to drop it.
    finished->done = true;
    auto second = std::make_unique<TPlainEffect>(scene, 10);
    TSceneEffect* replacing = second.get();
    scene.SetEffect(std::move(second)); // another thread starts the hiding
    // ClearEffect is given the effect the caller means to drop. It answers false and leaves the
    // scene alone when another effect has taken that one's place.
    EXPECT_FALSE(scene.ClearEffect(finished));
    EXPECT_EQ(scene.Effect(), replacing);
    EXPECT_TRUE(scene.ClearEffect(replacing));
    EXPECT_EQ(scene.Effect(), nullptr);
    FreeDetachedEffects();
}

TEST_F(GameObject, DefaultCursorIsAlwaysOnAndTheHighestPriorityIsDrawn) {
    ASSERT_TRUE(Start());
    ImageManager().RegisterDrawer(
        "Pointers", [](int, TImgDescriptor&) {},
        [this](const TImgDescriptor& image, int, int, int, int, int, int, std::uint32_t) {
            painter_->Record("Cursor " + image.subName);
        });
    // Id 1 with priority 1 is the default. Hand has priority 5 and ResizeNS has 6, so among
    // cursors that are on, the higher number is drawn.
    game_->RegisterCursor(1, 1, "Pointers\\Default");
    game_->RegisterCursor(2, 5, "Pointers\\Hand");
    game_->RegisterCursor(11, 6, "Pointers\\ResizeNS");
    // Renders one frame directly and keeps only the cursor calls, which this drawer records by
    // upper-cased sub-name.
    const auto drawn = [&] {
        painter_->ClearCalls();
        game_->RenderFrame();
        std::vector<std::string> cursors;
        for (const std::string& call : painter_->Calls()) {
            if (call.starts_with("Cursor")) cursors.push_back(call);
        }
        return cursors;
    };
    // The first Process is true because the default cursor has not been drawn yet. Once it has
    // been drawn, a Process with nothing changed reports false.
    EXPECT_TRUE(game_->Process()) << "the default cursor was not drawn yet";
    EXPECT_EQ(drawn(), (std::vector<std::string>{"Cursor DEFAULT"}));
    EXPECT_FALSE(game_->Process());
    game_->SetCursorOn(2, true);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"Cursor HAND"}));
    game_->SetCursorOn(11, true);
    game_->SetCursorOn(2, false);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"Cursor RESIZENS"}));
    // Hiding the mouse removes every cursor, the default included.
    game_->ShowMouse(false);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(GameObject, KeyboardBecomesKeyEventsCharactersAndSceneKeys) {
    ASSERT_TRUE(Start());
    TTestScene modalBelow("Below", 0), dialog("Dialog", 1);
    for (TTestScene* s : {&modalBelow, &dialog}) {
        s->input = true;
        game_->AddScene(s);
    }
    // With Below refusing keys, only Dialog gets the UI KeyDown event, yet both scenes still read
    // the typed character through ReadKey.
    modalBelow.takesKeys = false; // another scene's window is modal
    events_.Take();

    // A key pushed before a pass is read at the start of the following pass, so Shift is already
    // held when A is read.
    Push(test::Key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
    Pass(10); // the pass reads the keys before it takes the window's events
    Push(test::Key(true, SDL_SCANCODE_A, SDLK_a));
    // The character tag carries 0xC0 in its low byte and the A key's 0x1E above it. The key tag is
    // 0x1E plus 0x10000.
    Push(test::Text("\xD0\x90")); // Cyrillic capital A
    Pass(10);
    Pass(10);
    std::vector<std::string> seen = events_.Take();
    EXPECT_TRUE(Contains(seen, "UI\\Dialog\\KeyDown 65"));
    EXPECT_FALSE(Contains(seen, "UI\\Below\\KeyDown 65"));
    EXPECT_TRUE(Contains(seen, "Kbd\\Char " + std::to_string(0xC0 + 256 * 0x1E)));
    EXPECT_TRUE(Contains(seen, "KBD\\KeyDown " + std::to_string(0x1001E)));
    // The key goes down exactly once before any repeat.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "KBD\\KeyDown " + std::to_string(0x1001E)), 1);
    for (TTestScene* s : {&modalBelow, &dialog}) {
        EXPECT_EQ(s->ReadKey(), 0xC0 + 256 * 0x1E);
        EXPECT_FALSE(s->KeyPressed());
    }

    // Held: again 400 ms after the pass that saw it go down, then every 80 ms.
    Pass(370);
    // A was first read at the pass two after its push. 370 ms later there is no repeat, at 400 ms
    // the first repeat comes, and the next follows 80 ms after that.
    EXPECT_FALSE(Contains(events_.Take(), "KBD\\KeyDown " + std::to_string(0x1001E)));
    Pass(30);
    EXPECT_TRUE(Contains(events_.Take(), "KBD\\KeyDown " + std::to_string(0x1001E)));
    Pass(80);
    EXPECT_TRUE(Contains(events_.Take(), "KBD\\KeyDown " + std::to_string(0x1001E)));
    // Releasing the key also takes two passes: one takes the window event and the next reads the
    // key state.
    Push(test::Key(false, SDL_SCANCODE_A, SDLK_a));
    Pass(10);
    Pass(10);
    EXPECT_TRUE(Contains(events_.Take(), "KBD\\KeyUp " + std::to_string(0x1001E)));

    // While the window is inactive the keyboard is not read.
    Push(test::Window(SDL_WINDOWEVENT_FOCUS_LOST));
    // Losing focus makes the game inactive and signals ActivateWnd 0. The B pressed afterwards
    // gives no KeyDown.
    Pass(10);
    EXPECT_FALSE(game_->Active());
    Push(test::Key(true, SDL_SCANCODE_B, SDLK_b));
    Pass(10);
    Pass(10);
    seen = events_.Take();
    EXPECT_TRUE(Contains(seen, "Engine\\ActivateWnd 0"));
    EXPECT_FALSE(Contains(seen, "KBD\\KeyDown " + std::to_string(0x30)));
    for (TTestScene* s : {&modalBelow, &dialog}) game_->RemoveScene(s);
}

TEST_F(GameObject, MouseIsMappedIntoTheResizedWindowAndSignalled) {
    ASSERT_TRUE(Start());
    TTestScene scene("Board", 0);
    scene.input = true;
    game_->AddScene(&scene);
    // The window becomes 1600x900. 1024x768 scaled to height 900 is 1200 wide, centred at left
    // (1600 - 1200) / 2 = 200. Client point (800, 450) maps to ((800 - 200) * 1024 / 1200, 450 *
    // 768 / 900) = (512, 384), and (200, 0) maps to the origin, whose move tag is 0.
    for (const SDL_Event& e :
         {test::Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1600, 900), test::Motion(200, 0), test::Motion(800, 450),
          test::Button(true, SDL_BUTTON_LEFT), test::Button(false, SDL_BUTTON_LEFT), test::Wheel(-1)}) {
        Push(e);
    }
    events_.Take();
    Pass(10);
    EXPECT_EQ(game_->RenderRect(), (TWindowRect{200, 0, 1400, 900}));
    EXPECT_EQ(game_->MouseX(), 512);
    EXPECT_EQ(game_->MouseY(), 384);
    const std::vector<std::string> seen = events_.Take();
    // A wheel step of -1 is signalled as -120, both as Mouse\Scroll and to the input scene.
    const std::vector<std::string> wanted = {
        "Mouse\\Move 0",          "Mouse\\Move " + std::to_string(MouseTag(512, 384)),
        "Mouse\\BtnDown\\Left 1", "Mouse\\BtnUp\\Left 1",
        "Mouse\\Scroll -120",     "UI\\Board\\MouseWheel -120"};
    for (const std::string& line : wanted) EXPECT_TRUE(Contains(seen, line)) << line;
    EXPECT_EQ(scene.seen, (std::vector<std::string>{"move 0,0", "move 512,384", "button 1 down",
                                                    "button 1 up", "wheel -120"}));
    // Once the button is up, the window holds no mouse capture.
    EXPECT_FALSE(window_->Captured());
    game_->RemoveScene(&scene);
}

TEST_F(GameObject, MouseIsMovedThroughTheRenderRectangleAndReadsBackAsThePoint) {
    ASSERT_TRUE(Start());
    struct Case {
        TWindowRect render;
        int x, y;             // logical
        int clientX, clientY; // where the pointer goes
        bool fromAnotherThread;
    };
    // The client point is left + x * width / 1024, rounded to nearest. With width 1200, x = 1
    // gives 201.17 and x = 3 gives 203.52, so 201 and 204. At twice the size, 1023 becomes 100 +
    // 2046 = 2146. Points outside the picture are not clamped.
    const Case cases[] = {
        {{0, 0, 1024, 768}, 512, 384, 512, 384, false},        // the picture fills the window
        {{200, 0, 1400, 900}, 512, 384, 800, 450, true},       // scaled and centred, from another thread
        {{200, 0, 1400, 900}, 0, 0, 200, 0, false},            // the top-left corner
        {{200, 0, 1400, 900}, 1024, 768, 1400, 900, false},    // the bottom-right corner
        {{200, 0, 1400, 900}, 1, 1, 201, 1, false},            // 201.17 and 1.17 round down
        {{200, 0, 1400, 900}, 3, 3, 204, 4, false},            // 203.52 and 3.52 round up
        {{100, 50, 2148, 1586}, 1023, 767, 2146, 1584, false}, // twice the size
        {{100, 50, 2148, 1586}, -10, 800, 80, 1650, true},     // outside the picture, from another thread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " in " << c.render.left << "," << c.render.top
                                        << "," << c.render.right << "," << c.render.bottom);
        game_->SetRenderRect(c.render);
        if (c.fromAnotherThread) {
            const auto before = window_->LastWarp();
            std::thread([&] { game_->MoveMouse(c.x, c.y); }).join();
            // A move asked for on another thread is only queued; the main thread warps the pointer
            // at its next pass.
            EXPECT_EQ(window_->LastWarp(), before); // the main thread moves it
            Pass(10);
        } else {
            game_->MoveMouse(c.x, c.y);
        }
        ASSERT_TRUE(window_->LastWarp().has_value());
        EXPECT_EQ(*window_->LastWarp(), (std::array{c.clientX, c.clientY}));
        // The move the window reports back lands on the point asked for.
        Push(test::Motion(c.clientX, c.clientY));
        Pass(10);
        // Reading the reported move back gives the logical point again, so the mapping and its
        // inverse agree in every case, -10,800 included.
        EXPECT_EQ(game_->MouseX(), c.x);
        EXPECT_EQ(game_->MouseY(), c.y);
    }
}

TEST_F(GameObject, MouseClippingMovesThePointerBackThroughTheRenderRectangle) {
    ASSERT_TRUE(Start());
    // At half size, a client x maps to logical (x - 100) * 2, so client (300, 150) is logical
    // (400, 200).
    game_->SetRenderRect({100, 50, 612, 434}); // the picture at half size
    struct Case {
        int mode;
        int uiX, uiY; // where the UI sees the mouse afterwards
    };
    for (const Case c : {Case{2, 0, 0}, Case{3, 300, 200}}) {
        SCOPED_TRACE(c.mode);
        {
            TUIGuard guard;
            UI().mouseX = UI().mouseY = 0;
            UI().clippingMode = c.mode;
            // The right and bottom edges are at 301, so the clamped point is (300, 200). In the
            // window that is (100 + 300 / 2, 50 + 200 / 2) = (250, 150).
            UI().clipping = {100, 100, 301, 301};
        }
        Push(test::Motion(300, 150)); // the logical point (400, 200), right of the rectangle
        Pass(10);
        ASSERT_TRUE(window_->LastWarp().has_value());
        EXPECT_EQ(*window_->LastWarp(), (std::array{250, 150})) << "(300, 200) in the window";
        TUIGuard guard;
        EXPECT_EQ(UI().mouseX, c.uiX); // mode 2 drops the move, mode 3 goes on clamped
        EXPECT_EQ(UI().mouseY, c.uiY);
        // Clipping is switched off again while the guard is still held, so the next case and later
        // tests start without it.
        UI().clippingMode = 0;
    }
}

TEST_F(GameObject, ErrorBoxesStayOnlyForAWindowOnceGraphicsRun) {
    struct Case {
        bool windowed;
        bool before; // the switch as configured at start-up
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "windowed " << c.windowed << ", boxes before " << c.before);
        TGameSettings settings;
        settings.windowed = c.windowed;
        Make(settings, TDesktop{1280, 1024, 32});
        // The error-box switch is configured after Make and before Start; once the graphics run,
        // only the windowed setting decides it.
        ConsoleConfigure(true, false, c.before, "", false, false);
        ASSERT_TRUE(Start());
        EXPECT_EQ(ConsolePopupErrors(), c.windowed);
        Finish();
    }
}

TEST_F(GameObject, CommandsEndTheLoopAndCopyFramesIntoBitmaps) {
    ASSERT_TRUE(Start());
    TTestScene scene("Any", 0);
    game_->AddScene(&scene);
    const auto bitmap = std::make_shared<TBitmapImage>();
    const std::int32_t handle = ScreenBitmaps().Add(bitmap);
    // handle + 1 names no registered bitmap, so the command leaves everything unchanged.
    EventSignal("engine\\cmd\\makescreenshot", handle + 1); // nobody's bitmap: ignored
    Pass(10);
    EventSignal("Engine\\Cmd\\MakeScreenshot", handle);
    events_.Take();
    Pass(10);
    // The copy has the logical size 1024x768, whatever the window's size.
    EXPECT_EQ(bitmap->Width(), 1024);
    EXPECT_EQ(bitmap->Height(), 768);
    EXPECT_TRUE(Contains(events_.Take(), "Engine\\BitmapCaptured " + std::to_string(handle)));
    // Take removes the registration so the shared bitmap is not kept after the test.
    ScreenBitmaps().Take(handle);

    EXPECT_FALSE(game_->ExitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Closing the window arrives as SDL_QUIT and only asks the loop to end.
    Push(quit);
    Pass(10);
    EXPECT_TRUE(game_->ExitRequested()) << "closing the window ends the loop";
    game_->RemoveScene(&scene);
}

TEST_F(GameObject, F12WritesTheNextFreeScreenshotAndShowsTheNotice) {
    ASSERT_TRUE(Start());
    TTestScene scene("Any", 0);
    game_->AddScene(&scene);
    std::filesystem::create_directories(UserPath("screenshots"));
    // scr01 to scr05 already exist, so the next free name is scr06.
    for (int n = 1; n <= 5; ++n) {
        test::WriteText(UserPath("screenshots\\scr0" + std::to_string(n) + ".jpg"), "taken before");
    }
    Push(test::Key(true, SDL_SCANCODE_F12, SDLK_F12));
    Pass(10);
    Push(test::Key(false, SDL_SCANCODE_F12, SDLK_F12));
    Pass(10);
    EXPECT_EQ(game_->LastScreenshot(), "screenshots\\scr06.jpg");
    const std::vector<std::uint8_t> jpeg = test::ReadBytes(UserPath("screenshots\\scr06.jpg"));
    ASSERT_GT(jpeg.size(), 2u);
    // A JPEG file starts with the bytes FF D8.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    const auto notice = [&] {
        painter_->ClearCalls();
        Pass(10);
        return painter_->Calls();
    };
    const std::vector<std::string> shown = notice();
    // The notice box is centred on 512, 384: 200 either side and 40 above and below, with the two
    // text lines centred at x 512.
    for (const char* call : {"FillRect 312,344 712,424 60000000", "Rect 312,344 712,424 A0FFFFFF",
                             "TextOut 512,360 FFFFFFFF 1 Screen captured to:",
                             "TextOut 512,388 FFFFFFFF 1 screenshots\\scr06.jpg"}) {
        EXPECT_TRUE(Contains(shown, call)) << call;
    }
    // Once kScreenshotNoticeMs has passed, the frame no longer draws the box.
    clock_.Advance(kScreenshotNoticeMs);
    EXPECT_FALSE(Contains(notice(), "Rect 312,344 712,424 A0FFFFFF"));
    game_->RemoveScene(&scene);
}

TEST(VideoCapture, ChannelLevelsAndHalvedFrames) {
    struct Level {
        int v;
        int five;
        int six;
    };
    // (v^2 + 256 v - 1500) / 4150 and (v^2 + 256 v - 800) / 2054, rounded, never below 0.
    for (const Level& c : {Level{0, 0, 0}, Level{5, 0, 0}, Level{63, 4, 9}, Level{128, 11, 24},
                           Level{200, 22, 44}, Level{255, 31, 63}}) {
        SCOPED_TRACE(c.v);
        // For 255, (65025 + 65280 - 1500) / 4150 = 31.04 gives 31 and (65025 + 65280 - 800) / 2054
        // = 63.05 gives 63. For 5, -195 / 4150 and 505 / 2054 both round to 0.
        EXPECT_EQ(Capture5BitLevels()[c.v], c.five);
        EXPECT_EQ(Capture6BitLevels()[c.v], c.six);
    }
    // Two 2 x 2 blocks of BGRX: one plain colour, one whose red averages 255 / 4.
    TBitmapImage frame(4, 2, pfXRGB);
    // A 4x2 frame halves to two output pixels, one for each 2x2 block.
    TRawImage& raw = frame.Raw();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            std::uint8_t* p = raw.pixels + y * raw.pitch + 4 * x;
            p[0] = 0, p[1] = 128, p[2] = 255;
        }
    }
    // Offset pitch + 12 + 2 is the red byte of pixel (3, 1), in the second block.
    raw.pixels[raw.pitch + 12 + 2] = 255;
    // Output is RGB565, low byte first. The first block gives 31 << 11 | 24 << 5 = 0xFB00, stored
    // as 00 FB. The second block's red averages 63, which maps to 4, so 4 << 11 = 0x2000, stored
    // as 00 20.
    EXPECT_EQ(HalveToRgb565(raw), (std::vector<std::uint8_t>{0x00, 0xFB, 0x00, 0x20}));
}

TEST(VideoCapture, RecordsUpToItsLimitAndThenTakesNoMore) {
    SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
    constexpr int kLimit = 5;
    TCapThread capture(kLimit);
    for (int n = 0; n < kLimit; ++n) {
        EXPECT_FALSE(capture.Full());
        // Waiting until idle before each hand-over lets every frame be written before the next one
        // arrives.
        capture.WaitIdle();
        capture.Hand(TBitmapImage(2, 2, pfXRGB));
    }
    EXPECT_TRUE(capture.Full());
    // A frame handed over once the capture is full is not written anywhere.
    capture.Hand(TBitmapImage(2, 2, pfXRGB));
    capture.WaitIdle();
    capture.Stop();
    EXPECT_EQ(capture.Frames(), kLimit);
    // Frame files are numbered from 1, so the fifth frame is frame0005.
    EXPECT_TRUE(std::filesystem::exists(UserPath("capture\\frame0005.raw")));
    EXPECT_FALSE(std::filesystem::exists(UserPath("capture\\frame0006.raw")));
}

TEST_F(GameObject, AltF9RecordsEverySecondFrameHalvedUntilStopped) {
    ASSERT_TRUE(Start());
    TTestScene scene("Any", 0);
    game_->AddScene(&scene);
    // Keys pushed in one pass are read in the next.
    Push(test::Key(true, SDL_SCANCODE_LALT, SDLK_LALT));
    Pass(10);
    Push(test::Key(true, SDL_SCANCODE_F9, SDLK_F9));
    // Alt has been held since the previous pass, so F9 is read together with it on the next pass.
    Pass(40);
    const std::int64_t first = game_->Frames();
    Push(test::Key(false, SDL_SCANCODE_F9, SDLK_F9));
    for (int i = 0; i < 6; ++i) Pass(40);
    Push(test::Key(true, SDL_SCANCODE_F9, SDLK_F9));
    Pass(40);
    const std::int64_t last = game_->Frames();
    Pass(40);
    Pass(40);
    // Every even frame presented while the capture ran.
    const std::int64_t recorded = last / 2 - first / 2;
    ASSERT_GT(recorded, 2);
    // The loop runs one past recorded to check that no extra file exists.
    for (std::int64_t n = 1; n <= recorded + 1; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "capture\\frame%04d.raw", static_cast<int>(n));
        SCOPED_TRACE(name);
        const std::filesystem::path file = UserPath(name);
        ASSERT_EQ(std::filesystem::exists(file), n <= recorded);
        if (n <= recorded) {
            // Each file is one frame halved to 512x384, at two bytes per pixel.
            EXPECT_EQ(std::filesystem::file_size(file), 512u * 384u * 2u);
        }
    }
    game_->RemoveScene(&scene);
}

TEST_F(GameObject, AltF1WritesTheFrameLogAndTheUIDump) {
    ASSERT_TRUE(Start());
    {
        TUIGuard guard;
        // A named control, so the UI dump has a line to look for.
        UICreate<TUIControl>(nullptr, 0, 0, 10, 10)->name = "Dumped";
    }
    Push(test::Key(true, SDL_SCANCODE_LALT, SDLK_LALT));
    Pass(10);
    Push(test::Key(true, SDL_SCANCODE_F1, SDLK_F1));
    Pass(10);
    Pass(10); // the key state is read at the start of a pass
    const std::string dump = test::ReadText(UserPath("UIdata.log"));
    EXPECT_TRUE(dump.starts_with("Modal: 00000000\nFocused: ")) << dump;
    EXPECT_NE(dump.find("TUIControl:Dumped = "), std::string::npos) << dump;
    EXPECT_TRUE(std::filesystem::exists(UserPath("framelog.log")));
    // Drops the control created above, so later tests start with an empty UI.
    UIReset();
}

TEST_F(GameObject, AltEnterTogglesFullScreenKeepingTheAspect) {
    ASSERT_TRUE(Start());
    Push(test::Key(true, SDL_SCANCODE_LALT, SDLK_LALT));
    Pass(10);
    Push(test::Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN));
    Pass(10);
    Pass(10);
    EXPECT_FALSE(game_->Settings().windowed);
    EXPECT_TRUE(window_->Setup().fullScreen);
    // 1024x768 scaled by 1280 / 1024 = 1.25 is 1280x960, centred vertically at (1024 - 960) / 2 =
    // 32.
    EXPECT_EQ(game_->RenderRect(), (TWindowRect{0, 32, 1280, 992})) << "1024x768 fitted into 1280x1024";
    EXPECT_TRUE(events_.Seen("Debug\\Settings Changing 0"));

    // Return must go up before another press toggles back to a window.
    Push(test::Key(false, SDL_SCANCODE_RETURN, SDLK_RETURN));
    Pass(10);
    Push(test::Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN));
    Pass(10);
    Pass(10);
    EXPECT_TRUE(game_->Settings().windowed);
    EXPECT_FALSE(window_->Setup().fullScreen);
    EXPECT_EQ(game_->RenderRect(), (TWindowRect{0, 0, 1024, 768}));
}

TEST_F(GameObject, LostDeviceIsRestored) {
    ASSERT_TRUE(Start());
    TTestScene scene("Any", 0);
    game_->AddScene(&scene);
    Pass(10);
    window_->LoseDevice();
    events_.Take();
    // This pass finds the lost device, resets it once, signals BeforeRestore and AfterRestore, and
    // has the painter restore.
    Pass(10);
    EXPECT_EQ(window_->Resets(), 1);
    const std::vector<std::string> seen = events_.Take();
    EXPECT_TRUE(Contains(seen, "Engine\\BeforeRestore 0"));
    EXPECT_TRUE(Contains(seen, "Engine\\AfterRestore 0"));
    EXPECT_TRUE(Contains(painter_->Calls(), "Restore"));
    const std::int64_t frames = game_->Frames();
    Pass(10);
    // The pass after the restore presents frames again.
    EXPECT_EQ(game_->Frames(), frames + 1);
    game_->RemoveScene(&scene);
}

TEST_F(GameObject, VideoSettingsShapeTheWindow) {
    struct Case {
        const char* what;
        TGameSettings settings;
        TDesktop desktop;
        bool started;
        TWindowSetup window; // size, full screen, popup
        TWindowRect render;
        std::string error;
    };
    TGameSettings windowed;
    TGameSettings full;
    full.windowed = false;
    TGameSettings badDepth = full;
    // An 8-bit colour depth is refused at start-up, with the message the last case expects.
    badDepth.colourDepth = 8;
    TGameSettings centred;
    centred.videoMode = 2;
    TGameSettings fitted;
    fitted.videoMode = 3;
    const auto setup = [](int w, int h, bool fullScreen, bool popup) {
        TWindowSetup s;
        s.width = w;
        s.height = h;
        s.fullScreen = fullScreen;
        s.popup = popup;
        return s;
    };
    // Full screen on 1920x1080: a picture 1080 high is 1440 wide, at left (1920 - 1440) / 2 = 240.
    // The centred desktop mode draws at native size at 128,128 on 1280x1024. On an 800x600
    // desktop, the window takes the desktop's size as a popup.
    const Case cases[] = {
        {"window", windowed, {1280, 1024, 32}, true, setup(1024, 768, false, false), {0, 0, 1024, 768}, ""},
        {"window on a small desktop",
         windowed,
         {800, 600, 32},
         true,
         setup(800, 600, false, true),
         {0, 0, 800, 600},
         ""},
        {"full screen",
         full,
         {1920, 1080, 32},
         true,
         setup(1920, 1080, true, false),
         {240, 0, 1680, 1080},
         ""},
        {"desktop, centred",
         centred,
         {1280, 1024, 32},
         true,
         setup(1280, 1024, false, true),
         {128, 128, 1152, 896},
         ""},
        {"desktop, fitted",
         fitted,
         {1920, 1080, 32},
         true,
         setup(1920, 1080, false, true),
         {240, 0, 1680, 1080},
         ""},
        {"8-bit colour",
         badDepth,
         {1280, 1024, 32},
         false,
         {},
         {},
         "Global error: Invalid current video mode: this color depth not supported!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleReset();
        Make(c.settings, c.desktop);
        EXPECT_EQ(Start(), c.started);
        if (!c.started) {
            EXPECT_TRUE(Contains(ConsoleLines(), c.error));
            // A failed start leaves no window to inspect, so only the console message is checked.
            continue;
        }
        EXPECT_EQ(window_->Setup().width, c.window.width);
        EXPECT_EQ(window_->Setup().height, c.window.height);
        EXPECT_EQ(window_->Setup().fullScreen, c.window.fullScreen);
        EXPECT_EQ(window_->Setup().popup, c.window.popup);
        EXPECT_EQ(game_->RenderRect(), c.render);
    }
}

TEST(GameObjectThread, RunsStopsAndChangesSettingsFromTheControlThread) {
    TEventLog events;
    auto window = std::make_unique<THeadlessWindow>();
    THeadlessWindow* headless = window.get();
    TGraphics graphics{std::move(window),
                       [](TDxTextureMan&, TRenderDevice&) { return std::make_unique<TRecordingPainter>(); }};
    TROZazo8 game(20, std::move(graphics));
    game.ChangeSettings(TGameSettings{});
    // Run starts the main thread. While it runs, Game() returns this object.
    game.Run();
    EXPECT_TRUE(game.Running());
    EXPECT_EQ(Game(), &game);
    EXPECT_TRUE(events.Seen("Engine\\BeforeMainLoop 0"));

    TGameSettings changed = game.Settings();
    changed.caption = "Renamed";
    game.ChangeSettings(changed);
    EXPECT_TRUE(events.Seen("Engine\\cmd\\ChangeSettings 0"));
    // Polls for up to 400 x 5 ms, about 2 s, for the main thread to apply the caption.
    for (int i = 0; i < 400 && headless->Setup().caption != "Renamed"; ++i) ClockSleepMs(5);
    EXPECT_EQ(headless->Setup().caption, "Renamed");

    // Exit ends the loop, but Running stays true until Stop joins the main thread.
    EventSignal("Engine\\Cmd\\Exit", 0);
    for (int i = 0; i < 400 && !game.LoopFinished(); ++i) ClockSleepMs(5);
    EXPECT_TRUE(game.LoopFinished());
    EXPECT_TRUE(game.Running()) << "the main thread waits for Stop";
    game.Stop();
    EXPECT_FALSE(game.Running());
    EXPECT_FALSE(headless->IsOpen());
    EXPECT_TRUE(events.Seen("Engine\\AfterMainLoop 0"));
    EXPECT_TRUE(events.Seen("Engine\\AfterDoneGraph 0"));
}

TEST(GameObjectThread, RunReportsAStartThatFailed) {
    ConsoleReset();
    TGraphics graphics{std::make_unique<THeadlessWindow>(),
                       [](TDxTextureMan&, TRenderDevice&) { return std::make_unique<TRecordingPainter>(); }};
    TROZazo8 game(20, std::move(graphics));
    TGameSettings settings;
    settings.windowed = false;
    settings.colourDepth = 8;
    game.ChangeSettings(settings);
    // Run throws when the main thread's start fails. The details are on the console, not in the
    // exception text.
    try {
        game.Run();
        FAIL() << "Run went on";
    } catch (const EFatalError& e) {
        EXPECT_EQ(e.Text(), "Can't run: see log for details.");
    }
    EXPECT_FALSE(game.Running());
    EXPECT_TRUE(Contains(ConsoleLines(),
                         "Global error: Invalid current video mode: this color depth not supported!"));
}

} // namespace
} // namespace dm
