// The help and card description windows (see HelpScreen.h).
#include "screens/HelpScreen.h"

#include "engine/stdEffects.h"
#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/TextFonts.h"
#include "engine2/UIClasses.h"
#include "engine2/UIrender.h"
#include "engine2/engineTools.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "screens/CardPaint.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace dm {
namespace {

constexpr std::string_view kHelpWindow = "HELP\\WND";
constexpr std::string_view kHelpSkin = "images\\windows\\Help";
constexpr std::string_view kHelpPicture = "HelpMain";
constexpr std::string_view kCardDescWindow = "CardDesc\\WND";
constexpr std::string_view kCardDescSkin = "images\\windows\\carddesc";
constexpr std::string_view kCardDescPicture = "CardDescMain";
constexpr std::uint32_t kPlainColour = 0xFF808080;
constexpr int kMainStyle = 2;
constexpr int kHandCursor = 2;
constexpr int kScreenWidth = 1024;
constexpr int kCentringHeight = 743; // the screen less the task bar's strip the windows keep clear of
constexpr int kHelpBelowSkin = 60;   // the window reaches this far below its picture, for the buttons
// Without its picture (a bare data folder) the window takes the size the picture is made in.
constexpr int kHelpWidth = 930, kHelpHeight = 540;
constexpr int kCardDescWidth = 600, kCardDescHeight = 280;

// The scenes of the run; the card shown lives apart so a waiting thread never touches a scene.
struct TModule {
    std::mutex mutex;
    THelpScene* help = nullptr;
    TCardDescScene* cardDesc = nullptr;
};
TModule& Module() {
    static TModule module;
    return module;
}
// The scenes as they stand. They live for the run and leave the game before they end, so callers
// use them without the module's lock, which is never held while calling into a scene.
struct TScenes {
    THelpScene* help;
    TCardDescScene* cardDesc;
};
TScenes Scenes() {
    const std::lock_guard guard(Module().mutex);
    return {Module().help, Module().cardDesc};
}
std::atomic<CardId> gShownCard{0};

// The rest of name after prefix (case-insensitively), or nothing.
std::optional<std::string> After(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size() || !SameName(name.substr(0, prefix.size()), prefix)) return std::nullopt;
    return std::string(name.substr(prefix.size()));
}

// A skinned window with its picture, or the picture's size when the picture is missing.
std::unique_ptr<TUISkinnedWindow> MakeSkinnedWindow(std::string_view name, std::string_view skin,
                                                    bool movable, int width, int height) {
    auto window = std::make_unique<TUISkinnedWindow>(name, "", movable);
    if (FindImageFile(skin)) {
        // The scenes are made on the control thread, where the device may not be used: the tiles
        // go to the device when first drawn instead of being precached.
        window->SetBackground(std::make_unique<TLargeImage>(skin, 0.0, 512, 512, 512, 0));
    } else {
        LogWrite("Window picture not found: " + std::string(skin));
        window->width = width;
        window->height = height;
    }
    window->color = kPlainColour;
    window->style = kMainStyle;
    return window;
}

// The picture control whose drawer paints a window's content, transparent to the mouse.
void AddPictureControl(TUIControl& window, std::string_view name, int x, int y) {
    auto* picture = UICreate<TUIImage>(&window, x, y, 300, 300, name);
    picture->anchorRight = picture->anchorBottom = true;
    picture->transpMode = tmTransparent;
}

// Registers, once per run, the drawer that paints a picture control through its scene.
template <class Paint>
void RegisterPictureDrawer(std::string_view prefix, Paint paint) {
    ImageManager().RegisterDrawer(
        prefix, {}, [paint](const TImgDescriptor&, int x, int y, int, int, int, int, std::uint32_t) {
            if (TDXPainter8* painter = UIPainter()) paint(*painter, x, y);
        });
}
void RegisterDrawers() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterPictureDrawer("Images\\HelpMain", [](TDXPainter8& painter, int x, int y) {
            if (THelpScene* help = Scenes().help) help->PaintBook(painter, x, y);
        });
        RegisterPictureDrawer("Images\\CardDescMain", [](TDXPainter8& painter, int x, int y) {
            if (TCardDescScene* cardDesc = Scenes().cardDesc) cardDesc->PaintDescription(painter, x, y);
        });
    });
}

// A card of a help page with the catalogue's numbers.
void PaintCatalogueCard(CardId card, int x, int y) {
    TCardPainter* cards = CardPainter();
    if (cards == nullptr || card == 0) return;
    const TCardInfo& info = CardInfo(card);
    cards->PaintCard(card, x, y, -1, 0, 255, 0, info.life, info.attack, info.cost);
}

// Shows a window modally. A window still fading out is active but no longer activated; the
// effect only activates scenes that are not active, so this one is activated here.
void ShowModal(TUIScene& scene, std::int32_t durationMs) {
    if (!scene.activated) scene.SetStatus(ssActive);
    TShowWindowEffect::Start(scene, 1, wkShowModal, durationMs);
}

} // namespace

