// Frames rendered through the built module for the render tests: small patterned layers at
// every depth, looks to render them with, and pixel-exact comparisons of worlds.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "emulator/Render.h"
#include "render_look.h"

namespace rt {

constexpr A_long kWidth = 96;
constexpr A_long kHeight = 64;
constexpr PF_PixelFormat kFormats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};

std::string FormatName(PF_PixelFormat format);

// Colour that changes from pixel to pixel, with a half-transparent band and a few fully
// transparent pixels, so that a tile's average depends on exactly which pixels it covers.
std::unique_ptr<zm::World> Pattern(A_long width, A_long height, PF_PixelFormat format, unsigned seed = 7);

// A pixel's alpha, red, green and blue as doubles, at any depth.
std::array<double, 4> Channels(const zm::World& world, A_long x, A_long y);

bool SamePixel(const zm::World& a, A_long ax, A_long ay, const zm::World& b, A_long bx, A_long by);

// a equals the part of b whose top-left pixel is (x, y), byte for byte.
::testing::AssertionResult SameAsPart(const zm::World& a, const zm::World& b, A_long x = 0, A_long y = 0);

// No error and nothing left checked out or acquired by any command.
::testing::AssertionResult Clean(const zm::FrameRender& render);

bool AllZero(const zm::World& world);

// Rotation, stretch, gap and an off-pixel centre, for each geometry and sampling mode.
std::vector<Look> Looks();

}  // namespace rt
