// The game object: owns the game window with its drawing device, the texture
// manager and the painter, the keyboard, the 50 scene slots and the 32 cursors,
// and the main thread that runs the frame loop (read input, process scenes,
// draw them, present, take screenshots and video frames) and the worker
// threads screens hand slow work to. The control thread creates it, gives
// it the video settings, starts it with Run and from then on talks to it
// through events ("Engine\Cmd\...") and the scene slots, which the "RoZazo8"
// section guards. No thread is ever killed: Stop asks the main thread to end
// and waits for it. Relies on GameWindow, EngineCls, GameInput, VideoModes,
// engine2 (texture and image managers), foundation (log, sections, events,
// console variables) and platform (clock, files, SDL input).
#pragma once

#include "engine/CapThread.h"
#include "engine/CustomThread.h"
#include "engine/EngineCls.h"
#include "engine/GameInput.h"
#include "engine/GameWindow.h"
#include "engine2/DxImages8.h"
#include "foundation/Handles.h"
#include "foundation/MyServis.h"
#include "platform/SdlInput.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dm {

inline constexpr int kSceneSlots = 50;
inline constexpr int kCursorSlots = 32;
inline constexpr std::int64_t kScreenshotNoticeMs = 3000;

// The video settings (copied by value).
struct TGameSettings {
    std::string caption = "Duelmoor"; // window title, Windows-1251
    std::int32_t width = 1024;        // the logical screen
    std::int32_t height = 768;
    std::int32_t colourDepth = 32; // full screen only: 15, 16, 24 or 32
    std::int32_t refreshRate = 0;  // Hz, 0 the default
    bool windowed = true;          // false: full screen
    bool systemCursor = false;     // the desktop's arrow stays visible
    std::uint8_t depthBits = 0;    // 0 none, else 16, 24 or 32
    bool stencil = false;
    bool hardwareVertexProcessing = true;
    // The video mode 0..6 (see VideoModes): where the picture goes after the window changes size.
    std::uint8_t videoMode = 4;
    std::uint8_t spare = 0;
    bool hardwareCursor = false; // the device's cursor moves instead of a redraw
};

// A mouse cursor the game draws.
struct TGameCursor {
    std::int32_t id = 0; // chosen by the caller
    std::int32_t priority = 0;
    int image = 0; // image-manager handle
    bool on = false;
};

// What the game object draws with: the window (with its device) and how to make
// the painter once the texture manager exists.
struct TGraphics {
    std::unique_ptr<TGameWindow> window;
    std::function<std::unique_ptr<TFramePainter>(TDxTextureMan&, TRenderDevice&)> makePainter;
};

class TROZazo8 {
public:
    // Create: textureMemoryHintMb feeds the texture budget; registers the console
    // variable ShowDebugInfo.
    TROZazo8(int textureMemoryHintMb, TGraphics graphics);
    virtual ~TROZazo8();
    TROZazo8(const TROZazo8&) = delete;
    TROZazo8& operator=(const TROZazo8&) = delete;

    // Stops the game if it runs and removes the console variable.
    virtual void Release();
    // Moves the window; resizes it too when width and height are both positive.
    virtual void PlaceWindow(int x, int y, int width, int height);
    virtual void SetCaption(std::string_view text);
    // Processes the scenes due; returns whether a redraw is needed (main thread).
    virtual bool Process();
    // Draws the frame: scenes in z-order, their effects, the cursor, overlays (main thread).
    virtual void RenderFrame();
    // Brings the device back after it was lost (main thread).
    virtual void RestoreGraph();
    // Puts a scene into the first empty slot (a 51st is not added).
    virtual void AddScene(TGameScene* scene);
    virtual void RemoveScene(TGameScene* scene);
    // Takes new settings; applied at once on the main thread, else through "Engine\cmd\ChangeSettings".
    virtual void ChangeSettings(const TGameSettings& settings);
    // Re-creates the window and device for the current settings and restores textures and scenes.
    virtual void ApplySettings();
    virtual void ShowMouse(bool visible);
    // Opens the window and device for the settings (main thread).
    virtual void InitGraph();
    // Frees the painter, the texture manager and the device (main thread).
    virtual void DoneGraph();

