/*
 * Writes and reads NUT streams that hold one raw video stream. For writing, NutStart gives the
 * opening bytes and AppendNutFrameStart the bytes that go before a frame's pixels. For reading,
 * NutReader::Next takes packets until it meets a frame header, checks it and leaves the picture's
 * size in left_; Read must bring left_ down to 0 before Next is called again. The main header
 * fills the tables that the stream header, syncpoints and frame headers look things up in, so they
 * have to arrive in that order.
 */
#include "cli/video/NutStream.h"

#include <cstring>
#include <numeric>

namespace zm::cli {

namespace {

// The file's identification, written with its terminating zero.
constexpr char kFileId[] = "nut/multimedia container";

// Bits that say which fields a frame header carries; a field left out is taken from the frame
// code's row in the table.
enum FrameFlag : uint64_t {
    kKey = 1,
    kCodedPts = 8,
    kStreamId = 16,
    kSizeMsb = 32,
    kChecksum = 64,
    kReserved = 128,
    kSideData = 256,
    kHeaderIndex = 1024,
    kMatchTime = 2048,
    kCoded = 4096,
    kInvalid = 8192,
};

// Bounds on what the stream may claim: packets that are parsed, packets that are skipped,
// reserved fields of a frame header, and the sides of a frame.
constexpr uint64_t kMaxParsedPacket = 1 << 20;
// Larger than the bound on parsed packets because a skipped packet passes through a small buffer
// and is not held in memory.
constexpr uint64_t kMaxSkippedPacket = uint64_t{1} << 28;
constexpr uint64_t kMaxReserved = 256;
// With both sides at 2^20 and 8 bytes a pixel a frame is 2^43 bytes, so the product in
// ParseStreamHeader fits 64 bits.
constexpr uint64_t kMaxSide = 1 << 20;
// Two factors below 2^31 and a 64-bit time multiply to less than 2^126, which the 128-bit sum in
// ParseSyncpoint can hold.
constexpr int64_t kMaxTimeBasePart = (int64_t{1} << 31) - 1;

// CRC-32 with the polynomial 0x04C11DB7, most significant bit first, from 0. A stretch of bytes
// followed by its checksum (big-endian) has the checksum 0.
uint32_t Crc(uint32_t crc, const uint8_t* bytes, size_t size) {
    // Entry i is the checksum of the single byte i. The table is built once, on the first call.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int bit = 0; bit < 8; ++bit) c = (c << 1) ^ ((c & 0x80000000u) ? 0x04C11DB7u : 0u);
            t[i] = c;
        }
        return t;
    }();
    // The result can be passed back in as crc to go on with the next stretch of bytes, as
    // ReadPacket does chunk by chunk.
    for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[(crc >> 24) ^ bytes[i]];
    return crc;
}
uint32_t Crc(const std::vector<uint8_t>& bytes) { return Crc(0, bytes.data(), bytes.size()); }

// Writes 7-bit groups, highest first, with the top bit set on every byte but the last: 300 is 2 *
// 128 + 44 and becomes 0x82 0x2C. Zero takes one byte. The limit of 10 groups also keeps the shift
// below 64.
void PutNumber(std::vector<uint8_t>& out, uint64_t value) {
    int groups = 1;
    while (groups < 10 && (value >> (7 * groups)) != 0) ++groups;
    for (int g = groups - 1; g >= 0; --g)
        out.push_back(static_cast<uint8_t>(((value >> (7 * g)) & 0x7f) | (g > 0 ? 0x80 : 0)));
}

void PutBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int b = bytes - 1; b >= 0; --b) out.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

// One row of the main header's frame-code table: count codes from the next one on, all alike.
void PutFrameCodes(std::vector<uint8_t>& out, uint64_t flags, uint64_t count) {
    PutNumber(out, flags);
    PutNumber(out, 6);  // fields that follow: pts delta, size multiplier, stream, size lsb, reserved, count
    for (uint64_t field : {uint64_t{0}, uint64_t{1}, uint64_t{0}, uint64_t{0}, uint64_t{0}, count})
        PutNumber(out, field);
}

// The frame code this writer uses: a key frame, its time coded in full, its size in the
// size field, its header checksummed.
constexpr uint8_t kWrittenCode = 1;
// Coded times from 2^7 = 128 up are full times with 128 added. NutStart announces this shift and
// AppendNutFrameStart relies on it, so both must use the same value.
constexpr uint64_t kWrittenMsbPtsShift = 7;

