// Scenes as the game object sees them: what it processes at the scene's own
// frequency, draws in z-order, hands window input to, and the effects that draw
// a scene in its place while they run. Screens derive their scenes from
// TUIScene: a named scene with an optional background picture and a root UI
// control that holds its windows, kept in step with the scene's status; it also
// holds the global shadow that darkens what lies below modal windows. A scene
// stands in event tags by its handle (SceneFromTag), never by its address.
// Relies on foundation/Handles.h, the UI toolkit (UIClasses, UIrender) and the
// image manager.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dm {

class TDXPainter8;
class TGameScene;
class TUIControl;

// Scene status: frozen scenes are neither processed nor drawn, background ones
// only processed, active ones processed and drawn.
enum : std::uint8_t { ssFrozen = 0, ssBackground = 1, ssActive = 2 };

// Something that draws a scene in its place for a while (transitions, windows
// appearing). Owned by its scene; the game object frees it once it is done.
class TSceneEffect {
public:
    TSceneEffect(TGameScene& scene, std::int32_t durationMs) : duration(durationMs), scene_(scene) {}
    virtual ~TSceneEffect() = default;
    // Draws the scene (called between frames' paint passes, instead of the scene's render).
    virtual void Draw() = 0;
    // Whether the scene draws the global shadow below itself while this effect runs
    // (a window fading out after the last modal one).
    virtual bool CarriesShadow() const { return false; }

    TGameScene& Scene() const { return scene_; }

    std::int32_t timer = 0; // milliseconds since the effect started
    std::int32_t duration = 0;
    bool done = false;

private:
    TGameScene& scene_;
};

class TGameScene {
public:
    TGameScene();
    virtual ~TGameScene();
    TGameScene(const TGameScene&) = delete;
    TGameScene& operator=(const TGameScene&) = delete;

    // Stores the status; activated follows it.
    virtual void SetStatus(std::uint8_t status);
    // Lets the scene change; returns whether it needs a new frame.
    virtual bool ProcessScene() = 0;
    // Draws the scene inside a paint pass.
    virtual void RenderScene() = 0;
    // The key buffer: character messages (code + 256 × scan code) for the scene's own processing.
    virtual bool KeyPressed() const;
    virtual std::uint16_t ReadKey();
    virtual void WriteKey(std::uint16_t value);
    virtual void ClearKeyBuffer();
    // Called after the video settings were applied.
    virtual void RestoreScene() {}
    // Window input for input scenes, in logical screen coordinates; button 1 left, 2 right, 3 middle.
    virtual void SceneMouseMove(int /*x*/, int /*y*/) {}
    virtual void SceneMouseButton(int /*button*/, bool /*down*/) {}
    virtual void SceneMouseWheel(int /*delta*/) {}

    // Whether the scene takes window input now (UI scenes: active with an enabled root).
    virtual bool IsInputScene() const { return false; }
    // Whether an input scene takes key-down and wheel messages (no modal window elsewhere).
    virtual bool TakesKeys() const { return true; }
    // The name used in event names ("UI\" + name + "\KeyDown"); empty for plain scenes.
    virtual std::string SceneName() const { return {}; }
    // The class name used in error messages.
    virtual std::string_view ClassName() const { return "TGameScene"; }

    // Attaches an effect, replacing one already attached; nullptr detaches. A detached
    // effect waits for FreeDetachedEffects, as its textures belong to the main thread.
    void SetEffect(std::unique_ptr<TSceneEffect> effect);
    TSceneEffect* Effect() const;
    // Detaches effect when it is still the scene's own: another thread may have put a new
    // effect in its place since it was read, which must then run on. False in that case.
    bool ClearEffect(const TSceneEffect* effect);
    // The scene's handle for event tags.
    std::int32_t Handle() const { return handle_; }

