// The one reader and writer of binary records (decks, saves, snapshots, network
// messages): little-endian, bounds-checked, with short strings of fixed capacity
// (a length byte followed by exactly N bytes, as the files and the wire hold them).
// A read past the end or a bad length throws TDecodeError and the caller refuses
// the whole record; nothing is ever read from outside the given bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// A record that does not decode: too short, or a field out of its range.
class TDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A string[N] field kept byte for byte: the bytes after the length keep whatever
// they held, because records are hashed and compared as raw bytes.
template <std::size_t N>
struct TShortString {
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");
    static constexpr std::size_t kCapacity = N;
    static constexpr std::size_t kWireSize = N + 1;

    std::uint8_t length = 0;
    std::array<char, N> chars{};

    // The text, length bytes long.
    std::string_view View() const { return {chars.data(), length}; }
    std::string Str() const { return std::string(View()); }
    // Stores text, cut to N characters; the bytes after it keep their values.
    void Set(std::string_view text) {
        length = static_cast<std::uint8_t>(text.size() < N ? text.size() : N);
        std::memcpy(chars.data(), text.data(), length);
    }
    bool operator==(const TShortString&) const = default;
};

// Reads little-endian fields from a byte span; every read is checked.
class TByteReader {
public:
    // what names the record in error texts ("deck file", "snapshot", ...).
    explicit TByteReader(std::span<const std::uint8_t> data, std::string_view what = "record")
        : data_(data), what_(what) {}

    std::uint8_t U8() { return static_cast<std::uint8_t>(Fixed<1>()); }
    std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Fixed<2>()); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Fixed<4>()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint64_t U64() { return Fixed<8>(); }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
    float F32();
    double F64();
    bool Bool() { return U8() != 0; }

    // The next n bytes, as a view into the data.
    std::span<const std::uint8_t> Take(std::size_t n);
    // Copies the next out.size() bytes.
    void Bytes(std::span<std::uint8_t> out);
    void Skip(std::size_t n) { Take(n); }

    // A string[N] field: a length byte (at most N) and N bytes.
    template <std::size_t N>
    void Short(TShortString<N>& out) {
        const std::size_t at = offset_;
        const std::uint8_t len = U8();
        if (len > N) Fail(at, "string length " + std::to_string(len) + " exceeds " + std::to_string(N));
        const auto bytes = Take(N);
        out.length = len;
        std::memcpy(out.chars.data(), bytes.data(), N);
    }
    // A string[capacity] field read as plain text.
    std::string ShortText(std::size_t capacity);

    std::size_t Offset() const { return offset_; }
    std::size_t Remaining() const { return data_.size() - offset_; }
    // Fails unless every byte has been read.
    void ExpectEnd() const;
    // Throws TDecodeError naming the record and the offset.
    [[noreturn]] void Fail(std::size_t at, const std::string& why) const;

private:
    template <std::size_t Size>
    std::uint64_t Fixed() {
        const auto bytes = Take(Size);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < Size; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        return value;
    }

    std::span<const std::uint8_t> data_;
    std::string what_;
    std::size_t offset_ = 0;
};

// Appends little-endian fields to a growing buffer.
class TByteWriter {
public:
    TByteWriter() = default;
    explicit TByteWriter(std::size_t reserve) { data_.reserve(reserve); }

    void U8(std::uint8_t v) { data_.push_back(v); }
    void I8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
    void U16(std::uint16_t v) { Fixed<2>(v); }
    void I16(std::int16_t v) { Fixed<2>(static_cast<std::uint16_t>(v)); }
    void U32(std::uint32_t v) { Fixed<4>(v); }
    void I32(std::int32_t v) { Fixed<4>(static_cast<std::uint32_t>(v)); }
    void U64(std::uint64_t v) { Fixed<8>(v); }
    void I64(std::int64_t v) { Fixed<8>(static_cast<std::uint64_t>(v)); }
    void F32(float v);
    void F64(double v);
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Bytes(std::span<const std::uint8_t> bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
    void Zeros(std::size_t n) { data_.insert(data_.end(), n, 0); }

    // A string[N] field, byte for byte.
    template <std::size_t N>
    void Short(const TShortString<N>& s) {
        U8(s.length);
        Bytes({reinterpret_cast<const std::uint8_t*>(s.chars.data()), N});
    }
    // A string[capacity] field from plain text (cut to capacity, zero-padded).
    void ShortText(std::string_view text, std::size_t capacity);

    std::size_t Size() const { return data_.size(); }
    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t> Take() { return std::move(data_); }

private:
    template <std::size_t Size>
    void Fixed(std::uint64_t v) {
        for (std::size_t i = 0; i < Size; ++i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    std::vector<std::uint8_t> data_;
};

} // namespace dm