// ---- help ----

THelpScene::THelpScene(THelpServices services) : TUIScene("HELP", 0), book_(std::move(services)) {
    frequency = 30;
    zOrder = kHelpZOrder;
    RegisterDrawers();
    // the root is made now, so the start-up script finds the window's controls
    MakeRootNow();
    EventSubscribe(
        "UI\\Help\\", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edDirect);
    const std::lock_guard guard(Module().mutex);
    Module().help = this;
}

THelpScene::~THelpScene() {
    EventUnsubscribe(this);
    const std::lock_guard guard(Module().mutex);
    if (Module().help == this) Module().help = nullptr;
}

std::unique_ptr<TUIControl> THelpScene::MakeRoot() {
    auto window = MakeSkinnedWindow(kHelpWindow, kHelpSkin, true, kHelpWidth, kHelpHeight);
    window->height += kHelpBelowSkin;
    return window;
}

void THelpScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    AddPictureControl(root, kHelpPicture, 5, 24);
    // Places, sizes and looks come from the start-up script.
    for (const std::string_view button : {"Help\\Index", "Help\\Prev", "Help\\Next"})
        UICreate<TUIButton>(&root, 0, 0, 0, 0, button, "", kFont16)->cursor = kHandCursor;
}

void THelpScene::Open(std::string_view fileName) {
    Change([&] { book_.Open(fileName); });
    ShowModal(*this, 600);
    TUIGuard guard;
    if (TUIControl* root = Root()) {
        root->x = (kScreenWidth - root->width) / 2;
        root->y = (kCentringHeight - root->height) / 2;
    }
}

template <class F>
void THelpScene::Change(F&& change) {
    bool index = false, previous = false, next = false;
    {
        const std::lock_guard guard(lock_);
        change();
        index = book_.IndexVisible();
        previous = book_.PreviousVisible();
        next = book_.NextVisible();
    }
    ShowButtons(index, previous, next);
}

void THelpScene::ShowButtons(bool index, bool previous, bool next) {
    TUIGuard guard;
    const auto show = [](std::string_view name, bool visible) {
        if (TUIControl* button = FindControl(name)) button->visible = visible;
    };
    show("Help\\Index", index);
    show("Help\\Prev", previous);
    show("Help\\Next", next);
}

void THelpScene::OnEvent(std::string_view name, std::int32_t tag) {
    const std::optional<std::string> what = After(name, "UI\\Help\\");
    if (!what) return;
    if (const auto file = After(*what, "Open\\")) return Open(*file);
    if (SameName(*what, "Index\\Click")) return Change([this] { book_.Index(); });
    if (SameName(*what, "Back\\Click")) return Change([this] { book_.Back(); });
    if (SameName(*what, "Prev\\Click")) return Change([this] { book_.PreviousPages(); });
    if (SameName(*what, "Next\\Click")) return Change([this] { book_.NextPages(); });
    if (SameName(*what, "Close\\Click")) return Close();
    if (SameName(*what, "KeyDown")) {
        bool escape = false;
        Change([&] { escape = book_.KeyDown(tag); });
        if (escape) Close();
    }
}

void THelpScene::Close() {
    TShowWindowEffect::Start(*this, 1, wkHide, 500);
    SetHandCursor(false);
}

void THelpScene::SetHandCursor(bool on) {
    if (handCursor_.exchange(on) != on) EventSignal(on ? "UI\\Cursor\\On" : "UI\\Cursor\\Off", kHandCursor);
}

void THelpScene::SceneMouseMove(int x, int y) {
    TUIRect picture;
    {
        TUIGuard guard;
        const TUIControl* control = FindControl(kHelpPicture);
        if (control == nullptr || !activated) return;
        picture = control->GetGlobalRect();
    }
    bool hand = false;
    {
        const std::lock_guard guard(lock_);
        hand = book_.MouseMoved(x - picture.left, y - picture.top);
    }
    SetHandCursor(hand);
}

void THelpScene::SceneMouseButton(int button, bool down) {
    if (!down || !activated) return;
    Change([&] { book_.MouseButton(button == 1); });
    // A followed link is no longer under the mouse.
    SetHandCursor(false);
}

THelpBook THelpScene::Book() const {
    const std::lock_guard guard(lock_);
    return book_;
}

void THelpScene::PaintBook(TDXPainter8& painter, int x, int y) const {
    const std::lock_guard guard(lock_);
    PaintHelpBook(painter, book_, x, y, [](TDXPainter8&, CardId card, int cardX, int cardY) {
        PaintCatalogueCard(card, cardX, cardY);
    });
}

// ---- card description ----

