/*
 * Reads and writes single pictures and numbered sequences through the separately loaded picture
 * library. A source is measured at construction: the header of its picture, or of the first listed
 * frame, gives the shape that later reads must match in width and height. Decoding happens only in
 * Read, which fills both the pixels and the description that a sink later takes as the model for
 * its output. The sinks differ in when a file gets its final name: a still waits for Commit, while
 * each sequence frame is committed inside Write.
 */
#include "cli/media/PictureMedia.h"

#include <stdexcept>

#include "cli/media/FrameBounds.h"
#include "cli/media/Media.h"
#include "cli/media/PictureLibrary.h"
#include "cli/process/Interrupt.h"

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
        // Only logic errors, such as std::out_of_range or std::length_error, are reworded with the
        // path; a std::runtime_error from the step passes through unchanged.
        throw Failure(path, std::string("cannot be read: the picture library failed (") + e.what() + ")");
    }
}

PictureHeader HeaderOf(const std::string& path, size_t memoryBudget) {
    // This must come first: the library opens the file for its header only if the check has not
    // thrown.
    CheckPictureFile(path, memoryBudget);
    return InPictureLibrary(path, [&] { return Pictures().readHeader(path); });
}

// The size and depth of the picture at path, checked against the bounds.
SourceShape ShapeOf(const std::string& path, int depth, size_t memoryBudget) {
    const PictureHeader header = HeaderOf(path, memoryBudget);
    SourceShape shape;
    shape.width = header.width;
    shape.height = header.height;
    shape.naturalDepth = NaturalDepth(header.sample);
    // A depth of 0 means the picture's own, so the bounds are then checked at naturalDepth; a
    // depth of 8 asked of a 16-bit picture is checked at 8.
    CheckFrameBounds(path, shape.width, shape.height, header.channels, depth ? depth : shape.naturalDepth,
                     memoryBudget);
    return shape;
}

// Throws naming path when a picture of width x height is not of the size of the others.
void CheckSize(const std::string& path, const SourceShape& shape, int width, int height) {
    if (width != shape.width || height != shape.height) {
        throw Failure(path, "is " + std::to_string(width) + "x" + std::to_string(height) +
                                ", not the sequence's " + std::to_string(shape.width) + "x" +
                                std::to_string(shape.height));
    }
}

SourceFrame ReadPicture(const std::string& path, const SourceShape& shape, int depth) {
    SourceFrame read;
    read.world = InPictureLibrary(path, [&] { return Pictures().read(path, depth, read.like); });
    // The decoded size is compared too, because a still is measured only at construction and its
    // file may have changed by the time it is read.
    CheckSize(path, shape, read.like.width, read.like.height);
    return read;
}

// Writes world as the picture name, into file's temporary, like the input's picture with its
// pixels shown widening times wider; what it could not keep, or nothing.
std::string WritePicture(const AtomicOutput& file, const std::string& name, const World& world,
                         const Picture& like, double widening) {
    Picture shown = like;
    // Works on a copy, leaving the caller's description as it was: an aspect of 1.5 with a
    // widening of 2 is written as 3.
    shown.pixelAspect *= widening;
    const WorkingIn library(Worker::PictureLibrary);
    return Pictures().write(file.temporaryPath(), name, world, shown);
}

OutputLosses Losses(const std::string& warning) {
    OutputLosses losses;
    if (!warning.empty()) losses.warnings.push_back(warning);
    return losses;
}

}  // namespace

StillSource::StillSource(const std::string& path, const std::string& frames, int stillFrame, int depth,
                         size_t memoryBudget)
    : path_(path) {
    if (!frames.empty())
        throw Failure(path, "--frames needs a numbered sequence such as plate.####.exr or a video");
    shape_ = ShapeOf(path, depth, memoryBudget);
    // Set after ShapeOf, whose result replaces the whole shape, frames included.
    shape_.frames = {stillFrame};
}

// The frame number is ignored, and each call decodes the file again since nothing is cached.
SourceFrame StillSource::Read(int, int depth) const { return ReadPicture(path_, shape_, depth); }

