// The music decoders behind music voices: tracker modules through libopenmpt and OGG
// Vorbis streams through libvorbisfile. Both decode from bytes in memory, so finding
// and reading the file stays with the caller. A looping stream loops inside the
// decoder, gaplessly: back to the start at its first end, to its loop position at
// every later end. Relies on Mixer.h for IMusicSource and the loop rule.
#pragma once

#include "audio/Mixer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace dm {

// A module or stream that cannot be decoded; the text says why.
class TAudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A tracker module (MOD, S3M, XM, IT and the other formats libopenmpt reads),
// rendered at the mixer's rate. A looping module repeats forever.
class TModuleSource : public IMusicSource {
public:
    // Throws TAudioError when the bytes are no module.
    TModuleSource(std::span<const std::uint8_t> bytes, bool loop, int rate = kMixRate);
    ~TModuleSource() override;
    TModuleSource(const TModuleSource&) = delete;
    TModuleSource& operator=(const TModuleSource&) = delete;

    int Rate() const override { return rate_; }
    std::size_t Read(std::span<float> out) override;
    void Rewind() override;

private:
    struct TModule;
    std::unique_ptr<TModule> module_;
    int rate_;
};

// An OGG Vorbis stream of one or two channels, decoded a block at a time.
class TStreamSource : public IMusicSource {
public:
    // loopPosMs is where loops after the first go on (0 = the start).
    // Throws TAudioError when the bytes are no OGG Vorbis stream.
    TStreamSource(std::vector<std::uint8_t> bytes, bool loop, int loopPosMs = 0);
    ~TStreamSource() override;
    TStreamSource(const TStreamSource&) = delete;
    TStreamSource& operator=(const TStreamSource&) = delete;

    int Rate() const override;
    std::size_t Read(std::span<float> out) override;
    // Back to the start; the count of ends starts again.
    void Rewind() override;
    // Ends of the stream reached since the last rewind.
    int EndsSeen() const { return endsSeen_; }

private:
    struct TStream;
    std::unique_ptr<TStream> stream_;
    bool loop_;
    int loopPosMs_;
    int endsSeen_ = 0;
};

} // namespace dm
