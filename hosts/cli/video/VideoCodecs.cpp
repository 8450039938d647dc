/*
 * Decides how a render is encoded without starting a program: a static table describes each video
 * codec family, and the choosing functions match it against the source, the output container and
 * the user's wishes. ChooseVideoEncoding settles the codec first, then the pixel format, then the
 * family's options, quality and container tags, since each step reads what the one before it left.
 * What the user asked for is refused with std::invalid_argument when it cannot be done, while a
 * source codec that does not fit gives way to a substitute and a note. AudioOptions does the same
 * for one audio stream, and the remaining functions answer questions about frame rates and colour
 * names. The codec table is the only shared state and is constant.
 */
#include "cli/video/VideoCodecs.h"

#include <algorithm>
#include <stdexcept>

#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

bool FormatHasAlpha(const std::string& format) {
    // Substrings, so one marker covers a family: "rgba" also finds "rgba64le", and "gbrap" finds
    // "gbrap10le". "ya8" and "ya16" are grey with alpha.
    for (const char* marker : {"yuva", "rgba", "argb", "bgra", "abgr", "gbrap", "ya8", "ya16"}) {
        if (Contains(format, marker)) return true;
    }
    return false;
}

bool FormatIsDeep(const std::string& format, long bitsPerSample) {
    // A known sample depth above 8 settles it. Callers that have only the name pass 0, which
    // leaves the answer to the markers below.
    if (bitsPerSample > 8) return true;
    for (const char* marker : {"10", "12", "14", "16", "48", "64", "f32"}) {
        if (Contains(format, marker)) return true;
    }
    return false;
}

bool IsRgbFormat(const std::string& format) {
    for (const char* marker : {"rgb", "bgr", "gbr", "argb", "abgr", "0rgb", "0bgr"}) {
        // rfind from position 0 can match only at the very start, so this tests a prefix:
        // "gbrp10le" passes through "gbr", and "bgra" through "bgr".
        if (format.rfind(marker, 0) == 0) return true;
    }
    return false;
}

const std::vector<VideoCodec>& VideoCodecs() {
    // Built once, at the first call, and kept until the program ends: FindVideoCodec and
    // VideoEncoding::codec hand out pointers into it, so it must not be changed or reallocated.
    // Fields left out of a row take the defaults of VideoCodec: no quality option, no alpha, a
    // least size of 1x1. The fields of a row must stand in the order the struct declares them.
    static const std::vector<VideoCodec> kCodecs = {
        {.codec = "h264",
         .name = "H.264",
         .encoder = "libx264",
         .containers = {"mp4", "m4v", "mov", "mkv", "avi", "ts", "nut"},
         .qualityOption = "-crf",
         .quality = 18,
         .worstQuality = 51},
        {.codec = "hevc",
         .name = "HEVC",
         .encoder = "libx265",
         .containers = {"mp4", "m4v", "mov", "mkv", "ts", "nut"},
         .qualityOption = "-crf",
         .quality = 18,
         .worstQuality = 51},
        {.codec = "prores",
         .name = "ProRes",
         .encoder = "prores_ks",
         .containers = {"mov", "mkv", "nut"},
         .alpha = true},
        {.codec = "dnxhd",
         .name = "DNxHR",
         .encoder = "dnxhd",
         .containers = {"mov", "mxf", "mkv"},
         .minWidth = 256,
         .minHeight = 120},
        {.codec = "ffv1",
         .name = "FFV1",
         .encoder = "ffv1",
         .containers = {"mkv", "avi", "nut", "mov"},
         .lossless = true,
         .alpha = true},
        {.codec = "vp9",
         .name = "VP9",
         .encoder = "libvpx-vp9",
         .containers = {"webm", "mkv", "mp4", "m4v", "nut"},
         .qualityOption = "-crf",
         .quality = 18,
         .worstQuality = 63,
         .alpha = true},
        {.codec = "av1",
         .name = "AV1",
         .encoder = "libaom-av1",
         .containers = {"webm", "mkv", "mp4", "m4v", "nut"},
         .qualityOption = "-crf",
         .quality = 20,
         .worstQuality = 63},
        {.codec = "mpeg2video",
         .name = "MPEG-2",
         .encoder = "mpeg2video",
         .containers = {"mpg", "mpeg", "ts", "mxf", "mov", "mkv", "avi", "nut"},
         .qualityOption = "-q:v",
         .quality = 2,
         .bestQuality = 1,
         .worstQuality = 31,
         .constantRate = true},
        {.codec = "mpeg4",
         .name = "MPEG-4",
         .encoder = "mpeg4",
         .containers = {"mp4", "m4v", "mov", "mkv", "avi", "nut"},
         .qualityOption = "-q:v",
         .quality = 2,
         .bestQuality = 1,
         .worstQuality = 31,
         .constantRate = true},
        {.codec = "png",
         .name = "PNG",
         .encoder = "png",
         .containers = {"mov", "mkv", "avi", "nut"},
         .lossless = true,
         .alpha = true},
        {.codec = "utvideo",
         .name = "Ut Video",
         .encoder = "utvideo",
         .containers = {"mov", "mkv", "avi", "nut"},
         .lossless = true,
         .alpha = true},
        {.codec = "huffyuv",
         .name = "HuffYUV",
         .encoder = "huffyuv",
         .containers = {"mov", "mkv", "avi", "nut"},
         .lossless = true},
        {.codec = "qtrle",
         .name = "QuickTime Animation",
         .encoder = "qtrle",
         .containers = {"mov"},
         .lossless = true,
         .alpha = true},
    };
    return kCodecs;
}

