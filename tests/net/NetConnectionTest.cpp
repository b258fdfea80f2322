// Connections: the handshake and its answers, disconnects both ways, datagrams
// that must change nothing (stale answers, strangers, spoofed sources), the
// resend schedule, time-outs, keep-alives, the connection table's limit and the
// lifetime of incoming messages.
#include "net/NetTestKit.h"

#include <gtest/gtest.h>
#include <map>

namespace dm {
namespace {

using test::Loopback;
using test::PatternBytes;
using test::TestRandom;
using test::TSimPair;
using test::TTestLog;
using Bytes = std::vector<std::uint8_t>;

// Connects an accepting B and a connecting A, then checks the two handshake datagrams on the wire.
// The request is 8 bytes and the acceptance 12, so the acceptance carries a 4-byte payload. Both
// headers carry A's id, so the acceptance is addressed to A's connection. The acceptance repeats
// the request's number, which lets A match it to its own request.
TEST(NetHandshake, RequestAndAcceptanceCarryTheIds) {
    TSimPair pair;
    ASSERT_TRUE(pair.Connect());
    const auto requests = pair.SentBy(pair.a.socket->Address(), TPacketType::Request);
    const auto acceptances = pair.SentBy(pair.b.socket->Address(), TPacketType::Acceptance);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(acceptances.size(), 1u);
    const TDatagramView request = ParseDatagram(requests[0].datagram.data);
    const TDatagramView acceptance = ParseDatagram(acceptances[0].datagram.data);
    EXPECT_EQ(requests[0].datagram.data.size(), 8u);
    EXPECT_EQ(acceptances[0].datagram.data.size(), 12u);
    EXPECT_EQ(request.header.sessionId, pair.idA);
    EXPECT_EQ(acceptance.header.sessionId, pair.idA);
    EXPECT_EQ(acceptance.header.number, request.header.number);
    // Only the leading bytes of this encoded header are compared, as many as the acceptance
    // payload has, so B's id is expected in the payload in the same layout as a header's session
    // id.
    const Bytes idB = EncodeDatagram({pair.idB, 0, TPacketType::Data});
    EXPECT_TRUE(std::equal(acceptance.payload.begin(), acceptance.payload.end(), idB.begin()));

    EXPECT_EQ(pair.a.Info(pair.idA).remoteId, pair.idB);
    EXPECT_EQ(pair.b.Info(pair.idB).remoteId, pair.idA);
    EXPECT_EQ(pair.a.Info(pair.idA).state, TConnState::Connected);
    EXPECT_FALSE(pair.b.Info(pair.idB).accepting);
    EXPECT_EQ(pair.a.CountEvents(TNetEventKind::Connected), 1u);
    EXPECT_EQ(pair.b.CountEvents(TNetEventKind::Connected), 1u);
    // B's log names A's endpoint, and A's log names its own session id once it has taken the
    // acceptance.
    EXPECT_EQ(pair.b.log.Count("established with 127.0.0.1:5000"), 1u);
    EXPECT_EQ(pair.a.log.Count("NET: accepted, sessID=" + std::to_string(pair.idA)), 1u);
}

// Both sides are created with Create(false), so B has no connection waiting to accept. B must
// answer with a Rejection addressed to A's id, and A must return to Idle rather than stay waiting.
TEST(NetHandshake, RequestWithNobodyAcceptingIsRejected) {
    TSimPair pair;
    pair.idB = pair.b.core.Create(false);
    pair.idA = pair.a.core.Create(false);
    pair.a.core.Connect(pair.idA, pair.b.socket->Address());
    ASSERT_TRUE(
        pair.RunUntil([&] { return pair.a.CountEvents(TNetEventKind::ConnectionRejected) == 1; }, 50));
    const auto rejections = pair.SentBy(pair.b.socket->Address(), TPacketType::Rejection);
    ASSERT_EQ(rejections.size(), 1u);
    EXPECT_EQ(ParseDatagram(rejections[0].datagram.data).header.sessionId, pair.idA);
    EXPECT_EQ(pair.a.Info(pair.idA).state, TConnState::Idle);
    EXPECT_FALSE(pair.b.Info(pair.idB).connected);
}

// The filter loses B's first acceptance. B already counts itself connected while A does not, until
// A retries the same connection.
TEST(NetHandshake, LostAcceptanceIsRepeatedForTheSameConnection) {
    TSimPair pair;
    int dropped = 0;
    pair.network.SetFilter([&](const TSimDatagram& d) {
        const TDatagramView view = ParseDatagram(d.data);
        // The filter returns false to drop a datagram; dropped++ == 0 holds only for the first
        // acceptance, so exactly one is lost and every later one passes.
        return !(view.Ok() && view.header.type == TPacketType::Acceptance && dropped++ == 0);
    });
    pair.idB = pair.b.core.Create(true);
    const std::int32_t spare = pair.b.core.Create(true); // a second acceptor must stay free
    pair.idA = pair.a.core.Create(false);
    pair.a.core.Connect(pair.idA, pair.b.socket->Address());
    pair.Steps(20);
    EXPECT_FALSE(pair.a.Info(pair.idA).connected);
    EXPECT_TRUE(pair.b.Info(pair.idB).connected);

    // B must recognise the repeated request from the connection it already serves and repeat its
    // confirmation. It must not bind the spare acceptor or raise a second Connected event.
    pair.a.core.Connect(pair.idA, pair.b.socket->Address()); // the caller's retry
    ASSERT_TRUE(pair.RunUntil([&] { return pair.a.Info(pair.idA).connected; }, 50));
    EXPECT_EQ(pair.b.log.Count("NET: Already connected, repeat confirmation"), 1u);
    EXPECT_EQ(pair.b.CountEvents(TNetEventKind::Connected), 1u);
    EXPECT_FALSE(pair.b.Info(spare).connected);
    EXPECT_EQ(pair.a.Info(pair.idA).remoteId, pair.idB);
}

TEST(NetHandshake, OwnBroadcastIsIgnored) {
    // Both programs listen on one port of different hosts; A asks everybody.
    TSimPair pair(3, Loopback(2303, 1), Loopback(2303, 2));
    pair.idB = pair.b.core.Create(true);
    pair.idA = pair.a.core.Create(false);
    // Address 0 with the port makes Connect broadcast the request, as the check on
    // kBroadcastAddress below confirms.
    pair.a.core.Connect(pair.idA, {0, 2303});
    ASSERT_TRUE(pair.RunUntil([&] { return pair.a.Info(pair.idA).connected; }, 50));
    const auto requests = pair.SentBy(pair.a.socket->Address(), TPacketType::Request);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].datagram.to.address, kBroadcastAddress);
    // A must ignore its own request coming back and end up bound to B's endpoint, not to the
    // broadcast address.
    EXPECT_EQ(pair.a.log.Count("NET: Wrong connection attempt ignored " + std::to_string(pair.idA)), 1u);
    EXPECT_EQ(pair.a.Info(pair.idA).remote, pair.b.socket->Address());
}

