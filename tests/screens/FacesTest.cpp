// The portrait set: shipped pictures, the stand-in for numbers without a picture,
// custom portraits stored and then shown (also for a number that showed the stand-in
// before), a stored file that does not decode, a full set, and where a portrait is drawn.
#include "screens/Faces.h"

#include "engine2/Engine2Support.h"
#include "engine2/Painter8.h"
#include "engine2/engineTools.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

class FacesSet : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
        const auto faces = test::TempDir() / "data" / "images" / "faces";
        test::WriteBytes(faces / "LanFace.tga", test::Fixture("rgb24.tga"));
        test::WriteBytes(faces / "Face1.tga", test::Fixture("rgb24_top.tga"));
        test::WriteBytes(faces / "Face2.tga", test::Fixture("rgb24.tga"));
        LoadFaces(classes.trueColor);
        standIn = FacePicture(0);
    }
    void TearDown() override { FreeFaces(); }

    test::TTextureEnv env;
    TFormatClasses classes = ChooseFormatClasses(env.device.Caps());
    TDxManagedTexture* standIn = nullptr;
};

TEST_F(FacesSet, ShippedNumbersHavePicturesOrTheStandIn) {
    ASSERT_NE(standIn, nullptr);
    EXPECT_NE(FacePicture(1), standIn);
    EXPECT_NE(FacePicture(2), standIn);
    EXPECT_NE(FacePicture(1), FacePicture(2));
    EXPECT_EQ(FacePicture(3), standIn) << "a shipped number whose picture is missing";
    EXPECT_EQ(FacePicture(40), standIn);
    EXPECT_EQ(FacePicture(-1), standIn);
    EXPECT_TRUE(FaceExists(37));
    EXPECT_FALSE(FaceExists(38));
    EXPECT_TRUE(AddFace(1));
    EXPECT_NE(FacePicture(1), standIn) << "adding a present number changes nothing";
}

TEST_F(FacesSet, AStoredPortraitIsShownFromThenOn) {
    const std::vector<std::uint8_t> photo = test::Fixture("photo.jpg");
    EXPECT_EQ(FacePicture(40), standIn);
    StoreFace(40, photo);
    EXPECT_EQ(test::ReadBytes(test::TempDir() / "user" / "Images" / "Faces" / "Face40.jpg"), photo);
    EXPECT_TRUE(FaceExists(40));
    ASSERT_NE(FacePicture(40), standIn);
    const TImageInfo info = ReadJpegInfo(photo);
    EXPECT_EQ(FacePicture(40)->width, info.width);

    // a number added before its file came shows the stand-in, then the stored picture
    EXPECT_TRUE(AddFace(41));
    EXPECT_EQ(FacePicture(41), standIn);
    StoreFace(41, photo);
    EXPECT_NE(FacePicture(41), standIn);

    // a file that does not decode is kept on disk but shows the stand-in
    StoreFace(42, std::vector<std::uint8_t>{0xFF, 0xD8, 1, 2, 3});
    EXPECT_TRUE(FaceExists(42));
    EXPECT_EQ(FacePicture(42), standIn);
}

TEST_F(FacesSet, AFullSetRefusesFurtherNumbers) {
    // the stand-in and the 37 shipped numbers are in; fill the rest
    for (std::int32_t number = 100; number < 100 + kMaxFaces - 38; ++number) ASSERT_TRUE(AddFace(number));
    EXPECT_FALSE(AddFace(9999));
    EXPECT_EQ(FacePicture(9999), standIn);
    EXPECT_TRUE(AddFace(100)) << "a present number is still there";
}

TEST_F(FacesSet, DrawingPutsOnePictureOnTheDevice) {
    TDXPainter8 painter(env.device, env.manager);
    const auto draws = [this] {
        int n = 0;
        for (const std::string& call : env.device.Calls()) n += call.starts_with("draw") ? 1 : 0;
        return n;
    };
    env.device.ClearCalls();
    DrawFace(painter, 48, 54, 1, 120, true);
    DrawFace(painter, 248, 54, 40, 60, false);
    EXPECT_EQ(draws(), 2);
    FreeFaces();
    env.device.ClearCalls();
    DrawFace(painter, 48, 54, 1, 120, false);
    EXPECT_EQ(draws(), 0) << "nothing to draw before the faces are loaded";
}

TEST(FacePlacement, OnlyAnUnmirroredPortraitAtItsOwnSizeIsDrawnOneToOne) {
    const struct {
        int size;
        bool mirrored;
        int width, height;
        TFacePlacement expected;
    } cases[] = {
        {120, false, 120, 120, {true, 48, 54, 168, 174}},
        {60, false, 120, 120, {false, 48, 54, 108, 114}},
        {120, true, 120, 120, {false, 168, 54, 48, 174}}, // mirrored: right edge first
        {60, true, 120, 120, {false, 108, 54, 48, 114}},
        {120, false, 96, 96, {false, 48, 54, 168, 174}}, // a custom portrait of another size
        {120, false, 120, 100, {false, 48, 54, 168, 174}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size << (c.mirrored ? " mirrored " : " ") << c.width << "x" << c.height);
        EXPECT_EQ(PlaceFace(48, 54, c.size, c.mirrored, c.width, c.height), c.expected);
    }
}

} // namespace
} // namespace dm
