#include "cli/media/Media.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <stdexcept>

#include "cli/media/FrameBounds.h"
#include "cli/media/PictureLibrary.h"
#include "cli/process/Interrupt.h"
#include "emulator/PixelFormat.h"

namespace zm::cli {

namespace {

std::runtime_error Failure(const std::string& path, const std::string& what) {
    return std::runtime_error(path + ": " + what);
}

// What the picture library does for path, with a failure of the standard library inside it
// (a size one of its readers did not check) said as the file's, not as an internal text.
template <class Step>
auto InPictureLibrary(const std::string& path, const Step& step) {
    const WorkingIn library(Worker::PictureLibrary);
    try {
        return step();
    } catch (const std::logic_error& e) {
        throw Failure(path, std::string("cannot be read: the picture library failed (") + e.what() + ")");
    }
}

}  // namespace

MediaKind KindOfName(const std::string& path) {
    if (IsVideoFileName(path)) return MediaKind::Video;
    return FramePattern::Parse(path) ? MediaKind::Sequence : MediaKind::Still;
}

MediaKind KindOfInput(const std::string& path) {
    const MediaKind kind = KindOfName(path);
    if (kind != MediaKind::Still || Pictures().isPictureFileName(path)) return kind;
    return HoldsMovingVideo(path) ? MediaKind::Video : MediaKind::Still;
}

InputMedia::InputMedia(const std::string& path, const std::string& frames, int stillFrame, int depth,
                       size_t memoryBudget)
    : kind_(KindOfInput(path)), path_(path) {
    switch (kind_) {
        case MediaKind::Still: {
            if (!frames.empty())
                throw Failure(path, "--frames needs a numbered sequence such as plate.####.exr or a video");
            ReadHeader(path, depth, memoryBudget);
            frames_ = {stillFrame};
            break;
        }
        case MediaKind::Sequence: {
            pattern_ = FramePattern::Parse(path);
            const std::vector<int> found = pattern_->FindFrames();
            if (frames.empty()) {
                frames_ = found;
            } else {
                const std::vector<FrameRange> ranges = ParseFrameList(frames);
                if (const std::optional<int> missing = FirstMissing(ranges, found)) {
                    throw Failure(path, "frame " + std::to_string(*missing) + " is missing (" +
                                            pattern_->Path(*missing) + ")");
                }
                frames_ = Expand(ranges);
            }
            if (frames_.empty()) throw Failure(path, "no frames of this sequence were found");
            ReadHeader(pattern_->Path(frames_.front()), depth, memoryBudget);
            break;
        }
        case MediaKind::Video: {
            // Most videos are read at 8 bits: that decoder starts while the video is probed,
            // and is replaced at the first frame when another depth is wanted.
            CheckVideoInput(path);
            if (depth == 0 || depth == 8) reader_ = std::make_unique<VideoReader>(path, true);
            video_ = ProbeVideo(path);
            if (!video_->decoder.empty()) reader_.reset();
            width_ = video_->width;
            height_ = video_->height;
            naturalDepth_ = video_->deep ? 16 : 8;
            CheckFrameBounds(path, width_, height_, 4, depth ? depth : naturalDepth_, memoryBudget);
            if (video_->frames <= 0) throw Failure(path, "holds no video frames");
            const std::vector<FrameRange> ranges =
                frames.empty()
                    ? std::vector<FrameRange>{{0,
                                               static_cast<int>(std::min<long>(video_->frames, INT_MAX) - 1)}}
                    : ParseFrameList(frames);
            if (ranges.front().first < 0) throw Failure(path, "video frames count from 0");
            if (ranges.back().last >= video_->frames) {
                throw Failure(path, "frame " + std::to_string(ranges.back().last) +
                                        " is past the last frame " + std::to_string(video_->frames - 1));
            }
            frames_ = Expand(ranges);
            break;
        }
    }
}

std::string InputMedia::PathOf(int frame) const { return pattern_ ? pattern_->Path(frame) : path_; }

void InputMedia::ReadHeader(const std::string& path, int depth, size_t memoryBudget) {
    CheckPictureFile(path);
    const PictureHeader header = InPictureLibrary(path, [&] { return Pictures().readHeader(path); });
    width_ = header.width;
    height_ = header.height;
    naturalDepth_ = NaturalDepth(header.sample);
    CheckFrameBounds(path, width_, height_, header.channels, depth ? depth : naturalDepth_, memoryBudget);
}

InputMedia::Frame InputMedia::Read(size_t i, int depth) {
    const int frame = frames_.at(i);
    if (kind_ != MediaKind::Video) {
        // Each frame of a sequence is measured before it is decoded, as the first was.
        const std::string path = PathOf(frame);
        const auto checkSize = [&](int width, int height) {
            if (width != width_ || height != height_) {
                throw Failure(path, "is " + std::to_string(width) + "x" + std::to_string(height) +
                                        ", not the sequence's " + std::to_string(width_) + "x" +
                                        std::to_string(height_));
            }
        };
        if (kind_ == MediaKind::Sequence) {
            CheckPictureFile(path);
            const PictureHeader header = InPictureLibrary(path, [&] { return Pictures().readHeader(path); });
            checkSize(header.width, header.height);
        }
        Frame read;
        read.world = InPictureLibrary(path, [&] { return Pictures().read(path, depth, read.like); });
        checkSize(read.like.width, read.like.height);
        return read;
    }
    if (!reader_ || reader_->eightBit() != (depth == 8))
        reader_ = std::make_unique<VideoReader>(path_, depth == 8, video_->decoder);
    const PF_PixelFormat format = FormatOfBits(depth);
    Frame read;
    read.like.width = width_;
    read.like.height = height_;
    read.like.sample = video_->deep ? SampleType::UInt16 : SampleType::UInt8;
    read.like.hasAlpha = video_->hasAlpha;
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
            if (!world) world = std::make_unique<World>(width_, height_, format);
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

long InputMedia::IndexOf(const FrameTime& time) {
    const long decoded = decodedCount_++;
    const std::vector<int64_t>& times = video_->frameTimes;
    // The pipe's time base may be finer than the stream's.
    const StreamTimeBase& to = video_->timeBase;
    const __int128 scaled = static_cast<__int128>(time.pts) * time.timeBase.num * to.den;
    const __int128 per = static_cast<__int128>(time.timeBase.den) * to.num;
    const int64_t pts = static_cast<int64_t>((scaled >= 0 ? scaled + per / 2 : scaled - per / 2) / per);
    // The times of the packets, as the decoder times the frames; counted in order when the
    // packets carry none or the first frame is at none of them.
    auto at = std::lower_bound(times.begin(), times.end(), pts);
    if (at != times.begin() && (at == times.end() || pts - *(at - 1) < *at - pts)) --at;
    const bool found = at != times.end() && std::abs(*at - pts) <= 1;
    if (decoded == 0) byTime_ = found;
    if (!byTime_) return decoded;
    return static_cast<long>(at - times.begin());
}

void InputMedia::Recycle(std::unique_ptr<World> world) {
    if (kind_ != MediaKind::Video || !world) return;
    const std::lock_guard<std::mutex> hold(spareLock_);
    spare_.push_back(std::move(world));
}

OutputMedia::OutputMedia(const std::string& path, const InputMedia& input, const FrameRate& rate, bool retime,
                         const DownsampleFactors& downsample, const EncoderChoice& choice)
    : kind_(KindOfName(path)), path_(path), pattern_(FramePattern::Parse(path)), rate_(rate) {
    if (kind_ != MediaKind::Video && choice.any()) {
        throw std::invalid_argument(path +
                                    ": --video-codec, --quality, --audio-codec and --encoder-option "
                                    "choose how a video is encoded, and this is no video");
    }
    if (kind_ == MediaKind::Video && !choice.audioCodec.empty() &&
        (input.kind() != MediaKind::Video || !input.video()->hasAudio)) {
        throw std::invalid_argument("--audio-codec " + choice.audioCodec + ": " + input.path() +
                                    " has no audio");
    }
    if (input.kind() != MediaKind::Still && kind_ == MediaKind::Still) {
        throw Failure(path, "several frames need a numbered sequence name such as out.####.png, or a video");
    }
    if (input.kind() == MediaKind::Still && kind_ != MediaKind::Still) {
        throw Failure(path, "a single picture renders to a single picture");
    }
    if (kind_ != MediaKind::Video && !Pictures().isPictureFileName(pattern_ ? pattern_->Path(0) : path)) {
        throw Failure(path, "no picture format is known for this name");
    }
    const std::string first =
        pattern_ && kind_ == MediaKind::Sequence ? pattern_->Path(input.frames().back()) : path;
    CheckWritableFolder(first);
    folder_ = first;
    if (kind_ == MediaKind::Sequence) {
        for (int frame : input.frames()) {
            CheckNotSameFile(input.PathOf(frame), pattern_->Path(frame));
            CheckReplaceable(pattern_->Path(frame));
        }
    } else if (input.kind() == MediaKind::Sequence) {
        for (int frame : input.frames()) CheckNotSameFile(input.PathOf(frame), path);
    } else {
        CheckNotSameFile(input.path(), path);
    }
    // Frames downsampled by x across and y down: each pixel stands for 1/x of the input's across
    // and 1/y down, so it is shown y/x times wider.
    target_.pixelWidening = {downsample.y.num * static_cast<A_long>(downsample.x.den),
                             downsample.y.den * static_cast<A_u_long>(downsample.x.num)};
    target_.rate = rate;
    target_.choice = choice;
    if (input.kind() == MediaKind::Video && kind_ == MediaKind::Video) {
        target_.source = &*input.video();
        // The frames keep the times of the video, whose rate they are steps of; --fps retimes them.
        target_.rate = input.video()->rate;
        if (retime) target_.fps = rate;
        const std::vector<int>& frames = input.frames();
        // The timecode is that of the first frame; a range from a later one leaves it out.
        if (frames.front() == 0) {
            target_.timecode = input.video()->timecode;
        } else {
            droppedTimecode_ = !input.video()->timecode.empty();
        }
        if (static_cast<long>(frames.size()) != input.video()->frames) {
            // The audio from when the first frame is shown to when the one after the last is.
            const FrameSpan span = SpanOfFrames(*input.video(), frames.front(), frames.back());
            target_.audioStart = span.start;
            target_.audioDuration = span.duration;
        } else {
            // A video that starts after its audio keeps that lead.
            target_.videoDelay = input.video()->videoStart;
        }
    }
}

void OutputMedia::StartVideo(A_long width, A_long height, int depth, bool alpha) {
    if (kind_ != MediaKind::Video || writer_) return;
    pending_.push_back(std::make_unique<AtomicOutput>(path_));
    VideoTarget target = target_;
    target.width = width;
    target.height = height;
    target.eightBit = depth == 8;
    target.alpha = alpha;
    writer_ = std::make_unique<VideoWriter>(pending_.back()->temporaryPath(), path_, target);
}

void OutputMedia::Write(int frame, const World& world, const Picture& like,
                        const std::optional<FrameTime>& time) {
    if (kind_ == MediaKind::Video) {
        if (!writer_) {
            StartVideo(world.width(), world.height(), world.format() == PF_PixelFormat_ARGB32 ? 8 : 16,
                       like.hasAlpha);
        }
        FrameTime at;
        if (time) {
            if (!origin_) origin_ = time->pts;
            if (time->pts < *origin_) throw Failure(path_, "the video's frame times run backwards");
            at = {time->pts - *origin_, time->timeBase};
        } else {
            at = {static_cast<int64_t>(written_.size()), {rate_.den, rate_.num}};
        }
        writer_->Write(world, at);
    } else {
        // A frame of a sequence is kept as soon as it is written; a picture at Commit.
        const std::string name = PathOf(frame);
        auto file = std::make_unique<AtomicOutput>(name);
        Picture shown = like;
        shown.pixelAspect *= static_cast<double>(target_.pixelWidening.num) / target_.pixelWidening.den;
        std::string warning;
        {
            const WorkingIn library(Worker::PictureLibrary);
            warning = Pictures().write(file->temporaryPath(), name, world, shown);
        }
        if (warning_.empty()) warning_ = warning;
        if (kind_ == MediaKind::Sequence) {
            file->Commit();
        } else {
            pending_.push_back(std::move(file));
        }
    }
    written_.push_back(frame);
}

int OutputMedia::RemoveLeftovers() const { return RemoveStaleTemporaries(folder_); }

std::string OutputMedia::PathOf(int frame) const {
    return kind_ == MediaKind::Sequence ? pattern_->Path(frame) : path_;
}

bool OutputMedia::Exists(int frame) const {
    struct stat info {};
    return lstat(PathOf(frame).c_str(), &info) == 0;
}

bool OutputMedia::IsWhole(int frame, A_long width, A_long height) const {
    const std::string path = PathOf(frame);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const WorkingIn library(Worker::PictureLibrary);
    try {
        Picture like;
        const std::unique_ptr<World> world = Pictures().read(path, 8, like);
        return world->width() == width && world->height() == height;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::string OutputMedia::Kept(size_t total) const {
    if (kind_ != MediaKind::Sequence || written_.empty()) return "nothing was written";
    return std::to_string(written_.size()) + " of " + std::to_string(total) +
           " frames were written and are kept (" +
           (written_.size() == 1
                ? pattern_->Path(written_.front())
                : pattern_->Path(written_.front()) + " to " + pattern_->Path(written_.back())) +
           ")";
}

void OutputMedia::Commit(bool sourceDamaged) {
    if (writer_) writer_->Finish(sourceDamaged);
    std::vector<AtomicOutput*> outputs;
    for (auto& output : pending_) outputs.push_back(output.get());
    CommitAll(outputs);
}

std::string OutputMedia::Describe() const {
    if (kind_ != MediaKind::Sequence || written_.empty()) return path_;
    if (written_.size() == 1) return pattern_->Path(written_.front());
    return pattern_->Path(written_.front()) + " to " + pattern_->Path(written_.back()) + " (" +
           std::to_string(written_.size()) + " frames)";
}

}  // namespace zm::cli
