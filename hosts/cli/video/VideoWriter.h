// Host worlds encoded into a video by the ffmpeg program, each frame at its time, on a pipe of
// NUT, with the audio of a source video copied.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/process/Subprocess.h"
#include "cli/video/EncoderArguments.h"
#include "cli/video/RawFrames.h"
#include "cli/video/WrittenVideo.h"
#include "emulator/World.h"

namespace zm::cli {

// Encodes host worlds into a video through ffmpeg.
class VideoWriter {
public:
    // Encodes to path in the container formatPath's extension names.
    VideoWriter(const std::string& path, const std::string& formatPath, const VideoTarget& target);
    ~VideoWriter();
    // Frames come in the order they are shown, all in the first one's time base.
    void Write(const World& world, const FrameTime& time);
    // Ends the stream; throws std::runtime_error when ffmpeg failed or the file holds fewer
    // frames than were sent. sourceDamaged: the source video is damaged, and the complaints
    // ffmpeg makes of it while copying its audio do not fail an encoding that succeeded.
    // Returns lines that tell what of the frames and the source the video could not keep.
    std::vector<std::string> Finish(bool sourceDamaged);
    // After Finish: whether frames of the source's audio were damaged, and left out.
    bool damagedAudio() const { return damagedAudio_; }
    const EncoderPlan& plan() const { return plan_; }

private:
    // The encoder's last complaint, naming the final file rather than the temporary one.
    std::string Complaint() const;
    void Send(const std::vector<iovec>& parts);

    std::string path_;
    std::string formatPath_;
    VideoTarget target_;
    EncoderPlan plan_;
    SentFrames sent_;
    bool damagedAudio_ = false;
    std::unique_ptr<Subprocess> encoder_;
    std::vector<uint8_t> header_;  // what goes before the next frame's pixels
    std::vector<iovec> rows_;      // an 8-bit frame's rows, written from in place
    std::vector<uint16_t> band_;   // 16-bit RGBA rows of a deep frame, after conversion
};

}  // namespace zm::cli