    // Starts the main thread and waits until its graphics run ("Can't run: see log
    // for details." when it ended without, "Initialization timeout" after 10 s).
    void Run();
    // Asks the main thread to end and waits for it (a hanging one is reported, not killed).
    void Stop();
    // Appends a line to the frame log (written by Alt+F1).
    void FrameLog(std::string_view text);
    // Handles every waiting window event (the main thread's; does nothing on other threads).
    void PumpMessages();
    // Waits ms while pumping messages and running the calling thread's queued events.
    void Delay(std::int64_t ms);
    // Adds a cursor (switched off) in the first empty of the 32 slots; none free: nothing.
    void RegisterCursor(std::int32_t id, std::int32_t priority, std::string_view imageName);
    // Switches every cursor with this id.
    void SetCursorOn(std::int32_t id, bool on);
    // Puts the desktop's mouse pointer at a logical screen point, through the render rectangle
    // (at once on the main thread, else at its next pass); the window reports the move like any other.
    void MoveMouse(int x, int y);
    // Where in the window the picture is shown (desktop modes set it after Run).
    void SetRenderRect(const TWindowRect& rect);
    // Copies presented frame number `frame` (counting from 1; or the first one after it) into a bitmap of
    // ScreenBitmaps, then signals "Engine\BitmapCaptured" with the handle.
    void RequestFrameCopy(std::int32_t bitmap, std::int64_t frame);
    // Starts routine(parameter) on a worker thread and returns its id (see TAsyncWorkers).
    std::uint32_t RunAsync(TAsyncRoutine routine, std::int32_t parameter, std::string_view name = {},
                           double timeLimitSeconds = 0) {
        return workers_.RunAsync(routine, parameter, name, timeLimitSeconds);
    }
    // 0 while worker id runs, then its result; -2 for an id no slot holds.
    std::int32_t AsyncResult(std::uint32_t id) const { return workers_.AsyncResult(id); }
    // Allows drawing frames (the control thread, once loading may be shown).
    void AllowRendering(bool allowed) { renderingAllowed_ = allowed; }

    // The main thread's three stages; Run's thread calls them, tests may call them
    // on a thread of their own. StartUp returns false when graphics failed.
    bool StartUp();
    void LoopPass();
    void ShutDown(bool started);

    // ---- state ----
    bool Running() const { return running_; }
    bool LoopFinished() const { return loopFinished_; }
    bool ExitRequested() const { return exitRequested_; }
    bool Active() const { return active_; }
    bool NeedsRedraw() const { return needsRedraw_; }
    TGameSettings Settings() const;
    TWindowRect RenderRect() const;
    int MouseX() const { return mouseX_; }
    int MouseY() const { return mouseY_; }
    const TKeyStates& Keys() const { return keys_; }
    std::int64_t Frames() const { return frames_; }
    double Fps() const { return fps_; }
    std::string FrameLogText() const;
    // The scenes in slot order, and the registered cursors.
    std::vector<TGameScene*> Scenes() const;
    std::vector<TGameCursor> Cursors() const;
    TGameWindow& Window() const { return *window_; }
    TFramePainter* Painter() const { return painter_.get(); }
    TDxTextureMan* TextureManager() const { return texman_.get(); }
    // The file of the last screenshot ("screenshots\scr01.jpg"), empty before the first.
    std::string LastScreenshot() const;

