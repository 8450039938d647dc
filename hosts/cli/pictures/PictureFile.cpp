#include "cli/pictures/PictureFile.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

#include "cli/pictures/LosslessWebp.h"
#include "cli/pictures/MemoryFile.h"
#include "cli/pictures/PictureWorld.h"
#include "cli/pictures/WebpContainer.h"
#include "cli/process/CheckedFile.h"
#include "emulator/PixelFormat.h"

namespace zm::cli {

struct PictureMetadata {
    // The file's description with the geometry of the layer: its display window, upright.
    OIIO::ImageSpec description;
    std::string alphaName;  // the file's name of its alpha channel, empty for none
    // Where the file's data window reaches past its display window (overscan): the file's
    // pixels, colour channels then alpha (opaque for a file without), straight, in float.
    OIIO::ImageBuf overscan;
    bool lossless = false;  // a WebP picture stored losslessly
};

namespace {

using OIIO::ImageBuf;
using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::ROI;
using OIIO::TypeDesc;

// Our channel types and OpenImageIO's.
constexpr std::pair<SampleType, TypeDesc::BASETYPE> kSampleTypes[] = {
    {SampleType::UInt8, TypeDesc::UINT8},   {SampleType::Int8, TypeDesc::INT8},
    {SampleType::UInt16, TypeDesc::UINT16}, {SampleType::Int16, TypeDesc::INT16},
    {SampleType::UInt32, TypeDesc::UINT32}, {SampleType::Int32, TypeDesc::INT32},
    {SampleType::UInt64, TypeDesc::UINT64}, {SampleType::Int64, TypeDesc::INT64},
    {SampleType::Half, TypeDesc::HALF},     {SampleType::Float, TypeDesc::FLOAT},
    {SampleType::Double, TypeDesc::DOUBLE},
};

// A file's channels are always numbers; anything else would be read and written as float.
SampleType SampleOf(TypeDesc type) {
    for (const auto& [sample, base] : kSampleTypes) {
        if (type.basetype == base) return sample;
    }
    return SampleType::Float;
}

TypeDesc TypeOf(SampleType sample) {
    for (const auto& [ours, base] : kSampleTypes) {
        if (ours == sample) return base;
    }
    return TypeDesc::FLOAT;
}

std::runtime_error Failure(const std::string& path, const std::string& what, std::string detail) {
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    const size_t newline = detail.find('\n');
    if (newline != std::string::npos) detail.resize(newline);
    return std::runtime_error(path + ": " + what + (detail.empty() ? "" : " (" + detail + ")"));
}

// Keeps the error output quiet while a decoder runs: some (libpng) print their complaints
// there besides reporting them, and zmosaic says what went wrong in one line of its own.
class QuietErrors {
public:
    QuietErrors() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietErrors() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    int saved_;
};

std::unique_ptr<ImageInput> Open(const std::string& path) {
    std::error_code error;
    if (path.empty()) throw std::runtime_error("no input file was named");
    if (std::filesystem::is_directory(path, error)) throw Failure(path, "is a folder, not a picture", "");
    if (!std::filesystem::exists(path, error)) throw Failure(path, "no such file", "");
    // Straight colour stays straight: OpenImageIO would otherwise premultiply PNG and TIFF.
    ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = ImageInput::open(path, &config);
    if (in) return in;
    const std::string detail = OIIO::geterror();
    if (detail.find("could not find a format reader") != std::string::npos) {
        throw Failure(path, "is not a picture in a format that can be read", "");
    }
    throw Failure(path, "cannot read this picture", detail);
}

// What a file holds beyond its first picture and its colour and alpha channels: it is not
// rendered, and the user is told so.
std::vector<std::string> Unrendered(ImageInput& in, const std::string& path, const std::vector<int>& used) {
    std::vector<std::string> notes;
    int subimages = 1;
    while (in.seek_subimage(subimages, 0)) ++subimages;
    in.seek_subimage(0, 0);
    if (subimages > 1) {
        notes.push_back(path + ": only the first of its " + std::to_string(subimages) +
                        " parts (pages, frames or subimages) is rendered and written");
    }
    std::string extra;
    const ImageSpec& layout = in.spec();
    for (int c = 0; c < layout.nchannels; ++c) {
        if (std::find(used.begin(), used.end(), c) == used.end())
            extra += (extra.empty() ? "" : ", ") + std::string(layout.channel_name(c));
    }
    if (!extra.empty())
        notes.push_back(path + ": the channels " + extra + " are not rendered and not written");
    return notes;
}

// OpenImageIO's WebP writer takes colour with alpha as premultiplied in a gamma of 2.2, and
// unpremultiplies it so: straight colour (float) is premultiplied that way for it.
void PremultiplyForWebp(ImageBuf& pixels) {
    for (ImageBuf::Iterator<float> p(pixels); !p.done(); ++p) {
        const float alpha = p[3];
        const float a = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) {
            const float stored = p[c];
            const float value = std::isnan(stored) ? 0.0f : std::clamp(stored, 0.0f, 1.0f);
            p[c] = std::pow(std::pow(value, 2.2f) * a, 1 / 2.2f);
        }
    }
}

// Whether a pixel of picture has its alpha, channel alpha, neither 0 nor 1.
bool SemiTransparent(const ImageBuf& picture, int alpha) {
    for (ImageBuf::ConstIterator<float> p(picture); !p.done(); ++p) {
        if (p[alpha] > 0 && p[alpha] < 1) return true;
    }
    return false;
}

// Whether a picture stored in this orientation is shown turned by a quarter (its width the
// height shown).
bool Transposed(int orientation) { return orientation >= 5 && orientation <= 8; }

// The picture shown as its orientation says (EXIF's 2 to 8: mirrored, turned or both).
// OpenImageIO's own reorient turns 5 and 7 the wrong way.
ImageBuf Upright(const ImageBuf& stored, int orientation) {
    namespace algo = OIIO::ImageBufAlgo;
    switch (orientation) {
        case 2: return algo::flop(stored);
        case 3: return algo::rotate180(stored);
        case 4: return algo::flip(stored);
        case 5: return algo::transpose(stored);
        case 6: return algo::rotate90(stored);
        case 7: return algo::flip(algo::rotate90(stored));
        case 8: return algo::rotate270(stored);
        default: return stored;
    }
}

// Whether the colour and alpha channels used of picture hold values beyond 0 to 1.
bool BeyondOneOrZero(const ImageBuf& picture, const std::vector<int>& used) {
    const std::vector<float> low(picture.nchannels(), 0.0f), high(picture.nchannels(), 1.0f);
    for (int c : used) {
        ROI channel = picture.roi();
        channel.chbegin = c;
        channel.chend = c + 1;
        OIIO::imagesize_t below = 0, above = 0;
        OIIO::ImageBufAlgo::color_range_check(picture, &below, &above, nullptr, low, high, channel);
        if (below + above > 0) return true;
    }
    return false;
}

// A float world's values beyond 0 to 1 (HDR) are clipped to a format of integers: said in
// warning when pixels, the world's channels for the file, hold any.
void WarnOfClipping(std::string& warning, const std::string& formatPath, const World& world,
                    const ImageBuf& pixels) {
    if (world.format() != PF_PixelFormat_ARGB128) return;
    std::vector<int> all(pixels.nchannels());
    std::iota(all.begin(), all.end(), 0);
    if (!BeyondOneOrZero(pixels, all)) return;
    warning += (warning.empty() ? "" : "; ") + formatPath +
               ": the format holds values from 0 to 1 only, so the picture's values beyond them are clipped "
               "(OpenEXR keeps them)";
}

// Writes world to path as a lossless WebP file (straight RGBA, 8 bits a channel, as OpenImageIO
// would round them) by ffmpeg, with the colour profile when there is one; alpha says whether
// the file is marked as having it. Adds to warning what the file cannot keep.
void WriteLosslessWebp(const std::string& path, const std::string& formatPath, const World& world, bool alpha,
                       const OIIO::ParamValue* profile, std::string& warning) {
    const bool bytes = ChannelType(world.format()) == TypeDesc::UINT8;
    const ImageBuf pixels = FromWorld(world, kRgbaOfHost, bytes ? TypeDesc::UINT8 : TypeDesc::FLOAT);
    WarnOfClipping(warning, formatPath, world, pixels);
    const size_t size = static_cast<size_t>(world.width()) * world.height() * 4;
    std::vector<unsigned char> rounded;
    if (!bytes) {
        rounded.resize(size);
        const auto* values = static_cast<const float*>(pixels.localpixels());
        for (size_t i = 0; i < size; ++i) {
            const float value = std::isnan(values[i]) ? 0.0f : std::clamp(values[i], 0.0f, 1.0f);
            rounded[i] = static_cast<unsigned char>(value * 255.0f + 0.5f);
        }
    }
    const std::span<const unsigned char> rgba =
        bytes ? std::span(static_cast<const unsigned char*>(pixels.localpixels()), size) : rounded;
    std::vector<unsigned char> encoded;
    try {
        encoded = EncodeLosslessWebp(rgba, world.width(), world.height());
    } catch (const std::runtime_error& e) {
        throw Failure(formatPath, "cannot be written", e.what());
    }
    if (profile) {
        encoded = WithWebpProfile(encoded, world.width(), world.height(), alpha,
                                  {static_cast<const unsigned char*>(profile->data()),
                                   static_cast<size_t>(profile->type().size())});
    }
    WriteFileChecked(path, formatPath, encoded.data(), encoded.size());
}

// What the WebP file at path says that OpenImageIO does not read: into the description.
void ReadWebpExtras(const std::string& path, PictureMetadata& metadata) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    const std::optional<WebpFacts> facts = ReadWebpFacts(bytes);
    if (!facts) return;
    metadata.lossless = facts->lossless;
    if (!facts->profile.empty()) {
        metadata.description.attribute("ICCProfile",
                                       TypeDesc(TypeDesc::UINT8, static_cast<int>(facts->profile.size())),
                                       facts->profile.data());
    }
}

