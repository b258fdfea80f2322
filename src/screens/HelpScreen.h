// The two windows that explain the game. The help window is a book of two
// facing pages over THelpBook: buttons and keys turn the pages, go back through
// the reading history and to the index, links are followed by a click and the
// hand cursor shows over them. The card description window shows one card large
// with its description; the computer opponent's thread waits in
// ShowCardDescription until the player closes it. Each screen has one scene for
// the run; the module keeps which scenes those are, so the menus, the duel
// screen and the computer opponent reach them by function or event. The book is
// guarded by the help scene's own lock, taken by the event handlers and the
// drawer, never together with the "UI" section. Relies on EngineCls and
// stdEffects (modal windows), the UI toolkit, the image manager (the windows'
// drawers), Help (the book's model and painting), CardPaint (the cards) and the
// translation dictionary.
#pragma once

#include "duel/CardCatalogue.h"
#include "engine/EngineCls.h"
#include "screens/Help.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace dm {

inline constexpr std::int32_t kHelpZOrder = 350;
inline constexpr std::int32_t kCardDescZOrder = 106;
inline constexpr std::string_view kHowToPlayFile = "Help\\HowToPlay.hlp";
// Signalled with a help file's name after it ("UI\Help\Open\help\index.hlp"): opens the help on it.
inline constexpr std::string_view kHelpOpenEvent = "UI\\Help\\Open\\";
// Signalled with a card id: shows its description without waiting (the developer's way in).
inline constexpr std::string_view kCardDescShowEvent = "UI\\CardDesc\\Show";

// The help book's scene "HELP".
class THelpScene : public TUIScene {
public:
    // services: how the book reads files, measures words and loads pictures.
    explicit THelpScene(THelpServices services);
    ~THelpScene() override;

    // Empties the history, centres the window, opens the file and shows the book modally.
    void Open(std::string_view fileName);
    // The link under the mouse and the hand cursor follow the mouse.
    void SceneMouseMove(int x, int y) override;
    // A press on a link opens its file.
    void SceneMouseButton(int button, bool down) override;
    std::string_view ClassName() const override { return "THelpScene"; }

    // A copy of the book as it stands (for tests and the developer).
    THelpBook Book() const;
    // Paints the book with the picture control at (x, y) (the drawer of "Images\HelpMain").
    void PaintBook(TDXPainter8& painter, int x, int y) const;

protected:
    std::unique_ptr<TUIControl> MakeRoot() override;
    void BuildUI(TUIControl& root) override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    // Runs a change of the book under its lock, then shows the buttons that fit the new page.
    template <class F>
    void Change(F&& change);
    void ShowButtons(bool index, bool previous, bool next);
    void Close();
    // Switches the hand cursor when the link under the mouse starts or stops.
    void SetHandCursor(bool on);

    mutable std::mutex lock_; // the book
    THelpBook book_;
    std::atomic<bool> handCursor_{false}; // mouse moves and closing come on different threads
};

// The card description's scene "CardDesc".
class TCardDescScene : public TUIScene {
public:
    TCardDescScene();
    ~TCardDescScene() override;

    // Shows the card with its caption modally and returns at once.
    void Show(CardId card, std::string caption);
    // Hides the window and releases a thread waiting for it (nothing when it is closed).
    void Close();
    // Any character key closes the window.
    void WriteKey(std::uint16_t value) override;
    // Any mouse press closes it.
    void SceneMouseButton(int button, bool down) override;
    std::string_view ClassName() const override { return "TCardDescScene"; }

    // Paints the description with the picture control at (x, y) (the drawer of "Images\CardDescMain").
    void PaintDescription(TDXPainter8& painter, int x, int y) const;

protected:
    std::unique_ptr<TUIControl> MakeRoot() override;
    void BuildUI(TUIControl& root) override;

private:
    mutable std::mutex lock_; // the caption and the card
    std::string caption_;
    CardId card_ = 0; // the card last shown, still painted while the window fades out
};

// Opens the help window on a file, as the main menu's help button and F1 on the duel screen do
// (nothing before the help scene exists).
void OpenHelp(std::string_view fileName);
// Shows a card's description with the caption "<player> summons/casts" and blocks the calling
// thread, holding no lock, until the window is closed or its scene goes away.
void ShowCardDescription(CardId card, std::string_view playerName);
// Shows a card's description under caption (marked text); with wait, blocks as ShowCardDescription.
void ShowCardWindow(CardId card, std::string_view caption, bool wait);
// Closes the card description as the player would, so that a waiting thread goes on (the game
// ending while the computer waits in it).
void CloseCardDescription();
// The card the description window shows (0 when it is closed).
CardId ShownCardDescription();

} // namespace dm