// Lowers the name, turns an alias into its family, then looks for a row whose codec or encoder has
// that name. "X265" becomes "x265", then "hevc"; "libx264" has no alias and is found as an
// encoder.
const VideoCodec* FindVideoCodec(const std::string& name) {
    const std::string lower = Lower(name);
    // The names users know the families by, beside ffprobe's and the encoders'.
    static const std::pair<const char*, const char*> kAliases[] = {
        {"avc", "h264"},    {"x264", "h264"},        {"h265", "hevc"}, {"x265", "hevc"},
        {"dnxhr", "dnxhd"}, {"mpeg2", "mpeg2video"}, {"vp09", "vp9"},  {"aom", "av1"}};
    std::string codec = lower;
    for (const auto& [alias, family] : kAliases) {
        // Compared with the name as given, not with the result so far, so aliases do not chain:
        // each must map straight to a codec of the table.
        if (lower == alias) codec = family;
    }
    for (const VideoCodec& c : VideoCodecs()) {
        if (codec == c.codec || codec == c.encoder) return &c;
    }
    return nullptr;
}

namespace {

// For names written in this code only. The name must be in the table, for the nullptr of a failed
// search would be dereferenced here.
const VideoCodec& Codec(const char* codec) { return *FindVideoCodec(codec); }

bool Holds(const VideoCodec& codec, const std::string& formatPath) {
    // The table lists extensions without the dot, so the container's own extension is compared,
    // not the text of the path.
    return Has(codec.containers, std::string(ContainerOf(formatPath).extension));
}

std::string ContainerName(const std::string& formatPath) {
    return std::string(".") + ContainerOf(formatPath).extension;
}

// The codecs a container holds, for a message.
std::string HeldCodecs(const std::string& formatPath) {
    std::string names;
    for (const VideoCodec& codec : VideoCodecs()) {
        // The separator goes before every name but the first, which gives "h264, hevc" in the
        // order of the table.
        if (Holds(codec, formatPath)) names += (names.empty() ? "" : ", ") + std::string(codec.codec);
    }
    return names;
}

// The codec the container holds that keeps the frames best when the source's cannot go there.
const VideoCodec& BestHeld(const std::string& formatPath, const SourceCodec* source, const VideoCodec* same,
                           int width, int height, bool deep, bool alpha) {
    // Pictures have no source: the empty format leaves both lossless and fullChroma false, so only
    // depth, alpha, size and container count for them.
    const std::string format = source ? source->pixelFormat : "";
    const bool lossless =
        (same && same->lossless) || (source && (source->codec == "rawvideo" || source->codec == "v210" ||
                                                source->codec == "v410" || source->codec == "r210"));
    // True for anything that is not named as 4:2:0, so 4:2:2 counts as well as 4:4:4 and RGB.
    const bool fullChroma = source && !Contains(format, "420") && !Contains(format, "nv12");
    const std::string container = ContainerOf(formatPath).extension;
    // H.264 is left for plain 8-bit 4:2:0 without alpha. One of the four reasons is enough for
    // ProRes: a yuv422p source goes there even at 8 bits.
    if (container == "mov") return alpha || deep || fullChroma || lossless ? Codec("prores") : Codec("h264");
    // Depth alone does not ask for FFV1 here: an opaque 10-bit source that is not lossless becomes
    // H.264. Alpha does, except in AVI, where such frames go to H.264 and lose it.
    if (container == "mkv" || container == "nut" || container == "avi")
        return lossless || (alpha && container != "avi") ? Codec("ffv1") : Codec("h264");
    if (container == "webm") return Codec("vp9");
    if (container == "mxf") {
        const VideoCodec& dnxhr = Codec("dnxhd");
        // The size is tested again because a source too small for DNxHR also ends up here: 240x100
        // is below 256x120 and becomes MPEG-2 instead of the codec just turned down.
        return width >= dnxhr.minWidth && height >= dnxhr.minHeight ? dnxhr : Codec("mpeg2video");
    }
    if (container == "mpg" || container == "mpeg") return Codec("mpeg2video");
    return Codec("h264");
}

// format without its alpha.
std::string WithoutAlpha(const std::string& format) {
    // Takes the alpha out of the name and keeps what follows, and with it the subsampling and
    // depth: "yuva444p10le" leaves "444p10le" and becomes "yuv444p10le".
    if (format.rfind("yuva", 0) == 0) return "yuv" + format.substr(4);
    if (format.rfind("gbrap", 0) == 0) return "gbrp" + format.substr(5);
    // Four channels of 16 bits are 64 a pixel, three are 48. The rest of the name, the byte order,
    // is kept: "rgba64le" becomes "rgb48le".
    if (format.rfind("rgba64", 0) == 0) return "rgb48" + format.substr(6);
    if (format.rfind("ya16", 0) == 0) return "gray16" + format.substr(4);
    if (format == "ya8") return "gray";
    // Where every other name ends, such as "argb" or "bgra". A format without alpha would end here
    // too and turn into RGB, so callers must ask FormatHasAlpha first.
    return "rgb24";
}

// The profile names of ffprobe and of the encoders, and what each takes.
struct Profile {
    const char* probed;   // ffprobe's
    const char* encoder;  // the encoder's -profile:v
    const char* name;     // for messages
    const char* format;   // the pixel format it takes; empty for any
};

// The rows "4444" and "HQ" must stay, for ChooseVideoEncoding falls back on them and uses the
// result unchecked. It also compares the format column with "yuv444p10le" to tell which profiles
// carry full chroma.
constexpr Profile kProResProfiles[] = {
    {"Proxy", "proxy", "422 Proxy", "yuv422p10le"}, {"LT", "lt", "422 LT", "yuv422p10le"},
    {"Standard", "standard", "422", "yuv422p10le"}, {"HQ", "hq", "422 HQ", "yuv422p10le"},
    {"4444", "4444", "4444", "yuv444p10le"},        {"XQ", "4444xq", "4444 XQ", "yuv444p10le"}};
// "DNXHR 444", "DNXHR HQX" and "DNXHR HQ" are the fallbacks looked up by name, and must stay for
// the same reason.
constexpr Profile kDnxhrProfiles[] = {{"DNXHR LB", "dnxhr_lb", "LB", "yuv422p"},
                                      {"DNXHR SQ", "dnxhr_sq", "SQ", "yuv422p"},
                                      {"DNXHR HQ", "dnxhr_hq", "HQ", "yuv422p"},
                                      {"DNXHR HQX", "dnxhr_hqx", "HQX", "yuv422p10le"},
                                      {"DNXHR 444", "dnxhr_444", "444", "yuv444p10le"}};

// The length of the array is deduced, so both tables can be searched. The match is exact, case
// included, and an empty or unlisted profile gives nullptr.
template <size_t N>
const Profile* FindProfile(const Profile (&profiles)[N], const std::string& probed) {
    for (const Profile& p : profiles) {
        if (probed == p.probed) return &p;
    }
    return nullptr;
}

}  // namespace

