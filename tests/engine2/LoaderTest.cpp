// Loading pictures into the texture manager (file search, formats, flags, names,
// failures), cutting parts and tiles, saving JPEGs, and the image manager.
#include "Engine2Support.h"
#include "engine2/ImageCodecs.h"
#include "engine2/ImageMan.h"
#include "engine2/engineTools.h"
#include "platform/Files.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace dm {
namespace {

using test::ErrorOf;
using test::Fixture;
using test::TTextureEnv;

// Locks the requested mip level, reads one pixel as ARGB through the locked raw view and unlocks
// again; GetRawImage is read only between Lock and Unlock.
std::uint32_t PixelOf(TDxManagedTexture& image, int x, int y, int level = 0) {
    image.Lock(level);
    const TRawImage raw = image.GetRawImage();
    const std::uint32_t argb = PackArgb(ReadPixel(raw, raw.Row(y), x));
    image.Unlock();
    return argb;
}

// Each test writes its pictures under a temporary data folder, and the loader searches that folder
// through the roots set in SetUp.
class Loader : public testing::Test {
protected:
    void SetUp() override {
        data = test::TempDir() / "data";
        // The data root is listed first and a separate user root second; the SaveJPEG test later
        // reads its output back through UserPath.
        SetRoots({data, test::TempDir() / "user"});
    }
    void Put(std::string_view path, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories((data / path).parent_path());
        test::WriteBytes(data / path, bytes);
    }
    // A width x height ARGB TGA whose pixel (x, y) is 0xFF000000 + x * 256 + y.
    void PutPattern(std::string_view path, int width, int height) {
        // Encodes position into colour so copied parts and tiles can be checked: pixel (3, 2)
        // becomes 0xFF000302 and (9, 6) becomes 0xFF000906.
        TBitmapImage image(width, height, pfARGB);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                WritePixel(pfARGB, image.Raw().Row(y), x, UnpackArgb(0xFF000000u + x * 256 + y));
        }
        Put(path, EncodeTga32(image.Raw(), false));
    }

    std::filesystem::path data;
    TTextureEnv env;
};

TEST_F(Loader, NamesWithoutExtensionTryDdsTgaJpgTxtInThatOrder) {
    Put("pics/both.tga", Fixture("rgb24.tga"));
    Put("pics/both.jpg", Fixture("photo.jpg"));
    Put("pics/all.jpg", Fixture("photo.jpg"));
    Put("pics/all.dds", Fixture("dxt1.dds"));
    Put("pics/all.tga", Fixture("rgb24.tga"));
    Put("pics/text.txt", Fixture("plain.txt"));
    // An explicit extension is returned as given; a bare name gets the first existing extension in
    // dds, tga, jpg, txt order, and the result keeps the caller's spelling and case ("PICS\\All"
    // gives "PICS\\All.dds").
    EXPECT_EQ(FindImageFile("pics\\both"), "pics\\both.tga");
    EXPECT_EQ(FindImageFile("PICS\\All"), "PICS\\All.dds");
    EXPECT_EQ(FindImageFile("pics\\text"), "pics\\text.txt");
    EXPECT_EQ(FindImageFile("pics\\both.jpg"), "pics\\both.jpg");
    EXPECT_EQ(FindImageFile("pics\\none"), std::nullopt);

    TDxManagedTexture* both = LoadImageFromFile("pics\\both");
    EXPECT_EQ(both->pixelFormat, pfRGB);
    EXPECT_EQ(both->width, 4);
    EXPECT_EQ(PixelOf(*both, 3, 2), 0xFF123456u);
    EXPECT_EQ(LoadImageFromFile("pics\\all")->pixelFormat, pfDXT1);
    // Load errors are reported as "<name> - Loading failed: <reason>", with the name as passed in.
    EXPECT_EQ(ErrorOf([] { LoadImageFromFile("pics\\none"); }),
              "pics\\none - Loading failed: pics\\none not found");
}

TEST_F(Loader, RefusesWithoutATextureManager) {
    // With no texture manager set, loading throws instead of creating anything.
    SetTextureMan(nullptr);
    EXPECT_EQ(ErrorOf([] { LoadImageFromFile("any"); }),
              "any - Loading failed: texture manager doesn't exist!");
}