// A cursor over a packet's body, which refuses to run past its end.
struct Fields {
    const uint8_t* at;
    const uint8_t* end;

    bool empty() const { return at == end; }
    uint64_t Number() {
        uint64_t value = 0;
        for (;;) {
            if (at == end) throw NutError("a header runs past its packet", false);
            // The next shift by 7 would push bits out of the top of 64.
            if (value >> 57) throw NutError("a number is too large", false);
            const uint8_t byte = *at++;
            value = (value << 7) | (byte & 0x7f);
            if (!(byte & 0x80)) return value;
        }
    }
    // The range is inclusive, and what names the field in the error.
    uint64_t Number(uint64_t least, uint64_t most, const char* what) {
        const uint64_t value = Number();
        if (value < least || value > most) {
            const std::string allowed = least == most
                                            ? std::to_string(least)
                                            : "from " + std::to_string(least) + " to " + std::to_string(most);
            throw NutError(std::string(what) + " is " + std::to_string(value) + ", not " + allowed, false);
        }
        return value;
    }
    int64_t Signed() {
        // Undoes the mapping of signed numbers to unsigned ones: 0, 1, 2, 3, 4 stand for 0, 1, -1,
        // 2, -2.
        const uint64_t coded = Number() + 1;
        return (coded & 1) ? -static_cast<int64_t>(coded >> 1) : static_cast<int64_t>(coded >> 1);
    }
    std::string Bytes(uint64_t size) {
        // Compared with the bytes left rather than by moving the pointer, which a huge size could
        // carry past the end.
        if (size > static_cast<uint64_t>(end - at)) throw NutError("a header runs past its packet", false);
        const std::string bytes(reinterpret_cast<const char*>(at), size);
        at += size;
        return bytes;
    }
};

int64_t CheckedAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    // Signed overflow is undefined in C++, so the sum is tested by the builtin instead of
    // afterwards.
    if (__builtin_add_overflow(a, b, &sum)) throw NutError("a frame time is too large", false);
    return sum;
}

}  // namespace

void AppendNutPacket(std::vector<uint8_t>& out, uint64_t startCode, const std::vector<uint8_t>& body) {
    // out may already hold earlier packets; the header checksum must cover only this one.
    const size_t start = out.size();
    // The forward pointer counts the body and its 4 checksum bytes, so an empty body gives 4.
    const uint64_t forward = body.size() + 4;
    PutBigEndian(out, startCode, 8);
    PutNumber(out, forward);
    // Covers the start code and the forward pointer. ReadPacket expects it at the same limit, that
    // is for bodies of more than 4092 bytes.
    if (forward > 4096) PutBigEndian(out, Crc(0, out.data() + start, out.size() - start), 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, Crc(body), 4);
}

uint64_t NutPixelBytes(const std::string& fourcc) {
    if (fourcc == "ARGB") return 4;
    if (fourcc == std::string("RBA\x40")) return 8;
    return 0;
}

