// Writing the output through the host's iteration suites: the suite and per-pixel function
// for each depth, missing suites, a host without the world suite, interruption by the user;
// and the emulated host's iterate itself.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "emulator/CommandScope.h"
#include "emulator/Host.h"
#include "emulator/Suites.h"
#include "emulator/World.h"
#include "grid_fixtures.h"
#include "output/IteratePixels.h"
#include "shell/DrawFrame.h"

namespace {

constexpr A_long W = 24;
constexpr A_long H = 20;

struct DepthCase {
    PF_PixelFormat format;
    const char* suite;
};

const DepthCase kDepths[] = {
    {PF_PixelFormat_ARGB32, kPFIterate8Suite},
    {PF_PixelFormat_ARGB64, kPFIterate16Suite},
    {PF_PixelFormat_ARGB128, kPFIterateFloatSuite},
};

// Listed apart from kDepths so that a test can check that the suites of the other depths stay
// unused.
const char* const kIterateSuites[] = {kPFIterate8Suite, kPFIterate16Suite, kPFIterateFloatSuite};

// A frame without a table over an opaque layer as large as the output, so that every output
// pixel comes out non-zero.
struct Frame {
    // 0x40 in each byte makes the alpha positive at every depth (64, 0x4040 and about 3.0), so the
    // layer passes through instead of being zeroed. grid keeps source's def, so a copy of grid
    // must not outlive the Frame.
    explicit Frame(PF_PixelFormat format) : source(W, H, format), output(W, H, format) {
        source.Fill(std::byte{0x40});
        output.Fill(std::byte{0x00});
        grid = MakeGrid(GEOMETRY_SQUARE, 0.0, 8.0, 8.0, 0.0, 0.0);
        grid.source = source.def();
        grid.sourceWidth = W;
        grid.sourceHeight = H;
    }
    // A pixel counts as untouched when all its bytes are still the zeros the constructor wrote.
    // Looking at bytes lets one function serve all depths, and it works because a pixel copied
    // from the filled layer is not all zero.
    A_long UntouchedPixels() const {
        A_long count = 0;
        const size_t bytes = zm::PixelSize(output.format());
        for (A_long y = 0; y < H; ++y) {
            for (A_long x = 0; x < W; ++x) {
                const std::byte* p = output.Row(y) + x * bytes;
                bool zero = true;
                for (size_t b = 0; b < bytes; ++b) {
                    zero = zero && p[b] == std::byte{0};
                }
                count += zero ? 1 : 0;
            }
        }
        return count;
    }

    zm::World source;
    zm::World output;
    GridInfo grid;
};

class IteratePixelsHost : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so faults set on this host do not carry over to the
    // next test.
    zm::Host host_{zm::NoModule{}, 4};
};

TEST_F(IteratePixelsHost, EachDepthUsesItsOwnSuiteAndWritesEveryPixel) {
    for (const DepthCase& d : kDepths) {
        SCOPED_TRACE(d.suite);
        Frame frame(d.format);
        zm::CommandScope command(host_);
        EXPECT_EQ(IteratePixels(command.in_data(), frame.grid, PixelTables{}, frame.output.format(),
                                frame.source.def(), frame.output.def()),
                  PF_Err_NONE);
        EXPECT_EQ(frame.UntouchedPixels(), 0);
        EXPECT_TRUE(frame.output.PaddingIntact());
        // Exactly one acquire for the depth's own suite also rules out taking it again for each
        // row or pixel.
        for (const char* suite : kIterateSuites) {
            EXPECT_EQ(command.context().suites.acquires(suite), suite == d.suite ? 1 : 0) << suite;
        }
        EXPECT_EQ(command.context().suites.acquires(kPFWorldSuite), 0) << "the depth is the caller's";
        EXPECT_TRUE(command.Leftovers().empty());
    }
}

TEST_F(IteratePixelsHost, MissingSuiteForTheDepthGives516WithEverythingReleased) {
    for (const DepthCase& d : kDepths) {
        SCOPED_TRACE(d.suite);
        host_.faults().missingSuites = {d.suite};
        Frame frame(d.format);
        zm::CommandScope command(host_);
        // A missing suite is reported by throwing a PF_Err, unlike an interruption, which is
        // returned. If nothing is thrown, this stays PF_Err_NONE and the check below fails.
        PF_Err thrown = PF_Err_NONE;
        try {
            IteratePixels(command.in_data(), frame.grid, PixelTables{}, frame.output.format(),
                          frame.source.def(), frame.output.def());
        } catch (PF_Err err) {
            thrown = err;
        }
        EXPECT_EQ(thrown, PF_Err_BAD_CALLBACK_PARAM);
        // All 480 pixels are still zero, so the failure has to come before the first write.
        EXPECT_EQ(frame.UntouchedPixels(), W * H);
        EXPECT_TRUE(command.Leftovers().empty());
    }
}

