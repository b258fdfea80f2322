// The texture manager on the recording device: atlas packing and merging,
// eviction under the budget, restoring after device loss, render targets,
// locking, the format choice and classes, the budget, and the dump.
#include "Engine2Support.h"
#include "engine2/DxImages8.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::ErrorOf;
using test::TTextureEnv;

// Tests TDxTextureMan against the recording device and a manual clock. The checks cover atlas
// placement and free-rectangle merging, least-recently-used eviction under a byte budget,
// restoring after ReleaseAll, render targets, locking, palette slots, dump files, format fallback
// and budget sizing. SetUp points the data and user roots at temporary folders, so dumps such as
// texman1.txt land in a fresh user folder. Draw advances the clock 10 ms before each MakeOnline,
// so every image gets a distinct use time and eviction order follows the order of the draws.
constexpr std::int64_t kMiB = 1 << 20;

class TextureMan : public testing::Test {
protected:
    void SetUp() override { SetRoots({test::TempDir() / "data", test::TempDir() / "user"}); }

    // Makes an image online 10 ms after the last one, as a draw of the next frame would.
    void Draw(TDxManagedTexture* image) {
        // The advance gives this use a later stamp than any earlier one, which the
        // least-recently-used order depends on.
        clock.Advance(10);
        env.manager.MakeOnline(image);
    }
    // A resident ARGB image in an atlas.
    TDxManagedTexture* Online(int w, int h, int atlas = 512, std::string_view name = "img") {
        TDxManagedTexture* image = env.manager.AllocImage(w, h, name, 0, pfARGB, atlas, atlas);
        Draw(image);
        return image;
    }
    // A resident 512 x 512 ARGB image owning its texture (1 MiB).
    TDxManagedTexture* OwnOnline(std::string_view name) {
        // 512 * 512 * 4 bytes is exactly 1 MiB, which is what keeps the budget arithmetic in the
        // eviction tests whole.
        TDxManagedTexture* image = env.manager.AllocImage(512, 512, name, afOwnTexture, pfARGB, -1, -1);
        Draw(image);
        return image;
    }

    TManualClock clock{1000};
    TTextureEnv env;
};

TEST_F(TextureMan, FourQuartersFillOneAtlasAndAFifthOpensAnother) {
    TDxManagedTexture* images[4];
    for (auto& image : images) image = Online(256, 256);
    // The expected order fills the 512 atlas left to right, then top to bottom.
    const std::pair<int, int> places[4] = {{0, 0}, {256, 0}, {0, 256}, {256, 256}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(images[i]->x, places[i].first) << i;
        EXPECT_EQ(images[i]->y, places[i].second) << i;
        EXPECT_EQ(images[i]->Slot(), images[0]->Slot());
    }
    auto metas = env.manager.MetaTextures();
    ASSERT_EQ(metas.size(), 1u);
    EXPECT_TRUE(metas[0].freeRects.empty());
    EXPECT_EQ(metas[0].images.size(), 4u);
    // Texture coordinates are fractions of the atlas: 256 / 512 = 0.5. The half texel is 0.5 /
    // 512.
    EXPECT_FLOAT_EQ(images[1]->uLeft, 0.5f);
    EXPECT_FLOAT_EQ(images[1]->uRight, 1.0f);
    EXPECT_FLOAT_EQ(images[1]->vBottom, 0.5f);
    EXPECT_FLOAT_EQ(images[1]->halfTexelU, 0.5f / 512);

    TDxManagedTexture* fifth = Online(256, 256);
    EXPECT_NE(fifth->Slot(), images[0]->Slot());
    EXPECT_EQ(env.manager.MetaTextures().size(), 2u);
    EXPECT_EQ(env.manager.SlotUsageText(), "Used meta: 2, tex: 0");
    // The expected text is 2 atlases * 512 * 512 * 4 = 2097152 bytes used out of a 64 MiB budget.
    EXPECT_EQ(env.manager.MemUsageText(), "MemUsage: 2097152 of 67108864");

    const auto calls = env.device.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "upload 1 0 256,256 256x256"), calls.end());
}

