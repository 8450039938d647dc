#include "cli/video/VideoWriter.h"

#include <algorithm>
#include <stdexcept>

#include "cli/video/Containers.h"
#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

// Encodes a frame of the target's size with the encoder and the options the user gave: ffmpeg
// passes over an option no encoder takes with a warning, and an error of an encoder that goes
// on anyway, and a value it refuses would otherwise fail the render only after the first
// frames were rendered. Its messages, each with its level, come on the pipe.
void CheckEncoderOptions(const VideoTarget& target, const VideoEncoding& video) {
    std::vector<std::string> args{
        "sh",
        "-c",
        "exec \"$@\" 2>&1",
        "sh",
        "ffmpeg",
        "-loglevel",
        "level+warning",
        "-nostdin",
        "-f",
        "lavfi",
        "-i",
        "color=size=" + std::to_string(target.width) + "x" + std::to_string(target.height),
        "-frames:v",
        "1",
        "-c:v",
        video.codec->encoder,
        "-pix_fmt",
        FormatForSize(video.pixelFormat, target.width, target.height)};
    args.insert(args.end(), video.options.begin(), video.options.end());
    const std::vector<std::string> user = UserEncoderOptions(target.choice);
    args.insert(args.end(), user.begin(), user.end());
    args.insert(args.end(), {"-f", "null", "-"});
    Subprocess trial(args, Subprocess::Pipe::FromChild);
    bool refused = false;
    std::string complaint;  // the first, unless it is only that the option went unused
    const int status = EachLine(trial, [&](const std::string& line) {
        const bool unused = line.find("has not been used") != std::string::npos;
        const bool failed = unused || line.find("[error] ") != std::string::npos ||
                            line.find("[fatal] ") != std::string::npos;
        if (!failed || refused) return;
        refused = true;
        if (unused) return;
        // "[libx264 @ 0x55d0] [error] Error setting profile baseline." as "libx264: Error ..."
        std::string text = line;
        for (const char* level : {"[error] ", "[fatal] ", "[warning] "}) text = Renamed(text, level, "");
        const size_t at = text.find(" @ 0x"), close = text.find("] ");
        if (!text.empty() && text[0] == '[' && at != std::string::npos && at < close)
            text = text.substr(1, at - 1) + ": " + text.substr(close + 2);
        complaint = text;
    });
    if (status == 0 && !refused) return;
    std::string options;
    for (const std::string& option : target.choice.options) options += (options.empty() ? "" : " ") + option;
    throw std::invalid_argument("--encoder-option " + options + ": " + video.codec->encoder +
                                " does not take " + (target.choice.options.size() == 1 ? "it" : "them") +
                                (complaint.empty() ? "" : " (" + complaint + ")"));
}

// The source's audio streams that ffmpeg's transport stream muxer refuses to copy: AAC frames
// carry their headers there, and the muxer stops at one whose header is damaged. Found by
// copying each stream alone, which reads the file without decoding it.
std::vector<size_t> UncopyableAudio(const VideoTarget& target, const std::string& formatPath) {
    const VideoInfo* source = target.source;
    std::vector<size_t> refused;
    if (!source || source->format != "mpegts" || std::string(ContainerOf(formatPath).muxer) != "mpegts" ||
        !target.choice.audioCodec.empty())
        return refused;
    for (size_t i = 0; i < source->audioCodecs.size(); ++i) {
        if (source->audioCodecs[i] != "aac") continue;
        // ffmpeg ends with status 0 after the muxer refused a frame: its complaint counts.
        std::vector<std::string> args{"sh", "-c",    "exec \"$@\" 2>&1", "sh", "ffmpeg",
                                      "-v", "error", "-nostdin"};
        if (target.audioStart > 0) args.insert(args.end(), {"-ss", NumberText(target.audioStart)});
        if (target.audioDuration > 0) args.insert(args.end(), {"-t", NumberText(target.audioDuration)});
        args.insert(args.end(), {"-i", FileUrl(source->path), "-map", "0:a:" + std::to_string(i), "-c",
                                 "copy", "-f", "mpegts", "-y", "/dev/null"});
        Subprocess copy(args, Subprocess::Pipe::FromChild);
        bool complained = false;
        if (EachLine(copy, [&](const std::string&) { complained = true; }) != 0 || complained)
            refused.push_back(i);
    }
    return refused;
}

}  // namespace

