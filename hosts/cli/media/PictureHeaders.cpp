#include "cli/media/PictureHeaders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "cli/media/FrameBounds.h"

namespace zm::cli {

namespace {

std::runtime_error Refusal(const std::string& path, const std::string& why) {
    return std::runtime_error(path + ": " + why);
}

uint32_t BigEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint16_t BigEndian16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// "its attribute dataWindow", or "an attribute" for a name that is no short printable text.
std::string NamedText(const std::string& kind, const std::string& name) {
    const bool printable =
        !name.empty() && name.size() <= 64 &&
        std::all_of(name.begin(), name.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
    return printable ? "its " + kind + " " + name : std::string(kind[0] == 'a' ? "an " : "a ") + kind;
}

// A chunk's or a box's four-letter type.
std::string TypeText(const std::string& kind, const unsigned char* type) {
    return NamedText(kind, std::string(type, type + 4));
}

// "30000x2"
std::string SizeText(double width, double height) {
    return std::to_string(static_cast<long long>(width)) + "x" +
           std::to_string(static_cast<long long>(height));
}

std::string BudgetText(double need, size_t budget) {
    return " need about " + MemoryText(static_cast<size_t>(std::min(need, 9.0e18))) +
           " to decode, more than the " + MemoryText(budget) + " that --max-memory allows";
}

// What one part of an OpenEXR file decodes: OpenEXR decodes whole chunks, tiles or blocks of
// scan lines, into buffers it allocates from the channel list as soon as it opens the file.
struct ExrPart {
    long long width = 0, height = 0;  // of the data window
    long long channels = 0;
    double bytesPerPixel = 0;  // of all the channels, subsampled ones by their share
    int compression = -1;
    bool tiled = false;
    long long tileWidth = 0, tileHeight = 0;
};

// The scan lines OpenEXR decodes at once for each compression (none, RLE, ZIPS, ZIP, PIZ,
// PXR24, B44, B44A, DWAA, DWAB); an unknown one, which it refuses, as the most.
long long LinesPerChunk(int compression) {
    constexpr long long kLines[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
    return compression >= 0 && compression < 10 ? kLines[compression] : 256;
}

// The part's frame in whole chunks, which holds the largest buffer OpenEXR takes for it.
void CheckExrDecoding(const std::string& path, const ExrPart& part, size_t budget) {
    if (part.channels == 0 || part.width < 1 || part.height < 1) return;  // OpenEXR refuses these
    const double across = part.tiled ? static_cast<double>(std::max(part.tileWidth, 1LL)) : 1.0;
    const double down =
        part.tiled ? static_cast<double>(std::max(part.tileHeight, 1LL)) : LinesPerChunk(part.compression);
    const double width = static_cast<double>(part.width), height = static_cast<double>(part.height);
    const double need =
        part.bytesPerPixel * std::ceil(width / across) * across * std::ceil(height / down) * down;
    if (need <= static_cast<double>(budget)) return;
    throw Refusal(path, "its " + std::to_string(part.channels) + " channels of " + SizeText(width, height) +
                            " pixels" + (part.tiled ? " in tiles of " + SizeText(across, down) : "") +
                            BudgetText(need, budget));
}

// The bytes OpenEXR's reader takes of an attribute of a type whose value has a fixed size,
// whatever size the file claims for it; -1 for the other types.
int FixedExrSize(const std::string& type) {
    static const std::pair<const char*, int> kSizes[] = {
        {"box2i", 16},
        {"box2f", 16},
        {"chromaticities", 32},
        {"compression", 1},
        {"deepImageState", 1},
        {"double", 8},
        {"envmap", 1},
        {"float", 4},
        {"int", 4},
        {"keycode", 28},
        {"lineOrder", 1},
        {"m33f", 36},
        {"m33d", 72},
        {"m44f", 64},
        {"m44d", 128},
        {"rational", 8},
        {"tiledesc", 9},
        {"timecode", 8},
        {"v2i", 8},
        {"v2f", 8},
        {"v2d", 16},
        {"v3i", 12},
        {"v3f", 12},
        {"v3d", 24},
    };
    for (const auto& [name, bytes] : kSizes) {
        if (type == name) return bytes;
    }
    return -1;
}

// The headers of an OpenEXR file, walked as OpenEXR reads them and without trusting them.
// OpenEXR reads the attributes one after the other, each by its type rather than by the size
// the file gives it (a channel list to its end, a box as 16 bytes), and allocates what a value
// claims before it reads it: a string's size, a preview's pixels, a string list's strings (a
// file of a kilobyte can claim gigabytes). The windows name the picture's size, and the channel
// list and the chunks what decoding takes. Throws for a value that runs past the file's end, a
// window larger than the host's largest world, or a part whose decoding would pass the budget.
void CheckExrHeaders(const std::string& path, std::ifstream& file, long long size, size_t budget) {
    const auto damaged = [&path](const std::string& why) {
        return Refusal(path, "is damaged (" + why + ")");
    };
    const auto readName = [&file](std::string& name) {
        name.clear();
        for (char c; file.get(c);) {
            if (c == '\0') return true;
            if (name.size() >= 255) return false;
            name += c;
        }
        return false;
    };
    const auto readInt = [&file](int32_t& value) {
        return static_cast<bool>(file.read(reinterpret_cast<char*>(&value), 4));
    };
    file.seekg(4);
    uint32_t version = 0;
    file.read(reinterpret_cast<char*>(&version), 4);
    const bool multipart = (version & 0x1000) != 0;
    for (int partNumber = 0; partNumber < 100000 && file; ++partNumber) {
        ExrPart part;
        part.tiled = !multipart && (version & 0x200) != 0;
        std::string name, type;
        for (int attribute = 0;; ++attribute) {
            if (!readName(name) || attribute > 100000) throw damaged("its header does not end");
            if (name.empty()) break;
            int32_t bytes = 0;
            if (!readName(type) || !readInt(bytes)) throw damaged("its header does not end");
            const long long at = file.tellg();
            const auto runsPast = [&] {
                return damaged(NamedText("attribute", name) + " runs past the end of the file");
            };
            if (bytes < 0 || at < 0 || bytes > size - at) throw runsPast();
            const int fixed = FixedExrSize(type);
            long long end = at + (fixed >= 0 ? fixed : bytes);  // where OpenEXR reads on
            if (fixed > size - at) throw runsPast();
            if ((name == "dataWindow" || name == "displayWindow") && type == "box2i") {
                int32_t box[4];
                file.read(reinterpret_cast<char*>(box), sizeof box);
                const long long width = static_cast<long long>(box[2]) - box[0] + 1;
                const long long height = static_cast<long long>(box[3]) - box[1] + 1;
                if (width < 1 || height < 1) throw damaged("its " + name + " is empty");
                CheckFrameBounds(path, static_cast<long>(width), static_cast<long>(height), 0, 8, SIZE_MAX);
                if (name == "dataWindow") {
                    part.width = width;
                    part.height = height;
                }
            } else if (type == "chlist") {
                // Each channel: its name, its type (0 unsigned int, 1 half, 2 float), a flag and
                // three reserved bytes, and its sampling across and down; an empty name ends it.
                std::string channelName;
                for (;;) {
                    if (!readName(channelName)) throw damaged("its channel list does not end");
                    if (channelName.empty()) break;
                    unsigned char channel[16];
                    if (!file.read(reinterpret_cast<char*>(channel), 16))
                        throw damaged("its channel list does not end");
                    int32_t pixelType = 0, xSampling = 0, ySampling = 0;
                    std::memcpy(&pixelType, channel, 4);
                    std::memcpy(&xSampling, channel + 8, 4);
                    std::memcpy(&ySampling, channel + 12, 4);
                    if (name != "channels") continue;
                    ++part.channels;
                    part.bytesPerPixel +=
                        (pixelType == 1 ? 2.0 : 4.0) /
                        (xSampling >= 1 && ySampling >= 1 ? 1.0 * xSampling * ySampling : 1.0);
                }
                end = file.tellg();
            } else if (type == "preview") {
                // Its width and height, then 4 bytes a pixel.
                uint32_t extent[2] = {};
                file.read(reinterpret_cast<char*>(extent), sizeof extent);
                const double pixels = 4.0 * extent[0] * extent[1];
                if (!file || pixels > static_cast<double>(size - at - 8)) throw runsPast();
                end = at + 8 + static_cast<long long>(pixels);
            } else if (type == "stringvector") {
                // Strings, each its length and its bytes, for as long as the size says.
                long long read = 0;
                while (read < bytes) {
                    int32_t length = 0;
                    file.seekg(at + read);
                    if (!readInt(length) || length < 0 || length > size - at - read - 4) throw runsPast();
                    read += 4 + length;
                }
                end = at + read;
            } else if (name == "compression" && type == "compression") {
                part.compression = file.get();
            } else if (name == "tiles" && type == "tiledesc") {
                uint32_t tile[2];
                file.read(reinterpret_cast<char*>(tile), sizeof tile);
                part.tileWidth = tile[0];
                part.tileHeight = tile[1];
            } else if (name == "type" && type == "string") {
                std::string kind(static_cast<size_t>(std::min(bytes, 64)), '\0');
                file.read(kind.data(), static_cast<std::streamsize>(kind.size()));
                part.tiled = kind.find("tile") != std::string::npos;
            }
            file.clear();
            file.seekg(end);
        }
        CheckExrDecoding(path, part, budget);
        // A single part ends with its one header; several end with an empty one.
        if (!multipart || file.peek() == 0) return;
    }
}

// The SIZ marker segment of a JPEG 2000 codestream at offset at, which the standard puts right
// after the codestream's start: the image's size, its tiles and its components. OpenJPEG
// allocates the coding parameters of every tile and component as it reads it (measured with
// OpenJPEG 2.5: about 27 KiB a tile and 5.5 KiB more a tile for each component), and decodes
// each component into integers of 4 bytes a sample.
void CheckCodestream(const std::string& path, std::ifstream& file, long long at, long long size,
                     size_t budget) {
    const auto unreadable = [&path] {
        return Refusal(path, "is damaged (its JPEG 2000 codestream does not begin with a valid image size)");
    };
    unsigned char start[6];
    file.clear();
    file.seekg(at);
    if (!file.read(reinterpret_cast<char*>(start), sizeof start) || BigEndian32(start) != 0xFF4FFF51u)
        throw unreadable();
    const unsigned length = BigEndian16(start + 4);
    if (length < 41 || length - 2 > size - at - 6) throw unreadable();
    std::vector<unsigned char> siz(length - 2);
    if (!file.read(reinterpret_cast<char*>(siz.data()), static_cast<std::streamsize>(siz.size())))
        throw unreadable();
    const unsigned char* p = siz.data();
    const double right = BigEndian32(p + 2), bottom = BigEndian32(p + 6);
    const double left = BigEndian32(p + 10), top = BigEndian32(p + 14);
    const double tileWidth = BigEndian32(p + 18), tileHeight = BigEndian32(p + 22);
    const double tileLeft = BigEndian32(p + 26), tileTop = BigEndian32(p + 30);
    const unsigned components = BigEndian16(p + 34);
    if (components < 1 || components > 16384 || length != 38 + 3 * components) throw unreadable();
    if (!(right > left && bottom > top && tileWidth > 0 && tileHeight > 0 && tileLeft <= left &&
          tileTop <= top && tileLeft + tileWidth > left && tileTop + tileHeight > top))
        throw unreadable();
    const double width = right - left, height = bottom - top;
    CheckFrameBounds(path, static_cast<long>(width), static_cast<long>(height), 0, 8, SIZE_MAX);
    const double tiles =
        std::ceil((right - tileLeft) / tileWidth) * std::ceil((bottom - tileTop) / tileHeight);
    if (tiles > 65535) {
        throw Refusal(path, "is damaged (its JPEG 2000 codestream claims " +
                                std::to_string(static_cast<long long>(tiles)) +
                                " tiles, more than the 65535 the format allows)");
    }
    double samples = 0;
    for (unsigned c = 0; c < components; ++c) {
        const unsigned char* component = p + 36 + 3 * c;
        if ((component[0] & 0x7F) + 1 > 38 || component[1] == 0 || component[2] == 0) throw unreadable();
        samples += std::ceil(width / component[1]) * std::ceil(height / component[2]);
    }
    const double need = 4 * samples + tiles * (32.0 + 8.0 * components) * 1024;
    if (need <= static_cast<double>(budget)) return;
    throw Refusal(path, "its " + SizeText(width, height) + " pixels in " + std::to_string(components) +
                            " components and " + std::to_string(static_cast<long long>(tiles)) + " tiles" +
                            BudgetText(need, budget));
}

// The boxes of a JP2 file, after its signature box, up to the codestream's.
void CheckJp2Boxes(const std::string& path, std::ifstream& file, long long size, size_t budget) {
    for (long long at = 12; at + 8 <= size;) {
        unsigned char box[16];
        file.clear();
        file.seekg(at);
        if (!file.read(reinterpret_cast<char*>(box), 8)) break;
        double length = BigEndian32(box);
        long long header = 8;
        if (length == 1) {
            if (!file.read(reinterpret_cast<char*>(box + 8), 8)) break;
            length = BigEndian32(box + 8) * 4294967296.0 + BigEndian32(box + 12);
            header = 16;
        } else if (length == 0) {
            length = static_cast<double>(size - at);  // to the end of the file
        }
        if (length < static_cast<double>(header) || length > static_cast<double>(size - at))
            throw Refusal(path,
                          "is damaged (" + TypeText("box", box + 4) + " runs past the end of the file)");
        if (std::memcmp(box + 4, "jp2c", 4) == 0)
            return CheckCodestream(path, file, at + header, size, budget);
        at += static_cast<long long>(length);
    }
    throw Refusal(path, "is damaged (it holds no JPEG 2000 codestream)");
}

// The chunks of a PNG file: libpng allocates a chunk's claimed length (up to 2 GB) before it
// finds the file's end.
void CheckPngChunks(const std::string& path, std::ifstream& file, long long size) {
    for (long long at = 8; at + 8 <= size;) {
        unsigned char chunk[8];
        file.clear();
        file.seekg(at);
        if (!file.read(reinterpret_cast<char*>(chunk), sizeof chunk)) return;
        const long long length = BigEndian32(chunk);
        if (length > 0x7FFFFFFF || length + 12 > size - at)
            throw Refusal(path,
                          "is damaged (" + TypeText("chunk", chunk + 4) + " runs past the end of the file)");
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) return;
        at += length + 12;
    }
}

// The logical screen of a GIF file, the canvas OpenImageIO's reader allocates as it opens one
// (4 bytes a pixel).
void CheckGifScreen(const std::string& path, const unsigned char* start, size_t budget) {
    CheckFrameBounds(path, start[6] | start[7] << 8, start[8] | start[9] << 8, 4, 8, budget);
}

// The header of an SGI file, which OpenImageIO's reader trusts: the kind of storage, the bytes of
// a channel and the dimensions; the pixels of a verbatim file, or the tables of a run-length
// one and every scanline they place, must lie inside the file. A channel count of 0 bytes,
// another storage or a table past the end makes the reader run off its buffers.
void CheckSgiHeader(const std::string& path, std::ifstream& file, long long size, size_t budget) {
    constexpr long long kHeader = 512;
    unsigned char header[12];
    file.clear();
    file.seekg(0);
    if (size < kHeader || !file.read(reinterpret_cast<char*>(header), sizeof header))
        throw Refusal(path, "is damaged (its SGI header is cut short)");
    const int storage = header[2];
    const int bytes = header[3];
    const int dimension = BigEndian16(header + 4);
    const long long width = BigEndian16(header + 6);
    const long long height = dimension >= 2 ? BigEndian16(header + 8) : 1;
    const long long channels = dimension == 3 ? BigEndian16(header + 10) : 1;
    if (storage > 1 || (bytes != 1 && bytes != 2) || dimension < 1 || dimension > 3 || width == 0 ||
        height == 0 || channels == 0)
        throw Refusal(path, "is damaged (its SGI header is not one of an image)");
    CheckFrameBounds(path, static_cast<int>(width), static_cast<int>(height), static_cast<int>(channels),
                     8 * bytes, budget);
    const long long rows = height * channels;
    if (storage == 0) {
        if (kHeader + width * rows * bytes > size)
            throw Refusal(path, "is damaged (its SGI pixels run past the end of the file)");
        return;
    }
    if (kHeader + 8 * rows > size)
        throw Refusal(path, "is damaged (its SGI scanline tables run past the end of the file)");
    std::vector<unsigned char> tables(static_cast<size_t>(8 * rows));
    file.clear();
    file.seekg(kHeader);
    if (!file.read(reinterpret_cast<char*>(tables.data()), static_cast<std::streamsize>(tables.size())))
        throw Refusal(path, "is damaged (its SGI scanline tables are cut short)");
    for (long long row = 0; row < rows; ++row) {
        const long long start = BigEndian32(tables.data() + 4 * row);
        const long long length = BigEndian32(tables.data() + 4 * (rows + row));
        if (start < kHeader + 8 * rows || length > size - start)
            throw Refusal(path, "is damaged (an SGI scanline lies outside the file)");
    }
}

}  // namespace

void CheckPictureHeaders(const std::string& path, long long size, size_t budget) {
    std::ifstream file(path, std::ios::binary);
    unsigned char start[12] = {};
    file.read(reinterpret_cast<char*>(start), sizeof start);
    const long long got = file.gcount();
    file.clear();
    constexpr unsigned char kExr[] = {0x76, 0x2f, 0x31, 0x01};
    constexpr unsigned char kJp2[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got >= 4 && std::memcmp(start, kExr, 4) == 0) {
        CheckExrHeaders(path, file, size, budget);
    } else if (got >= 2 && start[0] == 0xFF && start[1] == 0x4F) {
        CheckCodestream(path, file, 0, size, budget);
    } else if (got == 12 && std::memcmp(start, kJp2, 12) == 0) {
        CheckJp2Boxes(path, file, size, budget);
    } else if (got >= 8 && std::memcmp(start, kPng, 8) == 0) {
        CheckPngChunks(path, file, size);
    } else if (got >= 10 && std::memcmp(start, "GIF", 3) == 0) {
        CheckGifScreen(path, start, budget);
    } else if (got >= 2 && start[0] == 0x01 && start[1] == 0xDA) {
        CheckSgiHeader(path, file, size, budget);
    }
}

}  // namespace zm::cli
