// The picture a GEGL buffer holds, as a layer of the host's and back: straight colour in the
// buffer's own encoding (linear or not, its colour space), at the depth of the buffer's channels.
#pragma once

#include <gegl.h>

#include <memory>

#include "emulator/World.h"

namespace zm::gegl {

// The straight RGBA format a buffer of source is rendered in: 8-bit for u8 channels, 16-bit
// for u16 and float for any other; linear when source is, else in its space's own curve.
// Without a source, non-linear float.
const Babl* RenderFormat(const Babl* source);

// 8, 16 or 32: the bits of the host's worlds for a render format.
int BitsOf(const Babl* renderFormat);

// A world of the pixels of box in input, at the render format's depth; 16-bit channels scaled
// to the host's 0..32768.
std::unique_ptr<World> ReadLayer(GeglBuffer* input, const GeglRectangle& box, const Babl* renderFormat);

// The world's pixels into box of output in the render format; world's 16-bit channels are
// scaled back to 0..65535 in place.
void WriteOutput(World& world, GeglBuffer* output, const GeglRectangle& box, const Babl* renderFormat);

}  // namespace zm::gegl
