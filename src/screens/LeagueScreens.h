// The league's character choice (scene "ChooseChar"): the characters of the save
// folder in a list window, newest slot first, chosen with the mouse or the keys of
// the deck choice, deleted after a question, or a new one asked for; a save file that
// cannot be used is listed with its reason, so the slot it holds is explained. Choosing loads
// the save and signals the league table. The new-character window (scene "NewName")
// picks a portrait and a name and makes the character in the first free slot. The rows, keys and commands
// live in TCharChoice, which has no UI; the scene draws it and feeds it input. Relies on the league saves
// (league/League), the list window pieces and messages of DeckScreens, the options record (the last
// name), the UI toolkit and the event manager.
#pragma once

#include "league/League.h"
#include "screens/DeckScreens.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace dm {

inline constexpr std::string_view kChooseSomeCharacterText = "^Choose some character^";
// Signalled once a character is loaded, for the league table to show it.
inline constexpr std::string_view kLeagueShowEvent = "UI\\LEAGUE\\SHOW";
// Signalled by NEW, for the new-character window.
inline constexpr std::string_view kNewNameShowEvent = "UI\\NEWNAME\\SHOW";

// What a command of the character choice asks the scene to do.
enum class TCharStep { Nothing, Refused, AskDelete, Deleted, Chosen, New, Closed };

struct TCharAnswer {
    TCharStep step = TCharStep::Nothing;
    std::string message; // Refused, AskDelete
    int slot = 0;        // AskDelete, Chosen
};

// The character choice's rows (row 1 at the top) over the saves found.
class TCharChoice {
public:
    // Looks at the saves again: no selection, scrolled to the top.
    void Rescan();
    const TSaveList& Saves() const { return saves_; }
    // The characters' rows, then one row per save file that cannot be used.
    int Count() const { return static_cast<int>(saves_.entries.size() + saves_.refused.size()); }
    // Row 1..Count() as the list shows it: the character's entry, or the refused file's reason.
    std::string RowText(int row) const;
    // The refused save shown at row, nullptr for a character's row.
    const TRefusedSave* RefusedAt(int row) const;

    // Row 1.. selected, 0 for none; hovered likewise.
    int Selected() const { return selected_; }
    int Hovered() const { return hovered_; }
    void Select(int row);
    // The row under y pixels below the list's top, counting the scroll; 0 for none.
    int RowAt(int y) const;
    void Hover(int y) { hovered_ = RowAt(y); }
    int Scroll() const { return scroll_; }
    int MaxScroll() const;
    void Wheel(int delta);

    // A click at y at time ms: selects; a second click on the row within 500 ms chooses.
    TCharAnswer Click(int y, std::uint32_t ms);
    // The keys of the deck choice: first, last, previous and next row (wrapping), OK, DELETE, BACK.
    TCharAnswer Key(int key);
    TCharAnswer Ok() const;
    TCharAnswer Delete() const;
    // The delete question was answered yes: the save file goes, the list is scanned again.
    TCharAnswer ConfirmDelete();

private:
    void KeepSelectionVisible();
    int SlotOfRow(int row) const;

    TSaveList saves_;
    int selected_ = 0, hovered_ = 0, scroll_ = 0;
    TDoubleClick clicks_;
};

// What the league screens share: the character choice, the character loaded and what
// the new-character window remembers.
struct TLeagueScreenState {
    TCharChoice choice;
    std::optional<TLeagueSave> loaded; // the character chosen or made last
    int face = 1;                      // the new character's portrait, 1..37
    TScreenMessages messages = ConsoleMessages();
    // Plays the character's duel on the duel screen with the two players and the seed;
    // returns the refusal text, empty once the duel has started.
    std::function<std::string(const std::array<TPlayerInfo, 2>& players, std::uint32_t seed)> playDuel;
    // The character's duel of the round, decided and not yet booked: whether the character won.
    std::optional<bool> characterWon;
};

// The character choice window. "UI\CHOOSECHAR\SHOW" opens it on the saves found.
class TChooseCharScene : public TUIScene {
public:
    explicit TChooseCharScene(TLeagueScreenState& state);
    ~TChooseCharScene() override;
    std::string_view ClassName() const override { return "TChooseCharScene"; }

protected:
    void BuildUI(TUIControl& root) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    void OnRowsEvent(std::string_view name, std::int32_t tag);
    void Act(const TCharAnswer& answer);
    void Show();

    TLeagueScreenState& state_;
};

// The new-character window. "UI\NEWNAME\SHOW" opens it with the last name used, which
// the options record keeps between runs.
class TNewNameScene : public TUIScene {
public:
    explicit TNewNameScene(TLeagueScreenState& state);
    ~TNewNameScene() override;
    std::string_view ClassName() const override { return "TNewNameScene"; }

protected:
    void BuildUI(TUIControl& root) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    void Create();
    void Back();

    TLeagueScreenState& state_;
};

// The game's league screen state, made on first use.
TLeagueScreenState& LeagueScreenState();

} // namespace dm
