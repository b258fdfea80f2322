// The screenless window and the recording painter.
#include "engine/HeadlessWindow.h"

#include <cstdio>

namespace dm {
namespace {

// Formats a colour as eight upper-case hex digits, so 0xFF000000 becomes "FF000000" and recorded
// lines can be compared as fixed text.
std::string Hex(std::uint32_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

} // namespace

THeadlessWindow::THeadlessWindow(TDesktop desktop) : desktop_(desktop) {}

// The frame sizes are fixed, so PlanWindow sees a framed window as 2 pixels wider and 30 taller
// than its client area; a 1024×768 window on a 1024×768 desktop therefore becomes a popup.
void THeadlessWindow::FrameExtents(int& width, int& height) const {
    width = 2;
    height = 30;
}

void THeadlessWindow::Open(const TWindowSetup& setup) {
    setup_ = setup;
    // A device made once survives a later Open with a new setup; only Close drops it, and that is
    // what IsOpen reports.
    if (!device_) device_ = std::make_unique<TRecordingDevice>();
}

void THeadlessWindow::Close() {
    device_.reset();
}

void THeadlessWindow::SetCaption(std::string_view caption) {
    setup_.caption = caption;
}

void THeadlessWindow::Place(int x, int y, int width, int height) {
    setup_.x = x;
    setup_.y = y;
    if (width > 0 && height > 0) {
        setup_.width = width;
        setup_.height = height;
    }
}

void THeadlessWindow::ClientSize(int& width, int& height) const {
    // In full screen the client area is the whole desktop, as InitGraph asks for; otherwise it is
    // the size last given by Open or Place.
    width = setup_.fullScreen ? desktop_.width : setup_.width;
    height = setup_.fullScreen ? desktop_.height : setup_.height;
}

bool THeadlessWindow::PollEvent(SDL_Event& event) {
    // The lock lets a test thread push events while the main thread polls them, and they come out
    // in the order they were pushed.
    const std::lock_guard lock(mutex_);
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

void THeadlessWindow::PushEvent(const SDL_Event& event) {
    const std::lock_guard lock(mutex_);
    events_.push_back(event);
}

void THeadlessWindow::WarpMouse(int x, int y) {
    const std::lock_guard lock(mutex_);
    warp_ = std::array{x, y};
}

std::optional<std::array<int, 2>> THeadlessWindow::LastWarp() const {
    const std::lock_guard lock(mutex_);
    return warp_;
}

TPresentResult THeadlessWindow::Present(const TWindowRect& render) {
    // A loss set by LoseDevice lasts until ResetDevice clears it, so every Present in between
    // reports Lost and is not counted.
    if (lose_) return TPresentResult::Lost;
    lastRender_ = render;
    ++presented_;
    return TPresentResult::Ok;
}

bool THeadlessWindow::ResetDevice() {
    lose_ = false;
    ++resets_;
    return true;
}

TBitmapImage THeadlessWindow::ReadFrame() {
    // Frames read back as a blank image of the logical size, so the screenshot and capture paths
    // still run.
    return TBitmapImage(setup_.logicalWidth, setup_.logicalHeight, pfXRGB);
}

void TRecordingPainter::Clear(std::uint32_t colour) {
    Record("Clear " + Hex(colour));
}

void TRecordingPainter::FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    Record("FillRect " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
           std::to_string(y2) + " " + Hex(colour));
}

void TRecordingPainter::Rect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    Record("Rect " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
           std::to_string(y2) + " " + Hex(colour));
}

void TRecordingPainter::SetFont(int handle) {
    Record("SetFont " + std::to_string(handle));
}

void TRecordingPainter::TextOut(int x, int y, std::uint32_t colour, std::string_view text, int align) {
    Record("TextOut " + std::to_string(x) + "," + std::to_string(y) + " " + Hex(colour) + " " +
           std::to_string(align) + " " + std::string(text));
}

// All overrides record through here, and the lock lets a test read Calls from another thread while
// the painter records.
void TRecordingPainter::Record(std::string line) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
}

std::vector<std::string> TRecordingPainter::Calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

void TRecordingPainter::ClearCalls() {
    const std::lock_guard lock(mutex_);
    calls_.clear();
}

} // namespace dm
