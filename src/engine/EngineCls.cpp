// Scene base: status, key ring, effects and the handle table behind scene tags;
// UI scenes and the global shadow.
#include "engine/EngineCls.h"

#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/UIrender.h"
#include "foundation/EventMan.h"
#include "foundation/Handles.h"
#include "foundation/MyServis.h"
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace dm {
namespace {

// Built on first use. Each scene adds itself in its constructor and leaves in its destructor, and
// SceneFromTag looks scenes up here.
THandleTable<TGameScene>& Scenes() {
    static THandleTable<TGameScene> table;
    return table;
}

} // namespace

TGameScene::TGameScene() {
    // The table does not own scenes: the shared pointer's deleter does nothing.
    handle_ = Scenes().Add(std::shared_ptr<TGameScene>(this, [](TGameScene*) {}));
}

TGameScene::~TGameScene() {
    // Once the handle is taken, a tag naming the scene being destroyed finds nothing.
    Scenes().Take(handle_);
}

void TGameScene::SetStatus(std::uint8_t value) {
    status = value;
    // Only ssActive sets activated; any other value clears it.
    activated = value == ssActive;
}

bool TGameScene::KeyPressed() const {
    // Equal indices mean the ring is empty.
    return keyRead_ != keyWrite_;
}

std::uint16_t TGameScene::ReadKey() {
    // An empty ring reads as 0.
    if (keyRead_ == keyWrite_) return 0;
    const std::uint16_t value = keys_[keyRead_];
    keyRead_ = (keyRead_ + 1) % static_cast<int>(keys_.size());
    return value;
}

void TGameScene::WriteKey(std::uint16_t value) {
    keys_[keyWrite_] = value;
    keyWrite_ = (keyWrite_ + 1) % static_cast<int>(keys_.size());
    // When the write index catches up with the read index, the oldest key is dropped. The 64
    // entries therefore hold at most 63 unread keys: with 63 waiting, writing one more loses the
    // first.
    if (keyWrite_ == keyRead_) keyRead_ = (keyRead_ + 1) % static_cast<int>(keys_.size());
}

void TGameScene::ClearKeyBuffer() {
    // Only the indices are reset. Old entries are never read, because read equals write.
    keyRead_ = keyWrite_ = 0;
}

namespace {
std::mutex detachedMutex;
std::vector<std::unique_ptr<TSceneEffect>> detachedEffects;
// Guards every scene's effect pointer: screens start effects on the control thread while
// the main thread runs and ends them.
std::mutex effectMutex;
} // namespace

// The swap happens under effectMutex, but the old effect is not destroyed here. It goes to the
// detached list, so its destructor runs wherever FreeDetachedEffects is called.
void TGameScene::SetEffect(std::unique_ptr<TSceneEffect> effect) {
    std::unique_ptr<TSceneEffect> old;
    {
        const std::lock_guard lock(effectMutex);
        old = std::exchange(effect_, std::move(effect));
    }
    if (!old) return;
    const std::lock_guard lock(detachedMutex);
    detachedEffects.push_back(std::move(old));
}

TSceneEffect* TGameScene::Effect() const {
    const std::lock_guard lock(effectMutex);
    // The pointer stays usable after the lock is left, because a replaced effect is destroyed only
    // in FreeDetachedEffects.
    return effect_.get();
}

bool TGameScene::ClearEffect(const TSceneEffect* effect) {
    std::unique_ptr<TSceneEffect> old;
    {
        const std::lock_guard lock(effectMutex);
        // Compares addresses only, so a caller holding a pointer read before another thread's
        // SetEffect leaves the newer effect in place.
        if (effect_.get() != effect) return false;
        old = std::move(effect_);
    }
    const std::lock_guard lock(detachedMutex);
    detachedEffects.push_back(std::move(old));
    return true;
}

void FreeDetachedEffects() {
    std::vector<std::unique_ptr<TSceneEffect>> gone;
    {
        const std::lock_guard lock(detachedMutex);
        // The list is taken under the lock. The effects are destroyed when gone goes out of scope,
        // after the lock is released, so other threads can keep detaching while the destructors
        // run.
        gone.swap(detachedEffects);
    }
}

TGameScene* SceneFromTag(std::int32_t tag) {
    // The table's pointer does not keep the scene alive, so the result is good only as long as the
    // scene is.
    return Scenes().Find(tag).get();
}

// ---------------------------------------------------------------------------
// Global shadow and the scenes' painter

namespace {

constexpr std::size_t kMaxImageName = 63;
constexpr int kSceneLogGroup = 5;

std::atomic<TDXPainter8*> scenePainter{nullptr};
// -1 means no pass has run yet.
std::int64_t lastUpkeepMs = -1; // under the UI section: the toolkit's per-frame work runs once per pass

std::string_view StatusName(std::uint8_t status) {
    // Any value other than the two named ones prints as active.
    switch (status) {
    case ssFrozen:
        return "frozen";
    case ssBackground:
        return "background";
    default:
        return "active";
    }
}

std::string MessageText(const std::exception& e) {
    const auto* own = dynamic_cast<const TBaseException*>(&e);
    return own != nullptr ? own->Text() : std::string(e.what());
}

// Whether root is still one of the toolkit's trees (a console command may have destroyed it).
bool IsLiveRoot(const TUIControl* root) {
    // Compares addresses with the toolkit's current roots, so a root destroyed elsewhere is
    // noticed before it is dereferenced.
    const auto& roots = UI().roots;
    return root != nullptr &&
           std::any_of(roots.begin(), roots.end(), [&](const auto& r) { return r.get() == root; });
}

} // namespace

TGlobalShadow& GlobalShadow() {
    static TGlobalShadow shadow;
    return shadow;
}

void SetGlobalShadow(std::int32_t tag) {
    TUIGuard guard;
    TGlobalShadow& s = GlobalShadow();
    // Starting from the current level rather than the old start lets a new fade take over mid-fade
    // without a jump.
    s.startLevel = s.level;
    // For example, tag 76928 = 300 × 256 + 128 gives target 128, reached in 300 ms.
    s.targetLevel = tag & 0xFF;
    s.durationMs = tag >> 8;
    s.startTick = ClockNowMs();
}

void UpdateGlobalShadow(std::int64_t nowMs) {
    TUIGuard guard;
    TGlobalShadow& s = GlobalShadow();
    // Nothing moves once the target is reached, or while the start tick has not yet passed.
    if (s.level == s.targetLevel || s.startTick >= nowMs) return;
    const double t =
        s.durationMs <= 0 ? 1.0 : std::min(1.0, static_cast<double>(nowMs - s.startTick) / s.durationMs);
    // A linear blend: from 0 towards 128, at 150 ms into a 300 ms fade t is 0.5, giving level 64.
    s.level = static_cast<int>(std::lround((1.0 - t) * s.startLevel + t * s.targetLevel));
}

std::uint32_t ShadowColour(int level) {
    // The level is clamped to 0..255, halved and put in the top byte with zero colour channels:
    // 255 gives 0x7F000000, and 100 gives 0x32000000.
    return static_cast<std::uint32_t>(std::clamp(level, 0, 255) / 2) << 24;
}

TDXPainter8* ScenePainter() {
    return scenePainter;
}

void SetScenePainter(TDXPainter8* painter) {
    scenePainter = painter;
}

// ---------------------------------------------------------------------------
// UI scenes

TUIScene::TUIScene(std::string_view sceneName, std::uint8_t sceneFlag, std::string_view imageName)
    : flag(sceneFlag), name_(sceneName) {
    // A scene without a picture gets no root until SetStatus activates it.
    if (imageName.empty()) {
        transparent = true;
        return;
    }
    if (imageName.size() > kMaxImageName) throw EError("Image name too long: " + std::string(imageName));
    background_ = ImageManager().GetImageHandle(imageName);
    // Called from the constructor, where C++ sends virtual calls to the class being built, so
    // MakeRoot and BuildUI run as TUIScene's own versions here.
    MakeRootNow();
}

void TUIScene::MakeRootNow() {
    EnsureRoot();
    TUIGuard guard;
    // Visibility follows activated. From the constructor the scene is still frozen, so the root
    // starts hidden and disabled.
    root_->visible = root_->enabled = activated;
}

TUIScene::~TUIScene() {
    TUIGuard guard;
    // Only a root still in the toolkit's trees is destroyed, so one already destroyed elsewhere is
    // not destroyed again.
    if (IsLiveRoot(root_)) UIDestroy(root_);
}

std::unique_ptr<TUIControl> TUIScene::MakeRoot() {
    TUIGuard guard;
    auto root = std::make_unique<TUIControl>(0, 0, UI().screenWidth, UI().screenHeight);
    root->name = name_;
    root->transpMode = tmTransparent;
    return root;
}

TUIControl* TUIScene::Root() const {
    TUIGuard guard;
    return IsLiveRoot(root_) ? root_ : nullptr;
}

void TUIScene::EnsureRoot() {
    TUIGuard guard;
    if (IsLiveRoot(root_)) return;
    std::unique_ptr<TUIControl> root = MakeRoot();
    // The address is kept before ownership passes to the toolkit through UIAttach; the scene never
    // owns its root.
    root_ = root.get();
    UIAttach(std::move(root), nullptr);
    root_->order = zOrder;
    // Also runs when an earlier root was destroyed, so the root comes back, rebuilt by BuildUI,
    // the next time the scene needs it.
    BuildUI(*root_);
}

void TUIScene::SetStatus(std::uint8_t value) {
    TGameScene::SetStatus(value);
    LogDebug("Scene " + name_ + " status changed to " + std::string(StatusName(value)), kSceneLogGroup);
    // Only activation creates a missing root; moving to background or frozen just hides an
    // existing one.
    if (activated) EnsureRoot();
    TUIGuard guard;
    if (!IsLiveRoot(root_)) return;
    root_->visible = root_->enabled = activated;
    // Focus is given only when the root is a TUIWindow.
    if (activated && dynamic_cast<TUIWindow*>(root_) != nullptr) root_->SetFocus();
}

bool TUIScene::ProcessScene() {
    EventSignal("Scenes\\ProcessScene\\" + name_, 0);
    TUIGuard guard;
    const std::int64_t now = ClockNowMs();
    // Every active UI scene runs this; the shared tick hands each pass's time out once.
    if (lastUpkeepMs < 0 || lastUpkeepMs > now) lastUpkeepMs = now;
    const std::int64_t previous = lastUpkeepMs;
    lastUpkeepMs = now;
    UIFrameUpkeep();
    // Every active UI scene shares lastUpkeepMs, so the first one in a pass moves timers on by the
    // time since the last pass and the rest by 0. With last 1000 and now 1016 the first gets 16; a
    // second scene in the same millisecond gets 0.
    UIProcessTimers(now - previous);
    UIProcessHints(previous, now);
    return true;
}

void TUIScene::DrawShadow(TDXPainter8& painter) {
    int level = 0;
    {
        TUIGuard guard;
        UpdateGlobalShadow(ClockNowMs());
        TUIControl* modal = UI().modal;
        // With a modal window open, the scene whose root holds it draws the shadow. Otherwise only
        // a scene whose current effect carries the shadow draws it.
        const bool owner = modal != nullptr ? IsLiveRoot(root_) && modal->GetRoot() == root_
                                            : Effect() != nullptr && Effect()->CarriesShadow();
        if (owner) level = GlobalShadow().level;
    }
    // Only the level is read under the UI section; the fill happens outside it.
    if (level == 0) return;
    const TRectI screen = painter.ScreenRect();
    painter.FillRect(screen.left, screen.top, screen.right - 1, screen.bottom - 1, ShadowColour(level));
}

void TUIScene::RenderScene() {
    const std::int64_t now = ClockNowMs();
    sinceLastRenderMs = static_cast<std::int32_t>(now - lastRenderMs);
    lastRenderMs = now;
    TDXPainter8* painter = ScenePainter();
    UpdateGlobalShadow(now);
    // A scene drawn into an effect's texture skips the shadow.
    if (painter != nullptr && !offscreen) DrawShadow(*painter);
    EventSignal("Scenes\\" + name_ + "\\BeforeRender", 0);
    if (background_ != 0) ImageManager().DrawImageHandle(background_, 0, 0, 0, 0, 0, 0, 0xFF808080);
    bool hasRoot = false;
    {
        TUIGuard guard;
        hasRoot = IsLiveRoot(root_);
    }
    if (hasRoot) {
        EventSignal("Scenes\\" + name_ + "\\BeforeUIRender", 0);
        try {
            TUIGuard guard;
            // hasRoot was decided before the BeforeUIRender handlers ran, so the root is checked
            // again under the guard, in case a handler destroyed it.
            if (painter != nullptr && IsLiveRoot(root_)) DrawUI(*painter, *root_);
        } catch (const std::exception& e) {
            // Rethrown with the scene's name added, so the log shows which scene failed to draw.
            throw EError("UI.DrawUI " + name_ + " Err " + MessageText(e));
        }
    }
    if (painter != nullptr) RenderAfterUI(*painter);
    // Follows hasRoot from before drawing, so this event pairs with BeforeUIRender even if the
    // root has since gone.
    if (hasRoot) EventSignal("Scenes\\" + name_ + "\\AfterUIRender", 0);
}

bool TUIScene::IsInputScene() const {
    TUIGuard guard;
    return activated && IsLiveRoot(root_) && root_->enabled;
}

bool TUIScene::TakesKeys() const {
    TUIGuard guard;
    // True when there is no modal window or this scene's root is the modal one itself.
    return UI().modal == nullptr || UI().modal == root_;
}

} // namespace dm
