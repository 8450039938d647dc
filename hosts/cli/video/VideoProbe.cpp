#include "cli/video/VideoProbe.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "cli/video/NumberPair.h"
#include "cli/video/VideoCodecs.h"
#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

std::string Text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// More channels than any audio stream ffmpeg writes has.
constexpr long kMostAudioChannels = 1024;

long Integer(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return 0;
    if (found->is_number_integer()) return found->get<long>();
    long long value = 0;
    return found->is_string() && ParseInteger(found->get<std::string>(), 0, LONG_MAX, value)
               ? static_cast<long>(value)
               : 0;
}

// The display rotation in whole degrees within a turn, from the display matrix or the older
// "rotate" tag; 0 for one that is not a number.
int Rotation(const nlohmann::json& stream) {
    double degrees = 0;
    bool found = false;
    if (const auto list = stream.find("side_data_list"); list != stream.end() && list->is_array()) {
        for (const nlohmann::json& item : *list) {
            if (const auto r = item.find("rotation"); !found && r != item.end() && r->is_number()) {
                degrees = r->get<double>();
                found = true;
            }
        }
    }
    if (const auto tags = stream.find("tags"); !found && tags != stream.end())
        degrees = static_cast<double>(Integer(*tags, "rotate"));
    return std::isfinite(degrees) ? static_cast<int>(std::lround(std::fmod(degrees, 360.0))) : 0;
}

// Whether ffmpeg takes text back as the timecode of a video at rate: "hh:mm:ss:ff", or with ';'
// (or '.' or ',') before the frames for drop-frame counting, which only 29.97 and 59.94 have.
bool IsTimecode(const std::string& text, const FrameRate& rate) {
    size_t at = 0;
    const auto field = [&](int below) {
        const size_t start = at;
        while (at < text.size() && at - start < 2 && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        return at > start && std::stoi(text.substr(start, at - start)) < below;
    };
    const auto sign = [&](const char* allowed) {
        return at < text.size() && std::strchr(allowed, text[at]) != nullptr && (++at, true);
    };
    if (!field(100) || !sign(":") || !field(60) || !sign(":") || !field(60)) return false;
    const bool dropFrame = at < text.size() && text[at] != ':';
    if (!sign(":;.,") || !field(100) || at != text.size()) return false;
    const double fps = rate.PerSecond();
    return !dropFrame || std::abs(fps - 30000.0 / 1001) < 1e-3 || std::abs(fps - 60000.0 / 1001) < 1e-3;
}

// Calls take(line) for each line a program writes, without its end, as it comes; returns the
// program's exit status.
nlohmann::json Probe(const std::vector<std::string>& args) {
    try {
        return nlohmann::json::parse(RunAndRead(args));
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error("ffprobe gave no answer that can be read");
    }
}

}  // namespace

PacketCount::PacketCount(const std::string& path, const std::string& format) {
    // A line a packet, its time and flags; 'D' marks one that is decoded only to be discarded.
    std::vector<std::string> args{"ffprobe", "-v", "error"};
    if (!format.empty()) args.insert(args.end(), {"-f", format});
    args.insert(args.end(), {"-select_streams", "v:0", "-show_entries", "packet=pts,flags", "-of", "csv=p=0",
                             FileUrl(path)});
    try {
        probe_ = std::make_unique<Subprocess>(args, Subprocess::Pipe::FromChild);
    } catch (const std::runtime_error&) {
    }
}

PacketCount::~PacketCount() = default;

long PacketCount::Shown() {
    if (!probe_) return static_cast<long>(times_.size());
    long shown = 0;
    bool timed = true;
    const int status = EachLine(*probe_, [&](const std::string& line) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos || line.find('D', comma) != std::string::npos) return;
        ++shown;
        long long pts = 0;
        timed = timed && ParseInteger(line.substr(0, comma), LLONG_MIN / 4, LLONG_MAX / 4, pts);
        if (timed) times_.push_back(pts);
    });
    damaged_ = !probe_->LastError().empty();
    probe_.reset();
    if (status != 0) shown = 0;
    if (!timed || status != 0) times_.clear();
    std::sort(times_.begin(), times_.end());
    return shown;
}

bool HoldsMovingVideo(const std::string& path) {
    std::error_code error;
    if (!OnPath("ffprobe") || !std::filesystem::is_regular_file(path, error)) return false;
    try {
        const nlohmann::json probe =
            Probe({"ffprobe", "-v", "error", "-show_entries", "format=format_name:stream=codec_type", "-of",
                   "json", FileUrl(path)});
        const auto format = probe.find("format");
        const std::string name =
            format != probe.end() && format->is_object() ? Text(*format, "format_name") : "";
        // ffmpeg reads pictures as a stream of one frame, by formats of these names.
        if (name.empty() || name == "image2" || name.ends_with("_pipe")) return false;
        const auto streams = probe.find("streams");
        if (streams == probe.end() || !streams->is_array()) return false;
        for (const nlohmann::json& stream : *streams) {
            if (Text(stream, "codec_type") == "video") return true;
        }
    } catch (const std::runtime_error&) {
    }
    return false;
}

