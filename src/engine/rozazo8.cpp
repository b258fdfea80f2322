// The game object and its main thread. Scenes and cursors are shared with the
// control thread under "RoZazo8"; the section is held only while the slots are
// read or changed, never while a scene, a handler or the painter is called.
#include "engine/rozazo8.h"

#include "engine/stdEffects.h"
#include "engine2/CommonUI.h"
#include "engine2/ImageMan.h"
#include "engine2/UIClasses.h"
#include "engine2/engineTools.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <optional>

namespace dm {
namespace {

// The game last started by Run; the destructor clears it only while it still points at that game.
std::atomic<TROZazo8*> currentGame{nullptr};

// Waits for another thread: real time even under a test's manual clock.
void WaitMs(int ms) {
    // Uses the real clock so Run and Stop wait for the thread even while ClockNowMs is a test's
    // manual clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Upper-cases ASCII letters only, enough for comparing command names without regard to case.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Runs work, turning an error into an important console message that starts with prefix.
template <class F>
void Guarded(std::string_view prefix, F&& work) {
    try {
        work();
    } catch (const TBaseException& e) {
        ConsoleImportant(std::string(prefix) + e.Text(), -1);
    } catch (const std::exception& e) {
        ConsoleImportant(std::string(prefix) + e.what(), -1);
    }
}

// Button number 1, 2 or 3 in a message picks the name here and the tag below: Left 1, Right 2,
// Middle 4, one bit per button.
constexpr std::string_view kButtonNames[] = {"Left", "Right", "Middle"};
constexpr std::int32_t kButtonTags[] = {1, 2, 4};

// Frames are not presented more often than this, so a screen that always asks
// for a redraw does not keep a core busy where presenting does not wait.
constexpr std::int64_t kMinFrameMs = 8;

} // namespace

TROZazo8* Game() {
    return currentGame;
}

THandleTable<TBitmapImage>& ScreenBitmaps() {
    static THandleTable<TBitmapImage> table;
    return table;
}

std::string NextScreenshotName() {
    // Takes the first number from 01 to 99 whose file does not exist in the user folder.
    for (int n = 1; n <= 99; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "screenshots\\scr%02d.jpg", n);
        if (!std::filesystem::exists(UserPath(name))) return name;
    }
    LogWrite("Screenshots 1 to 99 exist: scr100.jpg is overwritten");
    return "screenshots\\scr100.jpg";
}

TROZazo8::TROZazo8(int textureMemoryHintMb, TGraphics graphics)
    : graphics_(std::move(graphics)), textureHint_(textureMemoryHintMb) {
    VarRegisterInt("ShowDebugInfo", &showDebugInfo);
}

TROZazo8::~TROZazo8() {
    Release();
    TROZazo8* self = this;
    // compare_exchange so that destroying an older game does not clear a newer one set by a later
    // Run.
    currentGame.compare_exchange_strong(self, nullptr);
}

void TROZazo8::Release() {
    // Stops the thread first, so the main loop has ended before the console variable it reads is
    // removed.
    Stop();
    VarRemove("ShowDebugInfo");
}

// ---- settings and window ----

TGameSettings TROZazo8::Settings() const {
    const std::lock_guard lock(settingsMutex_);
    return settings_;
}

TWindowRect TROZazo8::RenderRect() const {
    const std::lock_guard lock(settingsMutex_);
    return renderRect_;
}

void TROZazo8::SetRenderRect(const TWindowRect& rect) {
    TGameSettings s;
    {
        const std::lock_guard lock(settingsMutex_);
        // The rectangle is stored under the settings lock, and the UI is updated after it is
        // released, so here the two locks are never held together.
        renderRect_ = rect;
        s = settings_;
    }
    {
        // The UI takes the screen size and moves the pointer back into a clipping
        // rectangle through the render rectangle.
        TUIGuard guard;
        UI().screenWidth = s.width;
        UI().screenHeight = s.height;
        // The UI warps in logical coordinates; MoveMouse queues the point and ApplyWindowRequests
        // maps it through the render rectangle.
        UI().warpMouse = [this](int x, int y) { MoveMouse(x, y); };
    }
    needsRedraw_ = true;
}

void TROZazo8::PlaceWindow(int x, int y, int width, int height) {
    {
        const std::lock_guard lock(settingsMutex_);
        // Only the latest request is kept; from another thread it waits for the main loop's next
        // ApplyWindowRequests.
        pendingPlace_ = std::array<int, 4>{x, y, width, height};
    }
    if (OnMainThread()) ApplyWindowRequests();
}

void TROZazo8::SetCaption(std::string_view text) {
    {
        const std::lock_guard lock(settingsMutex_);
        settings_.caption = text;
        captionChanged_ = true;
    }
    if (OnMainThread()) ApplyWindowRequests();
}

void TROZazo8::ApplyWindowRequests() {
    std::optional<std::array<int, 4>> place;
    std::optional<std::string> caption;
    std::optional<std::array<int, 2>> mouse;
    TWindowRect render;
    TGameSettings s;
    {
        const std::lock_guard lock(settingsMutex_);
        // Swapping empties the pending requests, so each one is applied once; the caption flag is
        // reset in the same way.
        place.swap(pendingPlace_);
        mouse.swap(pendingMouse_);
        render = renderRect_;
        s = settings_;
        if (captionChanged_) caption = settings_.caption;
        captionChanged_ = false;
    }
    // While no device exists, the requests already taken are dropped rather than kept.
    if (!window_->Device()) return;
    if (place) window_->Place((*place)[0], (*place)[1], (*place)[2], (*place)[3]);
    if (caption) window_->SetCaption(*caption);
    if (mouse) {
        int clientX = 0, clientY = 0;
        // The logical point is mapped to the client through the render rectangle as it was when
        // the requests were taken.
        MapToClient((*mouse)[0], (*mouse)[1], render, s.width, s.height, clientX, clientY);
        window_->WarpMouse(clientX, clientY);
    }
}

void TROZazo8::ChangeSettings(const TGameSettings& settings) {
    {
        const std::lock_guard lock(settingsMutex_);
        settings_ = settings;
    }
    // From another thread while running, the change becomes a queued Engine\cmd event that the
    // main thread handles in Command; otherwise it is applied here, and ApplySettings does nothing
    // before the loop runs.
    if (running_ && !OnMainThread()) {
        EventSignal("Engine\\cmd\\ChangeSettings", 0);
    } else {
        ApplySettings();
    }
}

void TROZazo8::ApplySettings() {
    if (!running_) return;
    // Textures are released before InitGraph reopens the window; then formats are refreshed, and
    // the painter and every scene restore their device state.
    texman_->ReleaseAll();
    EventSignal("Debug\\Settings Changing", 0);
    InitGraph();
    texman_->RefreshFormats();
    painter_->Restore();
    for (TGameScene* scene : Scenes()) scene->RestoreScene();
    needsRedraw_ = true;
}

void TROZazo8::ShowMouse(bool visible) {
    mouseVisible_ = visible;
    const TGameSettings s = Settings();
    // The visible flag only governs the drawn cursor; with the system cursor setting on, the
    // system pointer is shown either way.
    if (s.systemCursor) window_->ShowSystemCursor(true);
    // A drawn cursor needs a new frame to appear or vanish.
    if (!s.hardwareCursor) needsRedraw_ = true;
}

void TROZazo8::MoveMouse(int x, int y) {
    {
        const std::lock_guard lock(settingsMutex_);
        pendingMouse_ = std::array{x, y};
    }
    if (OnMainThread()) ApplyWindowRequests();
}

void TROZazo8::InitGraph() {
    EventSignal("Engine\\BeforeInitGraph", 0);
    const TGameSettings s = Settings();
    TWindowSetup setup;
    setup.caption = s.caption;
    setup.width = setup.logicalWidth = s.width;
    setup.height = setup.logicalHeight = s.height;
    setup.depthBits = s.depthBits;
    setup.stencil = s.stencil;
    TWindowRect render{0, 0, s.width, s.height};
    const TDesktop desktop = window_->Desktop();
    // Modes 2 and 3 cover the desktop with a borderless window; mode 3 on 1920×1080 for 1024×768
    // gives a 1440×1080 picture at 240,0.
    if (s.windowed && VideoModeInfo(s.videoMode).desktop) {
        // A borderless window over the whole desktop, the picture placed by the mode's rule.
        setup.popup = true;
        setup.width = desktop.width;
        setup.height = desktop.height;
        render = RenderRectFor(s.videoMode, desktop.width, desktop.height, s.width, s.height);
    } else if (s.windowed) {
        LogDebug("WindowRect: " + std::to_string(s.width) + ":" + std::to_string(s.height));
        int frameWidth = 0, frameHeight = 0;
        // The frame is measured first so PlanWindow can tell whether the framed window fits the
        // desktop.
        window_->FrameExtents(frameWidth, frameHeight);
        const TWindowPlan plan = PlanWindow(s.width, s.height, desktop, frameWidth, frameHeight);
        setup.width = plan.width;
        setup.height = plan.height;
        setup.popup = plan.popup;
        render = plan.render;
    } else {
        // The depth is checked only for full screen, and an unsupported depth raises before any
        // window opens.
        if (s.colourDepth != 15 && s.colourDepth != 16 && s.colourDepth != 24 && s.colourDepth != 32) {
            throw EError("Invalid current video mode: this color depth not supported!");
        }
        // Full screen covers the desktop as it is; the picture keeps its aspect inside.
        setup.fullScreen = true;
        setup.width = desktop.width;
        setup.height = desktop.height;
        render = RenderRectFor(s.videoMode, desktop.width, desktop.height, s.width, s.height);
    }
    window_->Open(setup);
    TRenderDevice* device = window_->Device();
    if (device == nullptr) throw EError("InitGraph: Invalid parameters! Try something else...");
    window_->BeginFrame();
    // The new frame starts opaque black before any scene draws.
    device->Clear(0xFF000000);
    SetRenderRect(render);
    // A window just shown has the focus; the window system says so again when it changes.
    active_ = true;
    ShowMouse(true);
    LogDebug(std::string("Screen mode: ") + std::to_string(setup.width) + "x" + std::to_string(setup.height) +
             (setup.fullScreen ? " full screen"
              : setup.popup    ? " popup"
                               : " window") +
             " ZBuffer: " + std::to_string(setup.depthBits));
    // Handles the events the new window raised, such as a resize, before AfterInitGraph is
    // signalled.
    PumpMessages();
    // Once the picture is up, a box would cover or hide behind a full screen: only a window gets them.
    ConsoleSetPopupErrors(s.windowed);
    EventSignal("Engine\\AfterInitGraph", 0);
}

void TROZazo8::DoneGraph() {
    EventSignal("Engine\\BeforeDoneGraph", 0);
    // The painter goes first because it was built over the texture manager; the global manager is
    // cleared only when it is this game's one.
    painter_.reset();
    if (TextureMan() == texman_.get()) SetTextureMan(nullptr);
    texman_.reset();
    window_->Close();
    EventSignal("Engine\\AfterDoneGraph", 0);
}

void TROZazo8::RestoreGraph() {
    EventSignal("Engine\\BeforeRestore", 0);
    texman_->ReleaseAll();
    // Textures are released whether or not the reset succeeds; if it is refused, the next lost
    // Present calls this again.
    if (window_->ResetDevice()) {
        texman_->RefreshFormats();
        painter_->Restore();
        needsRedraw_ = true;
    }
    EventSignal("Engine\\AfterRestore", 0);
}

// ---- scenes and cursors ----

void TROZazo8::AddScene(TGameScene* scene) {
    const TSectionLock lock(section_);
    // The slots are fixed in number; when none is free, the scene is not added and nothing reports
    // it.
    const auto free = std::find(scenes_.begin(), scenes_.end(), nullptr);
    if (free == scenes_.end()) return;
    *free = scene;
    // The backlog starts at zero so a new scene does not catch up on time from before it was
    // added.
    scene->backlogMs = 0;
}

void TROZazo8::RemoveScene(TGameScene* scene) {
    bool passBusy = false;
    std::uint64_t pass = 0;
    {
        const TSectionLock lock(section_);
        std::replace(scenes_.begin(), scenes_.end(), scene, static_cast<TGameScene*>(nullptr));
        // The pass state is read under the section so the wait below can tell whether the pass
        // that was running has ended.
        passBusy = scenePassBusy_;
        pass = scenePassesDone_;
    }
    // On the main thread, or with no pass running, the removal takes effect at once.
    if (!passBusy || OnMainThread()) return;
    // the main thread may still hold the scene in the pass it took before: wait for its end
    const std::int64_t limit = ClockNowMs() + 5000;
    while (scenePassesDone_ == pass && running_ && ClockNowMs() < limit) ClockSleepMs(1);
}

std::vector<TGameScene*> TROZazo8::Scenes() const {
    // Returns a snapshot: callers go through it without the section, so scenes can be removed
    // meanwhile.
    const TSectionLock lock(section_);
    std::vector<TGameScene*> list;
    for (TGameScene* scene : scenes_) {
        if (scene != nullptr) list.push_back(scene);
    }
    return list;
}

void TROZazo8::RegisterCursor(std::int32_t id, std::int32_t priority, std::string_view imageName) {
    // The image handle is looked up before the section is taken, so the image manager is not
    // called under it; with no free slot the cursor is dropped.
    const int image = ImageManager().GetImageHandle(imageName);
    const TSectionLock lock(section_);
    for (auto& slot : cursors_) {
        if (!slot) {
            slot = std::make_unique<TGameCursor>(TGameCursor{id, priority, image, false});
            return;
        }
    }
}

void TROZazo8::SetCursorOn(std::int32_t id, bool on) {
    {
        const TSectionLock lock(section_);
        for (auto& cursor : cursors_) {
            // Every cursor with this id changes, since cursors are matched only by id.
            if (cursor && cursor->id == id) cursor->on = on;
        }
    }
    if (!Settings().hardwareCursor) needsRedraw_ = true;
}

std::vector<TGameCursor> TROZazo8::Cursors() const {
    const TSectionLock lock(section_);
    std::vector<TGameCursor> list;
    for (const auto& cursor : cursors_) {
        if (cursor) list.push_back(*cursor);
    }
    return list;
}

bool TROZazo8::Process() {
    std::vector<TGameScene*> scenes;
    bool redraw = false;
    // TScenePass ends the pass on every way out of this method, the counterpart of scenePassBusy_
    // below.
    const TScenePass passEnd{*this};
    {
        const TSectionLock lock(section_);
        scenePassBusy_ = true;
        // The registered cursor of the smallest positive priority (the default) is always on.
        TGameCursor* lowest = nullptr;
        for (auto& cursor : cursors_) {
            if (cursor && cursor->priority > 0 &&
                (lowest == nullptr || cursor->priority < lowest->priority)) {
                lowest = cursor.get();
            }
        }
        if (lowest != nullptr) {
            lowest->on = true;
            // When the default cursor outranks the one drawn last, the frame shows the wrong
            // cursor, so a redraw is needed.
            if (lowest->priority > drawnCursorPriority_ && !Settings().hardwareCursor) redraw = true;
        }
        const auto end =
            std::stable_partition(scenes_.begin(), scenes_.end(), [](TGameScene* s) { return s; });
        std::stable_sort(scenes_.begin(), end,
                         [](const TGameScene* a, const TGameScene* b) { return a->zOrder < b->zOrder; });
        scenes.assign(scenes_.begin(), end);
    }
    {
        TUIGuard guard;
        for (TGameScene* scene : scenes)
            if (const auto* ui = dynamic_cast<TUIScene*>(scene); ui != nullptr && ui->Root() != nullptr)
                ui->Root()->order = scene->zOrder;
    }
    const std::int64_t now = ClockNowMs();
    // The same elapsed time since the last Process applies to every scene.
    const auto dt = static_cast<std::int32_t>(now - lastProcess_);
    lastProcess_ = now;
    for (TGameScene* scene : scenes) {
        if (scene->status == ssFrozen) continue;
        // A frequency of zero or less means one call per pass with no backlog.
        if (scene->frequency <= 0) {
            redraw = scene->ProcessScene() || redraw;
            continue;
        }
        scene->backlogMs += dt;
        int calls = 0;
        // Fixed steps: at frequency 50 a step is 20 ms, so 45 ms of backlog gives 3 calls and
        // leaves -15; after 6 calls the backlog is dropped, so a long stall does not cause a
        // burst.
        while (scene->backlogMs > 0 && calls < 6) {
            redraw = scene->ProcessScene() || redraw;
            scene->backlogMs -= 1000 / scene->frequency;
            ++calls;
        }
        if (calls == 6) scene->backlogMs = 0;
    }
    // An effect ends in a frame: one that finished last frame (its scene maybe frozen
    // meanwhile) is freed and reported only when another frame comes.
    for (const TGameScene* scene : scenes) redraw = redraw || scene->Effect() != nullptr;
    return redraw;
}

// ---- drawing ----

void TROZazo8::FrameLog(std::string_view text) {
    const std::lock_guard lock(settingsMutex_);
    frameLog_ += text;
    frameLog_ += '\n';
}

std::string TROZazo8::FrameLogText() const {
    const std::lock_guard lock(settingsMutex_);
    return frameLog_;
}

std::string TROZazo8::LastScreenshot() const {
    const std::lock_guard lock(settingsMutex_);
    return screenshotName_;
}

void TROZazo8::RenderFrame() {
    const std::int64_t now = ClockNowMs();
    // Effect timers advance by the time between rendered frames, not between passes.
    const auto dt = static_cast<std::int32_t>(now - lastRender_);
    lastRender_ = now;
    FrameLog("BeginFrame");
    window_->BeginFrame();

    bool clear = true;
    std::vector<TGameScene*> active;
    std::vector<std::int32_t> finished;
    const TScenePass passEnd{*this};
    {
        const TSectionLock lock(section_);
        scenePassBusy_ = true;
        for (TGameScene* scene : scenes_) {
            if (scene == nullptr) continue;
            // An active opaque scene covers the screen, so the clear is skipped.
            if (scene->status == ssActive && !scene->transparent) clear = false;
            if (TSceneEffect* effect = scene->Effect()) {
                effect->timer += dt;
                // Finished effects are cleared under the section but reported after it, so event
                // handlers run without the section held.
                if (effect->done && scene->ClearEffect(effect)) finished.push_back(scene->Handle());
            }
            // A window fading out is no longer activated (it takes no input) but still drawn.
            if (scene->status == ssActive) active.push_back(scene);
        }
    }
    // The copied list is sorted outside the section; ties keep slot order.
    std::stable_sort(active.begin(), active.end(),
                     [](const TGameScene* a, const TGameScene* b) { return a->zOrder < b->zOrder; });
    // The clear runs in its own paint pass, before any scene draws.
    if (clear) {
        FrameLog("Clear");
        painter_->BeginPaint();
        painter_->Clear(0xFF000000);
        painter_->EndPaint();
    }
    FreeDetachedEffects();
    for (const std::int32_t handle : finished) EventSignal("ENGINE\\EffectDone", handle);
    for (TGameScene* scene : active) DrawScene(*scene);
    if (mouseVisible_) DrawCursor();
    // Overlays are drawn last, above the scenes and the cursor.
    DrawOverlays(now);
}

void TROZazo8::DrawScene(TGameScene& scene) {
    // One frame-log line per scene drawn, naming its class and scene.
    FrameLog("Scene " + std::string(scene.ClassName()) + " " + scene.SceneName());
    bool painting = false;
    try {
        const TGameSettings s = Settings();
        painter_->BeginPaint();
        painting = true;
        // Effects fade the shade colour with the scene.
        if (scene.shadeColour != 0 && scene.Effect() == nullptr)
            painter_->FillRect(0, 0, s.width - 1, s.height - 1, scene.shadeColour);
        if (TSceneEffect* effect = scene.Effect()) {
            // The flag marks an open paint pass so the catch closes it once; it is cleared before
            // EndPaint, so an error thrown by EndPaint itself is not followed by a second
            // EndPaint.
            painting = false;
            painter_->EndPaint();
            // With an effect, RenderScene is not called for this frame.
            effect->Draw();
        } else {
            scene.RenderScene();
            painting = false;
            painter_->EndPaint();
        }
    } catch (const std::exception& e) {
        if (painting) painter_->EndPaint();
        // The game's own exceptions carry their message in Text(); others use what().
        const auto* own = dynamic_cast<const TBaseException*>(&e);
        ConsoleImportant("SceneRender " + std::string(scene.ClassName()) + " error " +
                             (own != nullptr ? own->Text() : std::string(e.what())),
                         -1);
    }
}

void TROZazo8::DrawCursor() {
    TGameCursor top;
    {
        const TSectionLock lock(section_);
        for (const auto& cursor : cursors_) {
            // Takes the first cursor that is on, then any with a higher priority; equal priorities
            // keep the earlier slot.
            if (cursor && cursor->on && (top.image == 0 || cursor->priority > top.priority)) top = *cursor;
        }
    }
    // Without an image nothing is drawn, and drawnCursorPriority_ keeps its old value.
    if (top.image < 1) return;
    FrameLog("Cursor");
    // With the system cursor setting, the cursor is drawn without a paint pass of its own.
    const bool ownPass = !Settings().systemCursor;
    if (ownPass) painter_->BeginPaint();
    // Drawn at the last mouse position, in logical coordinates.
    ImageManager().DrawImageHandle(top.image, mouseX_, mouseY_, 0, 0, 0, 0, 0xFF808080);
    if (ownPass) painter_->EndPaint();
    drawnCursorPriority_ = top.priority;
}

void TROZazo8::DrawOverlays(std::int64_t now) {
    // Read once per frame: 2 shows heap figures, 1 texture figures, any other positive value only
    // FPS.
    const std::int32_t debug = showDebugInfo;
    if (debug > 0) {
        FrameLog("DebugInfo");
        painter_->BeginPaint();
        painter_->SetFont(1);
        painter_->TextOut(10, 10, 0xFFFFFFFF, "FPS: " + std::to_string(std::lround(fps_.load())), 0);
        if (debug == 2) {
            const struct mallinfo2 heap = mallinfo2();
            painter_->TextOut(10, 30, 0xFFFFFFFF, "Heap in use: " + std::to_string(heap.uordblks), 0);
            painter_->TextOut(10, 50, 0xFFFFFFFF, "Heap from system: " + std::to_string(heap.arena), 0);
        } else if (debug == 1 && texman_) {
            painter_->TextOut(10, 30, 0xFFFFFFFF, texman_->MemUsageText(), 0);
            painter_->TextOut(10, 50, 0xFFFFFFFF, texman_->SlotUsageText(), 0);
            // Bytes are turned into KB by integer division.
            const std::int64_t kb = window_->Device()->Caps().availableTextureMemory / 1024;
            painter_->TextOut(10, 70, 0xFFFFFFFF, "Texture memory: " + std::to_string(kb) + " KB", 0);
        }
        painter_->EndPaint();
    }
    std::string shot;
    std::int64_t shotTick = 0;
    {
        const std::lock_guard lock(settingsMutex_);
        shot = screenshotName_;
        shotTick = screenshotTick_;
    }
    // The notice stays for kScreenshotNoticeMs after the shot, centred in a 400×80 box.
    if (!shot.empty() && now - shotTick < kScreenshotNoticeMs) {
        FrameLog("ScreenshotNotice");
        const TGameSettings s = Settings();
        const int cx = s.width / 2;
        const int cy = s.height / 2;
        painter_->BeginPaint();
        painter_->SetFont(1);
        painter_->FillRect(cx - 200, cy - 40, cx + 200, cy + 40, 0x60000000);
        painter_->Rect(cx - 200, cy - 40, cx + 200, cy + 40, 0xA0FFFFFF);
        painter_->TextOut(cx, cy - 24, 0xFFFFFFFF, "Screen captured to:", 1);
        painter_->TextOut(cx, cy + 4, 0xFFFFFFFF, shot, 1);
        painter_->EndPaint();
    }
}

void TROZazo8::RequestFrameCopy(std::int32_t bitmap, std::int64_t frame) {
    // A frame of 0 means the copy is made at the next presented frame.
    bitmapFrame_ = frame;
    bitmapRequested_ = bitmap;
}

void TROZazo8::ToggleCapture() {
    if (capture_) {
        // Stops the recording, logs its frame count, then frees the capture.
        capture_->Stop();
        LogWrite("Video capture stopped after " + std::to_string(capture_->Frames()) + " frames");
        capture_.reset();
        return;
    }
    // If the capture thread cannot start, capture_ is left empty and the error goes to the
    // console.
    Guarded("Video capture failed: ", [&] {
        capture_ = std::make_unique<TCapThread>();
        lastCapture_ = 0;
        LogWrite("Video capture started");
    });
}

void TROZazo8::TakeCaptures(std::int64_t now) {
    // Every second frame, unless recording is over: a full capture never stalls the loop.
    if (capture_ && frames_ % 2 == 0 && !capture_->Full()) {
        // Waits for the capture thread to be idle, then spaces captures at least
        // kCaptureIntervalMs apart by sleeping the loop.
        capture_->WaitIdle();
        const std::int64_t since = ClockNowMs() - lastCapture_;
        if (since < kCaptureIntervalMs) ClockSleepMs(kCaptureIntervalMs - since);
        lastCapture_ = ClockNowMs();
        capture_->Hand(window_->ReadFrame());
    }
    const std::int64_t wanted = bitmapFrame_;
    // The bitmap request is taken and cleared only once frames_ reaches the wanted frame; until
    // then it stays pending.
    const std::int32_t bitmap = wanted == 0 || frames_ >= wanted ? bitmapRequested_.exchange(0) : 0;
    // Each request is taken with exchange so it is served once, and a single read-back serves all
    // three.
    const bool jpeg = jpegRequested_.exchange(false);
    const bool raw = rawRequested_.exchange(false);
    if (!jpeg && !raw && bitmap == 0) return;
    TBitmapImage frame = window_->ReadFrame();
    if (jpeg) {
        Guarded("Screenshot failed: ", [&] {
            const std::string name = NextScreenshotName();
            // Saved as JPEG at quality 95, and the name is kept for the on-screen notice.
            SaveJPEG(frame.Raw(), name, 95);
            LogWrite("Screenshot " + name);
            const std::lock_guard lock(settingsMutex_);
            screenshotName_ = name;
            screenshotTick_ = now;
        });
    }
    if (raw) {
        Guarded("Screenshot failed: ", [&] {
            const TRawImage& r = frame.Raw();
            // Writes the raw rows, pitch × height bytes, including any row padding.
            WriteFileAtomic(
                UserPath("scrshot.raw"),
                std::span<const std::uint8_t>(r.pixels, static_cast<std::size_t>(r.pitch) * r.height));
        });
    }
    if (bitmap != 0) {
        if (const auto target = ScreenBitmaps().Find(bitmap)) {
            *target = std::move(frame);
            EventSignal("Engine\\BitmapCaptured", bitmap);
        } else {
            LogWrite("MakeScreenshot: no bitmap with handle " + std::to_string(bitmap));
        }
    }
}

// ---- input ----

bool TROZazo8::OnMainThread() const {
    // Before StartUp sets mainThread_, no thread matches, since a default thread id never equals a
    // running thread's id.
    return std::this_thread::get_id() == mainThread_.load();
}

void TROZazo8::PumpMessages() {
    // Only the main thread polls events.
    if (!OnMainThread() || !window_) return;
    const TGameSettings s = Settings();
    // The mapping from client to logical coordinates is refreshed on every pump, in case the
    // render rectangle changed.
    input_.SetMapping(RenderRect(), s.width, s.height);
    SDL_Event event;
    while (window_->PollEvent(event)) {
        for (const TWindowMessage& message : input_.Translate(event)) HandleMessage(message);
    }
}

void TROZazo8::Delay(std::int64_t ms) {
    const std::int64_t deadline = ClockNowMs() + ms;
    // The steps are counted too, so a wait ends even when the clock stands still.
    for (std::int64_t slept = 0;;) {
        PumpMessages();
        EventProcessQueue();
        // Takes the smaller of clock time and counted steps: Delay(250) under a stopped clock
        // sleeps 100, 100 and 50 ms and ends.
        const std::int64_t left = std::min(deadline - ClockNowMs(), ms - slept);
        if (left <= 0) break;
        const std::int64_t step = std::min<std::int64_t>(left, 100);
        ClockSleepMs(step);
        slept += step;
    }
}

std::vector<TGameScene*> TROZazo8::InputScenes() const {
    std::vector<TGameScene*> list = Scenes();
    std::erase_if(list, [](const TGameScene* s) { return !s->IsInputScene(); });
    return list;
}

TGameScene* TROZazo8::KeyScene() const {
    for (TGameScene* scene : InputScenes()) {
        // Scenes come in slot order, which Process leaves sorted by zOrder, so the first
        // key-taking scene in that order wins.
        if (scene->TakesKeys()) return scene;
    }
    return nullptr;
}

void TROZazo8::HandleMessage(const TWindowMessage& m) {
    using K = TWindowMessage::TKind;
    switch (m.kind) {
    case K::Activate:
        // Focus gates keyboard reading and, outside windowed modes, rendering.
        active_ = m.a != 0;
        EventSignal("Engine\\ActivateWnd", m.a);
        break;
    case K::Close:
        EventSignal("Engine\\Cmd\\Exit", 0);
        break;
    case K::Resize: {
        const TGameSettings s = Settings();
        // Works out where the picture goes for the new client size under the current mode.
        const TWindowRect render = RenderRectFor(s.videoMode, m.a, m.b, s.width, s.height);
        SetRenderRect(render);
        input_.SetMapping(render, s.width, s.height); // for the events still waiting
        break;
    }
    case K::KeyDown:
        if (TGameScene* scene = KeyScene()) EventSignal("UI\\" + scene->SceneName() + "\\KeyDown", m.a);
        break;
    case K::Char:
        for (TGameScene* scene : InputScenes())
            scene->WriteKey(static_cast<std::uint16_t>(CharTag(m.a, m.b)));
        EventSignal("Kbd\\Char", CharTag(m.a, m.b));
        break;
    case K::MouseMove: {
        const TGameSettings s = Settings();
        // The system pointer is hidden at the first move once the drawn cursor is in use.
        if (!s.systemCursor && systemCursorShown_) {
            window_->ShowSystemCursor(false);
            systemCursorShown_ = false;
        }
        previousX_ = mouseX_;
        previousY_ = mouseY_;
        mouseX_ = m.a;
        mouseY_ = m.b;
        EventSignal("Mouse\\Move", MouseTag(m.a, m.b));
        for (TGameScene* scene : InputScenes()) scene->SceneMouseMove(m.a, m.b);
        if (!s.hardwareCursor && mouseVisible_) needsRedraw_ = true;
        break;
    }
    case K::ButtonDown:
    case K::ButtonUp: {
        const bool down = m.kind == K::ButtonDown;
        // The mouse is captured while a button is down, so the release still arrives when it
        // happens outside the window.
        window_->CaptureMouse(down);
        if (!Settings().systemCursor && systemCursorShown_) {
            window_->ShowSystemCursor(false);
            systemCursorShown_ = false;
        }
        const int index = m.a - 1;
        EventSignal(std::string(down ? "Mouse\\BtnDown\\" : "Mouse\\BtnUp\\") +
                        std::string(kButtonNames[index]),
                    kButtonTags[index]);
        for (TGameScene* scene : InputScenes()) scene->SceneMouseButton(m.a, down);
        break;
    }
    case K::Wheel:
        EventSignal("Mouse\\Scroll", m.a);
        // The wheel goes only to the scene that takes keys.
        if (TGameScene* scene = KeyScene()) {
            scene->SceneMouseWheel(m.a);
            EventSignal("UI\\" + scene->SceneName() + "\\MouseWheel", m.a);
        }
        break;
    }
}

void TROZazo8::ReadKeyboard(std::int64_t now) {
    const std::array<bool, 256> pressed = input_.ReadKeyboard();
    const std::int32_t modifiers = KeyModifiers(pressed);
    for (const TKeyEvent& e : keys_.Update(pressed, modifiers, now)) {
        EventSignal(e.down ? "KBD\\KeyDown" : "KBD\\KeyUp", e.tag);
    }
    const bool alt = (modifiers & kmAlt) != 0;
    // F12 asks for a JPEG, Alt+F1 dumps the frame log, UI and textures, Alt+F8 asks for a raw
    // shot, Alt+F9 toggles capture, and Alt+Enter switches between window and full screen.
    if (keys_.JustPressed(dikF12)) jpegRequested_ = true;
    if (alt && keys_.JustPressed(dikF1)) {
        Guarded("Frame log: ", [&] { WriteFileAtomic(UserPath("framelog.log"), FrameLogText()); });
        Guarded("UI dump: ", [] { DumpUI(); });
        if (texman_) texman_->Dump("User request");
    }
    if (alt && keys_.JustPressed(dikF8)) rawRequested_ = true;
    if (alt && keys_.JustPressed(dikF9)) ToggleCapture();
    if (alt && keys_.JustPressed(dikReturn)) {
        TGameSettings s = Settings();
        s.windowed = !s.windowed;
        // Called on the main thread, this applies the change at once and reopens the window.
        ChangeSettings(s);
    }
}

// ---- the main thread ----

void TROZazo8::Command(std::string_view name, std::int32_t tag) {
    // Drops the 11 characters of the "Engine\Cmd\" prefix and upper-cases the rest, so
    // "Engine\cmd\ChangeSettings" gives CHANGESETTINGS; shorter names match nothing.
    const std::string command = Upper(name.size() > 11 ? name.substr(11) : std::string_view{});
    if (command == "CHANGESETTINGS") {
        ApplySettings();
    } else if (command == "EXIT") {
        exitRequested_ = true;
    } else if (command == "MAKESCREENSHOT") {
        // The tag is the handle of the screen bitmap that is to receive the frame.
        RequestFrameCopy(tag, 0);
    }
}

bool TROZazo8::StartUp() {
    // Set first, so calls made during InitGraph count as main-thread calls.
    mainThread_ = std::this_thread::get_id();
    try {
        LogDebug(ElapsedText() + " Main thread started - " + std::to_string(CurrentThreadId()));
        ThreadRegister("MainThread");
        registered_ = true;
        // The window opens before the texture manager and painter, which need its device; the
        // queued subscription runs commands inside EventProcessQueue on this thread.
        InitGraph();
        EventSubscribe(
            "Engine\\Cmd", this, [this](std::string_view name, std::int32_t tag) { Command(name, tag); },
            edQueued);
        TRenderDevice& device = *window_->Device();
        texman_ = std::make_unique<TDxTextureMan>(
            device, TextureBudget(device.Caps().availableTextureMemory, textureHint_));
        SetTextureMan(texman_.get());
        painter_ = graphics_.makePainter(*texman_, device);
        // Scenes draw with the painter's canvas, which is nullptr for a painter with no canvas.
        SetScenePainter(painter_->Canvas());
        UIRegisterInput();
        RegisterSceneEvents();
        // All timers start now, so the first pass does not see a huge elapsed time.
        lastPass_ = lastProcess_ = lastRender_ = fpsTick_ = ClockNowMs();
        EventSignal("Engine\\BeforeMainLoop", 0);
        // Set last, because Run waits for it.
        running_ = true;
        return true;
    } catch (const TBaseException& e) {
        ConsoleImportant("Global error: " + e.Text(), -1);
    } catch (const std::exception& e) {
        ConsoleImportant(std::string("Global error: ") + e.what(), -1);
    }
    // A failed start leaves running_ false, so ThreadMain skips the loop and Run sees
    // threadEnded_.
    return false;
}

void TROZazo8::LoopPass() {
    Guarded("Error in main loop: ", [&] {
        ThreadPing();
        ApplyWindowRequests();
        const std::int64_t now = ClockNowMs();
        if (active_) ReadKeyboard(now);
        if (now - fpsTick_ > 200) {
            // Every 200 ms or more, FPS becomes 70% of the latest figure plus 30% of the old one:
            // 30 frames in 250 ms is 120, and with an old 100 that gives 114.
            fps_ = 0.7 * (static_cast<double>(fpsFrames_) * 1000.0 / static_cast<double>(now - fpsTick_)) +
                   0.3 * fps_;
            fpsTick_ = now;
            fpsFrames_ = 0;
        }
        if (now - lastPass_ > 200)
            LogDebug("Warning: main loop stall for " + std::to_string(now - lastPass_) + " ms");
        lastPass_ = now;
        EventSignal("DXGame\\Idle", 0);
        if (active_) {
            PumpMessages();
            EventProcessQueue();
        } else {
            // Without focus the pass waits 20 ms, still pumping events and the queue.
            Delay(20);
        }
        if (Process()) needsRedraw_ = true;
        EventProcessQueue();

        // Full screen without focus neither draws nor presents.
        const bool shown = active_ || Settings().windowed;
        // Drawing needs a redraw request, permission to render and an open device.
        const bool ready = shown && needsRedraw_ && renderingAllowed_ && window_->Device() != nullptr;
        if (ready) {
            {
                const std::lock_guard lock(settingsMutex_);
                frameLog_.clear();
            }
            Guarded("Error in renderframe: ", [&] { RenderFrame(); });
        }
        std::this_thread::yield();
        workers_.Watch();
        // Hidden, the pass returns at once; only Delay above paces it.
        if (!shown) return;
        if (!ready) {
            // A pass with nothing to draw sleeps 5 ms.
            ClockSleepMs(5);
            return;
        }
        const std::int64_t sinceLast = ClockNowMs() - lastPresent_;
        // A present 3 ms ago means a 5 ms sleep, which keeps presents to about 125 per second at
        // most.
        if (sinceLast < kMinFrameMs) ClockSleepMs(kMinFrameMs - sinceLast);
        if (window_->Present(RenderRect()) == TPresentResult::Lost) {
            // needsRedraw_ stays set after a loss, so the frame is drawn again once the device is
            // restored.
            RestoreGraph();
            return;
        }
        lastPresent_ = ClockNowMs();
        needsRedraw_ = false;
        ++frames_;
        ++fpsFrames_;
        // Captures read back the frame that was just presented.
        TakeCaptures(lastPresent_);
    });
}

void TROZazo8::ShutDown(bool started) {
    Guarded("Global error: ", [&] {
        // The control thread watches loopFinished_ before it calls Stop.
        loopFinished_ = true;
        EventSignal("Engine\\AfterMainLoop", 0);
        // The control thread calls Stop once it sees the loop finished; a start that
        // failed has nobody to wait for.
        while (started && !stopRequested_) WaitMs(20);
        EventUnsubscribe(this);
        UIUnregisterInput();
        UnregisterSceneEvents();
        FreeDetachedEffects();
        SetScenePainter(nullptr);
        capture_.reset();
        // Graphics are torn down last, after everything that draws through the painter is
        // unhooked.
        DoneGraph();
    });
    // Outside Guarded, so the thread is unregistered even when teardown threw.
    if (registered_) ThreadUnregister();
    registered_ = false;
    running_ = false;
}

void TROZazo8::ThreadMain() {
    const bool started = StartUp();
    if (started) {
        while (!exitRequested_) LoopPass();
    }
    ShutDown(started);
    threadEnded_ = true;
}

void TROZazo8::Run() {
    if (running_) return;
    // A thread from an earlier run is joined before the flags are reset.
    if (thread_.joinable()) thread_.join();
    loopFinished_ = threadEnded_ = stopRequested_ = exitRequested_ = false;
    currentGame = this;
    thread_ = std::thread([this] { ThreadMain(); });
    // Waits up to 200 × 50 ms, 10 s, for StartUp to set running_ or for the thread to end.
    for (int check = 0; check < 200; ++check) {
        if (running_) return;
        if (threadEnded_) {
            thread_.join();
            throw EFatalError("Can't run: see log for details.");
        }
        WaitMs(50);
    }
    throw EFatalError("Initialization timeout");
}

void TROZazo8::Stop() {
    // Workers stop first; both flags are set so the loop leaves and the wait in ShutDown ends.
    workers_.Stop();
    exitRequested_ = true;
    stopRequested_ = true;
    // On the main thread itself only the flags are set, since a thread cannot join itself.
    if (!thread_.joinable() || OnMainThread()) return;
    // Waits up to 40 × 50 ms, 2 s, then signals that the thread hangs and joins it anyway.
    for (int check = 0; check < 40 && running_ && !threadEnded_; ++check) WaitMs(50);
    if (!threadEnded_) {
        EventSignal("Error\\MainThreadHangs", 0);
        LogWrite("The main thread does not end; waiting for it");
    }
    thread_.join();
    active_ = false;
}

} // namespace dm
