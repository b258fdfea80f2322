// The small modal windows' common part (see SmallWindow.h).
#include "screens/SmallWindow.h"

#include "engine/stdEffects.h"
#include "engine2/UIrender.h"
#include "engine2/engineTools.h"
#include "foundation/EventMan.h"
#include "foundation/Structs.h"
#include "foundation/UDict.h"
#include "screens/styles.h"

namespace dm {

TWindowScene::TWindowScene(std::string_view sceneName, std::int32_t z, std::string_view windowName,
                           std::string_view imagePicture)
    : TUIScene(sceneName, 0), windowName_(windowName), picture_(imagePicture) {
    zOrder = z;
    transparent = true;
    EventSubscribe(
        "UI\\" + Name(), this,
        [this](std::string_view name, std::int32_t tag) {
            // The prefix is "UI\" (3 characters), the scene name and one more "\", hence the 4.
            // For scene "Network" and event "UI\Network\Cancel\Click", head is 7 + 4 = 11 and
            // OnEvent gets "CANCEL\CLICK". An event no longer than the prefix is dropped.
            const std::size_t head = Name().size() + 4; // "UI\" + name + "\"
            if (name.size() > head) OnEvent(UpperCase(name.substr(head)), tag);
        },
        edQueued);
}

TWindowScene::~TWindowScene() {
    // The subscription's handler captures this, so it has to go before the scene does, or a queued
    // event could reach a destroyed object.
    EventUnsubscribe(this);
}

std::unique_ptr<TUIControl> TWindowScene::MakeRoot() {
    auto window = std::make_unique<TUISkinnedWindow>(windowName_, "", false);
    // Windows are made on the control thread, where the device cannot be used: nothing is
    // made resident now, the tiles go to video memory when first drawn.
    window->SetBackground(
        std::make_unique<TLargeImage>(picture_, 0.0, 512, 512, 512, StyleFormats().trueColorAlpha));
    window->color = kWindowColour;
    window->style = 2;
    return window;
}

void TWindowScene::PlaceWindow(int x, int y) {
    TUIGuard guard;
    TUIControl* root = Root();
    if (root == nullptr) return;
    // Integer centring: a window 512 wide and 300 high lands at (256, 221).
    root->x = (1024 - root->width) / 2;
    root->y = (743 - root->height) / 2;
    // Both coordinates are replaced as soon as either is non-zero, so PlaceWindow(100, 0) puts the
    // window at y = 0, not at the centred y.
    if (x != 0 || y != 0) root->x = x, root->y = y;
}

void TWindowScene::ShowModal(std::int32_t durationMs) {
    open_ = true;
    // open_ is set before this early return, so a window that is already active with no effect
    // running still counts as open, but it does not replay the sound or the effect.
    if (status == ssActive && Effect() == nullptr) return;
    EventSignal("Sound\\Play\\WindowOpen", 0);
    TShowWindowEffect::Start(*this, 2, wkShowModal, durationMs);
}

void TWindowScene::Hide(int style, std::int32_t durationMs) {
    // The close sound plays only on the first Hide after an open, so repeated hides stay silent.
    if (open_) EventSignal("Sound\\Play\\WindowClose", 0);
    open_ = false;
    TShowWindowEffect::Start(*this, style, wkHide, durationMs);
}

// This is a depth-first search: the root is tested first, then each child's whole subtree in
// order. The first match wins when names repeat.
TUIControl* TWindowScene::FindIn(TUIControl* root, std::string_view partName) {
    if (root == nullptr) return nullptr;
    if (SameName(root->name, partName)) return root;
    for (const auto& child : root->Children())
        if (TUIControl* found = FindIn(child.get(), partName)) return found;
    return nullptr;
}

std::optional<TUIRect> TWindowScene::ShownRect(std::string_view partName) const {
    TUIGuard guard;
    const TUIControl* c = Part<TUIControl>(partName);
    // The result is empty when no control has that name or when VisibleInTree reports it as not
    // shown, so callers draw nothing for it.
    if (c == nullptr || !c->VisibleInTree()) return std::nullopt;
    return c->GetGlobalRect();
}

void TWindowScene::ShowPart(std::string_view partName, bool visible) {
    TUIGuard guard;
    if (TUIControl* c = Part<TUIControl>(partName)) c->visible = visible;
}

std::vector<std::string> TextLines(std::string_view text, std::size_t maxLines) {
    std::vector<std::string> lines = SplitLines(Translate(text));
    // Lines past maxLines are dropped, not joined onto the last one.
    if (lines.size() > maxLines) lines.resize(maxLines);
    return lines;
}

void SpreadLines(std::string_view prefix, int count, const std::vector<std::string>& lines, int centreY) {
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
        auto* label = dynamic_cast<TUILabel*>(FindControl(std::string(prefix) + std::to_string(i + 1)));
        if (label == nullptr) continue;
        label->visible = i < n;
        if (i >= n) continue;
        label->caption = lines[static_cast<std::size_t>(i)];
        // The block is centred on centreY with 25 pixels per line. With 2 lines and centreY 77,
        // labels 1 and 2 sit at 53 and 78. A single line sits at 65.
        label->y = 25 * i - 12 * n + centreY;
    }
}

void SignalAnswer(const std::string& event) {
    // An empty event name means the caller wanted no answer.
    if (!event.empty()) EventSignal(event, 0);
}

} // namespace dm