std::vector<uint8_t> NutStart(const NutVideo& video) {
    // A time base of 2/50 has the divisor 2 and is written as 1/25.
    const int64_t common = std::gcd(video.timeBase.num, video.timeBase.den);
    // sizeof counts the terminating zero, which is part of the identification.
    std::vector<uint8_t> out(kFileId, kFileId + sizeof kFileId);
    std::vector<uint8_t> main;
    for (uint64_t field : {uint64_t{3}, uint64_t{1}, uint64_t{1} << 15, uint64_t{1}})
        PutNumber(main, field);  // version, streams, most bytes between syncpoints, time bases
    PutNumber(main, static_cast<uint64_t>(video.timeBase.num / common));
    PutNumber(main, static_cast<uint64_t>(video.timeBase.den / common));
    // The three rows must cover all 256 codes: code 0 unusable, code 1 for frames, then 253
    // unusable ones. With 'N', which the reader steps over by itself, that makes 1 + 1 + 253 + 1 =
    // 256.
    PutFrameCodes(main, kInvalid, kWrittenCode);
    PutFrameCodes(main, kKey | kCodedPts | kSizeMsb | kChecksum, 1);
    PutFrameCodes(main, kInvalid, 256 - kWrittenCode - 1 - 1);  // 'N' is left out of the count
    PutNumber(main, 0);                                         // no elided headers
    AppendNutPacket(out, kNutMainStartCode, main);

    std::vector<uint8_t> stream;
    // Stream number 0, class 0 for video, then the fourcc's length ahead of its bytes.
    for (uint64_t field : {uint64_t{0}, uint64_t{0}, uint64_t{video.fourcc.size()}}) PutNumber(stream, field);
    stream.insert(stream.end(), video.fourcc.begin(), video.fourcc.end());
    // Time base 0, pts shift, most pts between checksums, decode delay, flags, no codec data,
    // the size, no sample aspect, no colour space.
    for (uint64_t field :
         {uint64_t{0}, kWrittenMsbPtsShift, uint64_t{1} << kWrittenMsbPtsShift, uint64_t{0}, uint64_t{0},
          uint64_t{0}, video.width, video.height, uint64_t{0}, uint64_t{0}, uint64_t{0}}) {
        PutNumber(stream, field);
    }
    AppendNutPacket(out, kNutStreamStartCode, stream);
    // Without a known rate the info packet is left out; NutReader skips such packets in any case.
    if (video.rate.num > 0 && video.rate.den > 0) {
        // The stream's info, as FFmpeg reads it: its frame rate, a text.
        std::vector<uint8_t> info;
        const auto put = [&](const std::string& text) {
            PutNumber(info, text.size());
            info.insert(info.end(), text.begin(), text.end());
        };
        // Stream 0 (plus 1), no chapter, time 0, no length, one entry.
        for (uint64_t field : {uint64_t{1}, uint64_t{0}, uint64_t{0}, uint64_t{0}, uint64_t{1}})
            PutNumber(info, field);
        put("r_frame_rate");
        PutNumber(info, 2);  // the signed type -1: a text
        put(std::to_string(video.rate.num) + "/" + std::to_string(video.rate.den));
        AppendNutPacket(out, kNutInfoStartCode, info);
    }
    return out;
}

void AppendNutFrameStart(std::vector<uint8_t>& out, int64_t pts, uint64_t size) {
    // The casts to unsigned below would turn a negative time into a huge one.
    if (pts < 0) throw std::invalid_argument("a NUT frame time below 0");
    std::vector<uint8_t> syncpoint;
    PutNumber(syncpoint, static_cast<uint64_t>(pts));  // in time base 0 of 1
    PutNumber(syncpoint, 0);                           // no earlier syncpoint is needed
    AppendNutPacket(out, kNutSyncpointStartCode, syncpoint);
    // The frame header's checksum starts at the frame code; the syncpoint before it has its own.
    const size_t start = out.size();
    out.push_back(kWrittenCode);
    // A time of 5 is written as 5 + 128 = 133, in the bytes 0x81 0x05, and the reader takes the
    // 128 off again.
    PutNumber(out, static_cast<uint64_t>(pts) + (uint64_t{1} << kWrittenMsbPtsShift));
    PutNumber(out, size);
    PutBigEndian(out, Crc(0, out.data() + start, out.size() - start), 4);
}

void NutReader::ReadExactly(uint8_t* bytes, size_t size) {
    // The source returns fewer bytes only at the end of the stream, so a short read means the
    // stream was cut.
    if (source_({{bytes, size}}) != size) throw NutError("it ends part-way through a header", true);
}

bool NutReader::ReadByte(uint8_t& byte) { return source_({{&byte, 1}}) == 1; }

uint64_t NutReader::ReadNumber() {
    uint64_t value = 0;
    for (;;) {
        uint8_t byte = 0;
        if (!ReadByte(byte)) throw NutError("it ends part-way through a frame header", true);
        if (value >> 57) throw NutError("a number is too large", false);
        // Kept as read, so that the checksum can later run over the exact bytes of the header.
        header_.push_back(byte);
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80)) return value;
    }
}

