// The card pictures, card parts and duel-screen pictures the build paints: every one
// loads through the game's own loaders in the pixel format class its screen asks for,
// at the size the card frame and the screen are cut for; no two pictures are near-duplicates; painting
// again gives the same bytes; and bad recipes are refused with the line at fault.
#include "ArtPainter.h"
#include "ArtRecipes.h"
#include "ArtStyles.h"
#include "duel/CardCatalogue.h"
#include "engine2/Engine2Support.h"
#include "engine2/engineTools.h"
#include "platform/Files.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace dm {
namespace {

using namespace dm::art;
using test::PixelAt;

// Builds the picture's game path from the card's catalogue name, keeping every character but '^'
// and space, so a name like "Orc Soldier" gives "images\cards\OrcSoldier"; no extension is added,
// and Thumbnail appends ".tga" itself.
std::string PictureName(CardId id) {
    std::string name = "images\\cards\\";
    for (const char c : CardInfo(id).name) {
        if (c != '^' && c != ' ') name += c;
    }
    return name;
}

// Every test here reads the pictures from the build's data folder, with the per-test temporary
// user folder as the user root.
class BuiltCardArt : public testing::Test {
protected:
    void SetUp() override { SetRoots({test::BuildPath("data"), test::TempDir() / "user"}); }
    test::TTextureEnv env;
    // Filled in at construction, before SetUp runs, from the capabilities of env's device; env is
    // declared first, so it already exists when this is computed.
    TFormatClasses classes = ChooseFormatClasses(env.device.Caps());
};

// Each card is loaded into a 256 x 256 atlas: creatures in the opaque true-colour class, spells in
// the class with alpha.
TEST_F(BuiltCardArt, EveryCardPictureLoadsInItsClassAndSize) {
    for (CardId id = 1; id <= kCardCount; ++id) {
        SCOPED_TRACE(PictureName(id));
        const bool creature = IsCreature(id);
        // PictureName is called again here rather than stored; it gives the same path each time,
        // so the trace and the load name the same file.
        TDxManagedTexture* image = LoadImageFromFile(PictureName(id), 256, 256,
                                                     creature ? classes.trueColor : classes.trueColorAlpha);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, creature ? kCreatureWidth : kSpellWidth);
        EXPECT_EQ(image->height, creature ? kCreatureHeight : kSpellHeight);
        // creatures fill their rectangle; spells are cut out, solid in the middle
        EXPECT_EQ(PixelAt(*image, 0, 0).a, creature ? 255 : 0);
        // The centre pixel must be solid for both kinds, which tells a cut-out spell from an empty
        // or fully clear picture.
        EXPECT_EQ(PixelAt(*image, image->width / 2, image->height / 2).a, 255);
        // Each picture is freed before the next card is loaded, so no more than one card picture
        // is held at a time.
        env.manager.FreeImage(image);
    }
}

