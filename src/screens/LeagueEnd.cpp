// The end of a league tournament (see LeagueEnd.h).
#include "screens/LeagueEnd.h"

#include "duel/CardCatalogue.h"
#include "engine2/Painter8.h"
#include "engine2/UIrender.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "platform/Files.h"
#include "screens/CardPaint.h"
#include "screens/SmartHintWindow.h"

#include <algorithm>
#include <functional>

namespace dm {
namespace {

constexpr std::uint32_t kTextColour = 0xE0FFFFC0;
constexpr std::uint32_t kHeadColour = 0xFFC8B890;
constexpr std::uint32_t kCharacterColour = 0xFFFFD860;
constexpr std::uint32_t kTitleColour = 0xFFEADCB4;
// The title font also gets a taller label in MakeLabel (34 instead of 24); the small font is used
// only for the award cards' names.
constexpr int kTextFont = 1, kTitleFont = 3, kSmallFont = 4;
constexpr std::int32_t kZOrder = 120; // above the league table and the stage results
// The same length goes to ShowModal in Open and to every Hide, so each window appears and goes
// away over the same time.
constexpr std::int32_t kEffectMs = 400;

// The final table: columns and rows (20 pixels apart), relative to the window.
constexpr int kTableWidth = 520, kTableHeight = 420;
// Position, Wins and Scores are right-aligned at their x, while names start at theirs. A row's y
// comes from its position, not its place in the list: position 3 sits at 88 + 2 * 20 = 128 below
// the window's top.
constexpr int kPositionX = 104, kNameX = 132, kWinsX = 392, kScoresX = 464, kHeadY = 62, kFirstRowY = 88;
constexpr int kRowGap = 20;

// The awards: text lines, then two rows of four cards with their names.
constexpr int kAwardsWidth = 600, kAwardsHeight = 540;
// The four award labels sit at y 56, 80, 104 and 128.
constexpr int kAwardsLines = 4, kAwardsLineY = 56, kAwardsLineGap = 24;
// Card i goes to column i % 4 and row i / 4. The sixth card (i = 5) lands at column 1, row 1: x =
// left + 40 + 130 + 21 = left + 191, y = top + 170 + 150 = top + 320.
constexpr int kCardCell = 130, kCardsLeft = 40, kCardsTop = 170, kCardRowGap = 150, kCardInset = 21;
constexpr int kCardNameY = 100; // below the card's top
constexpr int kCardsPerRow = 4;

// The question's labels are built at y 0, so where they end up comes from SpreadLines, which is
// given this y.
constexpr int kNextLeagueWidth = 480, kNextLeagueCentreY = 148;

// These are signalled with tag 0 to pass from one window to the next: Confirm opens the awards,
// and GoOnAfterAwards opens the question.
constexpr std::string_view kAwardsShowEvent = "UI\\AWARDS\\SHOW";
constexpr std::string_view kNextLeagueShowEvent = "UI\\NEXTLEAGUE\\SHOW";

// Only key-down events count, with the key code in the tag; any other event or key returns false
// and is ignored by the caller.
bool ClosingKey(std::string_view what, std::int32_t tag) {
    return what == "KEYDOWN" && (tag == kVkEnter || tag == kVkEscape || tag == kVkSpace);
}

// The label is centred over the whole width and drawn transparent, so callers pass x 0 and the
// window's width to centre a title.
TUILabel* MakeLabel(TUIControl& parent, int x, int y, int width, std::string_view name, int font,
                    std::uint32_t colour) {
    // The title font needs more than a line of text.
    auto* label =
        UICreate<TUILabel>(&parent, x, y, width, font == kTitleFont ? 34 : 24, name, "", colour, font);
    label->align = taCentre;
    label->transpMode = tmTransparent;
    return label;
}

// Buttons made without a caption; the start-up script gives it and may move them.
void MakeButton(TUIControl& parent, std::string_view name, int x, int y) {
    // The width of 128 is what callers subtract from the window width to centre a button: (520 -
    // 128) / 2 = 196.
    UICreate<TUIButton>(&parent, x, y, 128, 32, name, "", 1)->style = 2;
}

// A copy of the loaded character's record (none when no character is loaded).
std::optional<TLeagueGame> LoadedGame(const TLeagueEndState& state) {
    // The guard is held only while the record is copied; callers then work on the copy without it.
    TUIGuard guard;
    if (!state.league.loaded) return std::nullopt;
    return state.league.loaded->game;
}

// Runs change on a copy of the loaded record and keeps the copy once change (which
// saves) has succeeded; otherwise the player is told why and nothing changes.
bool ChangeGame(TLeagueEndState& state, const std::function<void(TLeagueGame&)>& change) {
    // The guard is taken only to read and to write back. change, which saves, runs in between
    // without it.
    std::optional<TLeagueGame> game = LoadedGame(state);
    if (!game) return false;
    try {
        change(*game);
    } catch (const TFileError& e) {
        // Only TFileError is caught. The player sees it only when a message function is set, but
        // either way the loaded record stays as it was.
        if (state.league.messages.message) state.league.messages.message(e.what(), "");
        return false;
    }
    TUIGuard guard;
    // The character may have been unloaded while change ran; then the result is dropped and the
    // call fails.
    if (!state.league.loaded) return false;
    state.league.loaded->game = *game;
    state.league.loaded->snapshot.reset();
    return true;
}

// The tournament is over: the next one starts in the same or the next league, and the
// league table shows it. False when the save failed (the player has been told).
bool FinishAndShowLeague(TLeagueEndState& state, TFinishMode mode) {
    // The slot is captured inside change, so the league table is signalled with the finished
    // game's slot, and only after the save succeeded.
    int slot = 0;
    if (!ChangeGame(state, [&](TLeagueGame& game) {
            FinishTournament(game, mode, state.random);
            slot = game.slot;
        }))
        return false;
    EventSignal(kLeagueShowEvent, slot);
    return true;
}

// After the awards: the next-league question when it is offered, else the next
// tournament of this league. False when the window asking must stay.
bool GoOnAfterAwards(TLeagueEndState& state) {
    // With no character loaded nothing happens, and the asking window stays.
    const std::optional<TLeagueGame> game = LoadedGame(state);
    if (!game) return false;
    if (OffersNextLeague(*game)) {
        // Nothing is saved here: the question window finishes the tournament itself. True still
        // lets the awards window close.
        EventSignal(kNextLeagueShowEvent, 0);
        return true;
    }
    return FinishAndShowLeague(state, TFinishMode::SameLeague);
}

} // namespace

// ---- What the windows show

std::vector<TTournamentRow> TournamentRows(const TLeagueGame& game) {
    std::vector<TTournamentRow> rows;
    // Participants are numbered 1 to kParticipants. Number 1 is the character, flagged so that its
    // row is drawn in its own colour.
    for (int i = 1; i <= kParticipants; ++i) {
        const TLeagueParticipant& p = game.Participant(i);
        rows.push_back({p.position, p.name.Str(), p.wins, p.scores, i == 1});
    }
    // The sort is stable, so participants sharing a position keep their numbering order.
    std::stable_sort(rows.begin(), rows.end(), [](const TTournamentRow& a, const TTournamentRow& b) {
        return a.position < b.position;
    });
    return rows;
}

// At the last league, first place falls through to the position bonus line instead.
bool OffersNextLeague(const TLeagueGame& game) {
    return game.Character().position == 1 && game.league < kLeagues;
}

std::vector<std::string> AwardsLines(const TLeagueGame& game) {
    const TLeagueParticipant& me = game.Character();
    // The ^ marks enclose the translatable parts. An offer gives four lines (place, access, the
    // alternative bonus, mental power); otherwise there are three, and the fourth label is hidden.
    std::vector<std::string> lines{std::to_string(me.position) + "^ place in this tournament gives you^"};
    if (OffersNextLeague(game)) {
        lines.push_back("^access to the^ " + std::string(LeagueName(game.league + 1)));
        lines.push_back("^(or^ " + std::to_string(PositionBonus(1)) +
                        " ^scores in the next tournament of this league)^");
    } else {
        lines.push_back(std::to_string(PositionBonus(me.position)) +
                        " ^additional scores in the next tournament^");
    }
    // The mental power gain is wins times the league's factor: 5 wins with a factor of 2 shows
    // "+10".
    lines.push_back("+" + std::to_string(me.wins * LeagueFactor(game.league)) +
                    " ^to mental power, and following cards^:");
    return lines;
}

std::vector<std::string> NextLeagueLines(std::string_view fileText, const TLeagueGame& game) {
    // The text is copied because ReplaceAll edits it in place.
    std::string text(fileText);
    ReplaceAll(text, "*league*", LeagueName(game.league + 1));
    ReplaceAll(text, "*previous*", LeagueName(game.league));
    // A hint's lines: at most eight, translated (its own fields are not used here).
    return HintLines(text, 0);
}

// ---- The windows' common part

TLeagueEndWindow::TLeagueEndWindow(TLeagueEndState& state, std::string_view sceneName,
                                   std::string_view windowName, std::string_view picture)
    : TWindowScene(sceneName, kZOrder, windowName, picture), state_(state) {}

void TLeagueEndWindow::Open() {
    // The window is placed before ShowModal, so it appears already in position.
    PlaceWindow();
    ShowModal(kEffectMs);
}

// ---- The final table

TTournamentResultScene::TTournamentResultScene(TLeagueEndState& state)
    : TLeagueEndWindow(state, "TournamentResult", "TournamentResult\\WND", "images\\windows\\tresult") {
    // The controls are built at construction, and the scene starts frozen; only a SHOW event opens
    // it.
    MakeRootNow();
    SetStatus(ssFrozen);
}

void TTournamentResultScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    MakeLabel(root, 0, 14, kTableWidth, "TournamentResult\\Title", kTitleFont, kTitleColour);
    MakeButton(root, "TournamentResult\\OK", (kTableWidth - 128) / 2, kTableHeight - 60);
}

