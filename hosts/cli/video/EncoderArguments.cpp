#include "cli/video/EncoderArguments.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <stdexcept>

#include "cli/process/Subprocess.h"
#include "cli/video/NumberPair.h"
#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

bool Tagged(const std::string& value) {
    return !value.empty() && value != "unknown" && value != "unspecified";
}

// The scale filter's name of a colour matrix as ffprobe names it.
std::string MatrixName(const std::string& colorSpace) {
    if (colorSpace == "bt470bg" || colorSpace == "smpte170m") return "bt601";
    if (colorSpace == "bt2020nc" || colorSpace == "bt2020c") return "bt2020";
    if (colorSpace == "bt709" || colorSpace == "fcc" || colorSpace == "smpte240m") return colorSpace;
    return "";
}

}  // namespace

std::string FormatForSize(std::string format, int width, int height) {
    const bool odd = width % 2 != 0 || height % 2 != 0;
    if (!odd) return format;
    if (format == "nv12" || format == "nv21") return "yuv444p";
    for (const char* subsampled : {"420", "422", "411", "440"}) {
        const size_t at = format.find(subsampled);
        if (at != std::string::npos) return format.replace(at, 3, "444");
    }
    return format;
}

std::vector<std::string> UserEncoderOptions(const EncoderChoice& choice) {
    std::vector<std::string> args;
    for (const std::string& option : choice.options) {
        const size_t equals = option.find('=');
        args.insert(args.end(), {"-" + option.substr(0, equals) + ":v", option.substr(equals + 1)});
    }
    return args;
}

