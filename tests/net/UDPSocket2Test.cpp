// The UDP socket on loopback: receive without waiting, traffic counters,
// datagrams too large for the buffer, empty datagrams, bind failures and the
// socket error texts. Waits for a datagram only until the system reports it
// (poll), never for a fixed time.
#include "net/UDPSocket2.h"

#include "foundation/MyServis.h"
#include "net/NetWire.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <poll.h>

namespace dm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every socket in these tests binds to this address.
const std::uint32_t kLoopback = AddressValue(127, 0, 0, 1);

// Waits until a datagram is waiting (at most 5 s, which only a broken system reaches).
bool WaitReadable(const UDPSocket2& socket) {
    pollfd entry{socket.Handle(), POLLIN, 0};
    // poll returns the number of ready entries. A timeout (0) and an error (-1) both yield false.
    return ::poll(&entry, 1, 5000) == 1;
}

std::string TextOf(const TBaseException& error) {
    return error.Text();
}

// A socket that was never created refuses receive, send and OpenSocket alike with EError.
TEST(UDPSocket2, RefusesUseBeforeCreate) {
    UDPSocket2 socket;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::int32_t size = 16;
    Bytes buffer(16);
    try {
        socket.ReceiveFrom(address, port, size, buffer);
        FAIL();
    } catch (const EError& error) {
        EXPECT_EQ(TextOf(error), "UDP2: not initialized!");
    }
    EXPECT_THROW(socket.SendTo(kLoopback, 9, buffer), EError);
    EXPECT_THROW(socket.OpenSocket(), EError);
}

TEST(UDPSocket2, ExchangesDatagramsAndCountsThem) {
    UDPSocket2 a;
    UDPSocket2 b;
    // Port 0 lets the system pick a free port, which is why LocalPort is read back rather than
    // assumed.
    a.Create(0, kLoopback, false);
    b.Create(0, kLoopback, true);
    ASSERT_NE(a.LocalPort(), 0);
    ASSERT_NE(b.LocalPort(), a.LocalPort());

    std::uint32_t address = 0;
    std::uint16_t port = 0;
    Bytes buffer(kNetReceiveBufferSize);
    std::int32_t size = static_cast<std::int32_t>(buffer.size());
    EXPECT_FALSE(b.ReceiveFrom(address, port, size, buffer)); // nothing waiting: no exception
    // When nothing waits, size is overwritten with a status code instead of a length.
    EXPECT_EQ(size, kSockWouldBlock);

    const Bytes sent = {1, 2, 3, 4, 5};
    a.SendTo(kLoopback, b.LocalPort(), sent);
    a.SendTo(kLoopback, b.LocalPort(), Bytes(1400, 7));
    ASSERT_TRUE(WaitReadable(b));
    // size is in and out: capacity on entry, and the datagram length or a status code on return.
    // It must be reset before every call.
    size = static_cast<std::int32_t>(buffer.size());
    ASSERT_TRUE(b.ReceiveFrom(address, port, size, buffer));
    EXPECT_EQ(size, 5);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), sent);
    EXPECT_EQ(address, kLoopback);
    EXPECT_EQ(port, a.LocalPort());
    ASSERT_TRUE(WaitReadable(b));
    TNetAddress from;
    std::size_t got = 0;
    // Receive is the second interface, returning a status instead of a bool plus a size code.
    // Empty means the queue is drained.
    EXPECT_EQ(b.Receive(from, buffer, got), TReceiveStatus::Datagram);
    EXPECT_EQ(got, 1400u);
    EXPECT_EQ(from, (TNetAddress{kLoopback, a.LocalPort()}));
    EXPECT_EQ(b.Receive(from, buffer, got), TReceiveStatus::Empty);

    // The counters add payload bytes only: 5 + 1400 = 1405 on both sides.
    EXPECT_EQ(a.PacketsSent(), 2u);
    EXPECT_EQ(a.BytesSent(), 1405u);
    EXPECT_EQ(b.PacketsReceived(), 2u);
    EXPECT_EQ(b.BytesReceived(), 1405u);
}

