// What a video is encoded as, decided without running anything: the codecs each container
// holds, the codec, pixel format and settings that follow the source's, the audio codecs, and
// the names the encoder takes for the colour tags ffprobe reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/video/Containers.h"
#include "cli/video/FrameRate.h"

namespace zm::cli {

// A family of video codecs as ffprobe names it ("h264", "prores"), with the encoder that makes
// it and how that encoder is driven.
struct VideoCodec {
    const char* codec;  // ffprobe's codec_name
    const char* name;   // for messages: "H.264"
    const char* encoder;
    std::vector<std::string> containers;  // extensions of the containers that hold it
    // The encoder's own scale of quality, as --quality sets it, lower being better: the option,
    // its default (visually lossless), its range; no option for codecs whose profile decides.
    const char* qualityOption = nullptr;
    double quality = 0, bestQuality = 0, worstQuality = 0;
    bool lossless = false;      // every frame decodes to what was encoded
    bool constantRate = false;  // it takes its frames at a constant rate only
    bool alpha = false;         // it keeps alpha
    int minWidth = 1, minHeight = 1;
};

// Every family zmosaic encodes, in the order --help lists them.
const std::vector<VideoCodec>& VideoCodecs();
// The family of a codec or encoder name ("h264", "libx264", "prores_ks"); nullptr for none.
const VideoCodec* FindVideoCodec(const std::string& name);

// The encoding the user asked for on the command line; empty for the source's.
struct EncoderChoice {
    std::string videoCodec;            // --video-codec
    std::optional<double> quality;     // --quality
    std::string audioCodec;            // --audio-codec
    std::vector<std::string> options;  // --encoder-option KEY=VALUE, in order
    bool any() const { return !videoCodec.empty() || quality || !audioCodec.empty() || !options.empty(); }
};

// The video a render comes from, as far as its encoding goes; nothing for pictures.
struct SourceCodec {
    std::string codec;        // ffprobe's codec_name: "prores"
    std::string profile;      // ffprobe's profile: "HQ", "High 4:2:2"
    std::string pixelFormat;  // "yuv422p10le"
};

// What the frames are encoded as.
struct VideoEncoding {
    const VideoCodec* codec = nullptr;
    std::string description;  // "ProRes 422 HQ", "H.264 at CRF 18"
    std::string pixelFormat;
    std::vector<std::string> options;  // the encoder's options after -c:v, -pix_fmt given
    bool droppedAlpha = false;         // the frames' alpha is not kept
    // One line for the user when the codec is not the source's, which the container or the
    // size refused; empty otherwise.
    std::string note;
};

// The encoding of frames of width x height (deep: more than 8 bits; alpha: alpha worth
// keeping) from source (nullptr for pictures) into the container of formatPath, as choice
// asks. Throws std::invalid_argument with one line when the container or the codec cannot
// take what choice asks.
VideoEncoding ChooseVideoEncoding(const std::string& formatPath, const SourceCodec* source, int width,
                                  int height, bool deep, bool alpha, const EncoderChoice& choice);

// The options that encode one audio stream (of codec, with channels) into the container, after
// -c:a:N: {"copy"}, {"pcm_s24le"}, {"aac", "-b:a:N", "256k"}. stream is ":a:N". Throws
// std::invalid_argument when --audio-codec names what the container cannot hold.
std::vector<std::string> AudioOptions(const Container& container, const std::string& codec, int channels,
                                      const std::string& stream, const EncoderChoice& choice);

// Whether frames of this rate can go into that container with that codec as they are.
bool TakesRate(const Container& container, const VideoCodec& codec, const FrameRate& rate);
// The broadcast rate nearest to rate, for containers and codecs that take no other.
FrameRate NearestBroadcastRate(const FrameRate& rate);

// The value the encoder's option takes for a colour tag as ffprobe names it; empty for a name
// that tags nothing ("unknown", "reserved") or that the YUV an RGB source becomes has not
// (the matrix "gbr").
enum class ColourTag { Primaries, Transfer, Matrix, Range };
std::string EncoderColourName(ColourTag tag, const std::string& ffprobeName);

// What a pixel format ffmpeg names holds: alpha; more than 8 bits per channel (or
// bitsPerSample does); RGB rather than YUV or grey.
bool FormatHasAlpha(const std::string& format);
bool FormatIsDeep(const std::string& format, long bitsPerSample);
bool IsRgbFormat(const std::string& format);

}  // namespace zm::cli
