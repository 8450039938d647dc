// libFuzzer target for the NUT reader that zmosaic's frames from ffmpeg pass through. The first
// byte of an input says how the rest is read:
//   0: as a NUT stream straight from the pipe;
//   1: as packets (a kind, a length, a body) that are framed here with their start codes,
//      forward pointers and checksums, so that changes reach past the checksums into the
//      headers' fields: main, stream and syncpoint packets, packets of a kind the reader does
//      not know, and bodies put in as they are, for frame headers and pixels;
//   2: as frames (size, time base, frame rate or none, times, pixels) that the writer writes
//      and the reader must give back as they went in.
// Whatever the bytes, the reader gives frames of exactly its stream's size, reads nothing past
// what it was given and ends with the stream's end or a NutError: any other exception, a crash
// or a broken promise aborts with its reason.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/video/NutStream.h"

namespace {

using zm::cli::NutError;
using zm::cli::NutReader;

[[noreturn]] void Broken(const char* promise) {
    std::fprintf(stderr, "contract broken: %s\n", promise);
    std::abort();
}

// The input read from the front; past its end every field reads 0.
struct Input {
    const uint8_t* at;
    const uint8_t* end;

    size_t left() const { return static_cast<size_t>(end - at); }
    uint8_t Byte() { return at < end ? *at++ : 0; }
    uint64_t Number(int bytes) {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | Byte();
        return value;
    }
    std::vector<uint8_t> Bytes(size_t size) {
        size = std::min(size, left());
        std::vector<uint8_t> bytes(at, at + size);
        at += size;
        return bytes;
    }
};

// The stream as a pipe hands it over: a read fills its parts in order, in pieces the input
// chooses, and gives fewer bytes only at the end.
struct Pipe {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;

    size_t operator()(const std::vector<iovec>& parts) {
        size_t got = 0;
        for (const iovec& part : parts) {
            const size_t step = std::min(part.iov_len, bytes.size() - at);
            if (step > 0) std::memcpy(part.iov_base, bytes.data() + at, step);
            at += step;
            got += step;
            if (step < part.iov_len) break;
        }
        return got;
    }
};

struct Frame {
    int64_t pts;
    std::vector<uint8_t> pixels;
};

// Every frame of the stream until its end or a NutError, each read in two parts; at most a
// few frames, for speed.
std::vector<Frame> ReadFrames(const std::vector<uint8_t>& stream, bool& failed) {
    Pipe pipe{stream};
    NutReader reader([&pipe](const std::vector<iovec>& parts) { return pipe(parts); });
    std::vector<Frame> frames;
    failed = false;
    try {
        while (frames.size() < 16 && reader.Next()) {
            const auto& video = reader.video();
            const uint64_t pixel = zm::cli::NutPixelBytes(video.fourcc);
            if (pixel == 0 || video.width == 0 || video.height == 0)
                Broken("a frame of a stream it cannot read");
            const uint64_t size = video.width * video.height * pixel;
            if (size / pixel / video.width != video.height) Broken("a frame size that overflows");
            if (size > stream.size()) {
                // More than the stream holds: reading it must fail as a cut stream.
                std::vector<uint8_t> some(stream.size() + 1);
                reader.Read({{some.data(), some.size()}});
                Broken("a frame larger than its stream was read");
            }
            Frame frame{reader.pts(), std::vector<uint8_t>(size)};
            const size_t half = static_cast<size_t>(size / 2);
            reader.Read({{frame.pixels.data(), half}, {frame.pixels.data() + half, size - half}});
            frames.push_back(std::move(frame));
        }
    } catch (const NutError&) {
        failed = true;
    }
    if (pipe.at > stream.size()) Broken("the reader read past the stream");
    return frames;
}

std::vector<uint8_t> Packets(Input& in) {
    std::vector<uint8_t> stream;
    const char* id = "nut/multimedia container";
    stream.insert(stream.end(), id, id + std::strlen(id) + 1);
    while (in.left() > 0) {
        const uint8_t kind = in.Byte() % 5;
        const std::vector<uint8_t> body = in.Bytes(in.Number(2));
        switch (kind) {
            case 0: zm::cli::AppendNutPacket(stream, zm::cli::kNutMainStartCode, body); break;
            case 1: zm::cli::AppendNutPacket(stream, zm::cli::kNutStreamStartCode, body); break;
            case 2: zm::cli::AppendNutPacket(stream, zm::cli::kNutSyncpointStartCode, body); break;
            case 3: stream.insert(stream.end(), body.begin(), body.end()); break;
            default: zm::cli::AppendNutPacket(stream, zm::cli::NutStartCode('Q', in.Number(6)), body); break;
        }
    }
    return stream;
}

// Frames written by the writer read back as they went in.
void RoundTrip(Input& in) {
    zm::cli::NutVideo video;
    video.fourcc = in.Byte() % 2 ? "ARGB" : std::string("RBA\x40");
    video.width = 1 + in.Byte() % 8;
    video.height = 1 + in.Byte() % 8;
    video.timeBase = {1 + static_cast<int64_t>(in.Number(4) % 0x7fffffff),
                      1 + static_cast<int64_t>(in.Number(4) % 0x7fffffff)};
    // Half the streams carry their frame rate in an info packet, as zmosaic's to the encoder do.
    if (in.Byte() % 2) {
        video.rate = {1 + static_cast<int64_t>(in.Number(4) % 0x7fffffff),
                      1 + static_cast<int64_t>(in.Number(4) % 0x7fffffff)};
    }
    const size_t size =
        static_cast<size_t>(video.width * video.height * zm::cli::NutPixelBytes(video.fourcc));
    std::vector<uint8_t> stream = zm::cli::NutStart(video);
    std::vector<Frame> written;
    int64_t pts = static_cast<int64_t>(in.Number(2));
    for (int n = in.Byte() % 8; n > 0; --n) {
        pts += static_cast<int64_t>(in.Number(in.Byte() % 2 ? 1 : 5));
        Frame frame{pts, in.Bytes(size)};
        frame.pixels.resize(size);
        zm::cli::AppendNutFrameStart(stream, frame.pts, size);
        stream.insert(stream.end(), frame.pixels.begin(), frame.pixels.end());
        written.push_back(std::move(frame));
    }
    bool failed = false;
    const std::vector<Frame> read = ReadFrames(stream, failed);
    if (failed) Broken("a stream the writer wrote was refused");
    if (read.size() != written.size()) Broken("the frames read are not those written");
    for (size_t i = 0; i < read.size(); ++i) {
        if (read[i].pts != written[i].pts || read[i].pixels != written[i].pixels)
            Broken("a frame read differs from the one written");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, data + size};
    bool failed = false;
    switch (in.Byte() % 3) {
        case 0: ReadFrames(in.Bytes(in.left()), failed); break;
        case 1: ReadFrames(Packets(in), failed); break;
        default: RoundTrip(in); break;
    }
    return 0;
}