TEST(UDPSocket2, DatagramLargerThanTheBufferIsDroppedWithOneLogLine) {
    const auto logFile = test::TempDir() / "udp.log";
    LogOpen(logFile);
    LogSetMode(2, "");
    UDPSocket2 a;
    UDPSocket2 b;
    a.Create(0, kLoopback, false);
    b.Create(0, kLoopback, false);
    // The first datagram is 2000 bytes, twice the 1000-byte buffer below. The second is small, to
    // show the queue continues past the dropped one.
    a.SendTo(kLoopback, b.LocalPort(), Bytes(2000, 1));
    a.SendTo(kLoopback, b.LocalPort(), Bytes(10, 2));

    Bytes buffer(1000);
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::int32_t size = 1000;
    ASSERT_TRUE(WaitReadable(b));
    EXPECT_FALSE(b.ReceiveFrom(address, port, size, buffer));
    // The oversized datagram is consumed and reported as kSockMessageSize. It is not counted,
    // which is why PacketsReceived ends at 1.
    EXPECT_EQ(size, kSockMessageSize);
    TNetAddress from;
    std::size_t got = 0;
    ASSERT_TRUE(WaitReadable(b));
    EXPECT_EQ(b.Receive(from, buffer, got), TReceiveStatus::Datagram); // the next one is intact
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(b.PacketsReceived(), 1u);
    LogSetMode(1, "");

    const std::string log = test::ReadText(logFile);
    std::size_t lines = 0;
    // The loop counts the full message once, then any later "Packet too large" text. Exactly one
    // line means one drop logs once.
    for (std::size_t at = log.find("Packet too large, buffer size was 1000"); at != std::string::npos;
         at = log.find("Packet too large", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u);
}

// A zero-length datagram is reported as Dropped rather than as an empty Datagram, and the queue is
// empty afterward.
TEST(UDPSocket2, EmptyDatagramIsSkipped) {
    UDPSocket2 a;
    UDPSocket2 b;
    a.Create(0, kLoopback, false);
    b.Create(0, kLoopback, false);
    a.SendTo(kLoopback, b.LocalPort(), Bytes{});
    Bytes buffer(100);
    TNetAddress from;
    std::size_t got = 0;
    ASSERT_TRUE(WaitReadable(b));
    EXPECT_EQ(b.Receive(from, buffer, got), TReceiveStatus::Dropped);
    EXPECT_EQ(b.Receive(from, buffer, got), TReceiveStatus::Empty);
}

// Binding to a port already in use throws, and the failed socket leaves its handle at -1.
TEST(UDPSocket2, BindingATakenPortFails) {
    UDPSocket2 first;
    first.Create(0, kLoopback, false);
    UDPSocket2 second;
    try {
        second.Create(first.LocalPort(), kLoopback, false);
        FAIL();
    } catch (const EError& error) {
        EXPECT_EQ(TextOf(error), "UDP: Bind failed");
    }
    EXPECT_EQ(second.Handle(), -1); // nothing left open
}

// A failed send throws EWarning, not EError. rfind at position 0 checks the message prefix. The
// error code is kept, and the send is not counted.
TEST(UDPSocket2, SendErrorIsAWarningWithTheSocketText) {
    UDPSocket2 socket;
    socket.Create(0, kLoopback, false); // no broadcast permission
    try {
        socket.SendTo(kBroadcastAddress, 9, Bytes{1});
        FAIL();
    } catch (const EWarning& error) {
        EXPECT_EQ(TextOf(error).rfind("UDP2: sending error - ", 0), 0u) << TextOf(error);
    }
    EXPECT_NE(socket.LastSendError(), 0);
    EXPECT_EQ(socket.PacketsSent(), 0u);
}

// The static helpers give the same texts as SocketErrorText and AddressText in the wire tests.
TEST(UDPSocket2, TextsAreTheFixedOnes) {
    EXPECT_EQ(UDPSocket2::ErrorText(10054), "connection reset");
    EXPECT_EQ(UDPSocket2::ErrorText(12345), "unknown, code 12345");
    EXPECT_EQ(UDPSocket2::AddressText(AddressValue(192, 168, 0, 1)), "192.168.0.1");
}

} // namespace
} // namespace dm
