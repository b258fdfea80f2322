// The smart-hint window (see SmartHintWindow.h).
#include "screens/SmartHintWindow.h"

#include "duel/CardCatalogue.h"
#include "duel/SmartHints.h"
#include "engine2/Painter8.h"
#include "engine2/UIrender.h"
#include "foundation/Console.h"
#include "foundation/UDict.h"
#include "platform/Files.h"

namespace dm {
namespace {

constexpr std::uint32_t kTextColour = 0xE8FFF0C8;
constexpr std::uint32_t kShadowColour = 0x90000000;
constexpr std::int32_t kHintFont = 1;

// Set by the constructor and cleared by the destructor. While it is null, ShowHint only logs.
TSmartHintScene* theWindow = nullptr; // the window ShowHint opens

// For example, number 3 reads "help\smarthints\hint3.txt".
std::string HintFileText(int number) {
    return HintText("help\\smarthints\\hint" + std::to_string(number) + ".txt");
}

} // namespace

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    // The search resumes after the inserted text, so a replacement that itself contains what is
    // not replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string HintText(std::string_view gamePath) {
    const auto path = FindGameFile(gamePath);
    if (!path) throw EError(std::string(gamePath) + " not found");
    // The limit passed is 64 << 10 = 65536 bytes. The bytes become the string unchanged.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(*path, 64 << 10);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> HintLines(std::string_view fileText, std::int32_t value) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop stops after kHintLines (8) lines. A final newline does not add an empty line,
    // because start then equals the size. Blank lines inside the text are kept.
    while (start < fileText.size() && lines.size() < kHintLines) {
        std::size_t end = fileText.find('\n', start);
        if (end == std::string_view::npos) end = fileText.size();
        std::string line(fileText.substr(start, end - start));
        // This strips the carriage return of CRLF files, so it is not drawn.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ReplaceAll(line, "*cost*", std::to_string(value));
        // The card is looked up only for lines that name it. A value outside 0..kCardCount gives
        // an empty name there.
        if (line.find("*card*") != std::string::npos)
            ReplaceAll(line, "*card*",
                       value >= 0 && value <= kCardCount ? CardInfo(static_cast<CardId>(value)).name
                                                         : std::string_view());
        // Translation sees the line with its fields already filled in.
        lines.push_back(Translate(line));
        start = end + 1;
    }
    return lines;
}

TSmartHintScene::TSmartHintScene(TSmartHints& hints)
    : TWindowScene("SmartHint", kSmartHintZOrder, "SMARTHINT\\WND", "images\\windows\\smarthint"),
      hints_(hints) {
    // The root exists as soon as the object does, so the script can place SMARTHINT\OK.
    // Registering in theWindow makes ShowHint use this window.
    MakeRootNow();
    SetStatus(ssFrozen);
    theWindow = this;
}

TSmartHintScene::~TSmartHintScene() {
    // Only clear it if it still points here, so a window registered later stays in use.
    if (theWindow == this) theWindow = nullptr;
}

void TSmartHintScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    // This is a transparent placeholder 8 × 22 = 176 pixels high. RenderAfterUI draws the lines
    // into its rectangle.
    auto* area = UICreate<TUIControl>(&root, 48, 50, 424, kHintLines * kHintLineHeight);
    area->name = "SMARTHINT\\LABEL";
    area->transpMode = tmTransparent;
    // The script gives OK its caption and may move it.
    auto* ok = UICreate<TUIButton>(&root, 191, 246, 128, 32, "SMARTHINT\\OK", "", 1);
    ok->style = 2;
}

void TSmartHintScene::Show(int number, std::int32_t value, std::string_view continuation) {
    // The hint's flags are cleared before the text is read, so they are cleared even when the text
    // is missing.
    hints_.Show(number);
    try {
        lines_ = HintLines(HintFileText(number), value);
    } catch (const std::exception& e) {
        // A missing text must not stop the game: the caller's way goes on.
        ConsoleImportant(std::string("Smart hint ") + std::to_string(number) + ": " + e.what(), 0);
        SignalAnswer(std::string(continuation));
        return;
    }
    // The continuation is stored only once the text was read. On failure the window stays closed
    // and the caller was already answered.
    continuation_ = continuation;
    PlaceWindow();
    ShowModal(400);
}

void TSmartHintScene::OnEvent(std::string_view what, std::int32_t tag) {
    // Events that arrive while the window is closed, such as a second key press after Hide, are
    // ignored.
    if (!IsOpen()) return;
    // Enter, Escape and Space all answer like the OK button.
    const bool key = what == "KEYDOWN" && (tag == kVkEnter || tag == kVkEscape || tag == kVkSpace);
    if (what != "OK\\CLICK" && !key) return;
    const std::string answer = continuation_;
    Hide(2, 300);
    // The answer goes out after Hide, so IsOpen is already false when the caller's event runs.
    SignalAnswer(answer);
}

void TSmartHintScene::RenderAfterUI(TDXPainter8& painter) {
    const std::optional<TUIRect> shown = ShownRect("SMARTHINT\\LABEL");
    if (!shown) return;
    const TUIRect& area = *shown;
    painter.SetFont(kHintFont);
    // The lines stand centred in the area, as a block in its middle.
    const int n = static_cast<int>(lines_.size());
    // This centres the block vertically. With area height 176 and 3 lines, top = area.top + (176 −
    // 66) / 2 = area.top + 55.
    const int top = area.top + (area.bottom - area.top - n * kHintLineHeight) / 2;
    const int x = (area.left + area.right) / 2;
    for (int i = 0; i < n; ++i) {
        const std::string& line = lines_[static_cast<std::size_t>(i)];
        // Each line is centred vertically in its own 22-pixel slot according to the font height.
        const int y = top + i * kHintLineHeight + (kHintLineHeight - painter.FontHeight()) / 2;
        // The shadow goes one pixel down and right and is drawn first, so the text covers it.
        DrawLongText(painter, x + 1, y + 1, kShadowColour, line, taCentre);
        DrawLongText(painter, x, y, kTextColour, line, taCentre);
    }
}

void ShowHint(int number, std::int32_t value, std::string_view continuation) {
    if (theWindow == nullptr) {
        // Without a window the hint's flags are still cleared through the global hint state, and
        // the continuation is signalled at once.
        GlobalSmartHints().Show(number);
        ConsoleImportant("Smart hint " + std::to_string(number), 0);
        return SignalAnswer(std::string(continuation));
    }
    theWindow->Show(number, value, continuation);
}

} // namespace dm
