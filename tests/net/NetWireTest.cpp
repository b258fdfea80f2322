// The datagram format, the socket error texts and the address texts: tables of
// encoded headers, sizes per type, refused datagrams and parsed addresses.
#include "net/NetWire.h"

#include "net/NetAddress.h"
#include "net/NetTestKit.h"
#include "net/NetText.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace dm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case traces the layout. The first four bytes are the 32-bit id, low byte first, so
// 0x12345678 becomes 78 56 34 12. The next two bytes are the 16-bit field, low byte first. Then
// comes the type's number (Request 1, Rejection 3, Disconnect 4, Data 5, Ack 6) and a zero byte.
// Negative ids are written in two's complement: -2 becomes FE FF FF FF, and the smallest int32
// becomes 00 00 00 80.
TEST(NetWire, HeaderIsEightLittleEndianBytes) {
    struct TCase {
        TPacketHeader header;
        Bytes bytes;
    };
    const TCase cases[] = {
        {{0x12345678, 0xABCD, TPacketType::Data}, {0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB, 5, 0}},
        {{-2, 1, TPacketType::Request}, {0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 1, 0}},
        {{0, 0, TPacketType::Disconnect}, {0, 0, 0, 0, 0, 0, 4, 0}},
        {{0x7FFFFFFF, 65535, TPacketType::Ack}, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 6, 0}},
        {{-2147483647 - 1, 256, TPacketType::Rejection}, {0, 0, 0, 0x80, 0, 1, 3, 0}},
    };
    // Encoding with no payload must give exactly these eight bytes. Parsing them must give back an
    // equal header and an empty payload, so each row tests both directions.
    for (const TCase& c : cases) {
        EXPECT_EQ(EncodeDatagram(c.header), c.bytes);
        const TDatagramView view = ParseDatagram(c.bytes);
        ASSERT_TRUE(view.Ok());
        EXPECT_EQ(view.header, c.header);
        EXPECT_TRUE(view.payload.empty());
    }
}

// The size rules in this table are these. Request, Rejection, Disconnect and Ack must be exactly
// the eight header bytes. Acceptance must be exactly 12 bytes. Data takes any payload from 0 to
// 1400 bytes. Past 1400 a Data datagram is refused as PayloadTooBig, not BadSize, so the two
// faults stay distinct.
TEST(NetWire, EachTypeHasItsSize) {
    struct TCase {
        TPacketType type;
        std::size_t size;
        TDatagramFault fault;
    };
    const TCase cases[] = {
        {TPacketType::Request, 8, TDatagramFault::None},
        {TPacketType::Request, 9, TDatagramFault::BadSize},
        {TPacketType::Acceptance, 12, TDatagramFault::None},
        {TPacketType::Acceptance, 8, TDatagramFault::BadSize},
        {TPacketType::Acceptance, 11, TDatagramFault::BadSize},
        {TPacketType::Acceptance, 13, TDatagramFault::BadSize},
        {TPacketType::Rejection, 8, TDatagramFault::None},
        {TPacketType::Rejection, 12, TDatagramFault::BadSize},
        {TPacketType::Disconnect, 8, TDatagramFault::None},
        {TPacketType::Disconnect, 10, TDatagramFault::BadSize},
        {TPacketType::Data, 8, TDatagramFault::None}, // a keep-alive
        {TPacketType::Data, 9, TDatagramFault::None},
        {TPacketType::Data, 8 + 1400, TDatagramFault::None},
        {TPacketType::Data, 8 + 1401, TDatagramFault::PayloadTooBig},
        {TPacketType::Data, 16500, TDatagramFault::PayloadTooBig},
        {TPacketType::Ack, 8, TDatagramFault::None},
        {TPacketType::Ack, 9, TDatagramFault::BadSize},
    };
    for (const TCase& c : cases) {
        // The payload is the case's total size less the header, so that the encoded datagram has
        // exactly c.size bytes.
        const Bytes payload(c.size - kNetHeaderSize, 0x5A);
        const Bytes bytes = EncodeDatagram({77, 3, c.type}, payload);
        // Checking the encoded size first ensures the encoder neither pads nor cuts, so any fault
        // seen below comes from the parser alone.
        ASSERT_EQ(bytes.size(), c.size);
        const TDatagramView view = ParseDatagram(bytes);
        EXPECT_EQ(view.fault, c.fault) << "type " << int(c.type) << " size " << c.size;
        // Payload length is compared only for accepted datagrams; a refused view's payload is not
        // examined.
        if (view.Ok()) {
            EXPECT_EQ(view.payload.size(), payload.size());
        }
    }
}

