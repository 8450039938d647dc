// The channel scale of each pixel depth, under both ways of sampling.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulator/World.h"
#include "grid/PopupValues.h"
#include "sampling/SourceSample.h"
#include "unit/grid_fixtures.h"
#include "unit/sampling_fixtures.h"

namespace {

// A 10 x 10 tile wholly inside a uniform source, at every depth and by both samplings.
template <class Pixel>
MosaicColor InnerTile(const Pixel& fill, int32_t sampleMode) {
    zm::World source(100, 50, zm::PixelTraits<Pixel>::format);
    for (A_long y = 0; y < 50; ++y) {
        for (A_long x = 0; x < 100; ++x) source.At<Pixel>(x, y) = fill;
    }
    GridInfo grid = MakeGrid(GEOMETRY_SQUARE, 0.0, 10.0, 10.0, 0.0, 0.0);
    grid.sampleMode = sampleMode;
    AttachSource(grid, source, 0, 0);
    const std::vector<MosaicColor> table = SampleSerially<Pixel>(grid, 100, 50);
    if (table.empty()) return MosaicColor{-1.0f, -1.0f, -1.0f, -1.0f};
    return table[(3 - grid.latMinU) + (2 - grid.latMinV) * grid.latCols];
}

void ExpectColor(const MosaicColor& c, float red, float green, float blue, float alpha) {
    EXPECT_EQ(c.red, red);
    EXPECT_EQ(c.green, green);
    EXPECT_EQ(c.blue, blue);
    EXPECT_EQ(c.alpha, alpha);
}

TEST(SamplingDepth, FullScaleIsOneAndFloatIsUnclamped) {
    for (const int32_t mode : {SAMPLE_AVERAGE, SAMPLE_CENTER}) {
        SCOPED_TRACE(mode);
        ExpectColor(InnerTile(PF_Pixel{255, 255, 255, 255}, mode), 1.0f, 1.0f, 1.0f, 1.0f);
        ExpectColor(InnerTile(PF_Pixel{255, 51, 0, 102}, mode), 0.2f, 0.0f, 0.4f, 1.0f);
        ExpectColor(InnerTile(PF_Pixel16{32768, 32768, 16384, 0}, mode), 1.0f, 0.5f, 0.0f, 1.0f);
        // Premultiplied by an alpha of one half.
        ExpectColor(InnerTile(PF_Pixel16{16384, 32768, 8192, 0}, mode), 0.5f, 0.125f, 0.0f, 0.5f);
        ExpectColor(InnerTile(PF_PixelFloat{2.0f, 2.5f, -1.0f, 0.5f}, mode), 5.0f, -2.0f, 1.0f, 2.0f);
    }
}

// Each 8-bit value reads as the double its division by 255 gives at run time, bit for bit.
TEST(SamplingDepth, EightBitValuesReadAsTheirQuotientBy255) {
    volatile double fullScale = 255.0;
    for (int v = 0; v < 256; ++v) {
        const double read = UnitChannel(static_cast<A_u_char>(v));
        const double quotient = static_cast<double>(v) / fullScale;
        EXPECT_EQ(std::memcmp(&read, &quotient, sizeof read), 0) << v;
    }
}

}  // namespace