// Turns the file's pixels into the layer: its display window, where pixels outside the data
// window are transparent, shown upright as its orientation says. The data window's pixels
// past the display window (overscan) are not rendered: they are kept for the output as they
// are. argb follows a channel that is added for the transparency.
void MakeLayer(ImageBuf& file, std::array<int, 4>& argb, const std::string& path, PictureMetadata& metadata,
               Picture& like) {
    const ImageSpec& stored = file.spec();
    const ROI display = OIIO::get_roi_full(stored);
    const ROI data = OIIO::get_roi(stored);
    const int orientation = stored.get_int_attribute("Orientation", 1);
    if (data != display) {
        if (OIIO::roi_intersection(data, display) != data) {
            if (orientation == 1) {
                std::vector<int> order = {argb[1], argb[2], argb[3], argb[0]};
                if (like.gray) order = {argb[1], argb[0]};
                const std::vector<float> values(order.size(), 1.0f);
                metadata.overscan =
                    OIIO::ImageBufAlgo::channels(file, static_cast<int>(order.size()), order, values);
                like.notes.push_back(
                    path +
                    ": its pixels outside the display window (overscan) are not rendered and "
                    "are written as they are");
            } else {
                like.notes.push_back(
                    path +
                    ": its pixels outside the display window (overscan) are not rendered and, "
                    "the picture being turned, not written");
            }
        }
        if (argb[0] < 0) {
            const int channels = file.nchannels();
            std::vector<int> order(channels + 1);
            std::iota(order.begin(), order.end(), 0);
            order.back() = -1;
            std::vector<float> values(channels + 1, 0.0f);
            values.back() = 1.0f;
            file = OIIO::ImageBufAlgo::channels(file, channels + 1, order, values);
            argb[0] = channels;
        }
        ROI layer = display;
        layer.chend = file.nchannels();  // with the alpha added
        file = OIIO::ImageBufAlgo::crop(file, layer);
    }
    if (orientation != 1) {
        file = Upright(file, orientation);
        if (Transposed(orientation)) like.pixelAspect = 1 / like.pixelAspect;
    }
    ImageSpec& description = metadata.description;
    const ImageSpec& layer = file.spec();
    description.x = description.full_x = layer.x;
    description.y = description.full_y = layer.y;
    description.width = description.full_width = layer.width;
    description.height = description.full_height = layer.height;
    description.erase_attribute("Orientation");
}

}  // namespace

