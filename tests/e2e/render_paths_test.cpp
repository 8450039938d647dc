// The same frame through the host's two render paths, and through the SmartFX path cut into
// tiles: each must give the whole-frame SmartFX picture.
#include "render_fixture.h"

#include "params/ParamTable.h"

namespace {

class RenderPathsTest : public ::testing::Test {
protected:
    zm::Effect effect{ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 4};
};

TEST_F(RenderPathsTest, ClassicAndSmartRenderGiveTheSamePixelsAtEveryDepth) {
    for (PF_PixelFormat format : rt::kFormats) {
        const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, format);
        for (const rt::Look& look : rt::Looks()) {
            SCOPED_TRACE(rt::FormatName(format) + " " + rt::Describe(look));
            rt::SetLook(effect.values(), look);
            zm::RenderOptions classic;
            classic.path = zm::RenderPath::Classic;
            const zm::FrameRender a = effect.RenderFrame(*layer, classic);
            const zm::FrameRender b = effect.RenderFrame(*layer, zm::RenderOptions{});
            ASSERT_TRUE(rt::Clean(a));
            ASSERT_TRUE(rt::Clean(b));
            EXPECT_FALSE(rt::AllZero(*b.output));
            EXPECT_TRUE(rt::SameAsPart(*a.output, *b.output));
        }
    }
}

TEST_F(RenderPathsTest, UnevenTilesPasteIntoTheWholeFrame) {
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB32);
    for (const rt::Look& look : rt::Looks()) {
        for (bool antialias : {true, false}) {
            rt::Look l = look;
            l.antialias = antialias;
            SCOPED_TRACE(rt::Describe(l));
            rt::SetLook(effect.values(), l);
            const zm::FrameRender whole = effect.RenderFrame(*layer, zm::RenderOptions{});
            zm::RenderOptions tiled;
            tiled.tileWidth = 7;
            tiled.tileHeight = 5;
            const zm::FrameRender tiles = effect.RenderFrame(*layer, tiled);
            ASSERT_TRUE(rt::Clean(whole));
            ASSERT_TRUE(rt::Clean(tiles));
            ASSERT_EQ(tiles.commands.size(), 2u * 14 * 13);
            EXPECT_TRUE(rt::SameAsPart(*tiles.output, *whole.output));
        }
    }
}

TEST_F(RenderPathsTest, AnyRequestedRectangleIsThatPartOfTheWholeFrame) {
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB64);
    rt::SetLook(effect.values(), rt::Looks()[4]);
    const zm::FrameRender whole = effect.RenderFrame(*layer, zm::RenderOptions{});
    ASSERT_TRUE(rt::Clean(whole));
    const PF_LRect requests[] = {
        {-5, 7, rt::kWidth, rt::kHeight},            // left clipped to 0, the grid moves up by 7
        {13, -4, 50, 33},                            // top clipped
        {60, 40, rt::kWidth + 30, rt::kHeight + 9},  // right and bottom clipped
        {31, 22, 32, 23},                            // a single pixel
    };
    for (const PF_LRect& r : requests) {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                     "," + std::to_string(r.bottom));
        zm::RenderOptions options;
        options.request = r;
        const zm::FrameRender part = effect.RenderFrame(*layer, options);
        ASSERT_TRUE(rt::Clean(part));
        const PF_LRect granted = part.commands.front().preRender.result_rect;
        EXPECT_EQ(granted.left, std::max<A_long>(r.left, 0));
        EXPECT_EQ(granted.top, std::max<A_long>(r.top, 0));
        EXPECT_EQ(granted.right, std::min(r.right, rt::kWidth));
        EXPECT_EQ(granted.bottom, std::min(r.bottom, rt::kHeight));
        EXPECT_TRUE(rt::SameAsPart(*part.output, *whole.output, granted.left, granted.top));
    }
}

// A host may hand over a Cell Size far below its range: the grid raises it to the smallest
// cell, and so must the margin each tile asks for, or a tile averages less than its cells.
TEST_F(RenderPathsTest, TilesOfCellsRaisedToTheSmallestCellEqualTheWholeFrame) {
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB32);
    rt::SetLook(effect.values(), rt::Looks()[0]);
    for (const double size : {1e-300, 0.0, -5.0}) {
        SCOPED_TRACE(size);
        zm::RenderOptions options;
        options.adjustParam = [size](PF_ParamIndex index, PF_ParamDef& def) {
            if (index == PARAM_CELL_SIZE) def.u.fs_d.value = size;
            if (index == PARAM_CELL_SCALE_U || index == PARAM_CELL_SCALE_V)
                def.u.fs_d.value = 1e6;  // cells 10 px
        };
        const zm::FrameRender whole = effect.RenderFrame(*layer, options);
        ASSERT_TRUE(rt::Clean(whole));
        options.tileWidth = 17;
        options.tileHeight = 13;
        const zm::FrameRender tiled = effect.RenderFrame(*layer, options);
        ASSERT_TRUE(rt::Clean(tiled));
        EXPECT_TRUE(rt::SameAsPart(*tiled.output, *whole.output));
    }
}

TEST_F(RenderPathsTest, ClassicBufferAtAnOutputOriginShowsThatPartOfTheLayer) {
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB128);
    rt::SetLook(effect.values(), rt::Looks()[6]);
    const zm::FrameRender whole = effect.RenderFrame(*layer, zm::RenderOptions{});
    ASSERT_TRUE(rt::Clean(whole));
    // Buffers inside the layer, and one reaching past its top-left corner.
    for (const PF_LRect& buffer : {PF_LRect{10, 20, 90, 60}, PF_LRect{-8, -6, 40, 30}}) {
        zm::RenderOptions classic;
        classic.path = zm::RenderPath::Classic;
        classic.buffer = buffer;
        const zm::FrameRender part = effect.RenderFrame(*layer, classic);
        ASSERT_TRUE(rt::Clean(part));
        const A_long left = std::max<A_long>(buffer.left, 0), top = std::max<A_long>(buffer.top, 0);
        for (A_long y = top; y < buffer.bottom; ++y) {
            for (A_long x = left; x < buffer.right; ++x) {
                ASSERT_TRUE(rt::SamePixel(*part.output, x - buffer.left, y - buffer.top, *whole.output, x, y))
                    << "layer pixel " << x << "," << y << " of buffer at " << buffer.left << ","
                    << buffer.top;
            }
        }
    }
}

// An output origin at either end of the 32-bit range puts the layer some 2^31 pixels away
// from the buffer: nothing of it shows, and no placement overflows on the way.
TEST_F(RenderPathsTest, ClassicBufferAtAnOriginAtTheEndsOfTheRangeShowsNothing) {
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB32);
    rt::SetLook(effect.values(), rt::Looks()[1]);  // Center sampling reads past the layer's edge
    const A_long lowest = INT32_MIN, highest = INT32_MAX;
    for (const auto& [ox, oy] : {std::pair{lowest, A_long{0}}, std::pair{A_long{0}, lowest},
                                 std::pair{highest, highest}, std::pair{lowest, highest}}) {
        SCOPED_TRACE("output origin " + std::to_string(ox) + "," + std::to_string(oy));
        zm::RenderOptions classic;
        classic.path = zm::RenderPath::Classic;
        classic.adjust = [ox, oy](PF_InData& in) {
            in.output_origin_x = ox;
            in.output_origin_y = oy;
        };
        const zm::FrameRender part = effect.RenderFrame(*layer, classic);
        ASSERT_TRUE(rt::Clean(part));
        EXPECT_TRUE(rt::AllZero(*part.output));
    }
}

}  // namespace
