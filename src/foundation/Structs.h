// Containers and small service routines shared by the whole program: TStrHash,
// a string-keyed hash of objects; TGenericTree, an ordered tree of objects;
// Hash64, the 64-bit content hash that the update server relies on; and the
// text and number helpers (quoting, splitting, sizes, six-bit packing, number
// syntax). All texts are 8-bit. The containers carry no lock: their owners
// guard them. Relies on MyServis (exceptions, LogDebug).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dm {

// ---- TStrHash ------------------------------------------------------------------

// Status of a TStrHash's last operation.
enum TStrHashStatus : int {
    hsDone = 0,     // the operation found or changed what it was asked for
    hsEmpty = 1,    // First found no key at all
    hsNotFound = 2, // Get or Remove: no such key
    hsFinished = 3, // Next went past the last key
};

// A hash from exact (case-sensitive) string keys to objects it does not own.
// The bucket of a key is the sum of its bytes modulo the number of buckets, so
// callers that want case-insensitive keys store and look up upper-case keys.
// Each entry keeps its own copy of the key, so an object may change or free its
// key text while it is indexed; the object itself must outlive its entry.
template <class T>
class TStrHash {
public:
    explicit TStrHash(std::size_t buckets = 256) : cells_(buckets == 0 ? 1 : buckets) {}

    // Indexes object under key, replacing the object of an existing key.
    void Put(std::string_view key, T* object) {
        auto& entries = cells_[BucketOf(key)];
        for (TEntry& entry : entries) {
            if (entry.key == key) {
                entry.object = object;
                status_ = hsDone;
                return;
            }
        }
        // Buckets grow by a quarter of their capacity plus 8 places.
        if (entries.size() == entries.capacity())
            entries.reserve(entries.capacity() + entries.capacity() / 4 + 8);
        entries.push_back({std::string(key), object});
        ++count_;
        status_ = hsDone;
    }

    // The object of key, or nullptr (status hsNotFound).
    T* Get(std::string_view key) {
        for (const TEntry& entry : cells_[BucketOf(key)]) {
            if (entry.key == key) {
                status_ = hsDone;
                return entry.object;
            }
        }
        status_ = hsNotFound;
        return nullptr;
    }

    // Removes key; the bucket's last entry takes its place. False when missing.
    bool Remove(std::string_view key) {
        auto& entries = cells_[BucketOf(key)];
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].key != key) continue;
            if (i + 1 != entries.size()) entries[i] = std::move(entries.back());
            entries.pop_back();
            --count_;
            // Give back memory once more than 8 places stand free.
            if (entries.capacity() - entries.size() > 8) {
                std::vector<TEntry> smaller;
                smaller.reserve(entries.capacity() - 8);
                for (TEntry& entry : entries) smaller.push_back(std::move(entry));
                entries.swap(smaller);
            }
            status_ = hsDone;
            return true;
        }
        status_ = hsNotFound;
        return false;
    }

    // Starts an enumeration of every key, bucket by bucket, each in entry order;
    // an empty result marks the end.
    std::string First() {
        bucket_ = 0;
        entry_ = 0;
        std::string key = Current();
        if (key.empty() && count_ == 0) status_ = hsEmpty;
        return key;
    }
    // The next key of the enumeration, or empty at the end (status hsFinished).
    std::string Next() {
        ++entry_;
        return Current();
    }

    std::size_t Count() const { return count_; }
    std::size_t BucketCount() const { return cells_.size(); }
    int Status() const { return status_; }
    std::size_t BucketOf(std::string_view key) const {
        std::size_t sum = 0;
        for (const char c : key) sum += static_cast<unsigned char>(c);
        return sum % cells_.size();
    }

private:
    struct TEntry {
        std::string key;
        T* object = nullptr;
    };

    std::string Current() {
        while (bucket_ < cells_.size() && entry_ >= cells_[bucket_].size()) {
            ++bucket_;
            entry_ = 0;
        }
        if (bucket_ >= cells_.size()) {
            status_ = hsFinished;
            return {};
        }
        status_ = hsDone;
        return cells_[bucket_][entry_].key;
    }

    std::vector<std::vector<TEntry>> cells_;
    std::size_t count_ = 0;
    int status_ = hsDone;
    std::size_t bucket_ = 0;
    std::size_t entry_ = 0;
};

// ---- TGenericTree ----------------------------------------------------------------

// A node of an ordered tree that carries one object. A node that owns its data
// frees it with itself; with keep order, removing a child keeps its siblings'
// order, otherwise the last sibling takes the removed child's place. Both flags
// pass on to children made through AddChild.
template <class T>
class TGenericTree {
public:
    TGenericTree(bool ownsData, bool keepOrder) : ownsData_(ownsData), keepOrder_(keepOrder) {}
    // A node owning data.
    TGenericTree(bool keepOrder, std::unique_ptr<T> data)
        : ownsData_(true), keepOrder_(keepOrder), owned_(std::move(data)), data_(owned_.get()) {}
    // Frees the children, last first, then the data when owned.
    ~TGenericTree() {
        while (!children_.empty()) children_.pop_back();
    }
    TGenericTree(const TGenericTree&) = delete;
    TGenericTree& operator=(const TGenericTree&) = delete;