VideoWriter::VideoWriter(const std::string& path, const std::string& formatPath, const VideoTarget& target)
    : path_(path), formatPath_(formatPath), target_(target) {
    if (!OnPath("ffmpeg"))
        throw std::runtime_error(formatPath + ": video needs the ffmpeg program, which is not installed");
    target_.uncopyableAudio = UncopyableAudio(target, formatPath);
    const std::vector<std::string> args = EncoderArguments(path, formatPath, target_, plan_);
    if (!target.choice.options.empty()) CheckEncoderOptions(target, plan_.video);
    encoder_ = std::make_unique<Subprocess>(args, Subprocess::Pipe::ToChild);
}

VideoWriter::~VideoWriter() = default;

std::string VideoWriter::Complaint() const {
    std::string text = Renamed(encoder_->LastError(), FileUrl(path_), formatPath_);
    if (target_.source) text = Renamed(text, FileUrl(target_.source->path), target_.source->path);
    return Renamed(text, path_, formatPath_);
}

void VideoWriter::Send(const std::vector<iovec>& parts) {
    if (!encoder_->Write(parts)) {
        const std::string error = (encoder_->Finish(), Complaint());
        throw std::runtime_error(formatPath_ + ": the video cannot be encoded" +
                                 (error.empty() ? "" : " (" + error + ")"));
    }
}

void VideoWriter::Write(const World& world, const FrameTime& time) {
    if (world.width() != target_.width || world.height() != target_.height) {
        throw std::runtime_error(formatPath_ + ": every frame of a video must have the same size");
    }
    const A_long width = world.width(), height = world.height();
    if (sent_.count == 0) {
        sent_.timeBase = time.timeBase;
        sent_.firstPts = time.pts;
        header_ = NutStart({RawFourcc(target_.eightBit),
                            static_cast<uint64_t>(width),
                            static_cast<uint64_t>(height),
                            sent_.timeBase,
                            {target_.rate.num, target_.rate.den}});
    } else if (time.timeBase.num != sent_.timeBase.num || time.timeBase.den != sent_.timeBase.den) {
        throw std::logic_error("video frames in more than one time base");
    }
    sent_.lastPts = time.pts;
    AppendNutFrameStart(header_, time.pts,
                        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                            NutPixelBytes(RawFourcc(target_.eightBit)));
    if (world.format() == PF_PixelFormat_ARGB32 && target_.eightBit) {
        rows_.assign(1, {header_.data(), header_.size()});
        AppendRows(world, rows_);
        Send(rows_);
    } else {
        const size_t rowValues = static_cast<size_t>(width) * 4;
        const A_long band = DeepBandRows(width);
        band_.resize(rowValues * static_cast<size_t>(band));
        for (A_long top = 0; top < height; top += band) {
            const A_long rows = std::min(band, height - top);
            ToRgba16(world, top, rows, band_.data());
            const iovec pixels{band_.data(), rowValues * static_cast<size_t>(rows) * sizeof(uint16_t)};
            Send(top == 0 ? std::vector<iovec>{{header_.data(), header_.size()}, pixels}
                          : std::vector<iovec>{pixels});
        }
    }
    header_.clear();
    ++sent_.count;
}

std::vector<std::string> VideoWriter::Finish(bool sourceDamaged) {
    // ffmpeg has been seen to end with status 0 after a write error of its muxer, so its
    // complaints count too, and the file must hold every frame sent.
    const int status = encoder_->Finish();
    const std::string error = Complaint();
    damagedAudio_ = status == 0 && (error.find("Error applying bitstream filters") != std::string::npos ||
                                    !target_.uncopyableAudio.empty());
    if (status != 0 || (!error.empty() && !sourceDamaged && !damagedAudio_)) {
        throw std::runtime_error(formatPath_ + ": the video cannot be encoded" +
                                 (error.empty() ? "" : " (" + error + ")"));
    }
    std::vector<std::string> warnings = plan_.warnings;
    const std::vector<std::string> written = CheckWrittenVideo(path_, formatPath_, target_, plan_, sent_);
    warnings.insert(warnings.end(), written.begin(), written.end());
    return warnings;
}

}  // namespace zm::cli