TEST_F(TextureMan, FreeingNeighboursMergesTheirRectangles) {
    TDxManagedTexture* a = Online(256, 256);
    TDxManagedTexture* b = Online(256, 256);
    Online(256, 256);
    Online(256, 256);
    env.manager.FreeImage(a);
    env.manager.FreeImage(b);
    const auto metas = env.manager.MetaTextures();
    ASSERT_EQ(metas.size(), 1u);
    ASSERT_EQ(metas[0].freeRects.size(), 1u);
    // The freed rectangles of a at (0, 0) and b at (256, 0) share their whole edge, so they must
    // merge into one 512 x 256 rectangle that the wide image can fill exactly.
    EXPECT_EQ(metas[0].freeRects[0], (TRectI{0, 0, 512, 256}));
    TDxManagedTexture* wide = Online(512, 256);
    EXPECT_EQ(wide->Slot(), metas[0].slot);
    EXPECT_EQ(wide->y, 0);
    EXPECT_TRUE(env.manager.MetaTextures()[0].freeRects.empty());
}

TEST_F(TextureMan, ScoresPreferExactThenOneMatchingSide) {
    Online(200, 200, 256);
    // The split left a 56 x 200 strip to the right and a 256 x 56 strip below.
    auto rects = env.manager.MetaTextures()[0].freeRects;
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (TRectI{200, 0, 256, 200}));
    EXPECT_EQ(rects[1], (TRectI{0, 200, 256, 256}));
    TDxManagedTexture* square = Online(56, 56, 256); // 5000 in both: the first wins and shrinks from the top
    EXPECT_EQ(square->x, 200);
    EXPECT_EQ(square->y, 0);
    // After the square is taken from the top, the 200-high strip has 200 - 56 = 144 rows left. An
    // exact fit must be chosen over the larger strip below.
    TDxManagedTexture* exact = Online(56, 144, 256); // exactly what is left of the strip
    EXPECT_EQ(exact->x, 200);
    EXPECT_EQ(exact->y, 56);
    EXPECT_EQ(env.manager.MetaTextures().size(), 1u);
    TDxManagedTexture* otherFormat = env.manager.AllocImage(16, 16, "565", 0, pf565, 256, 256);
    env.manager.MakeOnline(otherFormat);
    EXPECT_EQ(env.manager.MetaTextures().size(), 2u) << "atlases hold one format";
}

// The painter makes an image online before every draw, so an atlas's age must not
// grow with the number of draws of other images.
TEST_F(TextureMan, AtlasAgeIsCountedInMillisecondsNotInDraws) {
    TDxManagedTexture* first = Online(200, 200, 256);
    TDxManagedTexture* busy = env.manager.AllocImage(64, 64, "busy", 0, pf565, 64, 64);
    Draw(busy);
    for (int frame = 0; frame < 30; ++frame) { // half a second at 60 frames, 2000 draws each
        clock.Advance(16);
        // 60000 MakeOnline calls on an image in another atlas; the first atlas must still accept
        // new images afterwards.
        for (int draw = 0; draw < 2000; ++draw) env.manager.MakeOnline(busy);
    }
    TDxManagedTexture* late = Online(40, 40, 256);
    EXPECT_EQ(late->Slot(), first->Slot()) << "the first atlas still takes images";
    EXPECT_EQ(env.manager.MetaTextures().size(), 2u);
    EXPECT_EQ(late->UseStamp(), clock.Now());
    // busy was last made online 10 ms before late, because Online's Draw advanced the clock once
    // more.
    EXPECT_EQ(busy->UseStamp(), clock.Now() - 10);
}