std::vector<uint8_t> NutReader::ReadPacket(uint64_t startCode) {
    header_.clear();
    // Next has already taken these 8 bytes from the stream, yet the header's checksum covers them,
    // so they are put back in front.
    PutBigEndian(header_, startCode, 8);
    const uint64_t forward = ReadNumber();
    if (forward > 4096) {
        uint8_t checksum[4];
        ReadExactly(checksum, 4);
        header_.insert(header_.end(), checksum, checksum + 4);
        // The checksum itself is included in the bytes, which makes an intact header come to 0.
        if (Crc(header_) != 0) throw NutError("a packet header's checksum is wrong", false);
    }
    const bool parsed = startCode == kNutMainStartCode || startCode == kNutStreamStartCode ||
                        startCode == kNutSyncpointStartCode;
    // Below 4 there is no room for the body's checksum, and the resize to forward - 4 further down
    // would wrap around.
    if (forward < 4 || forward > (parsed ? kMaxParsedPacket : kMaxSkippedPacket))
        throw NutError("a packet of " + std::to_string(forward) + " bytes", false);
    std::vector<uint8_t> body;
    if (parsed) {
        body.resize(forward);
        ReadExactly(body.data(), body.size());
        if (Crc(body) != 0) throw NutError("a packet's checksum is wrong", false);
        body.resize(forward - 4);
        return body;
    }
    // The rest are read only to verify their checksum and to reach the next packet; the caller
    // gets an empty body for them.
    uint8_t chunk[1 << 14];
    uint32_t crc = 0;
    for (uint64_t left = forward; left > 0;) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(left, sizeof chunk));
        ReadExactly(chunk, step);
        crc = Crc(crc, chunk, step);
        left -= step;
    }
    if (crc != 0) throw NutError("a packet's checksum is wrong", false);
    return body;
}

void NutReader::ParseMainHeader(const std::vector<uint8_t>& body) {
    Fields f{body.data(), body.data() + body.size()};
    version_ = f.Number(3, 4, "the version");
    // Has to be consumed although it is not used, or the fields after it would be read out of
    // step.
    if (version_ > 3) f.Number();  // minor version
    f.Number(1, 1, "the number of streams");
    f.Number();  // most bytes between syncpoints
    const uint64_t timeBaseCount = f.Number(1, 256, "the number of time bases");
    for (uint64_t i = 0; i < timeBaseCount; ++i) {
        const int64_t num = static_cast<int64_t>(f.Number(1, kMaxTimeBasePart, "a time base's numerator"));
        const int64_t den = static_cast<int64_t>(f.Number(1, kMaxTimeBasePart, "a time base's denominator"));
        timeBases_.push_back({num, den});
    }
    // Declared outside the loop because a row may leave fields out: the time delta, size
    // multiplier, stream and header index then keep the values of the row before, while the low
    // size, reserved count and code count get defaults.
    FrameCode row;
    row.sizeMul = 1;
    for (size_t code = 0; code < 256;) {
        row.flags = f.Number();
        const uint64_t fields = f.Number(0, 64, "the fields of a frame code");
        if (fields > 0) row.ptsDelta = f.Signed();
        if (fields > 1) row.sizeMul = f.Number();
        if (fields > 2) row.stream = f.Number(0, 0, "a frame code's stream");
        row.sizeLsb = fields > 3 ? f.Number() : 0;
        row.reserved = fields > 4 ? f.Number(0, kMaxReserved, "a frame code's reserved fields") : 0;
        // If the low size exceeds the multiplier this wraps to a huge count, which the check below
        // rejects.
        const uint64_t count = fields > 5 ? f.Number() : row.sizeMul - row.sizeLsb;
        if (fields > 6) f.Signed();  // match time delta
        if (fields > 7) row.headerIndex = f.Number();
        for (uint64_t extra = 8; extra < fields; ++extra) f.Number();
        // One code fewer is free while 'N' is still ahead, since it is passed over without being
        // counted. This keeps code below 256 in the loop that follows.
        if (count == 0 || count > 256 - code - (code <= 'N' ? 1 : 0))
            throw NutError("the frame-code table runs past 256 codes", false);
        for (uint64_t j = 0; j < count; ++code) {
            // 'N' begins every start code, so as a frame code it could not be told from a packet.
            if (code == 'N') {
                codes_[code].flags = kInvalid;
                continue;
            }
            codes_[code] = row;
            // Codes of one row differ in their low size: a low size of 0 and a count of 4 give 0,
            // 1, 2 and 3. j does not advance on 'N', so the sizes run on without a gap.
            codes_[code].sizeLsb = row.sizeLsb + j++;
        }
    }
    // A header that ends here leaves elidedLengths_ with its single entry 0, for frames that leave
    // nothing out.
    if (!f.empty()) {
        const uint64_t elided = f.Number(0, 127, "the number of elided headers");
        uint64_t total = 0;
        for (uint64_t i = 0; i < elided; ++i) {
            const uint64_t length = f.Number(1, 255, "an elided header's length");
            // Only the length is kept, because ReadFrameHeader refuses frames that would need the
            // bytes themselves.
            f.Bytes(length);
            if ((total += length) > 1024) throw NutError("the elided headers are too long", false);
            elidedLengths_.push_back(length);
        }
    }
    haveMain_ = true;
}