void CheckVideoInput(const std::string& path) {
    if (!OnPath("ffprobe") || !OnPath("ffmpeg")) {
        throw std::runtime_error(path +
                                 ": video needs the ffmpeg and ffprobe programs, which are not installed");
    }
    // Video is probed and then decoded: it is read twice, so only a file will do.
    if (!std::filesystem::exists(path)) throw std::runtime_error(path + ": no such file");
    if (!std::filesystem::is_regular_file(path))
        throw std::runtime_error(path + ": not a file; video is read from files, which can be read twice");
}

VideoInfo ProbeVideo(const std::string& path) {
    CheckVideoInput(path);
    // Not from the container's header, which counts the packets an edit list leaves out too;
    // counted while the streams are probed.
    PacketCount packets(path);
    std::string answer;
    try {
        answer = RunAndRead({"ffprobe", "-v", "error", "-show_streams", "-show_entries",
                             "format=format_name,start_time:format_tags", "-of", "json", FileUrl(path)});
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": cannot read this video (" +
                                 Renamed(e.what(), FileUrl(path), path) + ")");
    }
    VideoInfo info = ReadProbedVideo(path, answer);
    info.frames = packets.Shown();
    info.damaged = packets.damaged();
    // A file cut short holds fewer packets than its header counts: those past the cut are
    // frames of the video that cannot be decoded.
    if (info.damaged) info.frames = std::max(info.frames, info.headerFrames);
    // ffmpeg times the frames it decodes from the start of the file's timeline.
    const double steps =
        info.start * static_cast<double>(info.timeBase.den) / static_cast<double>(info.timeBase.num);
    const int64_t offset = std::abs(steps) < 1e15 ? std::llround(steps) : 0;
    for (const int64_t pts : packets.times()) info.frameTimes.push_back(pts - offset);
    return info;
}

int64_t DecodedOrigin(const VideoInfo& video) {
    if (video.format != "mpegts" && video.format != "mpeg") return 0;
    const double steps =
        video.videoStart * static_cast<double>(video.timeBase.den) / static_cast<double>(video.timeBase.num);
    return std::abs(steps) < 1e15 ? std::llround(steps) : 0;
}

VideoInfo ReadProbedVideo(const std::string& path, const std::string& answer) {
    nlohmann::json probe;
    try {
        probe = nlohmann::json::parse(answer);
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error(path + ": cannot read this video (ffprobe gave no answer that can be read)");
    }
    VideoInfo info;
    info.path = path;
    const nlohmann::json* video = nullptr;
    if (!probe.contains("streams") || !probe["streams"].is_array())
        throw std::runtime_error(path + ": holds no video stream");
    for (const nlohmann::json& stream : probe["streams"]) {
        const std::string type = Text(stream, "codec_type");
        const bool cover =
            stream.contains("disposition") && Integer(stream["disposition"], "attached_pic") != 0;
        if (type == "video" && !cover) {
            if (video) ++info.otherVideoStreams;
            if (!video) video = &stream;
        }
        if (type == "audio") {
            info.audioCodecs.push_back(Text(stream, "codec_name"));
            // A count ffprobe cannot give (negative, or past what any audio carries) is no count.
            const long channels = Integer(stream, "channels");
            info.audioChannels.push_back(
                channels >= 0 && channels <= kMostAudioChannels ? static_cast<int>(channels) : 0);
        }
        if (type == "subtitle") info.hasSubtitles = true;
    }
    if (!video) throw std::runtime_error(path + ": holds no video stream");
    info.width = static_cast<int>(std::min<long>(Integer(*video, "width"), INT_MAX));
    info.height = static_cast<int>(std::min<long>(Integer(*video, "height"), INT_MAX));
    if (info.width <= 0 || info.height <= 0) throw std::runtime_error(path + ": holds no video stream");
    // ffmpeg hands over the frames upright: a quarter turn swaps their sides.
    info.rotation = Rotation(*video);
    if (std::abs(info.rotation) % 180 == 90) std::swap(info.width, info.height);
    const std::optional<FrameRate> rate = ParseFrameRate(Text(*video, "r_frame_rate")),
                                   average = ParseFrameRate(Text(*video, "avg_frame_rate"));
    if (rate || average) info.rate = info.averageRate = rate ? *rate : *average;
    if (rate && average) {
        info.averageRate = *average;
        // The rate of a clip of constant rate is its average; a variable rate's is finer.
        info.variableRate = rate->num * average->den != average->num * rate->den;
    }
    // "1/12288"; 1/1 for anything else.
    if (const std::optional<NumberPair> base = ParsePair(Text(*video, "time_base"), '/', 1, INT_MAX))
        info.timeBase = {base->first, base->second};
    if (const auto format = probe.find("format"); format != probe.end() && format->is_object()) {
        double start = 0;
        if (ParseNumber(Text(*format, "start_time"), start) && std::isfinite(start)) info.start = start;
        info.format = Text(*format, "format_name");
    }
    double videoStart = 0;
    if (ParseNumber(Text(*video, "start_time"), videoStart) && std::isfinite(videoStart - info.start))
        info.videoStart = std::max(0.0, videoStart - info.start);
    info.headerFrames = Integer(*video, "nb_frames");
    info.pixelFormat = Text(*video, "pix_fmt");
    const std::string codec = Text(*video, "codec_name");
    info.codec = codec;
    info.profile = Text(*video, "profile");
    if (const auto tags = video->find("tags");
        (codec == "vp8" || codec == "vp9") && tags != video->end() &&
        (Integer(*tags, "alpha_mode") == 1 || Integer(*tags, "ALPHA_MODE") == 1)) {
        info.decoder = codec == "vp8" ? "libvpx" : "libvpx-vp9";
        if (info.pixelFormat == "yuv420p") info.pixelFormat = "yuva420p";
    }
    info.deep = FormatIsDeep(info.pixelFormat, Integer(*video, "bits_per_raw_sample"));
    info.hasAlpha = FormatHasAlpha(info.pixelFormat);
    info.hasAudio = !info.audioCodecs.empty();
    // QuickTime keeps the timecode with the video stream, Matroska and MXF with the file.
    const auto timecodeOf = [](const nlohmann::json& holder) {
        const auto tags = holder.find("tags");
        if (tags == holder.end()) return std::string();
        const std::string lower = Text(*tags, "timecode");
        return lower.empty() ? Text(*tags, "TIMECODE") : lower;
    };
    info.timecode = timecodeOf(*video);
    if (info.timecode.empty() && probe.contains("format")) info.timecode = timecodeOf(probe["format"]);
    if (!info.timecode.empty() && !IsTimecode(info.timecode, info.rate)) {
        info.unusableTimecode = info.timecode;
        info.timecode.clear();
    }
    info.sampleAspect = Text(*video, "sample_aspect_ratio");
    // A pixel that is shown wide is tall in a frame turned by a quarter.
    if (const size_t colon = info.sampleAspect.find(':');
        std::abs(info.rotation) % 180 == 90 && colon != std::string::npos) {
        info.sampleAspect = info.sampleAspect.substr(colon + 1) + ":" + info.sampleAspect.substr(0, colon);
    }
    info.colorRange = Text(*video, "color_range");
    info.colorSpace = Text(*video, "color_space");
    info.colorTransfer = Text(*video, "color_transfer");
    info.colorPrimaries = Text(*video, "color_primaries");
    return info;
}

