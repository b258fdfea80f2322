// The scene effects: a transition that fades a new screen in over the old one,
// and window effects that show, show modally or hide a UI scene's window with
// one of 11 animations while keeping the stack of modal windows in order and
// fading the global shadow below them. Both render the scene into a texture
// first; without a render-target texture they finish at once, and the status
// changes still happen. Also the UI dump written for the developer. Effects are
// created on the control thread and drawn on the main thread. Relies on
// EngineCls, the UI toolkit (modal state under the "UI" section), the painter
// and texture manager, EventMan and the console store.
#pragma once

#include "engine/EngineCls.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dm {

class TDxManagedTexture;
class TUIScene;

// Fades newScene in over oldScene.
class TTransitionEffect : public TSceneEffect {
public:
    // Attaches a transition to newScene (replacing an effect already there), activates it and
    // puts it above oldScene. The old scene stays drawn below until the effect is done.
    static TTransitionEffect& Start(TGameScene& newScene, std::int32_t durationMs, TGameScene& oldScene);
    TTransitionEffect(TGameScene& newScene, std::int32_t durationMs, TGameScene& oldScene);
    ~TTransitionEffect() override;
    void Draw() override;

    std::int32_t lastDrawTimer = 0; // the timer at the last draw
    bool initialised = false;
    bool skip = false; // draw nothing, finish at once

private:
    void Finish();

    std::int32_t oldScene_; // its handle: the old scene may be gone by the time this draws
    TDxManagedTexture* texture_ = nullptr;
};

// Window effect kinds.
enum TWindowEffectKind : std::uint8_t { wkShow = 0, wkShowModal = 1, wkHide = 2 };

// Shows, shows modally or hides a UI scene's root with an animation.
class TShowWindowEffect : public TSceneEffect {
public:
    // Attaches the effect (replacing one already there), changes the scene's status and the
    // modal stack at once, and fades the global shadow; style 1 to 11 chooses the animation.
    static TShowWindowEffect& Start(TUIScene& scene, int style, TWindowEffectKind kind,
                                    std::int32_t durationMs);
    TShowWindowEffect(TUIScene& scene, int style, TWindowEffectKind kind, std::int32_t durationMs);
    ~TShowWindowEffect() override;
    void Draw() override;
    bool CarriesShadow() const override { return kind == wkHide; }

    const TWindowEffectKind kind;
    int style;
    int savedX = 0, savedY = 0, savedWidth = 0, savedHeight = 0; // the root's place
    bool initialised = false;
    bool skip = false;
    std::uint32_t startShade; // the scene's shade colour at the start

private:
    void DrawFrame(int f);
    void Finish();

    TUIScene& scene_;
    std::string rootName_;
    TDxManagedTexture* texture_ = nullptr;
};

// The name of a window effect kind ("Show", "ShowModal", "Hide").
std::string_view WindowEffectKindName(TWindowEffectKind kind);

// Where a window effect of a style draws its picture at fade f (0..255) for the root at x, y
// of width w and height h: the rectangle (right and bottom exclusive) and the colour.
struct TWindowFrame {
    double left = 0, top = 0, right = 0, bottom = 0;
    std::uint32_t colour = 0;
};
TWindowFrame WindowEffectFrame(int style, int f, int x, int y, int w, int h);

// The whole modal stack, bottom first, as the log shows it:
// "ModalStack: A > B > (current) #2".
std::string ModalStackText();

// Registers the direct handler of "UI\SetGlobalShadow"; Unregister removes it.
void RegisterSceneEvents();
void UnregisterSceneEvents();

// The UI dump: the modal, focused and dragged controls, then every tree.
std::string DumpUIText();
// Writes DumpUIText() to "UIdata.log" in the user folder.
void DumpUI();

} // namespace dm
