// The sound thread: it starts, handles events signalled from other threads and
// stops cleanly; a failed output leaves the game silent with one console line;
// an output that never answers does not hold up the start past its time limit.
#include "audio/Sound.h"
#include "audio/SoundFixtures.h"
#include "foundation/Console.h"
#include "foundation/ControlFiles2.h"
#include "foundation/EventMan.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace dm {
namespace {

using namespace test;
using namespace std::chrono_literals;

class SoundThread : public testing::Test {
protected:
    void SetUp() override {
        ConsoleReset();
        EventReset();
        WriteSoundFiles("$Section SoundEvents\n  DC \"dc.wav,VOL=100\"\n$EndOfSection\n"
                        "$Section Music\n  $Section A\n    file \"a.ogg\"\n  $EndOfSection\n$EndOfSection\n");
    }
    void TearDown() override {
        SoundStop();
        CtlFreeAll();
        EventReset();
    }
    // The console lines so far.
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (std::uint32_t n = 1; n <= ConsoleTotal(); ++n) lines.push_back(ConsoleLine(n).text);
        return lines;
    }
};

// Waits (real time, bounded) until done() holds.
template <class F>
bool WaitFor(F done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

// Hands the sound thread an output the test keeps a hold of.
class TSharedOutput : public IAudioOutput {
public:
    explicit TSharedOutput(std::shared_ptr<TNullAudioOutput> target) : target_(std::move(target)) {}
    void Open(int rate, TAudioRender render) override { target_->Open(rate, std::move(render)); }
    void Start() override { target_->Start(); }
    void Close() override { target_->Close(); }

private:
    std::shared_ptr<TNullAudioOutput> target_;
};

TEST_F(SoundThread, StartsPlaysWhatIsSignalledAndStopsCleanly) {
    const auto output = std::make_shared<TNullAudioOutput>();
    TNullAudioOutput& pulled = *output;
    ASSERT_TRUE(SoundStart(std::make_unique<TSharedOutput>(output)));
    EXPECT_EQ(SoundStatus(), TSoundStatus::Ready);
    EventSignal("Sound\\Play\\DC", 0);
    // The sound thread handles it within a pass or two.
    EXPECT_TRUE(WaitFor([&] { return pulled.Pull(10)[10] == kDcLevel; }));
    SoundStop();
    EXPECT_EQ(SoundStatus(), TSoundStatus::NotStarted);
    EXPECT_EQ(Rms(pulled.Pull(100)), 0.0); // the output is closed
    EXPECT_TRUE(Lines().empty());
    // Events after the stop reach nobody, and a new start works.
    EventSignal("Sound\\Play\\DC", 0);
    ASSERT_TRUE(SoundStart(std::make_unique<TNullAudioOutput>()));
}

// An output with no device behind it.
class TNoDevice : public TNullAudioOutput {
public:
    void Open(int, TAudioRender) override { throw TAudioOutputError("no audio device"); }
};

TEST_F(SoundThread, NoDeviceRunsSilentWithOneLine) {
    EXPECT_FALSE(SoundStart(std::make_unique<TNoDevice>()));
    EXPECT_EQ(SoundStatus(), TSoundStatus::Failed);
    EventSignal("Sound\\Play\\DC", 0);
    EventSignal("Sound\\PlayMusic\\A", 0);
    SoundStop();
    EXPECT_EQ(Lines(), std::vector<std::string>{"SOUND: IMX initialization failed - no audio device"});
}

TEST_F(SoundThread, SdlOutputStartsOnTheDummyDriverAndFailsWithoutADriver) {
    ASSERT_TRUE(SoundStart(MakeSdlAudioOutput()));
    EventSignal("Sound\\PlayMusic\\A", 0);
    SoundStop();
    EXPECT_TRUE(Lines().empty());

    const std::string driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(SoundStart(MakeSdlAudioOutput()));
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    SoundStop();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("SOUND: IMX initialization failed - ")) << lines[0];
}

// An output whose opening hangs until the test lets it go.
class THangingOutput : public TNullAudioOutput {
public:
    struct TGate {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        bool closed = false;
    };
    explicit THangingOutput(std::shared_ptr<TGate> gate) : gate_(std::move(gate)) {}
    void Open(int rate, TAudioRender render) override {
        std::unique_lock hold(gate_->lock);
        gate_->changed.wait(hold, [this] { return gate_->open; });
        TNullAudioOutput::Open(rate, std::move(render));
    }
    void Close() override {
        TNullAudioOutput::Close();
        const std::lock_guard hold(gate_->lock);
        gate_->closed = true;
    }

private:
    std::shared_ptr<TGate> gate_;
};

TEST_F(SoundThread, AStartThatDoesNotAnswerInTimeLeavesTheGameSilent) {
    const auto gate = std::make_shared<THangingOutput::TGate>();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(SoundStart(std::make_unique<THangingOutput>(gate), 300));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_EQ(SoundStatus(), TSoundStatus::TimedOut);
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "SOUND: the sound system did not answer in 300 ms; the game runs silent"});

    // When the output answers at last, the thread closes it and ends without playing.
    {
        const std::lock_guard hold(gate->lock);
        gate->open = true;
    }
    gate->changed.notify_all();
    EXPECT_TRUE(WaitFor([] { return SoundStatus() == TSoundStatus::Ended; }));
    EXPECT_TRUE([&] {
        const std::lock_guard hold(gate->lock);
        return gate->closed;
    }());
    SoundStop();
    EXPECT_EQ(SoundStatus(), TSoundStatus::NotStarted);
    EXPECT_EQ(Lines().size(), 1u);
}

} // namespace
} // namespace dm
