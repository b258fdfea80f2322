// Out-of-line parts of the binary record codec.
#include "platform/ByteCodec.h"

#include <bit>

namespace dm {

float TByteReader::F32() {
    return std::bit_cast<float>(U32());
}

double TByteReader::F64() {
    return std::bit_cast<double>(U64());
}

// Take compares n with Remaining() instead of adding n to offset_, so a very large n cannot wrap
// around; on failure it reports the offset where the read began.
std::span<const std::uint8_t> TByteReader::Take(std::size_t n) {
    if (n > Remaining()) {
        Fail(offset_, "needs " + std::to_string(n) + " bytes, " + std::to_string(Remaining()) + " left");
    }
    const auto part = data_.subspan(offset_, n);
    offset_ += n;
    return part;
}

void TByteReader::Bytes(std::span<std::uint8_t> out) {
    const auto part = Take(out.size());
    std::memcpy(out.data(), part.data(), part.size());
}

std::string TByteReader::ShortText(std::size_t capacity) {
    const std::size_t at = offset_;
    const std::uint8_t len = U8();
    // Fail reports the offset of the length byte itself, saved in at before U8 advanced past it.
    if (len > capacity) {
        Fail(at, "string length " + std::to_string(len) + " exceeds " + std::to_string(capacity));
    }
    // The whole capacity is consumed whatever len says, so the next field stays aligned: capacity
    // 20 with length 5 reads 21 bytes and returns 5 characters.
    const auto bytes = Take(capacity);
    return {reinterpret_cast<const char*>(bytes.data()), len};
}

void TByteReader::ExpectEnd() const {
    if (Remaining() != 0) Fail(offset_, std::to_string(Remaining()) + " unexpected bytes at the end");
}

void TByteReader::Fail(std::size_t at, const std::string& why) const {
    throw TDecodeError(what_ + ": " + why + " (offset " + std::to_string(at) + ")");
}

void TByteWriter::F32(float v) {
    U32(std::bit_cast<std::uint32_t>(v));
}

void TByteWriter::F64(double v) {
    U64(std::bit_cast<std::uint64_t>(v));
}

void TByteWriter::ShortText(std::string_view text, std::size_t capacity) {
    const std::size_t len = text.size() < capacity ? text.size() : capacity;
    U8(static_cast<std::uint8_t>(len));
    Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), len});
    // Padding keeps every field capacity + 1 bytes long: "abc" at capacity 8 writes 3, "abc", then
    // five zero bytes.
    Zeros(capacity - len);
}

} // namespace dm
