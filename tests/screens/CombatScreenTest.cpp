// The combat screen driven by the input a player gives it: mouse moves and clicks at
// the layout's coordinates and the screen's button events, on a manual clock, with
// every duel action run at once in place of a worker. The hit tests are checked as
// a table at the edges of each element.
#include "screens/CombatScreen.h"

#include "duel/CardActions.h"
#include "duel/ComputerOpponent.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <tuple>

namespace dm {
namespace {

// Runs each action at once, as a worker that finishes before the next click.
class TInstantRunner : public ICombatRunner {
public:
    bool Start(std::function<void()> routine) override {
        ++started;
        routine();
        return true;
    }
    bool Running() const override { return false; }
    int started = 0;
};

TEST(CombatLayout, HitTestsFollowTheLayoutTable) {
    struct Case {
        const char* what;
        int x, y;
        int hand;    // player 2's hand
        int slot;    // seen by player 2
        int ability; // player 2's ability buttons
    };
    const Case cases[] = {
        {"first hand card, top-left", 250, 470, 1, 0, 0},
        {"first hand card, bottom-right", 337, 559, 1, 0, 0},
        {"gap after the first hand card", 338, 500, 0, 0, 0},
        {"eighth hand card", 880, 500, 8, 0, 0},
        {"own slot 1, left edge", 249, 312, 0, 1, 0},
        {"own slot 6, right edge", 252 + 480 + 88, 402, 0, 6, 0},
        {"opponent's slot 3", 450, 200, 0, -3, 0},
        {"left of every slot", 248, 312, 0, 0, 0},
        {"ability button of slot 2 (below the slot)", 348, 398 + 29, 0, 0, 2},
        {"just below that ability button", 348, 398 + 30, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HandCardAt(2, c.x, c.y), c.hand);
        EXPECT_EQ(SlotAt(2, c.x, c.y), c.slot);
        EXPECT_EQ(AbilityButtonAt(2, c.x, c.y), c.ability);
    }
    // Player 1's ability buttons lie above his slots; slots seen from his side flip sign.
    EXPECT_EQ(AbilityButtonAt(1, 260, 188 - 32), 1);
    EXPECT_EQ(SlotAt(1, 450, 200), 3);
    // Choice list: four entries a row, 108 px a row, clipped to its area.
    EXPECT_EQ(ChoiceEntryPos(1, 0), (TCombatPoint{110, 605}));
    EXPECT_EQ(ChoiceEntryPos(5, 0), (TCombatPoint{110, 713}));
    EXPECT_EQ(ChoiceEntryAt(6, 0, 120, 610), 1);
    EXPECT_EQ(ChoiceEntryAt(6, 0, 120 + 95 * 3, 610), 4);
    EXPECT_EQ(ChoiceEntryAt(3, 0, 120 + 95 * 3, 610), 0); // past the last entry
    EXPECT_EQ(ChoiceEntryAt(6, 108, 120, 610), 5);        // scrolled one row
    EXPECT_EQ(ChoiceEntryAt(6, 0, 120, 750), 0);          // below the area
}

class CombatScreen : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
        UIReset();
        CmdReset();
        scene_ = std::make_unique<TCombatScene>(TCombatLinks{&runner_, &duelClock_, nullptr, &computer_}, "");
        scene_->SetStatus(ssActive);
    }
    void TearDown() override {
        scene_.reset();
        UIReset();
    }
    // The scene again with another runner and smart hints (null: none).
    void Rebuild(ICombatRunner& runner, TSmartHints* hints) {
        scene_.reset();
        scene_ = std::make_unique<TCombatScene>(
            TCombatLinks{&runner, &duelClock_, nullptr, &computer_, hints}, "");
        scene_->SetStatus(ssActive);
    }
    // Windows that note every card shown, with the switches given.
    struct TShownCard {
        CardId card = 0;
        std::string caption;
        bool wait = false;
    };
    void NoteCards(TDuelFlags flags) {
        scene_->SetWindows({[this](CardId card, std::string_view caption, bool wait) {
                                const std::lock_guard guard(shownLock_);
                                shown_.push_back({card, std::string(caption), wait});
                            },
                            [flags] { return flags; }});
    }
    std::vector<TShownCard> Shown() {
        const std::lock_guard guard(shownLock_);
        return shown_;
    }

