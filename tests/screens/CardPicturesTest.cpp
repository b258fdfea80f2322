// Painted cards on the OpenGL device under Mesa's software renderer, compared with
// reference pictures: glows full and half-way, numbers, price labels, the mark, the
// mask, the card back, and the swirl half a turn on.
#include "CardPaintSupport.h"
#include "platform/Clock.h"
#include "platform/GLDevice.h"
#include "platform/GoldenPictures.h"

#include <functional>

namespace dm::test {
namespace {

constexpr int kWidth = 540, kHeight = 320;

// The n-th creature or spell of the catalogue.
CardId NthCard(bool creature, int n) {
    for (CardId id = 1; id <= kCardCount; ++id)
        if (IsCreature(id) == creature && n-- == 0) return id;
    return 0;
}

class CardPicturesTest : public ::testing::Test {
protected:
    // Paints `frames` frames (the glows step once per frame) and reads the last back.
    TArgbPicture Frames(int frames, const std::function<void(int frame)>& scene) {
        for (int frame = 0; frame < frames; ++frame) {
            painter.BeginPaint(nullptr);
            painter.Clear(0xFF1C2230);
            scene(frame);
            painter.EndPaint();
            clock.Advance(16);
        }
        return Crop(device.ReadTarget(), 0, 0, kWidth, kHeight);
    }

    std::unique_ptr<TGLContext> context = TGLContext::CreateHeadless(640, 480);
    TGLDevice device{*context};
    TCardBench bench{device};
    TDXPainter8& painter = bench.painter;
    TCardPainter& cards = bench.cards;
    TManualClock clock{1000};
};

TEST_F(CardPicturesTest, CardsOfEveryKind) {
    const CardId strong = NthCard(true, 20), small = NthCard(true, 3), wounded = NthCard(true, 60);
    const CardId spell = NthCard(false, 10), other = NthCard(false, 40);
    cards.SetBackSideColor(0xFF7090B0);
    const TArgbPicture picture = Frames(12, [&](int frame) {
        cards.PaintCard(strong, 30, 40, -1, 0, 255, 1, 12, 7, 9); // full glow after 12 frames
        cards.PaintCard(small, 160, 40, -1, 0, 255, frame >= 6 ? 1 : 0, 9, -1, 1); // half-way
        cards.PaintCard(spell, 290, 40, 0, 0, 255, 16, 0, 0, 4);
        cards.PaintCard(0, 420, 40, -1, 0, 255, 0, 0, 0, 0);
        cards.PaintCard(wounded, 30, 195, 35, -2, 255, 2, 10, 3, 12);
        cards.PaintCard(small, 160, 195, 120, 3, 255, 0, 2, 4, 6);
        cards.PaintCard(other, 290, 195, -1, 0, 160, 0, 0, 0, 11);
        cards.PaintCard(spell, 420, 195, 250, 0, 255, 1 | 2, 0, 0, 4);
    });
    EXPECT_EQ(CompareWithGolden("cards_painted", picture), "");
}

TEST_F(CardPicturesTest, SwirlHalfATurnOn) {
    const CardId id = NthCard(true, 20);
    // The light's angle is (ticks + x + y) / 300: half a turn at about 942.
    clock.Set(942 - 30 - 40);
    const TArgbPicture picture = Frames(1, [&](int) {
        cards.PaintCard(id, 30, 40, -1, 0, 255, 0, 12, 7, 9);
        cards.PaintCard(id, 160, 40, -1, 0, 255, 0, 12, 7, 9);
        painter.SetMode(2);
        cards.PrepareSwirl();
        cards.PaintSwirl(30, 40, true);
        cards.PaintSwirl(160, 40, false);
        painter.Restore();
        painter.SetMode(1);
    });
    EXPECT_EQ(CompareWithGolden("cards_swirl", Crop(picture, 0, 0, 280, 170)), "");
}

} // namespace
} // namespace dm::test
