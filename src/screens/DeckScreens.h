// The deck choice window (scene "ChooseDeck") and the deck editor (scene "DeckEditor"):
// thin scenes over TDeckChoice and TDeckEditor that draw the rows, the painted cards,
// the labels and the element filter, turn the toolkit's clicks, keys and wheel into
// the models' input, show their messages and questions, signal the caller's events and
// write the player's deck file. Their handlers run queued on the thread that created
// them (the control thread). Relies on EngineCls
// (TUIScene), the UI toolkit, the image manager, the card painter (CardPaint), the
// event manager and the deck model of league/DeckScreens.
#pragma once

#include "engine/EngineCls.h"
#include "league/DeckScreens.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace dm {

// How the deck screens show a message (with the event its OK signals) and ask a yes/no
// question (with the events of the two answers). An empty event signals nothing.
struct TScreenMessages {
    std::function<void(std::string_view text, std::string_view okEvent)> message;
    std::function<void(std::string_view text, std::string_view yesEvent, std::string_view noEvent)> question;
    std::function<void(int number)> smartHint; // the smart-hint window with hint number
};
// The messages the deck screens start with: all go to the console store until the
// game's message box and smart-hint window are connected.
TScreenMessages ConsoleMessages();

// Where the choice window sits and its rows lie, relative to the window.
inline constexpr int kChoiceWindowWidth = 480, kChoiceWindowHeight = 400;
inline constexpr int kChoiceRowsLeft = 32, kChoiceRowsTop = 84, kChoiceRowsWidth = 400;

// What both deck screens work on: the current deck list, the two models over it and
// where the player's decks are written. Shared by the two scenes, which must not outlive it.
struct TDeckScreenState {
    TDeckList list;
    TDeckChoice choice{list};
    TDeckEditor editor;
    std::string listFile{kCustomDeckFile}; // written after a change; empty: the caller keeps the list
    std::string editorCaller;              // the scene shown again when the editor closes
    TScreenMessages messages = ConsoleMessages();
};

// The pieces of a list window (the deck choice, the character choice): a skinned window
// with a title, eight rows of 25 pixels and a scroll bar.
struct TListWindowNames {
    std::string_view window, rows, scroll, title;
};
// One row as a list window shows it: absent past the list.
struct TListRow {
    bool present = false, selected = false, hovered = false;
    std::string left, right;
};
// Makes a list window in root (under the caller's scene).
void BuildListWindow(TUIControl& root, const TListWindowNames& names);
// Paints the column heads and the rows from row 0.. (rowAt) scrolled by scroll pixels.
void PaintListRows(TDXPainter8& painter, std::string_view rowsName,
                   const std::array<std::string_view, 2>& heads, int scroll,
                   const std::function<TListRow(int row)>& rowAt);

// The part of an event name after prefix, upper case; empty when the name lies elsewhere.
std::string EventBelow(std::string_view name, std::string_view prefix);
// The key code of the toolkit's KeyDown tag (scan code + 256 x shift state).
int KeyOfScanTag(std::int32_t tag);

// Lets the image manager draw the deck and league screens' pictures ("images\windows\choosechar",
// "...\newname", "images\DeckEditor\..."); once per process.
void RegisterDeckScreenPictures();
// Makes a scene's controls now (with the pictures registered), leaving it frozen.
void MakeControls(TUIScene& scene);

// The game's deck screen state, made on first use.
TDeckScreenState& DeckScreenState();

// The deck choice window. Besides the commands it answers "UI\CHOOSEDECK\OPEN" (the
// player's decks from their files, for a single duel) and "UI\CHOOSEDECK\SHOW" (again,
// as it was: the editor closed).
class TChooseDeckScene : public TUIScene {
public:
    explicit TChooseDeckScene(TDeckScreenState& state);
    ~TChooseDeckScene() override;
    std::string_view ClassName() const override { return "TChooseDeckScene"; }

    // Shows the window over the list with the setup's title, remembering its two events.
    void OpenDeckChoice(TChoiceSetup setup);
    // Loads the player's decks ("DeckInfo\custom.dcl" after the defaults) and shows them
    // with setup; a deck file that cannot be read is reported and the list stays as it was.
    void OpenPlayerDecks(TChoiceSetup setup);

protected:
    void BuildUI(TUIControl& root) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    void OnRowsEvent(std::string_view name, std::int32_t tag);
    void Act(const TChoiceAnswer& answer);
    void SyncScrollBar();

    TDeckScreenState& state_;
};

// The deck editor. "UI\DECKEDITOR\OPEN" shows it on the deck the state's editor holds;
// the choice window opens again when it closes.
class TDeckEditorScene : public TUIScene {
public:
    explicit TDeckEditorScene(TDeckScreenState& state);
    ~TDeckEditorScene() override;
    std::string_view ClassName() const override { return "TDeckEditorScene"; }

protected:
    void BuildUI(TUIControl& root) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    // Hint 5 the first time the editor opens with the full card list (the marker file remembers it).
    void ShowFirstTimeHint();
    void Confirm();
    void Leave();
    // Labels, edit box, element picture and scroll bars after the model changed.
    void Refresh();

    TDeckScreenState& state_;
};

} // namespace dm