    void Start(int aiLevel, std::uint32_t seed) {
        auto players = QuickDuelPlayers(aiLevel, seed);
        ASSERT_EQ(scene_->StartDuel(players[0], players[1], seed), "");
    }
    const TDuel& Duel() const { return scene_->Duel(); }
    const TPlayerState& Me() const { return Duel().state.Player(scene_->LocalPlayer()); }
    // The scene's duel, for fixtures that set a position up.
    TDuel& SetUpDuel() { return GlobalDuel(); }

    void Click(TCombatPoint at, int button = 1) {
        scene_->SceneMouseMove(at.x + 5, at.y + 5);
        scene_->SceneMouseButton(button, true);
        scene_->SceneMouseButton(button, false);
    }
    void ClickHand(int i, int button = 1) { Click(HandCardPos(scene_->LocalPlayer(), i), button); }
    // Own slot s > 0 or the opponent's -s, as the local player sees them.
    void ClickSlot(int s) {
        const int local = scene_->LocalPlayer();
        Click(SlotPos(s > 0 ? local : 3 - local, std::abs(s)));
    }
    void EndTurn() { EventSignal("UI\\Combat\\Skip" + std::to_string(scene_->LocalPlayer()) + "\\Click", 0); }

    // One turn of a plain player: every card he may use, on the first target offered
    // (or the first choice), then the end of the turn; all through clicks.
    void PlayTurn() {
        for (int i = Me().handCount; i >= 1 && Duel().state.winner == 0; --i) {
            if (!CanUseCard(Duel(), i).empty()) continue;
            ClickHand(i);
            if (!scene_->Choices().empty()) {
                Click(ChoiceEntryPos(1, 0));
            } else if (!scene_->Prompt().empty()) {
                for (int side = 0; side < 2 && !scene_->Prompt().empty(); ++side)
                    for (int s = 1; s <= 6; ++s)
                        if (scene_->Targets()[side][s - 1] != 0) {
                            ClickSlot(side == 0 ? s : -s);
                            break;
                        }
            }
            ASSERT_EQ(scene_->Prompt(), "") << "the action was not started";
        }
        if (Duel().state.winner == 0) EndTurn();
    }

    TManualClock clock_{1000};
    TPlatformDuelClock duelClock_;
    TInstantRunner runner_;
    TComputerOpponent computer_;
    std::unique_ptr<TCombatScene> scene_;
    std::mutex shownLock_;
    std::vector<TShownCard> shown_;
};

