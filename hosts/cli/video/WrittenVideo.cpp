#include "cli/video/WrittenVideo.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "cli/process/Subprocess.h"
#include "cli/video/Containers.h"
#include "cli/video/VideoCodecs.h"
#include "cli/video/VideoProbe.h"

namespace zm::cli {

std::vector<std::string> CheckWrittenVideo(const std::string& path, const std::string& formatPath,
                                           const VideoTarget& target, const EncoderPlan& plan,
                                           const SentFrames& sent) {
    const char* muxer = ContainerOf(formatPath).muxer;
    PacketCount packets(path, muxer);
    // What the encoders made, while the packets are counted: a line a stream, its type and the
    // video's pixel format.
    std::string streams;
    std::exception_ptr unread;
    try {
        streams = RunAndRead({"ffprobe", "-v", "error", "-f", muxer, "-show_entries",
                              "stream=codec_type,pix_fmt", "-of", "csv=p=0", FileUrl(path)});
    } catch (const std::runtime_error&) {
        unread = std::current_exception();
    }
    const long stored = packets.Shown();
    // Frames retimed are as many as the rate fits into the time from the first frame to the
    // end of the last, which lasts a step of the rate the frames came at.
    long expected = sent.count;
    if (plan.retimedTo && sent.count > 0) {
        const double seconds = static_cast<double>(sent.lastPts - sent.firstPts) *
                                   static_cast<double>(sent.timeBase.num) /
                                   static_cast<double>(sent.timeBase.den) +
                               1 / target.rate.PerSecond();
        expected = std::lround(seconds * plan.retimedTo->PerSecond());
    }
    if (std::abs(stored - expected) > (plan.retimedTo ? 1 : 0) || stored == 0) {
        throw std::runtime_error(formatPath + ": the video cannot be written: it holds " +
                                 std::to_string(stored) + " of the " + std::to_string(expected) + " frames");
    }
    if (unread) std::rethrow_exception(unread);
    std::vector<std::string> warnings;
    long audio = 0;
    std::string pixelFormat;
    for (size_t at = 0, end; at < streams.size(); at = end + 1) {
        end = std::min(streams.find('\n', at), streams.size());
        const std::string line = streams.substr(at, end - at);
        if (line.rfind("audio", 0) == 0) ++audio;
        if (line.rfind("video,", 0) == 0 && pixelFormat.empty()) pixelFormat = line.substr(6);
    }
    const std::string source = target.source ? target.source->path : "the frames rendered";
    if (const long dropped = target.source ? static_cast<long>(target.source->audioCodecs.size()) - audio : 0;
        dropped > 0) {
        warnings.push_back(formatPath + " leaves out the audio of " + source + " (" +
                           std::to_string(dropped) + (dropped == 1 ? " stream" : " streams") +
                           "): its frames last less than one of its packets, which are copied whole");
    }
    // Deep frames, of a deep video or of a sequence rendered at 16 or 32 bits.
    if ((target.source ? target.source->deep : !target.eightBit) && !FormatIsDeep(pixelFormat, 0)) {
        const bool alpha = FormatHasAlpha(plan.video.pixelFormat);
        warnings.push_back(formatPath + " holds 8 bits per channel, fewer than " + source + ": " +
                           plan.video.codec->name + (alpha ? " with alpha" : "") + " takes no more (" +
                           (alpha ? ".mov and .mkv keep them" : ".mov, .mkv and .mp4 keep them") + ")");
    }
    return warnings;
}

}  // namespace zm::cli
