// The end of a league tournament: the final table (scene "TournamentResult"), the
// award cards with what the final position brings (scene "Awards") and the question
// whether to move up to the next league (scene "NextLeague"). The league table
// enters them when the last round is confirmed, by the scene name or with
// ShowTournamentResult; the last step returns to it with "UI\LEAGUE\SHOW". The awards
// are drawn, and the next tournament is started, on copies of the character's record
// that replace it only once saved, so a failed save shows its reason and changes
// nothing. A reloaded save whose awards were drawn before skips the awards window,
// as the cards themselves are not kept. The windows' handlers run queued on the
// control thread. Relies on the league model (league/League), the league screens'
// shared state (LeagueScreens), the small windows' skinned window (SmallWindow), the
// card painter and the screen list of DuelSetup (finding a scene by name).
#pragma once

#include "league/League.h"
#include "screens/DuelSetup.h"
#include "screens/LeagueScreens.h"
#include "screens/SmallWindow.h"

#include <string>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr std::string_view kTournamentResultShowEvent = "UI\\TOURNAMENTRESULT\\SHOW";
inline constexpr std::string_view kNewLeagueMessageFile = "help\\smarthints\\NewLeagueMessage.txt";
// The labels of the next-league question.
inline constexpr int kNextLeagueLines = 8;

// One row of the final table.
struct TTournamentRow {
    int position = 0;
    std::string name; // marked text
    int wins = 0;
    int scores = 0;
    bool character = false;
};
// The participants by final position, the top first.
std::vector<TTournamentRow> TournamentRows(const TLeagueGame& game);

// The awards window's text lines (marked text) for the character's final position.
std::vector<std::string> AwardsLines(const TLeagueGame& game);

// Whether the character is offered the next league: first place below the Major league.
bool OffersNextLeague(const TLeagueGame& game);

// The next-league question's lines from the message file's text: "*league*" becomes the
// next league's name and "*previous*" the current one's; at most eight, translated.
std::vector<std::string> NextLeagueLines(std::string_view fileText, const TLeagueGame& game);

// What the three windows share: the league screens' state (the character loaded),
// the random source of the awards and the next pairings, and the cards drawn in this run.
struct TLeagueEndState {
    TLeagueScreenState& league;
    ILeagueRandom& random;
    std::vector<CardId> awards;
};

// What the three windows have in common: the shared state, being found by their scene
// name, and how they open.
class TLeagueEndWindow : public TWindowScene {
public:
    std::string_view ClassName() const override { return "TLeagueEndWindow"; }

protected:
    // A frozen window scene; the derived window makes its controls (MakeRootNow).
    TLeagueEndWindow(TLeagueEndState& state, std::string_view sceneName, std::string_view windowName,
                     std::string_view picture);
    // Centres the window and shows it modally.
    void Open();

    TLeagueEndState& state_;

private:
    TScreenEntry entry_{*this};
};

// The final table. "UI\TOURNAMENTRESULT\SHOW" opens it; OK, Enter, Escape or Space
// draw the award cards and open the awards (or, when they were drawn before a reload,
// go on to the step after them).
class TTournamentResultScene : public TLeagueEndWindow {
public:
    explicit TTournamentResultScene(TLeagueEndState& state);
    std::string_view ClassName() const override { return "TTournamentResultScene"; }

protected:
    void BuildUI(TUIControl& root) override;
    void OnEvent(std::string_view what, std::int32_t tag) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    void Confirm();
};

// The awards. "UI\AWARDS\SHOW" opens it on the cards drawn; OK, Enter, Escape or Space
// go on: the next-league question, or the next tournament and the league table.
class TAwardsScene : public TLeagueEndWindow {
public:
    explicit TAwardsScene(TLeagueEndState& state);
    std::string_view ClassName() const override { return "TAwardsScene"; }

protected:
    void BuildUI(TUIControl& root) override;
    void OnEvent(std::string_view what, std::int32_t tag) override;
    void RenderAfterUI(TDXPainter8& painter) override;
};

// The next-league question. "UI\NEXTLEAGUE\SHOW" opens it; YES moves up, NO stays
// with the position bonuses; both start the next tournament and show the league table.
class TNextLeagueScene : public TLeagueEndWindow {
public:
    explicit TNextLeagueScene(TLeagueEndState& state);
    std::string_view ClassName() const override { return "TNextLeagueScene"; }

protected:
    void BuildUI(TUIControl& root) override;
    void OnEvent(std::string_view what, std::int32_t tag) override;
};

// Opens the final table of the loaded character's tournament (for the league table).
void ShowTournamentResult();

// The game's shared state of the three windows, made on first use.
TLeagueEndState& LeagueEndState();

} // namespace dm
