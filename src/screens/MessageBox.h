// The standard message box (scene "MESSAGE"): up to three lines of text with an
// OK button, or with Yes and No for a question, shown modally over any screen.
// Each answer hides the box and then signals the event its caller gave. Screens
// call ShowMessageBox and ShowQuestionBox from their handlers on the control
// thread; the answers arrive there as queued events. Relies on SmallWindow.
#pragma once

#include "screens/SmallWindow.h"

namespace dm {

inline constexpr std::int32_t kMessageZOrder = 1000;

class TMessageScene : public TWindowScene {
public:
    // Makes the window "MESSAGE\WND" from "images\windows\message" with its three labels and
    // the OK, Yes and No buttons; the box ShowMessageBox and ShowQuestionBox use from now on.
    TMessageScene();
    ~TMessageScene() override;
    std::string_view ClassName() const override { return "TMessageScene"; }

    // A message with OK; x, y both 0 centre the box. An empty event signals nothing.
    void ShowMessage(std::string_view text, std::string_view okEvent, int x = 0, int y = 0);
    // Hides the box without an answer when it is open.
    void Close();
    // A question with Yes and No.
    void ShowQuestion(std::string_view text, std::string_view yesEvent, std::string_view noEvent, int x = 0,
                      int y = 0);

protected:
    void BuildUI(TUIControl& root) override;
    void OnEvent(std::string_view what, std::int32_t tag) override;

private:
    void Open(std::string_view text, bool question, int x, int y);
    void Answer(const std::string& event);

    std::string okEvent_, yesEvent_, noEvent_;
    bool question_ = false;
};

// The box of the running game (made at start-up); without one they log the text only.
void ShowMessageBox(std::string_view text, std::string_view okEvent, int x = 0, int y = 0);
void ShowQuestionBox(std::string_view text, std::string_view yesEvent, std::string_view noEvent, int x = 0,
                     int y = 0);
// Hides the game's message box without an answer (a wait it showed is over).
void CloseMessageBox();

} // namespace dm
