// Message framing: how messages are cut into data packets and put together
// again, coalescing of messages sent close together, a length prefix split
// across packets, and message lengths that break the framing.
#include "net/NetTestKit.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::PatternBytes;
using test::TSimPair;
using Bytes = std::vector<std::uint8_t>;

// The payload sizes of the distinct data packets A sent (resends counted once, keep-alives left out).
std::vector<std::size_t> DataPacketSizes(const TSimPair& pair) {
    std::vector<std::size_t> sizes;
    std::set<std::uint16_t> seen;
    for (const auto& s : pair.SentBy(pair.a.socket->Address(), TPacketType::Data)) {
        const TDatagramView view = ParseDatagram(s.datagram.data);
        if (view.payload.empty() || !seen.insert(view.header.number).second) continue;
        sizes.push_back(view.payload.size());
    }
    return sizes;
}

TEST(NetFraming, MessagesAreCutIntoPacketsOfAtMost1400Bytes) {
    struct TCase {
        std::vector<std::size_t> messages; // sent one right after the other
        std::vector<std::size_t> packets;  // payload sizes, length prefixes included
    };
    std::vector<std::size_t> seventyK(50, 1400);
    seventyK.push_back(4);
    const TCase cases[] = {
        {{1}, {5}},
        {{695}, {699}},
        {{696}, {700}},
        {{1396}, {1400}},
        {{1397}, {1400, 1}},
        {{3000}, {1400, 1400, 204}},
        {{70000}, seventyK},
        {{695, 1}, {704}},    // a packet of 699 bytes still takes the next message
        {{696, 1}, {700, 5}}, // one of 700 does not
        {{0, 0}, {8}},        // empty messages are messages too
        {{1000, 1000}, {1000 + 4, 1000 + 4}},
        {{600, 1000}, {1400, 208}},
    };
    for (const TCase& c : cases) {
        TSimPair pair;
        ASSERT_TRUE(pair.Connect());
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            pair.a.core.Send(pair.idA, PatternBytes(1, i, c.messages[i]), 20);
        }
        ASSERT_TRUE(pair.RunUntil([&] { return pair.b.Messages().size() == c.messages.size(); }, 2000));
        EXPECT_EQ(DataPacketSizes(pair), c.packets) << "first message " << c.messages[0];
        const auto received = pair.b.Messages();
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(received[i]->data, PatternBytes(1, i, c.messages[i]));
            EXPECT_EQ(received[i]->sessionId, pair.idB);
        }
    }
}

TEST(NetFraming, MessagesSentWithin20MsShareOneDatagram) {
    TSimPair pair;
    ASSERT_TRUE(pair.Connect());
    pair.a.core.Send(pair.idA, Bytes{1, 2, 3}, 20);
    pair.Step(); // 10 ms later
    pair.a.core.Send(pair.idA, Bytes{4, 5}, 20);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.b.Messages().size() == 2; }, 100));
    EXPECT_EQ(DataPacketSizes(pair), (std::vector<std::size_t>{7 + 6}));

    // Once the packet has gone out it takes nothing more: the next message gets its own.
    pair.a.core.Send(pair.idA, Bytes{6}, 0);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.b.Messages().size() == 3; }, 100));
    EXPECT_EQ(DataPacketSizes(pair), (std::vector<std::size_t>{13, 5}));
}

TEST(NetFraming, DelayHoldsAnIdlePacketBack) {
    TSimPair pair;
    ASSERT_TRUE(pair.Connect());
    const auto sentBefore = pair.SentBy(pair.a.socket->Address(), TPacketType::Data).size();
    const std::int64_t start = pair.now;
    pair.a.core.Send(pair.idA, Bytes{1}, 50);
    ASSERT_TRUE(pair.RunUntil(
        [&] { return pair.SentBy(pair.a.socket->Address(), TPacketType::Data).size() > sentBefore; }, 100));
    EXPECT_EQ(pair.SentBy(pair.a.socket->Address(), TPacketType::Data).back().at - start, 50);
}

// Fixture: B connected to A; the test plays A by writing datagrams itself.
class NetFramingRaw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pair.Connect());
        pair.a.core.Destroy(pair.idA); // A's core stays quiet; the test speaks for it
    }
    void Inject(std::uint16_t number, const Bytes& payload) {
        const auto bytes = EncodeDatagram({pair.idB, number, TPacketType::Data}, payload);
        pair.network.Submit(pair.a.socket->Address(), pair.b.socket->Address(), bytes);
        pair.Step();
    }
    static Bytes Framed(const std::vector<Bytes>& messages) {
        Bytes stream;
        for (const Bytes& m : messages) {
            const auto n = static_cast<std::uint32_t>(m.size());
            for (int i = 0; i < 4; ++i) stream.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
            stream.insert(stream.end(), m.begin(), m.end());
        }
        return stream;
    }
    std::size_t AcksFromB(std::uint16_t number) const {
        std::size_t count = 0;
        for (const auto& s : pair.SentBy(pair.b.socket->Address(), TPacketType::Ack)) {
            if (ParseDatagram(s.datagram.data).header.number == number) ++count;
        }
        return count;
    }
    TSimPair pair;
};

