// What the card-painting tests share: a painter over a given render device with
// the game's six fonts and every card picture loaded from the build's data root.
#pragma once

#include "engine2/DirectText.h"
#include "engine2/DxImages8.h"
#include "engine2/Painter8.h"
#include "platform/Files.h"
#include "screens/CardPaint.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm::test {

// The painter, the texture manager it draws from and the card painter, with the
// pictures and fonts loaded; the texture manager is the process-wide one meanwhile.
class TCardBench {
public:
    explicit TCardBench(TRenderDevice& device)
        : manager(device, 256ll << 20), painter(device, manager),
          cards(painter, ChooseFormatClasses(device.Caps())) {
        SetRoots({BuildPath("data"), Roots().user});
        SetTextureMan(&manager);
        UnloadSoftFonts();
        EXPECT_EQ(LoadGameFonts(painter.Fonts()), 6);
        cards.LoadCardPictures([this] { ++loadingSteps; });
    }
    ~TCardBench() { SetTextureMan(nullptr); }

    TDxTextureMan manager;
    TDXPainter8 painter;
    TCardPainter cards;
    int loadingSteps = 0;
};

// The first creature and the first spell of the catalogue.
inline CardId FirstCard(bool creature) {
    for (CardId id = 1; id <= kCardCount; ++id)
        if (IsCreature(id) == creature) return id;
    return 0;
}

} // namespace dm::test
