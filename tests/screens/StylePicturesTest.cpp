// The UI styles drawn headless on the OpenGL device: a panel with every kind of
// control in the built-in look, the menu style, the main style and the custom
// style, and a hint, each compared with its reference picture; then the pixel
// rules: an opaque parent keeps its alpha under its children, and each cursor
// is drawn at its hot spot.
#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/UIrender.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "platform/Clock.h"
#include "platform/GLDevice.h"
#include "platform/GoldenPictures.h"
#include "screens/StyleFixtures.h"
#include "screens/customstyle.h"
#include "screens/styles.h"

#include <gtest/gtest.h>

namespace dm::test {
namespace {

// Every frame in Frames is cleared to this colour before the UI is drawn, so it shows in every
// cropped picture that is compared with a reference.
constexpr std::uint32_t kBackground = 0xFF2A3440;
// The directory of reference pictures handed to every CompareWithGolden call below.
constexpr std::string_view kGolden = "tests/screens/golden";

// Draws the image-manager picture "images\test\swatch" through the UI's painter.
void RegisterSwatch() {
    // The static local is initialised only once per process, so the drawer is registered once even
    // though every fixture constructor calls RegisterSwatch. It serves pictures under the
    // "images\test\" prefix. Its first callback, the loader, does nothing with its arguments.
    static const bool registered = [] {
        ImageManager().RegisterDrawer(
            "images\\test\\", [](int, TImgDescriptor&) {},
            [](const TImgDescriptor&, int x, int y, int width, int height, int, int, std::uint32_t colour) {
                // The painter is fetched at draw time. When UIPainter returns null, nothing is
                // drawn.
                TDXPainter8* p = UIPainter();
                if (p == nullptr) return;
                // Right and bottom are inclusive. For example, the swatch image at x 300 with
                // width 100 covers columns 300 to 399. The fill colour is the one the drawer is
                // given.
                p->ShadedRect(x, y, x + width - 1, y + height - 1, colour, 0xFF203060, false);
                p->Rect(x, y, x + width - 1, y + height - 1, 0xFFFFFFFF);
            });
        return true;
    }();
    (void)registered;
}

// Each test draws into a real headless OpenGL target and reads the pixels back. Constructing the
// fixture resets the UI, command and console state, and destroying it resets them again, because
// all of that state is global.
class StylePictures : public testing::Test {
protected:
    // The texture manager is installed before any UI is created or any font is loaded. Every test
    // then asserts that LoadTestFont returned handle 1. The 1024x768 root is larger than the
    // 640x480 target and is transparent, so it adds no alpha of its own.
    StylePictures()
        : context(TGLContext::CreateHeadless(640, 480)), device(*context), manager(device, 64ll << 20),
          painter(device, manager) {
        SetTextureMan(&manager);
        UIReset();
        CmdReset();
        ConsoleReset();
        font = LoadTestFont(painter);
        root = UICreate<TUIControl>(nullptr, 0, 0, 1024, 768);
        root->transpMode = tmTransparent;
        RegisterSwatch();
    }
    // SetTextureMan(nullptr) runs in the destructor body, which executes before the members are
    // destroyed. The global pointer is therefore cleared while manager still exists.
    ~StylePictures() override {
        UIReset();
        CmdReset();
        SetTextureMan(nullptr);
    }

    // Draws frames 20 ms apart and returns the last.
    TArgbPicture Frames(int count) {
        // Each frame advances the manual clock by 20 ms before drawing, so hover levels and other
        // timed effects move on from frame to frame. Only the target after the last frame is read.
        // For example, Frames(8) covers 160 ms.
        for (int i = 0; i < count; ++i) {
            clock.Advance(20);
            painter.BeginPaint(nullptr);
            painter.Clear(kBackground);
            DrawUI(painter, *root);
            painter.EndPaint();
        }
        return device.ReadTarget();
    }

    // Forwards the constructor arguments to UICreate and then stores the style index, which the
    // control holds as a byte.
    template <class T, class... A>
    T* Add(TUIControl* parent, int style, A&&... args) {
        T* c = UICreate<T>(parent, std::forward<A>(args)...);
        c->style = static_cast<std::uint8_t>(style);
        return c;
    }

