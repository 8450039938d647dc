#include "cli/pictures/PictureFile.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "cli/CheckedFile.h"
#include "cli/pictures/PictureWorld.h"
#include "emulator/PixelFormat.h"

namespace zm::cli {

struct PictureMetadata {
    OIIO::ImageSpec description;
};

namespace {

using OIIO::ImageBuf;
using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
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

// A file in memory that a library writes by name, as "/proc/self/fd/N", for formats whose
// writer takes no output of ours.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("zmosaic-picture", MFD_CLOEXEC)) {
        if (fd_ < 0) throw std::runtime_error("cannot make a file in memory");
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }
    // Its bytes written to path with every error checked; false when it holds none.
    bool WriteTo(const std::string& path, const std::string& finalName) const {
        struct stat status {};
        if (fstat(fd_, &status) != 0 || status.st_size <= 0) return false;
        const auto size = static_cast<size_t>(status.st_size);
        void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (bytes == MAP_FAILED) throw std::bad_alloc();
        try {
            WriteFileChecked(path, finalName, bytes, size);
        } catch (...) {
            munmap(bytes, size);
            throw;
        }
        munmap(bytes, size);
        return true;
    }

private:
    int fd_;
};

// The orientation that the picture file at path (found by its content) says it is shown in:
// 1 (as stored) when it says none.
int OrientationOf(const std::string& path) {
    const QuietErrors quiet;
    const auto in = ImageInput::open(path);
    return in ? in->spec().get_int_attribute("Orientation", 1) : 1;
}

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

}  // namespace

PictureHeader ReadPictureHeader(const std::string& path) {
    const QuietErrors quiet;
    auto in = Open(path);
    const ImageSpec& imageSpec = in->spec();
    return {imageSpec.width, imageSpec.height, SampleOf(imageSpec.format), imageSpec.nchannels};
}

std::unique_ptr<World> ReadPicture(const std::string& path, int depth, Picture& like) {
    const QuietErrors quiet;
    auto in = Open(path);
    const ImageSpec imageSpec = in->spec();
    const int channels = imageSpec.nchannels;
    if (imageSpec.width <= 0 || imageSpec.height <= 0 || channels <= 0) {
        throw Failure(path, "holds no pixels", "");
    }
    like = {};
    like.width = imageSpec.width;
    like.height = imageSpec.height;
    like.sample = SampleOf(imageSpec.format);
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
    const std::array<int, 4> argb = {alpha, used.empty() ? -1 : used[0],
                                     used.empty() ? -1 : used[like.gray ? 0 : 1],
                                     used.empty() ? -1 : used[like.gray ? 0 : 2]};
    if (alpha >= 0) used.push_back(alpha);
    like.notes = Unrendered(*in, path, used);

    // The file's own integers where the world holds them at their depth; float otherwise, and
    // for premultiplied colour, which is unpremultiplied in float.
    const bool premultiplied = like.hasAlpha && imageSpec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0;
    const TypeDesc type = !premultiplied && ChannelType(FormatOfBits(depth)) == imageSpec.format
                              ? imageSpec.format
                              : TypeDesc(TypeDesc::FLOAT);
    ImageSpec layout = imageSpec;
    layout.set_format(type);
    layout.channelformats.clear();
    ImageBuf file(layout, OIIO::InitializePixels::No);
    if (!in->read_image(0, 0, 0, channels, type, file.localpixels())) {
        throw Failure(path, "is damaged or cannot be decoded", in->geterror());
    }
    if (premultiplied) OIIO::ImageBufAlgo::unpremult(file, file);
    auto metadata = std::make_shared<PictureMetadata>(PictureMetadata{imageSpec});
    std::vector<std::string>& names = metadata->description.channelnames;
    names.clear();  // of the colour channels rendered ("Z", "beauty.R"), kept for the output
    for (int c : used) {
        if (c != alpha) names.emplace_back(imageSpec.channel_name(c));
    }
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
    // Colour goes straight to the formats that store it so (PNG, TIFF, Targa, HEIF, WebP) and
    // premultiplied to every other, whose colour OpenImageIO reads as premultiplied: so that
    // the next read unpremultiplies it once, as the first did.
    const std::string format = out->format_name();
    const bool straight =
        format == "png" || format == "tiff" || format == "targa" || format == "heif" || format == "webp";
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

    // The input's metadata (orientation, ICC profile, resolution, attributes, data and display
    // windows) with the channels and data type of this picture.
    ImageSpec imageSpec = like.metadata ? like.metadata->description : ImageSpec();
    const int sourceWidth = imageSpec.width, sourceHeight = imageSpec.height;
    imageSpec.width = world.width();
    imageSpec.height = world.height();
    if (sourceWidth != world.width() || sourceHeight != world.height()) {
        imageSpec.x = imageSpec.y = imageSpec.full_x = imageSpec.full_y = 0;
        imageSpec.full_width = world.width();
        imageSpec.full_height = world.height();
    }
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
    if (alpha) {
        imageSpec.channelnames.emplace_back("A");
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
    // rounds; colour to premultiply is premultiplied in float.
    std::vector<int> order = like.gray ? std::vector<int>{1} : std::vector<int>{1, 2, 3};
    if (alpha) order.push_back(0);
    const bool premultiply = !straight && alpha;
    const TypeDesc stored = out->spec().format;
    const TypeDesc type =
        !premultiply && ChannelType(world.format()) == stored ? stored : TypeDesc(TypeDesc::FLOAT);
    ImageBuf pixels = FromWorld(world, order, type);
    if (premultiply) OIIO::ImageBufAlgo::premult(pixels, pixels);
    const bool written = out->write_image(type, pixels.localpixels());
    // has_error() only for the writers to memory: OpenImageIO's TIFF writer leaves a spurious
    // error behind after a close that succeeds, its JPEG 2000 writer a true one after a close
    // that says it succeeded.
    if (!written || !out->close()) throw Failure(formatPath, "cannot be written", out->geterror());
    if (viaOutput && (encoded.empty() || out->has_error()))
        throw Failure(formatPath, "cannot be written", out->geterror());
    if (viaOutput) WriteFileChecked(path, formatPath, encoded.data(), encoded.size());
    if (!viaOutput && !file->WriteTo(path, formatPath))
        throw Failure(formatPath, "cannot be written", out->geterror());
    // The pixels stay as stored, so a file that loses the orientation shows them turned.
    const int orientation = imageSpec.get_int_attribute("Orientation", 1);
    if (orientation != 1 && OrientationOf(path) != orientation) {
        warning += (warning.empty() ? "" : "; ") + formatPath +
                   ": the format keeps no orientation, so viewers show the picture as stored, not turned "
                   "as the input's orientation " +
                   std::to_string(orientation) + " said";
    }
    return warning;
}

}  // namespace zm::cli
