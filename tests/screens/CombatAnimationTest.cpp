// The combat screen's animations stepped on a virtual clock: the duel log paces a line
// through a pacer that looks at the animation at chosen steps, as the renderer would
// between steps; a card's flight, the hop, the particles of changes of life and what
// the step leaves behind. And the card words of the log under the mouse.
#include "screens/CombatAnimation.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace dm {
namespace {

// Time stands still until the log waits; at each looked-at step the test sees the
// animation as the renderer would.
class TVirtualClock : public IDuelClock, public IDuelPacer {
public:
    std::int64_t NowMs() override { return now; }
    void WaitUntil(std::int64_t deadlineMs) override {
        now = deadlineMs;
        if (look) look(static_cast<int>(deadlineMs - start));
    }
    std::int64_t now = 5000, start = 5000;
    std::function<void(int step)> look;
};

struct TSeen {
    int elapsed = 0;
    TCombatPoint flight;
    int hopOwn = 0, hopOther = 0;
    std::size_t particles = 0;
    int scroll = 0;
    bool handCovered = false;
};

class CombatAnimation : public testing::Test {
protected:
    TDuelLog Log() {
        TDuelLog::TLinks links;
        links.clock = &clock;
        links.pacer = &clock;
        links.particleSeed = 11;
        return TDuelLog(links);
    }
    TVirtualClock clock;
};

TEST_F(CombatAnimation, ALineMovesItsFlightsHopAndParticlesAndClearsThemAfterwards) {
    TDuelLog log = Log();
    std::map<int, TSeen> seen;
    clock.look = [&](int step) {
        if (step != 1 && step != 226 && step != 450) return;
        const TDuelAnimation& a = log.Animation();
        seen[step] = {a.elapsedMs,
                      a.Flights().empty() ? TCombatPoint{} : FlightPos(a.Flights()[0], a),
                      a.HopOffset(1, 4),
                      a.HopOffset(1, 3),
                      a.Particles().size(),
                      a.ScrollOffset(),
                      FlightCoversHand(a, 2, 3)};
    };
    // A creature flies from the third hand card of player 2 to his fifth slot; the
    // creature of player 1 in slot 4 fires its rule; player 1 loses 6, a creature gains 4.
    log.CardFlight({5, {TCardPlaceKind::Hand, 2, 3}, {TCardPlaceKind::Slot, 2, 5}});
    log.Highlight(1, 4);
    log.LifeChange(1, 0, -6, true);
    log.LifeChange(2, 2, 4, true);
    log.ShowMessage("Player summons Minotaur");

    const TCombatPoint from = HandCardPos(2, 3), to = SlotPos(2, 5);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].elapsed, 0);
    EXPECT_EQ(seen[1].flight, from);
    EXPECT_EQ(seen[1].hopOwn, 0);
    EXPECT_EQ(seen[1].scroll, kLogScrollPx);
    // Halfway: the card halfway along, the creature at the top of its hop toward the
    // middle (down for player 1), half the scroll done.
    EXPECT_EQ(seen[226].elapsed, 225);
    EXPECT_EQ(seen[226].flight, (TCombatPoint{(from.x + to.x) / 2, (from.y + to.y) / 2}));
    EXPECT_EQ(seen[226].hopOwn, kHopPx);
    EXPECT_EQ(seen[226].hopOther, 0);
    EXPECT_EQ(seen[226].scroll, kLogScrollPx - kLogScrollPx / 2);
    // 6 x 3 / 2 + 10 and 4 x 3 / 2 + 10 particles, for the whole line.
    for (const auto& [step, s] : seen) {
        EXPECT_EQ(s.particles, 19u + 16u) << step;
        EXPECT_TRUE(s.handCovered) << step;
    }
    EXPECT_LT(seen[450].hopOwn, seen[226].hopOwn);

    // The line is over: nothing of its step is left for the next.
    const TDuelAnimation& after = log.Animation();
    EXPECT_EQ(after.durationMs, 0);
    EXPECT_TRUE(after.Flights().empty());
    EXPECT_TRUE(after.Particles().empty());
    EXPECT_EQ(after.LifeFloat(1, 0), 0);
    EXPECT_FALSE(FlightCoversHand(after, 2, 3));
}