// A codec that was asked for must fit or the call throws. Without one, the source's codec is kept
// if container, size and alpha allow, else BestHeld picks another and why records the reason for
// the note.
VideoEncoding ChooseVideoEncoding(const std::string& formatPath, const SourceCodec* source, int width,
                                  int height, bool deep, bool alpha, const EncoderChoice& choice) {
    const Container& container = ContainerOf(formatPath);
    const VideoCodec* same = source ? FindVideoCodec(source->codec) : nullptr;
    if (same && source->codec != same->codec) same = nullptr;  // an encoder's name is no codec's
    const VideoCodec* codec = nullptr;
    std::string why;  // why the source's codec was not kept
    if (!choice.videoCodec.empty()) {
        // Lost alpha is no reason to refuse a codec that was asked for: it is only reported
        // through droppedAlpha.
        codec = FindVideoCodec(choice.videoCodec);
        if (!codec) {
            std::string names;
            for (const VideoCodec& c : VideoCodecs())
                names += (names.empty() ? "" : ", ") + std::string(c.codec);
            throw std::invalid_argument("--video-codec " + choice.videoCodec +
                                        ": not a codec zmosaic encodes (" + names + ")");
        }
        if (!Holds(*codec, formatPath)) {
            throw std::invalid_argument("--video-codec " + choice.videoCodec + ": " +
                                        ContainerName(formatPath) + " does not hold " + codec->name +
                                        " (it holds " + HeldCodecs(formatPath) + ")");
        }
        if (width < codec->minWidth || height < codec->minHeight) {
            throw std::invalid_argument("--video-codec " + choice.videoCodec + ": " + codec->name +
                                        " takes frames of at least " + std::to_string(codec->minWidth) + "x" +
                                        std::to_string(codec->minHeight) + ", not " + std::to_string(width) +
                                        "x" + std::to_string(height));
        }
    } else if (same && !Holds(*same, formatPath)) {
        // This branch and the others that set why leave codec null, which is what sends the choice
        // on to BestHeld.
        why = ContainerName(formatPath) + " does not hold " + same->name;
    } else if (same && (width < same->minWidth || height < same->minHeight)) {
        why = std::string(same->name) + " takes frames of at least " + std::to_string(same->minWidth) + "x" +
              std::to_string(same->minHeight);
    } else if (same && alpha && !same->alpha) {
        why = std::string(same->name) + " keeps no alpha";
    } else if (same) {
        codec = same;
    } else if (source) {
        why = "zmosaic does not encode " + source->codec;
    }
    // Pictures without a codec asked for arrive here with why empty, so they get a codec but no
    // note.
    if (!codec) codec = &BestHeld(formatPath, source, same, width, height, deep, alpha);

    VideoEncoding encoding;
    encoding.codec = codec;
    encoding.droppedAlpha = alpha && !codec->alpha;
    const bool keepAlpha = alpha && codec->alpha;
    // Tested against the codec finally chosen, so it also holds when the user asked for the very
    // codec of the source. Only then do the names in source->profile mean anything to the encoder.
    const bool sameCodec = source && source->codec == codec->codec;
    // The pixel format: the source's where the codec takes it (ffmpeg picks the nearest it
    // takes otherwise), with alpha only when it is kept; pictures become 4:2:0, which every
    // player shows, at 10 bits when they are deeper than 8.
    std::string format = source ? source->pixelFormat : (deep ? "yuv420p10le" : "yuv420p");
    if (format.empty()) format = deep ? "yuv420p10le" : "yuv420p";
    // Alpha goes before the RGB test below, so that "rgba" without its alpha becomes "rgb24" and
    // then, for a lossy codec, "yuv444p".
    if (!keepAlpha && FormatHasAlpha(format)) format = WithoutAlpha(format);
    const bool yuvCodec = !codec->lossless;
    // This may discard the alpha of a format that should keep it. The lossy codecs that hold
    // alpha, ProRes and VP9, set a format with alpha in their own branches below.
    if (yuvCodec && IsRgbFormat(format)) format = deep ? "yuv444p10le" : "yuv444p";
    std::vector<std::string>& options = encoding.options;
    std::string description = codec->name;
    const std::string family = codec->codec;
    if (family == "prores") {
        const Profile* profile = sameCodec ? FindProfile(kProResProfiles, source->profile) : nullptr;
        // ProRes carries alpha only in its 4444 profiles, so kept alpha asks for full chroma
        // whatever the source's subsampling.
        const bool full = keepAlpha || Contains(format, "444") || IsRgbFormat(format);
        // The source's profile is kept unless it is too small for the frames: an HQ source whose
        // render now has alpha moves to 4444, while a 4444 source stays at 4444 even if its format
        // is 4:2:2.
        if (!profile || (full && std::string(profile->format) != "yuv444p10le"))
            profile = FindProfile(kProResProfiles, full ? "4444" : "HQ");
        format = keepAlpha ? "yuva444p10le" : profile->format;
        options.insert(options.end(), {"-profile:v", profile->encoder, "-vendor", "apl0"});
        description += std::string(" ") + profile->name;
    } else if (family == "dnxhd") {
        const Profile* profile = sameCodec ? FindProfile(kDnxhrProfiles, source->profile) : nullptr;
        if (!profile) {
            // Reached by other codecs and by DNxHD profiles that have no row. Chroma is asked
            // before depth, so 8-bit "yuv444p" takes the 444 profile and its 10-bit format.
            profile = FindProfile(kDnxhrProfiles, Contains(format, "444")   ? "DNXHR 444"
                                                  : FormatIsDeep(format, 0) ? "DNXHR HQX"
                                                                            : "DNXHR HQ");
        }
        // The profile dictates the format, not the source: "yuv420p" under HQ is encoded as
        // "yuv422p".
        format = profile->format;
        options.insert(options.end(), {"-profile:v", profile->encoder});
        description += std::string(" ") + profile->name;
    } else if (family == "ffv1") {
        // Version 3, each frame on its own with checksums in its slices: the archival form.
        options.insert(options.end(), {"-level", "3", "-g", "1", "-slicecrc", "1"});
        // For alpha that the render added to a source without any. A source format that already
        // has alpha stays as it is.
        if (keepAlpha && !FormatHasAlpha(format)) format = deep ? "yuva444p16le" : "yuva444p";
    } else if (family == "vp9" && keepAlpha) {
        format = "yuva420p";  // VP9 keeps alpha at 8 bits and 4:2:0 only
    } else if (family == "mpeg2video") {
        // Both results are 8-bit, so "yuv422p10le" becomes "yuv422p" and "yuv420p10le" becomes
        // "yuv420p".
        format =
            Contains(format, "422") || Contains(format, "444") || IsRgbFormat(format) ? "yuv422p" : "yuv420p";
    } else if (family == "mpeg4") {
        format = "yuv420p";
    } else if (keepAlpha && !FormatHasAlpha(format)) {
        // Left for PNG, Ut Video and QuickTime Animation when the source's format lacks the alpha
        // to keep. Only PNG gets 16 bits for deep frames; the other two get 8.
        format = family == "qtrle" ? "argb" : family == "utvideo" ? "gbrap" : deep ? "rgba64be" : "rgba";
    }
    // Keeps the file playable where the source was. These profiles hold 8-bit 4:2:0 only, so a
    // deeper or fuller format must not ask for them; other profiles are left to the encoder.
    if (family == "h264" && sameCodec &&
        (source->profile == "Main" || source->profile == "Constrained Baseline" ||
         source->profile == "Baseline") &&
        format == "yuv420p") {
        options.insert(options.end(), {"-profile:v", source->profile == "Main" ? "main" : "baseline"});
    }

    // A quality that would have no effect is an error rather than silently ignored.
    if (choice.quality && !codec->qualityOption) {
        throw std::invalid_argument(
            std::string("--quality: ") + codec->name +
            (codec->lossless ? " is lossless" : " has no quality scale; its profile sets it") +
            (family == "prores" || family == "dnxhd" ? " (--encoder-option profile=...)" : ""));
    }
    if (codec->qualityOption) {
        const double quality = choice.quality.value_or(codec->quality);
        // Both ends are allowed: 51 passes for H.264 and 52 does not. Written as a negated range
        // so that NaN, which fails every comparison, is refused too.
        if (!(quality >= codec->bestQuality && quality <= codec->worstQuality)) {
            throw std::invalid_argument("--quality " + NumberText(quality) + ": " + codec->name + " takes " +
                                        NumberText(codec->bestQuality) + " (best) to " +
                                        NumberText(codec->worstQuality));
        }
        options.insert(options.end(), {codec->qualityOption, NumberText(quality)});
        const bool crf = std::string(codec->qualityOption) == "-crf";
        description += (crf ? " at CRF " : " at q ") + NumberText(quality);
        // VP9 and AV1 keep a constant quality only without a bit rate.
        if (crf && (family == "vp9" || family == "av1")) options.insert(options.end(), {"-b:v", "0"});
    } else if (codec->lossless) {
        description += " (lossless)";
    }
    if (family == "vp9") options.insert(options.end(), {"-row-mt", "1"});
    // libaom is very slow at its default speed; a higher -cpu-used trades some compression for
    // time.
    if (family == "av1") options.insert(options.end(), {"-cpu-used", "6", "-row-mt", "1"});
    // x265 writes its own lines to the error output, which would read as complaints.
    if (family == "hevc") options.insert(options.end(), {"-x265-params", "log-level=error"});
    // The tags players know: the mov muxer otherwise tags 10-bit 4:2:2 H.264 of broadcast sizes
    // as AVC-Intra, which no decoder then reads, and HEVC as hev1, which Apple's players refuse.
    const std::string extension = container.extension;
    const bool isoFile = extension == "mp4" || extension == "m4v" || extension == "mov";
    if (family == "h264" && isoFile) {
        options.insert(options.end(), {"-tag:v", "avc1"});
        if (extension == "mov") options.insert(options.end(), {"-strict", "unofficial"});
    }
    if (family == "hevc" && isoFile) options.insert(options.end(), {"-tag:v", "hvc1"});
    // AVI keeps no presentation times: frames stored out of their order would show late.
    if (family == "h264" && extension == "avi") options.insert(options.end(), {"-bf", "0"});
    // Frame size has had no say in this format: EncoderArguments passes it through FormatForSize,
    // which replaces subsampled chroma for odd widths and heights.
    encoding.pixelFormat = format;
    encoding.description = description;
    // Empty when the source's codec was kept, when the user named one, and for pictures. "Visually
    // lossless" is claimed only at the table's default quality, not at one the user set.
    if (!why.empty()) {
        encoding.note = formatPath + ": " + why + "; encoded as " + description +
                        (codec->qualityOption && !choice.quality ? ", visually lossless" : "") +
                        " (--video-codec and --quality choose another)";
    }
    return encoding;
}