// In each case one side ends the connection and the other is told. The peer always sees one
// ConnectionClosed and reaches Closed. The disconnecting side never raises ConnectionClosed for
// itself.
TEST(NetHandshake, DisconnectEitherWay) {
    struct TCase {
        bool fromA;     // A disconnects (else B)
        bool free;      // ... and frees its connection
        bool accepting; // the disconnecting side accepts again afterwards
    };
    // A disconnects and keeps the connection; B does the same; A disconnects and frees it; B is
    // switched back to accepting.
    const TCase cases[] = {
        {true, false, false}, {false, false, false}, {true, true, false}, {false, false, true}};
    for (const TCase& c : cases) {
        TSimPair pair;
        ASSERT_TRUE(pair.Connect());
        test::TSimPeer& self = c.fromA ? pair.a : pair.b;
        test::TSimPeer& peer = c.fromA ? pair.b : pair.a;
        const std::int32_t selfId = c.fromA ? pair.idA : pair.idB;
        const std::int32_t peerId = c.fromA ? pair.idB : pair.idA;
        // Calling Accept on a connected connection disconnects it too, and leaves it Idle and
        // accepting.
        if (c.accepting) {
            self.core.Accept(selfId, true);
        } else {
            // Disconnect returns false on a connected connection even when free is set. The
            // destruction only shows after the steps that follow, as the Destroyed event and the
            // missing Info.
            EXPECT_FALSE(self.core.Disconnect(selfId, c.free));
        }
        pair.Steps(3);
        EXPECT_EQ(peer.CountEvents(TNetEventKind::ConnectionClosed), 1u);
        EXPECT_EQ(peer.Info(peerId).state, TConnState::Closed);
        EXPECT_EQ(self.log.Count("disconnect to"), 1u);
        if (c.free) {
            EXPECT_FALSE(self.core.Info(selfId).has_value());
            EXPECT_EQ(self.CountEvents(TNetEventKind::Destroyed), 1u);
        } else if (c.accepting) {
            EXPECT_EQ(self.Info(selfId).state, TConnState::Idle);
            EXPECT_TRUE(self.Info(selfId).accepting);
            EXPECT_EQ(self.log.Count("Disconnected, ready to accept"), 1u);
        } else {
            EXPECT_EQ(self.Info(selfId).state, TConnState::Disconnected);
        }
        EXPECT_EQ(self.CountEvents(TNetEventKind::ConnectionClosed), 0u);
    }
}

