// Rendering at any downsample factors: the layer the host hands over, its size, and what the
// effect is told.
#include "render_fixture.h"

#include <cmath>

namespace {

// Each reduced pixel the mean of the pixels whose centres fall in its footprint, found by
// looking at every pixel of the layer.
std::array<double, 4> BruteMean(const zm::World& layer, const zm::DownsampleFactors& f, A_long x, A_long y) {
    // Slow reference for zm::Downsample, sharing none of its code: it maps the centre of each
    // layer pixel into reduced coordinates and averages those that land in the pixel x, y.
    std::array<double, 4> sum{};
    int count = 0;
    for (A_long sy = 0; sy < layer.height(); ++sy) {
        // Reduced row of this row's centre. At a factor of 1/3, rows 0, 1 and 2 give 0.17, 0.5 and
        // 0.83, all in reduced row 0, and row 3 gives 1.17, in row 1.
        const double v = (sy + 0.5) * f.y.num / f.y.den;
        // The range is half open, so a centre lying exactly on an edge belongs to one reduced
        // pixel and is not counted twice.
        if (v < y || v >= y + 1) continue;
        for (A_long sx = 0; sx < layer.width(); ++sx) {
            const double u = (sx + 0.5) * f.x.num / f.x.den;
            if (u < x || u >= x + 1) continue;
            const auto c = rt::Channels(layer, sx, sy);
            for (int i = 0; i < 4; ++i) sum[i] += c[i];
            ++count;
        }
    }
    // The count is not zero for a pixel inside the reduced world: with factors of at most 1 a
    // footprint is at least one layer pixel wide, and a cut-off last one is kept only when half of
    // it or more is covered.
    for (double& s : sum) s /= count;
    return sum;
}

TEST(DownsampleTest, EachReducedPixelIsTheMeanOfThePixelsInItsFootprint) {
    // Different factors on the two axes, numerators other than 1, and an axis left at full size.
    // The 23 by 17 layer is a multiple of no denominator above 1, so some footprints reach past
    // its edge.
    const zm::DownsampleFactors factors[] = {
        {{1, 2}, {1, 3}}, {{2, 3}, {1, 1}}, {{3, 7}, {5, 8}}, {{1, 1}, {1, 4}}, {{1, 5}, {1, 5}}};
    for (PF_PixelFormat format : rt::kFormats) {
        const auto layer = rt::Pattern(23, 17, format);
        for (const zm::DownsampleFactors& f : factors) {
            SCOPED_TRACE(rt::FormatName(format) + " at " + zm::FactorsText(f));
            const auto reduced = zm::Downsample(*layer, f);
            // The reduced size is rounded to nearest, not down: 23 * 3 / 7 = 9.86 gives 10
            // columns, and 23 * 2 / 3 = 15.33 gives 15. An assertion, since the loops below read
            // both worlds by these sizes.
            ASSERT_EQ(reduced->width(), static_cast<A_long>(23.0 * f.x.num / f.x.den + 0.5));
            ASSERT_EQ(reduced->height(), static_cast<A_long>(17.0 * f.y.num / f.y.den + 0.5));
            // 8 and 16 bits round the mean to the nearest step; float keeps it to float precision.
            const double step = format == PF_PixelFormat_ARGB128 ? 1e-6 : 0.5 + 1e-9;
            int wrong = 0;
            for (A_long y = 0; y < reduced->height(); ++y) {
                for (A_long x = 0; x < reduced->width(); ++x) {
                    const auto want = BruteMean(*layer, f, x, y), got = rt::Channels(*reduced, x, y);
                    for (int i = 0; i < 4; ++i) wrong += std::fabs(want[i] - got[i]) > step;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Checks the same uneven factors in three places: the output size, the PF_InData given to the
// module, and the point parameter scaled to the reduced layer.
TEST(DownsampleTest, UnevenFactorsReachTheEffectAndSizeTheOutput) {
    const A_long width = 96, height = 64;
    const zm::DownsampleFactors f{{1, 2}, {1, 3}};
    zm::Effect effect(ZM_MODULE_PATH, width, height, 2);
    effect.values().Set("Grid Center", "40,30");
    const auto layer = rt::Pattern(width, height, PF_PixelFormat_ARGB32);
    for (zm::RenderPath path : {zm::RenderPath::Smart, zm::RenderPath::Classic}) {
        SCOPED_TRACE(path == zm::RenderPath::Smart ? "smart" : "classic");
        zm::RenderOptions options;
        options.path = path;
        options.downsample = f;
        PF_InData seen{};
        // The hook runs for each command of the frame, so seen ends up holding the PF_InData of
        // the last one.
        options.adjust = [&](PF_InData& in) { seen = in; };
        const zm::FrameRender render = effect.RenderFrame(*layer, options);
        ASSERT_TRUE(rt::Clean(render));
        EXPECT_EQ(render.output->width(), 48);
        EXPECT_EQ(render.output->height(), 21);  // 64 / 3 = 21.3
        EXPECT_EQ(seen.downsample_x.num, 1);
        EXPECT_EQ(seen.downsample_x.den, 2u);
        EXPECT_EQ(seen.downsample_y.den, 3u);
        // Only the smart path has a pre-render, and it is the first command of the frame. Its
        // largest result must be the reduced size, not the 96 by 64 of the full layer.
        if (path == zm::RenderPath::Smart) {
            const PF_LRect max = render.commands[0].preRender.max_result_rect;
            EXPECT_EQ(max.right, 48);
            EXPECT_EQ(max.bottom, 21);
        }
    }
    // Point values are 16.16 fixed point in reduced pixels: 40 * 1/2 = 20 and 30 * 1/3 = 10, each
    // shifted left by 16. Swapped axes would show, as the factors differ.
    const PF_ParamDef center = effect.values().DefinitionAt(effect.values().IndexOf("Grid Center"), 0, f);
    EXPECT_EQ(center.u.td.x_value, 20 << 16);
    EXPECT_EQ(center.u.td.y_value, 10 << 16);
}

// A zero numerator, a factor above one (3/2) and a zero denominator are among the cases. The host
// throws for them instead of returning a frame with an error code.
TEST(DownsampleTest, FactorsOutsideZeroToOneAreRefused) {
    zm::Effect effect(ZM_MODULE_PATH, 8, 8, 1);
    const auto layer = rt::Pattern(8, 8, PF_PixelFormat_ARGB32);
    for (const zm::DownsampleFactors f :
         {zm::DownsampleFactors{{0, 1}, {1, 1}}, zm::DownsampleFactors{{1, 1}, {3, 2}},
          zm::DownsampleFactors{{1, 0}, {1, 1}}, zm::DownsampleFactors(0)}) {
        SCOPED_TRACE(zm::FactorsText(f));
        zm::RenderOptions options;
        options.downsample = f;
        EXPECT_THROW(effect.RenderFrame(*layer, options), std::invalid_argument);
    }
}

TEST(DownsampleTest, WorldsPaddedOrStoredBottomUpRenderTheSamePixels) {
    zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 2);
    // Index 3 is the Diamond look with Center sampling, turned by 17.5 degrees.
    rt::SetLook(effect.values(), rt::Looks()[3]);
    for (PF_PixelFormat format : rt::kFormats) {
        const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, format);
        for (zm::RenderPath path : {zm::RenderPath::Smart, zm::RenderPath::Classic}) {
            zm::RenderOptions options;
            options.path = path;
            // Rendered before options.layout is set, so the reference has the default layout;
            // setting it earlier would compare a layout with itself.
            const zm::FrameRender reference = effect.RenderFrame(*layer, options);
            ASSERT_TRUE(rt::Clean(reference));
            // Padding alone, bottom-up alone, then both together, so a failure shows which of them
            // the module mishandles.
            for (const zm::WorldLayout layout :
                 {zm::WorldLayout{52, false}, zm::WorldLayout{0, true}, zm::WorldLayout{12, true}}) {
                SCOPED_TRACE(rt::FormatName(format) +
                             (path == zm::RenderPath::Smart ? " smart" : " classic") + " padding " +
                             std::to_string(layout.extraRowBytes) + (layout.bottomUp ? " bottom up" : ""));
                options.layout = layout;
                const zm::FrameRender render = effect.RenderFrame(*layer, options);
                ASSERT_TRUE(rt::Clean(render));
                EXPECT_TRUE(rt::SameAsPart(*render.output, *reference.output));
            }
        }
    }
}

}  // namespace