    std::uint8_t status = ssFrozen;
    bool activated = false;
    bool transparent = false;
    std::int32_t frequency = 75; // process calls per second; 0 or less: once per loop pass
    std::int32_t zOrder = 0;
    std::uint32_t shadeColour = 0;
    std::int32_t backlogMs = 0; // processing time owed (game object)

private:
    std::unique_ptr<TSceneEffect> effect_;
    std::array<std::uint16_t, 64> keys_{};
    int keyRead_ = 0;
    int keyWrite_ = 0;
    std::int32_t handle_ = 0;
};

// The scene a tag stands for, or nullptr when no live scene has that handle.
TGameScene* SceneFromTag(std::int32_t tag);
// Frees the effects detached from their scenes (the main thread, once per frame and at shutdown).
void FreeDetachedEffects();

// A UI scene: its root control is visible and enabled exactly while the scene is
// active. Screens derive from it and build their controls below Root().
class TUIScene : public TGameScene {
public:
    // With an image name (at most 63 characters) the picture is loaded and the root
    // made now, hidden and disabled; without one the scene is transparent and gets
    // its root when first activated.
    TUIScene(std::string_view sceneName, std::uint8_t flag, std::string_view imageName = {});
    ~TUIScene() override;

    // As the base; logs the change, makes the root when missing and shows it while active.
    void SetStatus(std::uint8_t status) override;
    // Runs the toolkit's upkeep, timers and hints; always true (an active UI scene redraws every pass).
    bool ProcessScene() override;
    // Draws the global shadow (when this scene owns it), the background and the UI tree.
    void RenderScene() override;
    bool IsInputScene() const override;
    // False while a modal window of another scene holds the input.
    bool TakesKeys() const override;
    std::string SceneName() const override { return name_; }
    std::string_view ClassName() const override { return "TUIScene"; }

    const std::string& Name() const { return name_; }
    // The root control, nullptr before the scene first had one or once it was destroyed
    // (valid while the caller holds the "UI" section).
    TUIControl* Root() const;
    int BackgroundImage() const { return background_; }
    // Fills the screen with the global shadow when this scene lies right above it: its root
    // is the modal one, or it fades out after the last modal window.
    void DrawShadow(TDXPainter8& painter);

    std::uint8_t flag;                  // kept for the screens
    std::int64_t lastRenderMs = 0;      // when the scene was last drawn
    std::int32_t sinceLastRenderMs = 0; // milliseconds between the last two renders
    bool offscreen = false;             // drawn into an effect's texture: no global shadow

protected:
    // Makes the root control, named like the scene (a plain control over the screen unless overridden).
    virtual std::unique_ptr<TUIControl> MakeRoot();
    // Fills a root just added to the toolkit's trees (nothing unless overridden).
    virtual void BuildUI(TUIControl& /*root*/) {}
    // Draws the scene's own picture over its UI tree (nothing unless overridden).
    virtual void RenderAfterUI(TDXPainter8& /*painter*/) {}
    // Makes the root now, hidden and disabled, so that a script can place its controls
    // before the scene is first shown.
    void MakeRootNow();

private:
    void EnsureRoot();

    std::string name_;
    int background_ = 0;
    TUIControl* root_ = nullptr;
};

// The global shadow: a darkening level 0..255 fading from a start level to a
// target level, drawn below modal windows. All of it under the "UI" section.
struct TGlobalShadow {
    int level = 0;
    int startLevel = 0;
    int targetLevel = 0;
    std::int64_t startTick = 0;
    std::int32_t durationMs = 0;
};
// The shadow's state (under a TUIGuard).
TGlobalShadow& GlobalShadow();
// "UI\SetGlobalShadow": tag = duration in ms × 256 + target level; the fade starts now from the current
// level.
void SetGlobalShadow(std::int32_t tag);
// Moves the level along its fade for the time now.
void UpdateGlobalShadow(std::int64_t nowMs);
// The colour the shadow fills the screen with at a level (black, half the level as alpha).
std::uint32_t ShadowColour(int level);

// The painter scenes and effects draw with (set by the game object once its painter exists; nullptr before).
TDXPainter8* ScenePainter();
void SetScenePainter(TDXPainter8* painter);

} // namespace dm