TEST_F(BuiltCardArt, SharedPicturesLoadInTheirClassesAndSizes) {
    // One row per shared picture: the atlas size passed as both width and height (or -1), the
    // pixel format class as a pointer to a member of TFormatClasses (read at load time from the
    // device's classes), the expected size, and a pixel that must be clear.
    struct TPart {
        const char* name;
        int atlas; // -1: a texture of its own
        int TFormatClasses::*format;
        int width, height;
        std::array<int, 2> clear; // a pixel outside the shape, or {-1, -1} for opaque pictures
    };
    const TPart parts[] = {
        {"images\\cards\\ramka", 512, &TFormatClasses::trueColorAlpha, 90, 106, {45, 50}},
        {"images\\cards\\creatMask", 256, &TFormatClasses::trueColorAlphaLow, 85, 102, {0, 0}},
        {"images\\cards\\spellMask", 256, &TFormatClasses::trueColorAlphaLow, 85, 86, {1, 1}},
        {"images\\cards\\creatGlow", 512, &TFormatClasses::trueColorAlpha, 128, 128, {0, 0}},
        {"images\\cards\\spellGlow", 512, &TFormatClasses::trueColorAlpha, 128, 128, {0, 0}},
        {"images\\cards\\unknown", 512, &TFormatClasses::trueColor, 89, 98, {-1, -1}},
        {"images\\cards\\price", 512, &TFormatClasses::trueColorAlpha, 44, 22, {0, 0}},
        {"images\\cards\\premium", 512, &TFormatClasses::trueColorAlpha, 24, 24, {0, 0}},
        {"images\\combat\\twirl", 512, &TFormatClasses::trueColorAlpha, 128, 128, {4, 64}},
        {"images\\Combat\\panel", -1, &TFormatClasses::trueColorAlpha, 1024, 768, {600, 300}},
        {"images\\combat\\slot", 512, &TFormatClasses::trueColorAlpha, 91, 96, {0, 0}},
        {"images\\Combat\\hand", -1, &TFormatClasses::trueColorAlpha, 730, 100, {0, 0}},
        {"images\\combat\\AbilityUsed", 512, &TFormatClasses::trueColorAlpha, 85, 30, {0, 0}},
        {"images\\combat\\DefUseAbility", 512, &TFormatClasses::trueColorAlpha, 85, 30, {0, 0}},
        {"images\\combat\\UseAbility", 512, &TFormatClasses::trueColorAlpha, 85, 30, {0, 0}},
        {"images\\combat\\chat_add", 512, &TFormatClasses::trueColorAlpha, 20, 20, {19, 19}},
        {"images\\combat\\net_icon", 512, &TFormatClasses::trueColorAlpha, 32, 32, {0, 0}},
        {"images\\combat\\GoodEff", 512, &TFormatClasses::trueColorAlpha, 16, 16, {0, 0}},
        {"images\\combat\\BadEff", 512, &TFormatClasses::trueColorAlpha, 16, 16, {0, 0}},
        {"images\\cursors\\default", 512, &TFormatClasses::trueColorAlpha, 13, 21, {12, 0}},
        {"images\\cursors\\hand", 512, &TFormatClasses::trueColorAlpha, 16, 19, {0, 0}},
        {"images\\cursors\\resizeNS", 512, &TFormatClasses::trueColorAlpha, 9, 13, {0, 0}},
        {"images\\cursors\\resizeWE", 512, &TFormatClasses::trueColorAlpha, 13, 9, {0, 0}},
        {"images\\cursors\\resizeAll", 512, &TFormatClasses::trueColorAlpha, 15, 15, {0, 0}},
        {"images\\bgtextures\\abstract1", -1, &TFormatClasses::trueColorLow, 256, 256, {-1, -1}},
        {"images\\bgtextures\\abstract2", -1, &TFormatClasses::trueColorLow, 256, 256, {-1, -1}},
        {"images\\bgtextures\\vyreanmage", 512, &TFormatClasses::trueColorLow, 512, 512, {-1, -1}},
        {"images\\bgtextures\\bluewind", 512, &TFormatClasses::trueColorLow, 512, 512, {-1, -1}},
        {"images\\bgtextures\\light", 512, &TFormatClasses::trueColorAlpha, 256, 224, {0, 0}},
    };
    for (const TPart& part : parts) {
        SCOPED_TRACE(part.name);
        // classes.*part.format picks the class this device chose for the row's format, so the same
        // table serves any device.
        TDxManagedTexture* image = LoadImageFromFile(part.name, part.atlas, part.atlas, classes.*part.format);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, part.width);
        EXPECT_EQ(image->height, part.height);
        // Pictures with a clear pixel are checked for alpha 0 there; opaque pictures are instead
        // checked for full alpha at their top-left corner.
        if (part.clear[0] >= 0) {
            EXPECT_EQ(PixelAt(*image, part.clear[0], part.clear[1]).a, 0);
        } else {
            EXPECT_EQ(PixelAt(*image, 0, 0).a, 255);
        }
    }
    // the masks are the card's outline: solid where the card is
    EXPECT_EQ(
        PixelAt(*LoadImageFromFile("images\\cards\\creatMask", 256, 256, classes.trueColorAlphaLow), 42, 50)
            .a,
        255);
    // (42, 43) is near the middle of the 85 x 86 spell mask, as (42, 50) is for the 85 x 102
    // creature mask.
    EXPECT_EQ(
        PixelAt(*LoadImageFromFile("images\\cards\\spellMask", 256, 256, classes.trueColorAlphaLow), 42, 43)
            .a,
        255);
}

