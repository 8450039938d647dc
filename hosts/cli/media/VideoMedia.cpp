#include "cli/media/VideoMedia.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "cli/media/FrameBounds.h"
#include "cli/media/FramePattern.h"
#include "cli/media/Media.h"
#include "emulator/PixelFormat.h"

namespace zm::cli {

namespace {

std::runtime_error Failure(const std::string& path, const std::string& what) {
    return std::runtime_error(path + ": " + what);
}

}  // namespace

VideoSource::VideoSource(const std::string& path, const std::string& frames, int depth, size_t memoryBudget)
    : path_(path) {
    // Most videos are read at 8 bits: that decoder starts while the video is probed, and is
    // replaced at the first frame when another depth is wanted.
    CheckVideoInput(path);
    if (depth == 0 || depth == 8) reader_ = std::make_unique<VideoReader>(path, true);
    info_ = ProbeVideo(path);
    if (!info_.decoder.empty()) reader_.reset();
    shape_.width = info_.width;
    shape_.height = info_.height;
    shape_.naturalDepth = info_.deep ? 16 : 8;
    CheckFrameBounds(path, shape_.width, shape_.height, 4, depth ? depth : shape_.naturalDepth, memoryBudget);
    if (info_.frames <= 0) throw Failure(path, "holds no video frames");
    const std::vector<FrameRange> ranges =
        frames.empty()
            ? std::vector<FrameRange>{{0, static_cast<int>(std::min<long>(info_.frames, INT_MAX) - 1)}}
            : ParseFrameList(frames);
    if (ranges.front().first < 0) throw Failure(path, "video frames count from 0");
    if (ranges.back().last >= info_.frames) {
        throw Failure(path, "frame " + std::to_string(ranges.back().last) + " is past the last frame " +
                                std::to_string(info_.frames - 1));
    }
    shape_.frames = Expand(ranges);
}

SourceFrame VideoSource::Read(int frame, int depth) {
    if (!reader_ || reader_->eightBit() != (depth == 8))
        reader_ = std::make_unique<VideoReader>(path_, depth == 8, info_.decoder);
    const PF_PixelFormat format = FormatOfBits(depth);
    SourceFrame read;
    read.like.width = shape_.width;
    read.like.height = shape_.height;
    read.like.sample = info_.deep ? SampleType::UInt16 : SampleType::UInt8;
    read.like.hasAlpha = info_.hasAlpha;
    // Frames are known by their times, so that one the decoder could not make is known as lost
    // rather than taken for the next; a damaged video may end early too.
    for (;;) {
        if (!held_) {
            if (decodedAll_) break;
            std::unique_ptr<World> world;
            {
                const std::lock_guard<std::mutex> hold(spareLock_);
                if (!spare_.empty()) {
                    world = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            if (!world) world = std::make_unique<World>(shape_.width, shape_.height, format);
            if (!reader_->Next(*world)) {
                decodedAll_ = true;
                break;
            }
            const FrameTime time = reader_->time();
            held_ = Decoded{std::move(world), time, IndexOf(time)};
        }
        if (held_->index < frame) {
            Recycle(std::move(held_->world));
            held_.reset();
            continue;
        }
        if (held_->index > frame) break;
        read.world = std::move(held_->world);
        read.time = held_->time;
        held_.reset();
        return read;
    }
    lost_.push_back(frame);
    read.lost = true;
    return read;
}

long VideoSource::IndexOf(const FrameTime& time) {
    const long decoded = decodedCount_++;
    const std::vector<int64_t>& times = info_.frameTimes;
    // The pipe's time base may be finer than the stream's, and its times may count from the
    // video's own start.
    const int64_t pts = Rescaled(time.pts, time.timeBase, info_.timeBase) + DecodedOrigin(info_);
    // The times of the packets, as the decoder times the frames; counted in order when the
    // packets carry none or the first frame is at none of them.
    auto at = std::lower_bound(times.begin(), times.end(), pts);
    if (at != times.begin() && (at == times.end() || pts - *(at - 1) < *at - pts)) --at;
    const bool found = at != times.end() && std::abs(*at - pts) <= 1;
    if (decoded == 0) byTime_ = found;
    if (!byTime_) return decoded;
    return static_cast<long>(at - times.begin());
}

long VideoSource::decodeErrors() const {
    return reader_ && shape_.frames.back() == info_.frames - 1 ? reader_->DecodeErrors() : 0;
}

void VideoSource::Recycle(std::unique_ptr<World> world) {
    if (!world) return;
    const std::lock_guard<std::mutex> hold(spareLock_);
    spare_.push_back(std::move(world));
}

VideoSink::VideoSink(const std::string& path, const InputMedia& input, const FrameRate& rate, bool retime,
                     PF_RationalScale widening, const EncoderChoice& choice)
    : path_(path), rate_(rate) {
    const VideoInfo* source = input.video();
    if (source) {
        CheckNotSameFile(input.path(), path);
    } else {
        for (int frame : input.frames()) CheckNotSameFile(input.PathOf(frame), path);
    }
    target_.pixelWidening = widening;
    target_.rate = rate;
    target_.choice = choice;
    if (!source) return;
    target_.source = source;
    // The frames keep the times of the video, whose rate they are steps of; --fps retimes them.
    target_.rate = source->rate;
    if (retime) target_.fps = rate;
    const std::vector<int>& frames = input.frames();
    firstFrame_ = frames.front();
    // The timecode is that of the first frame; a range from a later one leaves it out.
    if (frames.front() == 0) target_.timecode = source->timecode;
    if (static_cast<long>(frames.size()) != source->frames) {
        // The audio from when the first frame is shown to when the one after the last is.
        const FrameSpan span = SpanOfFrames(*source, frames.front(), frames.back());
        target_.audioStart = span.start;
        target_.audioDuration = span.duration;
    } else {
        // A video that starts after its audio keeps that lead.
        target_.videoDelay = source->videoStart;
    }
}

void VideoSink::Start(A_long width, A_long height, int depth, bool alpha) {
    if (writer_) return;
    pending_ = std::make_unique<AtomicOutput>(path_);
    VideoTarget target = target_;
    target.width = width;
    target.height = height;
    target.eightBit = depth == 8;
    target.alpha = alpha;
    writer_ = std::make_unique<VideoWriter>(pending_->temporaryPath(), path_, target);
}

void VideoSink::Write(int frame, const World& world, const Picture& like,
                      const std::optional<FrameTime>& time) {
    const int depth = world.format() == PF_PixelFormat_ARGB32 ? 8 : 16;
    Start(world.width(), world.height(), depth, like.hasAlpha);
    if (time && !origin_) {
        // The first frame written starts the video at 0; one after frames that could not be
        // decoded (a stream that starts between key frames) keeps its place after them, as
        // a delay of the video that the encoder, which takes the first frame for the start,
        // is started again with.
        if (const int64_t lead = LeadOf(frame, time->timeBase); lead > 0) {
            writer_.reset();
            pending_.reset();
            target_.videoDelay += static_cast<double>(lead) * static_cast<double>(time->timeBase.num) /
                                  static_cast<double>(time->timeBase.den);
            Start(world.width(), world.height(), depth, like.hasAlpha);
        }
        origin_ = time->pts;
    }
    FrameTime at;
    if (time) {
        if (time->pts < *origin_) throw Failure(path_, "the video's frame times run backwards");
        at = {time->pts - *origin_, time->timeBase};
    } else {
        at = {written_, {rate_.den, rate_.num}};
    }
    writer_->Write(world, at);
    ++written_;
}

int64_t VideoSink::LeadOf(int frame, const StreamTimeBase& timeBase) const {
    if (!target_.source) return 0;
    const std::vector<int64_t>& times = target_.source->frameTimes;
    if (frame <= firstFrame_ || static_cast<size_t>(frame) >= times.size()) return 0;
    return Rescaled(times[frame] - times[firstFrame_], target_.source->timeBase, timeBase);
}

OutputLosses VideoSink::Commit(bool sourceDamaged) {
    OutputLosses losses;
    if (writer_) {
        losses.warnings = writer_->Finish(sourceDamaged);
        if (writer_->damagedAudio())
            losses.damagedAudio =
                "its audio is damaged: " + path_ + " leaves out the audio frames that cannot be read";
    }
    if (pending_) CommitAll(std::vector<AtomicOutput*>{pending_.get()});
    return losses;
}

std::vector<std::string> VideoSink::notes() const {
    return writer_ ? writer_->plan().notes : std::vector<std::string>{};
}

}  // namespace zm::cli
