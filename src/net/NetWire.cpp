// Datagram header encoding and checking; see NetWire.h.
#include "net/NetWire.h"

namespace dm {
namespace {

// Little-endian read of four bytes starting at at; the caller must make sure at + 3 lies inside
// the span.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

} // namespace

std::size_t DatagramSizeOf(TPacketType type) {
    switch (type) {
    case TPacketType::Acceptance:
        return kNetAcceptanceSize;
    case TPacketType::Data:
        return 0;
    // Request, Rejection, Disconnect and Ack, and any value outside the enum, are header-only.
    default:
        return kNetHeaderSize;
    }
}

TDatagramView ParseDatagram(std::span<const std::uint8_t> bytes) {
    TDatagramView view;
    if (bytes.size() < kNetHeaderSize) {
        view.fault = TDatagramFault::TooShort;
        return view;
    }
    // Byte 6 is read only after the length check, so the 8-byte minimum keeps it in range; byte 7,
    // the reserved byte, is not looked at.
    const std::uint8_t type = bytes[6];
    if (type < 1 || type > 6) {
        view.fault = TDatagramFault::BadType;
        return view;
    }
    // The header and payload are filled before the size checks, so a view faulted with BadSize or
    // PayloadTooBig still carries them.
    view.header.sessionId = static_cast<std::int32_t>(ReadU32(bytes, 0));
    view.header.number = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    view.header.type = static_cast<TPacketType>(type);
    view.payload = bytes.subspan(kNetHeaderSize);
    const std::size_t exact = DatagramSizeOf(view.header.type);
    // Example: a 12-byte Acceptance passes with a 4-byte payload, a 12-byte Request is BadSize,
    // and a 1409-byte Data datagram has a 1401-byte payload and is PayloadTooBig.
    if (exact != 0 && bytes.size() != exact) {
        view.fault = TDatagramFault::BadSize;
    } else if (view.payload.size() > kNetMaxPayload) {
        view.fault = TDatagramFault::PayloadTooBig;
    }
    return view;
}

std::string_view DatagramFaultText(TDatagramFault fault) {
    switch (fault) {
    case TDatagramFault::None:
        return "valid";
    case TDatagramFault::TooShort:
        return "shorter than the header";
    case TDatagramFault::BadType:
        return "unknown packet type";
    case TDatagramFault::BadSize:
        return "wrong size for its type";
    case TDatagramFault::PayloadTooBig:
        return "data payload above 1400 bytes";
    }
    return "unknown fault";
}

std::vector<std::uint8_t> EncodeDatagram(const TPacketHeader& header, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    out.reserve(kNetHeaderSize + payload.size());
    const auto id = static_cast<std::uint32_t>(header.sessionId);
    // The session id bytes go out lowest first, matching ReadU32, so ParseDatagram reads back the
    // same header; the payload is appended as given, with no size check here.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    out.push_back(static_cast<std::uint8_t>(header.number));
    out.push_back(static_cast<std::uint8_t>(header.number >> 8));
    out.push_back(static_cast<std::uint8_t>(header.type));
    out.push_back(0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace dm