void NutReader::ParseStreamHeader(const std::vector<uint8_t>& body) {
    Fields f{body.data(), body.data() + body.size()};
    f.Number(0, 0, "the stream's number");
    f.Number(0, 0, "the stream's class (0: video)");
    video_.fourcc = f.Bytes(f.Number(1, 8, "the length of the stream's fourcc"));
    // The main header has at least one time base, so the size less 1 does not wrap.
    timeBaseIndex_ = f.Number(0, timeBases_.size() - 1, "the stream's time base");
    video_.timeBase = timeBases_[timeBaseIndex_];
    // Up to 62, the value 1 << shift still fits a signed 64-bit time.
    msbPtsShift_ = f.Number(0, 62, "the stream's pts shift");
    f.Number();           // most pts between checksums
    f.Number();           // decode delay
    f.Number();           // flags
    f.Bytes(f.Number());  // codec data
    video_.width = f.Number(1, kMaxSide, "the width");
    video_.height = f.Number(1, kMaxSide, "the height");
    frameBytes_ = video_.width * video_.height * NutPixelBytes(video_.fourcc);
    // Both sides are at least 1, so 0 can only come from a fourcc that NutPixelBytes does not
    // know.
    if (frameBytes_ == 0)
        throw NutError("raw video of fourcc '" + video_.fourcc + "' is not read here", false);
    haveStream_ = true;
}

void NutReader::ParseSyncpoint(const std::vector<uint8_t>& body) {
    Fields f{body.data(), body.data() + body.size()};
    const uint64_t keyPts = f.Number();
    f.Number();  // back pointer
    // The time in whichever time base it names, in the stream's, rounded down.
    const StreamTimeBase from = timeBases_[keyPts % timeBases_.size()];
    const StreamTimeBase to = video_.timeBase;
    // The number holds time * count + index. With time bases 1/25 and 1/1000, 161 is time 80 in
    // the second; for a stream in 1/25 that gives 80 * 25 / 1000 = 2.
    const __int128 scaled = static_cast<__int128>(keyPts / timeBases_.size()) * from.num * to.den /
                            (static_cast<__int128>(from.den) * to.num);
    if (scaled > INT64_MAX) throw NutError("a syncpoint's time is too large", false);
    // Frames after this point count their short times and deltas from here.
    lastPts_ = static_cast<int64_t>(scaled);
    synced_ = true;
}