// A picture shrunk to 12 x 12 cells of average colour, spells laid on mid grey.
std::vector<double> Thumbnail(CardId id) {
    // Reads the built file's bytes directly and decodes them, rather than loading a texture, so
    // the comparison sees the file's own pixels.
    const std::vector<std::uint8_t> bytes = test::ReadBytes(*FindGameFile(PictureName(id) + ".tga"));
    const TBitmapImage image = DecodeImage(bytes);
    constexpr int kCells = 12;
    std::vector<double> cells(kCells * kCells * 3, 0.0);
    std::vector<int> counts(kCells * kCells, 0);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const TColor8 c = ReadPixel(image.Raw(), image.Raw().Row(y), x);
            // Maps a pixel to a row-major cell by scaling each coordinate to 0..11: in an 85-wide
            // picture, x = 84 gives 84 * 12 / 85 = 11, the last column, and x = 7 gives 84 / 85 =
            // 0.
            const int cell = (y * kCells / image.Height()) * kCells + x * kCells / image.Width();
            const double a = c.a / 255.0;
            // Blends each pixel over grey 128 by its alpha: a clear pixel counts as (128, 128,
            // 128) and a solid one as its own colour, so cut-out spells are compared by what shows
            // on a neutral ground.
            const double rgb[3] = {c.r * a + 128 * (1 - a), c.g * a + 128 * (1 - a), c.b * a + 128 * (1 - a)};
            for (int k = 0; k < 3; ++k) cells[cell * 3 + k] += rgb[k];
            ++counts[cell];
        }
    }
    // Each cell's three sums are divided by the number of pixels that fell in that cell, giving
    // average colours.
    for (int i = 0; i < kCells * kCells; ++i) {
        for (int k = 0; k < 3; ++k) cells[i * 3 + k] /= counts[i];
    }
    return cells;
}

// Compares every unordered pair of cards once (b starts after a), so n cards give n * (n - 1) / 2
// comparisons.
TEST_F(BuiltCardArt, NoTwoPicturesAreNearDuplicates) {
    // Mean difference per channel of the 12 x 12 thumbnails, 0..255. Pictures that
    // differ only by a tint shift or a moved cloud stay below this.
    constexpr double kNearDuplicate = 6.0;
    std::vector<std::vector<double>> thumbs;
    for (CardId id = 1; id <= kCardCount; ++id) thumbs.push_back(Thumbnail(id));
    for (std::size_t a = 0; a < thumbs.size(); ++a) {
        for (std::size_t b = a + 1; b < thumbs.size(); ++b) {
            double sum = 0;
            for (std::size_t i = 0; i < thumbs[a].size(); ++i) sum += std::abs(thumbs[a][i] - thumbs[b][i]);
            // The mean is taken over all 12 * 12 * 3 = 432 channel values of the thumbnail.
            const double mean = sum / static_cast<double>(thumbs[a].size());
            // Indices start at 0 and card ids at 1, so a + 1 and b + 1 name the cards compared.
            EXPECT_GT(mean, kNearDuplicate) << PictureName(static_cast<CardId>(a + 1)) << " and "
                                            << PictureName(static_cast<CardId>(b + 1));
        }
    }
}

// Runs the generator on the repository's recipe and style files into a fresh "again" folder, then
// compares every file it wrote byte for byte with the file at the same relative path under the
// build's data folder.
TEST(CardArtGenerator, PaintsTheSameBytesAgain) {
    const std::filesystem::path again = test::TempDir() / "again";
    const std::string command = test::BuildPath("bin/duelmoor-cardart").string() + " " +
                                test::SourcePath("data/art/cards.txt").string() + " " +
                                test::SourcePath("data/art/styles.txt").string() + " " + again.string();
    // A non-zero result from std::system fails the test before any comparison is made.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The count catches a run that writes nothing, which would otherwise pass with no comparisons
    // at all.
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(again)) {
        if (!entry.is_regular_file()) continue;
        // std::filesystem::relative turns again/x into x, which is then looked up under data.
        const auto built = test::BuildPath("data") / std::filesystem::relative(entry.path(), again);
        EXPECT_EQ(test::ReadBytes(entry.path()), test::ReadBytes(built)) << built;
        ++compared;
    }
    // the cards and their parts at least; the style pictures grow with the screens
    EXPECT_GE(compared, kCardCount + 9u);
}

