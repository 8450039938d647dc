// libFuzzer target: a picture file as zmosaic reads one. Leaks are not looked for: the
// libraries under OpenImageIO (OpenEXR, DCMTK) keep memory of their own that the checker takes
// for lost. One input is a format (its first
// byte: which extension the file is named with, and the depth it is read at) and the file's
// bytes. The file is refused or measured, bounded (the host's largest world and a memory budget
// of 64 MB, so that a header claiming a huge picture is refused before it is decoded) and read
// into a world of the size the header gave.
#include <OpenImageIO/imageio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "cli/media/FrameBounds.h"
#include "cli/pictures/PictureFile.h"

namespace {

// GIF is left out: OpenImageIO 2.4's GIF reader throws out of a function that may not throw on
// some damaged files, which ends any process (zmosaic names the picture library as the cause).
constexpr const char* kExtensions[] = {"png", "jpg", "exr", "tif", "webp", "bmp", "tga", "hdr",
                                       "ppm", "jp2", "dpx", "psd", "sgi",  "pic", "iff", "heic"};
constexpr int kDepths[] = {8, 16, 32, 0};
constexpr size_t kBudget = 64 << 20;

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "contract broken: %s\n", what.c_str());
    std::abort();
}

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() / ("zm-picture-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OIIO::attribute("threads", 1);
    OIIO::attribute("exr_threads", -1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path = (Folder() / (std::string("in.") + kExtensions[data[0] % 16])).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    using namespace zm::cli;
    try {
        CheckPictureFile(path, kBudget);
        const PictureHeader header = ReadPictureHeader(path);
        const int depth = kDepths[(data[0] >> 4) % 4];
        CheckFrameBounds(path, header.width, header.height, header.channels,
                         depth ? depth : NaturalDepth(header.sample), kBudget);
        Picture like;
        const auto world = ReadPicture(path, depth ? depth : NaturalDepth(header.sample), like);
        if (world->width() != header.width || world->height() != header.height)
            Broken("a world of another size than the header's");
        if (like.width != header.width || like.height != header.height)
            Broken("a picture described otherwise");
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).find("in.") == std::string::npos)
            Broken(std::string("a message without the file: ") + e.what());
    } catch (const std::logic_error&) {
        // OpenImageIO's readers let out what the standard library throws for sizes they did not
        // check (std::length_error); zmosaic names the file and the picture library for it.
    }
    return 0;
}
