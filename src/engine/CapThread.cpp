// The capture thread and its pixel conversion. The lock guards only the hand-over;
// converting and writing happen outside it.
#include "engine/CapThread.h"

#include "foundation/MyServis.h"
#include "platform/Files.h"

#include <cstdio>
#include <filesystem>

namespace dm {
namespace {

// (v^2 + 256 v - bias) / divisor, rounded, below 0 taken as 0.
std::array<std::uint8_t, 256> Levels(int bias, int divisor) {
    std::array<std::uint8_t, 256> levels{};
    for (int v = 0; v < 256; ++v) {
        // For the 5-bit levels at v = 255: 65025 + 65280 - 1500 = 128805, and (128805 + 2075) /
        // 4150 = 31; the 6-bit levels give (130305 - 800 + 1027) / 2054 = 63; v = 0 gives 0.
        const int n = v * v + 256 * v - bias;
        // Adding half the divisor before dividing rounds to the nearest level.
        levels[static_cast<std::size_t>(v)] =
            n <= 0 ? 0 : static_cast<std::uint8_t>((n + divisor / 2) / divisor);
    }
    return levels;
}

} // namespace

const std::array<std::uint8_t, 256>& Capture5BitLevels() {
    // Built once, on first use.
    static const std::array<std::uint8_t, 256> levels = Levels(1500, 4150);
    return levels;
}

const std::array<std::uint8_t, 256>& Capture6BitLevels() {
    static const std::array<std::uint8_t, 256> levels = Levels(800, 2054);
    return levels;
}

std::vector<std::uint8_t> HalveToRgb565(const TRawImage& frame) {
    // An odd width or height loses its last column or row.
    const int width = frame.width / 2;
    const int height = frame.height / 2;
    const auto& five = Capture5BitLevels();
    const auto& six = Capture6BitLevels();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 2);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* top = frame.pixels + static_cast<std::ptrdiff_t>(2 * y) * frame.pitch;
        const std::uint8_t* bottom = top + frame.pitch;
        for (int x = 0; x < width; ++x) {
            const auto mean = [&](int channel) {
                // Each output pixel covers two 4-byte input pixels per row, so it starts at byte 8
                // x; channel 0 is blue, 1 green and 2 red.
                const int i = 8 * x + channel;
                return (top[i] + top[i + 4] + bottom[i] + bottom[i + 4]) / 4;
            };
            const std::uint16_t pixel =
                static_cast<std::uint16_t>(five[mean(2)] << 11 | six[mean(1)] << 5 | five[mean(0)]);
            // The low byte comes first.
            out[at++] = static_cast<std::uint8_t>(pixel & 0xFF);
            out[at++] = static_cast<std::uint8_t>(pixel >> 8);
        }
    }
    return out;
}

TCapThread::TCapThread(int framesMax) : framesMax_(framesMax) {
    std::filesystem::create_directories(UserPath("capture"));
    // The thread starts last, after the members it uses have been set.
    thread_ = std::thread([this] { Body(); });
}

TCapThread::~TCapThread() {
    Stop();
}

bool TCapThread::Full() const {
    const std::lock_guard lock(mutex_);
    return frames_ >= framesMax_;
}

int TCapThread::Frames() const {
    const std::lock_guard lock(mutex_);
    return frames_;
}

void TCapThread::WaitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_; });
}

void TCapThread::Hand(TBitmapImage frame) {
    {
        const std::lock_guard lock(mutex_);
        // A frame handed while another waits, or once framesMax is reached, is dropped and not
        // counted.
        if (frames_ >= framesMax_ || waiting_) return;
        frame_ = std::move(frame);
        waiting_ = true;
        // frames_ now equals this frame's number, starting at 1, so the first file is
        // frame0001.raw.
        ++frames_;
    }
    changed_.notify_all();
}

void TCapThread::Stop() {
    {
        std::unique_lock lock(mutex_);
        // A frame already handed over is written before the thread stops.
        changed_.wait(lock, [this] { return !waiting_; });
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void TCapThread::Body() {
    // The thread unregisters only when its registration succeeded.
    bool registered = true;
    try {
        ThreadRegister("CapThread");
    } catch (const std::exception& e) {
        registered = false;
        LogWrite(std::string("Capture: not in the thread registry - ") + e.what());
    }
    for (;;) {
        TBitmapImage frame;
        int number = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return waiting_ || stop_; });
            // Leaves only when stopped with nothing waiting; a waiting frame is still taken after
            // stop.
            if (!waiting_) break;
            frame = std::move(frame_);
            // Hand refuses new frames while waiting_ is set, so frames_ still holds this frame's
            // number.
            number = frames_;
        }
        // A failed write is logged, and the thread goes on to the next frame.
        try {
            char name[32];
            std::snprintf(name, sizeof name, "capture\\frame%04d.raw", number);
            WriteFileAtomic(UserPath(name), HalveToRgb565(frame.Raw()));
        } catch (const std::exception& e) {
            LogWrite(std::string("Capture failed: ") + e.what());
        }
        {
            const std::lock_guard lock(mutex_);
            // Cleared only after the write, so WaitIdle and Stop return once the file is written.
            waiting_ = false;
        }
        changed_.notify_all();
    }
    if (registered) ThreadUnregister();
}

} // namespace dm