// Length is checked before type. The 7-byte case holds a valid type number yet is still TooShort.
// Type bytes 0, 7 and 255 fall outside the known types and give BadType.
TEST(NetWire, RefusesShortAndUnknownDatagrams) {
    struct TCase {
        Bytes bytes;
        TDatagramFault fault;
    };
    const TCase cases[] = {
        {{}, TDatagramFault::TooShort},
        {{1}, TDatagramFault::TooShort},
        {{1, 0, 0, 0, 0, 0, 5}, TDatagramFault::TooShort},
        {{1, 0, 0, 0, 0, 0, 0, 0}, TDatagramFault::BadType},
        {{1, 0, 0, 0, 0, 0, 7, 0}, TDatagramFault::BadType},
        {{1, 0, 0, 0, 0, 0, 255, 0}, TDatagramFault::BadType},
        {{1, 0, 0, 0, 0, 0, 1, 9}, TDatagramFault::None}, // the reserved byte is not checked
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ParseDatagram(c.bytes).fault, c.fault) << c.bytes.size() << " bytes";
        // Every fault, None included, must have a non-empty text, so a log line built from it is
        // never blank.
        EXPECT_FALSE(DatagramFaultText(c.fault).empty());
    }
}

// Codes outside the fixed set fall back to "unknown, code N" with N in decimal. This includes
// 10051, even though SocketErrorCode below can produce it.
TEST(SocketText, ErrorCodesHaveFixedTexts) {
    const std::pair<int, const char*> cases[] = {
        {10014, "program fault"},
        {10035, "need to block"},
        {10040, "wrong message size"},
        {10050, "network down"},
        {10054, "connection reset"},
        {10055, "no buffer space"},
        {10058, "shutdown"},
        {10060, "timeout"},
        {10065, "host unreacheable"},
        {10093, "WSA not initialized"},
        {12345, "unknown, code 12345"},
        {10051, "unknown, code 10051"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(SocketErrorText(code), text);
}

// Several errno values collapse onto one code, as ECONNREFUSED and ECONNRESET both give 10054. An
// errno with no mapping, ENOMEM here, comes back unchanged.
TEST(SocketText, ErrnoMapsOntoSocketCodes) {
    const std::pair<int, int> cases[] = {
        {EAGAIN, 10035},      {EWOULDBLOCK, 10035},  {EMSGSIZE, 10040},   {ENETDOWN, 10050},
        {ENETUNREACH, 10051}, {ECONNREFUSED, 10054}, {ECONNRESET, 10054}, {ENOBUFS, 10055},
        {ETIMEDOUT, 10060},   {EHOSTUNREACH, 10065}, {EFAULT, 10014},     {EADDRINUSE, 10048},
        {EACCES, 10013},      {ENOMEM, ENOMEM},
    };
    for (const auto& [errnum, code] : cases) EXPECT_EQ(SocketErrorCode(errnum), code) << "errno " << errnum;
}

TEST(SocketText, AddressesReadFromTheLowestByte) {
    EXPECT_EQ(AddressText(AddressValue(192, 168, 0, 1)), "192.168.0.1");
    EXPECT_EQ(AddressText(0xC0A80001u), "1.0.168.192");
    EXPECT_EQ(AddressText(kBroadcastAddress), "255.255.255.255");
    EXPECT_EQ(EndpointText({AddressValue(127, 0, 0, 1), 2303}), "127.0.0.1:2303");
}

// Each byte shows as two uppercase hex digits and a space, with one extra space after the eighth
// byte. The second argument limits how many bytes are shown, and " ..." follows when bytes are
// cut.
TEST(SocketText, HexDumpGroupsAndCuts) {
    const Bytes bytes = {0x00, 0x0F, 0xA0, 0xFF, 1, 2, 3, 4, 5};
    EXPECT_EQ(HexDump(bytes), "00 0F A0 FF 01 02 03 04  05 ");
    EXPECT_EQ(HexDump(bytes, 2), "00 0F ...");
    const Bytes seventeen(17, 0xAB);
    // The first line break comes only after sixteen bytes, at index 50. Sixteen three-character
    // groups take 48 of those characters.
    EXPECT_EQ(HexDump(seventeen).find('\n'), 16 * 3 + 2u);
}

// The stub resolver records every name it is asked for and knows only two of them. An unknown name
// resolves to 0.
TEST(NetAddress, TextsResolveToAddressAndPort) {
    const std::uint32_t gameHost = AddressValue(10, 1, 2, 3);
    std::vector<std::string> looked;
    const TNameResolver resolver = [&](const std::string& host) -> std::uint32_t {
        looked.push_back(host);
        return host == "gamehost" || host == "localhost" ? gameHost : 0;
    };
    struct TCase {
        const char* text;
        TNetAddress expected;
        const char* lookup; // the name handed to the resolver, if any
    };
    // Dotted quads, bare ports and empty text never reach the resolver; a missing address part
    // means the broadcast address. An unknown host keeps its port with address 0. Malformed texts
    // give {0, 0} without a lookup. This includes "gamehost:65536", so the port is validated
    // before the name is resolved.
    const TCase cases[] = {
        {"192.168.0.1:2303", {AddressValue(192, 168, 0, 1), 2303}, nullptr},
        {"10.0.0.7", {AddressValue(10, 0, 0, 7), 0}, nullptr},
        {":2303", {kBroadcastAddress, 2303}, nullptr},
        {"2303", {kBroadcastAddress, 2303}, nullptr},
        {"", {kBroadcastAddress, 0}, nullptr},
        {"255.255.255.255:9", {kBroadcastAddress, 9}, nullptr},
        {"localhost", {gameHost, 0}, "localhost"}, // a name without a dot is a host, not a port
        {"gamehost:3000", {gameHost, 3000}, "gamehost"},
        {"nohost:3000", {0, 3000}, "nohost"},
        {"1.2.3", {0, 0}, nullptr},
        {"300.1.1.1", {0, 0}, nullptr},
        {"1.2.3.4.5", {0, 0}, nullptr},
        {"gamehost:65536", {0, 0}, nullptr},
        {"gamehost:abc", {0, 0}, nullptr},
        {"gamehost:", {0, 0}, nullptr},
        {"99999", {0, 0}, nullptr},
    };
    test::TTestLog log;
    for (const TCase& c : cases) {
        // Cleared per case so each case's lookups are judged alone.
        looked.clear();
        EXPECT_EQ(ResolveAddressText(c.text, log, resolver), c.expected) << c.text;
        if (c.lookup != nullptr) {
            EXPECT_EQ(looked, std::vector<std::string>{c.lookup}) << c.text;
        } else {
            EXPECT_TRUE(looked.empty()) << c.text;
        }
    }
    // Only "gamehost:3000" logs the lookup, since the other gamehost texts fail on their port
    // first. The resolved address is logged for localhost and gamehost:3000, but not for nohost,
    // whose result is 0.
    EXPECT_EQ(log.Count("Resolving host address: gamehost"), 1u);
    EXPECT_EQ(log.Count("Resolved IP: 10.1.2.3"), 2u);
}

// This test uses the machine's real resolver, so it relies on the host mapping localhost to
// 127.0.0.1.
TEST(NetAddress, SystemResolverFindsLocalhost) {
    EXPECT_EQ(SystemResolve("localhost"), AddressValue(127, 0, 0, 1));
}

} // namespace
} // namespace dm
