// The message box (see MessageBox.h).
#include "screens/MessageBox.h"

#include "foundation/Console.h"

#include <random>

namespace dm {
namespace {

constexpr int kLabelCount = 3;
constexpr int kLinesCentre = 107;
constexpr std::uint32_t kTextColour = 0xA8FFFFC0;

// Set by each new box, so the last box made is the one the free functions use; the destructor
// clears it only while it still points at that box.
TMessageScene* theBox = nullptr; // the box the free functions open

// Hiding picks style 2 or 3 at random, like the other windows of the game.
int HideStyle() {
    // Seeded once and kept static, so every hide draws from one stream.
    static std::minstd_rand random(std::random_device{}());
    // random() % 2 is 0 or 1, so the style is always 2 or 3.
    return 2 + static_cast<int>(random() % 2);
}

} // namespace

TMessageScene::TMessageScene()
    : TWindowScene("MESSAGE", kMessageZOrder, "MESSAGE\\WND", "images\\windows\\message") {
    MakeRootNow();
    SetStatus(ssFrozen);
    theBox = this;
}

TMessageScene::~TMessageScene() {
    if (theBox == this) theBox = nullptr;
}

void TMessageScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    // Makes LABEL1 to LABEL3, one per text line; Open fills them, and SpreadLines decides which
    // ones show.
    for (int i = 1; i <= kLabelCount; ++i) {
        auto* label = UICreate<TUILabel>(&root, 68, 0, 400, 20, "MESSAGE\\LABEL" + std::to_string(i), "",
                                         kTextColour, 1);
        label->align = taCentre;
        label->transpMode = tmTransparent;
        label->visible = false;
    }
    // The script gives the buttons their captions and may move them.
    const std::pair<const char*, int> buttons[] = {
        {"MESSAGE\\OK", 201}, {"MESSAGE\\YES", 127}, {"MESSAGE\\NO", 275}};
    // All three buttons share y 168; OK sits between Yes and No. Open shows either OK alone or the
    // Yes and No pair.
    for (const auto& [name, x] : buttons) {
        auto* button = UICreate<TUIButton>(&root, x, 168, 128, 32, name, "", 1);
        button->style = 2;
        button->visible = false;
    }
}

void TMessageScene::ShowMessage(std::string_view text, std::string_view okEvent, int x, int y) {
    // The events of the other kind are cleared so that a click left over from an earlier question
    // cannot signal that question's answer.
    okEvent_ = okEvent;
    yesEvent_.clear();
    noEvent_.clear();
    Open(text, false, x, y);
}

void TMessageScene::ShowQuestion(std::string_view text, std::string_view yesEvent, std::string_view noEvent,
                                 int x, int y) {
    okEvent_.clear();
    yesEvent_ = yesEvent;
    noEvent_ = noEvent;
    Open(text, true, x, y);
}

void TMessageScene::Open(std::string_view text, bool question, int x, int y) {
    question_ = question;
    {
        TUIGuard guard;
        // TextLines breaks the text into at most kLabelCount lines, and SpreadLines centres them
        // around kLinesCentre; both touch controls, so they run under the guard.
        SpreadLines("MESSAGE\\LABEL", kLabelCount, TextLines(text, kLabelCount), kLinesCentre);
    }
    ShowPart("MESSAGE\\OK", !question);
    ShowPart("MESSAGE\\YES", question);
    ShowPart("MESSAGE\\NO", question);
    PlaceWindow(x, y);
    ShowModal(300);
}

void TMessageScene::Close() {
    // On a closed box this does nothing. It never signals an event.
    if (IsOpen()) Hide(HideStyle(), 300);
}

void TMessageScene::Answer(const std::string& event) {
    // The argument is one of the box's own event members, so it is copied before anything can
    // overwrite it.
    const std::string answer = event; // a new box opened by the answer's handler may replace it
    Hide(HideStyle(), 300);
    SignalAnswer(answer);
}

void TMessageScene::OnEvent(std::string_view what, std::int32_t tag) {
    // Events still queued from a box already answered are dropped.
    if (!IsOpen()) return;
    // Enter or Space answers OK in a message and Yes in a question. Escape answers OK in a message
    // and No in a question, so a message always closes from the keyboard.
    const bool confirm = what == "KEYDOWN" && (tag == kVkEnter || tag == kVkSpace);
    const bool escape = what == "KEYDOWN" && tag == kVkEscape;
    if (!question_ && (what == "OK\\CLICK" || confirm || escape)) {
        Answer(okEvent_);
    } else if (question_ && (what == "YES\\CLICK" || confirm)) {
        Answer(yesEvent_);
    } else if (question_ && (what == "NO\\CLICK" || escape)) {
        Answer(noEvent_);
    }
}

void ShowMessageBox(std::string_view text, std::string_view okEvent, int x, int y) {
    // Without a box the text only goes to the console, and none of the caller's events are
    // signalled.
    if (theBox == nullptr) return ConsoleImportant("Message: " + std::string(text), 0);
    theBox->ShowMessage(text, okEvent, x, y);
}

void ShowQuestionBox(std::string_view text, std::string_view yesEvent, std::string_view noEvent, int x,
                     int y) {
    if (theBox == nullptr) return ConsoleImportant("Question: " + std::string(text), 0);
    theBox->ShowQuestion(text, yesEvent, noEvent, x, y);
}

void CloseMessageBox() {
    if (theBox != nullptr) theBox->Close();
}

} // namespace dm