void TTournamentResultScene::OnEvent(std::string_view what, std::int32_t tag) {
    // SHOW is handled while the window is shut; every other event only while it is open.
    if (what == "SHOW") {
        const std::optional<TLeagueGame> game = LoadedGame(state_);
        // Without a loaded character the window does not open.
        if (!game) return;
        {
            TUIGuard guard;
            if (auto* title = Part<TUILabel>("TournamentResult\\Title"))
                title->caption = Translate("^Tournament results^: " + std::string(LeagueName(game->league)));
        }
        Open();
        return;
    }
    if (!IsOpen()) return;
    if (what == "OK\\CLICK" || ClosingKey(what, tag)) Confirm();
}

void TTournamentResultScene::Confirm() {
    const std::optional<TLeagueGame> game = LoadedGame(state_);
    if (!game) return;
    // Awards drawn before a reload are owned but no longer known: nothing to show.
    if (game->reserved2 == 1) {
        if (GoOnAfterAwards(state_)) Hide(2, kEffectMs);
        return;
    }
    std::vector<CardId> awards;
    // The drawn cards leave the lambda through awards. If the save fails, nothing is published and
    // the window stays open for another try.
    if (!ChangeGame(state_, [&](TLeagueGame& g) { awards = DrawAwardCards(g, state_.random); })) return;
    {
        TUIGuard guard;
        // The cards are stored under the guard because RenderAfterUI copies them under the same
        // guard.
        state_.awards = std::move(awards);
    }
    // The table is hidden before the awards are signalled, so the awards window is not opened over
    // it.
    Hide(2, kEffectMs);
    EventSignal(kAwardsShowEvent, 0);
}