// On an idle connection, Disconnect without free changes nothing and returns false. With free it
// destroys the connection at once and returns true, leaving the table empty.
TEST(NetHandshake, DisconnectWithFreeDestroysAnIdleConnectionAtOnce) {
    test::TTestLog log;
    TNetCore core(log, test::TestRandom(9));
    const std::int32_t id = core.Create(false);
    EXPECT_FALSE(core.Disconnect(id, false));
    EXPECT_TRUE(core.Info(id).has_value());
    EXPECT_TRUE(core.Disconnect(id, true));
    EXPECT_FALSE(core.Info(id).has_value());
    EXPECT_EQ(core.Count(), 0u);
}

// Datagrams from strangers or out of turn reach an established pair: nothing changes.
TEST(NetHandshake, StaleAndSpoofedDatagramsChangeNothing) {
    // oldNumber reuses the number of A's handshake request, so a rejection or acceptance looks
    // like a late answer to it. logged is how many new lines containing "ignored" the target must
    // write.
    struct TCase {
        const char* what;
        bool toA;      // sent to A (else to B)
        bool fromPeer; // from the peer's own endpoint (else a stranger's)
        TPacketType type;
        bool oldNumber;     // the header number of A's request
        std::size_t logged; // lines with "ignored"
    };
    // A duplicated acceptance from the peer is absorbed without an "ignored" line. Every other
    // case must log exactly one.
    const TCase cases[] = {
        {"late rejection from the peer", true, true, TPacketType::Rejection, true, 1},
        {"rejection from a stranger", true, false, TPacketType::Rejection, true, 1},
        {"duplicated acceptance", true, true, TPacketType::Acceptance, true, 0},
        {"disconnect from a stranger", true, false, TPacketType::Disconnect, false, 1},
        {"data from a stranger", false, false, TPacketType::Data, false, 1},
        {"ack from a stranger", true, false, TPacketType::Ack, false, 1},
        {"disconnect from the peer's address but another port", false, false, TPacketType::Disconnect, false,
         1},
    };
    for (const TCase& c : cases) {
        TSimPair pair;
        ASSERT_TRUE(pair.Connect());
        // A's request number is taken from the captured traffic, because the first number is drawn
        // at random.
        const std::uint16_t requestNumber =
            ParseDatagram(pair.SentBy(pair.a.socket->Address(), TPacketType::Request)[0].datagram.data)
                .header.number;
        test::TSimPeer& target = c.toA ? pair.a : pair.b;
        const std::int32_t targetId = c.toA ? pair.idA : pair.idB;
        const TNetAddress peerAddress = c.toA ? pair.b.socket->Address() : pair.a.socket->Address();
        // A stranger sends from another host and port, so any check by endpoint must refuse it.
        TNetAddress from = c.fromPeer ? peerAddress : Loopback(7777, 9);
        // This case is picked by its description. It uses the peer's own address with the next
        // port, so the source must match on port as well as address.
        if (std::string(c.what).find("another port") != std::string::npos) {
            from = {peerAddress.address, static_cast<std::uint16_t>(peerAddress.port + 1)};
        }
        Bytes payload;
        // An acceptance gets a 4-byte payload, as a real one carries; the Data case gets a 5-byte
        // payload.
        if (c.type == TPacketType::Acceptance) payload = {1, 2, 3, 4};
        if (c.type == TPacketType::Data) payload = {1, 0, 0, 0, 42};
        const std::uint16_t number = c.oldNumber ? requestNumber : 1;
        // Only "ignored" lines written after the datagram are counted, since the handshake may
        // already have logged some.
        const std::size_t ignoredBefore = target.log.Count("ignored");
        pair.network.Submit(from, target.socket->Address(),
                            EncodeDatagram({targetId, number, c.type}, payload));
        pair.Steps(3);

        EXPECT_TRUE(target.Info(targetId).connected) << c.what;
        EXPECT_EQ(target.Info(targetId).remote, peerAddress) << c.what;
        // The sum must be zero: no close, no rejection and no delivered message may come from the
        // injected datagram.
        EXPECT_EQ(target.CountEvents(TNetEventKind::ConnectionClosed) +
                      target.CountEvents(TNetEventKind::ConnectionRejected) + target.Messages().size(),
                  0u)
            << c.what;
        EXPECT_EQ(target.log.Count("ignored") - ignoredBefore, c.logged) << c.what;
        // All traffic of the pair is searched, so no answer of any type may go to the stranger's
        // endpoint.
        if (!c.fromPeer) { // nothing goes back to a stranger
            EXPECT_TRUE(std::none_of(pair.sent.begin(), pair.sent.end(), [&](const TSimPair::TSent& s) {
                return s.datagram.to == from;
            })) << c.what;
        }
        // The pair still works.
        pair.a.core.Send(pair.idA, Bytes{7}, 0);
        EXPECT_TRUE(pair.RunUntil([&] { return pair.b.Messages().size() == 1; }, 20)) << c.what;
    }
}

