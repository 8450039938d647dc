#include "cli/PictureFile.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "cli/AtomicOutput.h"

namespace zm::cli {

namespace {

using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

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

template <class T>
std::vector<T> Quantized(const std::vector<float>& values, double scale) {
    std::vector<T> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = std::isnan(values[i]) ? 0.0 : std::clamp<double>(values[i], 0.0, 1.0);
        out[i] = static_cast<T>(std::lround(v * scale));
    }
    return out;
}

}  // namespace

PictureHeader ReadPictureHeader(const std::string& path) {
    const QuietErrors quiet;
    auto in = Open(path);
    const ImageSpec& imageSpec = in->spec();
    return {imageSpec.width, imageSpec.height, imageSpec.format};
}

Picture ReadPicture(const std::string& path) {
    const QuietErrors quiet;
    auto in = Open(path);
    const ImageSpec imageSpec = in->spec();
    const int channels = imageSpec.nchannels;
    if (imageSpec.width <= 0 || imageSpec.height <= 0 || channels <= 0) {
        throw Failure(path, "holds no pixels", "");
    }
    std::vector<float> file(static_cast<size_t>(imageSpec.width) * imageSpec.height * channels);
    if (!in->read_image(0, 0, 0, channels, TypeDesc::FLOAT, file.data())) {
        throw Failure(path, "is damaged or cannot be decoded", in->geterror());
    }

    Picture picture;
    picture.width = imageSpec.width;
    picture.height = imageSpec.height;
    picture.format = imageSpec.format;
    const int alpha = imageSpec.alpha_channel >= 0 && imageSpec.alpha_channel < channels ? imageSpec.alpha_channel : -1;
    picture.hasAlpha = alpha >= 0;
    std::vector<int> colour;
    for (int c = 0; c < channels && colour.size() < 3; ++c) {
        if (c != alpha) colour.push_back(c);
    }
    picture.gray = colour.size() < 3;
    const bool premultiplied = picture.hasAlpha && imageSpec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0;

    picture.rgba.resize(static_cast<size_t>(imageSpec.width) * imageSpec.height * 4);
    for (size_t p = 0; p < static_cast<size_t>(imageSpec.width) * imageSpec.height; ++p) {
        const float* src = file.data() + p * channels;
        float* dst = picture.rgba.data() + p * 4;
        for (int c = 0; c < 3; ++c) dst[c] = colour.empty() ? 0.0f : src[colour[picture.gray ? 0 : c]];
        dst[3] = alpha >= 0 ? src[alpha] : 1.0f;
        if (premultiplied) {
            for (int c = 0; c < 3; ++c) dst[c] = dst[3] > 0.0f ? dst[c] / dst[3] : 0.0f;
        }
    }
    return picture;
}

bool IsPictureFileName(const std::string& path) {
    return ImageOutput::create(path) != nullptr;
}

void WritePicture(const std::string& path, const std::string& formatPath, const Picture& picture) {
    auto out = ImageOutput::create(formatPath);
    if (!out) throw Failure(formatPath, "no picture format is known for this name", OIIO::geterror());
    const bool premultiply = std::string(out->format_name()) == "openexr";
    const bool alpha = picture.hasAlpha && out->supports("alpha");
    const int colours = picture.gray ? 1 : 3;
    const int channels = colours + (alpha ? 1 : 0);

    ImageSpec imageSpec(picture.width, picture.height, channels, picture.format);
    imageSpec.channelnames = picture.gray ? std::vector<std::string>{"Y"}
                                     : std::vector<std::string>{"R", "G", "B"};
    if (alpha) {
        imageSpec.channelnames.emplace_back("A");
        imageSpec.alpha_channel = colours;
        if (!premultiply) imageSpec.attribute("oiio:UnassociatedAlpha", 1);
    }
    // Encoded in memory where the format allows, so that the disk's errors are ours to see
    // (libpng misses them, libjpeg ends the process on them). TIFF is written to the disk:
    // its library reads back what it wrote, which memory output does not serve, and it does
    // report a failed write.
    std::vector<unsigned char> encoded;
    OIIO::Filesystem::IOVecOutput memory(encoded);
    const bool inMemory = std::string(out->format_name()) != "tiff" && out->supports("ioproxy") &&
                          out->set_ioproxy(&memory);
    if (!out->open(path, imageSpec)) throw Failure(formatPath, "cannot be written", out->geterror());

    std::vector<float> file(static_cast<size_t>(picture.width) * picture.height * channels);
    for (size_t p = 0; p < static_cast<size_t>(picture.width) * picture.height; ++p) {
        const float* src = picture.rgba.data() + p * 4;
        float* dst = file.data() + p * channels;
        const float a = src[3];
        for (int c = 0; c < colours; ++c) dst[c] = premultiply && alpha ? src[c] * a : src[c];
        if (alpha) dst[colours] = a;
    }

    const TypeDesc stored = out->spec().format;
    bool written;
    if (stored == TypeDesc::UINT8) {
        written = out->write_image(TypeDesc::UINT8, Quantized<uint8_t>(file, 255.0).data());
    } else if (stored == TypeDesc::UINT16) {
        written = out->write_image(TypeDesc::UINT16, Quantized<uint16_t>(file, 65535.0).data());
    } else {
        written = out->write_image(TypeDesc::FLOAT, file.data());
    }
    // Not has_error(): OpenImageIO's TIFF writer leaves a spurious error behind after a
    // close that succeeds.
    if (!written || !out->close()) throw Failure(formatPath, "cannot be written", out->geterror());
    if (inMemory) WriteFileChecked(path, formatPath, encoded.data(), encoded.size());
}

}  // namespace zm::cli