// Runs each action on a thread of its own, as the game's workers do.
class TThreadRunner : public ICombatRunner {
public:
    ~TThreadRunner() override {
        if (thread_.joinable()) thread_.join();
    }
    bool Start(std::function<void()> routine) override {
        if (Running()) return false;
        if (thread_.joinable()) thread_.join();
        running_ = true;
        thread_ = std::thread([this, routine = std::move(routine)] {
            routine();
            running_ = false;
        });
        return true;
    }
    bool Running() const override { return running_; }
    // Waits (up to a minute) until the running action has finished.
    bool Finish() {
        for (int n = 0; n < 60000 && running_; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !running_;
    }

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
};

TEST_F(CombatScreen, TheStartUpScriptMakesEveryControlOfTheScreen) {
    SetRoots({test::BuildPath("data"), Roots().user});
    UIRegisterCommands();
    CmdRunScript("scripts\\init.txt", false);
    for (const char* name : {"Combat\\Skip1", "Combat\\Skip2", "Combat\\Options", "Combat\\ViewHelp",
                             "Combat\\Surrender", "Combat\\Chat"}) {
        SCOPED_TRACE(name);
        TUIGuard guard;
        TUIControl* control = FindControl(name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Parent(), scene_->Root());
    }
    // The end-turn buttons show for the human on move only.
    Start(1, 11);
    {
        TUIGuard guard;
        EXPECT_FALSE(FindControl("Combat\\Skip1")->visible);
        EXPECT_TRUE(FindControl("Combat\\Skip2")->visible);
    }
}

TEST_F(CombatScreen, APersonPlaysACreatureSacrificesAndEndsHisTurnAgainstTheComputer) {
    Start(1, 11);
    ASSERT_EQ(scene_->LocalPlayer(), 2);
    ASSERT_EQ(Duel().state.current, 2) << "the computer's first turn has been played";
    SetUpDuel().state.Player(2).mana = 60;
    // A creature he can afford goes to the slot he clicks.
    int creature = 0;
    for (int i = 1; i <= Me().handCount; ++i)
        if (IsCreature(Me().Hand(i)) && CanUseCard(Duel(), i).empty()) creature = i;
    ASSERT_NE(creature, 0) << "no creature in the hand at this seed";
    const CardId card = Me().Hand(creature);
    ClickHand(creature);
    EXPECT_NE(scene_->Prompt().find("Select position for"), std::string::npos) << scene_->Prompt();
    ClickSlot(-1); // the opponent's side is no place for it: nothing happens
    EXPECT_FALSE(scene_->Prompt().empty());
    ClickSlot(3);
    EXPECT_EQ(scene_->Prompt(), "");
    EXPECT_EQ(Me().Slot(3).card, card);

    // A right click sacrifices; a second one this turn is refused for 3.5 s.
    const int cards = Me().handCount;
    ClickHand(1, 2);
    EXPECT_EQ(Me().handCount, cards - 1);
    ClickHand(1, 2);
    EXPECT_EQ(Me().handCount, cards - 1);
    EXPECT_NE(scene_->Refusal(), "");
    clock_.Advance(kRefusalShowMs);
    EXPECT_EQ(scene_->Refusal(), "");

    // The end of the turn saves the duel first; the computer's turn follows on the same worker.
    const int before = runner_.started;
    EndTurn();
    EXPECT_EQ(runner_.started, before + 1);
    const auto saved = UserPath(kAutoSavePath);
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(std::filesystem::file_size(saved), kSnapshotSize);
    EXPECT_EQ(Duel().state.current, Duel().state.winner == 0 ? 2 : Duel().state.current);
    EXPECT_GT(scene_->Log().LineCount(), 3u);
}

TEST_F(CombatScreen, ClicksOutOfTurnOrAfterTheEndDoNothing) {
    Start(1, 5);
    const TDuelState before = Duel().state;
    // Not his hand: player 1's cards lie at the top.
    Click(HandCardPos(1, 1));
    Click(HandCardPos(1, 1), 2);
    EXPECT_EQ(Duel().state, before);
    EventSignal("UI\\Combat\\NeedSurrender", 0);
    EXPECT_EQ(Duel().state.winner, 1) << "the player on move gave up";
    EXPECT_NE(scene_->ResultText(), "");
    const TDuelState decided = Duel().state;
    EndTurn();
    EventSignal("UI\\Combat\\NeedSurrender", 0);
    EXPECT_EQ(Duel().state, decided);
}

TEST_F(CombatScreen, AnAbilityWithATargetAndAChoiceFromTheDeck) {
    Start(0, 3);
    TDuel& duel = SetUpDuel();
    const int me = duel.state.current;
    CardId shooter = 0, chooser = 0;
    for (CardId id = 1; id <= kCardCount; ++id) {
        const TCardInfo& info = CardInfo(id);
        if (shooter == 0 && IsCreature(id) && info.abilityNeedsTarget != 0 && info.choosesFromDeck == 0 &&
            info.targetSide == kTargetAny && info.onlineOnly == 0)
            shooter = id;
        if (chooser == 0 && IsSpell(id) && info.choosesFromDeck != 0 && info.onlineOnly == 0) chooser = id;
    }
    ASSERT_NE(shooter, 0);
    ASSERT_NE(chooser, 0);
    {
        TPlayerState& p = duel.state.Player(me);
        p.Slot(1) = {0, 0, static_cast<std::int8_t>(CardInfo(shooter).life), 0, shooter};
        p.mana = 60;
        p.power = 60;
        p.Hand(1) = chooser;
        TPlayerState& other = duel.state.Player(3 - me);
        for (int s = 1; s <= 2; ++s) other.Slot(s) = {0, 0, 20, 0, static_cast<CardId>(shooter)};
    }
    if (!CanUseAbility(duel, 1)) GTEST_SKIP() << "the ability is not usable in this position";
    Click(AbilityButtonPos(me, 1));
    EXPECT_NE(scene_->Prompt().find("ability"), std::string::npos) << scene_->Prompt();
    int valid = 0;
    for (const auto& side : scene_->Targets())
        for (const std::uint8_t t : side) valid += t != 0;
    EXPECT_GT(valid, 1);
    int target = 0;
    for (int side = 1; side >= 0 && target == 0; --side)
        for (int slot = 1; slot <= 6 && target == 0; ++slot)
            if (scene_->Targets()[side][slot - 1] != 0) target = side == 0 ? slot : -slot;
    ClickSlot(target);
    EXPECT_EQ(scene_->Prompt(), "");
    EXPECT_NE(duel.state.Player(me).Slot(1).abilityUsed, 0);

    // The spell that picks from the deck shows the list; a click on an entry casts it.
    if (!CanUseCard(duel, 1).empty()) GTEST_SKIP() << CanUseCard(duel, 1);
    const int hand = duel.state.Player(me).handCount;
    ClickHand(1);
    ASSERT_FALSE(scene_->Choices().empty());
    Click(ChoiceEntryPos(1, 0));
    EXPECT_TRUE(scene_->Choices().empty());
    EXPECT_LE(duel.state.Player(me).handCount, hand);
}

TEST_F(CombatScreen, ASpellWithOneValidTargetIsCastOnTheFirstClick) {
    Start(0, 3);
    TDuel& duel = SetUpDuel();
    const int me = duel.state.current;
    CardId spell = 0;
    for (CardId id = 1; id <= kCardCount && spell == 0; ++id) {
        const TCardInfo& info = CardInfo(id);
        if (IsSpell(id) && info.needsTarget != 0 && info.targetSide == kTargetOpponent &&
            info.choosesFromDeck == 0 && info.onlineOnly == 0)
            spell = id;
    }
    ASSERT_NE(spell, 0);
    CardId creature = 1;
    while (!IsCreature(creature) || CardInfo(creature).abilityCost != 0) ++creature;
    duel.state.Player(me).Hand(1) = spell;
    duel.state.Player(me).mana = 60;
    duel.state.Player(me).power = 60;
    duel.state.Player(me).slots = {};
    duel.state.Player(3 - me).slots = {};
    duel.state.Player(3 - me).Slot(3) = {0, 0, 30, 0, creature};
    ASSERT_EQ(CanUseCard(duel, 1), "");
    ClickHand(1);
    EXPECT_EQ(scene_->Prompt(), "") << "no target is asked for";
    EXPECT_LT(duel.state.Player(me).mana, 60) << "the spell was paid for";
    EXPECT_NE(duel.state.Player(me).Hand(1), spell);
}

TEST_F(CombatScreen, ChatLinesPressedTooOftenAreDropped) {
    Start(1, 9);
    const std::size_t lines = scene_->Log().LineCount();
    for (const char* text : {"one", "two", "three", "four"}) {
        scene_->SendChat(text);
        clock_.Advance(500);
    }
    ASSERT_EQ(scene_->Log().LineCount(), lines + 3) << "the fourth line within two seconds is dropped";
    const TLogLine& last = scene_->Log().Line(lines + 2);
    EXPECT_TRUE(last.chat);
    EXPECT_EQ(last.sender.Str(), "Player");
    EXPECT_EQ(last.items[0].text.Str().substr(0, 13), "Player: three");
    // Once the oldest kept press is more than 5 s old, lines are taken again.
    clock_.Advance(5000);
    scene_->SendChat("five");
    EXPECT_EQ(scene_->Log().LineCount(), lines + 4);
}

TEST_F(CombatScreen, AHotseatDuelIsPlayedToItsEndByClicksAlone) {
    Start(0, 42);
    for (int turn = 0; turn < 400 && Duel().state.winner == 0; ++turn) {
        // The view follows the turn between two people at one computer.
        ASSERT_EQ(scene_->LocalPlayer(), Duel().state.current);
        PlayTurn();
        if (HasFatalFailure()) return;
    }
    ASSERT_NE(Duel().state.winner, 0);
    EXPECT_NE(scene_->ResultText(), "");
    // A click on the decided duel does nothing; the result window's new duel starts the next one.
    Click(HandCardPos(2, 1));
    EXPECT_NE(Duel().state.winner, 0);
    EXPECT_TRUE(scene_->StartAnotherDuel());
    EXPECT_EQ(Duel().state.winner, 0);
    EXPECT_EQ(scene_->LocalPlayer(), Duel().state.current);
    // The finished duel left its replay behind.
    const auto replays = UserReplayFolder();
    ASSERT_TRUE(std::filesystem::exists(replays));
    EXPECT_FALSE(std::filesystem::is_empty(replays));
}

TEST_F(CombatScreen, ARightClickOnACreatureOfEitherSideOpensItsDescription) {
    Start(1, 11);
    NoteCards({});
    TDuel& duel = SetUpDuel();
    duel.state.Player(1).Slot(2) = {0, 0, 5, 0, 12};
    duel.state.Player(2).Slot(4) = {0, 0, 3, 0, 30};
    duel.state.Player(2).Slot(5) = {0, 0, 0, 0, 31}; // dead: not in play
    const std::string opponent = PlayerName(duel, 1), me = PlayerName(duel, 2);
    struct Case {
        const char* what;
        int slot; // as the local player sees it
        CardId card;
        std::string caption;
    };
    const Case cases[] = {
        {"the opponent's creature", -2, 12, opponent + " ^summon^"},
        {"his own creature", 4, 30, me + " ^summon^"},
        {"an empty slot", 1, 0, ""},
        {"a creature with no life left", 5, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown_.clear();
        const TDuelState before = duel.state;
        Click(SlotPos(c.slot > 0 ? 2 : 1, std::abs(c.slot)), 2);
        EXPECT_EQ(duel.state, before) << "a description changes nothing";
        if (c.card == 0) {
            EXPECT_TRUE(Shown().empty());
            continue;
        }
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].card, c.card);
        EXPECT_EQ(Shown()[0].caption, c.caption);
        EXPECT_FALSE(Shown()[0].wait) << "the player's own look holds up nothing";
    }
    // A right click on a hand card is still the sacrifice.
    shown_.clear();
    const int cards = Me().handCount;
    ClickHand(1, 2);
    EXPECT_EQ(Me().handCount, cards - 1);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CombatScreen, TheComputersCardsAreShownAsTheOptionsAsk) {
    struct Case {
        const char* what;
        bool spells, creatures;
    };
    for (const Case& c : {Case{"both", true, true}, Case{"creatures only", false, true},
                          Case{"spells only", true, false}, Case{"none", false, false}}) {
        SCOPED_TRACE(c.what);
        shown_.clear();
        TDuelFlags flags;
        flags.showDescSpells = c.spells;
        flags.showDescCreatures = c.creatures;
        NoteCards(flags);
        Start(1, 7);
        for (int turn = 0; turn < 3 && Duel().state.winner == 0; ++turn) {
            SetUpDuel().state.Player(2).hand = {}; // the person only ends his turns
            SetUpDuel().state.Player(2).handCount = 0;
            EndTurn();
        }
        bool creature = false, spell = false;
        for (const TShownCard& shown : Shown()) {
            EXPECT_TRUE(shown.wait) << "the computer waits until the window is closed";
            EXPECT_EQ(shown.caption.starts_with(PlayerName(Duel(), 1)), true) << shown.caption;
            (IsCreature(shown.card) ? creature : spell) = true;
        }
        EXPECT_EQ(creature, c.creatures) << "the computer summons creatures at this seed";
        EXPECT_FALSE(spell && !c.spells);
    }
    // A switch turned on in the options during the duel counts from the computer's next turn.
    TDuelFlags on;
    on.showDescCreatures = on.showDescSpells = true;
    for (int turn = 0; turn < 4 && Duel().state.winner == 0 && Shown().empty(); ++turn) {
        NoteCards(on);
        EndTurn();
    }
    EXPECT_FALSE(Shown().empty());
}

