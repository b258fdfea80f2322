// The small windows as the game draws them, over the combat screen's drifting
// background under the modal shadow, compared with their reference pictures:
// a question box, the waiting box, a smart hint naming a card and the duel result.
#include "SmallWindowsSupport.h"

namespace dm::test {
namespace {

constexpr const char* kGoldenFolder = "tests/screens/golden";

// The window's rectangle grown by a margin, for a picture of it with its surroundings.
TArgbPicture Around(const TArgbPicture& frame, const TUIRect& r, int margin) {
    return Crop(frame, r.left - margin, r.top - margin, r.right - r.left + 2 * margin,
                r.bottom - r.top + 2 * margin);
}

TEST_F(SmallWindows, PicturesOfTheWindows) {
    struct TCase {
        const char* golden;
        const char* window;
        std::function<void(SmallWindows&)> open;
    };
    const TCase cases[] = {
        {"smallwin_question", "MESSAGE\\WND",
         [](SmallWindows&) {
             ShowQuestionBox("^Do you really want to surrender?^~^The duel counts as lost.^", "", "");
         }},
        {"smallwin_waiting", "Network\\WND",
         [](SmallWindows&) { ShowWaitingBox("^Searching for games^~^on the local network...^", ""); }},
        {"smallwin_hint", "SMARTHINT\\WND",
         [](SmallWindows& t) {
             ShowHint(kHintSummon, 1, "");
             EXPECT_EQ(t.hint_->Lines().size(), 7u);
         }},
        {"smallwin_result", "COMBATRESULT\\WND",
         [](SmallWindows& t) {
             t.result_->Open(TDuelResult{"^Player^", false, "", "Combat\\NewDuel", {}, {}}); // with a rematch
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.golden);
        c.open(*this);
        RunEffects();
        // the waiting animation at its sixth picture, whatever time the effects took
        constexpr std::uint32_t kRound = kWaitingFrameMs * kWaitingFrames;
        Pass((kRound - ClockTick32() % kRound) % kRound + 5 * kWaitingFrameMs);
        EXPECT_EQ(CompareWithGolden(c.golden, Around(Frame(), Rect(c.window), 24), 2, kGoldenFolder), "");
        for (TGameScene* s : Scenes())
            if (auto* w = dynamic_cast<TWindowScene*>(s); w != nullptr && w->status == ssActive)
                TShowWindowEffect::Start(*w, 2, wkHide, 100);
        RunEffects();
    }
}

} // namespace
} // namespace dm::test