    // A window holding one control of every kind, all drawn in style.
    TUIWindow* Panel(int style, std::string_view caption) {
        // The window covers 8..452 by 8..308. The 468x342 crops in the panel tests therefore take
        // it in with a margin. The control names and sizes used here (for example "OK", "default",
        // 120x28 buttons and 160x24 edit boxes) are what the custom style commands assign their
        // groups by.
        auto* w = Add<TUIWindow>(root, style, 8, 8, 444, 300, false, "panel", caption, 1);
        Add<TUILabel>(w, style, 12, 8, 180, 20, "left", "Left label", 0xFF1A1A1A, 1);
        Add<TUILabel>(w, style, 200, 8, 200, 20, "right", "Right label", 0xFF1A1A1A, 1)->align = taRight;
        Add<TUIButton>(w, style, 12, 40, 120, 28, "plain", "Button", 1);
        auto* ok = Add<TUIButton>(w, style, 150, 40, 120, 28, "OK", "OK", 1);
        Add<TUIButton>(w, style, 288, 40, 120, 28, "pressed", "Pressed", 1)->pressed = true;
        Add<TUIButton>(w, style, 12, 80, 120, 28, "off", "Disabled", 1)->enabled = false;
        Add<TUIButton>(w, style, 150, 80, 120, 28, "default", "Default", 1)->isDefault = true;
        auto* check = Add<TUIButton>(w, style, 288, 80, 120, 20, "check", "Check box", 1);
        check->btnStyle = bsItem;
        check->pressed = true;
        Add<TUIButton>(w, style, 288, 104, 120, 20, "option", "Option", 1)->btnStyle = bsItem;
        auto* name = Add<TUIEditBox>(w, style, 12, 128, 160, 24, "name", 1, 0xFFFFFFFF);
        name->background = 0xFF303840;
        name->text = "Player one";
        auto* secret = Add<TUIEditBox>(w, style, 12, 162, 160, 24, "secret", 1, 0xFFFFFFFF);
        secret->background = 0xFF303840;
        secret->text = "secret";
        secret->password = true;
        auto* vertical = Add<TUIScrollBar>(w, style, 420, 8, 16, 150, "vbar", 0, 100, 30);
        vertical->pageSize = 20;
        auto* horizontal = Add<TUIScrollBar>(w, style, 12, 200, 260, 16, "hbar", 0, 50, 40);
        horizontal->pageSize = 10;
        Add<TUIImage>(w, style, 300, 128, 100, 56, "test\\swatch")->color = 0xFFB06030;
        Add<TUILabel>(w, style, 12, 230, 260, 20, "centre", "Centred label", 0xFF1A1A1A, 1)->align = taCentre;
        Add<TUILabel>(w, style, 12, 256, 260, 20, "justify", "A justified label", 0xFF1A1A1A, 1)->align =
            taJustify;
        // UI state is changed only while the guard is held. Focus, the selection, the hovered OK
        // button and the current window are all fixed before any frame is drawn, so the picture
        // comes out the same on every run.
        TUIGuard guard;
        SetFocusTo(name);
        name->selStart = 8, name->selLength = 3, name->cursorPos = 10;
        // Stamps the last edit with the current clock time, before Frames advances the clock.
        name->lastEditAt = ClockNowMs();
        UI().hover = ok;
        UI().currentWindow = w;
        return w;
    }

