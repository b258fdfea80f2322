// The datagram format of the reliable connection layer: an 8-byte little-endian
// header (session id, packet number, type, a reserved byte) and a payload whose
// size depends on the type. Encoding and checking are free functions over byte
// spans so that every datagram from outside is checked in one place before any
// field is used. Relies only on the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr std::size_t kNetHeaderSize = 8;
// The largest data payload (type 5).
inline constexpr std::size_t kNetMaxPayload = 1400;
// Datagrams are received into a buffer of this size.
inline constexpr std::size_t kNetReceiveBufferSize = 16500;
// An acceptance carries the acceptor's session id after the header.
inline constexpr std::size_t kNetAcceptanceSize = kNetHeaderSize + 4;

// The six packet types.
enum class TPacketType : std::uint8_t {
    Request = 1,
    Acceptance = 2,
    Rejection = 3,
    Disconnect = 4,
    Data = 5,
    Ack = 6,
};

// The header fields of one datagram.
struct TPacketHeader {
    std::int32_t sessionId = 0;
    std::uint16_t number = 0;
    TPacketType type = TPacketType::Data;
    bool operator==(const TPacketHeader&) const = default;
};

// Why a datagram was refused by ParseDatagram.
enum class TDatagramFault : std::uint8_t {
    None,
    TooShort,     // fewer than 8 bytes
    BadType,      // type 0 or above 6
    BadSize,      // the size does not match the type (types 1, 3, 4, 6: 8 bytes; type 2: 12)
    PayloadTooBig // a data payload above 1400 bytes
};

// A checked datagram: the header and a view of the payload inside the given bytes.
struct TDatagramView {
    TDatagramFault fault = TDatagramFault::None;
    TPacketHeader header;
    std::span<const std::uint8_t> payload;
    bool Ok() const { return fault == TDatagramFault::None; }
};

// Checks a received datagram; fields are valid only when the result is Ok().
TDatagramView ParseDatagram(std::span<const std::uint8_t> bytes);

// A short text for a fault ("shorter than the header", ...).
std::string_view DatagramFaultText(TDatagramFault fault);

// Builds a datagram: header then payload.
std::vector<std::uint8_t> EncodeDatagram(const TPacketHeader& header,
                                         std::span<const std::uint8_t> payload = {});

// The exact datagram size of a type, or 0 for data, whose size varies (8..1408).
std::size_t DatagramSizeOf(TPacketType type);

} // namespace dm