    // Appends a child carrying data (for nodes that own their data); returns its index.
    std::size_t AddChild(std::unique_ptr<T> data) {
        if (!ownsData_) throw std::logic_error("TGenericTree: this tree does not own its data");
        auto child = std::make_unique<TGenericTree>(keepOrder_, std::move(data));
        return AdoptChild(std::move(child));
    }
    // Appends a child carrying data it does not own; returns its index.
    std::size_t AddChild(T* data) {
        if (ownsData_) throw std::logic_error("TGenericTree: this tree owns its data");
        auto child = std::make_unique<TGenericTree>(false, keepOrder_);
        child->data_ = data;
        return AdoptChild(std::move(child));
    }
    // Appends a node made elsewhere (with its subtree); returns its index.
    std::size_t AdoptChild(std::unique_ptr<TGenericTree> child) {
        child->parent_ = this;
        child->index_ = children_.size();
        children_.push_back(std::move(child));
        return children_.size() - 1;
    }
    // Frees the child at index and renumbers the siblings whose place changed.
    void RemoveChild(std::size_t index) { TakeChild(index).reset(); }
    // Unlinks the child at index without freeing it.
    std::unique_ptr<TGenericTree> TakeChild(std::size_t index) {
        auto taken = std::move(children_.at(index));
        if (keepOrder_) {
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
            for (std::size_t i = index; i < children_.size(); ++i) children_[i]->index_ = i;
        } else {
            if (index + 1 != children_.size()) {
                children_[index] = std::move(children_.back());
                children_[index]->index_ = index;
            }
            children_.pop_back();
        }
        taken->parent_ = nullptr;
        taken->index_ = 0;
        return taken;
    }

    TGenericTree& Child(std::size_t index) const { return *children_.at(index); }
    std::size_t ChildCount() const { return children_.size(); }
    TGenericTree* Parent() const { return parent_; }
    // The node's place among its parent's children.
    std::size_t Index() const { return index_; }
    T* Data() const { return data_; }
    bool OwnsData() const { return ownsData_; }
    bool KeepOrder() const { return keepOrder_; }

private:
    bool ownsData_;
    bool keepOrder_;
    std::unique_ptr<T> owned_;
    T* data_ = nullptr;
    TGenericTree* parent_ = nullptr;
    std::size_t index_ = 0;
    std::vector<std::unique_ptr<TGenericTree>> children_; // after owned_: freed before the data
};

// ---- Hashes and numbers ------------------------------------------------------------

// The 64-bit content hash: start with the byte count; for each byte b at position
// i (from 1) xor in b << (i*i mod 56) and b << (11*i mod 56), all in 64 bits.
std::uint64_t Hash64(std::span<const std::uint8_t> bytes);
std::uint64_t Hash64(std::string_view text);

// The smallest power of two not below n (1 for 0). Throws EError above 2^31.
std::uint32_t NextPow2(std::uint32_t n);

// A cubic ease from 0 to 1 shaped by a; with a = 0.7, p1 = 1 and the rest 0 it is 3s^2 - 2s^3.
double EaseCurve(double a, double p0, double p1, double p2, double p3, double t);

// low when v < low, high when v > high, else v (defined even when low > high).
template <class V>
constexpr V Clamp(V v, V low, V high) {
    return v < low ? low : (v > high ? high : v);
}

// The number syntax of commands, scripts and settings: an optional sign, then
// decimal digits, "$" and hex digits, or "0x" and hex digits. Magnitudes up to
// 2^32 - 1 are accepted and wrap into 32 bits (ARGB colours above 2^31 come out
// negative); anything else is not a number.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// ---- Texts -----------------------------------------------------------------------

// ASCII upper case (the other bytes of the 8-bit code page stay as they are).
std::string UpperCase(std::string_view text);
// text without leading and trailing characters of code 32 or below (a view into text).
std::string_view TrimText(std::string_view text);

// Each byte as two upper-case hex digits and a blank; one more blank after every
// 8th byte and a line break after every 16th.
std::string HexDump(std::span<const std::uint8_t> bytes);

// A byte count for people: "999b", "1.50K", "10.0M", "512G"; units of 1024.
std::string SizeText(std::uint64_t bytes);

// Six-bit text packing: each character minus 64 gives six bits, most significant
// first; the bits fill the bytes of out from bit 0 up. Bits past out are dropped;
// bytes of out that get no bits are zero.
void Decode6Bit(std::string_view text, std::span<std::uint8_t> out);
// The text Decode6Bit reads back as bytes (characters 64..127, 4 per 3 bytes).
std::string Encode6Bit(std::span<const std::uint8_t> bytes);

// Form encoding: a blank becomes "+", letters, digits and !"'()*,-. stay, every
// other byte becomes "%" and two upper-case hex digits.
std::string UrlEncode(std::string_view text);

// Encloses text in quote characters, doubling the inner ones, when force is set
// or text is empty, starts with the quote character or holds a blank or a tab.
std::string QuoteText(std::string_view text, bool force = false, char quote = '"');
// When text starts with the quote character: drops it and a closing one at the
// end and turns each doubled quote into one; otherwise text unchanged.
std::string UnquoteText(std::string_view text, char quote = '"');
// Splits text at separator. Characters of codes 1..32 before an item are skipped;
// an item starting with the quote character runs to its closing quote (doubled
// quotes stand for one) and the one character after it is skipped as the
// separator; other items run to the next separator and lose trailing characters
// below 33. An unterminated quoted item ends the list with a debug log warning.
std::vector<std::string> SplitText(char separator, std::string_view text, char quote = '"');
// Joins items with separator, quoting the items that hold the separator.
std::string JoinText(std::span<const std::string> items, char separator, char quote = '"');

} // namespace dm
