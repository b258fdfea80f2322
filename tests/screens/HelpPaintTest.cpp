// The help book painted by the painter on the OpenGL device under Mesa's software
// renderer, from the shipped pages and font: the contents with a link under the
// mouse, and the first pages of the Fire cards with their pictures, each compared
// with its reference picture. Cards are drawn here as their bare pictures.
#include "engine2/DirectText.h"
#include "engine2/Painter8.h"
#include "engine2/engineTools.h"
#include "platform/Files.h"
#include "platform/GLContext.h"
#include "platform/GoldenPictures.h"
#include "screens/Help.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>

namespace dm::test {
namespace {

constexpr int kWidth = 840, kHeight = 520;
constexpr int kBookX = 5, kBookY = 24; // the picture control's place in the window

class HelpPaint : public ::testing::Test {
protected:
    HelpPaint()
        : context(TGLContext::CreateHeadless(kWidth, kHeight)), device(*context), manager(device, 64ll << 20),
          painter(device, manager) {
        SetRoots({BuildPath("data"), TempDir() / "user"});
        SetTextureMan(&manager);
        const int soft = LoadSoftFontBytes(ReadBytes(BuildPath("data/fonts/vyrean16.fnt")), "vyrean16");
        font = painter.Fonts().PrepareFont(soft);
    }
    ~HelpPaint() override {
        for (auto& [id, image] : cards) manager.FreeImage(image);
        if (font != 0) painter.Fonts().FreeFontTexture(font);
        SetTextureMan(nullptr);
    }

    // The card's own picture, as the card painting starts it.
    void PaintCard(TDXPainter8& p, CardId id, int x, int y) {
        auto found = cards.find(id);
        if (found == cards.end()) {
            std::string name = "images\\cards\\";
            for (const char c : CardInfo(id).name)
                if (c != '^' && c != ' ') name += c;
            found = cards.emplace(id, LoadImageFromFile(name)).first;
        }
        p.DrawImage(x, y, *found->second, 0xFF808080);
    }

    TArgbPicture Draw(const THelpBook& book) {
        painter.BeginPaint(nullptr);
        painter.Clear(0xFFE8DCC0);
        PaintHelpBook(painter, book, kBookX, kBookY,
                      [this](TDXPainter8& p, CardId id, int x, int y) { PaintCard(p, id, x, y); });
        painter.EndPaint();
        return device.ReadTarget();
    }

    std::unique_ptr<TGLContext> context;
    TGLDevice device;
    TDxTextureMan manager;
    TDXPainter8 painter;
    int font = 0;
    std::map<CardId, TDxManagedTexture*> cards;
};

TEST_F(HelpPaint, ContentsAndCardPages) {
    ASSERT_EQ(font, kHelpMainFont);
    THelpBook book(GameHelpServices(painter));
    ASSERT_TRUE(book.Open(kHelpIndexFile));
    // The mouse over the first link of the contents draws that link hot.
    const THelpInfo& doc = book.Document();
    const auto hot = [&] {
        for (const THelpString& line : doc.lines)
            for (const THelpWord& word : line.words)
                if (line.page == 1 && word.link != 0)
                    return book.MouseMoved(107 + line.leftIndent + word.xStart + 2, 30 + line.y + 5);
        return false;
    };
    ASSERT_TRUE(hot());
    EXPECT_EQ(CompareWithGolden("help_contents", Draw(book)), "");

    ASSERT_TRUE(book.LoadHelpFile("help\\cards\\Fire.hlp"));
    EXPECT_GT(book.Document().pages, 2);
    EXPECT_EQ(CompareWithGolden("help_fire_cards", Draw(book)), "");
}

} // namespace
} // namespace dm::test
