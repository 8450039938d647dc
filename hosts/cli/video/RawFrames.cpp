/*
 * Moves pixels between worlds and the raw layouts that ffmpeg takes and gives. 8-bit worlds need
 * no conversion, so AppendRows only lists their rows for reading or writing in place. Deeper
 * worlds go through a band of 16-bit RGBA rows: DeepBandRows gives its height, FromRgba16 fills
 * the world from it and ToRgba16 fills it from the world.
 */
#include "cli/video/RawFrames.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "emulator/PixelFormat.h"

namespace zm::cli {

namespace {

// Where the host keeps one channel of pixel x on a row: alpha, red, green, blue.
template <class Pixel>
Pixel* PixelsOf(const World& world, A_long y) {
    return reinterpret_cast<Pixel*>(world.Row(y));
}

uint16_t FloatTo16(float v) {
    // NaN is replaced before rounding, since lround has no defined result for it. 0.5 becomes
    // 32767.5 and rounds to 32768.
    return static_cast<uint16_t>(std::lround(std::isnan(v) ? 0.0 : std::clamp(v, 0.0f, 1.0f) * 65535.0));
}

// Runs row(y) for every row from first to last (excluded) on the threads of the arena it is
// called in.
template <class Row>
void EachRow(A_long first, A_long last, const Row& row) {
    // Returns only when all rows are done, so row may refer to the caller's locals. Rows run at
    // once and in no fixed order, so each must write only its own pixels.
    tbb::parallel_for(tbb::blocked_range<A_long>(first, last), [&](const tbb::blocked_range<A_long>& rows) {
        for (A_long y = rows.begin(); y < rows.end(); ++y) row(y);
    });
}

}  // namespace

int64_t Rescaled(int64_t steps, const StreamTimeBase& from, const StreamTimeBase& to) {
    const __int128 scaled = static_cast<__int128>(steps) * from.num * to.den;
    const __int128 per = static_cast<__int128>(from.den) * to.num;
    // Rounds to the nearest step, halves away from 0: 3 steps of 1/2 in steps of 1 are (3 + 1) / 2
    // = 2, and -3 give -2.
    return static_cast<int64_t>((scaled >= 0 ? scaled + per / 2 : scaled - per / 2) / per);
}

const char* RawFormat(bool eightBit) { return eightBit ? "argb" : "rgba64le"; }
std::string RawFourcc(bool eightBit) { return eightBit ? "ARGB" : std::string("RBA\x40"); }

void AppendRows(const World& world, std::vector<iovec>& parts) {
    const size_t rowBytes = static_cast<size_t>(world.width()) * 4;
    // The parts point into the world's own memory, which must stay in place while they are used.
    for (A_long y = 0; y < world.height(); ++y) parts.push_back({world.Row(y), rowBytes});
}

A_long DeepBandRows(A_long width) {
    const size_t rowBytes = static_cast<size_t>(width) * 4 * sizeof(uint16_t);
    // About 1 MiB, but at least one row: a width of 1920 takes 15360 bytes a row and gives 68
    // rows. The width must be above 0.
    return static_cast<A_long>(std::max<size_t>(1, (size_t{1} << 20) / rowBytes));
}

void FromRgba16(const uint16_t* band, A_long top, A_long rows, World& world) {
    const A_long width = world.width();
    const size_t rowValues = static_cast<size_t>(width) * 4;
    EachRow(top, top + rows, [&](A_long y) {
        // The band begins at row top of the world and has no gaps between its rows.
        const uint16_t* row = band + static_cast<size_t>(y - top) * rowValues;
        for (A_long x = 0; x < width; ++x) {
            const uint16_t* rgba = row + static_cast<size_t>(x) * 4;
            if (world.format() == PF_PixelFormat_ARGB64) {
                PF_Pixel16& p = PixelsOf<PF_Pixel16>(world, y)[x];
                // Alpha moves from last place in the band to first in the host's pixel.
                p = {HostOf16(rgba[3]), HostOf16(rgba[0]), HostOf16(rgba[1]), HostOf16(rgba[2])};
            } else {
                PF_PixelFloat& p = PixelsOf<PF_PixelFloat>(world, y)[x];
                p = {rgba[3] / 65535.0f, rgba[0] / 65535.0f, rgba[1] / 65535.0f, rgba[2] / 65535.0f};
            }
        }
    });
}

void ToRgba16(const World& world, A_long top, A_long rows, uint16_t* band) {
    const A_long width = world.width();
    const size_t rowValues = static_cast<size_t>(width) * 4;
    EachRow(top, top + rows, [&](A_long y) {
        uint16_t* row = band + static_cast<size_t>(y - top) * rowValues;
        for (A_long x = 0; x < width; ++x) {
            uint16_t* rgba = row + static_cast<size_t>(x) * 4;
            if (world.format() == PF_PixelFormat_ARGB64) {
                const PF_Pixel16& p = PixelsOf<PF_Pixel16>(world, y)[x];
                rgba[0] = SixteenOfHost(p.red), rgba[1] = SixteenOfHost(p.green),
                rgba[2] = SixteenOfHost(p.blue), rgba[3] = SixteenOfHost(p.alpha);
            } else {
                const PF_PixelFloat& p = PixelsOf<PF_PixelFloat>(world, y)[x];
                rgba[0] = FloatTo16(p.red), rgba[1] = FloatTo16(p.green), rgba[2] = FloatTo16(p.blue),
                rgba[3] = FloatTo16(p.alpha);
            }
        }
    });
}

}  // namespace zm::cli