SequenceSource::SequenceSource(const std::string& path, FramePattern pattern, const std::string& frames,
                               int depth, size_t memoryBudget)
    : pattern_(std::move(pattern)), memoryBudget_(memoryBudget) {
    const std::vector<int> found = pattern_.FindFrames();
    std::vector<int> listed = found;
    if (!frames.empty()) {
        const std::vector<FrameRange> ranges = ParseFrameList(frames);
        if (const std::optional<int> missing = FirstMissing(ranges, found)) {
            throw Failure(
                path, "frame " + std::to_string(*missing) + " is missing (" + pattern_.Path(*missing) + ")");
        }
        // Expanded only once no listed frame is missing, so a range with a gap is refused before
        // its full list is built.
        listed = Expand(ranges);
    }
    if (listed.empty()) throw Failure(path, "no frames of this sequence were found");
    // Needs the empty check above, since front() of an empty list is undefined. Only this first
    // frame is measured here; a later one of another size is found when it is read.
    shape_ = ShapeOf(pattern_.Path(listed.front()), depth, memoryBudget);
    shape_.frames = std::move(listed);
}

SourceFrame SequenceSource::Read(int frame, int depth) const {
    const std::string path = PathOf(frame);
    const PictureHeader header = HeaderOf(path, memoryBudget_);
    // Compares the header's size first, so a frame that does not fit the sequence is refused
    // before its pixels are decoded.
    CheckSize(path, shape_, header.width, header.height);
    return ReadPicture(path, shape_, depth);
}

StillSink::StillSink(const std::string& path, const InputMedia& input, double widening)
    : path_(path), widening_(widening) {
    CheckNotSameFile(input.path(), path);
}

void StillSink::Write(int, const World& world, const Picture& like) {
    auto file = std::make_unique<AtomicOutput>(path_);
    warning_ = WritePicture(*file, path_, world, like, widening_);
    // Handed over only after the picture is written: if writing throws, pending_ is left as it was
    // and Commit cannot publish the failed file.
    pending_ = std::move(file);
}

OutputLosses StillSink::Commit() {
    if (pending_) CommitAll(std::vector<AtomicOutput*>{pending_.get()});
    return Losses(warning_);
}

SequenceSink::SequenceSink(const std::string& path, FramePattern pattern, const InputMedia& input,
                           double widening)
    : path_(path), pattern_(std::move(pattern)), widening_(widening) {
    // The names are checked for every input frame before the first is written, because Write
    // commits as it goes and a later refusal would leave earlier frames in place.
    for (int frame : input.frames()) {
        CheckNotSameFile(input.PathOf(frame), pattern_.Path(frame));
        CheckReplaceable(pattern_.Path(frame));
    }
}

void SequenceSink::Write(int frame, const World& world, const Picture& like) {
    // A frame is kept as soon as it is written.
    const std::string name = PathOf(frame);
    AtomicOutput file(name);
    const std::string warning = WritePicture(file, name, world, like, widening_);
    if (warning_.empty()) warning_ = warning;
    file.Commit();
    // Recorded after the commit, so Describe and Kept count only frames that stand under their
    // final names.
    written_.push_back(frame);
}

// The files are already committed by Write, which leaves only the first warning to report.
OutputLosses SequenceSink::Commit() { return Losses(warning_); }

std::string SequenceSink::Describe() const {
    if (written_.empty()) return path_;
    if (written_.size() == 1) return pattern_.Path(written_.front());
    return pattern_.Path(written_.front()) + " to " + pattern_.Path(written_.back()) + " (" +
           std::to_string(written_.size()) + " frames)";
}

// With frames 1 to 15 written and a total of 20, this gives "15 of 20 frames" and the first and
// last names; a single frame is named once.
std::string SequenceSink::Kept(size_t total) const {
    if (written_.empty()) return "nothing was written";
    return std::to_string(written_.size()) + " of " + std::to_string(total) +
           " frames were written and are kept (" +
           (written_.size() == 1
                ? pattern_.Path(written_.front())
                : pattern_.Path(written_.front()) + " to " + pattern_.Path(written_.back())) +
           ")";
}

}  // namespace zm::cli
