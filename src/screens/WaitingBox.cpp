// The waiting box (see WaitingBox.h).
#include "screens/WaitingBox.h"

#include "engine2/DxImages8.h"
#include "engine2/Painter8.h"
#include "engine2/engineTools.h"
#include "foundation/Console.h"
#include "platform/Clock.h"
#include "screens/styles.h"

namespace dm {
namespace {

constexpr int kLabelCount = 2;
constexpr int kLinesCentre = 77;
constexpr std::uint32_t kTextColour = 0xEEFFFFA0;
constexpr int kFrameLeft = 35, kFrameTop = 34; // the picture's place in "NetworkMain"

// Set by the constructor and cleared by the destructor if it still points here. The free functions
// only log or do nothing while it is null.
TWaitingScene* theBox = nullptr; // the box the free functions open

} // namespace

TWaitingScene::TWaitingScene()
    : TWindowScene("Network", kWaitingZOrder, "Network\\WND", "images\\windows\\Connection") {
    MakeRootNow();
    SetStatus(ssFrozen);
    const int format = StyleFormats().trueColorAlpha;
    for (int i = 0; i < kWaitingFrames; ++i)
        frames_[static_cast<std::size_t>(i)] =
            LoadImageFromFile("Images\\NetMessage\\" + std::to_string(i + 1), 512, 512, format);
    theBox = this;
}

TWaitingScene::~TWaitingScene() {
    if (theBox == this) theBox = nullptr;
    // The frames are freed only while the texture manager still exists, and empty slots are
    // skipped.
    if (TDxTextureMan* manager = TextureMan())
        for (TDxManagedTexture* frame : frames_)
            if (frame != nullptr) manager->FreeImage(frame);
}

void TWaitingScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    // This is a transparent placeholder. RenderAfterUI draws the current frame at its rectangle
    // plus the frame offsets.
    auto* animation = UICreate<TUIControl>(&root, 5, 24, 300, 300);
    animation->name = "NetworkMain";
    animation->anchorRight = animation->anchorBottom = true;
    animation->transpMode = tmTransparent;
    for (int i = 1; i <= kLabelCount; ++i) {
        auto* label = UICreate<TUILabel>(&root, 114, 0, 300, 20, "Network\\LABEL" + std::to_string(i), "",
                                         kTextColour, 1);
        label->align = taLeft;
        label->transpMode = tmTransparent;
        // The labels start hidden. SpreadLines shows those it fills and sets their y.
        label->visible = false;
    }
    // The script gives Cancel its caption and may move it.
    auto* cancel = UICreate<TUIButton>(&root, 151, 118, 128, 32, "Network\\Cancel", "", 1);
    cancel->style = 2;
}

void TWaitingScene::ShowWaiting(std::string_view text, std::string_view cancelEvent) {
    {
        // The guard is held only around SpreadLines, which needs it held by the caller. ShowPart
        // and PlaceWindow take it themselves.
        TUIGuard guard;
        SpreadLines("Network\\LABEL", kLabelCount, TextLines(text, kLabelCount), kLinesCentre);
    }
    cancelEvent_ = cancelEvent;
    // Cancel is made visible again on every show.
    ShowPart("Network\\Cancel", true);
    PlaceWindow();
    ShowModal(300);
}

void TWaitingScene::HideWaiting() {
    // Hiding a closed box does nothing, so it plays no sound and starts no effect.
    if (IsOpen()) Hide(2, 300);
}

void TWaitingScene::OnEvent(std::string_view what, std::int32_t /*tag*/) {
    // Only the Cancel click answers. Key presses are ignored here.
    if (!IsOpen() || what != "CANCEL\\CLICK") return;
    const std::string answer = cancelEvent_;
    Hide(2, 300);
    SignalAnswer(answer);
}

void TWaitingScene::RenderAfterUI(TDXPainter8& painter) {
    const std::optional<TUIRect> place = ShownRect("NetworkMain");
    if (!place) return;
    // FrameAt gives 1..19, so 1 is subtracted for the slot. At tick 2500, 2500 / 120 = 20 and 20 %
    // 19 = 1, so picture 2 (slot 1) is drawn.
    TDxManagedTexture* frame = frames_[static_cast<std::size_t>(FrameAt(ClockTick32()) - 1)];
    if (frame != nullptr)
        painter.DrawImage(place->left + kFrameLeft, place->top + kFrameTop, *frame, kWindowColour);
}

void ShowWaitingBox(std::string_view text, std::string_view cancelEvent) {
    if (theBox == nullptr) return ConsoleImportant("Waiting: " + std::string(text), 0);
    theBox->ShowWaiting(text, cancelEvent);
}

void HideWaitingBox() {
    if (theBox != nullptr) theBox->HideWaiting();
}

} // namespace dm
