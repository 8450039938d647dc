/*
 * Moves pixels between a GEGL buffer and a host World, leaving the conversion of encoding and
 * channel order to babl. One render format, chosen from the source, ties the steps together: it
 * sets the World's depth on reading and is needed again on writing. Only 16-bit pixels get an
 * extra pass, since the host's full value there is 32768 and babl's is 65535.
 */
#include "gegl/Frame.h"

#include <algorithm>
#include <string>

#include "emulator/PixelFormat.h"

namespace zm::gegl {

namespace {

bool Linear(const Babl* format) {
    return babl_get_model_flags(babl_format_get_model(format)) & BABL_MODEL_FLAG_LINEAR;
}

std::string TypeName(const Babl* format) { return babl_get_name(babl_format_get_type(format, 0)); }

// The render format with its channels in the host's order: alpha, red, green, blue.
const Babl* HostOrder(const Babl* renderFormat) {
    // Space, linearity and channel type are carried over, so only the order of the channels
    // differs from the render format.
    const Babl* space = babl_format_get_space(renderFormat);
    const bool linear = Linear(renderFormat);
    return babl_format_new(babl_model_with_space(linear ? "RGBA" : "R'G'B'A", space),
                           babl_type(TypeName(renderFormat).c_str()), babl_component("A"),
                           babl_component(linear ? "R" : "R'"), babl_component(linear ? "G" : "G'"),
                           babl_component(linear ? "B" : "B'"), nullptr);
}

// Each 16-bit channel of the world through scale.
template <class Scale>
void ScaleSixteen(World& world, Scale scale) {
    for (A_long y = 0; y < world.height(); ++y) {
        auto* channels = reinterpret_cast<A_u_short*>(world.Row(y));
        std::transform(channels, channels + 4 * static_cast<size_t>(world.width()), channels, scale);
    }
}

}  // namespace

const Babl* RenderFormat(const Babl* source) {
    if (!source) return babl_format("R'G'B'A float");
    const std::string type = TypeName(source);
    // Half, double and u32 channels thus become float, while a "Y' u8" source gives "R'G'B'A u8".
    const std::string depth = type == "u8" || type == "u16" ? type : "float";
    return babl_format_with_space(((Linear(source) ? "RGBA " : "R'G'B'A ") + depth).c_str(),
                                  babl_format_get_space(source));
}

int BitsOf(const Babl* renderFormat) {
    const std::string type = TypeName(renderFormat);
    return type == "u8" ? 8 : type == "u16" ? 16 : 32;
}

std::unique_ptr<World> ReadLayer(GeglBuffer* input, const GeglRectangle& box, const Babl* renderFormat) {
    auto world = std::make_unique<World>(box.width, box.height, FormatOfBits(BitsOf(renderFormat)));
    // Rowbytes is the stride, so padding at the end of a row is stepped over.
    gegl_buffer_get(input, &box, 1.0, HostOrder(renderFormat), world->Row(0), world->def()->rowbytes,
                    GEGL_ABYSS_NONE);
    if (world->format() == PF_PixelFormat_ARGB64) ScaleSixteen(*world, HostOf16);
    return world;
}

void WriteOutput(World& world, GeglBuffer* output, const GeglRectangle& box, const Babl* renderFormat) {
    // Has to come before the buffer is set, as babl takes 65535 for full in u16.
    if (world.format() == PF_PixelFormat_ARGB64) ScaleSixteen(world, SixteenOfHost);
    gegl_buffer_set(output, &box, 0, HostOrder(renderFormat), world.Row(0), world.def()->rowbytes);
}

}  // namespace zm::gegl