TEST_F(Loader, JpegWithRawAlphaLoadsAsArgb) {
    Put("faces/masked.jpg", Fixture("masked.jpg"));
    Put("faces/masked.raw", Fixture("masked.raw"));
    Put("faces/photo.jpg", Fixture("photo.jpg"));
    // A JPEG with a .raw file of the same base name loads as ARGB, its alpha coming from that file
    // (255, 132 and 0 down column 1); a JPEG without one stays RGB.
    TDxManagedTexture* masked = LoadImageFromFile("faces\\masked");
    EXPECT_EQ(masked->pixelFormat, pfARGB);
    EXPECT_EQ(PixelOf(*masked, 1, 1) >> 24, 255u);
    EXPECT_EQ(PixelOf(*masked, 1, 6) >> 24, 132u);
    EXPECT_EQ(PixelOf(*masked, 1, 15) >> 24, 0u);
    EXPECT_EQ(LoadImageFromFile("faces\\photo")->pixelFormat, pfRGB);
}

TEST_F(Loader, RequestedFormatsFallBackToSupportedOnes) {
    TDeviceCaps caps = env.device.Caps();
    caps.textureFormats.reset(pf555);
    caps.textureFormats.reset(pfDXT1);
    env.device.SetCaps(caps);
    // RefreshFormats is needed so the manager picks up the reduced device caps before loading.
    env.manager.RefreshFormats();
    Put("a.tga", Fixture("argb32.tga"));
    Put("b.dds", Fixture("dxt1.dds"));
    // A request for 555, now unsupported, falls back to 565.
    EXPECT_EQ(LoadImageFromFile("a", 512, 512, pf555)->pixelFormat, pf565);
    TDxManagedTexture* decoded = LoadImageFromFile("b");
    EXPECT_EQ(decoded->pixelFormat, pf565) << "DXT is decoded in software when the device lacks it";
    // 0xFC is the full 6-bit green of 565 widened by a 2-bit shift, so the DXT1 block was decoded
    // in software and stored as 565.
    EXPECT_EQ(PixelOf(*decoded, 5, 0), 0xFF00FC00u);
    TDxManagedTexture* palette = LoadImageFromFile("a", 512, 512, pf8Bit);
    // An 8-bit palette request gives ARGB, since conversion into a palette format is refused.
    EXPECT_EQ(palette->pixelFormat, pfARGB);
}

TEST_F(Loader, AtlasSizesChooseOwnTexturesPowersOfTwoAndMipChains) {
    Put("p.tga", Fixture("argb32.tga"));
    Put("m.dds", Fixture("dxt3.dds"));
    // A positive size places the picture in a shared atlas of that size, so tcOwnTexture stays
    // clear.
    TDxManagedTexture* shared = LoadImageFromFile("p", 128, 128);
    EXPECT_EQ(shared->caps & tcOwnTexture, 0u);
    EXPECT_EQ(shared->AtlasWidth(), 128);
    // -1 gives the picture its own texture at its own size, -2 rounds to a power of two (a 4x4
    // picture stays 4x4) and -3 adds a mip chain, three levels for 4x4 (4, 2, 1).
    TDxManagedTexture* own = LoadImageFromFile("p", -1, -1);
    EXPECT_NE(own->caps & tcOwnTexture, 0u);
    EXPECT_EQ(own->width, 4);
    TDxManagedTexture* pow2 = LoadImageFromFile("p", -2, -2);
    EXPECT_EQ(pow2->width, 4);
    EXPECT_EQ(pow2->height, 4);
    EXPECT_EQ(PixelOf(*pow2, 3, 2), 0xFF123456u);
    EXPECT_EQ(LoadImageFromFile("p", -3, -3)->mipLevels, 3);
    // The fifth argument marks the texture tcNeverResident.
    TDxManagedTexture* tiles = LoadImageFromFile("p", 512, 512, 0, true);
    EXPECT_NE(tiles->caps & tcNeverResident, 0u);

    TDxManagedTexture* mips = LoadImageFromFile("m");
    EXPECT_EQ(mips->mipLevels, 3) << "a DDS with mip levels gets a full chain";
    mips->Lock(1);
    const TRawImage level1 = mips->GetRawImage();
    // Byte 8 of the first row of level 1 must match the file, showing that stored mip levels are
    // copied rather than regenerated.
    EXPECT_EQ(level1.Row(0)[8], 0x1F) << "the second level is copied from the file";
    mips->Unlock();
}