TEST_F(CombatScreen, TheComputersCardWindowHoldsItsWorkerUntilClosedAndTheDuelGoesOn) {
    TThreadRunner runner;
    Rebuild(runner, nullptr);
    std::promise<std::pair<CardId, std::string>> opened;
    std::promise<void> closed;
    std::shared_future<void> closing = closed.get_future().share();
    std::atomic<int> windows{0};
    TDuelFlags flags;
    flags.showDescSpells = flags.showDescCreatures = true;
    scene_->SetWindows({[&](CardId card, std::string_view caption, bool) {
                            if (windows++ == 0) opened.set_value({card, std::string(caption)});
                            closing.wait();
                        },
                        [flags] { return flags; }});
    Start(1, 7);
    auto first = opened.get_future();
    ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [card, caption] = first.get();
    EXPECT_TRUE(scene_->ActionRunning()) << "the computer's turn waits in the window";
    {
        // taken at once: the waiting worker holds no lock
        const TSectionLock lock(scene_->LogicLock());
        const int played = Duel().state.handAnimIndex;
        ASSERT_GE(played, 1);
        EXPECT_EQ(scene_->ShownHandCard(1, played), card) << "the card he plays shows its face";
        for (int i = 1; i <= Duel().state.Player(1).handCount; ++i)
            if (i != played) EXPECT_EQ(scene_->ShownHandCard(1, i), 0) << "his other cards stay hidden";
        EXPECT_NE(scene_->ShownHandCard(2, 1), 0) << "the person's own hand is face up";
        EXPECT_EQ(caption, PlayerName(Duel(), 1) + (IsCreature(card) ? " ^summon^" : " ^cast^"));
    }
    closed.set_value();
    ASSERT_TRUE(runner.Finish());
    EXPECT_EQ(Duel().state.current, 2) << "the computer's turn went on to its end";
    EXPECT_EQ(Duel().state.handAnimIndex, 0);
    for (int i = 1; i <= Duel().state.Player(1).handCount; ++i) EXPECT_EQ(scene_->ShownHandCard(1, i), 0);
    scene_.reset(); // before the runner it uses
}

