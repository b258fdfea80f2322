// The network thread on loopback, driven from outside by a raw UDP socket that
// plays the peer byte by byte: the events the layer signals, their tags, the
// message handles, the port fallback and the reference-counted start and stop.
// Waits only for something to happen (a datagram, an event), bounded so that a
// broken build fails instead of hanging.
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "net/UDPSocket2.h"
#include "net/networking2.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <thread>

namespace dm {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::uint32_t kLoopback = AddressValue(127, 0, 0, 1);
constexpr auto kPatience = std::chrono::seconds(10);

// Collects the layer's events as they are signalled.
class TEventLog {
public:
    TEventLog() {
        EventSubscribe(
            "NET", this,
            [this](std::string_view name, std::int32_t tag) {
                const std::lock_guard lock(mutex_);
                events_.push_back({std::string(name), tag});
                changed_.notify_all();
            },
            edDirect);
    }
    ~TEventLog() { EventUnsubscribe(this); }

    // The tag of the next event of that name (waits for it); -1 when none came.
    std::int32_t Next(std::string_view name) {
        std::unique_lock lock(mutex_);
        std::int32_t tag = -1;
        changed_.wait_for(lock, kPatience, [&] {
            for (std::size_t i = taken_; i < events_.size(); ++i) {
                if (events_[i].first == name) {
                    tag = events_[i].second;
                    taken_ = i + 1;
                    return true;
                }
            }
            return false;
        });
        return tag;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, std::int32_t>> events_;
    std::size_t taken_ = 0;
};

// Waits until the layer's socket is open.
std::uint16_t WaitForPort() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (NetLocalPort() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return NetLocalPort();
}

// The next datagram at a raw socket, parsed (waits for it).
struct TReceived {
    TNetAddress from;
    Bytes bytes;
    TDatagramView view;
};
bool ReceiveOne(UDPSocket2& socket, TReceived& out) {
    pollfd entry{socket.Handle(), POLLIN, 0};
    if (::poll(&entry, 1, 10000) != 1) return false;
    out.bytes.assign(kNetReceiveBufferSize, 0);
    std::size_t size = 0;
    if (socket.Receive(out.from, out.bytes, size) != TReceiveStatus::Datagram) return false;
    out.bytes.resize(size);
    out.view = ParseDatagram(out.bytes);
    return out.view.Ok();
}

// The next datagram of a type (keep-alives and others in between are answered or skipped).
bool ReceiveType(UDPSocket2& socket, TPacketType type, TReceived& out) {
    for (int i = 0; i < 50; ++i) {
        if (!ReceiveOne(socket, out)) return false;
        if (out.view.header.type == type) return true;
    }
    return false;
}

Bytes Framed(std::string_view text) {
    Bytes bytes = {static_cast<std::uint8_t>(text.size()), 0, 0, 0};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

class NetLayer : public ::testing::Test {
protected:
    void SetUp() override {
        NetStart(0, kLoopback);
        port = WaitForPort();
        ASSERT_NE(port, 0);
        peer.Create(0, kLoopback, false);
    }
    void TearDown() override { NetStop(); }

    std::uint16_t port = 0;
    UDPSocket2 peer;
    TEventLog events;
};

TEST_F(NetLayer, ServesAPeerAndSignalsWithHandles) {
    const auto connection = TConnection::Create(true);
    const std::int32_t peerId = 0x1234567;
    peer.SendTo(kLoopback, port, EncodeDatagram({peerId, 77, TPacketType::Request}));

    TReceived got;
    ASSERT_TRUE(ReceiveType(peer, TPacketType::Acceptance, got));
    EXPECT_EQ(got.view.header, (TPacketHeader{peerId, 77, TPacketType::Acceptance}));
    const Bytes ownId = EncodeDatagram({connection->SessionId(), 0, TPacketType::Data});
    EXPECT_EQ(got.bytes,
              EncodeDatagram({peerId, 77, TPacketType::Acceptance}, Bytes(ownId.begin(), ownId.begin() + 4)));
    const std::int32_t connectedTag = events.Next("NET\\Conn\\Connected");
    EXPECT_EQ(connectedTag, connection->Tag());
    EXPECT_EQ(TConnection::FromTag(connectedTag), connection);
    EXPECT_TRUE(connection->Connected());

    // The peer sends a message: acknowledged, announced with the connection's tag, and
    // waiting in the connection's queue.
    peer.SendTo(kLoopback, port,
                EncodeDatagram({connection->SessionId(), 5, TPacketType::Data}, Framed("hello")));
    ASSERT_TRUE(ReceiveType(peer, TPacketType::Ack, got));
    EXPECT_EQ(got.view.header, (TPacketHeader{peerId, 5, TPacketType::Ack}));
    EXPECT_EQ(events.Next("NET\\Conn\\UserMsg"), connection->Tag());
    Bytes message;
    ASSERT_EQ(GetMessageData(connection->Tag(), message), 5);
    EXPECT_EQ(std::string(message.begin(), message.end()), "hello");
    EXPECT_EQ(GetMessageData(connection->Tag(), message), -1) << "taken once";
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(TakeMessage(connection->Tag() + 1), nullptr);

    // A message the other way.
    const std::string reply = "world";
    connection->Send(Bytes(reply.begin(), reply.end()), 0);
    ASSERT_TRUE(ReceiveType(peer, TPacketType::Data, got));
    while (got.view.payload.empty())
        ASSERT_TRUE(ReceiveType(peer, TPacketType::Data, got)); // skip keep-alives
    EXPECT_EQ(got.view.header.sessionId, peerId);
    EXPECT_EQ(Bytes(got.view.payload.begin(), got.view.payload.end()), Framed("world"));
    peer.SendTo(kLoopback, port,
                EncodeDatagram({connection->SessionId(), got.view.header.number, TPacketType::Ack}));

    // The peer leaves.
    peer.SendTo(kLoopback, port, EncodeDatagram({connection->SessionId(), 0, TPacketType::Disconnect}));
    EXPECT_EQ(events.Next("Net\\Conn\\ConnectionClosed"), connection->Tag());
    EXPECT_FALSE(connection->Connected());
    try {
        connection->Send(Bytes{1}, 0);
        FAIL();
    } catch (const EWarning& error) {
        EXPECT_EQ(error.Text(),
                  "Can't send data: not connected " + std::to_string(connection->SessionId()) + " status=4");
    }
    connection->Destroy();
    EXPECT_EQ(TConnection::FromTag(connection->Tag()), nullptr);
    EXPECT_FALSE(connection->Info().has_value());
}

// A queue of events holds 63 entries; a packet of many small messages must lose
// none of them to a subscriber whose queue is handled later.
TEST_F(NetLayer, ManyMessagesInOnePacketAreAllDelivered) {
    const auto connection = TConnection::Create(true);
    peer.SendTo(kLoopback, port, EncodeDatagram({0x2345678, 1, TPacketType::Request}));
    ASSERT_EQ(events.Next("NET\\Conn\\Connected"), connection->Tag());

    std::vector<std::int32_t> announced;
    int key = 0;
    EventSubscribe(
        "NET\\Conn\\UserMsg", &key, [&](std::string_view, std::int32_t tag) { announced.push_back(tag); },
        edQueued);
    constexpr int kMessages = 300; // 4-byte messages of their length only: 1200 bytes in one packet
    Bytes payload;
    for (int i = 0; i < kMessages; ++i) payload.insert(payload.end(), {0, 0, 0, 0});
    payload.insert(payload.end(), {1, 0, 0, 0, 'z'});
    peer.SendTo(kLoopback, port, EncodeDatagram({connection->SessionId(), 9, TPacketType::Data}, payload));
    TReceived got;
    ASSERT_TRUE(ReceiveType(peer, TPacketType::Ack, got));
    ASSERT_NE(events.Next("NET\\Conn\\UserMsg"), -1);

    for (int round = 0; round < 100; ++round) EventProcessQueue();
    EventUnsubscribe(&key);
    EXPECT_EQ(announced, std::vector<std::int32_t>{connection->Tag()}) << "one packet, one announcement";
    std::vector<std::size_t> sizes;
    while (const auto message = TakeMessage(announced.front())) sizes.push_back(message->data.size());
    ASSERT_EQ(sizes.size(), kMessages + 1u);
    EXPECT_EQ(sizes.back(), 1u);
    connection->Destroy();
}

// A handler on the network thread may stop the layer and start it again, on
// another port; one thread serves afterwards.
TEST(NetLayerStart, StopAndStartFromTheNetworkThread) {
    UDPSocket2 probe;
    probe.Create(0, kLoopback, false);
    const std::uint16_t secondPort = probe.LocalPort();
    probe.Destroy();

    NetStart(0, kLoopback);
    const std::uint16_t firstPort = WaitForPort();
    ASSERT_NE(firstPort, 0);
    const auto connection = TConnection::Create(true);
    std::atomic<int> restarts{0};
    int key = 0;
    EventSubscribe(
        "NET\\Conn\\Connected", &key,
        [&](std::string_view, std::int32_t) {
            NetStop();
            NetStart(secondPort, kLoopback);
            ++restarts;
        },
        edDirect);
    UDPSocket2 peer;
    peer.Create(0, kLoopback, false);
    peer.SendTo(kLoopback, firstPort, EncodeDatagram({0x3456789, 1, TPacketType::Request}));

    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (NetLocalPort() != secondPort && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EventUnsubscribe(&key);
    EXPECT_EQ(restarts.load(), 1);
    EXPECT_EQ(NetLocalPort(), secondPort) << "the restarted thread took over";

    // The new thread serves: a request to the new port is answered.
    connection->Accept(true);
    peer.SendTo(kLoopback, secondPort, EncodeDatagram({0x456789A, 2, TPacketType::Request}));
    TReceived got;
    EXPECT_TRUE(ReceiveType(peer, TPacketType::Acceptance, got));
    connection->Destroy();
    NetStop();
    EXPECT_EQ(NetLocalPort(), 0);
}

TEST_F(NetLayer, RequestWithNobodyAcceptingIsRejected) {
    peer.SendTo(kLoopback, port, EncodeDatagram({99, 3, TPacketType::Request}));
    TReceived got;
    ASSERT_TRUE(ReceiveType(peer, TPacketType::Rejection, got));
    EXPECT_EQ(got.view.header, (TPacketHeader{99, 3, TPacketType::Rejection}));
}

TEST_F(NetLayer, ConnectsOutAndFreesOnDisconnect) {
    const auto connection = TConnection::Create(false);
    connection->Connect(kLoopback, peer.LocalPort());
    TReceived got;
    ASSERT_TRUE(ReceiveType(peer, TPacketType::Request, got));
    EXPECT_EQ(got.view.header.sessionId, connection->SessionId());
    EXPECT_EQ(got.from.port, port);
    peer.SendTo(kLoopback, port,
                EncodeDatagram({connection->SessionId(), got.view.header.number, TPacketType::Acceptance},
                               Bytes{0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(events.Next("NET\\Conn\\Connected"), connection->Tag());
    EXPECT_EQ(connection->Info()->remoteId, 0x11223344);

    connection->Disconnect(true);
    ASSERT_TRUE(ReceiveType(peer, TPacketType::Disconnect, got));
    EXPECT_EQ(got.view.header.sessionId, 0x11223344);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (TConnection::FromTag(connection->Tag()) != nullptr &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(TConnection::FromTag(connection->Tag()), nullptr);
}

TEST(NetLayerStart, StartsAreCountedAndATakenPortMovesUp) {
    // A port that is free with its +100 neighbour, taken by another socket.
    UDPSocket2 blocker;
    std::uint16_t taken = 0;
    for (int attempt = 0; attempt < 20 && taken == 0; ++attempt) {
        UDPSocket2 probe;
        probe.Create(0, kLoopback, false);
        const std::uint16_t candidate = probe.LocalPort();
        if (candidate > 65535 - 100) continue;
        try {
            UDPSocket2 neighbour;
            neighbour.Create(static_cast<std::uint16_t>(candidate + 100), kLoopback, false);
        } catch (const EError&) {
            continue;
        }
        probe.Destroy();
        blocker.Create(candidate, kLoopback, false);
        taken = candidate;
    }
    ASSERT_NE(taken, 0);

    NetStart(taken, kLoopback);
    EXPECT_EQ(WaitForPort(), taken + 100);
    NetStart(taken, kLoopback); // counted, nothing new
    NetStop();
    EXPECT_EQ(NetLocalPort(), taken + 100);
    NetStop(); // the last one waits for the thread
    EXPECT_EQ(NetLocalPort(), 0);
    NetStop(); // one too many changes nothing
    EXPECT_EQ(NetLocalPort(), 0);
}

TEST(NetLayerStart, ResolvesAddressTexts) {
    std::uint32_t address = 1;
    std::uint16_t port = 1;
    ResolveAddress("127.0.0.1:2303", address, port);
    EXPECT_EQ(address, kLoopback);
    EXPECT_EQ(port, 2303);
    ResolveAddress("localhost", address, port);
    EXPECT_EQ(address, kLoopback);
    EXPECT_EQ(port, 0);
    ResolveAddress("1.2.3", address, port);
    EXPECT_EQ(address, 0u);
}

} // namespace
} // namespace dm
