// The smart-hint window (scene "SmartHint"): up to eight lines of a hint text
// read from "help\smarthints\hint<N>.txt", with "*cost*" and "*card*" filled in,
// and an OK button. Showing a hint clears its flags in the game's hint state;
// closing it signals the continuation event its caller gave. Called on the
// control thread. Relies on SmallWindow, the smart-hint state (duel/SmartHints)
// and the card catalogue for card names.
#pragma once

#include "screens/SmallWindow.h"

namespace dm {

class TSmartHints;

inline constexpr std::int32_t kSmartHintZOrder = 1050;
inline constexpr int kHintLines = 8;
inline constexpr int kHintLineHeight = 22;

// The lines of a hint text (at most eight), "*cost*" replaced by value and every "*card*" by
// the name of card value, each line translated.
std::vector<std::string> HintLines(std::string_view fileText, std::int32_t value);
// The text of a hint file (a game path under "help\smarthints"); throws EError when it is
// missing, TFileError when it cannot be read.
std::string HintText(std::string_view gamePath);
// Replaces every what in text by with (the hint texts' fields).
void ReplaceAll(std::string& text, std::string_view what, std::string_view with);

class TSmartHintScene : public TWindowScene {
public:
    // Makes "SMARTHINT\WND" from "images\windows\smarthint" with the text area
    // "SMARTHINT\LABEL" and "SMARTHINT\OK"; hints clear their flags in hints.
    explicit TSmartHintScene(TSmartHints& hints);
    ~TSmartHintScene() override;
    std::string_view ClassName() const override { return "TSmartHintScene"; }

    // Shows hint number (1..6) with its value; closing signals continuation (none when empty).
    // A hint whose text cannot be read is logged and continues at once.
    void Show(int number, std::int32_t value, std::string_view continuation);
    // The lines shown now.
    const std::vector<std::string>& Lines() const { return lines_; }

protected:
    void BuildUI(TUIControl& root) override;
    void OnEvent(std::string_view what, std::int32_t tag) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    TSmartHints& hints_;
    std::vector<std::string> lines_;
    std::string continuation_;
};

// Shows a hint in the game's hint window; without one it only logs and continues.
void ShowHint(int number, std::int32_t value, std::string_view continuation);

} // namespace dm
