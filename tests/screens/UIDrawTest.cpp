// Drawing the UI tree on the recording device: the walk (order, opaque parents,
// skipped controls, client clipping, failing drawers), hint placement and
// fading, hover levels and the cursor switch.
#include "engine/HeadlessWindow.h"
#include "engine/rozazo8.h"
#include "engine2/Engine2Support.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/UIrender.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "screens/StyleFixtures.h"
#include "screens/styles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dm::test {
namespace {

using testing::ElementsAre;

// The style slot that the fixture's recording drawer occupies.
constexpr int kTestStyle = 9;

class UIDraw : public testing::Test {
protected:
    UIDraw() : painter(env.device, env.manager) {
        UIReset();
        // The drawer throws for the control named "bad". For every other control it records the
        // name, the last "mask " call logged so far in this frame (or "none"), and the clipping in
        // effect at that moment.
        RegisterStyle(kTestStyle, [this](TDXPainter8& p, TUIControl& c) {
            if (c.name == "bad") throw EError("boom");
            std::string mask = "none";
            for (const std::string& call : env.device.Calls())
                if (call.starts_with("mask ")) mask = call;
            drawn.push_back({c.name, mask, p.GetClipping()});
        });
    }
    ~UIDraw() override {
        // Unregistering runs first because the registered drawer captures this fixture. The style
        // table is global and would otherwise keep the capture after the fixture is gone.
        RegisterStyle(kTestStyle, nullptr);
        UIReset();
    }
    template <class T = TUIControl, class... A>
    T* Make(TUIControl* parent, std::string name, A&&... args) {
        T* c = UICreate<T>(parent, std::forward<A>(args)...);
        c->name = std::move(name);
        c->style = kTestStyle;
        return c;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& d : drawn) names.push_back(d.name);
        return names;
    }
    void Draw(TUIControl& root) {
        // Clearing the log lets the drawer see only this frame's mask calls.
        env.device.ClearCalls();
        painter.BeginPaint(nullptr);
        DrawUI(painter, root);
        painter.EndPaint();
    }

    struct TDrawn {
        std::string name, mask;
        TRectI clip;
    };
    TTextureEnv env;
    TDXPainter8 painter;
    std::vector<TDrawn> drawn;
};

TEST_F(UIDraw, ChildrenAreDrawnByOrderAndLeftSorted) {
    TUIControl* root = Make(nullptr, "root", 0, 0, 400, 300);
    Make(root, "five", 10, 10, 50, 20)->order = 5;
    Make(root, "three", 10, 40, 50, 20)->order = 3;
    Make(root, "threeToo", 10, 70, 50, 20)->order = 3;
    TUIControl* hidden = Make(root, "hidden", 10, 100, 50, 20);
    hidden->visible = false;
    Make(hidden, "underHidden", 0, 0, 10, 10);
    Make(root, "flat", 10, 130, 50, 0);
    Make(root, "narrow", 10, 160, -5, 20);
    Draw(*root);
    // A hidden control is skipped along with its whole subtree. Controls with a zero height or a
    // negative width are not drawn.
    EXPECT_THAT(Names(), ElementsAre("root", "three", "threeToo", "five"));
    std::vector<std::string> order;
    for (const auto& child : root->Children()) order.push_back(child->name);
    EXPECT_THAT(order, ElementsAre("three", "threeToo", "hidden", "five", "flat", "narrow"))
        << "sorted in place, equal orders keep their places";
}

TEST_F(UIDraw, ChildrenOfOpaqueParentsWriteColourOnly) {
    TUIControl* root = Make(nullptr, "root", 0, 0, 400, 300);
    TUIControl* opaque = Make(root, "opaque", 10, 10, 200, 100);
    Make(opaque, "inOpaque", 5, 5, 50, 20);
    TUIControl* clear = Make(root, "clear", 10, 150, 200, 100);
    clear->transpMode = tmTransparent;
    Make(clear, "inClear", 5, 5, 50, 20);
    Draw(*root);
    // The draw order is root, opaque, inOpaque, clear, inClear. The clear control itself still
    // gets mask 7, because its parent, the root, is opaque.
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].mask, "none") << "a root has no parent";
    EXPECT_EQ(drawn[1].mask, "mask 7") << "the root is opaque";
    EXPECT_EQ(drawn[2].mask, "mask 7");
    EXPECT_EQ(drawn[4].name, "inClear");
    EXPECT_EQ(drawn[4].mask, "mask 15") << "under a transparent parent all four channels are written";
    std::string lastMask;
    for (const std::string& call : env.device.Calls())
        if (call.starts_with("mask ")) lastMask = call;
    EXPECT_EQ(lastMask, "mask 15") << "the mask is restored";
}

