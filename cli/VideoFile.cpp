#include "cli/VideoFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <climits>
#include <stdexcept>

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
    return found->is_string() && ParseInteger(found->get<std::string>(), 0, LONG_MAX, value) ? static_cast<long>(value) : 0;
}

// The display rotation in degrees, from the display matrix or the older "rotate" tag.
int Rotation(const nlohmann::json& stream) {
    if (const auto list = stream.find("side_data_list"); list != stream.end() && list->is_array()) {
        for (const nlohmann::json& item : *list) {
            if (const auto r = item.find("rotation"); r != item.end() && r->is_number()) return r->get<int>();
        }
    }
    if (const auto tags = stream.find("tags"); tags != stream.end()) return static_cast<int>(Integer(*tags, "rotate"));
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
    for (const char* video : {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".avi", ".mxf", ".mpg", ".mpeg", ".ts", ".nut"}) {
        if (ext == video) return true;
    }
    return false;
}

long CountVideoPackets(const std::string& path) {
    try {
        const nlohmann::json probe = Probe({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                                            "-show_entries", "stream=nb_read_packets", "-of", "json", FileUrl(path)});
        return probe.at("streams").empty() ? 0 : Integer(probe["streams"][0], "nb_read_packets");
    } catch (const std::exception&) {
        return 0;
    }
}