TEST_F(TextureMan, EvictsTheLeastRecentlyUsedWhenTheBudgetIsFull) {
    // The budget holds exactly four 1 MiB own textures, so a fifth forces an eviction.
    env.manager.SetBudget(4 * kMiB);
    TDxManagedTexture* a = OwnOnline("a");
    TDxManagedTexture* b = OwnOnline("b");
    TDxManagedTexture* c = OwnOnline("c");
    TDxManagedTexture* d = OwnOnline("d");
    Draw(a); // one draw of an old image does not save it: its use is smoothed
    TDxManagedTexture* e = OwnOnline("e");
    EXPECT_FALSE(a->Resident());
    EXPECT_FALSE(a->Allocated());
    for (const TDxManagedTexture* kept : {b, c, d, e}) EXPECT_TRUE(kept->Resident()) << kept->name;
    EXPECT_EQ(env.manager.MemoryInUse(), 4 * kMiB);
    EXPECT_EQ(env.device.Textures().size(), 4u);

    env.device.ClearCalls();
    Draw(a); // restored from its copy, evicting the next oldest
    EXPECT_TRUE(a->Resident());
    EXPECT_FALSE(b->Resident());
    const auto calls = env.device.Calls();
    // Only a's re-upload is expected; evicting b must not upload anything.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& s) { return s.rfind("upload", 0) == 0; }),
              1);
}

TEST_F(TextureMan, EvictionFreesAQuarterOfTheUseAndASixteenthOfTheBudget) {
    env.manager.SetBudget(64 * kMiB);
    std::vector<TDxManagedTexture*> images;
    for (int i = 0; i < 32; ++i) images.push_back(OwnOnline("i" + std::to_string(i)));
    env.manager.FreeVidMem();
    // min(32 MiB / 4 + 64 MiB / 16 + 256 KiB, 64 MiB / 6): textures go until more than that is freed.
    const std::int64_t amount = std::min(32 * kMiB / 4 + 64 * kMiB / 16 + 262144, 64 * kMiB / 6);
    const std::int64_t released = (amount / kMiB + 1) * kMiB;
    EXPECT_EQ(env.manager.MemoryInUse(), 32 * kMiB - released);
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The images were drawn in order, so the oldest eleven (i = 0 to 10) are evicted and i >=
        // 11 stay resident.
        EXPECT_EQ(images[i]->Resident(), static_cast<std::int64_t>(i) * kMiB >= released) << i;
    }
}

TEST_F(TextureMan, ABudgetTooSmallForEverythingInUseKeepsWorking) {
    // 1.5 MiB holds only one 1 MiB texture, so each draw below must evict the one drawn before it.
    env.manager.SetBudget(kMiB + kMiB / 2);
    TDxManagedTexture* images[3] = {OwnOnline("x"), OwnOnline("y"), OwnOnline("z")};
    for (int round = 0; round < 5; ++round) {
        for (TDxManagedTexture* image : images) {
            Draw(image);
            EXPECT_TRUE(image->Resident());
            EXPECT_LE(env.device.BytesInUse(), kMiB + kMiB / 2);
        }
    }
    // Small atlas images share the same thin budget with the own textures.
    std::vector<TDxManagedTexture*> small;
    for (int i = 0; i < 40; ++i) small.push_back(Online(64, 64, 256));
    EXPECT_LE(env.device.BytesInUse(), kMiB + kMiB / 2);
    for (TDxManagedTexture* image : small) env.manager.FreeImage(image);

    // 1024 * 1024 * 4 = 4 MiB exceeds the whole budget, so no eviction can make room for it.
    TDxManagedTexture* big = env.manager.AllocImage(1024, 1024, "big", afOwnTexture, pfARGB, -1, -1);
    EXPECT_EQ(ErrorOf([&] { env.manager.MakeOnline(big); }),
              "MakeOnline of big: DxTexMan: Failed to allocate image in VidMem");
    EXPECT_FALSE(big->Allocated());
    const std::string dump = test::ReadText(UserPath("texman1.txt"));
    EXPECT_NE(dump.find("Dump reason: Failed to allocate image in vidmem"), std::string::npos);
    // 1572864 is the 1.5 MiB budget in bytes.
    EXPECT_NE(dump.find("Memory limit: 1572864"), std::string::npos);
}