void TTournamentResultScene::RenderAfterUI(TDXPainter8& painter) {
    // Nothing is drawn while the window is not shown or no character is loaded.
    const std::optional<TUIRect> shown = ShownRect("TournamentResult\\WND");
    const std::optional<TLeagueGame> game = LoadedGame(state_);
    if (!shown || !game) return;
    const int x = shown->left, y = shown->top;
    painter.SetFont(kTextFont);
    painter.TextOut(x + kPositionX, y + kHeadY, kHeadColour, Translate("^Position^"), taRight);
    painter.TextOut(x + kNameX, y + kHeadY, kHeadColour, Translate("^Name^"));
    painter.TextOut(x + kWinsX, y + kHeadY, kHeadColour, Translate("^Wins^"), taRight);
    painter.TextOut(x + kScoresX, y + kHeadY, kHeadColour, Translate("^Scores^"), taRight);
    for (const TTournamentRow& row : TournamentRows(*game)) {
        const int rowY = y + kFirstRowY + (row.position - 1) * kRowGap;
        const std::uint32_t colour = row.character ? kCharacterColour : kTextColour;
        painter.TextOut(x + kPositionX, rowY, colour, std::to_string(row.position), taRight);
        painter.TextOut(x + kNameX, rowY, colour, Translate(row.name));
        painter.TextOut(x + kWinsX, rowY, colour, std::to_string(row.wins), taRight);
        painter.TextOut(x + kScoresX, rowY, colour, std::to_string(row.scores), taRight);
    }
}