TEST(CardArtRecipes, RefusesBadRecipesNamingTheLine) {
    // Each case gives the recipe text, whether the card is a creature, and the exact message
    // expected.
    struct TCase {
        const char* text;
        bool creature;
        const char* error;
    };
    const TCase cases[] = {
        {"# comment\nOrc Soldier orc", true, "line 2: expected \"CARD NAME: MOTIF ...\""},
        {": orc", true, "line 1: no card name"},
        {"Orc Soldier:", true, "line 1: no motif for \"Orc Soldier\""},
        {"Orc Soldier: orc\n\nOrc Soldier: ogre", true, "line 3: \"Orc Soldier\" has a recipe already"},
        {"Orc Soldier: orc gear=", true, "line 1: bad setting \"gear=\""},
        {"Orc Soldier: orc tint=red tint=blue", true, "line 1: \"tint\" set twice"},
        {"Orc Soldier: bolt", true, "\"bolt\" is not a creature's figure"},
        {"Fire Bolt: orc", false, "\"orc\" is not a spell's emblem"},
        {"Orc Soldier: orc gear=banjo", true, "bad value \"banjo\" for \"gear\""},
        {"Orc Soldier: orc colour=red", true, "unknown setting \"colour\""},
        {"Wild Ritual: ritual sign=ritual", false, "bad value \"ritual\" for \"sign\""},
        {"Wild Ritual: ritual points=12", false, "bad value \"12\" for \"points\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        try {
            // Parsing errors are thrown with the line number; a recipe that parses is then checked
            // against the card's kind by CheckRecipe, whose returned message has no line number;
            // only the last recipe's result is kept.
            for (const TArtRecipe& r : ReadArtRecipes(c.text)) error = CheckRecipe(r, c.creature);
        } catch (const TRecipeError& e) {
            // A thrown error replaces whatever the checks returned, so each case yields one
            // message.
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
    }
}

TEST(StyleRecipes, RefusesBadRecipesNamingTheLine) {
    struct TCase {
        const char* text;
        const char* error;
    };
    // Any style recipe that paints without throwing leaves error empty, so every case here must
    // throw exactly its text; the duplicate-name case is reported without a line.
    const TCase cases[] = {
        {"stylemain/a: knob size=20", "line 1: \"knob\" is not a kind of style picture"},
        {"\nstylemain/a: faces height=32", "line 2: no \"width\" for \"stylemain/a\""},
        {"stylemain/a: faces width=12x height=32", "line 1: bad value \"12x\" for \"width\""},
        {"stylemain/a: faces width=4 height=32", "line 1: bad value \"4\" for \"width\""},
        {"stylemain/a: faces width=64 height=32 depth=3", "line 1: unknown setting \"depth\""},
        {"stylemain/a: scrolltex width=16 height=60", "line 1: bad value \"60\" for \"height\""},
        {"stylemain/a: scrollcap width=16 end=left", "line 1: bad value \"left\" for \"end\""},
        {"styleMenu/a: menuplate width=220 height=44 place=top", "line 1: bad value \"top\" for \"place\""},
        {"windows/a: window width=200 height=100 text=10,10,20",
         "line 1: bad value \"10,10,20\" for \"text\""},
        {"windows/a: window width=200 height=100 text=10,10,,20",
         "line 1: bad value \"10,10,,20\" for \"text\""},
        {"windows/a: window width=200 height=100 text=10,10,20,20 well=190,10,20",
         "line 1: \"windows/a\" has a panel outside the window"},
        {"DeckEditor/a: wells width=200 height=100 areas=0,0,10,10,0,0,10,10,0,0,10,10,150,0,60,10",
         "line 1: \"DeckEditor/a\" has a well outside the picture"},
        {"DeckEditor/a: wells width=200 height=100 areas=0,0,10,10",
         "line 1: bad value \"0,0,10,10\" for \"areas\""},
        {"DeckEditor/a: strip width=384 height=56 lit=5", "line 1: bad value \"5\" for \"lit\""},
        {"stylemain/a: faces width=64 height=32\nstylemain/a_over: checkbox size=20",
         "\"stylemain/a_over\" is painted twice"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        try {
            // The painted pictures are discarded; only the exception matters.
            PaintStylePictures(ReadArtRecipes(c.text));
        } catch (const TRecipeError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace dm
