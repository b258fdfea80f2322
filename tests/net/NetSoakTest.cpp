// Soak: thousands of self-checking messages of 1 byte to 70 KB both ways over a
// link that loses, duplicates, reorders and truncates datagrams and changes
// their source port; every message arrives complete, in order and exactly once.
// And a link that goes dead is reported broken, once, within the designed limits.
#include "net/NetTestKit.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::PatternBytes;
using test::TSimPair;
using test::TSimPeer;

// Sizes from 1 byte to 70 KB, mostly small, as a game's traffic is.
std::size_t MessageSize(std::uint64_t seed, std::uint64_t index) {
    if (index == 0) return 1;
    if (index == 1) return 70000;
    const std::uint64_t r = PatternBytes(seed, index, 8)[0] | std::uint64_t{PatternBytes(seed, index, 8)[1]}
                                                                  << 8;
    const std::uint64_t kind = r % 100;
    if (kind < 70) return 1 + r % 200;
    if (kind < 95) return 200 + (r * 37) % 4800;
    return 5000 + (r * 7919) % 65001;
}

// One direction: sends a numbered stream and checks what the other side received.
struct TStream {
    TSimPeer& from;
    std::int32_t fromId;
    TSimPeer& to;
    std::uint64_t seed;
    std::uint64_t count;
    std::uint64_t sent = 0;
    std::size_t checked = 0; // messages received and found right
    std::size_t seen = 0;    // events of the receiver looked at
    std::uint64_t bytes = 0;

    // Keeps a few messages on their way, as a program does.
    void Feed() {
        while (sent < count && sent < checked + 8) {
            from.core.Send(fromId, PatternBytes(seed, sent, MessageSize(seed, sent)), 20);
            ++sent;
        }
    }
    // Checks new arrivals; false at the first one out of place.
    bool Check() {
        for (; seen < to.events.size(); ++seen) {
            const TNetEvent& event = to.events[seen];
            if (event.kind != TNetEventKind::UserMsg) continue;
            if (checked >= count) return false;
            if (event.message->data != PatternBytes(seed, checked, MessageSize(seed, checked))) return false;
            bytes += event.message->data.size();
            ++checked;
        }
        return true;
    }
    bool Done() const { return checked == count; }
};

TEST(NetSoak, EveryMessageArrivesOnceInOrderOverABadLink) {
    TSimPair pair(2024);
    ASSERT_TRUE(pair.Connect());
    TSimLinkProfile bad;
    bad.loss = 0.10;
    bad.duplicate = 0.05;
    bad.reorder = 0.10;
    bad.reorderMs = 40;
    bad.delayMs = 5;
    bad.jitterMs = 15;
    bad.truncate = 0.01;
    bad.portChange = 0.01;
    pair.network.SetProfile(bad);

    constexpr std::uint64_t kMessages = 2000;
    TStream ab{pair.a, pair.idA, pair.b, 11, kMessages};
    TStream ba{pair.b, pair.idB, pair.a, 22, kMessages};
    bool inOrder = true;
    const bool done = pair.RunUntil(
        [&] {
            inOrder = inOrder && ab.Check() && ba.Check();
            ab.Feed();
            ba.Feed();
            return !inOrder || (ab.Done() && ba.Done());
        },
        2000000);
    ASSERT_TRUE(inOrder) << "a message arrived out of place: " << ab.checked << " / " << ba.checked;
    ASSERT_TRUE(done) << "delivered " << ab.checked << " and " << ba.checked << " of " << kMessages;

    pair.Steps(500); // late duplicates must not show up as messages
    EXPECT_EQ(pair.b.Messages().size(), kMessages);
    EXPECT_EQ(pair.a.Messages().size(), kMessages);
    EXPECT_EQ(pair.a.CountEvents(TNetEventKind::ConnectionBroken) +
                  pair.b.CountEvents(TNetEventKind::ConnectionBroken),
              0u);
    EXPECT_TRUE(pair.a.Info(pair.idA).connected);
    EXPECT_TRUE(pair.b.Info(pair.idB).connected);
    EXPECT_GT(ab.bytes + ba.bytes, 5'000'000u);

    const auto& stats = pair.network.Stats();
    EXPECT_GT(stats.lost, 1000u);
    EXPECT_GT(stats.duplicated, 500u);
    EXPECT_GT(stats.reordered, 1000u);
    EXPECT_GT(stats.truncated, 50u);
    EXPECT_GT(stats.portChanged, 50u);
}

TEST(NetSoak, DeadLinkIsReportedBrokenOnceWithinTheLimits) {
    TSimPair pair(77);
    ASSERT_TRUE(pair.Connect());
    for (int i = 0; i < 20; ++i) {
        pair.a.core.Send(pair.idA, PatternBytes(1, i, 300), 0);
        pair.Steps(5);
    }
    ASSERT_TRUE(pair.RunUntil([&] { return pair.b.Messages().size() == 20; }, 1000));

    TSimLinkProfile dead;
    dead.loss = 1.0;
    pair.network.SetProfile(dead);
    const std::int64_t cut = pair.now;
    pair.a.core.Send(pair.idA, PatternBytes(1, 99, 300), 0); // A has data on its way, B is idle

    std::int64_t brokenA = -1;
    std::int64_t brokenB = -1;
    pair.RunUntil(
        [&] {
            if (brokenA < 0 && pair.a.CountEvents(TNetEventKind::ConnectionBroken) > 0) brokenA = pair.now;
            if (brokenB < 0 && pair.b.CountEvents(TNetEventKind::ConnectionBroken) > 0) brokenB = pair.now;
            return brokenA >= 0 && brokenB >= 0;
        },
        10000);
    ASSERT_GE(brokenA, 0);
    ASSERT_GE(brokenB, 0);
    // A: at most 10 sends or 30 s from its first send, whichever comes first.
    EXPECT_LE(brokenA - cut, kNetDeliveryLimitMs + kNetPassMs);
    // B: a keep-alive goes out within one scan cycle past 100 idle passes, then the same limit.
    EXPECT_LE(brokenB - cut, (kNetKeepAlivePasses + 256 + 2) * kNetPassMs + kNetDeliveryLimitMs);
    // Neither before ten sends had a fair chance (26.75 s at a round trip of 0.15 s or less).
    EXPECT_GE(brokenA - cut, 10000);
    EXPECT_EQ(pair.a.Info(pair.idA).state, TConnState::Broken);
    EXPECT_EQ(pair.b.Info(pair.idB).state, TConnState::Broken);

    pair.Steps(6000);
    EXPECT_EQ(pair.a.CountEvents(TNetEventKind::ConnectionBroken), 1u);
    EXPECT_EQ(pair.b.CountEvents(TNetEventKind::ConnectionBroken), 1u);
    EXPECT_EQ(pair.b.Messages().size(), 20u);
}

} // namespace
} // namespace dm