PictureHeader ReadPictureHeader(const std::string& path) {
    const QuietErrors quiet;
    auto in = Open(path);
    const ImageSpec& imageSpec = in->spec();
    // The layer: the display window, upright.
    const bool transposed = Transposed(imageSpec.get_int_attribute("Orientation", 1));
    return {transposed ? imageSpec.full_height : imageSpec.full_width,
            transposed ? imageSpec.full_width : imageSpec.full_height, SampleOf(imageSpec.format),
            imageSpec.nchannels};
}

std::unique_ptr<World> ReadPicture(const std::string& path, int depth, Picture& like) {
    const QuietErrors quiet;
    auto in = Open(path);
    const ImageSpec imageSpec = in->spec();
    const int channels = imageSpec.nchannels;
    if (imageSpec.width <= 0 || imageSpec.height <= 0 || imageSpec.full_width <= 0 ||
        imageSpec.full_height <= 0 || channels <= 0) {
        throw Failure(path, "holds no pixels", "");
    }
    like = {};
    like.sample = SampleOf(imageSpec.format);
    like.pixelAspect = imageSpec.get_float_attribute("PixelAspectRatio", 1.0f);
    if (!(like.pixelAspect > 0 && std::isfinite(like.pixelAspect))) like.pixelAspect = 1;
    const int alpha =
        imageSpec.alpha_channel >= 0 && imageSpec.alpha_channel < channels ? imageSpec.alpha_channel : -1;
    like.hasAlpha = alpha >= 0;
    std::vector<int> used;
    for (int c = 0; c < channels && used.size() < 3; ++c) {
        if (c != alpha) used.push_back(c);
    }
    like.gray = used.size() < 3;
    if (like.gray) used.resize(std::min<size_t>(used.size(), 1));  // the grey channel alone
    // Alpha or opaque, then red, green and blue (a grey channel three times).
    std::array<int, 4> argb = {alpha, used.empty() ? -1 : used[0],
                               used.empty() ? -1 : used[like.gray ? 0 : 1],
                               used.empty() ? -1 : used[like.gray ? 0 : 2]};
    if (alpha >= 0) used.push_back(alpha);
    like.notes = Unrendered(*in, path, used);

    auto metadata = std::make_shared<PictureMetadata>();
    metadata->description = imageSpec;
    const bool webp = std::string(in->format_name()) == "webp";
    if (webp) ReadWebpExtras(path, *metadata);
    // A lossless WebP with alpha is decoded by ffmpeg, exactly; OpenImageIO's WebP reader
    // premultiplies, whatever it is asked, which rounds the colour where alpha is neither 0
    // nor 1, and reads opaque colour exactly. A lossy one is read by OpenImageIO, whose library
    // turns its YUV into RGB as the format's makers do.
    const bool byFfmpeg = webp && metadata->lossless && like.hasAlpha && CanDecodeWebp();
    // The file's own integers where the world holds them at their depth; float otherwise, and
    // for premultiplied colour, which is unpremultiplied in float.
    const bool premultiplied =
        like.hasAlpha && !byFfmpeg && (webp || imageSpec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0);
    const TypeDesc type = !premultiplied && ChannelType(FormatOfBits(depth)) == imageSpec.format
                              ? imageSpec.format
                              : TypeDesc(TypeDesc::FLOAT);
    ImageSpec layout = imageSpec;
    layout.set_format(type);
    layout.channelformats.clear();
    ImageBuf file(layout, OIIO::InitializePixels::No);
    if (byFfmpeg) {
        std::string rgba;
        try {
            rgba = DecodeWebp(path, imageSpec.width, imageSpec.height);
        } catch (const std::runtime_error& e) {
            throw Failure(path, "is damaged or cannot be decoded", e.what());
        }
        const ImageBuf decoded(ImageSpec(imageSpec.width, imageSpec.height, 4, TypeDesc::UINT8), rgba.data());
        file.copy_pixels(decoded);
    } else if (!in->read_image(0, 0, 0, channels, type, file.localpixels())) {
        throw Failure(path, "is damaged or cannot be decoded", in->geterror());
    }
    if (premultiplied) OIIO::ImageBufAlgo::unpremult(file, file);
    if (webp && metadata->lossless && like.hasAlpha && !byFfmpeg && SemiTransparent(file, argb[0])) {
        like.warning = path +
                       ": ffmpeg with its WebP decoder was not found, so the lossless WebP is read by "
                       "OpenImageIO, which rounds the colour of its semi-transparent pixels";
    }
    // Integer worlds hold 0 to 1 only.
    like.clipped = depth != 32 && (imageSpec.format.is_floating_point() || imageSpec.format.is_signed()) &&
                   BeyondOneOrZero(file, used);
    std::vector<std::string>& names = metadata->description.channelnames;
    names.clear();  // of the colour channels rendered ("Z", "beauty.R"), kept for the output
    for (int c : used) {
        if (c != alpha) names.emplace_back(imageSpec.channel_name(c));
    }
    if (alpha >= 0) metadata->alphaName = imageSpec.channel_name(alpha);
    MakeLayer(file, argb, path, *metadata, like);
    like.width = file.spec().width;
    like.height = file.spec().height;
    like.metadata = std::move(metadata);
    return ToWorld(file, argb, depth);
}