// Sends 200 datagrams with a wrong session id and 200 too short for a header. Each kind may log at
// most 10 lines in a window.
TEST(NetHandshake, UnknownAndMalformedDatagramsAreLoggedWithALimit) {
    TSimPair pair;
    ASSERT_TRUE(pair.Connect());
    for (int i = 0; i < 200; ++i) {
        // Flipping bit 12 keeps the low 12 bits, which pick the table slot, but makes the id stale
        // for that slot. The lookup then reports "no connection".
        pair.network.Submit(
            Loopback(9999, 9), pair.b.socket->Address(),
            EncodeDatagram({pair.idB ^ 0x1000, static_cast<std::uint16_t>(i), TPacketType::Data}));
        pair.network.Submit(Loopback(9999, 9), pair.b.socket->Address(), Bytes{1, 2, 3});
    }
    pair.Steps(2);
    EXPECT_EQ(pair.b.log.Count("NET: no connection"), 10u);
    EXPECT_EQ(pair.b.log.Count("ignored: shorter than the header"), 10u);
    // After the window has passed, the next short datagram reports the held-back count, 200 − 10 =
    // 190.
    pair.Steps(1000); // a new window reports what was held back
    pair.network.Submit(Loopback(9999, 9), pair.b.socket->Address(), Bytes{1});
    pair.Steps(1);
    EXPECT_EQ(pair.b.log.Count("NET: 190 more lines of this kind were suppressed"), 1u);
    EXPECT_TRUE(pair.b.Info(pair.idB).connected);
}

// One pass takes at most kNetReceiveBatch datagrams from the socket plus a little traffic of the
// pair. The rest of the 1000 stay queued for later passes.
TEST(NetHandshake, AReceiveBatchIsBounded) {
    TSimPair pair;
    ASSERT_TRUE(pair.Connect());
    for (int i = 0; i < 1000; ++i) pair.network.Submit(Loopback(9999, 9), pair.b.socket->Address(), Bytes{1});
    const auto before = pair.network.Stats().delivered;
    pair.Step();
    const auto delivered = pair.network.Stats().delivered - before;
    EXPECT_GE(delivered, static_cast<std::uint64_t>(kNetReceiveBatch));
    EXPECT_LE(delivered,
              static_cast<std::uint64_t>(kNetReceiveBatch) + 8); // A's share and the pair's own traffic
}

// ---- Timers -------------------------------------------------------------------------------