namespace {

bool LosslessAudio(const std::string& codec) {
    // A prefix, since PCM has a name for each sample layout, such as "pcm_s16le" and "pcm_s24le".
    if (codec.rfind("pcm_", 0) == 0) return true;
    for (const char* lossless : {"flac", "alac", "truehd", "mlp", "wavpack", "tta", "ape", "s302m"}) {
        if (codec == lossless) return true;
    }
    return false;
}

// The codec an audio encoder makes: libopus makes opus.
std::string AudioCodecOf(const std::string& encoder) {
    if (encoder == "libopus") return "opus";
    if (encoder == "libvorbis") return "vorbis";
    if (encoder == "libmp3lame") return "mp3";
    return encoder;
}

// The inverse of AudioCodecOf; a name in neither list, such as "aac", serves as both codec and
// encoder. An encoder added to one must be added to the other, or the container is checked against
// a different name than the one encoded.
std::string AudioEncoderOf(const std::string& codec) {
    if (codec == "opus") return "libopus";
    if (codec == "vorbis") return "libvorbis";
    if (codec == "mp3") return "libmp3lame";
    return codec;
}

}  // namespace

// The first element is the value for -c:a:N and is always there; the rest are whole options that
// the caller appends. The order of preference is what the user asked for, a copy, lossless for a
// lossless source, then the container's lossy encoder.
std::vector<std::string> AudioOptions(const Container& container, const std::string& codec, int channels,
                                      const std::string& stream, const EncoderChoice& choice) {
    std::string encoder;
    if (!choice.audioCodec.empty()) {
        const std::string asked = Lower(choice.audioCodec);
        const std::string made = asked == "copy" ? codec : AudioCodecOf(asked);
        // container.audio lists what can be copied in. The codecs of the container's own default
        // encoders count as held as well, though a copy is accepted only from that list.
        const bool held = Has(container.audio, made) || made == container.losslessAudio ||
                          made == AudioCodecOf(container.stereoAudio) ||
                          made == AudioCodecOf(container.surroundAudio);
        if (!held || (asked == "copy" && !Has(container.audio, codec))) {
            throw std::invalid_argument("--audio-codec " + choice.audioCodec + ": ." + container.extension +
                                        " does not hold " + (asked == "copy" ? codec + " as it is" : made));
        }
        if (asked == "copy") return {"copy"};
        // A codec asked for by name is encoded anew even if the source already has it; only "copy"
        // or no choice at all leaves the stream untouched.
        encoder = AudioEncoderOf(made);
    } else if (Has(container.audio, codec)) {
        return {"copy"};
    } else if (LosslessAudio(codec) && *container.losslessAudio) {
        // Only for containers that name a lossless encoder. An empty name sends lossless sources
        // to the lossy encoders below.
        encoder = container.losslessAudio;
    } else {
        // An unknown channel count arrives as 0 and is treated as stereo.
        encoder = channels > 2 ? container.surroundAudio : container.stereoAudio;
    }
    std::vector<std::string> options{encoder};
    // Lossy encoders at the rates that keep music as it was: per channel, or their most.
    const int carried = std::max(2, channels);
    std::string rate;
    // 128k a channel, counted as two at least: mono and stereo get 256k, 5.1 with its six channels
    // 768k. Encoders not named here, such as PCM and FLAC, get no rate.
    if (encoder == "aac" || encoder == "libopus") rate = std::to_string(128 * carried) + "k";
    if (encoder == "ac3" || encoder == "eac3") rate = "448k";
    if (encoder == "mp2") rate = "384k";
    if (encoder == "libmp3lame") rate = "320k";
    if (!rate.empty()) options.insert(options.end(), {"-b" + stream, rate});
    // The list alternates option and value, and the stream's suffix goes on the option alone.
    // Testing at + 1 also keeps an empty list from wrapping around, as size() - 1 would.
    for (size_t at = 0; at + 1 < container.audioOptions.size(); at += 2)
        options.insert(options.end(), {container.audioOptions[at] + stream, container.audioOptions[at + 1]});
    return options;
}