// A whole frame asks the host for the output's depth once, for both passes, and takes the
// output as 8 bits, though it is float, where the world suite is missing.
TEST_F(IteratePixelsHost, DrawFrameAsksTheDepthOnce) {
    for (const bool worldSuite : {true, false}) {
        SCOPED_TRACE(worldSuite ? "world suite" : "no world suite");
        host_.faults().missingSuites.clear();
        if (!worldSuite) host_.faults().missingSuites = {kPFWorldSuite};
        Frame frame(PF_PixelFormat_ARGB128);
        zm::CommandScope command(host_);
        const FramePlacement place{0, 0, 0, 0, W, H, frame.source.def(), PF_LRect{0, 0, W, H}};
        EXPECT_EQ(DrawFrame(command.in_data(), frame.grid, place, frame.output.def(), frame.output.def()),
                  PF_Err_NONE);
        // With the world suite the bands take the 8-bit suite once and the pixels the float suite
        // once. Without it both passes use the 8-bit suite, which makes 2 and 0. The test checks
        // the suites and not the pixels.
        EXPECT_EQ(command.context().suites.acquires(kPFWorldSuite), worldSuite ? 1 : 0);
        EXPECT_EQ(command.context().suites.acquires(kPFIterateFloatSuite), worldSuite ? 1 : 0);
        EXPECT_EQ(command.context().suites.acquires(kPFIterate8Suite), worldSuite ? 1 : 2)
            << "the bands always, the pixels where the depth is taken as 8 bits";
        EXPECT_TRUE(command.Leftovers().empty());
    }
}

TEST_F(IteratePixelsHost, InterruptionComesBackUnchanged) {
    for (const DepthCase& d : kDepths) {
        SCOPED_TRACE(d.suite);
        host_.faults().interruptAfterRows = 3;
        Frame frame(d.format);
        zm::CommandScope command(host_);
        EXPECT_EQ(IteratePixels(command.in_data(), frame.grid, PixelTables{}, frame.output.format(),
                                frame.source.def(), frame.output.def()),
                  PF_Interrupt_CANCEL);
        // At most three rows of 24 may be written, so at least 24 * 17 = 408 of the 480 pixels
        // stay zero. As a lower bound it also accepts fewer finished rows.
        EXPECT_GE(frame.UntouchedPixels(), W * (H - 3));
        EXPECT_TRUE(command.Leftovers().empty());
    }
}

// A pixel function that counts its calls in each output pixel and records where it was
// called; it fails at one pixel when asked.
struct Visit {
    A_long failX = -1;
    A_long failY = -1;
    PF_Err failure = PF_Err_NONE;
};

template <class Pixel>
PF_Err Record(void* refcon, A_long x, A_long y, Pixel*, Pixel* out) {
    const Visit& visit = *static_cast<const Visit*>(refcon);
    // Failing before the writes leaves the failing pixel as it was.
    if (x == visit.failX && y == visit.failY) {
        return visit.failure;
    }
    // Adding 1 instead of storing 1 makes a second visit show as 2, which needs a world that
    // starts at zero. Each call writes its own pixel alone, so the order of calls does not matter.
    // Coordinates below 24 fit even the 8-bit channels.
    out->alpha = static_cast<decltype(out->alpha)>(out->alpha + 1);
    out->red = static_cast<decltype(out->red)>(x);
    out->green = static_cast<decltype(out->green)>(y);
    return PF_Err_NONE;
}

template <class Pixel, class Suite>
void ExpectIterate(zm::Host& host, const Suite* suite, PF_PixelFormat format) {
    SCOPED_TRACE(std::to_string(sizeof(Pixel)) + "-byte pixels");
    zm::CommandScope command(host);
    struct AreaCase {
        const char* what;
        bool whole;
        PF_Rect area;
    };
    // Right and bottom are exclusive: the second area covers columns 3 to 16 and rows 2 to 14, 182
    // pixels. The third must be clipped to columns 0 to 23 and rows 10 to 19. The first is passed
    // as a null pointer, so its rectangle is unused.
    const AreaCase areas[] = {{"null area", true, {0, 0, 0, 0}},
                              {"given area", false, {3, 2, 17, 15}},
                              {"area beyond the world", false, {-4, 10, W + 9, H + 3}}};
    for (const AreaCase& a : areas) {
        // Each area gets a new world, as counts left from the previous one would add up.
        zm::World dst(W, H, format);
        Visit visit;
        EXPECT_EQ(suite->iterate(command.in_data(), 0, H, nullptr, a.whole ? nullptr : &a.area, &visit,
                                 Record<Pixel>, dst.def()),
                  PF_Err_NONE)
            << a.what;
        for (A_long y = 0; y < H; ++y) {
            for (A_long x = 0; x < W; ++x) {
                const bool inside =
                    a.whole || (x >= a.area.left && x < a.area.right && y >= a.area.top && y < a.area.bottom);
                const Pixel& p = dst.At<Pixel>(x, y);
                ASSERT_EQ(p.alpha, inside ? 1 : 0) << a.what << " at " << x << "," << y;
                if (inside) {
                    ASSERT_EQ(p.red, x);
                    ASSERT_EQ(p.green, y);
                }
            }
        }
        EXPECT_TRUE(dst.PaddingIntact()) << a.what;
    }

    zm::World dst(W, H, format);
    Visit visit{5, 7, PF_Err_INTERNAL_STRUCT_DAMAGED};
    EXPECT_EQ(suite->iterate(command.in_data(), 0, H, nullptr, nullptr, &visit, Record<Pixel>, dst.def()),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    // (6, 7) comes right after the failing pixel (5, 7). Other rows are not checked, so the test
    // leaves open how far they got.
    EXPECT_EQ(dst.At<Pixel>(6, 7).alpha, 0) << "the failing row goes no further";
}

TEST(EmulatorIterate, VisitsEveryPixelOfTheAreaOnceAndStopsOnAnError) {
    zm::Host host(zm::NoModule{}, 4);
    ExpectIterate<PF_Pixel>(host, zm::Iterate8Suite(), PF_PixelFormat_ARGB32);
    ExpectIterate<PF_Pixel16>(host, zm::Iterate16Suite(), PF_PixelFormat_ARGB64);
    ExpectIterate<PF_PixelFloat>(host, zm::IterateFloatSuite(), PF_PixelFormat_ARGB128);
}

}  // namespace