TEST_F(NetFramingRaw, LengthPrefixSplitAcrossPackets) {
    const Bytes first = PatternBytes(2, 0, 10);
    const Bytes second = PatternBytes(2, 1, 3);
    const Bytes stream = Framed({first, second}); // 4 + 10 + 4 + 3 bytes
    // The second length prefix is cut after its second byte; the numbers wrap too.
    Inject(65534, Bytes(stream.begin(), stream.begin() + 16));
    ASSERT_EQ(pair.b.Messages().size(), 1u);
    EXPECT_EQ(pair.b.Messages()[0]->data, first);
    Inject(65535, Bytes(stream.begin() + 16, stream.begin() + 19));
    EXPECT_EQ(pair.b.Messages().size(), 1u);
    Inject(0, Bytes(stream.begin() + 19, stream.end()));
    ASSERT_EQ(pair.b.Messages().size(), 2u);
    EXPECT_EQ(pair.b.Messages()[1]->data, second);
    EXPECT_EQ(AcksFromB(65534) + AcksFromB(65535) + AcksFromB(0), 3u);
}

TEST_F(NetFramingRaw, RepeatedPacketIsAcknowledgedAgainButDeliveredOnce) {
    const Bytes packet = Framed({Bytes{9, 9, 9}});
    Inject(500, packet);
    Inject(500, packet);
    Inject(499, packet); // an older one
    EXPECT_EQ(pair.b.Messages().size(), 1u);
    EXPECT_EQ(AcksFromB(500), 2u);
    EXPECT_EQ(AcksFromB(499), 1u);
}

TEST_F(NetFramingRaw, PacketNumbersAcceptedOrDropped) {
    struct TCase {
        std::uint16_t last;
        std::uint16_t next;
        bool delivered;
    };
    const TCase cases[] = {
        {65535, 0, true},    // wrap
        {65000, 30, true},   // wrap with a gap
        {100, 101, true},    // the next one
        {100, 102, true},    // a keep-alive took 101
        {100, 100, false},   // a repeat
        {100, 99, false},    // an old one
        {60000, 100, false}, // too far behind to count as a wrap
        {0, 1, true},        // a connection's first number may be anything, 0 included
    };
    for (const TCase& c : cases) {
        TSimPair fresh;
        ASSERT_TRUE(fresh.Connect());
        fresh.a.core.Destroy(fresh.idA);
        for (const std::uint16_t number : {c.last, c.next}) {
            const auto bytes = EncodeDatagram({fresh.idB, number, TPacketType::Data}, Framed({Bytes{1}}));
            fresh.network.Submit(fresh.a.socket->Address(), fresh.b.socket->Address(), bytes);
            fresh.Step();
        }
        EXPECT_EQ(fresh.b.Messages().size(), c.delivered ? 2u : 1u) << c.last << " then " << c.next;
    }
}

TEST_F(NetFramingRaw, BadLengthBreaksTheConnection) {
    for (const std::int64_t length : {-1LL, 0x7FFFFFFFLL, static_cast<long long>(kNetMaxMessage) + 1}) {
        TSimPair fresh;
        ASSERT_TRUE(fresh.Connect());
        const std::int32_t idA = fresh.idA;
        const auto n = static_cast<std::uint32_t>(length);
        const Bytes payload = {static_cast<std::uint8_t>(n),
                               static_cast<std::uint8_t>(n >> 8),
                               static_cast<std::uint8_t>(n >> 16),
                               static_cast<std::uint8_t>(n >> 24),
                               1,
                               2};
        const auto bytes = EncodeDatagram({fresh.idB, 7, TPacketType::Data}, payload);
        fresh.network.Submit(fresh.a.socket->Address(), fresh.b.socket->Address(), bytes);
        fresh.Steps(3);
        EXPECT_EQ(fresh.b.CountEvents(TNetEventKind::ConnectionBroken), 1u) << length;
        EXPECT_TRUE(fresh.b.Messages().empty());
        EXPECT_EQ(fresh.b.Info(fresh.idB).state, TConnState::Broken);
        EXPECT_EQ(fresh.b.log.Count("is out of range, connection broken"), 1u);
        // The peer is told at once.
        EXPECT_EQ(fresh.a.CountEvents(TNetEventKind::ConnectionClosed), 1u);
        EXPECT_FALSE(fresh.a.Info(idA).connected);
    }
}

TEST(NetFraming, LargestMessageGoesThroughAndLargerIsRefused) {
    TSimPair pair;
    ASSERT_TRUE(pair.Connect());
    const Bytes largest = PatternBytes(3, 0, kNetMaxMessage);
    pair.a.core.Send(pair.idA, largest, 0);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.b.Messages().size() == 1; }, 5000));
    EXPECT_EQ(pair.b.Messages()[0]->data, largest);
    const Bytes tooLarge(kNetMaxMessage + 1);
    EXPECT_THROW(pair.a.core.Send(pair.idA, tooLarge, 0), TNetSendError);
}

TEST(NetFraming, SendNeedsAnEstablishedConnection) {
    test::TTestLog log;
    TNetCore core(log, test::TestRandom(5));
    const std::int32_t id = core.Create(false);
    try {
        core.Send(id, Bytes{1}, 0);
        FAIL() << "sent on an idle connection";
    } catch (const TNetSendError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Can't send data: not connected " + std::to_string(id) + " status=1");
    }
    EXPECT_THROW(core.Send(id + 1, Bytes{1}, 0), TNetSendError);
}

} // namespace
} // namespace dm
