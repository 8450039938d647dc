// Pictures as zmosaic reads and writes them: a single picture, rendered as one frame, and a
// numbered sequence, a file a frame. Files are written under temporary names in the output's
// folder: a frame of a sequence appears under its name once it is written whole, a picture
// when the output is committed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/media/FramePattern.h"
#include "cli/media/MediaRecords.h"
#include "cli/process/AtomicOutput.h"
#include "emulator/World.h"

namespace zm::cli {

class InputMedia;

// A single picture, standing at frame stillFrame; frames (a --frames list) must be empty.
class StillSource {
public:
    StillSource(const std::string& path, const std::string& frames, int stillFrame, int depth,
                size_t memoryBudget);
    const SourceShape& shape() const { return shape_; }
    std::string PathOf(int) const { return path_; }
    SourceFrame Read(int frame, int depth) const;

private:
    std::string path_;
    SourceShape shape_;
};

// The frames of a numbered sequence that frames lists (all that are there when it is empty);
// one that is missing is refused at once.
class SequenceSource {
public:
    SequenceSource(const std::string& path, FramePattern pattern, const std::string& frames, int depth,
                   size_t memoryBudget);
    const SourceShape& shape() const { return shape_; }
    std::string PathOf(int frame) const { return pattern_.Path(frame); }
    // Each frame is measured before it is decoded, as the first was.
    SourceFrame Read(int frame, int depth) const;

private:
    FramePattern pattern_;
    size_t memoryBudget_;  // of the decoding of a frame and its render
    SourceShape shape_;
};

// A single picture written from a single picture, which must not be the input's file; pixels
// shown widening times wider than the input's.
class StillSink {
public:
    StillSink(const std::string& path, const InputMedia& input, double widening);
    std::string PathOf(int) const { return path_; }
    void Write(int frame, const World& world, const Picture& like);
    OutputLosses Commit();
    std::string Describe() const { return path_; }
    std::string Kept(size_t) const { return "nothing was written"; }

private:
    std::string path_;
    double widening_;
    std::unique_ptr<AtomicOutput> pending_;
    std::string warning_;  // the first of what the picture could not keep
};

// A numbered sequence, a file for each frame of the input, none of them an input's file nor
// one zmosaic may not replace.
class SequenceSink {
public:
    SequenceSink(const std::string& path, FramePattern pattern, const InputMedia& input, double widening);
    std::string PathOf(int frame) const { return pattern_.Path(frame); }
    void Write(int frame, const World& world, const Picture& like);
    OutputLosses Commit();
    // "out.0001.png to out.0020.png (20 frames)", the one name written, or the pattern's.
    std::string Describe() const;
    // "15 of 20 frames were written and are kept (...)", or "nothing was written".
    std::string Kept(size_t total) const;

private:
    std::string path_;
    FramePattern pattern_;
    double widening_;
    std::vector<int> written_;
    std::string warning_;  // the first of what a picture could not keep
};

}  // namespace zm::cli
