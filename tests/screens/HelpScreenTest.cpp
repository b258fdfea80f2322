// The help and card description windows driven as the game window drives them:
// mouse and key events through the UI toolkit and the scenes' own input calls,
// with the buttons placed by the real start-up script. The help opens centred
// and modal, follows a link under the mouse, goes back, to the index and
// through the pages by buttons and keys, and closes; the card description holds
// a waiting thread until a key, a press or the scene's end releases it.
#include "screens/HelpScreen.h"

#include "engine/GameInput.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <future>
#include <gtest/gtest.h>

namespace dm {
namespace {

constexpr int kTestHandler = 0; // its address identifies the test's handlers
constexpr int kLeftButton = 1;

// Pages with words 10 pixels a letter: the index links to a three-page chapter.
void WriteFixturePages() {
    const auto data = test::TempDir() / "data";
    test::WriteText(data / "Scripts" / "init.txt", test::ReadText(test::SourcePath("data/Scripts/init.txt")));
    test::WriteText(data / "help" / "index.hlp",
                    "Contents\n<link=\"help\\chapter.hlp\">Chapter<link=\"\"> one\n");
    std::string chapter = "Chapter\n";
    for (int i = 1; i <= 60; ++i) chapter += "line " + std::to_string(i) + "\n";
    test::WriteText(data / "help" / "chapter.hlp", chapter);
    test::WriteText(data / "help" / "HowToPlay.hlp", "How to play\nFirst steps\n");
}

THelpServices FixtureServices() {
    THelpServices s;
    s.readFile = [](std::string_view name) -> std::optional<std::string> {
        const auto path = FindGameFile(name);
        if (!path) return std::nullopt;
        return test::ReadText(*path);
    };
    s.textWidth = [](std::string_view word) { return 10 * static_cast<int>(word.size()); };
    s.loadPicture = [](std::string_view) -> TDxManagedTexture* { return nullptr; };
    return s;
}

class HelpScreens : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
        WriteFixturePages();
        ConsoleReset();
        CmdReset();
        UIReset();
        UIRegisterInput();
        UIRegisterCommands();
        help_ = std::make_unique<THelpScene>(FixtureServices());
        cardDesc_ = std::make_unique<TCardDescScene>();
        CmdRunScript("scripts\\init.txt", false);
        EventSubscribe(
            "UI\\Cursor", &kTestHandler,
            [this](std::string_view name, std::int32_t tag) {
                cursor_.push_back(std::string(name) + " " + std::to_string(tag));
            },
            edDirect);
    }
    void TearDown() override {
        EventUnsubscribe(&kTestHandler);
        cardDesc_.reset();
        help_.reset();
        FreeDetachedEffects();
        UIUnregisterInput();
        UIReset();
    }

    // The mouse moves to a screen point, as the game object hands it to the toolkit and the scenes.
    void Move(int x, int y) {
        EventSignal("Mouse\\Move", MouseTag(x, y));
        if (help_->IsInputScene()) help_->SceneMouseMove(x, y);
    }
    // A left click at a screen point.
    void Click(int x, int y) {
        Move(x, y);
        EventSignal("Mouse\\BtnDown\\Left", 1);
        if (help_->IsInputScene()) help_->SceneMouseButton(kLeftButton, true);
        EventSignal("Mouse\\BtnUp\\Left", 1);
        if (help_->IsInputScene()) help_->SceneMouseButton(kLeftButton, false);
    }
    void Press(int key) { EventSignal("UI\\HELP\\KeyDown", key); }
    TUIRect Rect(std::string_view name) const {
        TUIGuard guard;
        const TUIControl* c = FindControl(name);
        return c != nullptr ? c->GetGlobalRect() : TUIRect{};
    }
    void ClickControl(std::string_view name) {
        const TUIRect r = Rect(name);
        ASSERT_NE(r.right, 0) << name;
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    bool Shows(std::string_view name) const {
        TUIGuard guard;
        const TUIControl* c = FindControl(name);
        return c != nullptr && c->VisibleInTree();
    }
    std::string OpenFile() const { return help_->Book().Document().fileName; }

    std::unique_ptr<THelpScene> help_;
    std::unique_ptr<TCardDescScene> cardDesc_;
    std::vector<std::string> cursor_;
};

TEST_F(HelpScreens, OpensCentredAndModalFollowsALinkAndGoesBack) {
    EXPECT_FALSE(help_->activated);
    OpenHelp(kHelpIndexFile);
    ASSERT_TRUE(help_->activated);
    {
        TUIGuard guard;
        const TUIControl* window = help_->Root();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->name, "HELP\\WND");
        EXPECT_EQ(UI().modal, window);
        EXPECT_EQ(window->x, (1024 - window->width) / 2);
        EXPECT_EQ(window->y, (743 - window->height) / 2);
    }
    EXPECT_EQ(OpenFile(), "help\\index.hlp");
    EXPECT_FALSE(Shows("Help\\Index"));
    EXPECT_FALSE(Shows("Help\\Next"));
    EXPECT_TRUE(Shows("Help\\Back"));
    EXPECT_TRUE(Shows("Help\\Close"));

