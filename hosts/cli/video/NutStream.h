// NUT, FFmpeg's own container, as zmosaic's pipes to and from ffmpeg carry it: one stream of raw
// video frames, each with its presentation time. The reader takes whatever NUT stream of one raw
// video stream FFmpeg writes; the writer writes the plainest one, a syncpoint before every frame.
// Pixels never pass through either: they go straight between the pipe and the caller's memory.
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zm::cli {

// The seconds one step of a stream's timestamps lasts: num / den, both from 1 to 2^31 - 1.
struct StreamTimeBase {
    int64_t num = 1;
    int64_t den = 1;
};

// The one video stream of a NUT stream.
struct NutVideo {
    std::string fourcc;  // FFmpeg's for the raw pixel format: "ARGB" (argb), "RBA\x40" (rgba64le)
    uint64_t width = 0, height = 0;
    StreamTimeBase timeBase;
    // Frames a second, as num/den, of the rate the frames keep or that their times are steps
    // of: how long the last frame lasts, which no time after it says. 0 for none.
    StreamTimeBase rate{0, 1};
};

// The start codes of the packets the reader parses; it skips any other packet whole.
constexpr uint64_t NutStartCode(char kind, uint64_t tail) {
    return (uint64_t{'N'} << 56) | (static_cast<uint64_t>(kind) << 48) | tail;
}
constexpr uint64_t kNutMainStartCode = NutStartCode('M', 0x7A561F5F04ADull);
constexpr uint64_t kNutStreamStartCode = NutStartCode('S', 0x11405BF2F9DBull);
constexpr uint64_t kNutSyncpointStartCode = NutStartCode('K', 0xE4ADEECA4569ull);
constexpr uint64_t kNutInfoStartCode = NutStartCode('I', 0xAB68B596BA78ull);

// Appends a packet: its start code, its forward pointer (with a checksum of its own when the
// packet is long), the body and the body's checksum.
void AppendNutPacket(std::vector<uint8_t>& out, uint64_t startCode, const std::vector<uint8_t>& body);

// The bytes of a pixel of the raw video a fourcc names; 0 for a fourcc not read or written here.
uint64_t NutPixelBytes(const std::string& fourcc);

// The bytes that open a NUT stream of video: the file's identification, the main header and the
// stream header. The time base is reduced to lowest terms.
std::vector<uint8_t> NutStart(const NutVideo& video);

// Appends the bytes that go before the size bytes of a frame's pixels: a syncpoint and the
// frame's header, its time pts (0 or more, in the stream's time base) coded in full.
void AppendNutFrameStart(std::vector<uint8_t>& out, int64_t pts, uint64_t size);

// What is wrong with a NUT stream; cut when it ended part-way.
struct NutError : std::runtime_error {
    NutError(const std::string& what, bool cut) : std::runtime_error("NUT stream: " + what), cut(cut) {}
    bool cut;
};

// Reads a NUT stream of one raw video stream frame by frame. Every checksum is verified, every
// length read from the stream is bounded, every frame must hold a whole picture of the stream's
// size, and info, index and unknown packets are skipped by their forward pointers.
class NutReader {
public:
    // Fills the parts in order from the stream and returns the bytes read, fewer only where the
    // stream ends (as Subprocess::Read does).
    using Source = std::function<size_t(const std::vector<iovec>&)>;
    explicit NutReader(Source source) : source_(std::move(source)) {}

    // Reads up to the next frame's pixels; false where the stream ends between frames. Throws
    // NutError when it is malformed or cut.
    bool Next();
    // The stream, once Next has returned true.
    const NutVideo& video() const { return video_; }
    // The frame's time in video().timeBase.
    int64_t pts() const { return pts_; }
    // Reads the next bytes of the frame's pixels into parts: calls in turn read all of them
    // (width x height x NutPixelBytes) before the next call of Next. Throws NutError when the
    // stream ends first.
    void Read(const std::vector<iovec>& parts);

private:
    struct FrameCode {
        uint64_t flags = 0;
        int64_t ptsDelta = 0;
        uint64_t stream = 0, sizeMul = 0, sizeLsb = 0, reserved = 0, headerIndex = 0;
    };

    void ReadExactly(uint8_t* bytes, size_t size);
    bool ReadByte(uint8_t& byte);  // false at the end of the stream
    // A number coded in 7-bit groups, read byte by byte so that nothing beyond the header is
    // taken from the pipe; its bytes are added to header_.
    uint64_t ReadNumber();
    std::vector<uint8_t> ReadPacket(uint64_t startCode);
    void ParseMainHeader(const std::vector<uint8_t>& body);
    void ParseStreamHeader(const std::vector<uint8_t>& body);
    void ParseSyncpoint(const std::vector<uint8_t>& body);
    void ReadFrameHeader(uint8_t code);

    Source source_;
    bool started_ = false, haveMain_ = false, haveStream_ = false, synced_ = false;
    uint64_t version_ = 0;
    std::vector<StreamTimeBase> timeBases_;
    std::array<FrameCode, 256> codes_{};
    std::vector<uint64_t> elidedLengths_{0};  // of the headers frames may leave out; 0 for none
    uint64_t timeBaseIndex_ = 0, msbPtsShift_ = 0;
    NutVideo video_;
    std::vector<uint8_t> header_;  // the frame header being read, for its checksum
    int64_t lastPts_ = 0, pts_ = 0;
    uint64_t frameBytes_ = 0;  // of a frame's pixels
    uint64_t left_ = 0;        // of the frame's pixels still to read
};

}  // namespace zm::cli
