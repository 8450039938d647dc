/*
 * Sends each media call to the one source or sink that suits the path. The kind is settled first,
 * by the name and for inputs if need be by the content, and it picks the variant alternative built
 * in place; later calls reach it through std::visit, or std::get_if where only video has something
 * to do. An output is built from an opened input, whose kind, frames and audio decide whether the
 * path is accepted. Frames then go in through Read and out through Write, and Commit ends the
 * output.
 */
#include "cli/media/Media.h"

#include <sys/stat.h>

#include <stdexcept>

#include "cli/media/PictureLibrary.h"
#include "cli/process/Interrupt.h"

namespace zm::cli {

namespace {

// A visitor of the alternatives of a variant, one call for each.
template <class... Calls>
struct Overloaded : Calls... {
    using Calls::operator()...;
};
// Lets Overloaded{...} be written from lambdas, whose types have no name to spell out.
template <class... Calls>
Overloaded(Calls...) -> Overloaded<Calls...>;

std::runtime_error Failure(const std::string& path, const std::string& what) {
    return std::runtime_error(path + ": " + what);
}

// The frames downsampled by x across and y down: each pixel stands for 1/x of the input's
// across and 1/y down, so it is shown y/x times wider.
PF_RationalScale Widening(const DownsampleFactors& downsample) {
    // This is y/x as one fraction: y.num * x.den over y.den * x.num. With x at 1/2 and y at 1/1 it
    // gives 2/1, pixels shown twice as wide.
    return {downsample.y.num * static_cast<A_long>(downsample.x.den),
            downsample.y.den * static_cast<A_u_long>(downsample.x.num)};
}

double WideningOf(const DownsampleFactors& downsample) {
    const PF_RationalScale widening = Widening(downsample);
    return static_cast<double>(widening.num) / widening.den;
}

// Throws std::invalid_argument or std::runtime_error when path, of kind, cannot take input's
// frames; returns the name of the first file written, by which the folder is known.
std::string CheckOutput(MediaKind kind, const std::string& path, const InputMedia& input,
                        const EncoderChoice& choice) {
    if (kind != MediaKind::Video && choice.any()) {
        throw std::invalid_argument(path +
                                    ": --video-codec, --quality, --audio-codec and --encoder-option "
                                    "choose how a video is encoded, and this is no video");
    }
    if (kind == MediaKind::Video && !choice.audioCodec.empty() &&
        (!input.video() || !input.video()->hasAudio)) {
        throw std::invalid_argument("--audio-codec " + choice.audioCodec + ": " + input.path() +
                                    " has no audio");
    }
    // Goes by kind, not by count: a sequence or video narrowed to one frame still needs a numbered
    // or video name.
    if (input.kind() != MediaKind::Still && kind == MediaKind::Still) {
        throw Failure(path, "several frames need a numbered sequence name such as out.####.png, or a video");
    }
    if (input.kind() == MediaKind::Still && kind != MediaKind::Still) {
        throw Failure(path, "a single picture renders to a single picture");
    }
    const std::optional<FramePattern> pattern = FramePattern::Parse(path);
    // Only the form of the name matters here, so frame 0 stands for all the numbers of a pattern.
    if (kind != MediaKind::Video && !Pictures().isPictureFileName(pattern ? pattern->Path(0) : path)) {
        throw Failure(path, "no picture format is known for this name");
    }
    // A video name may also hold a run that parses as a pattern; it is kept as it stands, since a
    // video is one file.
    const std::string first =
        pattern && kind == MediaKind::Sequence ? pattern->Path(input.frames().back()) : path;
    CheckWritableFolder(first);
    return first;
}

}  // namespace

MediaKind KindOfName(const std::string& path) {
    // Video is tested first, so a video name with a frame number field in it is a video and no
    // sequence.
    if (IsVideoFileName(path)) return MediaKind::Video;
    return FramePattern::Parse(path) ? MediaKind::Sequence : MediaKind::Still;
}

MediaKind KindOfInput(const std::string& path) {
    const MediaKind kind = KindOfName(path);
    // The file itself is looked into only when its name settles nothing: no video name, no pattern
    // and no known picture format.
    if (kind != MediaKind::Still || Pictures().isPictureFileName(path)) return kind;
    return HoldsMovingVideo(path) ? MediaKind::Video : MediaKind::Still;
}

// The members are initialized in the order the class declares them, and this relies on it: Open
// needs kind_, and Shape() visits source_, which must be built by then. frames_ is a copy, so
// KeepOnly narrows it and leaves the source's own list alone.
InputMedia::InputMedia(const std::string& path, const std::string& frames, int stillFrame, int depth,
                       size_t memoryBudget)
    : kind_(KindOfInput(path)),
      path_(path),
      source_(Open(kind_, path, frames, stillFrame, depth, memoryBudget)),
      frames_(Shape().frames) {}

InputMedia::Source InputMedia::Open(MediaKind kind, const std::string& path, const std::string& frames,
                                    int stillFrame, int depth, size_t memoryBudget) {
    switch (kind) {
        case MediaKind::Sequence:
            // Parse can be dereferenced unchecked because KindOfName answers Sequence only for a
            // path in which Parse finds a pattern.
            return Source(std::in_place_type<SequenceSource>, path, *FramePattern::Parse(path), frames, depth,
                          memoryBudget);
        case MediaKind::Video:
            return Source(std::in_place_type<VideoSource>, path, frames, depth, memoryBudget);
        case MediaKind::Still: break;
    }
    return Source(std::in_place_type<StillSource>, path, frames, stillFrame, depth, memoryBudget);
}

const SourceShape& InputMedia::Shape() const {
    // The return type must be spelled out: a plain lambda would return a copy of the shape, and
    // the reference handed on would dangle.
    return std::visit([](const auto& source) -> const SourceShape& { return source.shape(); }, source_);
}

const VideoInfo* InputMedia::video() const {
    const VideoSource* video = std::get_if<VideoSource>(&source_);
    return video ? &video->info() : nullptr;
}

std::string InputMedia::PathOf(int frame) const {
    return std::visit([&](const auto& source) { return source.PathOf(frame); }, source_);
}

InputMedia::Frame InputMedia::Read(size_t i, int depth) {
    // i is a position in frames_, not a frame number: with frames 1001, 1002 and 1005, i = 2 reads
    // frame 1005. A position past the end throws std::out_of_range.
    const int frame = frames_.at(i);
    return std::visit([&](auto& source) { return source.Read(frame, depth); }, source_);
}

const std::vector<int>& InputMedia::lost() const {
    // Static, so that the reference returned for pictures outlives the call.
    static const std::vector<int> kNone;
    const VideoSource* video = std::get_if<VideoSource>(&source_);
    return video ? video->lost() : kNone;
}

long InputMedia::decodeErrors() const {
    const VideoSource* video = std::get_if<VideoSource>(&source_);
    return video ? video->decodeErrors() : 0;
}

void InputMedia::Recycle(std::unique_ptr<World> world) {
    // For pictures the world is simply freed when the parameter goes out of scope.
    if (VideoSource* video = std::get_if<VideoSource>(&source_)) video->Recycle(std::move(world));
}

// folder_ is declared before sink_, so CheckOutput has thrown for an unfit path before any sink is
// constructed.
OutputMedia::OutputMedia(const std::string& path, const InputMedia& input, const FrameRate& rate, bool retime,
                         const DownsampleFactors& downsample, const EncoderChoice& choice)
    : kind_(KindOfName(path)),
      path_(path),
      folder_(CheckOutput(kind_, path, input, choice)),
      sink_(Open(kind_, path, input, rate, retime, downsample, choice)) {}

OutputMedia::Sink OutputMedia::Open(MediaKind kind, const std::string& path, const InputMedia& input,
                                    const FrameRate& rate, bool retime, const DownsampleFactors& downsample,
                                    const EncoderChoice& choice) {
    switch (kind) {
        case MediaKind::Sequence:
            return Sink(std::in_place_type<SequenceSink>, path, *FramePattern::Parse(path), input,
                        WideningOf(downsample));
        case MediaKind::Video:
            // A video takes the widening as an exact fraction, the picture sinks as a double.
            return Sink(std::in_place_type<VideoSink>, path, input, rate, retime, Widening(downsample),
                        choice);
        case MediaKind::Still: break;
    }
    return Sink(std::in_place_type<StillSink>, path, input, WideningOf(downsample));
}

void OutputMedia::StartVideo(A_long width, A_long height, int depth, bool alpha) {
    if (VideoSink* video = std::get_if<VideoSink>(&sink_)) video->Start(width, height, depth, alpha);
}

void OutputMedia::Write(int frame, const World& world, const Picture& like,
                        const std::optional<FrameTime>& time) {
    // For a VideoSink both lambdas match, and the one that is no template wins; the picture sinks
    // fall to the generic one, which drops time.
    std::visit(Overloaded{[&](VideoSink& video) { video.Write(frame, world, like, time); },
                          [&](auto& pictures) { pictures.Write(frame, world, like); }},
               sink_);
}

OutputLosses OutputMedia::Commit(bool sourceDamaged) {
    // Both lambdas must return the same type, as std::visit requires. sourceDamaged has a meaning
    // for video alone.
    return std::visit(Overloaded{[&](VideoSink& video) { return video.Commit(sourceDamaged); },
                                 [](auto& pictures) { return pictures.Commit(); }},
                      sink_);
}

std::string OutputMedia::Describe() const {
    return std::visit([](const auto& sink) { return sink.Describe(); }, sink_);
}

std::vector<std::string> OutputMedia::notes() const {
    const VideoSink* video = std::get_if<VideoSink>(&sink_);
    return video ? video->notes() : std::vector<std::string>{};
}

std::string OutputMedia::PathOf(int frame) const {
    return std::visit([&](const auto& sink) { return sink.PathOf(frame); }, sink_);
}

std::string OutputMedia::Kept(size_t total) const {
    return std::visit([&](const auto& sink) { return sink.Kept(total); }, sink_);
}

int OutputMedia::RemoveLeftovers() const { return RemoveStaleTemporaries(folder_); }

bool OutputMedia::Exists(int frame) const {
    struct stat info {};
    // lstat does not follow links, so a symbolic link counts as there even when its target is
    // gone. Any failure of the call counts as nothing there.
    return lstat(PathOf(frame).c_str(), &info) == 0;
}

bool OutputMedia::IsWhole(int frame, A_long width, A_long height) const {
    const std::string path = PathOf(frame);
    struct stat info {};
    // A symbolic link is not a regular file, so it is never taken for a finished frame, whatever
    // it points to.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const WorkingIn library(Worker::PictureLibrary);
    try {
        Picture like;
        // The picture is really read, not just its size looked up, so a file the reader throws
        // std::runtime_error for counts as not whole. Only the dimensions are compared, so 8 bits
        // are enough whatever depth the file has; the pixels are not checked against anything.
        const std::unique_ptr<World> world = Pictures().read(path, 8, like);
        return world->width() == width && world->height() == height;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace zm::cli