// ---- The awards

TAwardsScene::TAwardsScene(TLeagueEndState& state)
    : TLeagueEndWindow(state, "Awards", "AWARDS\\WND", "images\\windows\\awards") {
    MakeRootNow();
    SetStatus(ssFrozen);
}

void TAwardsScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    MakeLabel(root, 0, 16, kAwardsWidth, "AWARDS\\Title", kTitleFont, kTitleColour)->caption = "^Awards^";
    // The labels are named AWARDS\LABEL1 to AWARDS\LABEL4, the names OnEvent looks them up by.
    for (int i = 0; i < kAwardsLines; ++i)
        MakeLabel(root, 24, kAwardsLineY + i * kAwardsLineGap, kAwardsWidth - 48,
                  "AWARDS\\LABEL" + std::to_string(i + 1), kTextFont, kTextColour);
    MakeButton(root, "Awards\\OK", (kAwardsWidth - 128) / 2, kAwardsHeight - 56);
}

void TAwardsScene::OnEvent(std::string_view what, std::int32_t tag) {
    if (what == "SHOW") {
        const std::optional<TLeagueGame> game = LoadedGame(state_);
        if (!game) return;
        const std::vector<std::string> lines = AwardsLines(*game);
        {
            TUIGuard guard;
            for (int i = 0; i < kAwardsLines; ++i) {
                auto* label = Part<TUILabel>("AWARDS\\LABEL" + std::to_string(i + 1));
                if (label == nullptr) continue;
                // Labels past the number of lines are hidden: with three lines, LABEL4 goes
                // invisible.
                const bool used = i < static_cast<int>(lines.size());
                label->visible = used;
                if (used) label->caption = Translate(lines[static_cast<std::size_t>(i)]);
            }
        }
        Open();
        return;
    }
    if (!IsOpen()) return;
    // The window hides only once the next step has started; a failed save leaves it open.
    if ((what == "OK\\CLICK" || ClosingKey(what, tag)) && GoOnAfterAwards(state_)) Hide(2, kEffectMs);
}