// The hints of a duel, as the screen asks the game to show them.
class CombatHints : public CombatScreen {
protected:
    void SetUp() override {
        CombatScreen::SetUp();
        Rebuild(runner_, &hints_);
        EventSubscribe(
            kCombatHintEvent, this,
            [this](std::string_view name, std::int32_t value) {
                asked_.push_back({std::stoi(std::string(name.substr(kCombatHintEvent.size()))), value});
            },
            edDirect);
    }
    void TearDown() override {
        EventUnsubscribe(this);
        CombatScreen::TearDown();
    }
    // A hotseat duel (aiLevel 0) or one against the computer, which moves first at this seed.
    void StartAsBeginner(bool hasWon, int aiLevel) {
        TDuelFlags flags;
        flags.hasWon = hasWon;
        NoteCards(flags);
        Start(aiLevel, 11);
        asked_.clear();
    }
    // The first card of the player's hand that he cannot afford with mana.
    int Unaffordable(std::int16_t mana) {
        SetUpDuel().state.Player(scene_->LocalPlayer()).mana = mana;
        for (int i = 1; i <= Me().handCount; ++i)
            if (CardInfo(Me().Hand(i)).cost > mana) return i;
        return 0;
    }

    TSmartHints hints_;
    std::vector<THint> asked_;
};