bool IsPictureFileName(const std::string& path) {
    const auto out = ImageOutput::create(path);
    // Not the formats that write no file: "null" and "term" (the terminal).
    return out && std::string(out->format_name()) != "null" && std::string(out->format_name()) != "term";
}

std::string WritePicture(const std::string& path, const std::string& formatPath, const World& world,
                         const Picture& like) {
    auto out = ImageOutput::create(formatPath);
    if (!out) throw Failure(formatPath, "no picture format is known for this name", OIIO::geterror());
    // Colour goes straight to the formats that store it so (PNG, TIFF, Targa, HEIF) and
    // premultiplied to every other, whose colour OpenImageIO reads as premultiplied: so that
    // the next read unpremultiplies it once, as the first did. WebP stores straight colour, but
    // OpenImageIO's writer takes it premultiplied, in its own way.
    const std::string format = out->format_name();
    const bool straight = format == "png" || format == "tiff" || format == "targa" || format == "heif";
    // A picture without alpha gains it where the render left transparent pixels (gap, edges);
    // a format without alpha loses them, the input's own too, which is said.
    const bool holdsAlpha = out->supports("alpha");
    const bool transparent = (!like.hasAlpha || !holdsAlpha) && !Opaque(world);
    const bool alpha = (like.hasAlpha || transparent) && holdsAlpha;
    std::string warning;
    if (transparent && !holdsAlpha) {
        warning = formatPath +
                  ": the format holds no alpha, so transparent pixels come out opaque (those of the gap and "
                  "the edges black)";
    }
    const int colours = like.gray ? 1 : 3;
    const int channels = colours + (alpha ? 1 : 0);

    // The input's metadata (ICC profile, resolution, attributes, display window) with the
    // channels and data type of this picture. The data window is the display window, and
    // reaches as far as the input's overscan, which is written as it was read; a render at
    // another size (downsampled) has its own windows at the origin, and no overscan.
    const PictureMetadata* source = like.metadata.get();
    ImageSpec imageSpec = source ? source->description : ImageSpec();
    const bool sameSize = imageSpec.width == world.width() && imageSpec.height == world.height();
    const ROI layer = sameSize ? ROI(imageSpec.x, imageSpec.x + imageSpec.width, imageSpec.y,
                                     imageSpec.y + imageSpec.height, 0, 1, 0, channels)
                               : ROI(0, world.width(), 0, world.height(), 0, 1, 0, channels);
    const bool overscan = source && source->overscan.initialized();
    if (overscan && !sameSize) {
        warning += (warning.empty() ? "" : "; ") + formatPath +
                   ": the input's pixels outside its display window (overscan) are left out of a render at "
                   "another size";
    }
    ROI window = layer;
    if (overscan && sameSize) {
        window = OIIO::roi_union(layer, source->overscan.roi());
        window.chbegin = 0;
        window.chend = channels;
    }
    OIIO::set_roi(imageSpec, window);
    OIIO::set_roi_full(imageSpec, layer);
    imageSpec.depth = imageSpec.full_depth = 1;
    imageSpec.nchannels = channels;
    imageSpec.set_format(TypeOf(like.sample));
    imageSpec.channelformats.clear();
    if (imageSpec.channelnames.size() != static_cast<size_t>(colours))
        imageSpec.channelnames =
            like.gray ? std::vector<std::string>{"Y"} : std::vector<std::string>{"R", "G", "B"};
    imageSpec.alpha_channel = -1;
    imageSpec.z_channel = -1;
    imageSpec.tile_width = imageSpec.tile_height = 0;
    for (const char* stale :
         {"oiio:UnassociatedAlpha", "oiio:BitsPerSample", "oiio:subimages", "tiff:PhotometricInterpretation",
          "tiff:PlanarConfiguration", "tiff:RowsPerStrip", "tiff:Compression", "compression",
          "openexr:chunkCount", "openexr:lineOrder", "jpeg:subsampling"}) {
        imageSpec.erase_attribute(stale);
    }
    if (like.pixelAspect != 1 || imageSpec.find_attribute("PixelAspectRatio"))
        imageSpec.attribute("PixelAspectRatio", static_cast<float>(like.pixelAspect));
    // A lossless WebP stays lossless, encoded by ffmpeg; without it, as OpenImageIO's writer
    // encodes one, which is said.
    if (format == "webp" && source && source->lossless) {
        if (CanEncodeLosslessWebp()) {
            WriteLosslessWebp(path, formatPath, world, alpha, imageSpec.find_attribute("ICCProfile"),
                              warning);
            return warning;
        }
        warning += (warning.empty() ? "" : "; ") + formatPath +
                   ": ffmpeg with its libwebp encoder was not found, so the lossless WebP is written by "
                   "OpenImageIO, which passes the colour through 4:2:0 YUV (the edges between tiles "
                   "softened)";
        imageSpec.attribute("compression", "lossless");
    }
    if (alpha) {
        // Its own name, or that of the colour channels' layer ("beauty.A" beside "beauty.R").
        const std::string& colourName = imageSpec.channelnames.front();
        const size_t dot = colourName.rfind('.');
        imageSpec.channelnames.push_back(source && !source->alphaName.empty() ? source->alphaName
                                         : dot == std::string::npos           ? "A"
                                                                    : colourName.substr(0, dot + 1) + "A");
        imageSpec.alpha_channel = colours;
        if (straight) imageSpec.attribute("oiio:UnassociatedAlpha", 1);
    }
    // Encoded in memory, so that the disk's errors are ours to see (libpng misses them, libjpeg
    // ends the process on them, the SGI and FITS writers leave a file with holes and succeed):
    // into the library's output to memory where the format takes it, by the final name, whose
    // extension some writers go by (JPEG 2000 writes nothing for another); otherwise, and for
    // TIFF, whose library reads back what it wrote, which that output does not serve, into a
    // file in memory. A writer that encoded nothing failed, whatever it says.
    std::vector<unsigned char> encoded;
    OIIO::Filesystem::IOVecOutput memory(encoded);
    const bool viaOutput = format != "tiff" && out->supports("ioproxy") && out->set_ioproxy(&memory);
    std::optional<MemoryFile> file;
    if (!viaOutput) file.emplace();
    if (!out->open(viaOutput ? formatPath : file->name(), imageSpec))
        throw Failure(formatPath, "cannot be written", out->geterror());
    // The host's channels in the file's order (grey: red): in the world's own integers where the
    // format stores them, otherwise in float, which the library clamps to the file's range and
    // rounds; colour to premultiply, and pixels beside overscan, in float.
    std::vector<int> order = like.gray ? std::vector<int>{1} : std::vector<int>{1, 2, 3};
    if (alpha) order.push_back(0);
    const bool premultiply = !straight && alpha;
    const TypeDesc stored = out->spec().format;
    const TypeDesc type = !premultiply && window == layer && ChannelType(world.format()) == stored
                              ? stored
                              : TypeDesc(TypeDesc::FLOAT);
    ImageBuf pixels = FromWorld(world, order, type);
    if (window != layer) {
        std::vector<int> kept(channels);
        std::iota(kept.begin(), kept.end(), 0);
        if (!alpha) kept.resize(colours);
        ImageBuf canvas = OIIO::ImageBufAlgo::channels(source->overscan, channels, kept);
        canvas = OIIO::ImageBufAlgo::crop(canvas, window);
        OIIO::ImageBufAlgo::paste(canvas, layer.xbegin, layer.ybegin, 0, 0, pixels);
        pixels = std::move(canvas);
    }
    if (!stored.is_floating_point()) WarnOfClipping(warning, formatPath, world, pixels);
    if (premultiply && format == "webp") {
        PremultiplyForWebp(pixels);
    } else if (premultiply) {
        OIIO::ImageBufAlgo::premult(pixels, pixels);
    }
    const bool written = out->write_image(type, pixels.localpixels());
    // has_error() only for the writers to memory: OpenImageIO's TIFF writer leaves a spurious
    // error behind after a close that succeeds, its JPEG 2000 writer a true one after a close
    // that says it succeeded.
    if (!written || !out->close()) throw Failure(formatPath, "cannot be written", out->geterror());
    if (viaOutput && (encoded.empty() || out->has_error()))
        throw Failure(formatPath, "cannot be written", out->geterror());
    if (const OIIO::ParamValue* profile = imageSpec.find_attribute("ICCProfile");
        viaOutput && format == "webp" && profile) {
        encoded = WithWebpProfile(encoded, window.width(), window.height(), alpha,
                                  {static_cast<const unsigned char*>(profile->data()),
                                   static_cast<size_t>(profile->type().size())});
    }
    if (viaOutput) WriteFileChecked(path, formatPath, encoded.data(), encoded.size());
    if (!viaOutput && !file->WriteTo(path, formatPath))
        throw Failure(formatPath, "cannot be written", out->geterror());
    return warning;
}

}  // namespace zm::cli