TEST_F(UIDraw, ChildrenAreClippedToTheirParentsClientArea) {
    TUIControl* root = Make(nullptr, "root", 0, 0, 1024, 768);
    TUIWindow* window = UICreate<TUIWindow>(root, 100, 50, 200, 100, false, "wnd", "Window", 1);
    window->style = kTestStyle;
    TUIControl* child = Make(window, "child", 10, 10, 50, 20);
    Make(child, "grandchild", 0, 0, 80, 80);
    Draw(*root);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[1].clip, (TRectI{0, 0, 1024, 768}));
    // The client area starts 2 pixels in from the window's left and 24 pixels below its top, and
    // keeps the window's 200x100 size. The child at (10, 10) inside it therefore covers 112..162
    // by 84..104.
    const TRectI client{102, 74, 302, 174}; // border 2, caption 24
    EXPECT_EQ(drawn[2].clip, client);
    // The 80x80 grandchild is clipped to its parent's rectangle, not to the window's client area.
    EXPECT_EQ(drawn[3].clip, (TRectI{112, 84, 162, 104}));
    EXPECT_EQ(child->globalRect, (TUIRect{112, 84, 162, 104}));
    EXPECT_EQ(painter.GetClipping(), (TRectI{0, 0, 1024, 768})) << "clipping restored";
}

TEST_F(UIDraw, AFailingDrawerIsLoggedAndTheOthersStillDraw) {
    LogOpen(TempDir() / "game.log");
    TUIControl* root = Make(nullptr, "root", 0, 0, 400, 300);
    // The failing control has a child of its own. Drawing goes on into that child and then on to
    // its sibling.
    Make(Make(root, "bad", 0, 0, 100, 100), "belowBad", 0, 0, 10, 10);
    Make(root, "good", 0, 100, 100, 100);
    EXPECT_NO_THROW(Draw(*root));
    EXPECT_THAT(Names(), ElementsAre("root", "belowBad", "good"))
        << "the children of a failed control still draw";
    EXPECT_NE(ReadText(TempDir() / "game.log").find("Error drawing control bad - boom"), std::string::npos);
}

TEST_F(UIDraw, StyleIndexesOutsideTheTableAreRefused) {
    // Registering slot 0 or slot kStyleSlots throws. The last slot is accepted.
    EXPECT_THROW(RegisterStyle(0, nullptr), EError);
    EXPECT_THROW(RegisterStyle(kStyleSlots, nullptr), EError);
    EXPECT_NO_THROW(RegisterStyle(kStyleSlots - 1, nullptr));
}

// ---- hints ----

TEST(HintPlacement, StaysOnTheScreenNearItsEdges) {
    const struct {
        const char* what;
        int x, y, width, height;
        int left, top;
    } cases[] = {
        {"room right and above", 500, 300, 100, 30, 504, 266},
        {"right edge: ends at the edge", 980, 300, 100, 30, 924, 266},
        {"just fits right", 921, 300, 100, 30, 925, 266},
        {"exactly at the fitting limit", 922, 300, 100, 30, 924, 266},
        {"top: 20 below", 500, 10, 100, 30, 504, 30},
        {"just room above", 500, 34, 100, 30, 504, 0},
        {"top right corner", 1000, 0, 200, 40, 824, 20},
    };
    UIReset();
    TUIControl* root = UICreate<TUIControl>(nullptr, 0, 0, 1024, 768);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUIHint* hint = UICreate<TUIHint>(root, c.x, c.y, "text");
        // The last argument, 1024, is the screen width that the hint is kept within.
        PlaceHint(*hint, c.width, c.height, 1024);
        EXPECT_EQ(hint->GetGlobalRect().left, c.left);
        EXPECT_EQ(hint->GetGlobalRect().top, c.top);
        UIDestroy(hint);
    }
    UIReset();
}

