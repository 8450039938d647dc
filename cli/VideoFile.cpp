#include "cli/VideoFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

namespace zm::cli {

namespace {

std::map<std::string, std::string> KeyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) values.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return values;
}

double Rate(const std::string& fraction) {
    const size_t slash = fraction.find('/');
    try {
        if (slash == std::string::npos) return std::stod(fraction);
        const double den = std::stod(fraction.substr(slash + 1));
        return den > 0 ? std::stod(fraction.substr(0, slash)) / den : 0.0;
    } catch (const std::exception&) {
        return 0.0;
    }
}

long Number(const std::map<std::string, std::string>& values, const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end()) return 0;
    try {
        return std::stol(found->second);
    } catch (const std::exception&) {
        return 0;
    }
}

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
        return Number(KeyValues(RunAndRead({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                                            "-show_entries", "stream=nb_read_packets", "-of",
                                            "default=noprint_wrappers=1", path})),
                      "nb_read_packets");
    } catch (const std::runtime_error&) {
        return 0;
    }
}

VideoInfo ProbeVideo(const std::string& path) {
    if (!OnPath("ffprobe") || !OnPath("ffmpeg")) {
        throw std::runtime_error(path + ": video needs the ffmpeg and ffprobe programs, which are not installed");
    }
    if (!std::filesystem::exists(path)) throw std::runtime_error(path + ": no such file");
    std::map<std::string, std::string> values;
    std::string audio;
    try {
        values = KeyValues(RunAndRead({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "stream=width,height,r_frame_rate,nb_frames,pix_fmt,bits_per_raw_sample",
                                       "-of", "default=noprint_wrappers=1", path}));
        audio = RunAndRead({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                            "stream=index", "-of", "csv=p=0", path});
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": cannot read this video (" + e.what() + ")");
    }
    VideoInfo info;
    info.width = static_cast<int>(Number(values, "width"));
    info.height = static_cast<int>(Number(values, "height"));
    if (info.width <= 0 || info.height <= 0) throw std::runtime_error(path + ": holds no video stream");
    info.rate = values["r_frame_rate"];
    info.framesPerSecond = Rate(info.rate);
    if (info.framesPerSecond <= 0) {
        info.rate = "25";
        info.framesPerSecond = 25;
    }
    info.frames = Number(values, "nb_frames");
    if (info.frames <= 0) {  // not in the container's header: count the packets
        info.frames = CountVideoPackets(path);
    }
    info.pixelFormat = values["pix_fmt"];
    info.deep = FormatIsDeep(info.pixelFormat, Number(values, "bits_per_raw_sample"));
    info.hasAlpha = FormatHasAlpha(info.pixelFormat);
    info.hasAudio = audio.find_first_not_of(" \r\n") != std::string::npos;
    return info;
}

VideoReader::VideoReader(const std::string& path, const VideoInfo& info) : path_(path), info_(info) {
    decoder_ = std::make_unique<Subprocess>(
        std::vector<std::string>{"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:v:0",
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
        args.insert(args.end(), {"-i", audioSource, "-map", "0:v", "-map", "1:a?", "-c:a", "copy"});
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
    args.insert(args.end(), {"-f", container, path});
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
