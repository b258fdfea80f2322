// What the painter asks of the device for particles, bands and clipped shapes,
// checked on the recording device (vertex counts and skipped draws).
#include "engine2/Engine2Support.h"
#include "engine2/Painter8.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace dm::test {
namespace {

// Checks which device calls TDXPainter8 records for particles, bands and clipped shapes. The
// PainterCalls fixture gives each test a 64 x 64 ARGB image placed in a 256 x 256 atlas, then
// clears the recorded calls so only the painter's own calls are counted. DrawsOf returns how many
// recorded call strings begin with prefix and takes a copy of the list, so later calls do not
// change a count already taken.
int DrawsOf(const TRecordingDevice& device, std::string_view prefix) {
    const auto calls = device.Calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.starts_with(prefix); }));
}

class PainterCalls : public ::testing::Test {
protected:
    PainterCalls() : painter(env.device, env.manager) {
        image = env.manager.AllocImage(64, 64, "sheet", 0, pfARGB, 256, 256);
        env.device.ClearCalls();
    }
    // The image belongs to env.manager and is freed through it before env is destroyed, because
    // members are destroyed after the destructor body runs.
    ~PainterCalls() override { env.manager.FreeImage(image); }
    TTextureEnv env;
    TDXPainter8 painter;
    TDxManagedTexture* image = nullptr;
};

TEST_F(PainterCalls, ParticlesAreCappedAndDrawnInOneCall) {
    std::vector<TParticle> particles(6000, TParticle{0, 0, 0, 0xFF808080, 1, 0, 0});
    painter.DrawParticles(100, 100, particles, *image, 16, 300);
    // The test expects 6000 particles to be cut to 5000 and drawn as a single call of 5000 * 6
    // vertices.
    EXPECT_EQ(env.device.Calls().back(), "draw textured tris 30000") << "5000 quads of 6 vertices";
}

TEST_F(PainterCalls, BandTrianglesPerStrip) {
    const struct {
        int points;
        std::uint32_t lastFlags;
        bool closed;
        int vertices;
    } cases[] = {
        {5, 0, false, 2 * 4 * 3}, // open: 2(n - 1) triangles, the end marked by the painter
        {5, kBandOpenEnd, false, 2 * 4 * 3},
        {5, kBandClosed, true, 2 * 5 * 3}, // closed: one more pair joins back to the start
    };
    for (const auto& c : cases) {
        std::vector<TBandPoint> band(static_cast<std::size_t>(c.points),
                                     TBandPoint{0, 0, 0, 0xFF808080, 4, 0, 0});
        for (int i = 0; i < c.points; ++i) band[static_cast<std::size_t>(i)].x = static_cast<float>(10 * i);
        // Overwriting the last point's flags sets up each case's end condition; the constructor
        // gave every point flags 0.
        band.back().flags = c.lastFlags;
        if (c.closed) band.front().flags = kBandClosed;
        env.device.ClearCalls();
        painter.DrawBand(50, 50, TRectI{0, 0, 16, 16}, *image, band);
        // For 5 points, the open cases give 4 segments * 2 triangles * 3 = 24 vertices and the
        // closed case gives 5 * 6 = 30.
        EXPECT_EQ(env.device.Calls().back(), "draw textured tris " + std::to_string(c.vertices)) << c.points;
        if (c.closed) EXPECT_EQ(band.front().flags & kBandClosed, 0u) << "the first point's mark is cleared";
        if (c.lastFlags == 0) EXPECT_NE(band.back().flags & kBandOpenEnd, 0u);
    }
}

TEST_F(PainterCalls, ShapesOutsideTheClipIssueNoDraw) {
    painter.SetClipping({100, 100, 200, 200});
    // The rectangle ends at 99, just short of the clip's start at 100.
    painter.FillRect(0, 0, 99, 99, 0xFFFFFFFF);
    painter.DrawImage(200, 150, *image, 0xFF808080);
    painter.DrawLine(0, 0, 50, 50, 0xFFFFFFFF);
    EXPECT_EQ(DrawsOf(env.device, "draw"), 0);
    // The coordinates 99 to 100 overlap the clip by the single pixel at 100, 100, which must be
    // enough to issue one draw.
    painter.FillRect(99, 99, 100, 100, 0xFFFFFFFF); // one pixel inside
    EXPECT_EQ(DrawsOf(env.device, "draw"), 1);
}

} // namespace
} // namespace dm::test