void NutReader::ReadFrameHeader(uint8_t code) {
    if (!synced_) throw NutError("a frame comes before the headers and the first syncpoint", false);
    // Next has already read the code, which is the first byte the header's checksum covers.
    header_.assign(1, code);
    const FrameCode& row = codes_[code];
    uint64_t flags = row.flags;
    if (flags & kInvalid) throw NutError("frame code " + std::to_string(code) + " is not in use", false);
    // Coded flags flip those of the table row rather than replace them. The fields below must be
    // read in this order, as they follow each other in the stream.
    if (flags & kCoded) flags ^= ReadNumber();
    if ((flags & kStreamId) && ReadNumber() != 0)
        throw NutError("a frame of a stream that is not there", false);
    if (flags & kCodedPts) {
        const uint64_t coded = ReadNumber();
        const uint64_t msb = uint64_t{1} << msbPtsShift_;
        if (coded >= msb) {
            if (coded - msb > INT64_MAX) throw NutError("a frame time is too large", false);
            pts_ = static_cast<int64_t>(coded - msb);
        } else {
            // The low bits of a time near the last one.
            const int64_t mask = static_cast<int64_t>(msb - 1);
            // Picks the one time with these low bits in a window around the last. With a shift of
            // 7 and a last time of 1000 the window starts at 1000 - 63 = 937; coded 105 adds (105
            // - 937) & 127 = 64 and gives 1001.
            const int64_t delta = CheckedAdd(lastPts_, -(mask / 2));
            pts_ =
                CheckedAdd(delta, static_cast<int64_t>((coded - static_cast<uint64_t>(delta)) & (msb - 1)));
        }
    } else {
        pts_ = CheckedAdd(lastPts_, row.ptsDelta);
    }
    uint64_t size = row.sizeLsb;
    if (flags & kSizeMsb) {
        uint64_t msb = 0;
        // The size is the coded part times the multiplier plus the low part. Either step could
        // wrap to a small, plausible size, so both are checked.
        if (__builtin_mul_overflow(ReadNumber(), row.sizeMul, &msb) ||
            __builtin_add_overflow(size, msb, &size))
            throw NutError("a frame's size is too large", false);
    }
    // Not used, but read to reach the next field and to be counted in the checksum.
    if (flags & kMatchTime) ReadNumber();
    const uint64_t headerIndex = (flags & kHeaderIndex) ? ReadNumber() : row.headerIndex;
    const uint64_t reserved = (flags & kReserved) ? ReadNumber() : row.reserved;
    if (reserved > kMaxReserved) throw NutError("a frame header has too many reserved fields", false);
    for (uint64_t i = 0; i < reserved; ++i) ReadNumber();
    if (headerIndex >= elidedLengths_.size())
        throw NutError("a frame names an elided header that is not there", false);
    // Above 4096 bytes the header index has no effect, so larger frames pass whatever header they
    // name.
    if (size <= 4096 && elidedLengths_[headerIndex] > 0)
        throw NutError("a frame of raw video leaves out a header", false);
    if ((flags & kSideData) && version_ > 3) throw NutError("a frame of raw video carries side data", false);
    if (flags & kChecksum) {
        uint8_t checksum[4];
        ReadExactly(checksum, 4);
        header_.insert(header_.end(), checksum, checksum + 4);
        if (Crc(header_) != 0) throw NutError("a frame header's checksum is wrong", false);
    }
    if (size != frameBytes_) {
        throw NutError("a frame of " + std::to_string(size) + " bytes, not the " +
                           std::to_string(frameBytes_) + " of a " + std::to_string(video_.width) + "x" +
                           std::to_string(video_.height) + " frame",
                       false);
    }
    // Set only after every check has passed, so a rejected header does not shift the base for
    // later times.
    lastPts_ = pts_;
    left_ = size;
}

bool NutReader::Next() {
    // A caller's mistake rather than a bad stream: the next byte would be a pixel taken for a
    // frame code.
    if (left_ > 0) throw std::logic_error("the pixels of a NUT frame were not all read");
    if (!started_) {
        uint8_t id[sizeof kFileId];
        const size_t got = source_({{id, sizeof id}});
        // A stream with no bytes at all counts as one without frames, not as an error.
        if (got == 0) return false;
        if (got != sizeof id || std::memcmp(id, kFileId, sizeof id) != 0)
            throw NutError("it does not start as NUT does", got != sizeof id);
        started_ = true;
    }
    for (;;) {
        uint8_t first = 0;
        if (!ReadByte(first)) {
            // Ending between packets is normal once the stream header is known, even if no frame
            // came.
            if (!haveStream_) throw NutError("it ends before its stream header", true);
            return false;
        }
        if (first != 'N') {
            ReadFrameHeader(first);
            return true;
        }
        uint8_t rest[7];
        ReadExactly(rest, sizeof rest);
        uint64_t startCode = first;
        for (uint8_t byte : rest) startCode = (startCode << 8) | byte;
        const std::vector<uint8_t> body = ReadPacket(startCode);
        // A repeated main header is not parsed again, since that would append its time bases a
        // second time.
        if (startCode == kNutMainStartCode && !haveMain_) {
            ParseMainHeader(body);
        } else if (startCode == kNutStreamStartCode && !haveStream_) {
            if (!haveMain_) throw NutError("a stream header comes before the main header", false);
            ParseStreamHeader(body);
        } else if (startCode == kNutSyncpointStartCode) {
            if (!haveStream_) throw NutError("a syncpoint comes before the headers", false);
            ParseSyncpoint(body);
        } else if (!haveMain_) {
            throw NutError("it does not start with a main header", false);
        }
        // Repeated headers, info and index packets and anything unknown were skipped whole.
    }
}

void NutReader::Read(const std::vector<iovec>& parts) {
    uint64_t size = 0;
    for (const iovec& part : parts) size += part.iov_len;
    // Checked before reading, as the excess would swallow the start of the next packet.
    if (size > left_) throw std::logic_error("more bytes asked of a NUT frame than it holds");
    if (source_(parts) != size) throw NutError("it ends part-way through a frame", true);
    left_ -= size;
}

}  // namespace zm::cli