void TAwardsScene::RenderAfterUI(TDXPainter8& painter) {
    const std::optional<TUIRect> shown = ShownRect("AWARDS\\WND");
    // A missing card painter still lets the card names be drawn.
    TCardPainter* cards = CardPainter();
    if (!shown) return;
    std::vector<CardId> awards;
    {
        TUIGuard guard;
        // The list is copied under the guard, then painted without it.
        awards = state_.awards;
    }
    painter.SetFont(kSmallFont);
    // At most kMaxAwards cards are drawn, even if more were stored; the layout holds two rows of
    // four.
    for (std::size_t i = 0; i < awards.size() && i < static_cast<std::size_t>(kMaxAwards); ++i) {
        const int column = static_cast<int>(i) % kCardsPerRow, row = static_cast<int>(i) / kCardsPerRow;
        const int x = shown->left + kCardsLeft + column * kCardCell + kCardInset;
        const int y = shown->top + kCardsTop + row * kCardRowGap;
        const TCardInfo& info = CardInfo(awards[i]);
        if (cards != nullptr)
            cards->PaintCard(awards[i], x, y, -1, 0, 255, 0, info.life, std::max(info.attack, -1), info.cost);
        // Each name is centred 44 pixels right of its card's x and 100 below the card's top.
        DrawLongText(painter, x + 44, y + kCardNameY, kTextColour, Translate(info.name), taCentre);
    }
}

// ---- The next-league question

TNextLeagueScene::TNextLeagueScene(TLeagueEndState& state)
    : TLeagueEndWindow(state, "NextLeague", "NextLeague\\WND", "images\\windows\\nextleague") {
    MakeRootNow();
    SetStatus(ssFrozen);
}

void TNextLeagueScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    // The labels NextLeague\LABEL1 to LABEL8 start hidden at y 0, waiting for SpreadLines.
    for (int i = 1; i <= kNextLeagueLines; ++i)
        MakeLabel(root, 24, 0, kNextLeagueWidth - 48, "NextLeague\\LABEL" + std::to_string(i), kTextFont,
                  kTextColour)
            ->visible = false;
    MakeButton(root, "NextLeague\\YES", 96, 272);
    MakeButton(root, "NextLeague\\NO", 256, 272);
}

void TNextLeagueScene::OnEvent(std::string_view what, std::int32_t) {
    if (what == "SHOW") {
        const std::optional<TLeagueGame> game = LoadedGame(state_);
        if (!game) return;
        std::vector<std::string> lines;
        try {
            // When the message file cannot be read, any std::exception leads to a single
            // translated question line in its place.
            lines = NextLeagueLines(HintText(kNewLeagueMessageFile), *game);
        } catch (const std::exception& e) { // EError (missing), TFileError (unreadable)
            // The question still stands without its explanation.
            LogWrite(e.what());
            lines = {Translate("^Move up to the^ " + std::string(LeagueName(game->league + 1)) + "?")};
        }
        {
            TUIGuard guard;
            SpreadLines("NextLeague\\LABEL", kNextLeagueLines, lines, kNextLeagueCentreY);
        }
        Open();
        return;
    }
    if (!IsOpen()) return;
    const bool yes = what == "YES\\CLICK";
    // Both answers finish the tournament, YES into the next league. The window hides only when the
    // save succeeds, and keys are ignored here.
    if ((yes || what == "NO\\CLICK") &&
        FinishAndShowLeague(state_, yes ? TFinishMode::NextLeague : TFinishMode::SameLeague))
        Hide(2, kEffectMs);
}

// ---- Entering

void ShowTournamentResult() {
    // The final table is opened by its event with tag 0, not by a direct call.
    EventSignal(kTournamentResultShowEvent, 0);
}

TLeagueEndState& LeagueEndState() {
    // Both statics are made on the first call. The device-seeded random source lives as long as
    // the state that refers to it, and awards start empty.
    static TLeagueRandom random = TLeagueRandom::FromDevice();
    static TLeagueEndState state{LeagueScreenState(), random, {}};
    return state;
}

} // namespace dm
