#include "render_fixture.h"

#include <cstring>

#include "emulator/PixelFormat.h"

namespace rt {

std::string FormatName(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB64: return "16-bit";
        case PF_PixelFormat_ARGB128: return "float";
        default: return "8-bit";
    }
}

namespace {

// A small integer hash, so that neighbouring pixels differ without any visible structure.
double Noise(unsigned seed, A_long x, A_long y, int channel) {
    unsigned h = seed * 0x9E3779B1u ^ static_cast<unsigned>(x) * 0x85EBCA77u ^
                 static_cast<unsigned>(y) * 0xC2B2AE3Du ^ static_cast<unsigned>(channel) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return (h & 0xFFFF) / 65535.0;
}

template <class Pixel>
void Fill(zm::World& world, unsigned seed) {
    for (A_long y = 0; y < world.height(); ++y) {
        for (A_long x = 0; x < world.width(); ++x) {
            double a = 1.0;
            if (y * 3 > world.height() && y * 2 < world.height()) a = 0.35 + 0.3 * Noise(seed, x, y, 0);
            if (Noise(seed, x, y, 4) < 0.03) a = 0.0;
            const double r = 0.5 * Noise(seed, x, y, 1) + 0.5 * x / world.width();
            const double g = 0.5 * Noise(seed, x, y, 2) + 0.5 * y / world.height();
            const double b = Noise(seed, x, y, 3);
            Pixel& p = world.At<Pixel>(x, y);
            if constexpr (sizeof(p.alpha) == 1) {
                p = {static_cast<A_u_char>(a * 255 + 0.5), static_cast<A_u_char>(r * 255 + 0.5),
                     static_cast<A_u_char>(g * 255 + 0.5), static_cast<A_u_char>(b * 255 + 0.5)};
            } else if constexpr (sizeof(p.alpha) == 2) {
                p = {static_cast<A_u_short>(a * 32768 + 0.5), static_cast<A_u_short>(r * 32768 + 0.5),
                     static_cast<A_u_short>(g * 32768 + 0.5), static_cast<A_u_short>(b * 32768 + 0.5)};
            } else {
                p = {static_cast<float>(a), static_cast<float>(r * 1.2), static_cast<float>(g),
                     static_cast<float>(b - 0.1)};
            }
        }
    }
}

}  // namespace

std::unique_ptr<zm::World> Pattern(A_long width, A_long height, PF_PixelFormat format, unsigned seed) {
    auto world = std::make_unique<zm::World>(width, height, format);
    zm::WithPixel(format, [&]<class Pixel>(Pixel) { Fill<Pixel>(*world, seed); });
    return world;
}

std::array<double, 4> Channels(const zm::World& world, A_long x, A_long y) {
    return zm::WithPixel(world.format(), [&]<class Pixel>(Pixel) -> std::array<double, 4> {
        const Pixel& p = world.At<Pixel>(x, y);
        constexpr double max = zm::PixelTraits<Pixel>::maxChannel;
        return {p.alpha / max, p.red / max, p.green / max, p.blue / max};
    });
}

bool SamePixel(const zm::World& a, A_long ax, A_long ay, const zm::World& b, A_long bx, A_long by) {
    const size_t size = zm::PixelSize(a.format());
    return a.format() == b.format() && std::memcmp(a.Row(ay) + ax * size, b.Row(by) + bx * size, size) == 0;
}

::testing::AssertionResult SameAsPart(const zm::World& a, const zm::World& b, A_long x0, A_long y0) {
    if (a.format() != b.format() || x0 < 0 || y0 < 0 || x0 + a.width() > b.width() ||
        y0 + a.height() > b.height()) {
        return ::testing::AssertionFailure()
               << "a " << a.width() << "x" << a.height() << " world does not fit a " << b.width() << "x"
               << b.height() << " one at " << x0 << "," << y0;
    }
    int differing = 0;
    std::string first;
    for (A_long y = 0; y < a.height(); ++y) {
        for (A_long x = 0; x < a.width(); ++x) {
            if (SamePixel(a, x, y, b, x + x0, y + y0)) continue;
            if (differing++ == 0) {
                const auto ca = Channels(a, x, y), cb = Channels(b, x + x0, y + y0);
                first = "first at " + std::to_string(x) + "," + std::to_string(y) + ": (" +
                        std::to_string(ca[0]) + " " + std::to_string(ca[1]) + " " + std::to_string(ca[2]) +
                        " " + std::to_string(ca[3]) + ") against (" + std::to_string(cb[0]) + " " +
                        std::to_string(cb[1]) + " " + std::to_string(cb[2]) + " " + std::to_string(cb[3]) +
                        ")";
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, " << first;
}

::testing::AssertionResult Clean(const zm::FrameRender& render) {
    if (render.err != PF_Err_NONE) return ::testing::AssertionFailure() << "error " << render.err;
    const std::vector<std::string> lines = render.Leftovers();
    if (lines.empty()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (const std::string& line : lines) failure << line << "; ";
    return failure;
}

bool AllZero(const zm::World& world) {
    const size_t bytes = static_cast<size_t>(world.width()) * zm::PixelSize(world.format());
    for (A_long y = 0; y < world.height(); ++y) {
        for (size_t i = 0; i < bytes; ++i) {
            if (world.Row(y)[i] != std::byte{0}) return false;
        }
    }
    return true;
}

std::vector<Look> Looks() {
    std::vector<Look> looks;
    for (const char* geometry : {"Square", "Diamond", "Triangle", "Hex"}) {
        for (const char* sample : {"Average", "Center"}) {
            Look look;
            look.geometry = geometry;
            look.sample = sample;
            look.rotation = 17.5;
            look.scaleU = 130;
            look.scaleV = 80;
            look.gap = 1.5;
            look.anchor = sample[0] == 'A' ? "Face" : "Vertex";
            looks.push_back(look);
        }
    }
    return looks;
}

}  // namespace rt
