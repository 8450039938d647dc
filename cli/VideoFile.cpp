#include "cli/VideoFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <nlohmann/json.hpp>

#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

// A name ffmpeg reads as a plain file, never as a protocol ("concat:", "12:30:00.mp4").
std::string FileUrl(const std::string& path) { return "file:" + path; }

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

// The display rotation in degrees, from the display matrix or the older "rotate" tag.
int Rotation(const nlohmann::json& stream) {
    if (const auto list = stream.find("side_data_list"); list != stream.end() && list->is_array()) {
        for (const nlohmann::json& item : *list) {
            if (const auto r = item.find("rotation"); r != item.end() && r->is_number()) return r->get<int>();
        }
    }
    if (const auto tags = stream.find("tags"); tags != stream.end())
        return static_cast<int>(Integer(*tags, "rotate"));
    return 0;
}

nlohmann::json Probe(const std::vector<std::string>& args) {
    try {
        return nlohmann::json::parse(RunAndRead(args));
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error("ffprobe gave no answer that can be read");
    }
}

}  // namespace

namespace {

bool FormatHasAlpha(const std::string& format) {
    for (const char* marker : {"yuva", "rgba", "argb", "bgra", "abgr", "gbrap", "ya8", "ya16"}) {
        if (format.find(marker) != std::string::npos) return true;
    }
    return false;
}

bool FormatIsDeep(const std::string& format, long bitsPerSample) {
    if (bitsPerSample > 8) return true;
    for (const char* marker : {"10", "12", "14", "16", "48", "64", "f32"}) {
        if (format.find(marker) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool IsVideoFileName(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* video :
         {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".avi", ".mxf", ".mpg", ".mpeg", ".ts", ".nut"}) {
        if (ext == video) return true;
    }
    return false;
}

long CountVideoPackets(const std::string& path) {
    try {
        const nlohmann::json probe =
            Probe({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                   "stream=nb_read_packets", "-of", "json", FileUrl(path)});
        return probe.at("streams").empty() ? 0 : Integer(probe["streams"][0], "nb_read_packets");
    } catch (const std::exception&) {
        return 0;
    }
}

void CheckVideoInput(const std::string& path) {
    if (!OnPath("ffprobe") || !OnPath("ffmpeg")) {
        throw std::runtime_error(path +
                                 ": video needs the ffmpeg and ffprobe programs, which are not installed");
    }
    if (!std::filesystem::is_regular_file(path)) throw std::runtime_error(path + ": no such file");
}

VideoInfo ProbeVideo(const std::string& path) {
    CheckVideoInput(path);
    nlohmann::json probe;
    try {
        probe = Probe({"ffprobe", "-v", "error", "-show_streams", "-of", "json", FileUrl(path)});
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": cannot read this video (" + e.what() + ")");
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
        if (type == "video" && !video && !cover) {
            video = &stream;
        }
        if (type == "audio" && info.audioCodec.empty()) info.audioCodec = Text(stream, "codec_name");
    }
    if (!video) throw std::runtime_error(path + ": holds no video stream");
    info.width = static_cast<int>(Integer(*video, "width"));
    info.height = static_cast<int>(Integer(*video, "height"));
    if (info.width <= 0 || info.height <= 0) throw std::runtime_error(path + ": holds no video stream");
    // ffmpeg hands over the frames upright: a quarter turn swaps their sides.
    info.rotation = Rotation(*video);
    if (std::abs(info.rotation) % 180 == 90) std::swap(info.width, info.height);
    for (const char* key : {"r_frame_rate", "avg_frame_rate"}) {
        if (const std::optional<FrameRate> rate = ParseFrameRate(Text(*video, key))) {
            info.rate = *rate;
            break;
        }
    }
    info.frames = Integer(*video, "nb_frames");
    if (info.frames <= 0) info.frames = CountVideoPackets(path);  // not in the container's header
    info.pixelFormat = Text(*video, "pix_fmt");
    info.deep = FormatIsDeep(info.pixelFormat, Integer(*video, "bits_per_raw_sample"));
    info.hasAlpha = FormatHasAlpha(info.pixelFormat);
    info.hasAudio = !info.audioCodec.empty();
    info.sampleAspect = Text(*video, "sample_aspect_ratio");
    info.colorRange = Text(*video, "color_range");
    info.colorSpace = Text(*video, "color_space");
    info.colorTransfer = Text(*video, "color_transfer");
    info.colorPrimaries = Text(*video, "color_primaries");
    return info;
}

namespace {

// Where the host keeps one channel of pixel x on a row: alpha, red, green, blue.
template <class Pixel>
Pixel* PixelsOf(const World& world, A_long y) {
    return reinterpret_cast<Pixel*>(world.Row(y));
}

// The host's 16-bit channels run 0..32768; ffmpeg's 0..65535. Both ways round to nearest.
uint16_t HostFrom16(uint32_t v) { return static_cast<uint16_t>((v * 32768u + 32767u) / 65535u); }
uint16_t HostTo16(uint32_t v) {
    return static_cast<uint16_t>(std::min<uint32_t>(65535u, (v * 65535u + 16384u) / 32768u));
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
// ones through 16-bit RGBA.
const char* RawFormat(bool eightBit) { return eightBit ? "argb" : "rgba64le"; }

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

struct Container {
    const char* extension;
    const char* muxer;
    // Video codec and pixel format that keep alpha; empty when the container holds none.
    const char* alphaCodec;
    const char* alphaFormat;
    // Audio codecs it takes as they are; anything else is re-encoded, by the muxer's default
    // encoder unless reencode says how.
    std::vector<std::string> audio;
    std::vector<std::string> reencode = {};
};

const Container& ContainerOf(const std::string& formatPath) {
    static const std::vector<Container> kContainers = {
        {"mp4", "mp4", "", "", {"aac", "mp3", "alac", "ac3", "eac3", "opus", "flac"}},
        {"m4v", "mp4", "", "", {"aac", "mp3", "alac", "ac3", "eac3", "opus", "flac"}},
        {"mov",
         "mov",
         "prores_ks",
         "yuva444p10le",
         {"aac", "mp3", "alac", "ac3", "pcm_s16le", "pcm_s24le", "pcm_f32le"}},
        {"mkv",
         "matroska",
         "ffv1",
         "yuva444p",
         {"aac", "mp3", "opus", "vorbis", "flac", "ac3", "eac3", "pcm_s16le", "alac"}},
        {"webm", "webm", "libvpx-vp9", "yuva420p", {"opus", "vorbis"}},
        {"avi", "avi", "", "", {"mp3", "ac3", "pcm_s16le"}},
        {"mxf", "mxf", "", "", {}, {"-c:a", "pcm_s16le", "-ar", "48000"}},
        {"mpg", "mpeg", "", "", {"mp2", "mp3", "ac3"}},
        {"mpeg", "mpeg", "", "", {"mp2", "mp3", "ac3"}},
        {"ts", "mpegts", "", "", {"aac", "mp3", "mp2", "ac3", "eac3", "opus"}},
        {"nut", "nut", "ffv1", "yuva444p", {"aac", "mp3", "opus", "vorbis", "flac", "pcm_s16le"}},
    };
    std::string extension = std::filesystem::path(formatPath).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const Container& container : kContainers) {
        if (extension == container.extension) return container;
    }
    return kContainers.front();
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

VideoReader::VideoReader(const std::string& path, bool eightBit) : path_(path), eightBit_(eightBit) {
    decoder_ = std::make_unique<Subprocess>(
        std::vector<std::string>{"ffmpeg", "-v", "error", "-nostdin", "-i", FileUrl(path), "-map", "0:v:0",
                                 "-f", "rawvideo", "-pix_fmt", RawFormat(eightBit), "-"},
        Subprocess::Pipe::FromChild);
}

bool VideoReader::Fill(const std::vector<iovec>& parts, size_t size, bool frameStart) {
    const size_t got = decoder_->Read(parts);
    if (got == size) return true;
    const int status = decoder_->Finish();
    if (status != 0 || got != 0 || !frameStart) {
        const std::string error = decoder_->LastError();
        throw std::runtime_error(path_ + ": the video cannot be decoded" +
                                 (error.empty() ? "" : " (" + error + ")"));
    }
    return false;
}

bool VideoReader::Next(World& world) {
    const A_long width = world.width(), height = world.height();
    if (world.format() == PF_PixelFormat_ARGB32) {
        if (!eightBit_) throw std::logic_error("an 8-bit world from a deep decoder");
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        rows_.clear();
        for (A_long y = 0; y < height; ++y) rows_.push_back({world.Row(y), rowBytes});
        return Fill(rows_, rowBytes * static_cast<size_t>(height), true);
    }
    const size_t rowValues = static_cast<size_t>(width) * 4;
    const A_long band = BandRows(rowValues * 2);
    band_.resize(rowValues * static_cast<size_t>(band));
    for (A_long top = 0; top < height; top += band) {
        const A_long rows = std::min(band, height - top);
        const size_t bytes = rowValues * static_cast<size_t>(rows) * 2;
        if (!Fill({{band_.data(), bytes}}, bytes, top == 0)) return false;
        EachRow(top, top + rows, [&](A_long y) {
            const uint16_t* row = band_.data() + static_cast<size_t>(y - top) * rowValues;
            for (A_long x = 0; x < width; ++x) {
                const uint16_t* rgba = row + static_cast<size_t>(x) * 4;
                if (world.format() == PF_PixelFormat_ARGB64) {
                    PF_Pixel16& p = PixelsOf<PF_Pixel16>(world, y)[x];
                    p = {HostFrom16(rgba[3]), HostFrom16(rgba[0]), HostFrom16(rgba[1]), HostFrom16(rgba[2])};
                } else {
                    PF_PixelFloat& p = PixelsOf<PF_PixelFloat>(world, y)[x];
                    p = {rgba[3] / 65535.0f, rgba[0] / 65535.0f, rgba[1] / 65535.0f, rgba[2] / 65535.0f};
                }
            }
        });
    }
    return true;
}

VideoWriter::VideoWriter(const std::string& path, const std::string& formatPath, const VideoTarget& target)
    : path_(path), formatPath_(formatPath), target_(target) {
    if (!OnPath("ffmpeg"))
        throw std::runtime_error(formatPath + ": video needs the ffmpeg program, which is not installed");
    const Container& container = ContainerOf(formatPath);
    std::vector<std::string> args{"ffmpeg",
                                  "-v",
                                  "error",
                                  "-nostdin",
                                  "-y",
                                  "-f",
                                  "rawvideo",
                                  "-pix_fmt",
                                  RawFormat(target.eightBit),
                                  "-s",
                                  std::to_string(target.width) + "x" + std::to_string(target.height),
                                  "-framerate",
                                  target.rate.Text(),
                                  "-i",
                                  "-"};
    const VideoInfo* source = target.source;
    if (source && source->hasAudio) {
        // The audio of the frames rendered: from the first one's time for as long as they last.
        if (target.audioStart > 0) args.insert(args.end(), {"-ss", NumberText(target.audioStart)});
        if (target.audioDuration > 0) args.insert(args.end(), {"-t", NumberText(target.audioDuration)});
        args.insert(args.end(), {"-i", FileUrl(source->path)});
        args.insert(args.end(), {"-map", "0:v", "-map", "1:a?"});
        const auto& copyable = container.audio;
        if (std::find(copyable.begin(), copyable.end(), source->audioCodec) != copyable.end()) {
            args.insert(args.end(), {"-c:a", "copy"});
        } else {
            args.insert(args.end(), container.reencode.begin(), container.reencode.end());
        }
    }
    std::string format = source ? source->pixelFormat : "";
    if (target.alpha && *container.alphaCodec) {
        args.insert(args.end(), {"-c:v", container.alphaCodec});
        if (std::string(container.alphaCodec) == "prores_ks") args.insert(args.end(), {"-profile:v", "4444"});
        format = container.alphaFormat;
    } else if (target.alpha) {
        droppedAlpha_ = true;
        if (FormatHasAlpha(format)) format.clear();
    }
    if (format.empty() || (!target.alpha && FormatHasAlpha(format))) format = "yuv420p";  // widely playable
    args.insert(args.end(), {"-pix_fmt", FormatForSize(format, target.width, target.height)});

    std::string filters;
    if (source && Tagged(source->colorSpace) && !MatrixName(source->colorSpace).empty()) {
        filters = "scale=out_color_matrix=" + MatrixName(source->colorSpace);
        if (Tagged(source->colorRange))
            filters += std::string(":out_range=") + (source->colorRange == "pc" ? "pc" : "tv");
    }
    if (source && Tagged(source->sampleAspect) && source->sampleAspect != "0:1") {
        std::string sar = source->sampleAspect;
        std::replace(sar.begin(), sar.end(), ':', '/');
        filters += (filters.empty() ? "" : ",") + ("setsar=" + sar);
    }
    if (!filters.empty()) args.insert(args.end(), {"-vf", filters});
    if (source) {
        const std::pair<const char*, const std::string*> tags[] = {
            {"-color_primaries", &source->colorPrimaries},
            {"-color_trc", &source->colorTransfer},
            {"-colorspace", &source->colorSpace},
            {"-color_range", &source->colorRange}};
        for (const auto& [option, value] : tags) {
            if (Tagged(*value)) args.insert(args.end(), {option, *value});
        }
    }
    args.insert(args.end(), {"-f", container.muxer, FileUrl(path)});
    encoder_ = std::make_unique<Subprocess>(args, Subprocess::Pipe::ToChild);
}

VideoWriter::~VideoWriter() = default;

std::string VideoWriter::Complaint() const {
    std::string text = encoder_->LastError();
    for (size_t at; (at = text.find(path_)) != std::string::npos;)
        text.replace(at, path_.size(), formatPath_);
    return text;
}

void VideoWriter::Send(const std::vector<iovec>& parts) {
    if (!encoder_->Write(parts)) {
        const std::string error = (encoder_->Finish(), Complaint());
        throw std::runtime_error(formatPath_ + ": the video cannot be encoded" +
                                 (error.empty() ? "" : " (" + error + ")"));
    }
}

void VideoWriter::Write(const World& world) {
    if (world.width() != target_.width || world.height() != target_.height) {
        throw std::runtime_error(formatPath_ + ": every frame of a video must have the same size");
    }
    const A_long width = world.width(), height = world.height();
    if (world.format() == PF_PixelFormat_ARGB32 && target_.eightBit) {
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        rows_.clear();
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
                        rgba[0] = HostTo16(p.red), rgba[1] = HostTo16(p.green), rgba[2] = HostTo16(p.blue),
                        rgba[3] = HostTo16(p.alpha);
                    } else {
                        const PF_PixelFloat& p = PixelsOf<PF_PixelFloat>(world, y)[x];
                        rgba[0] = FloatTo16(p.red), rgba[1] = FloatTo16(p.green), rgba[2] = FloatTo16(p.blue),
                        rgba[3] = FloatTo16(p.alpha);
                    }
                }
            });
            Send({{band_.data(), rowValues * static_cast<size_t>(rows) * 2}});
        }
    }
    ++frames_;
}

void VideoWriter::Finish() {
    // ffmpeg has been seen to end with status 0 after a write error of its muxer, so its
    // complaints count too, and the file must hold every frame sent.
    const int status = encoder_->Finish();
    const std::string error = Complaint();
    if (status != 0 || !error.empty()) {
        throw std::runtime_error(formatPath_ + ": the video cannot be encoded" +
                                 (error.empty() ? "" : " (" + error + ")"));
    }
    const long stored = CountVideoPackets(path_);
    if (stored != frames_) {
        throw std::runtime_error(formatPath_ + ": the video cannot be written: it holds " +
                                 std::to_string(stored) + " of the " + std::to_string(frames_) + " frames");
    }
}

}  // namespace zm::cli
