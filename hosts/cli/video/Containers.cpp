/*
 * Maps the extension of an output name to a fixed table of muxer, timing and audio settings. Every
 * lookup goes through one linear search over that table, which is built on the first call and then
 * only read. One caller-facing form reports an unknown extension as null, one falls back to mp4,
 * and one reduces the answer to yes or no.
 */
#include "cli/video/Containers.h"

#include <filesystem>

#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

std::string Extension(const std::string& formatPath) {
    // Only the last suffix counts, with its dot: "out.MKV" gives ".MKV", then "MKV", then "mkv". A
    // name that is just ".mp4" has no extension here.
    std::string extension = std::filesystem::path(formatPath).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Lower(extension);
}

}  // namespace

const Container* FindContainer(const std::string& formatPath) {
    // FLAC in MP4 is experimental in ffmpeg, which refuses to write it.
    static const std::vector<std::string> kMp4Audio = {"aac", "mp3", "alac", "ac3", "eac3", "opus"};
    static const std::vector<std::string> kMpegAudio = {"mp2", "mp3", "ac3"};
    // Rows are filled by position, so swapping the two adjacent bools, keepsTimes and
    // broadcastRates, would still compile. Rows that stop early get empty audioOptions.
    static const std::vector<Container> kContainers = {
        {"mp4", "mp4", true, false, kMp4Audio, "alac", "aac", "aac"},
        {"m4v", "mp4", true, false, kMp4Audio, "alac", "aac", "aac"},
        {"mov",
         "mov",
         true,
         false,
         {"aac", "mp3", "alac", "ac3", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be", "pcm_s32le",
          "pcm_f32le"},
         "pcm_s24le",
         "aac",
         "aac"},
        {"mkv",
         "matroska",
         true,
         false,
         {"aac", "mp3", "mp2", "opus", "vorbis", "flac", "alac", "ac3", "eac3", "dts", "truehd", "pcm_s16le",
          "pcm_s24le", "pcm_s32le", "pcm_f32le"},
         "flac",
         "aac",
         "aac"},
        {"webm", "webm", true, false, {"opus", "vorbis"}, "", "libopus", "libopus"},
        {"avi", "avi", false, false, {"mp3", "ac3", "pcm_s16le", "pcm_s24le"}, "pcm_s24le", "ac3", "ac3"},
        // MXF takes PCM at 48 kHz only: every stream is written anew.
        {"mxf", "mxf", false, true, {}, "pcm_s24le", "pcm_s16le", "pcm_s16le", {"-ar", "48000"}},
        {"mpg", "mpeg", false, false, kMpegAudio, "", "mp2", "ac3"},
        {"mpeg", "mpeg", false, false, kMpegAudio, "", "mp2", "ac3"},
        {"ts", "mpegts", true, false, {"aac", "mp3", "mp2", "ac3", "eac3", "opus"}, "", "aac", "ac3"},
        {"nut",
         "nut",
         true,
         false,
         {"aac", "mp3", "opus", "vorbis", "flac", "alac", "ac3", "pcm_s16le", "pcm_s24le", "pcm_s32le",
          "pcm_f32le"},
         "flac",
         "aac",
         "aac"},
    };
    const std::string extension = Extension(formatPath);
    for (const Container& container : kContainers) {
        // The pointer goes into a static table that never changes, so it stays valid after the
        // return and callers must not free it.
        if (extension == container.extension) return &container;
    }
    return nullptr;
}

const Container& ContainerOf(const std::string& formatPath) {
    // Dereferenced unchecked: the table must keep its mp4 row.
    static const Container& fallback = *FindContainer("video.mp4");
    const Container* found = FindContainer(formatPath);
    return found ? *found : fallback;
}

// No fallback here: "out.png" is false, though ContainerOf would give it mp4.
bool IsVideoFileName(const std::string& path) { return FindContainer(path) != nullptr; }

}  // namespace zm::cli
