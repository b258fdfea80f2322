// Scene base: status, key ring, effects and the handle table behind scene tags.
#include "engine/EngineCls.h"

#include "foundation/Handles.h"

namespace dm {
namespace {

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
    Scenes().Take(handle_);
}

void TGameScene::SetStatus(std::uint8_t value) {
    status = value;
    activated = value == ssActive;
}

bool TGameScene::KeyPressed() const {
    return keyRead_ != keyWrite_;
}

std::uint16_t TGameScene::ReadKey() {
    if (keyRead_ == keyWrite_) return 0;
    const std::uint16_t value = keys_[keyRead_];
    keyRead_ = (keyRead_ + 1) % static_cast<int>(keys_.size());
    return value;
}

void TGameScene::WriteKey(std::uint16_t value) {
    keys_[keyWrite_] = value;
    keyWrite_ = (keyWrite_ + 1) % static_cast<int>(keys_.size());
    if (keyWrite_ == keyRead_) keyRead_ = (keyRead_ + 1) % static_cast<int>(keys_.size());
}

void TGameScene::ClearKeyBuffer() {
    keyRead_ = keyWrite_ = 0;
}

void TGameScene::SetEffect(std::unique_ptr<TSceneEffect> effect) {
    effect_ = std::move(effect);
}

TGameScene* SceneFromTag(std::int32_t tag) {
    return Scenes().Find(tag).get();
}

} // namespace dm
