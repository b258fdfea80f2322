// Line building, the line store and the pacing of the duel log.
#include "duel/DuelLog.h"

#include <algorithm>

namespace dm {
namespace {

// Caps the characters in one plain item: longer words are cut, and joining stops once the text
// would pass this size.
constexpr std::size_t kItemChars = 80;

// Takes the screen's lock when there is one.
class TLogGuard {
public:
    // A null lock makes the guard do nothing, for a log that has no screen to share with.
    explicit TLogGuard(IDuelLogLock* lock) : lock_(lock) {
        if (lock_ != nullptr) lock_->lock();
    }
    ~TLogGuard() {
        if (lock_ != nullptr) lock_->unlock();
    }
    TLogGuard(const TLogGuard&) = delete;
    TLogGuard& operator=(const TLogGuard&) = delete;

private:
    IDuelLogLock* lock_;
};

// A peer's text is shown as written: no markers, no line breaks, no control characters.
std::string ChatText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Drops control bytes, DEL and the two marker characters '^' and '~', which
        // UntranslatedText and PlainText read, so a peer's text never carries markup.
        if (b < 0x20 || b == 0x7F || c == '^' || c == '~') continue;
        out += c;
    }
    return out;
}

// The longest prefix of word (at least one character) that is no wider than room.
std::size_t FittingPrefix(std::string_view word, int room, const TTextWidth& width) {
    // Starts at 1, so a word whose first character is already too wide still yields one character
    // and the line moves on.
    std::size_t n = 1;
    while (n < word.size() && width(word.substr(0, n + 1)) <= room) ++n;
    return n;
}

} // namespace

std::string UntranslatedText(std::string_view marked) {
    std::string out;
    out.reserve(marked.size());
    std::size_t at = 0;
    while (at < marked.size()) {
        // A key is the text between two '^' marks, and only its part before the first '`' is kept:
        // "a^b`c^d" gives "abd". An unpaired '^' and everything after it are copied as they stand.
        const std::size_t open = marked.find('^', at);
        const std::size_t close = open == std::string_view::npos ? open : marked.find('^', open + 1);
        if (close == std::string_view::npos) {
            out += marked.substr(at);
            break;
        }
        out += marked.substr(at, open - at);
        const std::string_view key = marked.substr(open + 1, close - open - 1);
        out += key.substr(0, key.find('`'));
        at = close + 1;
    }
    return out;
}

std::string PlainText(std::string_view marked) {
    std::string out = UntranslatedText(marked);
    // Each '~' becomes a blank, so the result has no markers left.
    std::replace(out.begin(), out.end(), '~', ' ');
    return out;
}

