// A game window without a screen: the recording device stands in for the
// OpenGL one, events come from a queue that tests fill, and frames read back
// black. With TRecordingPainter it lets the whole game object run in tests and
// on machines without a display. Relies on GameWindow and engine2/RecordingDevice.
#pragma once

#include "engine/GameWindow.h"
#include "engine2/RecordingDevice.h"

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dm {

class THeadlessWindow : public TGameWindow {
public:
    explicit THeadlessWindow(TDesktop desktop = {1280, 1024, 32});

    TDesktop Desktop() const override { return desktop_; }
    void FrameExtents(int& width, int& height) const override;
    void Open(const TWindowSetup& setup) override;
    void Close() override;
    void SetCaption(std::string_view caption) override;
    void Place(int x, int y, int width, int height) override;
    void ClientSize(int& width, int& height) const override;
    bool PollEvent(SDL_Event& event) override;
    TRenderDevice* Device() override { return device_.get(); }
    void BeginFrame() override {}
    TPresentResult Present(const TWindowRect& render) override;
    bool ResetDevice() override;
    TBitmapImage ReadFrame() override;
    void ShowSystemCursor(bool) override {}
    void CaptureMouse(bool capture) override { captured_ = capture; }
    void WarpMouse(int x, int y) override;

    // Queues an event for PollEvent (any thread).
    void PushEvent(const SDL_Event& event);
    // Makes the next Present report a lost device.
    void LoseDevice() { lose_ = true; }
    // What the game object last asked for.
    const TWindowSetup& Setup() const { return setup_; }
    std::string Caption() const { return setup_.caption; }
    bool IsOpen() const { return device_ != nullptr; }
    bool Captured() const { return captured_; }
    int Presented() const { return presented_; }
    int Resets() const { return resets_; }
    TWindowRect LastRender() const { return lastRender_; }
    // Where the mouse pointer was last put, client coordinates (none before the first time).
    std::optional<std::array<int, 2>> LastWarp() const;

private:
    TDesktop desktop_;
    TWindowSetup setup_;
    std::unique_ptr<TRecordingDevice> device_;
    mutable std::mutex mutex_;
    std::deque<SDL_Event> events_;
    TWindowRect lastRender_;
    int presented_ = 0;
    int resets_ = 0;
    bool lose_ = false;
    bool captured_ = false;
    std::optional<std::array<int, 2>> warp_;
};

// A painter that draws nothing and records each call as a line of text.
class TRecordingPainter : public TFramePainter {
public:
    void BeginPaint() override { Record("BeginPaint"); }
    void EndPaint() override { Record("EndPaint"); }
    void Clear(std::uint32_t colour) override;
    void FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) override;
    void Rect(int x1, int y1, int x2, int y2, std::uint32_t colour) override;
    void SetFont(int handle) override;
    void TextOut(int x, int y, std::uint32_t colour, std::string_view text, int align) override;
    void Restore() override { Record("Restore"); }

    // Records a line of a test's own (scenes drawing through the painter).
    void Record(std::string line);
    std::vector<std::string> Calls() const;
    void ClearCalls();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

} // namespace dm
