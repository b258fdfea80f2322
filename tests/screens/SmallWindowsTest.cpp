// The small windows driven by the game object's mouse and key events on a
// manual clock: what each shows, which answer each input gives, that each
// window answers once, and that the modal stack and the shadow are back as they
// were afterwards. Also the hint texts, the duel result's rematch in both orders
// and the background rules.
#include "SmallWindowsSupport.h"

namespace dm::test {
namespace {

// Every window closed: no modal window left and the windows frozen.
void ExpectAllClosed(SmallWindows& t, std::initializer_list<TUIScene*> scenes) {
    // Lets the closing effects finish before checking, because a scene reaches ssFrozen only once
    // its hide effect has ended; checking right after the input would still see it active.
    t.RunEffects();
    EXPECT_EQ(ModalStackText(), "ModalStack: () #0");
    for (TUIScene* s : scenes) EXPECT_EQ(s->status, ssFrozen) << s->Name();
}

TEST_F(SmallWindows, MessageLinesStandAroundTheCentreAndTheBoxIsCentredOrPlaced) {
    struct TCase {
        const char* text;
        std::vector<int> ys; // label tops inside the window
        int x, y;            // the place asked for
    };
    // Label tops climb 12 pixels per extra line and sit 25 apart, e.g. three lines give 71, 96 and
    // 121. A fourth line has no label and is dropped, so "D is dropped" looks the same as three
    // lines.
    const TCase cases[] = {
        {"One line", {95}, 0, 0},
        {"First~Second", {83, 108}, 200, 250},
        {"A~B~C", {71, 96, 121}, 0, 0},
        {"A~B~C~D is dropped", {71, 96, 121}, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        ShowMessageBox(c.text, "Test\\Ok", c.x, c.y);
        RunEffects();
        const TUIRect window = Rect("MESSAGE\\WND");
        // A place of 0,0 asks for centring: the 540 x 224 box lands at left (1024 - 540) / 2 = 242
        // and top (743 - 224) / 2 = 259.
        if (c.x == 0) {
            EXPECT_EQ(window.left, (1024 - 540) / 2);
            EXPECT_EQ(window.top, (743 - 224) / 2);
        } else {
            EXPECT_EQ(window.left, c.x);
            EXPECT_EQ(window.top, c.y);
        }
        // Labels past the text's line count must be hidden, so a short message leaves no old line
        // from the case before it.
        for (int i = 0; i < 3; ++i) {
            const std::string label = "MESSAGE\\LABEL" + std::to_string(i + 1);
            ASSERT_EQ(Shown(label), i < static_cast<int>(c.ys.size())) << label;
            if (i < static_cast<int>(c.ys.size())) EXPECT_EQ(Rect(label).top - window.top, c.ys[i]) << label;
        }
        EXPECT_TRUE(Shown("MESSAGE\\OK"));
        EXPECT_FALSE(Shown("MESSAGE\\YES"));
        EXPECT_FALSE(Shown("MESSAGE\\NO"));
        EXPECT_EQ(ModalStackText(), "ModalStack: (MESSAGE\\WND) #0");
        Click("MESSAGE\\OK");
        ExpectAllClosed(*this, {message_.get()});
    }
    // The four OK clicks each signal the answer once, with tag 0, and nothing else under the test
    // roots.
    EXPECT_EQ(Answers(), std::vector<std::string>(4, "Test\\Ok 0"));
}

TEST_F(SmallWindows, EachInputGivesItsAnswerOnceAndRestoresTheModalStack) {
    struct TCase {
        const char* what;
        bool question;
        std::function<void(SmallWindows&)> input;
        std::vector<std::string> answers;
    };
    // Factories make each case's input a callable on the fixture; the control name and key code
    // are captured by value, so they still exist when the case runs.
    const auto click = [](const char* control) { return [control](SmallWindows& t) { t.Click(control); }; };
    const auto key = [](std::int32_t vk) { return [vk](SmallWindows& t) { t.Key(*t.message_, vk); }; };
    const TCase cases[] = {
        {"OK clicked", false, click("MESSAGE\\OK"), {"Test\\Ok 0"}},
        {"Enter in a message", false, key(kVkEnter), {"Test\\Ok 0"}},
        {"Space in a message", false, key(kVkSpace), {"Test\\Ok 0"}},
        {"Escape closes a message", false, key(kVkEscape), {"Test\\Ok 0"}},
        {"a letter does nothing", false, key('A'), {}},
        {"Yes clicked", true, click("MESSAGE\\YES"), {"Test\\Yes 0"}},
        {"No clicked", true, click("MESSAGE\\NO"), {"Test\\No 0"}},
        {"Enter answers Yes", true, key(kVkEnter), {"Test\\Yes 0"}},
        {"Space answers Yes", true, key(kVkSpace), {"Test\\Yes 0"}},
        {"Escape answers No", true, key(kVkEscape), {"Test\\No 0"}},
        // a click and a key queued together: the box is answered once
        {"click then Enter",
         true,
         [](SmallWindows& t) {
             // Without its own pass the click's mouse events stay queued, so the key joins them
             // and one Pass handles both; only the first reaches the box.
             t.Click("MESSAGE\\NO", false);
             EventSignal("UI\\MESSAGE\\KeyDown", kVkEnter);
             t.Pass(16);
         },
         {"Test\\No 0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // a window below the box holds the input before it and gets it back afterwards
        TShowWindowEffect::Start(*result_, 2, wkShowModal, 50);
        if (c.question)
            ShowQuestionBox("Leave the duel?", "Test\\Yes", "Test\\No");
        else
            ShowMessageBox("Not enough mana", "Test\\Ok");
        EXPECT_EQ(Shown("MESSAGE\\OK"), !c.question);
        EXPECT_EQ(Shown("MESSAGE\\YES"), c.question);
        EXPECT_EQ(ModalStackText(), "ModalStack: COMBATRESULT\\WND > (MESSAGE\\WND) #1");
        EXPECT_FALSE(result_->TakesKeys());
        RunEffects();
        // Drains the answers and sounds from opening, so the check after the input sees only what
        // that input caused.
        Answers();
        c.input(*this);
        RunEffects();
        EXPECT_EQ(Answers(), c.answers);
        // A letter leaves the box open, so OK closes it and its answer is drained before the stack
        // check and the next case.
        if (c.answers.empty()) {
            EXPECT_TRUE(message_->IsOpen());
            Click("MESSAGE\\OK");
            Answers();
        }
        EXPECT_EQ(ModalStackText(), "ModalStack: (COMBATRESULT\\WND) #0");
        EXPECT_TRUE(result_->TakesKeys());
        // The result window is hidden too, so both scenes are frozen and the next case starts from
        // an empty stack.
        TShowWindowEffect::Start(*result_, 2, wkHide, 50);
        ExpectAllClosed(*this, {message_.get(), result_.get()});
    }
}

// Escape answers No here, and the No event name is empty, so nothing is signalled.
TEST_F(SmallWindows, AnEmptyAnswerEventSignalsNothingAndANewBoxReplacesTheAnswers) {
    ShowQuestionBox("Surrender?", "Test\\Yes", "");
    RunEffects();
    Key(*message_, kVkEscape);
    RunEffects();
    EXPECT_TRUE(Answers().empty());
    // the answer of the earlier question is not left behind in a plain message
    ShowMessageBox("Plain", "");
    RunEffects();
    Key(*message_, kVkEnter);
    ExpectAllClosed(*this, {message_.get()});
    EXPECT_TRUE(Answers().empty());
}

TEST_F(SmallWindows, WaitingBoxAnimatesAndCancelSignalsOnce) {
    ShowWaitingBox("Connecting to the server...~Please wait", "Test\\Cancel");
    RunEffects();
    EXPECT_EQ(ModalStackText(), "ModalStack: (Network\\WND) #0");
    const TUIRect window = Rect("Network\\WND");
    // The 440 x 176 box is centred like the message box: left 292, top 283.
    EXPECT_EQ(window.left, (1024 - 440) / 2);
    EXPECT_EQ(window.top, (743 - 176) / 2);
    EXPECT_EQ(Rect("Network\\LABEL1").top - window.top, 53);
    EXPECT_EQ(Rect("Network\\LABEL2").top - window.top, 78);
    // showing it again while it is up changes the text and keeps one place in the stack
    ShowWaitingBox("Searching for games", "Test\\Cancel2");
    RunEffects();
    EXPECT_EQ(ModalStackText(), "ModalStack: (Network\\WND) #0");
    // A single line sits at 65, between the two-line tops 53 and 78 (their mean, 65.5, rounded
    // down).
    EXPECT_EQ(Rect("Network\\LABEL1").top - window.top, 65);
    EXPECT_FALSE(Shown("Network\\LABEL2"));
    Click("Network\\Cancel");
    // The first click starts the hide effect; the second, before it ends, must add no answer.
    Click("Network\\Cancel"); // too late: the box is going
    ExpectAllClosed(*this, {waiting_.get()});
    // Only the answer name of the latest show, "Test\Cancel2", is signalled.
    EXPECT_EQ(Answers(), std::vector<std::string>{"Test\\Cancel2 0"});
    // a caller that ends the wait itself hides the box without an answer
    ShowWaitingBox("Waiting", "Test\\Cancel");
    RunEffects();
    // Hiding from code closes the box without signalling its cancel answer.
    HideWaitingBox();
    ExpectAllClosed(*this, {waiting_.get()});
    EXPECT_TRUE(Answers().empty());
}

// The cases are consistent with picture = tick / 120 % 19 + 1: 119 gives 1, 120 gives 2, 2160
// gives 19 and 2280 wraps to 1; the largest tick is checked against the same formula.
TEST(WaitingAnimation, OnePicturePer120MsRoundAllNineteen) {
    const std::pair<std::uint32_t, int> cases[] = {
        {0, 1},         {119, 1},      {120, 2},
        {18 * 120, 19}, {19 * 120, 1}, {0xFFFFFFFF, static_cast<int>(0xFFFFFFFFu / 120 % 19) + 1}};
    for (const auto& [tick, frame] : cases) EXPECT_EQ(TWaitingScene::FrameAt(tick), frame) << tick;
}

// Card 1's name, through Translate, is what *card* becomes when the value is 1.
TEST(HintTexts, PlaceholdersAreFilledAndOnlyEightLinesKept) {
    const std::string card(CardInfo(1).name);
    struct TCase {
        const char* what;
        std::string text;
        std::int32_t value;
        std::vector<std::string> lines;
    };
    // The carets are dropped, *cost* becomes the value and "\r\n" splits lines; a value of 0
    // leaves *card* empty; of nine lines only eight are kept.
    const TCase cases[] = {
        {"cost", "^It costs^ *cost* ^mana.^\r\nnext", 7, {"It costs 7 mana.", "next"}},
        {"every card", "*card* and *card*", 1, {Translate(card) + " and " + Translate(card)}},
        {"nine lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", 0, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"no card", "*card*!", 0, {"!"}},
    };
    for (const TCase& c : cases) EXPECT_EQ(HintLines(c.text, c.value), c.lines) << c.what;
}

TEST_F(SmallWindows, HintShowsItsTextClearsItsFlagsAndEachKeyCloses) {
    struct TCase {
        const char* what;
        std::function<void(SmallWindows&)> close;
    };
    const TCase cases[] = {
        {"OK", [](SmallWindows& t) { t.Click("SMARTHINT\\OK"); }},
        {"Enter", [](SmallWindows& t) { t.Key(*t.hint_, kVkEnter); }},
        {"Escape", [](SmallWindows& t) { t.Key(*t.hint_, kVkEscape); }},
        {"Space", [](SmallWindows& t) { t.Key(*t.hint_, kVkSpace); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the idle flag before each show, so every case checks anew that showing a hint
        // clears it.
        hints_.TurnStarting(false);
        hints_.SetFlag(kHintIdle, true);
        ShowHint(kHintUnaffordable, 5, "Test\\Go");
        // Showing a hint clears its own flag and the idle flag but leaves another hint's flag,
        // here kHintSacrifice, set.
        EXPECT_FALSE(hints_.Flag(kHintUnaffordable));
        EXPECT_FALSE(hints_.Flag(kHintIdle));
        EXPECT_TRUE(hints_.Flag(kHintSacrifice));
        ASSERT_FALSE(hint_->Lines().empty());
        // The second line carries the value 5 filled into the cost placeholder.
        EXPECT_EQ(hint_->Lines()[1], "It costs 5 mana.");
        EXPECT_EQ(ModalStackText(), "ModalStack: (SMARTHINT\\WND) #0");
        RunEffects();
        // The answer waits until the hint is closed, not when it is shown.
        EXPECT_TRUE(Answers().empty());
        c.close(*this);
        ExpectAllClosed(*this, {hint_.get()});
        EXPECT_EQ(Answers(), std::vector<std::string>{"Test\\Go 0"});
    }
}

TEST_F(SmallWindows, AHintWithoutItsTextGoesOnAtOnce) {
    WriteFileAtomic(UserPath("help\\smarthints\\hint3.txt"), "x"); // the user folder is asked first
    std::filesystem::remove(UserPath("help\\smarthints\\hint3.txt"));
    // With a data root that has no files and the user copy removed, hint 3 has no text anywhere.
    SetRoots({TempDir() / "nodata", TempDir() / "user"});
    ShowHint(kHintSacrifice, 0, "Test\\Go");
    // With no text the hint never opens; its answer is signalled at once and handled on the next
    // pass.
    Pass(16);
    EXPECT_EQ(Answers(), std::vector<std::string>{"Test\\Go 0"});
    EXPECT_FALSE(hint_->IsOpen());
    EXPECT_EQ(ModalStackText(), "ModalStack: () #0");
}

// Opens the result window of a local duel (with a peer when send is given).
void OpenResult(SmallWindows& t, bool won, std::vector<std::vector<std::uint8_t>>* sent = nullptr,
                int* drops = nullptr) {
    // localLost is the opposite of won. sendToPeer copies each message into sent, and
    // dropConnection counts its calls in drops.
    TDuelResult r{"^Player^", won, "Test\\Done", "Test\\NewDuel", {}, {}};
    r.localLost = !won;
    if (sent != nullptr)
        r.sendToPeer = [sent](std::span<const std::uint8_t> m) { sent->emplace_back(m.begin(), m.end()); };
    if (drops != nullptr) r.dropConnection = [drops] { ++*drops; };
    ShowDuelResult(std::move(r));
    t.RunEffects();
}

TEST_F(SmallWindows, ResultShowsTheWinnerMarksAWinAndConfirmsOnce) {
    const std::filesystem::path marker = UserPath("inf\\waswin.dmr");
    OpenResult(*this, false);
    // Only a victory writes the marker file, as the check after the win shows.
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a defeat marks nothing";
    {
        TUIGuard guard;
        // The caption strips the carets and names the given player whether or not the duel was
        // won.
        EXPECT_EQ(dynamic_cast<TUILabel*>(FindControl("COMBATRESULT\\LABEL"))->caption, "Player wins!");
    }
    EXPECT_FALSE(Shown("COMBATRESULT\\OK"));
    EXPECT_TRUE(Shown("COMBATRESULT\\OK2"));
    EXPECT_TRUE(Shown("COMBATRESULT\\NEWDUEL"));
    // Opening the result stops the music, and the defeat sound plays before the window-open sound.
    EXPECT_EQ(Answers(), std::vector<std::string>{"Sound\\PlayMusic\\None 0"});
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Defeat 0", "WindowOpen 0"}));
    // Enter here must signal nothing: with New duel offered only a button confirms.
    Key(*result_, kVkEnter); // keys do not confirm while New duel is offered
    EXPECT_TRUE(Answers().empty());
    Click("COMBATRESULT\\OK2");
    EXPECT_EQ(ModalStackText(), "ModalStack: () #0");
    // Confirming signals the done event and then turns the menu music on.
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Test\\Done 0", "Sound\\PlayMusic\\Menu 0"}));
    // The hover sound comes from the click's mouse move onto the button.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"ButtonHover 0", "ButtonClick 0", "WindowClose 0"}));

    OpenResult(*this, true);
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Victory 0", "WindowOpen 0"}));
    Click("COMBATRESULT\\NEWDUEL");
    // The second click arrives during the hide effect and must add no answer.
    Click("COMBATRESULT\\OK2"); // the window is going: no second answer
    ExpectAllClosed(*this, {result_.get()});
    EXPECT_EQ(Answers(), std::vector<std::string>{"Test\\NewDuel 0"});
}

TEST_F(SmallWindows, ResultWithoutANextDuelOffersOkAlone) {
    ShowDuelResult(TDuelResult{"^Player^", true, "Test\\Done", "", {}, {}}); // a league duel
    RunEffects();
    EXPECT_TRUE(Shown("COMBATRESULT\\OK"));
    EXPECT_FALSE(Shown("COMBATRESULT\\OK2"));
    EXPECT_FALSE(Shown("COMBATRESULT\\NEWDUEL"));
    Answers();
    Key(*result_, kVkEnter);
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Test\\Done 0", "Sound\\PlayMusic\\Menu 0"}));
}

// Both orders must send the ask exactly once, start one new duel and leave no waiting box.
TEST_F(SmallWindows, ALocalNetworkRematchStartsOneDuelWhicheverSideAsksFirst) {
    for (const bool peerFirst : {false, true}) {
        SCOPED_TRACE(peerFirst ? "peer first" : "local first");
        std::vector<std::vector<std::uint8_t>> sent;
        OpenResult(*this, true, &sent);
        Answers();
        const std::vector<std::uint8_t> ask = {0, 20};
        if (peerFirst) {
            DuelResultPeerMessage(ask);
            // Asked first by the peer, the state is 2, and the local click then starts the duel.
            EXPECT_EQ(result_->RematchState(), 2);
            Click("COMBATRESULT\\NEWDUEL");
        } else {
            Click("COMBATRESULT\\NEWDUEL");
            // Asked first locally, the state is 1 and a message box waits for the peer.
            EXPECT_EQ(result_->RematchState(), 1);
            RunEffects();
            EXPECT_TRUE(message_->IsOpen()) << "waiting for the other player";
            // A message other than the ask leaves the state at 1.
            result_->PeerMessage(std::vector<std::uint8_t>{0, 21}); // not a rematch
            EXPECT_EQ(result_->RematchState(), 1);
            result_->PeerMessage(ask);
        }
        // Once the rematch has started, a repeated ask must neither send nor answer again.
        result_->PeerMessage(ask); // a late repeat starts nothing
        ExpectAllClosed(*this, {result_.get(), message_.get()});
        // The local ask is the only message sent, in both orders.
        EXPECT_EQ(sent, std::vector<std::vector<std::uint8_t>>{ask});
        EXPECT_EQ(Answers(), std::vector<std::string>{"Test\\NewDuel 0"});
    }
}

TEST_F(SmallWindows, ABrokenConnectionLeavesOnlyOkWhichKeysConfirm) {
    std::vector<std::vector<std::uint8_t>> sent;
    int drops = 0;
    OpenResult(*this, false, &sent, &drops);
    Click("COMBATRESULT\\NEWDUEL");
    RunEffects();
    // The broken connection ends the wait for the peer: the waiting message closes and only OK is
    // left.
    EventSignal("UI\\COMBATRESULT\\CONNECTIONBROKEN", 0);
    Pass(16);
    RunEffects();
    EXPECT_FALSE(message_->IsOpen()) << "the wait is over";
    EXPECT_TRUE(Shown("COMBATRESULT\\OK"));
    EXPECT_FALSE(Shown("COMBATRESULT\\OK2"));
    EXPECT_FALSE(Shown("COMBATRESULT\\NEWDUEL"));
    Answers();
    // Two keys in a row: one confirms and the other finds the window already going, so one answer
    // and one drop result.
    Key(*result_, kVkEscape);
    Key(*result_, kVkEnter);
    ExpectAllClosed(*this, {result_.get(), message_.get()});
    // Confirming after the break calls dropConnection once.
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Test\\Done 0", "Sound\\PlayMusic\\Menu 0"}));
}

TEST(Backgrounds, TheDriftIsATurningSquareAndUnknownKindsAreRefused) {
    // A right angle between two sides of equal length makes the corners a square at each time,
    // even near the top of the 32-bit range.
    for (const std::uint32_t t : {0u, 30000u, 123456u, 0xFFFFFFF0u}) {
        const TDriftCorners c = DriftCorners(t);
        const double ax = c.u2 - c.u1, ay = c.v2 - c.v1, bx = c.u3 - c.u2, by = c.v3 - c.v2;
        EXPECT_NEAR(ax * bx + ay * by, 0, 1e-9) << t;                 // a right angle
        EXPECT_NEAR(ax * ax + ay * ay, bx * bx + by * by, 1e-9) << t; // equal sides
    }
    const TDriftCorners start = DriftCorners(0); // h = 0.24, no turn, centred
    // Without the turn the square is centred: 0.5 - 0.24 = 0.26 and 0.5 + 0.24 = 0.74.
    EXPECT_NEAR(start.u1, 0.26, 1e-9);
    EXPECT_NEAR(start.v3, 0.74, 1e-9);
    // A recording device lets the painter run without the OpenGL window.
    TRecordingDevice device;
    TDxTextureMan manager(device, 1 << 20);
    TDXPainter8 painter(device, manager);
    // Kinds 0 and 4 must throw EWarning with this text; reaching ADD_FAILURE means no throw.
    for (const int kind : {0, 4}) {
        try {
            DrawBackground(painter, kind, 0, 0, 10, 10, 0);
            ADD_FAILURE() << kind;
        } catch (const EWarning& e) {
            EXPECT_EQ(e.Text(), "Incorrect background type index");
        }
    }
}

} // namespace
} // namespace dm::test
