// The dictionary table: (key, translation) pairs sorted by key, byte-wise and
// case-sensitively, searched by bisection. A load builds a new table outside
// the lock and swaps it in, so lookups never wait for the file. Relies on
// MyServis (log), Structs, platform/Files and platform/CodePage.
#include "foundation/UDict.h"

#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace dm {
namespace {

// Keys and translations are kept to this many characters.
constexpr std::size_t kMaxText = 255;
// The read limit handed to ReadWholeFile: 16 << 20 is 16,777,216 bytes.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
// ParseTable strips this prefix from any line that starts with it, not only the first, and then
// treats the whole table as UTF-8.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct TEntry {
    std::string key;
    std::string translation;
};

struct TTable {
    std::vector<TEntry> entries; // sorted by key; of equal keys the first in the file comes first
    std::int32_t languageId = 0;
    bool utf8 = false;
};

// Lookups take the shared_mutex together, and Install takes it alone only while it swaps in a
// table that is already built.
struct TDict {
    std::shared_mutex lock;
    TTable table;
};

TDict& Dict() {
    static TDict dict;
    return dict;
}

// Only the head of text is upper-cased, so prefix must already be upper case to match;
// "LanguageId=7" matches "LANGUAGEID".
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && UpperCase(text.substr(0, prefix.size())) == prefix;
}

TTable ParseTable(std::string_view content) {
    TTable table;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        // When the last line has no newline, end is the size, so start passes it and the loop
        // ends.
        start = end + 1;
        if (line.starts_with(kByteOrderMark)) {
            line.remove_prefix(kByteOrderMark.size());
            table.utf8 = true;
        }
        // The id comes from up to 255 characters after the first '='; text ParseInt32 rejects
        // gives 0. Such a line is never read as an entry, even when it holds carets.
        if (StartsWithIgnoringCase(line, "LANGUAGEID") && line.find('=') != std::string_view::npos) {
            const std::string_view number = line.substr(line.find('=') + 1, kMaxText);
            table.languageId = ParseInt32(number).value_or(0);
            continue;
        }
        // A line with fewer than four carets is skipped. In "^Yes^ = ^Da^" the carets stand at 0,
        // 4, 8 and 11, giving key "Yes" (from 1, length 4-0-1=3) and translation "Da" (from 9,
        // length 11-8-1=2).
        std::size_t caret[4];
        std::size_t from = 0;
        bool complete = true;
        for (std::size_t& at : caret) {
            at = line.find('^', from);
            if (at == std::string_view::npos) {
                complete = false;
                break;
            }
            from = at + 1;
        }
        if (!complete) continue;
        table.entries.push_back(
            {std::string(line.substr(caret[0] + 1, std::min(caret[1] - caret[0] - 1, kMaxText))),
             std::string(line.substr(caret[2] + 1, std::min(caret[3] - caret[2] - 1, kMaxText)))});
    }
    // The earlier 255 cut counted UTF-8 bytes; the converted texts are cut again to 255
    // characters.
    if (table.utf8) {
        // The fonts are 8-bit: a UTF-8 file is turned into their code page once, here.
        for (TEntry& entry : table.entries) {
            entry.key = Utf8ToCp1251(entry.key).substr(0, kMaxText);
            entry.translation = Utf8ToCp1251(entry.translation).substr(0, kMaxText);
        }
    }
    // Stable sorting keeps file order among equal keys, so lower_bound in DictLookup finds the
    // first of duplicates: the earliest line wins.
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.key < b.key; });
    return table;
}

// The exclusive lock covers only the move, so readers never wait while a file is read or parsed.
void Install(TTable table) {
    TDict& dict = Dict();
    const std::unique_lock lock(dict.lock);
    dict.table = std::move(table);
}

} // namespace

void DictLoadText(std::string_view content) {
    TTable table = ParseTable(content);
    if (table.utf8) LogWrite("language.dic is UTF-8; its texts are converted to Windows-1251");
    Install(std::move(table));
}

void DictLoad() {
    const auto path = FindGameFile("language.dic");
    if (!path) {
        // With no file, an empty table replaces whatever an earlier load put in.
        Install({});
        return;
    }
    try {
        const auto bytes = ReadWholeFile(*path, kMaxFileBytes);
        DictLoadText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const std::exception& e) {
        // A failed read or parse logs the reason and leaves an empty table, not the old one.
        LogWrite(std::string("Dictionary not loaded: ") + e.what());
        Install({});
    }
}

// The translation is copied out while the shared lock is still held, so a concurrent Install
// cannot free it under the caller.
std::string DictLookup(std::string_view key) {
    {
        TDict& dict = Dict();
        const std::shared_lock lock(dict.lock);
        const auto& entries = dict.table.entries;
        const auto found =
            std::lower_bound(entries.begin(), entries.end(), key,
                             [](const TEntry& entry, std::string_view k) { return entry.key < k; });
        if (found != entries.end() && found->key == key) return found->translation;
    }
    // Reached without the lock. An untranslated "Deal`verb" gives "Deal"; a key without a
    // backquote comes back whole.
    return std::string(key.substr(0, key.find('`')));
}

// Carets pair left to right, and an unpaired last caret is copied with the rest: "a^Yes^b^c" gives
// "a", then DictLookup("Yes"), then "b^c".
std::string Translate(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('^', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('^', open + 1);
        if (close == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        out += DictLookup(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return out;
}

// The whole text becomes one key only when it holds no caret itself; otherwise the added carets
// pair with its own.
std::string TranslateWhole(std::string_view text) {
    std::string marked;
    marked.reserve(text.size() + 2);
    marked += '^';
    marked += text;
    marked += '^';
    return Translate(marked);
}

// Read under the shared lock because Install may replace the table at any time.
std::int32_t DictLanguageId() {
    TDict& dict = Dict();
    const std::shared_lock lock(dict.lock);
    return dict.table.languageId;
}

bool DictIsUtf8() {
    TDict& dict = Dict();
    const std::shared_lock lock(dict.lock);
    return dict.table.utf8;
}

std::size_t DictEntryCount() {
    TDict& dict = Dict();
    const std::shared_lock lock(dict.lock);
    return dict.table.entries.size();
}

} // namespace dm