TEST(NetTimers, ResendScheduleAndBreakAfterTenSends) {
    TSimPair pair;
    ASSERT_TRUE(pair.Connect());
    // Every datagram from A is dropped, so B never sees the data and never acks it. A must resend
    // on schedule until it gives up.
    pair.network.SetFilter([&](const TSimDatagram& d) { return !(d.from == pair.a.socket->Address()); });
    pair.a.core.Send(pair.idA, PatternBytes(4, 0, 100), 0);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.a.CountEvents(TNetEventKind::ConnectionBroken) > 0; }, 5000));

    const auto sends = pair.SentBy(pair.a.socket->Address(), TPacketType::Data);
    // Exactly ten transmissions happen before the connection is declared broken.
    ASSERT_EQ(sends.size(), 10u);
    // avgPing 0.15 s and 104 bytes: 11 + (attempt + 1)^2 * 5 + 4 passes.
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < sends.size(); ++i)
        gaps.push_back((sends[i].at - sends[i - 1].at) / kNetPassMs);
    EXPECT_EQ(gaps, (std::vector<std::int64_t>{35, 60, 95, 140, 195, 260, 335, 420, 515}));
    // The nine gaps add to 2055 passes. The tenth gap, 11 + 11² · 5 + 4 = 620, gives 2675. At that
    // due time the break is declared instead of an eleventh send.
    EXPECT_EQ((pair.now - sends[0].at) / kNetPassMs, 2675); // the 11th due time
    EXPECT_EQ(pair.a.Info(pair.idA).state, TConnState::Broken);
    EXPECT_EQ(pair.a.log.Count("NET: cannot deliver pkt"), 1u);
    // However long the run goes on, ConnectionBroken is raised only once.
    pair.Steps(4000);
    EXPECT_EQ(pair.a.CountEvents(TNetEventKind::ConnectionBroken), 1u);
}

// With 1500 ms each way the round trip is 3 s. The estimate must learn it before the drop starts.
TEST(NetTimers, SlowPeerIsBrokenThirtySecondsAfterTheFirstSend) {
    TSimPair pair;
    TSimLinkProfile slow;
    slow.delayMs = 1500;
    pair.network.SetProfile(slow);
    pair.idB = pair.b.core.Create(true);
    pair.idA = pair.a.core.Create(false);
    pair.a.core.Connect(pair.idA, pair.b.socket->Address());
    ASSERT_TRUE(pair.RunUntil([&] { return pair.a.Info(pair.idA).connected; }, 1000));
    for (int i = 0; i < 15; ++i) { // the round trip of 3 s becomes the estimate
        pair.a.core.Send(pair.idA, Bytes{1}, 0);
        // Each send waits until its packet is acked, so every sample adds to avgPing before the
        // next one.
        ASSERT_TRUE(pair.RunUntil([&] { return pair.a.Info(pair.idA).queuedPackets == 0; }, 2000));
    }
    EXPECT_GT(pair.a.Info(pair.idA).avgPing, 2.5f);

    pair.network.SetFilter([&](const TSimDatagram& d) { return !(d.from == pair.a.socket->Address()); });
    const std::size_t sendsBefore = pair.SentBy(pair.a.socket->Address(), TPacketType::Data).size();
    pair.a.core.Send(pair.idA, Bytes{2}, 0);
    ASSERT_TRUE(
        pair.RunUntil([&] { return pair.a.CountEvents(TNetEventKind::ConnectionBroken) > 0; }, 10000));
    const auto sends = pair.SentBy(pair.a.socket->Address(), TPacketType::Data);
    const std::size_t transmissions = sends.size() - sendsBefore;
    // With a high ping the resend gaps grow, so fewer than ten sends fit before the delivery
    // limit. The break then comes from elapsed time rather than from the count of sends.
    EXPECT_LT(transmissions, 10u);
    const std::int64_t firstSend = sends[sendsBefore].at;
    EXPECT_GT(pair.now - firstSend, kNetDeliveryLimitMs);
    // The limit is checked only when a resend falls due, so the break lands after the limit but
    // within 6000 ms of it.
    EXPECT_LE(pair.now - firstSend, kNetDeliveryLimitMs + 6000); // at the first due time past the limit
}

TEST(NetTimers, PacketWaitingBehindOthersIsTimedFromItsOwnFirstSend) {
    // On a slow link a long queue takes more than 30 s; no packet in it is
    // broken for the time it spent waiting.
    TSimPair pair;
    TSimLinkProfile slow;
    slow.delayMs = 400;
    pair.network.SetProfile(slow);
    pair.idB = pair.b.core.Create(true);
    pair.idA = pair.a.core.Create(false);
    pair.a.core.Connect(pair.idA, pair.b.socket->Address());
    ASSERT_TRUE(pair.RunUntil([&] { return pair.a.Info(pair.idA).connected; }, 1000));
    // The large message splits into many packets that queue behind one another on the 400 ms link.
    // The small message waits behind all of them.
    const Bytes big = PatternBytes(5, 0, 60 * 1400);
    pair.a.core.Send(pair.idA, big, 0);
    pair.a.core.Send(pair.idA, Bytes{1}, 0);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.b.Messages().size() == 2; }, 20000));
    // More than 40 s pass before both messages arrive, which is beyond the delivery limit. No
    // break may follow, because each packet is timed from its own first send.
    EXPECT_GT(pair.now, 40000);
    EXPECT_EQ(pair.a.CountEvents(TNetEventKind::ConnectionBroken), 0u);
}

