// The waiting box (scene "Network"): one or two lines of text over a turning
// animation, with a Cancel button, shown modally while a network operation
// runs. Cancel hides it and signals the event its caller gave; callers that
// finish the wait themselves hide it with HideWaitingBox. Called on the control
// thread; the animation is drawn on the main thread. Relies on SmallWindow and
// the texture manager for the animation's pictures.
#pragma once

#include "screens/SmallWindow.h"

#include <array>

namespace dm {

class TDxManagedTexture;

inline constexpr std::int32_t kWaitingZOrder = 1100;
inline constexpr int kWaitingFrames = 19;
inline constexpr std::int32_t kWaitingFrameMs = 120;

class TWaitingScene : public TWindowScene {
public:
    // Makes the window "Network\WND" from "images\windows\Connection" with its labels, the
    // animation's place "NetworkMain" and "Network\Cancel", and loads the 19 pictures of
    // "Images\NetMessage\"; the box ShowWaitingBox uses from now on.
    TWaitingScene();
    ~TWaitingScene() override;
    std::string_view ClassName() const override { return "TWaitingScene"; }

    // Shows the text (at most two lines); Cancel will signal cancelEvent (none when empty).
    void ShowWaiting(std::string_view text, std::string_view cancelEvent);
    // Hides the box without an answer (style 2, 300 ms).
    void HideWaiting();

    // The animation picture (1..19) drawn at a tick count.
    static int FrameAt(std::uint32_t tick) {
        return static_cast<int>(tick / kWaitingFrameMs % kWaitingFrames) + 1;
    }

protected:
    void BuildUI(TUIControl& root) override;
    void OnEvent(std::string_view what, std::int32_t tag) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    std::string cancelEvent_;
    std::array<TDxManagedTexture*, kWaitingFrames> frames_{};
};

// The waiting box of the running game; without one they only log.
void ShowWaitingBox(std::string_view text, std::string_view cancelEvent);
void HideWaitingBox();

} // namespace dm
