// What the small modal windows share (message box, waiting box, smart hint,
// duel result): a UI scene whose root is a skinned window drawn from a large
// picture and sized by it, made at once so that the start-up script can place
// the controls (each window calls MakeRootNow once it is constructed); centring, the modal show and hide
// effects, a queued handler for the scene's own events, text lines spread over labels, and the Windows key
// codes the scene key events carry. Relies on EngineCls (TUIScene), stdEffects
// (window effects and the modal stack), the UI toolkit, the translation
// dictionary and the style pictures' format classes.
#pragma once

#include "engine/EngineCls.h"
#include "engine2/TextFonts.h"
#include "engine2/UIClasses.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Windows virtual-key codes of "UI\<scene>\KeyDown" events.
inline constexpr std::int32_t kVkEnter = 13;
inline constexpr std::int32_t kVkEscape = 27;
inline constexpr std::int32_t kVkSpace = 32;

// The colour skinned windows are drawn in: the picture as stored.
inline constexpr std::uint32_t kWindowColour = 0xFF808080;

class TWindowScene : public TUIScene {
public:
    // A frozen scene at z-order z with the window windowName drawn from imagePicture;
    // the scene's events ("UI\" + scene name + "\...") go to OnEvent on this thread's queue.
    TWindowScene(std::string_view sceneName, std::int32_t z, std::string_view windowName,
                 std::string_view imagePicture);
    ~TWindowScene() override;
    std::string_view ClassName() const override { return "TWindowScene"; }

    // Whether the window is shown and waits for its answer.
    bool IsOpen() const { return open_; }

protected:
    std::unique_ptr<TUIControl> MakeRoot() override;
    // One event of the scene: the part of its name after "UI\<scene>\", upper-cased.
    virtual void OnEvent(std::string_view what, std::int32_t tag) = 0;

    // Centres the window at ((1024 − width) / 2, (743 − height) / 2), then moves it to
    // (x, y) when either is not 0.
    void PlaceWindow(int x = 0, int y = 0);
    // Shows the window modally (style 2) with the window-open sound unless it is shown already; it is open
    // from now on.
    void ShowModal(std::int32_t durationMs);
    // Hides the window with an effect of that style (and the window-close sound when it was open); it is
    // closed from now on.
    void Hide(int style, std::int32_t durationMs);
    // The control of the scene's tree with that name (caller holds the "UI" section).
    template <class T>
    T* Part(std::string_view partName) const {
        return dynamic_cast<T*>(FindIn(Root(), partName));
    }
    // The screen rectangle of a control by name, when it is shown.
    std::optional<TUIRect> ShownRect(std::string_view partName) const;
    // Shows or hides a control by name.
    void ShowPart(std::string_view partName, bool visible);

private:
    static TUIControl* FindIn(TUIControl* root, std::string_view partName);

    std::string windowName_;
    std::string picture_;
    bool open_ = false;
};

// The translated text cut at "~" into at most maxLines lines.
std::vector<std::string> TextLines(std::string_view text, std::size_t maxLines);
// Puts the lines on the labels prefix + "1" .. prefix + count: label i of n lines at
// y = 25 × i − 12 × n + centreY, shown; the other labels hidden (caller holds "UI").
void SpreadLines(std::string_view prefix, int count, const std::vector<std::string>& lines, int centreY);
// Signals a window's answer event, when one was given, with tag 0.
void SignalAnswer(const std::string& event);

} // namespace dm