TEST(CombatAnimationData, LifeChangesParticlesAndHops) {
    TDuelAnimation a(3);
    a.durationMs = 450;
    a.elapsedMs = 0;
    // Changes add up per place; particles stop at 256; unshown changes throw none.
    a.LifeChange(2, 0, -3, true);
    a.LifeChange(2, 0, -4, false);
    EXPECT_EQ(a.LifeFloat(2, 0), -7);
    EXPECT_EQ(a.Particles().size(), 3u * 3 / 2 + 10);
    a.LifeChange(1, 6, 200, true);
    EXPECT_EQ(a.Particles().size(), kLifeParticles);
    EXPECT_EQ(a.LifeFloat(1, 6), 200);
    // Places outside the board change nothing.
    a.LifeChange(3, 0, -5, true);
    a.LifeChange(1, 7, -5, true);
    EXPECT_EQ(a.LifeFloat(3, 0), 0);
    // Particles start around their place and travel during the step.
    for (const TLifeParticle& p : a.Particles()) {
        const TCombatPoint anchor = LifeAnchor(p.player, p.slot);
        const TCombatPoint start = ParticlePos(p, a);
        ASSERT_LE(std::abs(start.x - anchor.x), kParticleScatterPx);
        ASSERT_LE(std::abs(start.y - anchor.y), kParticleScatterPx);
    }
    EXPECT_EQ(LifeAnchor(2, 0), (TCombatPoint{92, 244 * 2 - 105}));
    // Player 2's creature hops up, toward the middle of the board.
    a.Highlight(2, 1);
    a.elapsedMs = 225;
    EXPECT_EQ(a.HopOffset(2, 1), -kHopPx);
    EXPECT_EQ(a.HopOffset(1, 1), 0);
}

TEST(CombatAnimationPlaces, DrawPileAndSacrificeLieOffTheCanvas) {
    TLogAnimation half{450, 225};
    // Drawn cards come in from the right at the pile's height; sacrificed ones leave to the left.
    EXPECT_EQ(CardPlacePos({TCardPlaceKind::DrawPile, 1, 0}), (TCombatPoint{1025, 33}));
    EXPECT_EQ(CardPlacePos({TCardPlaceKind::DrawPile, 2, 0}), (TCombatPoint{1025, 470}));
    EXPECT_EQ(FlightPos({7, {TCardPlaceKind::Hand, 2, 1}, {TCardPlaceKind::Sacrifice, 2, 0}}, half),
              (TCombatPoint{(250 - 90) / 2, 470}));
    // Without a running animation a flight is at its end.
    EXPECT_EQ(FlightPos({7, {TCardPlaceKind::Slot, 1, 2}, {TCardPlaceKind::Hand, 1, 4}}, TLogAnimation{}),
              HandCardPos(1, 4));
}

TEST(CombatLogWords, TheWordUnderTheMouseNamesItsCard) {
    TDuelLog::TLinks links;
    links.width = [](std::string_view t) { return static_cast<int>(t.size()) * 10; };
    TDuelLog log(links);
    log.ShowMessage("Player summons ^Minotaur^ on the left");
    log.ShowMessage("^Cure^ heals");
    // Line 0 is one row up from the newest; its items: "Player summons", "Minotaur", "on the left".
    const TLogLine& older = log.Line(0);
    ASSERT_EQ(older.itemCount, 3u);
    const int olderTop = LogRowTop(1, 0), newestTop = LogRowTop(0, 0);
    struct Case {
        const char* what;
        int x, y, scroll;
        int hovered;
        CardId card;
    };
    const Case cases[] = {
        {"a card name inside a sentence", kLogLeft + older.items[1].x + 5, olderTop + 10, 0, 2, 5},
        {"a plain word", kLogLeft + 5, olderTop + 10, 0, 1, 0},
        {"the newest line's card name", kLogLeft + 5, newestTop + 10, 0, 100 + 1, 6},
        {"past the last word", kLogLeft + 390, newestTop + 10, 0, 0, 0},
        {"outside the log", kLogLeft + 5, 590, 0, 0, 0},
        {"scrolled back one line", kLogLeft + older.items[1].x + 5, newestTop + 10, 1, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int hovered = LogItemAt(log, c.scroll, c.x, c.y);
        EXPECT_EQ(hovered, c.hovered);
        EXPECT_EQ(LogItemCard(log, hovered), c.card);
    }
    EXPECT_EQ(LogItemCard(log, 3100 + 1), 0); // a line that is not there
}

} // namespace
} // namespace dm