TEST_F(UIDraw, AHintIsBuiltOnceAtTheMouseAndFadesAway) {
    TManualClock clock(10000);
    ASSERT_EQ(LoadTestFont(painter), 1);
    TUIControl* root = Make(nullptr, "root", 0, 0, 1024, 768);
    {
        TUIGuard guard;
        UI().mouseX = 1010, UI().mouseY = 5;
    }
    ShowHint("a hint~on two lines", root, -1, -1, 3000);
    TUIHint* hint = UI().hint;
    ASSERT_NE(hint, nullptr);
    Draw(*root);
    ASSERT_TRUE(hint->picture);
    const int lineHeight = painter.FontHeight();
    // Each "~" starts a new line. Two lines give 2 x lineHeight + 5.
    EXPECT_EQ(hint->height, 2 * lineHeight + 5);
    EXPECT_EQ(hint->globalRect.right, 1024) << "moved left to end at the screen edge";
    EXPECT_EQ(hint->globalRect.top, 25) << "no room above: 20 pixels below the mouse";
    // Counts switches to a render target other than target 0. The hint's picture is rendered once,
    // off screen, on the first Draw.
    const auto targets = [&] {
        int n = 0;
        for (const std::string& call : env.device.Calls())
            n += call.starts_with("target ") && call != "target 0";
        return n;
    };
    EXPECT_EQ(targets(), 1);
    clock.Advance(100);
    Draw(*root);
    EXPECT_EQ(targets(), 0) << "the picture is drawn once";
    EXPECT_EQ(hint->globalRect.right, 1024) << "placed once";

    const struct {
        bool appearing;
        std::int64_t since;
        int level;
    } levels[] = {{true, 0, 0},    {true, 64, 128},   {true, 128, 256}, {true, 900, 256},
                  {false, 0, 256}, {false, 256, 128}, {false, 511, 1},  {false, 512, 0}};
    for (const auto& l : levels) {
        hint->appearing = l.appearing;
        hint->createdOrHiddenAt = ClockNowMs() - l.since;
        EXPECT_EQ(HintLevel(*hint, ClockNowMs()), l.level) << l.appearing << " " << l.since;
    }
    hint->Hide();
    // 600 ms is past the 512 ms fade, so the next Draw hides the hint and frees its picture.
    clock.Advance(600);
    Draw(*root);
    EXPECT_FALSE(hint->visible);
    EXPECT_FALSE(hint->picture) << "freed once faded out";
}

TEST_F(UIDraw, LongCaptionsAreDrawnInPieces) {
    ASSERT_EQ(LoadTestFont(painter), 1);
    painter.SetFont(1);
    const std::string text(300, 'w');
    // Text is measured in pieces of 120 characters. For 300 characters that is 120 + 120 + 60.
    EXPECT_EQ(LongTextWidth(painter, text),
              2 * painter.TextWidth(text.substr(0, 120), 0) + painter.TextWidth(text.substr(0, 60), 0));
    env.device.ClearCalls();
    painter.BeginPaint(nullptr);
    DrawLongText(painter, 0, 0, 0xFFFFFFFF, text);
    painter.EndPaint();
    int glyphDraws = 0;
    for (const std::string& call : env.device.Calls()) glyphDraws += call.starts_with("draw textured tris");
    EXPECT_GE(glyphDraws, 1) << "a text over 120 characters is not lost";
}

// ---- shared pieces ----