    // The link is the first word of the left page's first line.
    const TUIRect page = Rect("HelpMain");
    const int linkX = page.left + 107 + 5, linkY = page.top + 30 + 5;
    Move(linkX + 200, linkY); // past the link, on the same line
    EXPECT_TRUE(cursor_.empty());
    Move(linkX, linkY);
    EXPECT_EQ(cursor_, std::vector<std::string>{"UI\\Cursor\\On 2"});
    EXPECT_EQ(help_->Book().HotLink(), 1);
    Click(linkX, linkY);
    EXPECT_EQ(OpenFile(), "help\\chapter.hlp");
    EXPECT_EQ(help_->Book().HotLink(), 0);
    EXPECT_EQ(cursor_.back(), "UI\\Cursor\\Off 2");
    EXPECT_TRUE(Shows("Help\\Index"));
    EXPECT_TRUE(Shows("Help\\Next"));

    ClickControl("Help\\Back");
    EXPECT_EQ(OpenFile(), "help\\index.hlp");
    // The index has nothing before it: Back changes nothing.
    ClickControl("Help\\Back");
    EXPECT_EQ(OpenFile(), "help\\index.hlp");
}

TEST_F(HelpScreens, PagesTurnByButtonsAndKeysIndexAndClose) {
    OpenHelp(kHowToPlayFile);
    EXPECT_TRUE(Shows("Help\\Index"));
    ClickControl("Help\\Index");
    EXPECT_EQ(OpenFile(), "help\\index.hlp");

    EventSignal(std::string(kHelpOpenEvent) + "help\\chapter.hlp", 0);
    ASSERT_EQ(OpenFile(), "help\\chapter.hlp");
    ASSERT_EQ(help_->Book().Document().pages, 3);
    EXPECT_EQ(help_->Book().History().size(), 1u); // opening empties the history
    struct Step {
        const char* what;
        int key; // 0: click the button instead
        std::string_view button;
        int page;
    };
    const Step steps[] = {
        {"Page Down", 34, {}, 3},
        {"Right at the end", 39, {}, 3},
        {"Page Up", 33, {}, 1},
        {"Left at the start", 37, {}, 1},
        {"keypad 6", 102, {}, 3},
        {"keypad 4", 100, {}, 1},
        {"keypad 3", 99, {}, 3},
        {"keypad 9", 105, {}, 1},
        {"Next button", 0, "Help\\Next", 3},
        {"Prev button", 0, "Help\\Prev", 1},
    };
    for (const Step& step : steps) {
        if (step.key != 0) {
            Press(step.key);
        } else {
            ClickControl(step.button);
        }
        EXPECT_EQ(help_->Book().Page(), step.page) << step.what;
        EXPECT_EQ(Shows("Help\\Prev"), step.page > 1) << step.what;
        EXPECT_EQ(Shows("Help\\Next"), step.page + 1 < 3) << step.what;
    }

    ClickControl("Help\\Close");
    EXPECT_FALSE(help_->activated);
    {
        TUIGuard guard;
        EXPECT_EQ(UI().modal, nullptr);
    }
    OpenHelp(kHelpIndexFile);
    ASSERT_TRUE(help_->activated);
    Press(27);
    EXPECT_FALSE(help_->activated);
}

// Runs ShowCardDescription on a thread of its own, as the computer opponent does.
std::future<void> ShowOnAnotherThread(CardId card) {
    auto waiting = std::async(std::launch::async, [card] { ShowCardDescription(card, "Morwen"); });
    for (int i = 0; i < 5000 && ShownCardDescription() != card; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return waiting;
}

TEST_F(HelpScreens, CardDescriptionHoldsTheCallerUntilClosed) {
    const CardId creature = 1, spell = [] {
        CardId id = 1;
        while (IsCreature(id)) ++id;
        return id;
    }();
    struct Case {
        const char* what;
        CardId card;
        std::function<void(TCardDescScene&)> close;
    };
    const Case cases[] = {
        {"a character key", creature, [](TCardDescScene& s) { s.WriteKey('a' + 256 * 30); }},
        {"a mouse press", spell, [](TCardDescScene& s) { s.SceneMouseButton(2, true); }},
        {"the game ending", creature, [](TCardDescScene&) { CloseCardDescription(); }},
    };
    // The second shows while the first one's window is still fading out.
    for (const Case& c : cases) {
        std::future<void> waiting = ShowOnAnotherThread(c.card);
        ASSERT_EQ(ShownCardDescription(), c.card) << c.what;
        EXPECT_TRUE(cardDesc_->activated) << c.what;
        {
            TUIGuard guard;
            EXPECT_EQ(UI().modal, cardDesc_->Root()) << c.what;
        }
        // Still held while the window shows; a button going up closes nothing.
        cardDesc_->SceneMouseButton(1, false);
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << c.what;
        c.close(*cardDesc_);
        EXPECT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.what;
        EXPECT_EQ(ShownCardDescription(), 0) << c.what;
        EXPECT_FALSE(cardDesc_->activated) << c.what;
    }

    // The scene's end releases a thread still waiting.
    std::future<void> waiting = ShowOnAnotherThread(creature);
    ASSERT_EQ(ShownCardDescription(), creature);
    cardDesc_.reset();
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Without the scene there is nothing to wait for.
    ShowCardDescription(creature, "Morwen");
    EXPECT_EQ(ShownCardDescription(), 0);
}

} // namespace
} // namespace dm