TEST_F(TextureMan, DeviceOutOfMemoryEvictsAndRetries) {
    // Device memory, not the manager's budget, is the limit here: a third 1 MiB texture evicts a.
    env.device.SetVideoMemory(2 * kMiB);
    TDxManagedTexture* a = OwnOnline("a");
    OwnOnline("b");
    TDxManagedTexture* c = OwnOnline("c");
    EXPECT_TRUE(c->Resident());
    EXPECT_FALSE(a->Resident());
    // One forced create failure; the test expects it to be reported with the device's message
    // instead of being retried away.
    env.device.FailNextCreates(1, TDeviceStatus::Failed);
    TDxManagedTexture* d = env.manager.AllocImage(8, 8, "d", afOwnTexture, pfARGB, -1, -1);
    EXPECT_EQ(ErrorOf([&] { env.manager.MakeOnline(d); }),
              "MakeOnline of d: DxTexMan: cannot create texture - forced failure");
}

TEST_F(TextureMan, ReleaseAllThenDrawingRestoresEveryImage) {
    TDxManagedTexture* atlas = env.manager.AllocImage(4, 4, "atlas", 0, pfARGB, 64, 64);
    atlas->Lock(0);
    // The pixel is written at (2, 1) inside the image while it is locked before first use. After
    // ReleaseAll it must come back from the manager's copy.
    WritePixel(pfARGB, atlas->GetRawImage().Row(1), 2, UnpackArgb(0x80112233));
    atlas->Unlock();
    TDxManagedTexture* own = OwnOnline("own");
    TDxManagedTexture* target = env.manager.AllocImage(128, 64, "rt", afRenderTarget, pfARGB);
    env.manager.MakeOnline(atlas);

    env.manager.ReleaseAll();
    EXPECT_TRUE(env.device.Textures().empty());
    EXPECT_EQ(env.manager.MemoryInUse(), 0);
    for (const TDxManagedTexture* image : {atlas, own, target})
        EXPECT_FALSE(image->Resident()) << image->name;

    env.manager.MakeOnline(atlas);
    env.manager.MakeOnline(own);
    env.manager.MakeOnline(target);
    EXPECT_TRUE(atlas->Resident());
    // Device coordinates are offset by the image's place in its atlas.
    EXPECT_EQ(env.device.PixelArgb(atlas->deviceTexture, atlas->x + 2, atlas->y + 1), 0x80112233u);
    EXPECT_TRUE(own->Resident());
    EXPECT_TRUE(target->Resident()) << "a lost render target is created again";
    EXPECT_NE(target->deviceTexture, 0u);
    // The target is created again, but its pixels are not kept, and the manager reports this
    // through ContentLost.
    EXPECT_TRUE(target->ContentLost());
}

TEST_F(TextureMan, RenderTargets) {
    TDxManagedTexture* target = env.manager.AllocImage(100, 50, "fx", afRenderTarget, pfARGB);
    EXPECT_EQ(target->caps, static_cast<std::uint32_t>(tcRenderTargetCaps));
    // Render targets are resident as soon as they are allocated, with no MakeOnline.
    EXPECT_TRUE(target->Resident());
    EXPECT_FLOAT_EQ(target->uRight, 1.0f);
    EXPECT_EQ(ErrorOf([&] { target->Lock(0); }), "Can't lock surface");
    target->SetAsRenderTarget();
    EXPECT_EQ(env.device.Calls().back(), "target " + std::to_string(target->deviceTexture));
    env.manager.FreeVidMem();
    EXPECT_TRUE(target->Resident())
        << "eviction leaves render targets alone: they have no copy to come back from";
    EXPECT_EQ(ErrorOf([&] { env.manager.AllocImage(64, 64, "dxt", afRenderTarget, pfDXT1); }),
              "Can't create compressed RT texture");
    env.manager.SetBudget(10000);
    // 128 * 128 * 4 = 65536 bytes exceeds the 10000-byte budget.
    EXPECT_EQ(ErrorOf([&] { env.manager.AllocImage(128, 128, "large", afRenderTarget, pfARGB); }),
              "Failed to allocate RT texture - no memory");
    env.manager.FreeImage(target);
    EXPECT_EQ(env.manager.ImageCount(), 0u);
}

