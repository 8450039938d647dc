// The last step of every output pixel: a computed colour stored at 8 bits, 16 bits and float,
// and the per-pixel functions' contract with the host.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "output/MosaicFunc.h"
#include "output/StorePixel.h"

namespace {

// Feeds computed colours to StorePixel at all three depths and compares the stored channels
// exactly, then calls the per-pixel functions without a grid. Integer depths clamp and round while
// float keeps what it is given, but at each depth alpha that is not above 0, NaN included, stores
// all zeros. Destinations are filled with known values before a call, so a channel that was not
// written, or was written when it should not be, is visible.
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct ConversionCase {
    const char* what;
    PixelResult in;
    PF_Pixel eight;
    PF_Pixel16 sixteen;
};

TEST(StorePixel, IntegerDepthsClampAndRound) {
    // Channels scale by 255 or 32768 and round to nearest: 0.5 gives 127.5 and stores 128, 0.25
    // gives 63.75 and stores 64. Alpha 0.001 gives 0.255, stored as 0, but 32.768 at 16 bits,
    // stored as 33. Whether the colour is kept depends on alpha before rounding.
    const ConversionCase cases[] = {
        {"half alpha, red above 1, green below 0",
         {0.5, 1.2, -0.1, 0.5},
         {128, 255, 0, 128},
         {16384, 32768, 0, 16384}},
        {"opaque", {1.0, 1.0, 0.0, 0.25}, {255, 255, 0, 64}, {32768, 32768, 0, 8192}},
        {"alpha 0 whatever the colour", {0.0, 1.0, 0.7, 0.3}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"negative alpha", {-0.5, 1.0, 1.0, 1.0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"alpha not a number", {NaN, 1.0, 1.0, 1.0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"tiny alpha rounds to 0, the colour still stands",
         {0.001, 1.0, 0.0, 0.0},
         {0, 255, 0, 0},
         {33, 32768, 0, 0}},
        {"colour not a number", {1.0, NaN, 0.5, 2.0}, {255, 0, 128, 255}, {32768, 0, 16384, 32768}},
        {"alpha above 1", {7.0, 0.5, 0.5, 0.5}, {255, 128, 128, 128}, {32768, 16384, 16384, 16384}},
    };
    for (const ConversionCase& c : cases) {
        PF_Pixel p8{9, 9, 9, 9};
        StorePixel(c.in, p8);
        // Comparing bytes is sound because each pixel is four channels of one size with no padding
        // between them.
        EXPECT_EQ(std::memcmp(&p8, &c.eight, sizeof p8), 0)
            << c.what << ": " << int(p8.alpha) << " " << int(p8.red) << " " << int(p8.green) << " "
            << int(p8.blue);
        PF_Pixel16 p16{9, 9, 9, 9};
        StorePixel(c.in, p16);
        EXPECT_EQ(std::memcmp(&p16, &c.sixteen, sizeof p16), 0)
            << c.what << ": " << p16.alpha << " " << p16.red << " " << p16.green << " " << p16.blue;
    }
}

// Every level of an integer depth, read as a fraction of the full scale, stores as itself.
TEST(StorePixel, IntegerLevelsSurviveTheRoundTrip) {
    // k / 255.0 is mostly inexact, so a store that truncated could drop some levels by one.
    for (int k = 0; k <= 255; ++k) {
        PF_Pixel p{};
        StorePixel(PixelResult{1.0, k / 255.0, 0.0, 0.0}, p);
        ASSERT_EQ(p.red, k);
    }
    for (int k = 0; k <= 32768; ++k) {
        PF_Pixel16 p{};
        // The factor is exactly 1 / 32768, a power of two, so these fractions carry no rounding
        // error.
        StorePixel(PixelResult{1.0, k * 3.0517578125e-05, 0.0, 0.0}, p);
        ASSERT_EQ(p.red, k);
    }
}

TEST(StorePixel, FloatKeepsValuesOutsideTheNominalRange) {
    struct FloatCase {
        const char* what;
        PixelResult in;
        PF_PixelFloat out;
    };
    const FloatCase cases[] = {
        {"above 1 and negative", {0.5, 1.5, -0.25, 0.1}, {0.5f, 1.5f, -0.25f, 0.1f}},
        {"alpha above 1", {3.0, 0.0, 2.0, -1.0}, {3.0f, 0.0f, 2.0f, -1.0f}},
        {"alpha 0", {0.0, 1.5, 1.0, 1.0}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"alpha not a number", {NaN, 1.5, 1.0, 1.0}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"tiny alpha is still positive", {1e-30, 0.3, 0.0, 0.0}, {1e-30f, 0.3f, 0.0f, 0.0f}},
    };
    // The expected floats are the nearest ones to the same decimals, so exact equality asks for a
    // plain narrowing with no clamp.
    for (const FloatCase& c : cases) {
        PF_PixelFloat p{9.0f, 9.0f, 9.0f, 9.0f};
        StorePixel(c.in, p);
        EXPECT_EQ(p.alpha, c.out.alpha) << c.what;
        EXPECT_EQ(p.red, c.out.red) << c.what;
        EXPECT_EQ(p.green, c.out.green) << c.what;
        EXPECT_EQ(p.blue, c.out.blue) << c.what;
    }
}

// Without a grid the functions write nothing, and they never look at the input pixel (given
// here as null).
TEST(MosaicFunc, NullRefconLeavesTheOutputAlone) {
    PF_Pixel p8{1, 2, 3, 4};
    PF_Pixel16 p16{5, 6, 7, 8};
    PF_PixelFloat p32{0.5f, 0.25f, -1.0f, 2.0f};
    EXPECT_EQ(MosaicFunc8(nullptr, 3, 4, nullptr, &p8), PF_Err_NONE);
    EXPECT_EQ(MosaicFunc16(nullptr, 3, 4, nullptr, &p16), PF_Err_NONE);
    EXPECT_EQ(MosaicFunc32(nullptr, 3, 4, nullptr, &p32), PF_Err_NONE);
    EXPECT_EQ(p8.alpha, 1);
    EXPECT_EQ(p8.blue, 4);
    EXPECT_EQ(p16.alpha, 5);
    EXPECT_EQ(p16.blue, 8);
    EXPECT_EQ(p32.alpha, 0.5f);
    EXPECT_EQ(p32.blue, 2.0f);
}

}  // namespace