TEST(NetTimers, IdleConnectionSendsKeepAlives) {
    TSimPair pair;
    ASSERT_TRUE(pair.Connect());
    const std::int64_t connectedAt = pair.now;
    pair.Steps(2000);
    const auto keepAlives = pair.SentBy(pair.a.socket->Address(), TPacketType::Data);
    ASSERT_GE(keepAlives.size(), 2u);
    // A keep-alive is a Data datagram with a header and no payload.
    for (const auto& k : keepAlives) EXPECT_EQ(k.datagram.data.size(), kNetHeaderSize);
    // The first after more than 100 idle passes, found within one 256-pass scan.
    const std::int64_t firstGap = (keepAlives[0].at - connectedAt) / kNetPassMs;
    // The idle limit is checked by a scan that visits the connection once every 256 passes. The
    // first keep-alive therefore comes after kNetKeepAlivePasses, but no more than one scan cycle
    // plus a pass later.
    EXPECT_GT(firstGap, kNetKeepAlivePasses);
    EXPECT_LE(firstGap, kNetKeepAlivePasses + 256 + 1);
    for (std::size_t i = 1; i < keepAlives.size(); ++i) {
        EXPECT_EQ((keepAlives[i].at - keepAlives[i - 1].at) / kNetPassMs, 256); // one scan cycle
    }
    // B delivers no message for a keep-alive but acks each one, so A's queue stays empty.
    EXPECT_TRUE(pair.b.Messages().empty());
    EXPECT_EQ(pair.SentBy(pair.b.socket->Address(), TPacketType::Ack).size(), keepAlives.size());
    EXPECT_TRUE(pair.a.Info(pair.idA).connected);
    EXPECT_EQ(pair.a.Info(pair.idA).queuedPackets, 0u);
}

// ---- The table ------------------------------------------------------------------------------

TEST(NetTable, HoldsAtMost4000Connections) {
    // Fills the table, alternating acceptors and connectors. Every id must be nonzero and unique,
    // and its low 12 bits must name a slot of its own.
    test::TTestLog log;
    TNetCore core(log, test::TestRandom(11));
    std::set<std::int32_t> ids;
    std::set<int> slots;
    for (std::size_t i = 0; i < kNetMaxConnections; ++i) {
        const std::int32_t id = core.Create(i % 2 == 0);
        ASSERT_NE(id, 0);
        ids.insert(id);
        slots.insert(id & 0xFFF);
    }
    EXPECT_EQ(ids.size(), kNetMaxConnections);
    EXPECT_EQ(slots.size(), kNetMaxConnections); // each in a slot of its own
    // A full table answers Create with 0.
    EXPECT_EQ(core.Create(false), 0);
    ASSERT_TRUE(core.Destroy(*ids.begin()));
    // After a destroy the same id must not match anything, even though its slot can be taken
    // again.
    EXPECT_FALSE(core.Destroy(*ids.begin())); // a stale id finds nothing
    EXPECT_NE(core.Create(false), 0);
    // The failed Create writes no log line. The count is the full table plus the one made after
    // the destroy.
    EXPECT_EQ(log.Count("Connection created: "), kNetMaxConnections + 1);
    EXPECT_EQ(log.Count("Connection destroyed: "), 1u);
}

