// The developer's video capture: the main thread hands over every second
// presented frame (read back from our own frame, never the desktop) and the
// capture thread halves it, turns it into 16-bit RGB565 and writes it to
// "capture\frameNNNN.raw" under the user root, one file per frame. Recording
// ends after 2000 frames; later frames are neither recorded nor waited for.
// Relies on engine2/ImageFormats, platform/Files and foundation (log, registry).
#pragma once

#include "engine2/ImageFormats.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace dm {

inline constexpr int kCaptureFramesMax = 2000;
// The shortest time between two frames of the capture.
inline constexpr std::int64_t kCaptureIntervalMs = 35;

// The 5- and 6-bit levels of an 8-bit channel, as the capture converts it.
const std::array<std::uint8_t, 256>& Capture5BitLevels();
const std::array<std::uint8_t, 256>& Capture6BitLevels();
// A 32-bit BGRX frame halved (each 2 x 2 block averaged) into little-endian RGB565 rows.
std::vector<std::uint8_t> HalveToRgb565(const TRawImage& frame);

class TCapThread {
public:
    // Creates the "capture" folder and starts the thread, which records at most framesMax frames.
    explicit TCapThread(int framesMax = kCaptureFramesMax);
    // Stop.
    ~TCapThread();
    TCapThread(const TCapThread&) = delete;
    TCapThread& operator=(const TCapThread&) = delete;

    // Whether every frame the capture takes has been recorded.
    bool Full() const;
    // Waits until the thread has written the frame it was given.
    void WaitIdle();
    // Hands over a frame (call WaitIdle first).
    void Hand(TBitmapImage frame);
    // Frames recorded or being recorded.
    int Frames() const;
    // Waits until the thread is idle and ends it.
    void Stop();

private:
    void Body();

    const int framesMax_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TBitmapImage frame_;
    bool waiting_ = false; // a frame waits to be written
    bool stop_ = false;
    int frames_ = 0;
    std::thread thread_;
};

} // namespace dm