FrameSpan SpanOfFrames(const VideoInfo& video, long first, long last) {
    // The packets' times are all kept, for they come in the order they are decoded: 8 bytes a
    // packet, parsed as ffprobe prints them rather than held as its text.
    Subprocess probe({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "packet=pts,dts,duration,flags", "-of", "csv=p=0", FileUrl(video.path)},
                     Subprocess::Pipe::FromChild);
    std::vector<int64_t> starts;
    std::optional<int64_t> end;
    const auto take = [&](const std::string& line) {
        // pts,dts,duration,flags; the decoding time stands in for a packet without a presentation
        // time. A packet flagged 'D' is never shown.
        const size_t comma = line.find(','), second = line.find(',', comma + 1);
        const size_t third = second == std::string::npos ? second : line.find(',', second + 1);
        if (third != std::string::npos && line.find('D', third) != std::string::npos) return;
        long long pts = 0, dts = 0, duration = 0;
        const bool hasPts = ParseInteger(line.substr(0, comma), LLONG_MIN / 4, LLONG_MAX / 4, pts);
        const bool hasDts =
            comma != std::string::npos &&
            ParseInteger(line.substr(comma + 1, second - comma - 1), LLONG_MIN / 4, LLONG_MAX / 4, dts);
        if (!hasPts && !hasDts) return;
        const int64_t start = hasPts ? pts : dts;
        starts.push_back(start);
        if (second != std::string::npos &&
            ParseInteger(line.substr(second + 1, third - second - 1), 0, LLONG_MAX / 4, duration))
            end = std::max<int64_t>(end.value_or(start + duration), start + duration);
    };
    const bool read = EachLine(probe, take) == 0;
    if (!read || starts.size() <= static_cast<size_t>(last)) {
        // No times to go by: the frames at the video's rate.
        return {first / video.rate.PerSecond(), (last - first + 1) / video.rate.PerSecond()};
    }
    const auto seconds = [&](int64_t t) {
        return static_cast<double>(t) * static_cast<double>(video.timeBase.num) /
                   static_cast<double>(video.timeBase.den) -
               video.start;
    };
    const auto nth = [&](long i) {
        std::nth_element(starts.begin(), starts.begin() + i, starts.end());
        return starts[static_cast<size_t>(i)];
    };
    FrameSpan span;
    span.start = seconds(nth(first));
    if (static_cast<size_t>(last) + 1 < starts.size()) {
        span.duration = seconds(nth(last + 1)) - span.start;
    } else if (end) {
        span.duration = seconds(*end) - span.start;
    }
    return span;
}

}  // namespace zm::cli