namespace {

constexpr FrameRate kBroadcastRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                         {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

}  // namespace

bool TakesRate(const Container& container, const VideoCodec& codec, const FrameRate& rate) {
    // Either one is enough to restrict the rate: MPEG-2 is held to the broadcast rates in every
    // container.
    if (!container.broadcastRates && std::string(codec.codec) != "mpeg2video") return true;
    for (const FrameRate& r : kBroadcastRates) {
        // Cross-multiplied, so fractions compare exactly and need not be reduced: 60/2 equals
        // 30/1. A near miss is refused: 2997/100 against 30000/1001 gives 2999997 and 3000000.
        if (r.num * rate.den == rate.num * r.den) return true;
    }
    return false;
}

FrameRate NearestBroadcastRate(const FrameRate& rate) {
    FrameRate nearest = kBroadcastRates[0];
    for (const FrameRate& r : kBroadcastRates) {
        // Strictly nearer, so a tie keeps the earlier, lower rate: 40 lies 10 from both 30 and 50
        // and becomes 30. Rates beyond the ends take the end, as 120 takes 60.
        if (std::abs(r.PerSecond() - rate.PerSecond()) < std::abs(nearest.PerSecond() - rate.PerSecond()))
            nearest = r;
    }
    return nearest;
}

std::string EncoderColourName(ColourTag tag, const std::string& name) {
    // An empty result makes EncoderArguments leave the option out, so the file is not tagged with
    // a name that says nothing.
    if (name.empty() || name == "unknown" || name == "unspecified" || name == "reserved") return "";
    switch (tag) {
        case ColourTag::Transfer:
            // ffprobe names the gamma curves after the systems that use them.
            if (name == "bt470m") return "gamma22";
            if (name == "bt470bg") return "gamma28";
            return name;
        case ColourTag::Matrix:
            // "gbr" says that the pixels are RGB, which the YUV most codecs make of them is not.
            return name == "gbr" ? "" : name;
        case ColourTag::Primaries:
        case ColourTag::Range: return name;
    }
    return "";
}

}  // namespace zm::cli
