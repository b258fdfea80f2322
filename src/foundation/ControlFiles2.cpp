// The control-file store: a TGenericTree whose root's children are the loaded
// files (in load order) and whose nodes carry the items of each file in file
// order, plus a TStrHash from every upper-case full key to its node. Loading
// parses a file into a detached subtree (loading its includes on the way) and
// only then links it in and indexes its keys, so a failed load leaves nothing
// behind. Relies on MyServis (the "CtlFiles2" section, exceptions, log),
// Structs and platform/Files (paths, reads, atomic writes).
#include "foundation/ControlFiles2.h"

#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <memory>

namespace dm {
namespace fs = std::filesystem;
namespace {

// The size limit passed to ReadWholeFile for every read in this file (loads, the kept ".bad" copy
// and the shipped settings): 16 << 20 = 16,777,216 bytes.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
// Deeper nesting is refused: the tree is freed and written recursively.
constexpr std::size_t kMaxSectionDepth = 100;
// LoadFile refuses a file once the chain of files being parsed already holds 32 paths, so the top
// file plus 31 nested includes is the deepest that loads.
constexpr std::size_t kMaxIncludeDepth = 32;
// A list line is written out once it grows past this length.
constexpr std::size_t kListWrap = 75;
// SplitLines drops this mark only at the very start of a file's text, and FileText keeps written
// text from beginning with it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// ---- Items -----------------------------------------------------------------------

class TCtlItem {
public:
    // Polymorphic root of every item a tree node carries, so that As<> can test an item's kind
    // with dynamic_cast; the virtual destructor makes deleting through a TCtlItem pointer destroy
    // the derived item.
    virtual ~TCtlItem() = default;
};

// A comment or empty line, without leading and trailing blanks.
class TCommentLine final : public TCtlItem {
public:
    // Trimmed on reading; WriteItems writes it back with the indent of its level, so the original
    // indentation of comments is not kept.
    explicit TCommentLine(std::string_view line) : text(line) {}
    std::string text;
};

// An include line: the file name as written and the included file's handle.
class TInclude final : public TCtlItem {
public:
    // Kept exactly as written so that saving writes the same "$Include" line back.
    std::string fileName;
    // The handle LoadFile returned for the included file; FreeLocked releases it and CtlSave saves
    // it after the including file.
    int handle = 0;
};

// Base of every named item: the name as written and the upper-case full key.
class TNamedValue : public TCtlItem {
public:
    // One of the ct* constants; CtlKeyType reports it for any named item.
    virtual int Type() const = 0;
    std::string name;
    // The file key followed by "\NAME" for each level, all upper case: item "vidmode" in section
    // "Options" of file "a.ctl" gets "A.CTL:\OPTIONS\VIDMODE". Lookups in the hash use only this
    // key.
    std::string fullKey;
};

// Read from ON or OFF in any letter case; written back as ON or OFF.
class TBoolValue final : public TNamedValue {
public:
    int Type() const override { return ctBool; }
    bool value = false;
};

// Read from decimal text that fits 32 bits; anything larger falls through to a float.
class TIntValue final : public TNamedValue {
public:
    int Type() const override { return ctInt; }
    std::int32_t value = 0;
};

// Read from decimal text with an optional fraction and exponent; written with FloatText.
class TFloatValue final : public TNamedValue {
public:
    int Type() const override { return ctFloat; }
    double value = 0;
};

// The fallback kind: any value that is not ON/OFF, a number or a list, with its quotes removed by
// UnquoteText.
class TStringValue final : public TNamedValue {
public:
    int Type() const override { return ctString; }
    std::string value;
};

// Read from a value opening with "(", possibly spread over several lines; ParseList splits the
// items.
class TStringListValue final : public TNamedValue {
public:
    int Type() const override { return ctStringList; }
    std::vector<std::string> value;
};

// A section; its items are its node's children.
class TSection : public TNamedValue {
public:
    // TCtlFile derives from this, so As<TSection> also matches a file node: ForEachKey and
    // CreateSectionLocked accept a whole file as a section.
    int Type() const override { return ctSection; }
};

// A loaded file: named by its file name without folder, full key "NAME:".
class TCtlFile final : public TSection {
public:
    // Absolute and lexically normalised (Normal); FileByPath compares it to spot a file that is
    // already loaded, and CtlSave writes to it.
    fs::path fullPath;
    bool textForm = true;
    int handle = 0;
    // One for each CtlLoad and each include line that loaded this path; FreeLocked removes the
    // file only when the count drops to 0.
    int useCount = 0;
    std::uint32_t cipherKey = 0; // the enciphered form is not supported; always 0
};

using TNode = TGenericTree<TCtlItem>;

// The single store: the root's children are loaded files, the hash maps each full key to its node,
// and nextHandle only grows, so handles start at 1 and a freed handle is not handed out again
// during the run.
struct TStore {
    TNode root{true, true};
    TStrHash<TNode> hash;
    int nextHandle = 1;
};

// Created on first use; every access must hold StoreLock().
TStore& Store() {
    static TStore store;
    return store;
}

// Guards the whole store; functions named "...Locked", Find and the file lookups expect it held by
// the caller.
TMyCriticalSection& StoreLock() {
    static TMyCriticalSection section("CtlFiles2");
    return section;
}

// Null for a null node and for an item of another kind, so callers use it both as the type test
// and as the cast.
template <class V>
V* As(const TNode* node) {
    return node != nullptr ? dynamic_cast<V*>(node->Data()) : nullptr;
}

// Upper-cases the path, so lookups ignore letter case; only a complete full key matches.
TNode* Find(std::string_view path) {
    return Store().hash.Get(UpperCase(path));
}

// Shared by every getter for a key that is missing or holds another kind of value.
[[noreturn]] void KeyError(std::string_view path) {
    throw EWarning("CTL2: key does not exists or has inproper type - " + std::string(path));
}

// The library's own exceptions carry their message in Text(); others fall back to what().
std::string MessageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const TBaseException*>(&e)) return own->Text();
    return e.what();
}

