#include "cli/video/VideoFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <numeric>
#include <stdexcept>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <nlohmann/json.hpp>

#include "cli/video/VideoCodecs.h"
#include "emulator/PixelFormat.h"
#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

// A name ffmpeg reads as a plain file, never as a protocol ("concat:", "12:30:00.mp4").
std::string FileUrl(const std::string& path) { return "file:" + path; }

// text with every from replaced by to: ffmpeg's messages name the files as they were passed.
std::string Renamed(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string Text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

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

// "1/12288" as ffprobe gives a time base; 1/1 for anything else.
StreamTimeBase ParseTimeBase(const std::string& text) {
    const size_t slash = text.find('/');
    long long num = 0, den = 0;
    if (slash == std::string::npos || !ParseInteger(text.substr(0, slash), 1, INT_MAX, num) ||
        !ParseInteger(text.substr(slash + 1), 1, INT_MAX, den)) {
        return {};
    }
    return {num, den};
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
template <class Take>
int EachLine(Subprocess& program, const Take& take) {
    std::string line;
    char buffer[1 << 16];
    for (size_t n; (n = program.Read({{buffer, sizeof buffer}})) > 0;) {
        for (size_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            take(line);
            line.clear();
        }
    }
    if (!line.empty()) take(line);
    return program.Finish();
}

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
            info.audioChannels.push_back(
                static_cast<int>(std::min<long>(Integer(stream, "channels"), INT_MAX)));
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
    info.timeBase = ParseTimeBase(Text(*video, "time_base"));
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

namespace {

// Where the host keeps one channel of pixel x on a row: alpha, red, green, blue.
template <class Pixel>
Pixel* PixelsOf(const World& world, A_long y) {
    return reinterpret_cast<Pixel*>(world.Row(y));
}

uint16_t FloatTo16(float v) {
    return static_cast<uint16_t>(std::lround(std::isnan(v) ? 0.0 : std::clamp(v, 0.0f, 1.0f) * 65535.0));
}

// Rows of rowBytes each in a band of about a megabyte: deep frames cross the pipe a band at a
// time, each converted on its way.
A_long BandRows(size_t rowBytes) {
    return static_cast<A_long>(std::max<size_t>(1, (size_t{1} << 20) / rowBytes));
}

// Runs row(y) for every row from first to last (excluded) on the threads of the arena it is
// called in: the conversions of deep frames.
template <class Row>
void EachRow(A_long first, A_long last, const Row& row) {
    tbb::parallel_for(tbb::blocked_range<A_long>(first, last), [&](const tbb::blocked_range<A_long>& rows) {
        for (A_long y = rows.begin(); y < rows.end(); ++y) row(y);
    });
}

// ffmpeg's name of the raw frames for a world: 8-bit worlds go as they are (argb), deeper
// ones through 16-bit RGBA; the fourcc NUT stores for it, and the bytes of a pixel.
const char* RawFormat(bool eightBit) { return eightBit ? "argb" : "rgba64le"; }
std::string RawFourcc(bool eightBit) { return eightBit ? "ARGB" : std::string("RBA\x40"); }

// The pixel format that encodes like format and holds odd sizes: 4:2:0 and 4:2:2 subsample
// chroma by two, so odd sizes are encoded without subsampling.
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

bool IsVideoFileName(const std::string& path) { return FindContainer(path) != nullptr; }

VideoReader::VideoReader(const std::string& path, bool eightBit, const std::string& decoder)
    : path_(path),
      eightBit_(eightBit),
      stream_([this](const std::vector<iovec>& parts) { return decoder_->Read(parts); }) {
    std::vector<std::string> args{"ffmpeg", "-v", "error", "-nostdin"};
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
    if (status != 0 && !complaint.empty() && (!error || error->cut)) {
        why = complaint;
    } else if (error) {
        why = error->what();
    } else {
        why = "ffmpeg ended with status " + std::to_string(status);
    }
    return std::runtime_error(path_ + ": the video cannot be decoded (" + why + ")");
}

bool VideoReader::Next(World& world) {
    try {
        return NextFrame(world);
    } catch (const NutError& error) {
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
    if (video.fourcc != RawFourcc(eightBit_) || video.width != static_cast<uint64_t>(width) ||
        video.height != static_cast<uint64_t>(height)) {
        throw NutError("its frames are " + std::to_string(video.width) + "x" + std::to_string(video.height) +
                           " '" + video.fourcc + "', not " + std::to_string(width) + "x" +
                           std::to_string(height) + " '" + RawFourcc(eightBit_) + "'",
                       false);
    }
    if (eightBit_) {
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        rows_.clear();
        for (A_long y = 0; y < height; ++y) rows_.push_back({world.Row(y), rowBytes});
        stream_.Read(rows_);
        return true;
    }
    const size_t rowValues = static_cast<size_t>(width) * 4;
    const A_long band = BandRows(rowValues * 2);
    band_.resize(rowValues * static_cast<size_t>(band));
    for (A_long top = 0; top < height; top += band) {
        const A_long rows = std::min(band, height - top);
        stream_.Read({{band_.data(), rowValues * static_cast<size_t>(rows) * 2}});
        EachRow(top, top + rows, [&](A_long y) {
            const uint16_t* row = band_.data() + static_cast<size_t>(y - top) * rowValues;
            for (A_long x = 0; x < width; ++x) {
                const uint16_t* rgba = row + static_cast<size_t>(x) * 4;
                if (world.format() == PF_PixelFormat_ARGB64) {
                    PF_Pixel16& p = PixelsOf<PF_Pixel16>(world, y)[x];
                    p = {HostOf16(rgba[3]), HostOf16(rgba[0]), HostOf16(rgba[1]), HostOf16(rgba[2])};
                } else {
                    PF_PixelFloat& p = PixelsOf<PF_PixelFloat>(world, y)[x];
                    p = {rgba[3] / 65535.0f, rgba[0] / 65535.0f, rgba[1] / 65535.0f, rgba[2] / 65535.0f};
                }
            }
        });
    }
    return true;
}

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
    for (const std::string& option : target.choice.options) {
        const size_t equals = option.find('=');
        args.insert(args.end(), {"-" + option.substr(0, equals) + ":v", option.substr(equals + 1)});
    }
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

}  // namespace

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
        // Each audio stream copied where the container takes its codec, else re-encoded.
        for (size_t i = 0; i < source->audioCodecs.size(); ++i) {
            const std::string stream = ":a:" + std::to_string(i);
            const std::vector<std::string> options = AudioOptions(
                container, source->audioCodecs[i], source->audioChannels[i], stream, target.choice);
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
    for (const std::string& option : target.choice.options) {
        const size_t equals = option.find('=');
        args.insert(args.end(), {"-" + option.substr(0, equals) + ":v", option.substr(equals + 1)});
    }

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
    long long sarNum = 1, sarDen = 1;
    const std::string sar = source ? source->sampleAspect : "";
    const size_t colon = sar.find(':');
    const bool tagged = Tagged(sar) && colon != std::string::npos &&
                        ParseInteger(sar.substr(0, colon), 1, INT_MAX, sarNum) &&
                        ParseInteger(sar.substr(colon + 1), 1, INT_MAX, sarDen);
    if (!tagged) sarNum = sarDen = 1;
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

VideoWriter::VideoWriter(const std::string& path, const std::string& formatPath, const VideoTarget& target)
    : path_(path), formatPath_(formatPath), target_(target) {
    if (!OnPath("ffmpeg"))
        throw std::runtime_error(formatPath + ": video needs the ffmpeg program, which is not installed");
    const std::vector<std::string> args = EncoderArguments(path, formatPath, target, plan_);
    droppedAlpha_ = plan_.video.droppedAlpha;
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
    if (frames_ == 0) {
        timeBase_ = time.timeBase;
        header_ = NutStart({RawFourcc(target_.eightBit),
                            static_cast<uint64_t>(width),
                            static_cast<uint64_t>(height),
                            timeBase_,
                            {target_.rate.num, target_.rate.den}});
    } else if (time.timeBase.num != timeBase_.num || time.timeBase.den != timeBase_.den) {
        throw std::logic_error("video frames in more than one time base");
    }
    if (frames_ == 0) firstPts_ = time.pts;
    lastPts_ = time.pts;
    AppendNutFrameStart(header_, time.pts,
                        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                            NutPixelBytes(RawFourcc(target_.eightBit)));
    if (world.format() == PF_PixelFormat_ARGB32 && target_.eightBit) {
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        rows_.assign(1, {header_.data(), header_.size()});
        for (A_long y = 0; y < height; ++y) rows_.push_back({world.Row(y), rowBytes});
        Send(rows_);
    } else {
        const size_t rowValues = static_cast<size_t>(width) * 4;
        const A_long band = BandRows(rowValues * 2);
        band_.resize(rowValues * static_cast<size_t>(band));
        for (A_long top = 0; top < height; top += band) {
            const A_long rows = std::min(band, height - top);
            EachRow(top, top + rows, [&](A_long y) {
                uint16_t* row = band_.data() + static_cast<size_t>(y - top) * rowValues;
                for (A_long x = 0; x < width; ++x) {
                    uint16_t* rgba = row + static_cast<size_t>(x) * 4;
                    if (world.format() == PF_PixelFormat_ARGB64) {
                        const PF_Pixel16& p = PixelsOf<PF_Pixel16>(world, y)[x];
                        rgba[0] = SixteenOfHost(p.red), rgba[1] = SixteenOfHost(p.green),
                        rgba[2] = SixteenOfHost(p.blue), rgba[3] = SixteenOfHost(p.alpha);
                    } else {
                        const PF_PixelFloat& p = PixelsOf<PF_PixelFloat>(world, y)[x];
                        rgba[0] = FloatTo16(p.red), rgba[1] = FloatTo16(p.green), rgba[2] = FloatTo16(p.blue),
                        rgba[3] = FloatTo16(p.alpha);
                    }
                }
            });
            const iovec pixels{band_.data(), rowValues * static_cast<size_t>(rows) * 2};
            Send(top == 0 ? std::vector<iovec>{{header_.data(), header_.size()}, pixels}
                          : std::vector<iovec>{pixels});
        }
    }
    header_.clear();
    ++frames_;
}

void VideoWriter::Finish(bool sourceDamaged) {
    // ffmpeg has been seen to end with status 0 after a write error of its muxer, so its
    // complaints count too, and the file must hold every frame sent.
    const int status = encoder_->Finish();
    const std::string error = Complaint();
    damagedAudio_ = status == 0 && error.find("Error applying bitstream filters") != std::string::npos;
    if (status != 0 || (!error.empty() && !sourceDamaged && !damagedAudio_)) {
        throw std::runtime_error(formatPath_ + ": the video cannot be encoded" +
                                 (error.empty() ? "" : " (" + error + ")"));
    }
    const char* muxer = ContainerOf(formatPath_).muxer;
    PacketCount packets(path_, muxer);
    // What the encoders made, while the packets are counted: a line a stream, its type and the
    // video's pixel format.
    std::string streams;
    std::exception_ptr unread;
    try {
        if (target_.source)
            streams = RunAndRead({"ffprobe", "-v", "error", "-f", muxer, "-show_entries",
                                  "stream=codec_type,pix_fmt", "-of", "csv=p=0", FileUrl(path_)});
    } catch (const std::runtime_error&) {
        unread = std::current_exception();
    }
    const long stored = packets.Shown();
    // Frames retimed are as many as the rate fits into the time from the first frame to the
    // end of the last, which lasts a step of the rate the frames came at.
    long expected = frames_;
    if (plan_.retimedTo && frames_ > 0) {
        const double seconds = static_cast<double>(lastPts_ - firstPts_) *
                                   static_cast<double>(timeBase_.num) / static_cast<double>(timeBase_.den) +
                               1 / target_.rate.PerSecond();
        expected = std::lround(seconds * plan_.retimedTo->PerSecond());
    }
    if (std::abs(stored - expected) > (plan_.retimedTo ? 1 : 0) || stored == 0) {
        throw std::runtime_error(formatPath_ + ": the video cannot be written: it holds " +
                                 std::to_string(stored) + " of the " + std::to_string(expected) + " frames");
    }
    if (unread) std::rethrow_exception(unread);
    if (!target_.source) return;
    long audio = 0;
    std::string pixelFormat;
    for (size_t at = 0, end; at < streams.size(); at = end + 1) {
        end = std::min(streams.find('\n', at), streams.size());
        const std::string line = streams.substr(at, end - at);
        if (line.rfind("audio", 0) == 0) ++audio;
        if (line.rfind("video,", 0) == 0 && pixelFormat.empty()) pixelFormat = line.substr(6);
    }
    droppedAudio_ = static_cast<long>(target_.source->audioCodecs.size()) - audio;
    if (target_.source->deep && !FormatIsDeep(pixelFormat, 0))
        shallower_ = std::string(plan_.video.codec->name) +
                     (FormatHasAlpha(plan_.video.pixelFormat) ? " with alpha" : "");
}

}  // namespace zm::cli