TLogCardNames::TLogCardNames(const TTranslateText& translate) {
    // Card ids 1..kCardCount; a name that comes out empty is skipped.
    names_.reserve(kCardCount);
    for (CardId id = 1; id <= kCardCount; ++id) {
        std::string name = translate ? translate(CardInfo(id).name) : UntranslatedText(CardInfo(id).name);
        if (!name.empty()) names_.emplace_back(std::move(name), id);
    }
    // Sorts the longest names first, and the sort is stable, so names of equal length keep their
    // id order. Match then returns the longest name that starts the text: at "AB x", a name "AB"
    // wins over a name "A".
    std::stable_sort(names_.begin(), names_.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

std::pair<CardId, std::size_t> TLogCardNames::Match(std::string_view text) const {
    for (const auto& [name, id] : names_) {
        if (text.starts_with(name)) return {id, name.size()};
    }
    // No card name starts the text: id 0 and length 0.
    return {0, 0};
}

TBuiltLogLine BuildLogLine(std::string_view text, std::int32_t tag, const TLogCardNames* names,
                           const TTextWidth& width, int maxWidth) {
    // Without a width function each character counts as 1, so maxWidth is then in characters.
    const TTextWidth measure =
        width ? width : TTextWidth([](std::string_view t) { return static_cast<int>(t.size()); });
    TBuiltLogLine out;
    TLogLine& line = out.line;
    const int blankWidth = measure(" ");
    bool blank = false;     // blanks stand between the last item and the next token
    bool openPlain = false; // the last item is a plain one that words may join
    std::string plain;      // text of that item
    std::size_t pos = 0;
    const auto right = [&line] {
        if (line.itemCount == 0) return 0;
        const TLogItem& last = line.items[line.itemCount - 1];
        return last.x + last.width;
    };
    // The rest starts at the token that did not fit; the blanks before that token are dropped.
    const auto wrapAt = [&](std::size_t at) { out.rest = std::string(text.substr(at)); };

    while (pos < text.size()) {
        if (text[pos] == ' ') {
            // A blank before the first item is not recorded, so a line never starts with a gap.
            blank = line.itemCount > 0;
            ++pos;
            continue;
        }
        const auto [card, nameLength] =
            names != nullptr ? names->Match(text.substr(pos)) : std::pair<CardId, std::size_t>{};
        // A card name may contain blanks and still becomes one item; any other token ends at the
        // next blank or at the end of the text.
        const std::size_t end = card != 0 ? pos + nameLength : std::min(text.find(' ', pos), text.size());
        std::string_view token = text.substr(pos, end - pos);

        // A word joins the open plain item when the item has room for it.
        if (card == 0 && openPlain) {
            std::string joined = plain;
            if (blank) joined += ' ';
            joined += token;
            TLogItem& item = line.items[line.itemCount - 1];
            // If the joined text would pass 80 characters, the word starts a new item instead.
            if (joined.size() <= kItemChars) {
                const int w = measure(joined);
                // Too wide to join means the line wraps before this word; a new item would start
                // at the same x, so it could not fit either.
                if (item.x + w > maxWidth) {
                    wrapAt(pos);
                    break;
                }
                plain = std::move(joined);
                item.text.Set(plain);
                item.width = w;
                blank = false;
                pos = end;
                continue;
            }
        }

        // Otherwise the token starts a new item.
        if (line.itemCount == kLogItems) {
            // The line already holds kLogItems items, so the rest goes to the next line.
            wrapAt(pos);
            break;
        }
        const int x = right() + (blank ? blankWidth : 0);
        // Plain tokens are cut to 80 characters; because pos moves on by the cut length, the rest
        // of the word is read next as its own token, with no blank in between.
        if (card == 0 && token.size() > kItemChars) token = token.substr(0, kItemChars);
        int w = measure(token);
        if (x + w > maxWidth) {
            // Only the first item of a line may be made to fit; any later token wraps to the next
            // line.
            if (line.itemCount > 0) {
                wrapAt(pos);
                break;
            }
            // Wider than a whole line: the line takes what fits.
            if (card == 0) {
                token = token.substr(0, FittingPrefix(token, maxWidth, measure));
                w = measure(token);
            }
        }
        TLogItem& item = line.items[line.itemCount++];
        item.text.Set(token);
        item.x = x;
        item.width = w;
        // A nonzero tag, such as the chat tag, marks every item; otherwise card items carry their
        // id and plain items carry 0.
        item.tag = tag != 0 ? tag : static_cast<std::int32_t>(card);
        openPlain = card == 0;
        if (openPlain) plain = std::string(token);
        blank = false;
        pos += token.size();
    }
    return out;
}

TDuelLog::TDuelLog(TLinks links)
    : links_(std::move(links)), names_(links_.translate), animation_(links_.particleSeed) {}

void TDuelLog::WriteFile(std::string_view line) {
    if (links_.file != nullptr) links_.file->WriteFile(line);
}

void TDuelLog::ShowMessage(std::string_view markedText) {
    AddMessage(markedText, 0, true);
}

void TDuelLog::CardFlight(const TCardFlight& flight) {
    const TLogGuard guard(links_.lock);
    animation_.AddFlight(flight);
}

void TDuelLog::LifeChange(int player, int slot, int amount, bool show) {
    const TLogGuard guard(links_.lock);
    animation_.LifeChange(player, slot, amount, show);
}

void TDuelLog::Highlight(int player, int slot) {
    const TLogGuard guard(links_.lock);
    animation_.Highlight(player, slot);
}

void TDuelLog::AddMessage(std::string_view text, std::int32_t chat, bool animate, std::string_view sender) {
    const bool isChat = chat == kLogChatTag;
    // Chat text is only stripped and never translated; other text goes through translate, or just
    // loses its markers when there is no translate.
    std::string shown = isChat             ? ChatText(text)
                        : links_.translate ? links_.translate(text)
                                           : UntranslatedText(text);
    // Only animated messages reach the log file.
    if (animate) WriteFile("Show message: \"" + shown + "\"");
    const std::string from = isChat ? ChatText(sender) : std::string();
    for (;;) {
        TBuiltLogLine built =
            BuildLogLine(shown, isChat ? kLogChatTag : 0, isChat ? nullptr : &names_, links_.width);
        built.line.chat = isChat;
        built.line.sender.Set(from);
        Push(built.line);
        if (animate) {
            Animate();
        } else {
            // With no animation, the pending speed and the moved flag are reset so they do not
            // carry over to the next animated line.
            speed_ = 100;
            moved_ = false;
        }
        // Each pass builds one screen line, so a long message becomes several lines, each animated
        // in turn.
        if (built.rest.empty()) break;
        // The rest is already translated; it continues on a line of its own.
        shown = std::move(built.rest);
    }
}

void TDuelLog::SetSpeed(int percent) {
    // Example: 50 halves the step time; values outside 1..1000 are clamped.
    speed_ = std::clamp(percent, 1, 1000);
}

void TDuelLog::NoteCreatureMoved() {
    moved_ = true;
}

void TDuelLog::Clear() {
    // Empties the line store and the current step under the screen lock.
    const TLogGuard guard(links_.lock);
    count_ = 0;
    animation_.EndStep();
}

void TDuelLog::Push(const TLogLine& line) {
    const TLogGuard guard(links_.lock);
    if (count_ == kLogLines) {
        // When the store is full, the oldest line is dropped and the rest shift up by one.
        std::move(lines_.begin() + 1, lines_.end(), lines_.begin());
        --count_;
    }
    lines_[count_++] = line;
}

void TDuelLog::Animate() {
    // Example: at speed 50 the duration is half of kLogStepMs, plus kLogMoveMs if a creature moved
    // during the line.
    const int duration = kLogStepMs * speed_ / 100 + (moved_ ? kLogMoveMs : 0);
    // The speed and the moved flag apply to one line only.
    speed_ = 100;
    moved_ = false;
    // Without a pacer nothing waits, but the step is still ended below.
    if (links_.pacer != nullptr) {
        const std::int64_t start = links_.clock != nullptr ? links_.clock->NowMs() : 0;
        {
            const TLogGuard guard(links_.lock);
            animation_.durationMs = duration;
            animation_.elapsedMs = 0;
        }
        // Counted steps: the wait ends even when the clock stands still.
        for (int step = 1; step <= duration; ++step) {
            links_.pacer->WaitUntil(start + step);
            const TLogGuard guard(links_.lock);
            // elapsedMs is advanced under the lock, so the screen always reads a clock value that
            // a step has set.
            animation_.elapsedMs = step;
        }
    }
    // The step's flights, numbers and particles belong to this line only.
    const TLogGuard guard(links_.lock);
    // Runs after the wait, so the screen shows the step's flights, floats and hop for the whole
    // duration before they are cleared.
    animation_.EndStep();
}

} // namespace dm
