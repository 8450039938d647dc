// libFuzzer target: ffprobe's JSON answer about a video, as zmosaic reads it. Any answer is read
// or refused with a message; one that is read describes a frame the host can make, a rate and a
// time base that are fractions of positive numbers, and times that are numbers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "cli/video/VideoProbe.h"

namespace {

[[noreturn]] void Broken(const std::string& what, const std::string& answer) {
    std::fprintf(stderr, "contract broken: %s\n  answer: %s\n", what.c_str(), answer.substr(0, 2000).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    zm::cli::VideoInfo info;
    try {
        info = zm::cli::ReadProbedVideo("clip.mov", answer);
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("clip.mov: ", 0) != 0)
            Broken("a message without the file's name", answer);
        return 0;
    }
    if (info.width <= 0 || info.height <= 0) Broken("a frame of no pixels", answer);
    if (info.rate.num <= 0 || info.rate.den <= 0) Broken("a frame rate that is not positive", answer);
    if (info.timeBase.num <= 0 || info.timeBase.den <= 0) Broken("a time base that is not positive", answer);
    if (!std::isfinite(info.start) || !std::isfinite(info.videoStart) || info.videoStart < 0)
        Broken("a start that is not a time", answer);
    if (info.audioCodecs.size() != info.audioChannels.size()) Broken("audio streams miscounted", answer);
    for (const int channels : info.audioChannels) {
        if (channels < 0) Broken("an audio stream of fewer than no channels", answer);
    }
    return 0;
}