TEST_F(CombatHints, IdleThenARefusedCardThenTheSacrificeEachOnce) {
    // Between two people: no sacrifice has been made yet (any sacrifice ends the idle hint).
    StartAsBeginner(false, 0);
    // Hint 1: only once more than 10 s have passed since the duel began.
    clock_.Advance(kIdleHintMs);
    scene_->ProcessScene();
    EXPECT_TRUE(asked_.empty());
    clock_.Advance(1);
    scene_->ProcessScene();
    scene_->ProcessScene();
    ASSERT_EQ(asked_, (std::vector<THint>{{kHintIdle, 0}}));

    // Hint 2 in place of the refusal, with the card's cost; once a turn.
    const int h = Unaffordable(0);
    ASSERT_NE(h, 0);
    ClickHand(h);
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[1], (THint{kHintUnaffordable, CardInfo(Me().Hand(h)).cost}));
    EXPECT_EQ(scene_->Refusal(), "");
    ClickHand(h);
    EXPECT_EQ(asked_.size(), 2u);
    EXPECT_NE(scene_->Refusal(), "") << "the second refusal is shown as text";

    // Hint 3: ending the turn without a sacrifice shows it and the turn goes on; the next click ends it.
    const int turn = Duel().state.turnNumber;
    EndTurn();
    ASSERT_EQ(asked_.size(), 3u);
    EXPECT_EQ(asked_[2], (THint{kHintSacrifice, 0}));
    EXPECT_EQ(Duel().state.turnNumber, turn);
    EndTurn();
    EXPECT_EQ(asked_.size(), 3u);
    EXPECT_NE(Duel().state.turnNumber, turn) << "the second click ended the turn";
}