std::vector<std::string> EncoderArguments(const std::string& path, const std::string& formatPath,
                                          const VideoTarget& target, EncoderPlan& plan) {
    const Container& container = ContainerOf(formatPath);
    const VideoInfo* source = target.source;
    SourceCodec sourceCodec;
    if (source) sourceCodec = {source->codec, source->profile, source->pixelFormat};
    plan.video =
        ChooseVideoEncoding(formatPath, source ? &sourceCodec : nullptr, target.width, target.height,
                            !target.eightBit || (source && source->deep), target.alpha, target.choice);
    const VideoEncoding& video = plan.video;
    if (!video.note.empty()) plan.notes.push_back(video.note);
    if (video.droppedAlpha)
        plan.warnings.push_back(formatPath +
                                " cannot hold alpha, which was dropped (.mov, .mkv and .webm keep it)");

    // Frames keep their times where the container and the codec keep them, unless --fps asks
    // for a rate; elsewhere they are retimed to a constant rate, the clip's own or its average.
    // Pictures come at the rate already.
    const bool constantRate = !container.keepsTimes || video.codec->constantRate;
    const FrameRate clipRate = source && source->variableRate ? source->averageRate : target.rate;
    std::optional<FrameRate> rate = target.fps;
    if (!rate && constantRate) rate = clipRate;
    if (rate && !TakesRate(container, *video.codec, *rate)) {
        if (target.fps || !source) {
            throw std::invalid_argument((target.fps ? "--fps " : "frames at ") + rate->Text() + ": " +
                                        video.codec->name + " in ." + container.extension +
                                        " takes 23.976, 24, 25, 29.97, 30, 50, 59.94 or 60 frames a second");
        }
        rate = NearestBroadcastRate(*rate);
    }
    const auto same = [](const FrameRate& a, const FrameRate& b) { return a.num * b.den == b.num * a.den; };
    if (source && rate) {
        plan.retimedTo = rate;
        if (source->variableRate || !same(*rate, source->rate)) {
            plan.notes.push_back(formatPath + ": the frames are retimed by their times to " + rate->Text() +
                                 " frames a second, each repeated or dropped as that rate needs" +
                                 (target.fps ? ""
                                             : std::string(" (") + video.codec->name + " in ." +
                                                   container.extension + " keeps a constant rate)"));
        }
    }

    std::vector<std::string> args{"ffmpeg", "-v", "error", "-nostdin", "-y"};
    // The frames are timed from the first one; the audio from the start of its file.
    if (target.videoDelay > 0) args.insert(args.end(), {"-itsoffset", NumberText(target.videoDelay)});
    args.insert(args.end(), {"-f", "nut", "-i", "-"});
    if (source) {
        // The audio of the frames rendered: from the first one's time for as long as they last;
        // the file's own tags (title, creation time) and its chapters, from there too.
        if (target.audioStart > 0) args.insert(args.end(), {"-ss", NumberText(target.audioStart)});
        if (target.audioDuration > 0) args.insert(args.end(), {"-t", NumberText(target.audioDuration)});
        args.insert(args.end(), {"-i", FileUrl(source->path)});
        args.insert(args.end(), {"-map", "0:v", "-map", "1:a?", "-map_metadata", "1", "-map_chapters", "1"});
        if (source->hasSubtitles)
            plan.warnings.push_back(formatPath + " leaves out the subtitles of " + source->path);
        // Each audio stream copied where the container takes its codec, else re-encoded.
        for (size_t i = 0; i < source->audioCodecs.size(); ++i) {
            const std::string stream = ":a:" + std::to_string(i);
            EncoderChoice choice = target.choice;
            const std::string& codec = source->audioCodecs[i];
            if (std::find(target.uncopyableAudio.begin(), target.uncopyableAudio.end(), i) !=
                target.uncopyableAudio.end()) {
                choice.audioCodec = codec;
                plan.notes.push_back(formatPath + ": the " + codec + " audio of " + source->path +
                                     " has damaged frames, which ." + container.extension +
                                     " does not take as they are; it is encoded again as " + codec);
            }
            const std::vector<std::string> options =
                AudioOptions(container, codec, source->audioChannels[i], stream, choice);
            args.insert(args.end(), {"-c" + stream, options.front()});
            args.insert(args.end(), options.begin() + 1, options.end());
            // A copy would start where the seek lands, at a key frame of the video well before
            // the cut: that audio would come before the first frame, and containers that take
            // no times below 0 would move the whole video later by its length.
            if (options.front() == "copy" && target.audioStart > 0)
                args.insert(args.end(), {"-copypriorss" + stream, "0"});
            // AAC in a transport stream carries a header a frame, which these containers do not
            // take: converted by ffmpeg's muxer, a frame whose header is damaged stops it;
            // converted here, that frame is left out and said.
            const std::string muxer = container.muxer;
            if (options.front() == "copy" && source->audioCodecs[i] == "aac" && source->format == "mpegts" &&
                (muxer == "mp4" || muxer == "mov" || muxer == "matroska"))
                args.insert(args.end(), {"-bsf" + stream, "aac_adtstoasc"});
        }
    }
    const std::string format = FormatForSize(video.pixelFormat, target.width, target.height);
    args.insert(args.end(), {"-c:v", video.codec->encoder, "-pix_fmt", format});
    args.insert(args.end(), video.options.begin(), video.options.end());
    const std::vector<std::string> user = UserEncoderOptions(target.choice);
    args.insert(args.end(), user.begin(), user.end());

    // The frames are converted with the matrix and to the range that the file is tagged with:
    // an RGB source tagged full range (PNG) makes full-range YUV, which shows black as black.
    // RGB frames made YUV get the matrix a player assumes for their size, and are tagged so.
    std::string matrix = source ? EncoderColourName(ColourTag::Matrix, source->colorSpace) : "";
    const bool rgbFrames = !source || IsRgbFormat(source->pixelFormat) || source->colorSpace == "gbr";
    if (rgbFrames && !IsRgbFormat(format) && format.rfind("gray", 0) != 0 && MatrixName(matrix).empty())
        matrix = target.width >= 1280 || target.height > 576 ? "bt709" : "smpte170m";
    std::string filters;
    if (rate && source) filters = "fps=" + rate->Text();
    std::string scale;
    if (!MatrixName(matrix).empty()) scale = "out_color_matrix=" + MatrixName(matrix);
    if (source && Tagged(source->colorRange))
        scale +=
            std::string(scale.empty() ? "" : ":") + "out_range=" + (source->colorRange == "pc" ? "pc" : "tv");
    if (!scale.empty()) filters += (filters.empty() ? "" : ",") + ("scale=" + scale);
    // The shape of a pixel: the source's (square when untagged), widened as the render needs.
    const std::string sar = source ? source->sampleAspect : "";
    const std::optional<NumberPair> aspect = Tagged(sar) ? ParsePair(sar, ':', 1, INT_MAX) : std::nullopt;
    const bool tagged = aspect.has_value();
    long long sarNum = tagged ? aspect->first : 1, sarDen = tagged ? aspect->second : 1;
    const PF_RationalScale widening = target.pixelWidening;
    if (tagged || static_cast<A_u_long>(widening.num) != widening.den) {
        sarNum *= widening.num;
        sarDen *= widening.den;
        const long long common = std::gcd(sarNum, sarDen);
        sarNum /= common, sarDen /= common;
        filters += (filters.empty() ? "" : ",") +
                   ("setsar=" + std::to_string(sarNum) + "/" + std::to_string(sarDen) +
                    ":max=" + std::to_string(std::max(sarNum, sarDen)));
    }
    if (!filters.empty()) args.insert(args.end(), {"-vf", filters});
    // The file's tags come from the source: one that times another first frame goes.
    if (!target.timecode.empty()) {
        args.insert(args.end(), {"-timecode", target.timecode});
    } else if (source && (!source->timecode.empty() || !source->unusableTimecode.empty())) {
        args.insert(args.end(), {"-metadata", "timecode="});
    }
    if (source && !source->unusableTimecode.empty()) {
        plan.warnings.push_back(formatPath + " leaves out the timecode tag \"" + source->unusableTimecode +
                                "\" of " + source->path + ", which is not a timecode ffmpeg takes back");
    }
    if (source && target.timecode.empty() && !source->timecode.empty()) {
        plan.warnings.push_back(formatPath + " leaves out the timecode of " + source->path +
                                ", which is that of frame 0");
    }
    const std::pair<const char*, std::string> tags[] = {
        {"-color_primaries", source ? EncoderColourName(ColourTag::Primaries, source->colorPrimaries) : ""},
        {"-color_trc", source ? EncoderColourName(ColourTag::Transfer, source->colorTransfer) : ""},
        {"-colorspace", matrix},
        {"-color_range", source ? EncoderColourName(ColourTag::Range, source->colorRange) : ""}};
    for (const auto& [option, value] : tags) {
        if (!value.empty()) args.insert(args.end(), {option, value});
    }
    // Every frame at its time, as the stream times it, or at the rate it is retimed to.
    args.insert(args.end(), {"-fps_mode", "passthrough"});
    if (!plan.retimedTo) args.insert(args.end(), {"-enc_time_base:v", "-1"});
    args.insert(args.end(), {"-f", container.muxer, FileUrl(path)});
    return args;
}

}  // namespace zm::cli