    // Console variable: 0 none, 1 frames per second and texture figures, 2 with memory figures, 3 fps only.
    std::atomic<std::int32_t> showDebugInfo{0};

private:
    void ThreadMain();
    // Window changes and pointer moves asked for by other threads, carried out on the main thread.
    void ApplyWindowRequests();
    void Command(std::string_view name, std::int32_t tag);
    void HandleMessage(const TWindowMessage& message);
    void ReadKeyboard(std::int64_t now);
    void TakeCaptures(std::int64_t now);
    // Alt+F9: starts or stops the video capture.
    void ToggleCapture();
    void DrawScene(TGameScene& scene);
    void DrawCursor();
    void DrawOverlays(std::int64_t now);
    std::vector<TGameScene*> InputScenes() const;
    TGameScene* KeyScene() const;
    bool OnMainThread() const;

    TGraphics graphics_;
    std::unique_ptr<TGameWindow>& window_ = graphics_.window;
    const int textureHint_;
    mutable std::mutex settingsMutex_; // settings, render rectangle, frame log, screenshot notice
    TGameSettings settings_;
    TWindowRect renderRect_{0, 0, 1024, 768};
    std::string frameLog_;
    std::optional<std::array<int, 4>> pendingPlace_;
    std::optional<std::array<int, 2>> pendingMouse_; // logical point
    bool captionChanged_ = false;
    std::string screenshotName_;
    std::int64_t screenshotTick_ = 0;

    std::thread thread_;
    std::atomic<std::thread::id> mainThread_{};
    std::atomic<bool> running_{false};
    // The main thread's pass over a copy of the scene list (processing or drawing): while
    // one is under way, RemoveScene on another thread waits for it to end, so the caller
    // may destroy the scene afterwards.
    std::atomic<bool> scenePassBusy_{false};
    std::atomic<std::uint64_t> scenePassesDone_{0};
    struct TScenePass {
        TROZazo8& game;
        ~TScenePass() {
            game.scenePassBusy_ = false;
            ++game.scenePassesDone_;
        }
    };
    std::atomic<bool> loopFinished_{false};
    std::atomic<bool> threadEnded_{false};
    bool registered_ = false; // the main thread is in the thread registry
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> exitRequested_{false};
    std::atomic<bool> active_{false};
    std::atomic<bool> renderingAllowed_{false};
    std::atomic<bool> needsRedraw_{true};
    std::atomic<bool> mouseVisible_{false};
    std::atomic<bool> jpegRequested_{false};
    std::atomic<bool> rawRequested_{false};
    std::atomic<std::int32_t> bitmapRequested_{0};
    std::atomic<std::int64_t> bitmapFrame_{0}; // the frame to copy; 0: the next one

    TAsyncWorkers workers_;
    std::unique_ptr<TCapThread> capture_; // while the video capture runs (main thread only)
    std::int64_t lastCapture_ = 0;
    std::unique_ptr<TDxTextureMan> texman_;
    std::unique_ptr<TFramePainter> painter_;

    TSdlInput input_;
    TKeyStates keys_;
    std::atomic<int> mouseX_{0}, mouseY_{0};
    int previousX_ = 0, previousY_ = 0;
    bool systemCursorShown_ = true;

    mutable TMyCriticalSection section_{"RoZazo8"};
    std::array<TGameScene*, kSceneSlots> scenes_{};
    std::array<std::unique_ptr<TGameCursor>, kCursorSlots> cursors_{};
    std::int32_t drawnCursorPriority_ = 0;

    std::atomic<std::int64_t> frames_{0};
    std::atomic<double> fps_{0};
    std::int64_t fpsTick_ = 0;
    std::int64_t fpsFrames_ = 0;
    std::int64_t lastPass_ = 0;
    std::int64_t lastProcess_ = 0;
    std::int64_t lastRender_ = 0;
    std::int64_t lastPresent_ = 0;
};

// The game object Run made current (nullptr when none).
TROZazo8* Game();

// Bitmaps handed to "Engine\Cmd\MakeScreenshot" by handle; the main thread fills
// the bitmap after the next frame and signals "Engine\BitmapCaptured" with it.
THandleTable<TBitmapImage>& ScreenBitmaps();

// The first free screenshot name in the user root: "screenshots\scr01.jpg" to
// "scr99.jpg", then "scr100.jpg".
std::string NextScreenshotName();

} // namespace dm