TEST_F(CombatHints, AnAffordableCreatureAtTheEndOfTheTurnIsNamed) {
    StartAsBeginner(false, 1);
    ClickHand(1, 2); // sacrificed: hint 3 is not due
    SetUpDuel().state.Player(2).mana = 60;
    int creature = 0;
    for (int i = Me().handCount; i >= 1; --i)
        if (IsCreature(Me().Hand(i)) && CardInfo(Me().Hand(i)).mentalPower < 200) creature = i;
    if (creature == 0) GTEST_SKIP() << "no creature in the hand at this seed";
    const CardId card = Me().Hand(creature);
    const int turn = Duel().state.turnNumber;
    EndTurn();
    EXPECT_EQ(asked_, (std::vector<THint>{{kHintSummon, card}}));
    EXPECT_EQ(Duel().state.turnNumber, turn);
}

TEST_F(CombatHints, APlayerWhoHasWonSeesNone) {
    StartAsBeginner(true, 0);
    clock_.Advance(kIdleHintMs + 1);
    scene_->ProcessScene();
    const int h = Unaffordable(0);
    ASSERT_NE(h, 0);
    ClickHand(h);
    EXPECT_NE(scene_->Refusal(), "");
    const int turn = Duel().state.turnNumber;
    EndTurn();
    EXPECT_TRUE(asked_.empty());
    EXPECT_NE(Duel().state.turnNumber, turn);
}

} // namespace
} // namespace dm
