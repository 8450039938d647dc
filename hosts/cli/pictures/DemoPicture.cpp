/*
 * Computes a test picture pixel by pixel in float RGBA from formulas, then converts it to a world
 * of the depth asked for. Each pixel starts as background and is overwritten by the shapes that
 * cover it, so later shapes lie on top; alpha is settled last. Positions are fractions of width
 * and height, so the layout follows the picture's size.
 */
#include "cli/pictures/DemoPicture.h"

#include <OpenImageIO/imagebuf.h>

#include <algorithm>
#include <cmath>

#include "cli/pictures/PictureWorld.h"

namespace zm::cli {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each channel is a trapezoid over the colour circle, shifted by a third for each. h = 0 gives
// yellow (1, 1, 0) and h = 1/6 green (0, 1, 0). h must not be negative, as fmod keeps the sign.
void Hue(double h, float rgb[3]) {
    for (int c = 0; c < 3; ++c) {
        const double k = std::fmod(h * 6.0 + (c == 0 ? 0.0 : c == 1 ? 4.0 : 2.0), 6.0);
        rgb[c] = static_cast<float>(1.0 - std::clamp(std::min(k, 4.0 - k), 0.0, 1.0));
    }
}

}  // namespace

std::unique_ptr<World> DemoPicture(int width, int height, int depth) {
    OIIO::ImageBuf picture(OIIO::ImageSpec(width, height, 4, OIIO::TypeDesc::FLOAT));
    // Lengths measured by the shorter side keep the disc and rings round in a picture that is not
    // square.
    const double s = std::min(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            float* p = static_cast<float*>(picture.pixeladdr(x, y));
            // Background: hue across, light to dark down.
            Hue(u * 0.85 + v * 0.15, p);
            const double shade = 1.0 - 0.65 * v;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(p[c] * shade + 0.08 * (1 - shade));
            p[3] = 1.0f;

            const double px = x + 0.5, py = y + 0.5;
            // Hard shapes: a white disc with a dark ring, a black bar, a yellow triangle.
            const double dx = px - 0.22 * width, dy = py - 0.35 * height, r = std::hypot(dx, dy);
            if (r < 0.17 * s) std::fill(p, p + 3, r > 0.14 * s ? 0.05f : 0.97f);
            if (px > 0.05 * width && px < 0.45 * width && py > 0.72 * height && py < 0.8 * height)
                std::fill(p, p + 3, 0.02f);
            const double tx = (px - 0.5 * width) / s, ty = (py - 0.18 * height) / s;
            // The point is at the top; the half-width grows to 0.6 * 0.28 = 0.168 of s at the
            // base.
            if (ty > 0 && ty < 0.28 && std::fabs(tx) < ty * 0.6) {
                p[0] = 1.0f;
                p[1] = 0.85f;
                p[2] = 0.1f;
            }
            // Fine detail: a zone plate, rings ever closer.
            const double zx = px - 0.55 * width, zy = py - 0.7 * height, zr2 = zx * zx + zy * zy;
            if (zr2 < (0.2 * s) * (0.2 * s)) {
                // The phase grows with the squared radius: white at the centre, black at about
                // 0.112 s, white again at about 0.158 s.
                const float ring = static_cast<float>(0.5 + 0.5 * std::cos(kPi * zr2 / (0.05 * s * s) * 4.0));
                std::fill(p, p + 3, ring);
            }
            // Partial alpha: fading out towards the right edge; zero alpha: a hole and a slot.
            if (u > 0.78) p[3] = static_cast<float>(std::clamp((1.0 - u) / 0.22, 0.0, 1.0));
            if (std::hypot(px - 0.86 * width, py - 0.3 * height) < 0.09 * s) p[3] = 0.0f;
            if (u > 0.8 && u < 0.95 && v > 0.8 && v < 0.86) p[3] = 0.0f;
            // Must follow every change to colour and alpha, so that fully transparent pixels hold
            // no hidden colour.
            if (p[3] == 0.0f) std::fill(p, p + 3, 0.0f);
        }
    }
    return ToWorld(picture, kHostOfRgba, depth);
}

}  // namespace zm::cli
