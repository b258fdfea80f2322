// The duel log of the combat screen and the pace of a shown duel. Every visible step
// of a duel adds one line; adding a line is also where the duel logic waits for the
// screen, so the log keeps the animation clock of the duel. Lines are split into
// items (card names are items of their own, so the screen can describe them on
// hover) and wrapped at 400 px through a text-width function the host supplies.
// The log is a duel log sink (DuelHost.h): the engine reaches it only through
// IDuelLogSink, and with no pacer it never waits, so a headless duel runs at full speed.
// Also the plain-text form of marked texts that terminal output uses.
#pragma once

#include "duel/CardCatalogue.h"
#include "duel/DuelAnimation.h"
#include "duel/DuelHost.h"
#include "platform/ByteCodec.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dm {

inline constexpr std::size_t kLogLines = 31;    // lines kept; a new one drops the oldest
inline constexpr std::size_t kLogItems = 20;    // items per line
inline constexpr int kLogWidthPx = 400;         // a line wraps before it grows wider
inline constexpr std::int32_t kLogChatTag = -1; // tag of every item of a chat line
inline constexpr int kLogStepMs = 450;          // animation of one line at speed 100
inline constexpr int kLogMoveMs = 200;          // extra animation when a creature moved

// A marked text without a dictionary: "^key^" shows key up to its first backquote;
// a caret without a partner stays as written.
std::string UntranslatedText(std::string_view marked);
// Text for a terminal: untranslated, "~" line breaks as blanks.
std::string PlainText(std::string_view marked);

// One piece of a line: a run of words, or one card name.
struct TLogItem {
    TShortString<80> text;
    int x = 0;            // pixels from the line's left edge
    int width = 0;        // pixels
    std::int32_t tag = 0; // card id of a card name, kLogChatTag on chat lines, else 0
};

// One line of the log.
struct TLogLine {
    std::array<TLogItem, kLogItems> items{};
    std::size_t itemCount = 0;
    TShortString<32> sender; // who wrote a chat line (may be empty)
    bool chat = false;
};

// The screen's lock that a frame holds while it draws ("LockLogic"); the log takes it
// around each change, never across a wait.
class IDuelLogLock {
public:
    virtual ~IDuelLogLock() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// Width in pixels of a text drawn in the log's font.
using TTextWidth = std::function<int(std::string_view)>;
// Translation of a marked text (the program's dictionary).
using TTranslateText = std::function<std::string(std::string_view)>;

// Card names in the shown language, longest first, so that a name that begins
// another ("Curse", "Cursed Rain") never cuts the longer one short.
class TLogCardNames {
public:
    explicit TLogCardNames(const TTranslateText& translate);
    // The card whose name text begins with, and the name's length; {0, 0} when none.
    std::pair<CardId, std::size_t> Match(std::string_view text) const;

private:
    std::vector<std::pair<std::string, CardId>> names_;
};

// What a line turned into: the line, and the text that did not fit (shown next).
struct TBuiltLogLine {
    TLogLine line;
    std::string rest;
};

// Splits a translated text into items: blanks before a word are skipped at the
// line's start; a card name is an item of its own; other words join the current
// plain item. The line ends where it would grow wider than maxWidth, where a 21st
// item would be needed, or before an item's 81st character; the remainder is
// returned. A single word wider than the line is cut so that every line takes text.
TBuiltLogLine BuildLogLine(std::string_view text, std::int32_t tag, const TLogCardNames* names,
                           const TTextWidth& width, int maxWidth = kLogWidthPx);

// The duel log.
class TDuelLog : public IDuelLogSink {
public:
    struct TLinks {
        IDuelLogSink* file = nullptr;                        // the program's log file; may be null
        IDuelClock* clock = nullptr;                         // start of each animation
        IDuelPacer* pacer = nullptr;                         // null: headless, no animation and no waiting
        IDuelLogLock* lock = nullptr;                        // may be null
        TTextWidth width;                                    // null: one pixel per character
        TTranslateText translate;                            // null: UntranslatedText
        std::uint32_t particleSeed = std::random_device{}(); // scatter of the particles
    };

    explicit TDuelLog(TLinks links);

    // IDuelLogSink: a log-file line, and a duel line as the engine reports it.
    void WriteFile(std::string_view line) override;
    void ShowMessage(std::string_view markedText) override;
    // IDuelLogSink: what moves while the next line comes in (kept until that line ends).
    void CardFlight(const TCardFlight& flight) override;
    void LifeChange(int player, int slot, int amount, bool show) override;
    void Highlight(int player, int slot) override;

    // Adds a line. chat is kLogChatTag for chat and server lines (shown as written:
    // never translated, control characters, "^" and "~" removed), 0 for the duel's
    // own lines. With animate the line is written to the log file and animated.
    void AddMessage(std::string_view text, std::int32_t chat, bool animate, std::string_view sender = {});

    // The next animation runs at percent of the normal speed (150 for a spell cast
    // on a target, 30 for chat); it returns to 100 after the line.
    void SetSpeed(int percent) override;
    // A creature changed its place in this step: the line's animation is followed by
    // the movement animation.
    void NoteCreatureMoved();

    // Reading for the screen (under the logic lock).
    std::size_t LineCount() const { return count_; }
    // Line 0 is the oldest.
    const TLogLine& Line(std::size_t i) const { return lines_.at(i); }
    // The newest line's animation and what moves in it.
    const TDuelAnimation& Animation() const { return animation_; }
    // Empties the log (a new duel).
    void Clear();

private:
    void Push(const TLogLine& line);
    void Animate();

    TLinks links_;
    TLogCardNames names_;
    std::array<TLogLine, kLogLines> lines_{};
    std::size_t count_ = 0;
    int speed_ = 100;
    bool moved_ = false;
    TDuelAnimation animation_;
};

} // namespace dm