TEST(StylePieces, HoverLevelsColoursAndNameLists) {
    const struct {
        int level;
        bool hovered;
        int opacity, up, down, next;
    } steps[] = {
        {0, true, 200, 100, 50, 40},  {190, true, 200, 100, 50, 200}, {200, false, 200, 100, 50, 120},
        {40, false, 200, 100, 50, 0}, {0, true, 255, 1, 1, 255},      {10, true, 255, 0, 0, 255},
        {0, true, 10, 300, 1, 1}, // 10 × 20 / 300 rounds to 1
    };
    for (const auto& s : steps)
        EXPECT_EQ(StepHoverLevel(s.level, s.hovered, s.opacity, s.up, s.down), s.next)
            << s.level << " " << s.up;
    // A weight of 128 out of 256 gives 0x7F for a channel that goes from 0x00 to 0xFF. A weight of
    // 256 gives the second colour, alpha included.
    EXPECT_EQ(MixColour(0xFF000000, 0xFFFFFFFF, 128), 0xFF7F7F7Fu);
    EXPECT_EQ(MixColour(0x00102030, 0xFF102030, 256), 0xFF102030u);
    // The shift is added to red, green and blue, each clamped to 0..0xFF, and alpha is kept. For
    // example, 0xF0 + 0x30 gives 0xFF, and 0x10 - 0x30 gives 0.
    EXPECT_EQ(ShiftColour(0x80F01020, 0x30), 0x80FF4050u);
    EXPECT_EQ(ShiftColour(0x80F01020, -0x30), 0x80C00000u);
    EXPECT_TRUE(NameListHolds("OK,CANCEL,", "CANCEL"));
    EXPECT_TRUE(NameListHolds("OK,CANCEL,", "OK"));
    // The list holds comma-terminated names, and only a whole name matches.
    EXPECT_FALSE(NameListHolds("BACKOK,", "OK")) << "a whole name, not its end";
    EXPECT_FALSE(NameListHolds("OK,", "O"));
}

TEST(Cursors, ControlCursorsSwitchTheGameCursors) {
    EventReset();
    std::vector<std::pair<int, bool>> switched;
    // Parameter -1 switches cursor 11, -2 switches 12 and -3 switches 13. A positive id such as 2
    // is passed through unchanged. Ids 5 and 0 produce no call. Once unregistered, signals reach
    // nothing.
    RegisterCursorSwitch([&](int id, bool on) { switched.emplace_back(id, on); });
    EventSignal("UI\\Cursor\\ON", -1);
    EventSignal("UI\\Cursor\\OFF", -1);
    EventSignal("UI\\Cursor\\ON", -2);
    EventSignal("UI\\Cursor\\ON", -3);
    EventSignal("UI\\Cursor\\ON", 2);
    EventSignal("UI\\Cursor\\ON", 5); // no such cursor
    EventSignal("UI\\Cursor\\OFF", 0);
    UnregisterCursorSwitch();
    EventSignal("UI\\Cursor\\ON", 2);
    EXPECT_THAT(switched, ElementsAre(std::pair(11, true), std::pair(11, false), std::pair(12, true),
                                      std::pair(13, true), std::pair(2, true)));
    EventReset();
}

TEST(Cursors, TheGameGetsItsFiveCursorsAndTheirSwitch) {
    EventReset();
    TTextureEnv env;
    for (const char* name : {"default", "hand", "resizeNS", "resizeWE", "resizeAll"})
        WriteTga(std::string("images/cursors/") + name, 16, 16, [](int, int) { return 0xFFFFFFFFu; });
    TROZazo8 game(20, TGraphics{std::make_unique<THeadlessWindow>(), nullptr});
    // The five cursors get ids 1, 2, 11, 12 and 13 with priorities 1, 5, 6, 6 and 6. All of them
    // start switched off, and each has a loaded picture.
    InitCursors(game);
    const auto state = [&] {
        std::vector<std::tuple<int, int, bool>> cursors;
        for (const TGameCursor& c : game.Cursors()) {
            EXPECT_GT(c.image, 0) << c.id;
            cursors.emplace_back(c.id, c.priority, c.on);
        }
        return cursors;
    };
    EXPECT_THAT(state(),
                ElementsAre(std::tuple(1, 1, false), std::tuple(2, 5, false), std::tuple(11, 6, false),
                            std::tuple(12, 6, false), std::tuple(13, 6, false)));
    EventSignal("UI\\Cursor\\ON", -2);
    // Cursor 2 is switched on and then off again, so only cursor 12 is left on.
    EventSignal("UI\\Cursor\\ON", 2);
    EventSignal("UI\\Cursor\\OFF", 2);
    EXPECT_THAT(state(),
                ElementsAre(std::tuple(1, 1, false), std::tuple(2, 5, false), std::tuple(11, 6, false),
                            std::tuple(12, 6, true), std::tuple(13, 6, false)));
    UnregisterCursorSwitch();
    EventReset();
}

} // namespace
} // namespace dm::test