VideoInfo ProbeVideo(const std::string& path) {
    if (!OnPath("ffprobe") || !OnPath("ffmpeg")) {
        throw std::runtime_error(path + ": video needs the ffmpeg and ffprobe programs, which are not installed");
    }
    if (!std::filesystem::is_regular_file(path)) throw std::runtime_error(path + ": no such file");
    nlohmann::json probe;
    try {
        probe = Probe({"ffprobe", "-v", "error", "-show_streams", "-of", "json", FileUrl(path)});
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": cannot read this video (" + e.what() + ")");
    }
    VideoInfo info;
    const nlohmann::json* video = nullptr;
    if (!probe.contains("streams") || !probe["streams"].is_array()) throw std::runtime_error(path + ": holds no video stream");
    for (const nlohmann::json& stream : probe["streams"]) {
        const std::string type = Text(stream, "codec_type");
        const bool cover = stream.contains("disposition") && Integer(stream["disposition"], "attached_pic") != 0;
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

VideoReader::VideoReader(const std::string& path, const VideoInfo& info) : path_(path), info_(info) {
    decoder_ = std::make_unique<Subprocess>(
        std::vector<std::string>{"ffmpeg", "-v", "error", "-nostdin", "-i", FileUrl(path), "-map", "0:v:0",
                                 "-f", "rawvideo", "-pix_fmt", info_.deep ? "rgba64le" : "rgba", "-"},
        Subprocess::Pipe::FromChild);
}

std::optional<Picture> VideoReader::Next() {
    const size_t channelBytes = info_.deep ? 2 : 1;
    const size_t values = static_cast<size_t>(info_.width) * info_.height * 4;
    std::vector<uint8_t> bytes(values * channelBytes);
    const size_t got = fread(bytes.data(), 1, bytes.size(), decoder_->stream());
    if (got != bytes.size()) {
        const int status = decoder_->Finish();
        if (status != 0 || got != 0) {
            const std::string error = decoder_->LastError();
            throw std::runtime_error(path_ + ": the video cannot be decoded" + (error.empty() ? "" : " (" + error + ")"));
        }
        return std::nullopt;
    }
    Picture frame;
    frame.width = info_.width;
    frame.height = info_.height;
    frame.format = info_.deep ? OIIO::TypeDesc::UINT16 : OIIO::TypeDesc::UINT8;
    frame.hasAlpha = info_.hasAlpha;
    frame.rgba.resize(values);
    for (size_t i = 0; i < values; ++i) {
        frame.rgba[i] = info_.deep ? static_cast<float>((bytes[2 * i] | bytes[2 * i + 1] << 8) / 65535.0)
                                   : static_cast<float>(bytes[i] / 255.0);
    }
    return frame;
}

VideoWriter::VideoWriter(const std::string& path, const std::string& formatPath, int width, int height,
                         const std::string& rate, bool deep, bool alpha, const std::string& pixelFormat,
                         const std::string& audioSource)
    : path_(path), formatPath_(formatPath), width_(width), height_(height), deep_(deep) {
    if (!OnPath("ffmpeg")) throw std::runtime_error(formatPath + ": video needs the ffmpeg program, which is not installed");
    std::vector<std::string> args{"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "rawvideo",
                                  "-pix_fmt", deep ? "rgba64le" : "rgba", "-s",
                                  std::to_string(width) + "x" + std::to_string(height),
                                  "-framerate", rate, "-i", "-"};
    if (!audioSource.empty()) {
        args.insert(args.end(), {"-i", FileUrl(audioSource), "-map", "0:v", "-map", "1:a?", "-c:a", "copy"});
    }
    if (!pixelFormat.empty()) {
        args.insert(args.end(), {"-pix_fmt", pixelFormat});
    } else if (!alpha && width % 2 == 0 && height % 2 == 0) {
        args.insert(args.end(), {"-pix_fmt", "yuv420p"});
    }
    std::string container = std::filesystem::path(formatPath).extension().string();
    if (!container.empty()) container.erase(0, 1);
    if (container == "mkv") container = "matroska";
    if (container == "m4v") container = "mp4";
    if (container == "ts") container = "mpegts";
    if (container == "mpg") container = "mpeg";
    args.insert(args.end(), {"-f", container, FileUrl(path)});
    encoder_ = std::make_unique<Subprocess>(args, Subprocess::Pipe::ToChild);
}

VideoWriter::~VideoWriter() = default;

std::string VideoWriter::Complaint() const {
    std::string text = encoder_->LastError();
    for (size_t at; (at = text.find(path_)) != std::string::npos;) text.replace(at, path_.size(), formatPath_);
    return text;
}

void VideoWriter::Write(const Picture& frame) {
    if (frame.width != width_ || frame.height != height_) {
        throw std::runtime_error(formatPath_ + ": every frame of a video must have the same size");
    }
    const size_t values = frame.rgba.size();
    std::vector<uint8_t> bytes(values * (deep_ ? 2 : 1));
    for (size_t i = 0; i < values; ++i) {
        const double v = std::isnan(frame.rgba[i]) ? 0.0 : std::clamp<double>(frame.rgba[i], 0.0, 1.0);
        if (deep_) {
            const auto q = static_cast<uint16_t>(std::lround(v * 65535.0));
            bytes[2 * i] = static_cast<uint8_t>(q & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>(q >> 8);
        } else {
            bytes[i] = static_cast<uint8_t>(std::lround(v * 255.0));
        }
    }
    if (fwrite(bytes.data(), 1, bytes.size(), encoder_->stream()) != bytes.size()) {
        const std::string error = (encoder_->Finish(), Complaint());
        throw std::runtime_error(formatPath_ + ": the video cannot be encoded" + (error.empty() ? "" : " (" + error + ")"));
    }
    ++frames_;
}

void VideoWriter::Finish() {
    // ffmpeg has been seen to end with status 0 after a write error of its muxer, so its
    // complaints count too, and the file must hold every frame sent.
    const int status = encoder_->Finish();
    const std::string error = Complaint();
    if (status != 0 || !error.empty()) {
        throw std::runtime_error(formatPath_ + ": the video cannot be encoded" + (error.empty() ? "" : " (" + error + ")"));
    }
    const long stored = CountVideoPackets(path_);
    if (stored != frames_) {
        throw std::runtime_error(formatPath_ + ": the video cannot be written: it holds " + std::to_string(stored) +
                                 " of the " + std::to_string(frames_) + " frames");
    }
}

}  // namespace zm::cli