// Messages are filed by connection tag with their arrival pass. Take returns a connection's oldest
// message, Forget drops all of a connection's messages, and Prune drops those past
// kNetMessageLifePasses.
TEST(NetMessages, QueuedPerConnectionUntilTakenOrExpired) {
    TNetMessages messages;
    const auto make = [](std::int32_t connection, std::int64_t pass, std::uint8_t byte) {
        auto message = std::make_shared<TNetMessage>();
        message->connectionTag = connection;
        message->arrivalPass = pass;
        message->data = {byte};
        return message;
    };
    messages.Add(make(1, 10000, 1));
    messages.Add(make(2, 10000, 2));
    messages.Add(make(1, 10500, 3));
    messages.Add(make(3, 10000, 4));
    EXPECT_EQ(messages.Count(), 4u);
    std::shared_ptr<const TNetMessage> held = messages.Take(1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->data, Bytes{1}) << "oldest first";
    messages.Forget(3);
    // A message from pass 10000 still survives a prune at exactly 10000 + life. Connection 2's
    // message and connection 1's later one are left.
    messages.Prune(10000 + kNetMessageLifePasses);
    EXPECT_EQ(messages.Count(), 2u);
    // One pass later the message from pass 10000 expires. Connection 1's message from pass 10500
    // stays.
    messages.Prune(10001 + kNetMessageLifePasses);
    EXPECT_EQ(messages.Take(2), nullptr) << "expired";
    EXPECT_EQ(messages.Take(3), nullptr) << "forgotten";
    ASSERT_NE(messages.Take(1), nullptr);
    EXPECT_EQ(messages.Take(1), nullptr);
    EXPECT_EQ(messages.Count(), 0u);
    // The shared pointer taken earlier keeps its message alive after the queue has dropped it.
    EXPECT_EQ(held->data, Bytes{1}) << "a holder keeps its message";
}

// A peer that starts counting from 0 would take a first packet numbered 0 for a
// repeat; the first number is drawn again when the random source gives 0.
TEST(NetHandshake, FirstPacketNumbersAreNeverZero) {
    // Wraps the test random source so that its first three draws come out with their low 16 bits
    // cleared.
    const auto lowZerosFirst = [](std::uint32_t seed) {
        auto inner = TestRandom(seed);
        auto draws = std::make_shared<int>(0);
        // The session id, the request number and the first packet number end in 16 zero bits.
        return TRandom32([inner, draws] { return ++*draws <= 3 ? inner() & 0xFFFF0000u : inner(); });
    };
    // The pair is built by hand here, so each core gets the wrapped random source.
    TSimNetwork network(1);
    std::map<std::uint16_t, std::vector<std::uint16_t>> numbers; // data packets by sender port
    // The tap sees every datagram and files the numbers of Data packets by sender port, 5000 for A
    // and 6000 for B.
    network.SetTap([&](const TSimDatagram& d) {
        const TDatagramView view = ParseDatagram(d.data);
        if (view.Ok() && view.header.type == TPacketType::Data)
            numbers[d.from.port].push_back(view.header.number);
    });
    TTestLog logA, logB;
    const auto socketA = network.Open(Loopback(5000, 1));
    const auto socketB = network.Open(Loopback(6000, 2));
    TNetCore a(logA, lowZerosFirst(11), 0);
    TNetCore b(logB, lowZerosFirst(29), 0);
    a.AttachSocket(socketA.get());
    b.AttachSocket(socketB.get());
    const std::int32_t idB = b.Create(true);
    const std::int32_t idA = a.Create(false);
    a.Connect(idA, socketB->Address());
    std::vector<TNetEvent> eventsA, eventsB;
    std::int64_t now = 0;
    // Fifty passes are stepped by hand, each core getting the same time. A's connection is
    // complete by pass 10, when each side sends one message.
    for (int pass = 0; pass < 50; ++pass) {
        now += kNetPassMs;
        network.SetNow(now);
        a.Pass(now, eventsA);
        b.Pass(now, eventsB);
        if (pass == 10) {
            ASSERT_TRUE(a.Info(idA)->connected);
            a.Send(idA, Bytes{1}, 0);
            b.Send(idB, Bytes{2}, 0);
        }
    }
    // Each side sends exactly one data packet. A packet numbered 0 would be taken for a repeat, so
    // each number must be nonzero.
    ASSERT_EQ(numbers[5000].size(), 1u);
    ASSERT_EQ(numbers[6000].size(), 1u);
    EXPECT_NE(numbers[5000][0], 0);
    EXPECT_NE(numbers[6000][0], 0);
    const auto delivered = [](const std::vector<TNetEvent>& events) {
        return std::count_if(events.begin(), events.end(),
                             [](const TNetEvent& e) { return e.kind == TNetEventKind::UserMsg; });
    };
    // Each side must raise exactly one UserMsg event, so neither first packet was dropped as a
    // repeat.
    EXPECT_EQ(delivered(eventsA), 1);
    EXPECT_EQ(delivered(eventsB), 1);
}

} // namespace
} // namespace dm