// Linear scan over the loaded files; every child of the root was linked by LoadFile as a TCtlFile
// node, so the cast does not yield null here.
TNode* FileByHandle(int handle) {
    TNode& root = Store().root;
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        if (As<TCtlFile>(&root.Child(i))->handle == handle) return &root.Child(i);
    }
    return nullptr;
}

// Compares normalised paths exactly, so two spellings of the same file normalise to one entry.
TNode* FileByPath(const fs::path& path) {
    TNode& root = Store().root;
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        if (As<TCtlFile>(&root.Child(i))->fullPath == path) return &root.Child(i);
    }
    return nullptr;
}

// Calls visit for node and every node below it, without recursion.
template <class F>
void Walk(TNode& node, F visit) {
    // An explicit stack instead of recursion; children are pushed last-first so they are visited
    // in file order, each node before its children.
    std::vector<TNode*> pending{&node};
    while (!pending.empty()) {
        TNode* current = pending.back();
        pending.pop_back();
        visit(*current);
        for (std::size_t i = current->ChildCount(); i > 0; --i) pending.push_back(&current->Child(i - 1));
    }
}

// Puts every named item of a newly linked file, at any depth, into the hash, visiting them in file
// order.
void IndexTree(TNode& node) {
    Walk(node, [](TNode& n) {
        if (const auto* named = As<TNamedValue>(&n)) Store().hash.Put(named->fullKey, &n);
    });
}

void UnindexTree(TNode& node) {
    Walk(node, [](TNode& n) {
        const auto* named = As<TNamedValue>(&n);
        // A later item of the same name may own the key now; leave it to that one.
        if (named != nullptr && Store().hash.Get(named->fullKey) == &n) Store().hash.Remove(named->fullKey);
    });
}

// Collects the handles of include lines at any depth of the file, in file order.
std::vector<int> IncludesOf(TNode& node) {
    std::vector<int> handles;
    Walk(node, [&handles](TNode& n) {
        if (const auto* include = As<TInclude>(&n)) handles.push_back(include->handle);
    });
    return handles;
}

// Counts section levels above a node up to its file: a file gives 0, a section directly in a file
// gives 1. CreateSectionLocked starts its depth check from this number.
std::size_t DepthOf(const TNode* node) {
    std::size_t depth = 0;
    for (; node->Parent() != nullptr && node->Parent()->Parent() != nullptr; node = node->Parent()) ++depth;
    return depth;
}

// ---- Paths -------------------------------------------------------------------------

fs::path Normal(const fs::path& path) {
    // Absolute when the system can make it so, else the path as given; lexically_normal then
    // removes "." and ".." textually, without touching the disk.
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// The full path of a game path or an absolute path.
fs::path ExpandFileName(std::string_view fileName) {
    // A name opening with "/" is resolved with an empty base; otherwise FindGameFile's result is
    // used when it finds the file, and UserPath's otherwise.
    if (!fileName.empty() && fileName.front() == '/') return Normal(ResolvePath({}, fileName));
    if (const auto found = FindGameFile(fileName)) return Normal(*found);
    return Normal(UserPath(fileName));
}

// A name without "\" comes from the including file's folder.
fs::path ExpandInclude(std::string_view fileName, const fs::path& includer) {
    // A name with "\" is treated like a top-level name rather than relative to the including file.
    if (fileName.find('\\') != std::string_view::npos) return ExpandFileName(fileName);
    return Normal(ResolvePath(includer.parent_path(), fileName));
}

// Everything after the last "\" or "/": "a\b/c.ctl" gives "c.ctl". This becomes the file's name
// and key, which must be unique among loaded files.
std::string_view NameWithoutFolder(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("\\/");
    return slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
}

// ---- Reading -----------------------------------------------------------------------

bool IsIntText(std::string_view text, std::int32_t& out) {
    // Optional sign, then decimal digits only; the value builds in 64 bits so it cannot overflow
    // before the range checks.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Stops as soon as the magnitude passes 2^31, so a long run of digits never overflows the
        // 64-bit sum.
        if (value > (std::int64_t{1} << 31)) return false;
    }
    if (negative) value = -value;
    // A magnitude of exactly 2^31 passes only with a minus sign: "-2147483648" is accepted,
    // "2147483648" is refused and later read as a float.
    if (value > INT32_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// Returns the position of the first non-digit at or after at.
std::size_t SkipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at;
}

// digits ["." digits] [("E"|"e") [sign] digits], with an optional sign in front.
bool IsFloatText(std::string_view text, double& out) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t numberStart = at;
    std::size_t end = SkipDigits(text, at);
    // Requires a digit before any point: ".5" is refused here and "1." just below, and both then
    // stay as text.
    if (end == at) return false;
    at = end;
    if (at < text.size() && text[at] == '.') {
        end = SkipDigits(text, at + 1);
        if (end == at + 1) return false;
        at = end;
    }
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        end = SkipDigits(text, at);
        if (end == at) return false;
        at = end;
    }
    // Trailing characters refuse the whole text, so "1.5x" becomes a string value.
    if (at != text.size()) return false;
    double value = 0;
    // Parses from after the sign, so "+" and "-" are handled alike; the sign is applied on the
    // next lines.
    const auto result = std::from_chars(text.data() + numberStart, text.data() + text.size(), value);
    // Out of the double range: kept as the text it is.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    out = text.front() == '-' ? -value : value;
    return true;
}