TEST_F(TextureMan, LockingAndCompressedImages) {
    TDxManagedTexture* image = Online(8, 8);
    EXPECT_EQ(ErrorOf([&] { image->GetRawImage(); }), "Texture not locked!");
    // The test expects a lock of level 1 to be refused for this single-level image.
    EXPECT_EQ(ErrorOf([&] { image->Lock(1); }), "Can't lock surface");
    image->Lock(0);
    EXPECT_EQ(ErrorOf([&] { image->Lock(0); }), "Can't lock surface");
    image->Unlock();
    EXPECT_FALSE(image->Resident()) << "unlocking makes the next MakeOnline upload again";
    EXPECT_TRUE(image->Allocated());
    env.manager.MakeOnline(image);
    EXPECT_TRUE(image->Resident());

    TDxManagedTexture* dxt = env.manager.AllocImage(6, 5, "dxt", 0, pfDXT1, 512, 512);
    // The 6 x 5 request is rounded up to 8 x 8, a whole number of 4 x 4 blocks.
    EXPECT_EQ(dxt->width, 8);
    EXPECT_EQ(dxt->height, 8);
    EXPECT_TRUE(dxt->caps & tcOwnTexture);
    dxt->Lock(0);
    const TRawImage raw = dxt->GetRawImage();
    EXPECT_EQ(raw.width, 2) << "DXT images report blocks";
    dxt->Unlock();
    TDxManagedTexture* mips =
        env.manager.AllocImage(16, 4, "mips", afOwnTexture | afMipChain, pfARGB, -1, -1);
    // The levels are 16x4, 8x2, 4x1, 2x1 and 1x1, so five levels, each uploaded once.
    EXPECT_EQ(mips->mipLevels, 5);
    env.manager.MakeOnline(mips);
    EXPECT_EQ(env.device.Textures().at(mips->deviceTexture).uploads, 5);
}

TEST_F(TextureMan, PalettesTakeSlotsUntilNoneIsLeft) {
    std::array<std::uint32_t, 256> entries{};
    entries[7] = 0xFF102030;
    std::vector<TDxManagedTexture*> images;
    for (int i = 0; i < kPaletteSlots; ++i) {
        images.push_back(env.manager.AllocImage(1, 1, "p", 0, pf8Bit, 64, 64));
        images.back()->SetPalette(entries);
    }
    TDxManagedTexture* extra = env.manager.AllocImage(1, 1, "p", 0, pf8Bit, 64, 64);
    EXPECT_EQ(ErrorOf([&] { extra->SetPalette(entries); }), "Cannot allocate palette - no available slots");
    // Freeing an image gives back its palette slot, so the extra image's SetPalette then succeeds.
    env.manager.FreeImage(images[3]);
    extra->SetPalette(entries);
    extra->Lock(0);
    const TRawImage raw = extra->GetRawImage();
    EXPECT_EQ(raw.paletteEntries, 256);
    // Index 7 must read back through the palette as entry 7's colour.
    raw.Row(0)[0] = 7;
    EXPECT_EQ(PackArgb(ReadPixel(raw, raw.Row(0), 0)), 0xFF102030u);
    extra->Unlock();
}

TEST_F(TextureMan, FreeingNothingIsRefusedAndDumped) {
    EXPECT_EQ(ErrorOf([&] { env.manager.FreeImage(nullptr); }), "FreeImage: image=nil");
    EXPECT_NE(test::ReadText(UserPath("texman1.txt")).find("Dump reason: image=nil"), std::string::npos);
    // Twelve more dumps after texman1 are asked for, but numbering must stop at texman9.
    for (int i = 0; i < 12; ++i) env.manager.Dump("again");
    EXPECT_TRUE(std::filesystem::exists(UserPath("texman9.txt")));
    EXPECT_FALSE(std::filesystem::exists(UserPath("texman10.txt"))) << "at most nine dumps a run";
}