TCardDescScene::TCardDescScene() : TUIScene("CardDesc", 0) {
    frequency = 30;
    zOrder = kCardDescZOrder;
    RegisterDrawers();
    // the root is made now, so the start-up script finds the window's controls
    MakeRootNow();
    // The window's own events ask for nothing; the developer's "Show" shows a card without waiting.
    EventSubscribe(
        "UI\\CardDesc\\", this,
        [this](std::string_view name, std::int32_t tag) {
            if (SameName(name, kCardDescShowEvent) && tag > 0 && tag <= kCardCount)
                Show(static_cast<CardId>(tag), "");
        },
        edDirect);
    const std::lock_guard guard(Module().mutex);
    Module().cardDesc = this;
}

TCardDescScene::~TCardDescScene() {
    EventUnsubscribe(this);
    const std::lock_guard guard(Module().mutex);
    if (Module().cardDesc == this) {
        Module().cardDesc = nullptr;
        gShownCard = 0; // nobody is left to close the window for a waiting thread
    }
}

std::unique_ptr<TUIControl> TCardDescScene::MakeRoot() {
    return MakeSkinnedWindow(kCardDescWindow, kCardDescSkin, false, kCardDescWidth, kCardDescHeight);
}

void TCardDescScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    AddPictureControl(root, kCardDescPicture, 0, 0);
}

void TCardDescScene::Show(CardId card, std::string caption) {
    {
        const std::lock_guard guard(lock_);
        caption_ = std::move(caption);
        card_ = card;
    }
    // shown means on screen: the card is published once the window is up
    ShowModal(*this, 100);
    gShownCard = card;
}

void TCardDescScene::Close() {
    if (gShownCard == 0) return;
    TShowWindowEffect::Start(*this, 1, wkHide, 100);
    gShownCard = 0;
}

void TCardDescScene::WriteKey(std::uint16_t value) {
    TUIScene::WriteKey(value);
    if (activated) Close();
}

void TCardDescScene::SceneMouseButton(int, bool down) {
    if (down && activated) Close();
}

void TCardDescScene::PaintDescription(TDXPainter8& painter, int x, int y) const {
    std::string caption;
    CardId card = 0;
    {
        const std::lock_guard guard(lock_);
        caption = caption_;
        card = card_;
    }
    if (card == 0) return;
    const TCardInfo& info = CardInfo(card);
    painter.SetFont(kFont16);
    painter.TextOut(x + 298, y + 47, 0xFFFFF090, Translate(caption), taCentre);

    const TCardDescriptionText text = LayOutCardDescription(Translate(info.description));
    const std::string ability = Translate("^Ability^");
    TCardPainter* cards = CardPainter();
    const auto line = [&](int lineX, int lineY, std::uint32_t colour, std::string_view s) {
        if (cards != nullptr) return cards->PaintDescriptionLine(lineX, lineY, colour, s, kFont16);
        painter.SetFont(kFont16);
        painter.TextOut(lineX, lineY, colour, s);
    };
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const int f = static_cast<int>(i) + 1;
        const int lineY = y + 19 * f + text.gap * (f + 1) + 84;
        const std::string& s = text.lines[i];
        line(x + 156, lineY + 1, 0xFF111111, s);
        line(x + 155, lineY, s.starts_with(ability) ? 0xFFFFF090 : 0xFFBBBBCC, s);
    }

    if (cards != nullptr) {
        if (IsCreature(card)) {
            cards->PaintCard(card, x + 53, y + 136, -1, 0, 255, 0, info.life, info.attack, info.cost);
        } else {
            cards->PaintCard(card, x + 51, y + 134, -1, 0, 255, 0, 0, info.attack, info.cost);
        }
    }

    const std::string name = Translate(info.name);
    painter.SetFont(kFont24);
    painter.TextOut(x + 157, y + text.gap + 84, 0xFF111111, name);
    painter.TextOut(x + 155, y + text.gap + 83, 0xFFFFFF99, name);
    painter.SetFont(kFont14);
    painter.TextOut(x + 298, y + 244, 0xFFAAEEAA, Translate("^Press any key to continue^"), taCentre);
}

// ---- entry points ----

void OpenHelp(std::string_view fileName) {
    if (THelpScene* help = Scenes().help) help->Open(fileName);
}

void ShowCardDescription(CardId card, std::string_view playerName) {
    ShowCardWindow(card, std::string(playerName) + (IsCreature(card) ? " ^summon^" : " ^cast^"), true);
}

void ShowCardWindow(CardId card, std::string_view caption, bool wait) {
    if (card == 0) return;
    TCardDescScene* cardDesc = Scenes().cardDesc;
    if (cardDesc == nullptr) return;
    cardDesc->Show(card, std::string(caption));
    // The window's input handling and the scene's end clear the card; nothing is held meanwhile.
    while (wait && gShownCard != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CloseCardDescription() {
    if (TCardDescScene* cardDesc = Scenes().cardDesc) cardDesc->Close();
}

CardId ShownCardDescription() {
    return gShownCard;
}

} // namespace dm
