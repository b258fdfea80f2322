// Scenes as the game object sees them: what it processes at the scene's own
// frequency, draws in z-order, hands window input to, and the effects that draw
// a scene in its place while they run. Screens derive their scenes from
// TGameScene. A scene stands in event tags by its handle (SceneFromTag), never by
// its address. Relies on foundation/Handles.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dm {

class TGameScene;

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

    // Attaches an effect, replacing one already attached; nullptr detaches.
    void SetEffect(std::unique_ptr<TSceneEffect> effect);
    TSceneEffect* Effect() const { return effect_.get(); }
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

} // namespace dm