TEST(TextureFormats, UnsupportedFormatsAreReplaced) {
    const auto without = [](std::initializer_list<int> missing) {
        TDeviceCaps caps = TRecordingDevice().Caps();
        for (const int f : missing) caps.textureFormats.reset(static_cast<std::size_t>(f));
        return caps;
    };
    struct TCase {
        TDeviceCaps caps;
        int request;
        int chosen;
    };
    const TCase cases[] = {
        {without({}), pf555, pf555},
        {without({pf555}), pf555, pf565},
        {without({pf565}), pf565, pf555},
        {without({pfRGB}), pfRGB, pfXRGB},
        {without({pfXRGB}), pfXRGB, pfRGB},
        {without({}), pf8Bit, pfARGB},
        {without({pfDXT1}), pfDXT1, pf565},
        {without({pfDXT3, pfDXT5}), pfDXT5, pfARGB},
        {without({pfDXT2}), pfDXT2, pfARGB},
        {without({pf1555}), pf1555, pf4444},
        {without({pf555, pf565}), pf565, pfXRGB},
    };
    for (const TCase& c : cases) {
        TRecordingDevice device(c.caps);
        TDxTextureMan manager(device, kMiB);
        EXPECT_EQ(manager.ChooseFormat(c.request), c.chosen) << c.request;
    }
    TDeviceCaps nothing;
    TRecordingDevice bare(nothing);
    TDxTextureMan manager(bare, kMiB);
    EXPECT_EQ(ErrorOf([&] { manager.ChooseFormat(pf565); }), "Failed to choose valid pixel format!");
}

TEST(TextureFormats, ClassesFollowTheDeviceAndItsMemory) {
    TDeviceCaps caps = TRecordingDevice().Caps();
    caps.availableTextureMemory = 64 * kMiB;
    TFormatClasses c = ChooseFormatClasses(caps);
    EXPECT_EQ(c.trueColorAlpha, pfARGB);
    EXPECT_EQ(c.trueColorAlphaLow, pf4444);
    EXPECT_EQ(c.trueColor, pfXRGB);
    EXPECT_EQ(c.trueColorLow, pf565);
    EXPECT_EQ(c.alphaNormal, pfARGB);
    EXPECT_EQ(c.normal, pf565);

    // Below the memory hint, the lower-depth formats are expected, and the normal classes follow
    // the two allowed target formats.
    caps.availableTextureMemory = 16 * kMiB; // below the 20 MB hint
    caps.targetFormats.reset();
    caps.targetFormats.set(pfXRGB);
    caps.targetFormats.set(pf4444);
    c = ChooseFormatClasses(caps);
    EXPECT_EQ(c.trueColorAlpha, pf4444);
    EXPECT_EQ(c.trueColor, pf565);
    EXPECT_EQ(c.alphaNormal, pf4444);
    EXPECT_EQ(c.normal, pfXRGB);

    caps.textureFormats.reset();
    caps.textureFormats.set(pfXRGB);
    // With XRGB as the only texture format, no format with alpha is left, and the test expects an
    // error.
    EXPECT_EQ(ErrorOf([&] { ChooseFormatClasses(caps); }), "No available pixel formats with alpha!");
}

TEST(TextureFormats, BudgetFromAvailableAndConfiguredMemory) {
    struct TCase {
        std::int64_t available;
        int configured;
        std::int64_t budgetMiB;
    };
    const TCase cases[] = {
        {256 * kMiB, 20, (256 + 40) / 3}, // configured below available
        {64 * kMiB, 64, 64 - 64 * kMiB / 3145728},
        {32 * kMiB, 64, 32}, // below 33 MB: all of it
    };
    for (const TCase& c : cases) EXPECT_EQ(TextureBudget(c.available, c.configured), c.budgetMiB * kMiB);
}

} // namespace
} // namespace dm
