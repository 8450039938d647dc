/*
 * Runs ffmpeg as a child process that decodes the first video stream into raw frames on a NUT
 * pipe, and moves those frames into host worlds. Next drives NextFrame and turns a fault in the
 * stream into an error that tells ffmpeg's own reason where that explains more. The pipe is read
 * strictly forwards, so each frame's pixels must be taken whole before the next frame is asked
 * for.
 */
#include "cli/video/VideoReader.h"

#include <algorithm>
#include <cstdio>

namespace zm::cli {

// The callback given to stream_ uses decoder_, which stays null until the last line of the body,
// so nothing may be read from stream_ before then.
VideoReader::VideoReader(const std::string& path, bool eightBit, const std::string& decoder)
    : path_(path),
      eightBit_(eightBit),
      stream_([this](const std::vector<iovec>& parts) { return decoder_->Read(parts); }) {
    std::vector<std::string> args{"ffmpeg", "-v", "error", "-nostdin"};
    // Ahead of "-i" the option picks the decoder; the second "-c:v", after it, picks the encoder.
    if (!decoder.empty()) args.insert(args.end(), {"-c:v", decoder});
    // Every frame as it was timed, in the video's own time base.
    args.insert(args.end(),
                {"-i", FileUrl(path), "-map", "0:v:0", "-fps_mode", "passthrough", "-enc_time_base:v", "-1",
                 "-c:v", "rawvideo", "-pix_fmt", RawFormat(eightBit), "-f", "nut", "-"});
    decoder_ = std::make_unique<Subprocess>(args, Subprocess::Pipe::FromChild);
}

std::runtime_error VideoReader::Failure(const NutError* error, int status) {
    const std::string complaint = Renamed(decoder_->LastError(), FileUrl(path_), path_);
    std::string why;
    // A stream that is whole but wrong, such as one of another size, is told by its own error even
    // when ffmpeg failed too.
    if (status != 0 && !complaint.empty() && (!error || error->cut)) {
        why = complaint;
    } else if (error) {
        why = error->what();
    } else {
        why = "ffmpeg ended with status " + std::to_string(status);
    }
    return std::runtime_error(path_ + ": the video cannot be decoded (" + why + ")");
}

// An error line followed by "Last message repeated 3 times" counts as 1 + 3 = 4; blank lines count
// as nothing.
long VideoReader::DecodeErrors() const {
    long errors = 0;
    for (const std::string& line : decoder_->ErrorLines()) {
        // "    Last message repeated 3 times"
        const size_t repeated = line.find("Last message repeated ");
        long times = 0;
        // 22 is the length of the text searched for, so the scan starts at the number. Without a
        // readable number the line counts as one error.
        if (repeated != std::string::npos && std::sscanf(line.c_str() + repeated + 22, "%ld", &times) == 1) {
            errors += std::max(times, 0L);
        } else if (line.find_first_not_of(' ') != std::string::npos) {
            ++errors;
        }
    }
    return errors;
}

bool VideoReader::Next(World& world) {
    try {
        return NextFrame(world);
    } catch (const NutError& error) {
        // Finish runs before Failure's body, so LastError is asked for only after ffmpeg has
        // ended.
        throw Failure(&error, decoder_->Finish());
    }
}

bool VideoReader::NextFrame(World& world) {
    if (!stream_.Next()) {
        // The end of the video, unless ffmpeg failed.
        const int status = decoder_->Finish();
        if (status != 0) throw Failure(nullptr, status);
        return false;
    }
    const A_long width = world.width(), height = world.height();
    if ((world.format() == PF_PixelFormat_ARGB32) != eightBit_)
        throw std::logic_error("a world of another depth than the decoder's");
    const NutVideo& video = stream_.video();
    // Checked before any pixels are read, because the reads below are sized by the world and not
    // by the stream.
    if (video.fourcc != RawFourcc(eightBit_) || video.width != static_cast<uint64_t>(width) ||
        video.height != static_cast<uint64_t>(height)) {
        throw NutError("its frames are " + std::to_string(video.width) + "x" + std::to_string(video.height) +
                           " '" + video.fourcc + "', not " + std::to_string(width) + "x" +
                           std::to_string(height) + " '" + RawFourcc(eightBit_) + "'",
                       false);
    }
    if (eightBit_) {
        rows_.clear();
        AppendRows(world, rows_);
        stream_.Read(rows_);
        return true;
    }
    const size_t rowValues = static_cast<size_t>(width) * 4;
    const A_long band = DeepBandRows(width);
    band_.resize(rowValues * static_cast<size_t>(band));
    for (A_long top = 0; top < height; top += band) {
        const A_long rows = std::min(band, height - top);
        // The last band may be shorter: 1080 rows in bands of 64 make 16 full ones and one of 56.
        // At a width of 1920 a row is 7680 values, or 15360 bytes.
        stream_.Read({{band_.data(), rowValues * static_cast<size_t>(rows) * sizeof(uint16_t)}});
        FromRgba16(band_.data(), top, rows, world);
    }
    return true;
}

}  // namespace zm::cli