    // Members are constructed in declaration order, not initialiser order. The clock exists first,
    // and context must come before device, which dereferences it; device must come before manager
    // and painter, which take it. Reordering these declarations would break that chain.
    TManualClock clock{100000};
    std::unique_ptr<TGLContext> context;
    TGLDevice device;
    TDxTextureMan manager;
    TDXPainter8 painter;
    int font = 0;
    TUIControl* root = nullptr;
};

TEST_F(StylePictures, BuiltInLook) {
    // Every label, button and caption is created with font 1. Without that font the picture could
    // not match.
    ASSERT_EQ(font, 1);
    Panel(0, "Built-in look");
    // CompareWithGolden returns an empty string when the crop matches the reference within the
    // given tolerance of 1. Otherwise it returns a description of the difference, which the
    // expectation then prints.
    EXPECT_EQ(CompareWithGolden("style0", Crop(Frames(8), 0, 0, 468, 342), 1, kGolden), "");
}

TEST_F(StylePictures, MenuStyle) {
    ASSERT_EQ(font, 1);
    WriteMenuStyle();
    InitMenuStyle();
    // A transparent 400x500 holder for the menu buttons. It lies inside the 400x500 crop.
    auto* menu = Add<TUIControl>(root, 0, 0, 0, 400, 500);
    menu->transpMode = tmTransparent;
    const char* captions[] = {"Single duel", "League", "Network", "Deck editor", "Options", "Exit"};
    std::vector<TUIButton*> buttons;
    // The buttons are 64 pixels apart. The last one (i = 5) spans y 440..470, inside the crop.
    for (int i = 0; i < 6; ++i)
        buttons.push_back(
            Add<TUIButton>(menu, 1, 118, 120 + 64 * i, 164, 30, "menu" + std::to_string(i), captions[i], 1));
    {
        // The guard is released at the end of this block, before Frames draws anything.
        TUIGuard guard;
        UI().hover = buttons[1];
    }
    buttons[3]->pressed = true;
    // Ten frames (200 ms) let the hovered button's level rise before the picture is read.
    EXPECT_EQ(CompareWithGolden("style1", Crop(Frames(10), 0, 0, 400, 500), 1, kGolden), "");
}

TEST_F(StylePictures, MainStyle) {
    ASSERT_EQ(font, 1);
    WriteMainStyle();
    // Reads the buttons.def that WriteMainStyle has just written. Panel(2) then draws every
    // control through those definitions.
    LoadButtonStyles();
    Panel(2, "Main style");
    EXPECT_EQ(CompareWithGolden("style2", Crop(Frames(8), 0, 0, 468, 342), 1, kGolden), "");
}

TEST_F(StylePictures, CustomStyle) {
    ASSERT_EQ(font, 1);
    WriteMainStyle();
    // Style index 3 takes the custom style, and images are looked up under the given prefix. The
    // commands below define groups in both the "CustomStyle.Group\PROP" form and the
    // "CustomStyle\Group\PROP" form. "Bright=Stone" first copies Stone, and the following lines
    // then override parts of that copy.
    InitCustomStyle("images\\StyleMain\\", 3);
    const char* commands[] = {
        "CustomStyle.Gold\\ASSIGN=OK",
        "CustomStyle.Gold\\IMAGE=okbtn",
        "CustomStyle.Gold\\IMAGEOVER=okover",
        "CustomStyle.Gold\\OFFSETX=4",
        "CustomStyle.Gold\\OFFSETY=4",
        "CustomStyle.Gold\\TIMEUP=100",
        "CustomStyle.Gold\\TIMEDOWN=100",
        "CustomStyle.Gold\\COLOR=$FF6F5F3F",
        "CustomStyle.Gold\\COLOROVER=$FF7F7F70",
        "CustomStyle.Gold\\SHADOW=$C0000000",
        "CustomStyle.Gold\\UNDERLINE=YES",
        "CustomStyle.Stone\\WIDTH=120",
        "CustomStyle.Stone\\HEIGHT=28",
        "CustomStyle.Stone\\IMAGE=plain",
        "CustomStyle.Stone\\IMAGEOVER=plainover",
        "CustomStyle.Stone\\IMAGEDISABLED=plainoff",
        "CustomStyle.Stone\\IMAGECOLORDOWN=$FF606060",
        "CustomStyle.Stone\\COLOR=$FF6F6F6F",
        "CustomStyle.Stone\\COLORDISABLED=$FF383838",
        "CustomStyle.Stone\\ALIGNMENT=LEFT",
        "CustomStyle.Bright=Stone",
        "CustomStyle.Bright\\ASSIGN=default",
        "CustomStyle.Bright\\ALIGNMENT=RIGHT",
        "CustomStyle.Bright\\COLOR=$FF7F7F50",
        "CustomStyle\\Input\\WIDTH=160",
        "CustomStyle\\Input\\HEIGHT=24",
        "CustomStyle\\Input\\IMAGE=inpbox",
        "CustomStyle\\Input\\OFFSETX=4",
        "CustomStyle\\Input\\OFFSETY=4",
        "CustomStyle.Tall\\ASSIGN=tall",
        "CustomStyle.Tall\\GLOW=50",
        "CustomStyle.Tall\\GLOWCOLOR=$FF1050A0",
        "CustomStyle.Tall\\GLOWBOOST=30",
        "CustomStyle.Tall\\COLOR=$FFFFFFFF",
    };
    for (const char* command : commands) {
        // A command that works prints nothing. Any new console line fails the assertion, and that
        // line's text is shown next to the command.
        const std::uint32_t before = ConsoleTotal();
        CmdExecute(command);
        ASSERT_EQ(ConsoleTotal(), before) << command << ": " << ConsoleLine(ConsoleTotal()).text;
    }
    TUIWindow* panel = Panel(3, "Custom style");
    // Its name "tall" is what the Tall group assigns to. It lies at 288..428 by 190..230, inside
    // the cropped panel.
    Add<TUIButton>(panel, 3, 288, 190, 140, 40, "tall", "Two~lines", 1);
    EXPECT_EQ(CompareWithGolden("style3", Crop(Frames(8), 0, 0, 468, 342), 1, kGolden), "");
}

TEST_F(StylePictures, HintNearTheRightEdge) {
    ASSERT_EQ(font, 1);
    // This window starts at x 760, so the button sits near the right side of the 1024-wide root.
    // The hint shown for the mouse at x 1000 has to be kept on screen there.
    auto* w = Add<TUIWindow>(root, 0, 760, 150, 240, 100, false, "deck", "Decks", 1);
    Add<TUIButton>(w, 0, 100, 30, 120, 28, "editor", "Deck editor", 1);
    {
        TUIGuard guard;
        UI().mouseX = 1000, UI().mouseY = 200;
    }
    // The -1, -1 position places the hint at the mouse. The crop from (724, 120), 300x160, is the
    // area where the placed hint is expected to appear.
    ShowHint("Opens the deck editor~Right click: more choices", nullptr, -1, -1, 3000);
    EXPECT_EQ(CompareWithGolden("hint", Crop(Frames(8), 724, 120, 300, 160), 1, kGolden), "");
}

// ---- pixel rules ----

TEST_F(StylePictures, AChildCannotMakeItsOpaqueParentTransparent) {
    // Style 9 fills each control's whole global rect. Right and bottom are exclusive, hence the
    // -1. Parents are filled with opaque grey, and children with a colour whose alpha is 0x20.
    RegisterStyle(9, [](TDXPainter8& p, TUIControl& c) {
        const TUIRect& g = c.globalRect;
        p.SetMode(6); // writes the colour's alpha as it is
        p.FillRect(g.left, g.top, g.right - 1, g.bottom - 1,
                   c.name.starts_with("parent") ? 0xFF808080 : 0x20FF0000);
        p.SetMode(1);
    });
    // Two parent/child pairs are drawn side by side. The opaque parent is at x 10, so its child
    // covers 20..60 and pixel (30, 30) lies inside it. The transparent parent is at x 110, so
    // pixel (130, 30) lies inside its child.
    for (const int transparency : {tmOpaque, tmTransparent}) {
        auto* parent = Add<TUIControl>(root, 9, transparency == tmOpaque ? 10 : 110, 10, 80, 80);
        parent->name = "parent";
        parent->transpMode = static_cast<std::uint8_t>(transparency);
        Add<TUIControl>(parent, 9, 10, 10, 40, 40)->name = "child";
    }
    const TArgbPicture frame = Frames(1);
    // Under an opaque parent, the child's colour channels are written while its alpha byte of 0x20
    // is not. The parent's 0xFF alpha therefore survives.
    EXPECT_EQ(frame.At(30, 30) >> 24, 0xFFu) << "the opaque parent's alpha stays";
    EXPECT_EQ(frame.At(30, 30) & 0xFFFFFF, 0xFF0000u) << "the child's colour is written";
    EXPECT_EQ(frame.At(130, 30), 0x20FF0000u) << "under a transparent parent the child writes alpha too";
    // The style table is global and the fixture never clears slot 9, so the drawer is removed
    // here. An earlier failing EXPECT does not stop the test before this line is reached.
    RegisterStyle(9, nullptr);
}

TEST_F(StylePictures, CursorsAreDrawnAtTheirHotSpots) {
    const struct {
        const char* name;
        int hotX, hotY;
    } cursors[] = {
        {"default", 0, 1}, {"hand", 5, 0}, {"resizeNS", 4, 6}, {"resizeWE", 6, 4}, {"resizeAll", 7, 7}};
    // Each 16x16 cursor picture is fully transparent except for one opaque red pixel at its hot
    // spot.
    for (const auto& c : cursors)
        WriteTga(std::string("images/cursors/") + c.name, 16, 16,
                 [&](int x, int y) { return x == c.hotX && y == c.hotY ? 0xFFFF0000u : 0x00000000u; });
    // The drawer draws cursors through the fixture's painter. This is why the lambda captures
    // this.
    RegisterCursorDrawer([this] { return &painter; });
    for (const auto& c : cursors) {
        SCOPED_TRACE(c.name);
        const int handle = ImageManager().GetImageHandle(std::string("cursors\\") + c.name);
        painter.BeginPaint(nullptr);
        painter.Clear(0xFF000000);
        // The cursor is drawn with its hot spot at (100, 100). For example, the "hand" hot spot
        // (5, 0) puts the picture's corner at (95, 100).
        ImageManager().DrawImageHandle(handle, 100, 100, 0, 0, 0, 0, 0xFF808080);
        painter.EndPaint();
        const TArgbPicture frame = device.ReadTarget();
        // Counts every pixel with any red in a 40x40 square around the hot spot. The background is
        // cleared to black, so only the cursor's own pixel can count.
        int red = 0;
        for (int y = 80; y < 120; ++y)
            for (int x = 80; x < 120; ++x) red += (frame.At(x, y) & 0xFF0000) != 0;
        EXPECT_EQ(frame.At(100, 100), 0xFFFF0000u);
        // Exactly one red pixel means the picture was neither shifted nor scaled.
        EXPECT_EQ(red, 1);
    }
}

} // namespace
} // namespace dm::test
