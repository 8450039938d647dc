// The containers zmosaic writes video in, known by the extension of a name: the muxer ffmpeg
// writes each with, whether it keeps each frame's time, and the audio it takes.
#pragma once

#include <string>
#include <vector>

namespace zm::cli {

struct Container {
    const char* extension;
    const char* muxer;
    // Whether it keeps each frame's own time; the others show their frames at a constant rate.
    bool keepsTimes;
    // Whether its frame rate must be one of the rates of broadcast video (25, 29.97, ...).
    bool broadcastRates;
    // Audio codecs it takes as they are; the others are re-encoded.
    std::vector<std::string> audio;
    // The audio encoder that keeps lossless audio lossless here, empty when none does.
    const char* losslessAudio;
    // The lossy audio encoder for audio of up to two channels and for more.
    const char* stereoAudio;
    const char* surroundAudio;
    // Options every audio stream re-encoded here takes (MXF takes 48 kHz only).
    std::vector<std::string> audioOptions = {};
};

// The container a name's extension names; nullptr for none of them.
const Container* FindContainer(const std::string& formatPath);
// The container of a video's name: mp4 for a name of none of them.
const Container& ContainerOf(const std::string& formatPath);

// Whether the name's extension is one of the usual video containers.
bool IsVideoFileName(const std::string& path);

}  // namespace zm::cli