TEST_F(Loader, ImageNamesComeFromThePathAfterItsFirstFolder) {
    Put("images/Combat/panel.tga", Fixture("rgb24.tga"));
    // The first folder is dropped and names hold at most 15 characters: "Combat\\panel.tga" is 16,
    // so the final "a" is lost.
    EXPECT_EQ(LoadImageFromFile("images\\Combat\\panel")->name, "Combat\\panel.tg");
    Put("x.tga", Fixture("rgb24.tga"));
    EXPECT_EQ(LoadImageFromFile("x")->name, "x.tga");
}

TEST_F(Loader, AFailedLoadLeavesNothingBehind) {
    std::vector<std::uint8_t> cut = Fixture("argb32.tga");
    cut.resize(40);
    Put("cut.tga", cut);
    // A 40-byte TGA fails as truncated, and the image count stays 0, so a failed load registers no
    // image.
    EXPECT_EQ(ErrorOf([] { LoadImageFromFile("cut"); }), "cut - Loading failed: TGA file is truncated");
    EXPECT_EQ(env.manager.ImageCount(), 0u);
    Put("bad.txt", {'1', '2', ' ', '3', '\n'});
    EXPECT_EQ(ErrorOf([] { LoadImageFromFile("bad"); }),
              "bad - Loading failed: TXT: invalid image description");
    Put("odd.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 1, 2});
    // Only the first 30 characters, up to "JPEG", are compared, so the decoder's own wording after
    // that may vary.
    EXPECT_EQ(ErrorOf([] { LoadImageFromFile("odd.jpg"); }).substr(0, 30), "odd.jpg - Loading failed: JPEG");
    EXPECT_EQ(env.manager.ImageCount(), 0u);
}

TEST_F(Loader, CopyImagePartTakesARectangleOfTheSameFormat) {
    PutPattern("pattern.tga", 10, 7);
    TDxManagedTexture* source = LoadImageFromFile("pattern");
    // Copies a 4x5 rectangle at (3, 2), so part pixel (0, 0) is source (3, 2) = 0xFF000302 and
    // part (3, 4) is source (6, 6) = 0xFF000606.
    TDxManagedTexture* part = CopyImagePart(source, 3, 2, 4, 5, -1, -1);
    EXPECT_EQ(part->name, "p_pattern.tga");
    EXPECT_EQ(part->pixelFormat, source->pixelFormat);
    EXPECT_NE(part->caps & tcOwnTexture, 0u);
    EXPECT_EQ(PixelOf(*part, 0, 0), 0xFF000302u);
    EXPECT_EQ(PixelOf(*part, 3, 4), 0xFF000606u);
    // x 8 plus width 3 reaches 11, past the 10-pixel width; a negative x is rejected the same way.
    EXPECT_EQ(ErrorOf([&] { CopyImagePart(source, 8, 0, 3, 1, -1, -1); }),
              "CopyImagePart: part outside the image");
    EXPECT_EQ(ErrorOf([&] { CopyImagePart(source, -1, 0, 3, 1, -1, -1); }),
              "CopyImagePart: part outside the image");
}

TEST_F(Loader, LargeImagesAreCutIntoTiles) {
    PutPattern("backgrounds/MainMenuBackground.tga", 10, 7);
    const std::size_t before = env.manager.ImageCount();
    {
        // With 4-pixel tiles the 10x7 picture gives 3 columns (4, 4, 2) and 2 rows (4, 3); the 0.5
        // is the share of tiles made resident at once.
        TLargeImage large("backgrounds\\MainMenuBackground", 0.5, 64, 64, 4, 0);
        EXPECT_EQ(large.Columns(), 3);
        EXPECT_EQ(large.Rows(), 2);
        // Six tiles are added and the source picture is released, so the count grows by exactly
        // six.
        EXPECT_EQ(env.manager.ImageCount(), before + 6) << "the loaded picture is freed";
        // Tile names are the column and row digits, an underscore and the last 12 characters of
        // "MainMenuBackground", keeping the 15-character limit.
        EXPECT_EQ(large.Tile(0, 0)->name, "00_nuBackground");
        EXPECT_EQ(large.Tile(2, 1)->name, "21_nuBackground");
        EXPECT_NE(large.Tile(1, 0)->caps & tcOwnTexture, 0u) << "full tiles own their texture";
        EXPECT_EQ(large.Tile(2, 0)->caps & tcOwnTexture, 0u) << "edge tiles share atlases";
        EXPECT_EQ(large.Tile(2, 1)->width, 2);
        EXPECT_EQ(large.Tile(2, 1)->height, 3);
        // Tile (2, 1) starts at (8, 4), so its pixel (1, 2) is source (9, 6).
        EXPECT_EQ(PixelOf(*large.Tile(2, 1), 1, 2), 0xFF000906u);
        // round(6 * 0.5) = 3 tiles, column by column.
        EXPECT_TRUE(large.Tile(0, 0)->Resident());
        EXPECT_TRUE(large.Tile(0, 1)->Resident());
        EXPECT_TRUE(large.Tile(1, 0)->Resident());
        EXPECT_FALSE(large.Tile(1, 1)->Resident());
        large.Precache(1.0);
        EXPECT_TRUE(large.Tile(2, 1)->Resident());

        test::TRecordingCanvas canvas(env.manager);
        large.Draw(canvas, 100, 50, 0xFF808080);
        ASSERT_EQ(canvas.calls.size(), 6u);
        EXPECT_EQ(canvas.calls[0], "image 00_nuBackground 100,50");
        // Each tile is drawn at the origin plus its offset: tile (2, 1) at 100 + 8, 50 + 4.
        EXPECT_EQ(canvas.calls[5], "image 21_nuBackground 108,54");
    }
    // Leaving the scope destroys the large image, and its tiles are freed with it.
    EXPECT_EQ(env.manager.ImageCount(), before);

    PutPattern("wide.tga", 68, 4);
    // A 68-pixel width over the 64 given throws, and the count shows nothing is left behind.
    EXPECT_EQ(ErrorOf([] { TLargeImage("wide", 0, 64, 64, 4, 0); }), "TLargeImage: picture too large - wide");
    EXPECT_EQ(env.manager.ImageCount(), before);
}

TEST_F(Loader, SaveJpegWritesIntoTheUserFolder) {
    TBitmapImage shot(8, 4, pfXRGB);
    // The relative path is resolved under the user root, and XRGB is accepted for saving.
    SaveJPEG(shot.Raw(), "screenshots\\scr01.jpg", 95);
    const auto bytes = test::ReadBytes(UserPath("screenshots\\scr01.jpg"));
    EXPECT_EQ(ReadJpegInfo(bytes).width, 8);
    TBitmapImage wrong(8, 4, pf4444);
    EXPECT_EQ(ErrorOf([&] { SaveJPEG(wrong.Raw(), "x.jpg", 95); }), "Can't save JPEG: wrong pixel format!");
}

TEST(ImageManTest, DrawersAreChosenByTheirSharedNameComponents) {
    TImageMan images;
    std::vector<std::string> log;
    // Builds a load and draw callback pair that log each call with the given tag, so the test can
    // see which drawer handled which image.
    const auto drawer = [&](std::string tag) {
        return std::make_pair(
            [&log, tag](int mode, TImgDescriptor& d) {
                log.push_back(tag + " load " + std::to_string(mode) + " " + d.subName);
            },
            [&log, tag](const TImgDescriptor& d, int x, int y, int a, int b, int f1, int f2,
                        std::uint32_t colour) {
                log.push_back(tag + " draw " + d.subName + " " + std::to_string(x) + "," + std::to_string(y) +
                              " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(f1) +
                              " " + std::to_string(f2) + " " + std::to_string(colour));
            });
    };
    EXPECT_EQ(ErrorOf([&] { images.GetImageHandle("MainMenu\\Background"); }),
              "ImageMan: no drawer for image MainMenu\\Background");
    auto [menuLoad, menuDraw] = drawer("menu");
    images.RegisterDrawer("MainMenu", menuLoad, menuDraw);
    auto [buttonLoad, buttonDraw] = drawer("buttons");
    images.RegisterDrawer("mainmenu\\buttons", buttonLoad, buttonDraw);
    auto [otherLoad, otherDraw] = drawer("other");
    // Name matching ignores case, and the drawer with the longest matching prefix wins:
    // "MainMenu\\Buttons\\Start" goes to the buttons drawer, while an equal match keeps the drawer
    // registered first.
    images.RegisterDrawer("MainMenu", otherLoad, otherDraw); // a later drawer loses ties

    const int background = images.GetImageHandle("MainMenu\\Background");
    // Handles are given out in order from 1; load runs once per new name, with mode 0 and the last
    // name component in upper case as subName.
    EXPECT_EQ(background, 1);
    EXPECT_EQ(images.GetImageHandle("MAINMENU\\BACKGROUND"), 1) << "a known name keeps its handle";
    const int button = images.GetImageHandle("MainMenu\\Buttons\\Start");
    EXPECT_EQ(button, 2);
    images.DrawImageHandle(button, 10, 20, 1, 2, 3, 4, 5);
    // 4096 is still a valid handle that nothing uses, so it draws nothing; 0 and 4097 lie outside
    // the range and throw.
    images.DrawImageHandle(4096, 0, 0, 0, 0, 0, 0, 0); // unused: nothing happens
    const std::vector<std::string> expected = {"menu load 0 BACKGROUND", "buttons load 0 START",
                                               "buttons draw START 10,20 1 2 3 4 5"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(images.Descriptor(1)->name, "MainMenu\\Background");
    EXPECT_EQ(ErrorOf([&] { images.DrawImageHandle(0, 0, 0, 0, 0, 0, 0, 0); }),
              "ImageMan: invalid image handle 0");
    EXPECT_EQ(ErrorOf([&] { images.DrawImageHandle(4097, 0, 0, 0, 0, 0, 0, 0); }),
              "ImageMan: invalid image handle 4097");
}

TEST(ImageManTest, AnImageIsPublishedOnlyOnceItsLoadHasRun) {
    TImageMan images;
    std::promise<void> loadStarted;
    std::promise<void> finishLoad;
    const std::shared_future<void> finish = finishLoad.get_future().share();
    images.RegisterDrawer(
        "Slow",
        [&](int, TImgDescriptor& d) {
            if (d.subName == "PIC") {
                // Signals the main thread that the load for "PIC" has begun, then holds it open
                // until finishLoad is set.
                loadStarted.set_value();
                finish.wait();
            }
            d.data = std::make_shared<int>(7);
        },
        nullptr);
    images.RegisterDrawer(
        "Broken", [](int, TImgDescriptor&) { throw EError("no such picture"); }, nullptr);

    std::thread loader([&] { EXPECT_EQ(images.GetImageHandle("Slow\\Pic"), 1); });
    loadStarted.get_future().wait();
    // While the load runs, the handle's descriptor is not yet visible.
    EXPECT_EQ(images.Descriptor(1), nullptr) << "not visible while its load runs";
    // The same name in another case must wait for the load in progress and then get the same
    // handle.
    auto other = std::async(std::launch::async, [&] { return images.GetImageHandle("slow\\pic"); });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "another thread waits for the load instead of taking a half-made image";
    finishLoad.set_value();
    loader.join();
    EXPECT_EQ(other.get(), 1);
    ASSERT_NE(images.Descriptor(1), nullptr);
    // The data set by the load callback is what the published descriptor holds.
    EXPECT_EQ(*std::static_pointer_cast<int>(images.Descriptor(1)->data), 7);

    EXPECT_EQ(ErrorOf([&] { images.GetImageHandle("Broken\\A"); }), "no such picture");
    // The exception from load reaches the caller, no descriptor is left, and a repeat attempt
    // calls load again.
    EXPECT_EQ(images.Descriptor(2), nullptr) << "a failed load leaves no image";
    EXPECT_EQ(ErrorOf([&] { images.GetImageHandle("Broken\\A"); }), "no such picture")
        << "and is tried again";
    // The failed name used no handle, so the next new name still gets 2.
    EXPECT_EQ(images.GetImageHandle("Slow\\Other"), 2);
}

TEST(ImageManTest, HandlesRunOutAfter4096) {
    TImageMan images;
    int loads = 0;
    images.RegisterDrawer(
        "INLINE", [&](int, TImgDescriptor&) { ++loads; }, nullptr);
    // Every handle from 1 to kMaxImageHandles is handed out, each new name loaded exactly once.
    for (int i = 1; i <= kMaxImageHandles; ++i)
        EXPECT_EQ(images.GetImageHandle("inline\\" + std::to_string(i)), i);
    EXPECT_EQ(loads, kMaxImageHandles);
    EXPECT_EQ(images.GetImageHandle("inline\\7"), 7);
    // Known names still resolve after the table is full; only a new name fails.
    EXPECT_EQ(ErrorOf([&] { images.GetImageHandle("inline\\x"); }), "ImageMan: out of handles!");
}

} // namespace
} // namespace dm
