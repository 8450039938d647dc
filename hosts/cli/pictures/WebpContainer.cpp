/*
 * Splits a WebP file into its RIFF chunks, to read facts from them or to rebuild the file around a
 * colour profile. Both public functions start with Chunks, which checks the structure and yields
 * views into the caller's bytes instead of copies, so those bytes must outlive the list.
 * Rebuilding writes the chunks to a separate body first, because the RIFF header needs its final
 * size.
 */
#include "cli/pictures/WebpContainer.h"

#include <algorithm>
#include <string_view>

namespace zm::cli {

namespace {

struct Chunk {
    std::string_view name;
    std::span<const unsigned char> payload;
};

uint32_t Little32(const unsigned char* bytes) {
    // The top byte is cast before its shift, since as an int it could reach the sign bit. Bytes 1A
    // 02 00 00 give 538.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void PutLittle(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The chunks after "RIFF", its size and "WEBP", each padded to an even length; nothing when
// a chunk runs past the end or the size the header gives.
std::optional<std::vector<Chunk>> Chunks(std::span<const unsigned char> file) {
    if (file.size() < 12 || std::string_view(reinterpret_cast<const char*>(file.data()), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<const char*>(file.data()) + 8, 4) != "WEBP")
        return std::nullopt;
    // The RIFF size counts from byte 8, hence the 8 added. Bytes beyond that size are ignored.
    const size_t end = std::min<size_t>(file.size(), size_t{8} + Little32(file.data() + 4));
    std::vector<Chunk> chunks;
    size_t at = 12;
    while (at + 8 <= end) {
        const size_t size = Little32(file.data() + at + 4);
        // The loop condition guarantees at + 8 <= end, so this subtraction cannot wrap round.
        if (size > end - at - 8) return std::nullopt;
        chunks.push_back({std::string_view(reinterpret_cast<const char*>(file.data()) + at, 4),
                          file.subspan(at + 8, size)});
        // The stored size leaves out the padding byte: a payload of 5 advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (chunks.empty()) return std::nullopt;
    return chunks;
}

void PutChunk(std::vector<unsigned char>& out, std::string_view name,
              std::span<const unsigned char> payload) {
    out.insert(out.end(), name.begin(), name.end());
    PutLittle(out, static_cast<uint32_t>(payload.size()), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1) out.push_back(0);
}

}  // namespace

std::optional<WebpFacts> ReadWebpFacts(std::span<const unsigned char> file) {
    const auto chunks = Chunks(file);
    if (!chunks) return std::nullopt;
    WebpFacts facts;
    for (const Chunk& chunk : *chunks) {
        if (chunk.name == "VP8L") facts.lossless = true;
        // The profile is copied, so the result does not depend on the file's bytes; with several
        // ICCP chunks the last one wins.
        if (chunk.name == "ICCP") facts.profile.assign(chunk.payload.begin(), chunk.payload.end());
    }
    return facts;
}

std::vector<unsigned char> WithWebpProfile(const std::vector<unsigned char>& webp, int width, int height,
                                           bool alpha, std::span<const unsigned char> profile) {
    const auto chunks = Chunks(webp);
    if (!chunks || profile.empty() || width < 1 || height < 1) return webp;
    // The extended header: its flags (the profile's 0x20, alpha's 0x10), three reserved bytes,
    // then the canvas width and height less one in 24 bits each.
    std::vector<unsigned char> header;
    std::vector<unsigned char> body;
    if (chunks->front().name == "VP8X" && chunks->front().payload.size() >= 10) {
        // An existing extended header keeps its canvas size and other flags; width, height and
        // alpha are then not used.
        header.assign(chunks->front().payload.begin(), chunks->front().payload.end());
    } else {
        header = {static_cast<unsigned char>(alpha ? 0x10 : 0), 0, 0, 0};
        // A 100 x 50 picture stores 99 and 49, as 63 00 00 and 31 00 00.
        PutLittle(header, static_cast<uint32_t>(width - 1), 3);
        PutLittle(header, static_cast<uint32_t>(height - 1), 3);
    }
    header[0] |= 0x20;
    PutChunk(body, "VP8X", header);
    PutChunk(body, "ICCP", profile);
    for (const Chunk& chunk : *chunks) {
        // These two were written above, ahead of the image data as the format requires; copying
        // them again would duplicate them.
        if (chunk.name != "VP8X" && chunk.name != "ICCP") PutChunk(body, chunk.name, chunk.payload);
    }
    std::vector<unsigned char> file = {'R', 'I', 'F', 'F'};
    // The extra 4 counts the "WEBP" tag, which the RIFF size includes.
    PutLittle(file, static_cast<uint32_t>(body.size() + 4), 4);
    file.insert(file.end(), {'W', 'E', 'B', 'P'});
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace zm::cli