// The items of "(a, "b,c", d)": split at commas outside quotes, then each item
// stripped and unquoted. An empty or blank inside is the empty list.
std::vector<std::string> ParseList(std::string_view text) {
    // The caller has checked that the text opens with "("; it and one final ")" are dropped, and
    // an inner part that trims to nothing gives an empty list.
    std::string_view inner = text.substr(1);
    if (!inner.empty() && inner.back() == ')') inner.remove_suffix(1);
    std::vector<std::string> items;
    if (TrimText(inner).empty()) return items;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = start;
        while (at < inner.size() && static_cast<unsigned char>(inner[at]) <= 32) ++at;
        if (at < inner.size() && inner[at] == '"') {
            for (++at; at < inner.size(); ++at) {
                if (inner[at] != '"') continue;
                if (at + 1 < inner.size() && inner[at + 1] == '"') {
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        }
        // The comma search begins after the closing quote, so "(a, \"b,c\", d)" gives three items.
        // A quote that never closes moves at to the end, making the rest one item.
        const std::size_t comma = inner.find(',', std::min(at, inner.size()));
        const std::string_view piece =
            inner.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // The piece runs from start, not from at, so text after a closing quote up to the comma
        // stays in the item.
        items.push_back(UnquoteText(TrimText(piece)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

// Tries the kinds in a fixed order: ON/OFF, then integer, then float, then list, else string.
// "3000000000" fails as an integer and becomes a float; a name with no value becomes a string
// item.
std::unique_ptr<TNamedValue> MakeValue(std::string_view valueText) {
    const std::string upper = UpperCase(valueText);
    if (upper == "ON" || upper == "OFF") {
        auto value = std::make_unique<TBoolValue>();
        value->value = upper == "ON";
        return value;
    }
    std::int32_t number = 0;
    if (IsIntText(valueText, number)) {
        auto value = std::make_unique<TIntValue>();
        value->value = number;
        return value;
    }
    double real = 0;
    if (IsFloatText(valueText, real)) {
        auto value = std::make_unique<TFloatValue>();
        value->value = real;
        return value;
    }
    if (!valueText.empty() && valueText.front() == '(') {
        auto value = std::make_unique<TStringListValue>();
        value->value = ParseList(valueText);
        return value;
    }
    auto value = std::make_unique<TStringValue>();
    value->value = UnquoteText(valueText);
    return value;
}

// Splits at line feeds only; a final line feed adds no empty line, "a\n\nb" gives three lines, and
// empty text gives none.
std::vector<std::string_view> SplitLines(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Declared ahead because TParser::Include calls LoadFile, which in turn runs a TParser for the
// included file.
int LoadFile(const fs::path& fullPath, std::string_view name, const std::string_view* text,
             std::vector<fs::path>& chain);

// Reads one file's text into a detached subtree; the files it includes are
// loaded (and listed in includes) on the way.
class TParser {
public:
    // Holds references for the length of one Parse: chain is shared with LoadFile to detect
    // include cycles, and includes collects the handles LoadFile releases if this load later
    // fails.
    TParser(const fs::path& fullPath, std::vector<fs::path>& chain, std::vector<int>& includes)
        : fullPath_(fullPath), chain_(chain), includes_(includes) {}

    // Each line becomes an item of the innermost open section; open starts with the file node and
    // grows and shrinks with the section lines.
    std::unique_ptr<TNode> Parse(std::string_view text, std::string_view fileName) {
        auto file = std::make_unique<TCtlFile>();
        file->name = std::string(fileName);
        file->fullKey = UpperCase(fileName) + ":";
        file->fullPath = fullPath_;
        auto fileNode = std::make_unique<TNode>(true, std::move(file));
        std::vector<TNode*> open{fileNode.get()};

        const auto lines = SplitLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t lineNumber = i + 1;
            const std::string_view line = TrimText(lines[i]);
            TNode& parent = *open.back();
            // Blank lines and lines opening with "#" or ";" are kept as comment items so that
            // saving reproduces them.
            if (line.empty() || line.front() == '#' || line.front() == ';') {
                parent.AddChild(std::make_unique<TCommentLine>(line));
                continue;
            }
            // The name runs to the first space or tab; the value is the trimmed rest, empty when
            // there is none.
            const std::size_t gap = line.find_first_of(" \t");
            const std::string_view name = line.substr(0, gap);
            std::string_view value =
                gap == std::string_view::npos ? std::string_view() : TrimText(line.substr(gap));
            const std::string upper = UpperCase(name);
            if (upper == "$ENDOFSECTION") {
                // An extra "$EndOfSection" at file level is ignored, and sections still open at
                // the end of the file close silently.
                if (open.size() > 1) open.pop_back();
            } else if (upper.starts_with("$SECTION")) {
                open.push_back(&OpenSection(parent, value, lineNumber, open.size()));
            } else if (upper.starts_with("$INCLUDE")) {
                // The included file is loaded right here, during parsing, so it is linked into the
                // store before the file that includes it.
                Include(parent, value);
            } else {
                // A backslash would make the key's path collide with a section path.
                if (name.find('\\') != std::string_view::npos) {
                    throw EWarning("CTL2: key name with \"\\\" in " + Where(lineNumber) + " - " +
                                   std::string(name));
                }
                std::string collected;
                // A list that does not close on its line takes the following lines, trimmed and
                // joined with no separator, until the text ends with ")" or the file ends: "(a,"
                // then "b)" gives "(a,b)". The loop index moves past the lines it consumes.
                if (value.starts_with('(') && !value.ends_with(')')) {
                    collected = value;
                    while (!collected.ends_with(')') && i + 1 < lines.size())
                        collected += TrimText(lines[++i]);
                    value = collected;
                }
                auto item = MakeValue(value);
                item->name = std::string(name);
                item->fullKey = KeyOf(parent) + "\\" + upper;
                parent.AddChild(std::move(item));
            }
        }
        return fileNode;
    }

private:
    // The parent is always the file node or a section, both named, so the cast yields a value
    // here.
    static const std::string& KeyOf(const TNode& node) { return As<TNamedValue>(&node)->fullKey; }

    std::string Where(std::size_t lineNumber) const {
        return fullPath_.string() + " line: " + std::to_string(lineNumber);
    }

    // The name is the trimmed rest of the line and may hold inner blanks; depth is the number of
    // open nodes including the file, so the 101st nested level is refused.
    TNode& OpenSection(TNode& parent, std::string_view name, std::size_t lineNumber, std::size_t depth) {
        if (name.empty()) throw EWarning("CTL2: unnamed section in " + Where(lineNumber));
        if (name.find('\\') != std::string_view::npos) {
            throw EWarning("CTL2: section name with \"\\\" in " + Where(lineNumber) + " - " +
                           std::string(name));
        }
        if (depth > kMaxSectionDepth) {
            throw EWarning("CTL2: sections nested deeper than " + std::to_string(kMaxSectionDepth) + " in " +
                           Where(lineNumber));
        }
        auto section = std::make_unique<TSection>();
        section->name = std::string(name);
        section->fullKey = KeyOf(parent) + "\\" + UpperCase(name);
        return parent.Child(parent.AddChild(std::move(section)));
    }

    // A failing include is logged with its own message and rethrown naming the target path;
    // LoadFile of the including file catches it, releases the includes already loaded and wraps it
    // again.
    void Include(TNode& parent, std::string_view fileName) {
        const fs::path target = ExpandInclude(fileName, fullPath_);
        int handle = 0;
        try {
            handle = LoadFile(target, NameWithoutFolder(fileName), nullptr, chain_);
        } catch (const std::exception& e) {
            LogWrite(MessageOf(e));
            throw EWarning("CTL2: include command failed - " + target.string());
        }
        // Recorded as soon as the load succeeds, so a later failure of this parse also releases
        // it.
        includes_.push_back(handle);
        auto include = std::make_unique<TInclude>();
        include->fileName = std::string(fileName);
        include->handle = handle;
        parent.AddChild(std::move(include));
    }

    const fs::path& fullPath_;
    std::vector<fs::path>& chain_;
    std::vector<int>& includes_;
};

// Drops one reference; at 0 the include handles are gathered before the node is removed and
// destroyed, then each is released in turn. A file included twice holds two references and two
// include items, so both are given back.
void FreeLocked(int handle) {
    TNode* node = FileByHandle(handle);
    if (node == nullptr) return;
    auto* file = As<TCtlFile>(node);
    if (--file->useCount > 0) return;
    const std::vector<int> includes = IncludesOf(*node);
    UnindexTree(*node);
    Store().root.RemoveChild(node->Index());
    for (const int include : includes) FreeLocked(include);
}

// text, when given, is used instead of reading the file; chain lists the files being parsed above
// this one.
int LoadFile(const fs::path& fullPath, std::string_view name, const std::string_view* text,
             std::vector<fs::path>& chain) {
    {
        const TSectionLock lock(StoreLock());
        // Fast path: the same normalised path already loaded just gains a reference and returns
        // its handle, whatever name was passed.
        if (TNode* loaded = FileByPath(fullPath)) {
            auto* file = As<TCtlFile>(loaded);
            ++file->useCount;
            return file->handle;
        }
    }
    std::vector<int> includes;
    try {
        // The path already appears among the files being parsed above it, so loading it would
        // never end; chain.back() is the file that includes it.
        if (std::find(chain.begin(), chain.end(), fullPath) != chain.end()) {
            throw EWarning("the file includes itself through " + chain.back().string());
        }
        if (chain.size() >= kMaxIncludeDepth) {
            throw EWarning("includes nested deeper than " + std::to_string(kMaxIncludeDepth));
        }
        std::string owned;
        std::string_view content;
        if (text != nullptr) {
            content = *text;
        } else {
            const auto bytes = ReadWholeFile(fullPath, kMaxFileBytes);
            owned.assign(bytes.begin(), bytes.end());
            content = owned;
        }
        // A NUL byte marks a file that is not text, and it is refused.
        if (content.find('\0') != std::string_view::npos) {
            throw EWarning("not a text file (the enciphered form is not supported)");
        }
        // Pushed and popped around the parse on success and on failure alike, so the caller's
        // chain stays as it was.
        chain.push_back(fullPath);
        std::unique_ptr<TNode> node;
        try {
            // Parsing runs without the lock, so the included files it loads can take the lock
            // themselves.
            node = TParser(fullPath, chain, includes).Parse(content, name);
        } catch (...) {
            chain.pop_back();
            throw;
        }
        chain.pop_back();

        const TSectionLock lock(StoreLock());
        // Another thread may have loaded the same path while this one parsed without the lock;
        // then the parsed subtree is dropped, along with the references its includes took.
        if (TNode* loaded = FileByPath(fullPath)) { // loaded by another thread meanwhile
            for (const int include : includes) FreeLocked(include);
            auto* file = As<TCtlFile>(loaded);
            ++file->useCount;
            return file->handle;
        }
        auto* file = As<TCtlFile>(node.get());
        // Files of the same name in different folders would share the key "NAME:", so a second one
        // is refused: "a\x.ctl" and "b\x.ctl" cannot both be loaded.
        if (const auto* other = As<TCtlFile>(Store().hash.Get(file->fullKey))) {
            throw EWarning("another file named " + other->name + " is loaded from " +
                           other->fullPath.string());
        }
        // The handle is given only after every check has passed, so a failed load uses none.
        file->handle = Store().nextHandle++;
        file->useCount = 1;
        TNode& linked = Store().root.Child(Store().root.AdoptChild(std::move(node)));
        // Indexed only once linked; until then nothing of the new file can be found.
        IndexTree(linked);
        return file->handle;
    } catch (const std::exception& e) {
        {
            // The lock taken inside the try block was released while unwinding, so it is taken
            // again here to release the includes loaded so far.
            const TSectionLock lock(StoreLock());
            for (const int include : includes) FreeLocked(include);
        }
        throw EError("CTL2: Can't load control file: " + fullPath.string() + ", exception: " + MessageOf(e));
    }
}

// ---- Writing -----------------------------------------------------------------------

// Six decimals, unless that would change the value (0.0000001, 0.1234567) or the
// number has more than 9 digits before the point: then the shortest exponent
// form that reads back as the same number.
std::string FloatText(double value) {
    // Large enough for fixed notation of the largest double: over 300 integer digits plus six
    // decimals and a sign.
    std::array<char, 400> buffer{};
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    std::string text(buffer.data(), result.ptr);
    // Counts the digits before the point without the sign: 1234567890.5 has 10 and goes to
    // exponent form.
    const std::size_t digits = text.find('.') - (text.front() == '-' ? 1 : 0);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Kept only when it reads back equal: 0.1234567 prints "0.123457", which differs, so the
    // exponent form "1.234567e-01" is written instead.
    if (digits <= 9 && back == value) return text;
    result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    // Without a precision, to_chars gives the shortest text that reads back as the same double.
    return {buffer.data(), result.ptr};
}

// List items are quoted when they would not read back as written otherwise.
std::string ListItemText(const std::string& item) {
    const bool quote =
        item.empty() || item.front() == '"' || item.find(',') != std::string::npos ||
        std::any_of(item.begin(), item.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
    return quote ? QuoteText(item, true) : item;
}

// Pads with blanks to a multiple of 8 so that values line up in columns.
void PadTo8(std::string& line) {
    while (line.size() % 8 != 0) line += ' ';
}

// The line enters padded to a multiple of 8, so "(" ends at a position where size % 8 == 1 and
// each item starts at the next such column; continuation lines begin with prefix blanks, putting
// items under the first one.
void WriteList(std::string line, const std::vector<std::string>& items, std::string& out) {
    line += '(';
    if (items.empty()) {
        out += line + ")\n";
        return;
    }
    const std::size_t prefix = line.size();
    bool pending = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        while (line.size() % 8 != 1) line += ' ';
        line += ListItemText(items[i]);
        // Every written line ends with "," or ")", and only the last ends with ")", which is what
        // lets Parse join the lines back into one list.
        line += i + 1 == items.size() ? ')' : ',';
        pending = true;
        // A line is written out once it passes 75 characters, so a line may run past that by one
        // item.
        if (line.size() > kListWrap) {
            out += line + '\n';
            line.assign(prefix, ' ');
            pending = false;
        }
    }
    // A line of continuation blanks alone is not written: it would read back as a comment.
    if (pending) out += line + '\n';
}

// Two blanks of indent per level; the comment, include and section tests come before the
// named-value test because a section is also a named value.
void WriteItems(const TNode& node, std::size_t level, std::string& out) {
    const std::string indent(2 * level, ' ');
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        const TNode& child = node.Child(i);
        if (const auto* comment = As<TCommentLine>(&child)) {
            out += indent + comment->text + '\n';
        } else if (const auto* include = As<TInclude>(&child)) {
            out += indent + "$Include " + include->fileName + '\n';
        } else if (const auto* section = As<TSection>(&child)) {
            out += indent + "$Section " + section->name + '\n';
            WriteItems(child, level + 1, out);
            out += indent + "$EndOfSection\n";
        } else if (const auto* named = As<TNamedValue>(&child)) {
            // At least four blanks after the name, then padded: indent 2 plus "vidmode" (7) plus 4
            // is 13, padded to 16, so the value starts in column 17.
            std::string line = indent + named->name + "    ";
            PadTo8(line);
            if (const auto* list = As<TStringListValue>(&child)) {
                WriteList(std::move(line), list->value, out);
                continue;
            }
            // Exactly one of these casts matches a non-list value.
            if (const auto* b = As<TBoolValue>(&child)) line += b->value ? "ON" : "OFF";
            if (const auto* n = As<TIntValue>(&child)) line += std::to_string(n->value);
            if (const auto* f = As<TFloatValue>(&child)) line += FloatText(f->value);
            if (const auto* s = As<TStringValue>(&child)) line += QuoteText(s->value, true);
            out += line + '\n';
        }
    }
}

// The whole text of a file. A byte-order mark opening a file is read as an
// encoding mark, so a first name that begins with one is pushed to the second
// line behind an empty comment; otherwise it would not read back.
std::string FileText(const TNode& file) {
    std::string out;
    WriteItems(file, 0, out);
    if (std::string_view(out).starts_with(kByteOrderMark)) out.insert(0, "\n");
    return out;
}

// ---- Keys --------------------------------------------------------------------------

bool IsDirectiveName(std::string_view name) {
    // Mirrors the tests Parse applies to the first word of a line, including the prefix matches.
    const std::string upper = UpperCase(name);
    return upper == "$ENDOFSECTION" || upper.starts_with("$SECTION") || upper.starts_with("$INCLUDE");
}

// A key name the text form reads back as the same key.
bool IsValidKeyName(std::string_view name) {
    // A key name must not open with a comment sign, read as a directive or hold blanks (which
    // would split it from its value); a backslash cannot occur, as SetValue takes the name after
    // the last one.
    return !name.empty() && name.front() != '#' && name.front() != ';' && !IsDirectiveName(name) &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// A section name the text form reads back as the same name.
bool IsValidSectionName(std::string_view name) {
    // Section names come from the trimmed rest of a line, so inner blanks are allowed but leading
    // or trailing blanks and line feeds are not.
    return !name.empty() && TrimText(name).size() == name.size() && name.find('\n') == std::string_view::npos;
}

// Finds or creates the section at path; the store's lock is held.
TNode& CreateSectionLocked(std::string_view path) {
    // path is "FILE:" or "FILE:\A\B..."; the file must already be loaded, and "FILE:" alone
    // returns the file node itself.
    const std::size_t colon = path.find(':');
    const std::string_view fileName = path.substr(0, colon);
    TNode* node = Store().hash.Get(UpperCase(fileName) + ":");
    if (colon == std::string_view::npos || As<TCtlFile>(node) == nullptr) {
        throw EWarning("CTL2: Cannot create section - file " + std::string(fileName) + " was not loaded.");
    }
    std::string_view rest = path.substr(colon + 1);
    if (rest.empty()) return *node;
    if (rest.front() != '\\') throw EWarning("CTL2: cannot create key - " + std::string(path));
    rest.remove_prefix(1);
    // Every level is checked before any is made, so a refusal creates nothing.
    std::size_t depth = DepthOf(node);
    for (std::size_t start = 0;;) {
        const std::size_t slash = rest.find('\\', start);
        // For the last level slash is npos and substr takes the rest. From a file node
        // "x.ctl:\a\b" reaches depth 2; a level past 100 is refused.
        if (!IsValidSectionName(rest.substr(start, slash - start)) || ++depth > kMaxSectionDepth) {
            throw EWarning("CTL2: cannot create key - " + std::string(path));
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    for (;;) {
        const std::size_t slash = rest.find('\\');
        const std::string_view name = rest.substr(0, slash);
        const std::string key = As<TNamedValue>(node)->fullKey + "\\" + UpperCase(name);
        // Levels that already exist are reused, matched by upper-case key, so letter case in the
        // path does not matter; a non-section item at that key is refused.
        if (TNode* existing = Store().hash.Get(key)) {
            if (As<TSection>(existing) == nullptr) {
                throw EWarning("CTL2: Cannot create section - key already exists: " + std::string(path));
            }
            node = existing;
        } else {
            auto section = std::make_unique<TSection>();
            section->name = std::string(name);
            section->fullKey = key;
            node = &node->Child(node->AddChild(std::move(section)));
            // New sections are indexed at once, so a later level or call finds them.
            Store().hash.Put(key, node);
        }
        if (slash == std::string_view::npos) return *node;
        rest.remove_prefix(slash + 1);
    }
}

// Sets the value of type V at path, creating it when missing.
template <class V, class T>
void SetValue(std::string_view path, T value) {
    // An existing key keeps its kind: a value of another kind is refused, never converted.
    const TSectionLock lock(StoreLock());
    if (TNode* node = Find(path)) {
        auto* item = As<V>(node);
        if (item == nullptr)
            throw EWarning("CTL2: operation requires another type of key - " + std::string(path));
        item->value = value;
        return;
    }
    const std::size_t colon = path.find(':');
    const std::size_t slash = path.rfind('\\');
    const std::string_view name =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // A new key needs a ":" and then a "\" after it, with a valid name after the last "\":
    // "a.ctl:\Options\vidmode" creates "vidmode" in "a.ctl:\Options", while "a.ctl:vidmode" is
    // refused.
    if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon ||
        !IsValidKeyName(name)) {
        throw EWarning("CTL2: cannot create key - " + std::string(path));
    }
    TNode* parent = nullptr;
    try {
        parent = &CreateSectionLocked(path.substr(0, slash));
    } catch (const EWarning&) {
        throw EWarning("CTL2: cannot create key - " + std::string(path));
    }
    auto item = std::make_unique<V>();
    item->name = std::string(name);
    // The name keeps its letter case for writing; only the key is upper case.
    item->fullKey = As<TNamedValue>(parent)->fullKey + "\\" + UpperCase(name);
    item->value = value;
    const std::string key = item->fullKey;
    Store().hash.Put(key, &parent->Child(parent->AddChild(std::move(item))));
}

template <class V>
const V* Typed(std::string_view path) {
    return As<V>(Find(path));
}

// The names of the section's named items with their places among all its items.
template <class F>
void ForEachKey(std::string_view sectionPath, F visit) {
    // Accepts a file or a section; the index passed on counts every child, comments and include
    // lines among them.
    const TNode* node = Find(sectionPath);
    if (As<TSection>(node) == nullptr) KeyError(sectionPath);
    for (std::size_t i = 0; i < node->ChildCount(); ++i) {
        if (const auto* named = As<TNamedValue>(&node->Child(i))) visit(i, named->name);
    }
}

// Empty when there is no data root or when the shipped file cannot be read, so the caller falls
// back to the built-in text.
std::string ShippedSettingsText() {
    const auto data = Roots().data;
    if (data.empty()) return {};
    try {
        const auto bytes = ReadWholeFile(ResolvePath(data, kSettingsFile), kMaxFileBytes);
        return {bytes.begin(), bytes.end()};
    } catch (const std::exception&) {
        return {};
    }
}

// Built-in settings, used when no shipped copy can be read or loaded.
constexpr std::string_view kDefaultSettings = "# Duelmoor settings\n"
                                              "$Section Options\n"
                                              "  showsplash    ON\n"
                                              "  vidmode       -1\n"
                                              "  refresh       0\n"
                                              "  lowvidmem     OFF\n"
                                              "  SoundVolume           75\n"
                                              "  MusicVolume           75\n"
                                              "$EndOfSection\n"
                                              "UID     0\n";

} // namespace

// Each top-level load begins with an empty chain; the file's name and key come from the name
// without its folder.
int CtlLoad(std::string_view fileName) {
    std::vector<fs::path> chain;
    return LoadFile(ExpandFileName(fileName), NameWithoutFolder(fileName), nullptr, chain);
}

// The name is still expanded to a full path, which the same-path check and CtlSave use; only the
// content comes from text.
int CtlLoadFromText(std::string_view fileName, std::string_view text) {
    std::vector<fs::path> chain;
    return LoadFile(ExpandFileName(fileName), NameWithoutFolder(fileName), &text, chain);
}

// Releases one reference; an unknown handle is ignored.
void CtlFree(int handle) {
    const TSectionLock lock(StoreLock());
    FreeLocked(handle);
}

// Removes every file at once, last first, whatever its use count; handles are not restarted.
void CtlFreeAll() {
    const TSectionLock lock(StoreLock());
    TNode& root = Store().root;
    while (root.ChildCount() > 0) {
        UnindexTree(root.Child(root.ChildCount() - 1));
        root.RemoveChild(root.ChildCount() - 1);
    }
}

// The text CtlSave would write, built under the lock.
std::string CtlSaveText(int handle) {
    const TSectionLock lock(StoreLock());
    const TNode* node = FileByHandle(handle);
    if (node == nullptr) {
        throw EWarning("CTL2: Can't save control file: unknown, exception: invalid handle passed");
    }
    return FileText(*node);
}

void CtlSave(int handle, int form) {
    std::vector<int> includes;
    try {
        // Both cfText and cfAsLoaded write the text form.
        if (form == cfEnciphered) throw EWarning("the enciphered form is not supported");
        if (form != cfText && form != cfAsLoaded) throw EWarning("invalid form " + std::to_string(form));
        std::string text;
        fs::path path;
        {
            const TSectionLock lock(StoreLock());
            TNode* node = FileByHandle(handle);
            if (node == nullptr) throw EWarning("invalid handle passed");
            text = FileText(*node);
            path = As<TCtlFile>(node)->fullPath;
            includes = IncludesOf(*node);
        }
        // Written outside the lock, from the text and path taken under it.
        WriteFileAtomic(path, text);
    } catch (const std::exception& e) {
        throw EWarning("CTL2: Can't save control file: unknown, exception: " + MessageOf(e));
    }
    // Included files are saved afterwards with their own paths; one of them failing throws after
    // this file has been written.
    for (const int include : includes) CtlSave(include, cfAsLoaded);
}

std::size_t CtlLoadedCount() {
    const TSectionLock lock(StoreLock());
    return Store().root.ChildCount();
}

int CtlKeyType(std::string_view path) {
    const TSectionLock lock(StoreLock());
    const auto* named = Typed<TNamedValue>(path);
    // ctNone for a missing key or a node with no name.
    return named != nullptr ? named->Type() : ctNone;
}

bool CtlGetBool(std::string_view path) {
    const TSectionLock lock(StoreLock());
    const auto* item = Typed<TBoolValue>(path);
    if (item == nullptr) KeyError(path);
    return item->value;
}

std::int32_t CtlGetInt(std::string_view path) {
    const TSectionLock lock(StoreLock());
    const TNode* node = Find(path);
    if (const auto* item = As<TIntValue>(node)) return item->value;
    // A string value is also read as a number, and gives 0 when ParseInt32 finds none.
    if (const auto* text = As<TStringValue>(node)) return ParseInt32(text->value).value_or(0);
    KeyError(path);
}

std::string CtlGetStr(std::string_view path) {
    const TSectionLock lock(StoreLock());
    const TNode* node = Find(path);
    if (const auto* text = As<TStringValue>(node)) return text->value;
    // An integer is given as its decimal text; other kinds are refused.
    if (const auto* item = As<TIntValue>(node)) return std::to_string(item->value);
    KeyError(path);
}

double CtlGetFloat(std::string_view path) {
    const TSectionLock lock(StoreLock());
    const auto* item = Typed<TFloatValue>(path);
    if (item == nullptr) KeyError(path);
    return item->value;
}

std::vector<std::string> CtlGetList(std::string_view path) {
    const TSectionLock lock(StoreLock());
    const auto* item = Typed<TStringListValue>(path);
    if (item == nullptr) KeyError(path);
    return item->value;
}

std::string CtlGetListItem(std::string_view path, std::size_t index) {
    const TSectionLock lock(StoreLock());
    const auto* item = Typed<TStringListValue>(path);
    if (item == nullptr) KeyError(path);
    // The index is checked against the item count; the items start at 0.
    if (index >= item->value.size()) throw EWarning("CTL2: string index out of bounds");
    return item->value[index];
}

// The fallback is also returned when the key holds another kind of value; unlike CtlGetInt, no
// conversion is tried.
bool CtlGetBoolDef(std::string_view path, bool fallback) {
    const TSectionLock lock(StoreLock());
    const auto* item = Typed<TBoolValue>(path);
    return item != nullptr ? item->value : fallback;
}

std::int32_t CtlGetIntDef(std::string_view path, std::int32_t fallback) {
    const TSectionLock lock(StoreLock());
    const auto* item = Typed<TIntValue>(path);
    return item != nullptr ? item->value : fallback;
}

std::string CtlGetStrDef(std::string_view path, std::string_view fallback) {
    const TSectionLock lock(StoreLock());
    const auto* item = Typed<TStringValue>(path);
    return item != nullptr ? item->value : std::string(fallback);
}

std::vector<std::string> CtlListKeyNames(std::string_view sectionPath) {
    const TSectionLock lock(StoreLock());
    std::vector<std::string> names;
    ForEachKey(sectionPath, [&names](std::size_t, const std::string& name) { names.push_back(name); });
    return names;
}

std::string CtlListKeys(std::string_view sectionPath) {
    const TSectionLock lock(StoreLock());
    std::string keys;
    ForEachKey(sectionPath, [&keys](std::size_t index, const std::string& name) {
        if (index != 0) keys += ' ';
        keys += name;
    });
    return keys;
}

// Creates the key and any missing sections when the file is loaded.
void CtlSetBool(std::string_view path, bool value) {
    SetValue<TBoolValue>(path, value);
}

void CtlSetInt(std::string_view path, std::int32_t value) {
    SetValue<TIntValue>(path, value);
}

// Creates each missing level; an existing section is left as it is.
void CtlCreateSection(std::string_view path) {
    const TSectionLock lock(StoreLock());
    CreateSectionLocked(path);
}

std::string_view DefaultSettingsText() {
    return kDefaultSettings;
}

// Tries in order: load the player's file; keep an unreadable one as ".bad"; write and load the
// defaults; finally load the defaults from memory. created is set whenever the player's file was
// missing or failed, and error holds the first failure.
TSettingsLoad LoadSettings() {
    TSettingsLoad result;
    const fs::path path = Normal(UserPath(kSettingsFile));
    bool mayWrite = true;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        try {
            result.handle = CtlLoad(path.string());
            return result;
        } catch (const std::exception& e) {
            result.error = MessageOf(e);
            LogWrite(result.error);
        }
        // The player's file is kept beside before the defaults take its place.
        try {
            WriteFileAtomic(path.string() + ".bad", ReadWholeFile(path, kMaxFileBytes));
        } catch (const std::exception& e) {
            LogWrite("Settings: cannot keep the unreadable file: " + std::string(e.what()));
            // Without a kept copy the unreadable file is not overwritten; the defaults are only
            // loaded from memory.
            mayWrite = false;
        }
    }
    result.created = true;
    std::string defaults = ShippedSettingsText();
    if (defaults.empty()) defaults = kDefaultSettings;
    if (mayWrite) {
        try {
            WriteFileAtomic(path, defaults);
            result.handle = CtlLoad(path.string());
            return result;
        } catch (const std::exception& e) {
            if (result.error.empty()) result.error = MessageOf(e);
            LogWrite("Settings: " + MessageOf(e));
        }
    }
    // Nothing could be written or read back: the defaults serve from memory.
    for (const std::string_view text : {std::string_view(defaults), kDefaultSettings}) {
        try {
            result.handle = CtlLoadFromText(path.string(), text);
            return result;
        } catch (const std::exception& e) {
            LogWrite("Settings: " + MessageOf(e));
        }
    }
    return result;
}

} // namespace dm
