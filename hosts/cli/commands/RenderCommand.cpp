/*
 * Declares the render options and carries out a render from them: settings become an input, an
 * output and an Effect, and frames pass through a pipeline that reads in order, renders in
 * parallel and writes in order. The stages hand on raw pointers to jobs, which a locked map owns
 * until each frame is written. A frame that cannot be read or rendered carries its message to the
 * write stage, which throws it. Jobs hold an index into input.frames(), while the effect and the
 * output are given the frame number found there.
 */
#include "cli/commands/RenderCommand.h"

#include <malloc.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "cli/commands/Progress.h"
#include "cli/media/FrameBounds.h"
#include "cli/media/Media.h"
#include "cli/process/Interrupt.h"
#include "cli/video/FrameRate.h"
#include "cli/video/NumberPair.h"
#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

const char* CommandName(PF_Cmd cmd) {
    switch (cmd) {
        case PF_Cmd_RENDER: return "Render";
        case PF_Cmd_SMART_PRE_RENDER: return "Smart Pre-Render";
        case PF_Cmd_SMART_RENDER: return "Smart Render";
        case PF_Cmd_GLOBAL_SETUP: return "Global Setup";
        case PF_Cmd_PARAMS_SETUP: return "Params Setup";
        default: return "a command";
    }
}

// Gives nullptr for a code without a name here; DescribeFailure then prints the number alone.
const char* ErrorName(PF_Err err) {
    switch (err) {
        case PF_Err_OUT_OF_MEMORY: return "PF_Err_OUT_OF_MEMORY";
        case PF_Err_INTERNAL_STRUCT_DAMAGED: return "PF_Err_INTERNAL_STRUCT_DAMAGED";
        case PF_Err_INVALID_INDEX: return "PF_Err_INVALID_INDEX";
        case PF_Err_UNRECOGNIZED_PARAM_TYPE: return "PF_Err_UNRECOGNIZED_PARAM_TYPE";
        case PF_Err_INVALID_CALLBACK: return "PF_Err_INVALID_CALLBACK";
        case PF_Err_BAD_CALLBACK_PARAM: return "PF_Err_BAD_CALLBACK_PARAM";
        case PF_Interrupt_CANCEL: return "PF_Interrupt_CANCEL";
        default: return nullptr;
    }
}

// The bounds passed to ParsePair keep both sides from 1 to INT_MAX, so the casts to int below lose
// nothing.
void ParseTiles(const std::string& text, RenderOptions& options) {
    const std::optional<NumberPair> size = ParsePair(text, 'x', 1, INT_MAX);
    if (!size) throw std::invalid_argument("--tiles " + text + ": expected a tile size such as 256x128");
    options.tileWidth = static_cast<int>(size->first);
    options.tileHeight = static_cast<int>(size->second);
}

// The host's clock counts time in 32-bit steps: every frame rendered must lie within it.
void CheckFrameTimes(const std::vector<int>& frames, double fps) {
    const TimeBase time = FromFrameRate(fps);
    // Checking the two ends is enough for a list in ascending order, since the largest distance
    // from zero is at one of them. The list must not be empty, as front and back are read without
    // a test.
    for (const int frame : {frames.front(), frames.back()}) {
        // The product is taken in double, so it cannot overflow before it is compared, and abs
        // covers frame numbers below zero.
        if (std::abs(static_cast<double>(frame)) * time.time_step > INT_MAX) {
            throw std::invalid_argument("frame " + std::to_string(frame) + " is past the host's clock at " +
                                        NumberText(fps) + " frames per second (frames up to " +
                                        std::to_string(INT_MAX / time.time_step) + ")");
        }
    }
}

// Leaves out of input the frames whose output is there already, whole and of the size they
// render at; a frame whose file is not is rendered again, with a note.
void SkipExisting(InputMedia& input, const OutputMedia& output, A_long width, A_long height, bool quiet) {
    if (output.kind() == MediaKind::Video)
        throw std::invalid_argument("--skip-existing goes on with a sequence; a video is written whole");
    std::vector<int> left;
    for (const int frame : input.frames()) {
        if (output.IsWhole(frame, width, height)) continue;
        // A frame with no file at all goes back on the list silently; the note is for a file that
        // is there but does not pass IsWhole.
        if (output.Exists(frame) && !quiet) {
            std::cerr << "zmosaic: note: " << output.PathOf(frame) << " is not a whole picture of " << width
                      << "x" << height << " and is rendered again\n";
        }
        left.push_back(frame);
    }
    if (!quiet && left.size() < input.frames().size()) {
        std::cerr << "zmosaic: " << input.frames().size() - left.size() << " of " << input.frames().size()
                  << " frames are there already and are not rendered again\n";
    }
    // The list may be empty by now, when every frame was there; RunRender returns early in that
    // case. The counts above must be taken before this call, which changes input.frames().
    input.KeepOnly(std::move(left));
}

// A Smart Render that succeeded without taking its output: the effect rendered nothing.
const CommandRecord* RenderedNothing(const FrameRender& render) {
    for (const CommandRecord& command : render.commands) {
        if (command.cmd != PF_Cmd_SMART_RENDER || command.outcome.err != PF_Err_NONE) continue;
        const bool tookOutput =
            std::any_of(command.calls.begin(), command.calls.end(),
                        [](const HostCall& call) { return call.kind == HostCallKind::CheckoutOutput; });
        if (!tookOutput) return &command;
    }
    return nullptr;
}

}  // namespace

// Tries the plain number first, so "2" is 1/2 on both axes. Otherwise an 'x' parts the two axes:
// "1/2x1/3" is cut at index 3 into "1/2" across and "1/3" down, and text without an 'x' gives one
// factor for both.
DownsampleFactors ParseDownsample(const std::string& text) {
    const std::string expected =
        "--downsample " + text +
        ": expected N from 1 to 64, or factors num/den from 1/64 to 1 such as 1/2 or 1/2x1/3";
    const auto factor = [&](const std::string& part) {
        const std::optional<NumberPair> f = ParsePair(part, '/', 1, 64);
        // Both numbers lie within 1 to 64 and the first may not exceed the second, which keeps the
        // factor between 1/64 and 1: "3/2" is refused, "2/2" is full size.
        if (!f || f->first > f->second) throw std::invalid_argument(expected);
        return PF_RationalScale{static_cast<A_long>(f->first), static_cast<A_u_long>(f->second)};
    };
    long long whole = 0;
    if (ParseInteger(text, 1, 64, whole)) return DownsampleFactors(static_cast<int>(whole));
    const size_t x = text.find('x');
    if (x == std::string::npos) {
        const PF_RationalScale both = factor(text);
        return DownsampleFactors(both, both);
    }
    return DownsampleFactors(factor(text.substr(0, x)), factor(text.substr(x + 1)));
}

// The options are bound to the fields of s by reference and filled in when the command line is
// parsed, so s must outlive the parse. The text of --tiles, --downsample, --fps and --max-memory
// is stored as it is and checked in RunRender.
void AddRenderOptions(CLI::App& command, const std::vector<EffectParam>& params, RenderSettings& s) {
    command.add_option("IN", s.input, "Picture, numbered sequence (plate.####.exr) or video")->required();
    command.add_option("OUT", s.output, "Where the result goes, of the same kind")->required();
    const std::string host = "Host";
    command
        .add_option("--frames", s.frames,
                    "Frames to render: 1001-1100 (sequences; video frames count from 0)")
        ->group(host);
    command.add_option("--frame", s.stillFrame, "The frame number a single picture is rendered at")
        ->group(host)
        ->capture_default_str();
    command
        .add_option("--depth", s.depth, "Bits per channel of the host's worlds (default: the input's own)")
        ->check(CLI::IsMember({8, 16, 32}))
        ->group(host);
    command
        .add_option(
            "--downsample", s.downsample,
            "Render at 1/N resolution, or at factors num/den: 1/2 on both axes, 1/2x1/3 across and down")
        ->type_name("N|A/B[xC/D]")
        ->group(host)
        ->capture_default_str();
    command.add_option("--tiles", s.tiles, "Render the SmartFX path tile by tile, tiles of WxH pixels")
        ->type_name("WxH")
        ->group(host);
    command.add_option("--threads", s.threads, "Host render threads (0: one per core)")
        ->check(CLI::Range(0, 1024))
        ->group(host)
        ->capture_default_str();
    command
        .add_option(
            "--fps", s.fps,
            "Frame rate from 1/1000 to 1000: 25, 29.97, 24000/1001 (default: the video's own, else 24)")
        ->type_name("RATE")
        ->group(host);
    command
        .add_option_function<std::string>(
            "--path",
            [&s](const std::string& name) {
                // The check below admits just the two words, so a name other than classic is smart
                // here. Without the option the callback does not run and path keeps
                // RenderPath::Host.
                s.path = name == "classic" ? RenderPath::Classic : RenderPath::Smart;
            },
            "smart: SmartFX (the default, for an effect that declares it); classic: the classic Render")
        ->check(CLI::IsMember({"smart", "classic"}))
        ->type_name("smart|classic")
        ->group(host);
    command
        .add_flag("--skip-existing", s.skipExisting,
                  "Go on where a sequence stopped: frames whose file is there, a whole picture of the "
                  "size they render at, are not rendered again")
        ->group(host);
    command
        .add_option("--max-memory", s.maxMemory,
                    "The most memory a frame may take to read and render: 8G, 512M (default: half of the "
                    "machine's)")
        ->type_name("SIZE")
        ->group(host);
    command.add_flag("-q,--quiet", s.quiet, "No progress bar and no summary")->group(host);
    command
        .add_flag("--keep-going", s.keepGoing,
                  "A damaged video: keep the frames that decode with a warning, rather than fail")
        ->group(host);
    const std::string video = "Video output";
    std::string codecs;
    // Built from the codec table, so the help text follows a change to it.
    for (const VideoCodec& codec : VideoCodecs())
        codecs += (codecs.empty() ? "" : ", ") + std::string(codec.codec);
    command
        .add_option("--video-codec", s.encoding.videoCodec,
                    "The video codec (default: the source's where the container holds it): " + codecs)
        ->type_name("NAME")
        ->group(video);
    command
        .add_option_function<double>(
            "--quality", [&s](double quality) { s.encoding.quality = quality; },
            "On the codec's own scale, lower is better: CRF 0-51 for h264 and hevc (default 18), 0-63 for "
            "vp9 and av1 (18, 20), q 1-31 for mpeg2video and mpeg4 (2)")
        ->type_name("N")
        ->group(video);
    command
        .add_option("--audio-codec", s.encoding.audioCodec,
                    "The audio codec, or copy (default: copied where the container holds it)")
        ->type_name("NAME")
        ->group(video);
    command
        .add_option("--encoder-option", s.encoding.options,
                    "An option of the video encoder, as ffmpeg names it: preset=slow, g=12 (repeatable)")
        ->type_name("KEY=VALUE")
        ->each([](const std::string& option) {
            // A key of letters, digits, '_' and '-' (not first), then '=' and any value.
            const size_t equals = option.find('=');
            const auto keyChar = [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
            };
            // "g=12" passes with the key "g"; "=12" fails for its empty key, "-g=12" for its
            // leading '-', and "preset" for want of a '='. The value after the first '=' is not
            // looked at, so it may hold further '=' signs.
            const bool formed = equals != std::string::npos && equals > 0 && option[0] != '-' &&
                                std::all_of(option.begin(), option.begin() + equals, keyChar);
            // An option longer than 60 characters is left out of the message, which keeps it to
            // one readable line.
            if (!formed)
                throw CLI::ValidationError("--encoder-option" + (option.size() <= 60 ? " " + option : "") +
                                           ": expected KEY=VALUE such as preset=slow");
        })
        ->group(video);
    AddEffectOptions(command, params, s.effect);
}

// Looks for the most exact cause first: a command that returned an error, then the render's own
// error, then a Smart Render that took no output. What is left over is taken to be a leak, so this
// is to be called just for a render that did fail.
std::string DescribeFailure(const FrameRender& render) {
    for (const CommandRecord& command : render.commands) {
        if (command.outcome.err == PF_Err_NONE) continue;
        const char* name = ErrorName(command.outcome.err);
        return std::string("the effect's ") + CommandName(command.cmd) + " returned host error " +
               std::to_string(command.outcome.err) + (name ? std::string(" (") + name + ")" : "");
    }
    if (render.err != PF_Err_NONE) return "the render failed with host error " + std::to_string(render.err);
    if (RenderedNothing(render))
        return "the effect's Smart Render returned without rendering (it never took its output)";
    std::string leftovers;
    for (const std::string& line : render.Leftovers()) leftovers += (leftovers.empty() ? "" : "; ") + line;
    return "the effect did not give back what it took: " + leftovers;
}

// Works in a fixed order: settings are checked, then input and output are set up, then frames
// already there are dropped, then the effect is made and its options applied. Rendering starts
// after all of that, so a wrong setting ends the run before a frame is rendered.
void RunRender(const RenderSettings& s, const Description& description,
               const std::vector<EffectParam>& params) {
    // Every frame in flight holds worlds of many megabytes, made and freed on whichever
    // thread renders it. With an allocator arena per thread, each arena keeps the most it
    // ever held, and the process grows with the threads rather than with the frames in
    // flight; one arena reuses the same memory for every frame. Fixed thresholds keep worlds
    // of up to 32 MB in that arena and its free memory in the process, rather than handed
    // back to the system after a frame and faulted in again, page by page, for the next.
    mallopt(M_ARENA_MAX, 1);
    // 32 << 20 is 33554432 bytes; a larger block gets a mapping of its own and goes back to the
    // system when freed. Setting the value also stops glibc from moving the threshold by itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    RenderOptions options;
    options.path = s.path;
    options.downsample = ParseDownsample(s.downsample);
    if (!s.tiles.empty()) {
        // Refuses just an explicit classic; with no --path given, path is still RenderPath::Host
        // and tiles are accepted.
        if (s.path == RenderPath::Classic)
            throw std::invalid_argument("--tiles renders the SmartFX path, not --path classic");
        ParseTiles(s.tiles, options);
    }

    // The rate is settled in three steps: 24 to begin with, --fps over it when given, and
    // otherwise, once the input is open, the video's own.
    std::optional<FrameRate> rate = FrameRate{24, 1};
    if (!s.fps.empty()) {
        rate = ParseFrameRate(s.fps);
        if (!rate) {
            throw std::invalid_argument("--fps " + s.fps +
                                        ": expected a frame rate from 1/1000 to 1000 such as 25, "
                                        "29.97 or 24000/1001");
        }
    }
    size_t memoryBudget = DefaultMemoryBudget();
    if (!s.maxMemory.empty()) {
        const std::optional<size_t> parsed = ParseMemorySize(s.maxMemory);
        if (!parsed) {
            throw std::invalid_argument("--max-memory " + s.maxMemory +
                                        ": expected a size such as 8G, 512M or 2000000000");
        }
        memoryBudget = *parsed;
    }
    InputMedia input(s.input, s.frames, s.stillFrame, s.depth, memoryBudget);
    if (s.fps.empty() && input.video()) rate = input.video()->rate;
    const double fps = static_cast<double>(rate->num) / static_cast<double>(rate->den);
    // Must come before SkipExisting, which can empty the list this reads the ends of.
    CheckFrameTimes(input.frames(), fps);
    OutputMedia output(s.output, input, *rate, !s.fps.empty(), options.downsample, s.encoding);
    // Counts the frames before SkipExisting takes some out, for the messages about the whole
    // sequence; count, further down, is what remains to be rendered.
    const size_t total = input.frames().size();
    const A_long outWidth = ReducedSize(input.width(), options.downsample.x);
    const A_long outHeight = ReducedSize(input.height(), options.downsample.y);
    if (s.skipExisting) SkipExisting(input, output, outWidth, outHeight, s.quiet);

    Effect effect(description, input.width(), input.height(), s.threads, PolicyFromEnvironment());
    effect.SetFrameRate(fps);
    // Lets the effect learn of a signal while a frame is still rendering, rather than at the
    // checks between frames.
    effect.host().userCancelled = Interrupted;
    ApplyEffectOptions(s.effect, params, effect.values(), input.width(), input.height());
    // Only a run that is sure to render clears the folder of what ended runs left.
    if (const int removed = output.RemoveLeftovers(); removed > 0) {
        std::cerr << "zmosaic: removed " << removed << " temporary " << (removed == 1 ? "file" : "files")
                  << " that an ended run left beside " << s.output << "\n";
    }
    // With --skip-existing a finished sequence can be run again: this reports it and returns as a
    // success, before the pipeline is built.
    if (input.frames().empty()) {
        if (!s.quiet) std::cerr << "zmosaic: all " << total << " frames of " << s.output << " are there\n";
        return;
    }
    const int depth = s.depth ? s.depth : input.naturalDepth();
    if (input.video()) {
        // The encoder starts while the first frames are decoded and rendered.
        output.StartVideo(outWidth, outHeight, depth, input.video()->hasAlpha);
        if (input.video()->otherVideoStreams > 0) {
            std::cerr << "zmosaic: note: " << s.input << " holds " << input.video()->otherVideoStreams + 1
                      << " video streams; the first is rendered, the others are left out\n";
        }
        for (const std::string& note : output.notes()) std::cerr << "zmosaic: note: " << note << "\n";
    }

    // Frames are read and written one at a time and in order, and rendered several at once in
    // between, so that file work and rendering overlap. The frames in flight are owned here,
    // not by the pipeline, which drops what it carries when a stage fails. A frame that fails
    // is reported when its turn to be written comes, so that the first in frame order is named.
    struct Job {
        // A position in input.frames(), not the frame number: with --frames 1001-1100, index 0 is
        // frame 1001.
        size_t index;
        InputMedia::Frame frame;
        FrameRender result;
        std::string failure;  // why it could not be read or rendered
    };
    using JobPtr = Job*;
    // Guards the map alone: the read stage can insert a job while the write stage erases another
    // on a different thread.
    std::mutex inFlightLock;
    std::map<size_t, std::unique_ptr<Job>> inFlight;
    const size_t count = input.frames().size();
    size_t next = 0;
    bool readFailed = false;  // the frames before the one that cannot be read are still written
    // A serial stage runs on one thread at a time, so next and readFailed need no lock.
    const auto read = [&](tbb::flow_control& control) -> JobPtr {
        if (next == count || readFailed) {
            control.stop();
            return nullptr;
        }
        auto job = std::make_unique<Job>(Job{next, {}, {}, {}});
        try {
            job->frame = input.Read(next, depth);
        } catch (const Interruption&) {
            // Passed on as it is, so that an interruption ends the pipeline now and is not stored
            // as this frame's failure.
            throw;
        } catch (const std::runtime_error& failure) {
            job->failure = failure.what();
            readFailed = true;
        }
        // Taken before the move below, which empties job; the object itself stays where it is, so
        // the pointer is good until the write stage erases the entry.
        const JobPtr taken = job.get();
        const std::lock_guard<std::mutex> hold(inFlightLock);
        inFlight.emplace(next++, std::move(job));
        return taken;
    };
    const auto render = [&](JobPtr job) {
        // A lost or unread frame has no world to render, but is still handed on so that the write
        // stage sees it in its turn.
        if (job->frame.lost || !job->failure.empty()) return job;
        const int frame = input.frames()[job->index];
        RenderOptions at = options;
        at.frame = frame;
        {
            const WorkingIn module(Worker::Module);
            job->result = effect.RenderFrame(*job->frame.world, at);
        }
        // The world goes back to input for reuse, so nothing past this point may read
        // job->frame.world.
        input.Recycle(std::move(job->frame.world));
        // Comes before the result is judged: a render that a signal cut short would otherwise be
        // reported as the effect's failure.
        StopIfInterrupted();
        const FrameRender& result = job->result;
        // A result can be ok and still hold no picture of the effect's making, so a missing output
        // and a Smart Render that took none count as failures too.
        if (!result.ok() || !result.output || RenderedNothing(result)) {
            const std::string which =
                input.kind() == MediaKind::Still ? "" : " frame " + std::to_string(frame);
            job->failure = input.PathOf(frame) + which + ": " + DescribeFailure(result);
        }
        return job;
    };
    // The bar counts the frames left to render, without those --skip-existing dropped.
    Progress progress(static_cast<long>(count), !s.quiet && input.kind() != MediaKind::Still);
    // The first frame of a sequence deeper than the depth its first frame chose, which loses
    // the bits past it.
    std::optional<std::pair<int, int>> deeper;
    std::optional<int> clipped;  // the first frame whose values beyond 0 to 1 the depth clipped
    std::string readLoss;        // what reading the first frame that lost anything lost
    // Runs serially and in frame order, so the notes and losses gathered here need no lock, and
    // the first one kept is the first in frame order.
    const auto write = [&](JobPtr job) {
        // Throwing here ends the pipeline after the frames before this one were handled, whatever
        // order they finished rendering in.
        if (!job->failure.empty()) throw std::runtime_error(job->failure);
        // Nothing is written for a frame the video could not give, but it is counted, so that the
        // bar still reaches its total.
        if (job->frame.lost) {
            {
                const std::lock_guard<std::mutex> hold(inFlightLock);
                inFlight.erase(job->index);
            }
            progress.Step();
            return;
        }
        if (job->index == 0) {
            for (const std::string& note : job->frame.like.notes)
                std::cerr << "zmosaic: note: " << note << "\n";
        }
        const int frameDepth = NaturalDepth(job->frame.like.sample);
        // With a first frame of 8 bits and a later one of 16, this keeps that frame's number and
        // 16, and the warning at the end suggests --depth 16. A depth asked for with --depth gives
        // no warning.
        if (!s.depth && !deeper && input.kind() == MediaKind::Sequence && frameDepth > depth)
            deeper = {input.frames()[job->index], frameDepth};
        if (!clipped && job->frame.like.clipped) clipped = input.frames()[job->index];
        if (readLoss.empty()) readLoss = job->frame.like.warning;
        output.Write(input.frames()[job->index], *job->result.output, job->frame.like, job->frame.time);
        // Brought up to date after each written frame, so that a failure or a signal from here on
        // tells what the run leaves behind.
        SetLeftBehind(output.Kept(total));
        {
            // Erasing the entry frees the job with its worlds, so job must not be used afterwards.
            const std::lock_guard<std::mutex> hold(inFlightLock);
            inFlight.erase(job->index);
        }
        progress.Step();
        StopIfInterrupted();
    };
    // The frames run on the host's own threads, which their iteration uses too.
    tbb::task_arena& arena = effect.host().threads().arena();
    const int workers = effect.host().threads().size();
    try {
        // Returns once the pipeline has ended, so the stages can safely capture local variables by
        // reference.
        arena.execute([&] {
            // The first argument caps the frames in flight, and with them the memory: 16 threads
            // still hold 4 frames at once, 2 threads hold 2.
            tbb::parallel_pipeline(
                static_cast<size_t>(std::min(workers, 4)),
                tbb::make_filter<void, JobPtr>(tbb::filter_mode::serial_in_order, read) &
                    tbb::make_filter<JobPtr, JobPtr>(tbb::filter_mode::parallel, render) &
                    tbb::make_filter<JobPtr, void>(tbb::filter_mode::serial_in_order, write));
        });
    } catch (const Interruption&) {
        throw;
    } catch (const std::runtime_error& failure) {
        StopIfInterrupted();  // what a signal broke is reported as the interruption
        // The text is compared so that the message gains a second half just when there are
        // finished frames to tell of.
        if (LeftBehind() == "nothing was written") throw;
        throw std::runtime_error(std::string(failure.what()) + "; " + LeftBehind());
    } catch (...) {
        StopIfInterrupted();
        throw;
    }
    // Ends the bar's line before the messages below, which would otherwise run on behind it.
    progress.Finish();
    // A damaged video gives the frames that decode; the others are said, and make the run a
    // failure unless --keep-going takes them.
    const std::vector<int>& lost = input.lost();
    // Checked before Commit, so a video with no decodable frame is not committed as a result.
    // count is above zero here, since an empty list returned earlier.
    if (lost.size() == count) throw std::runtime_error(s.input + ": no frame of the video could be decoded");
    const OutputLosses losses = output.Commit(!lost.empty() || (input.video() && input.video()->damaged));
    std::string lostLine;
    if (!lost.empty()) {
        std::string ranges;
        size_t shown = 0;
        // Joins neighbouring numbers into runs: 3, 4, 5, 9 becomes "3-5, 9". The list must be in
        // ascending order for this.
        for (size_t i = 0; i < lost.size();) {
            size_t j = i;
            while (j + 1 < lost.size() && lost[j + 1] == lost[j] + 1) ++j;
            // Counts every run but prints the first five, so seven runs end in ", ..." and the
            // line stays short.
            if (shown++ < 5) {
                ranges += (ranges.empty() ? "" : ", ") + std::to_string(lost[i]) +
                          (j > i ? "-" + std::to_string(lost[j]) : "");
            }
            i = j + 1;
        }
        if (shown > 5) ranges += ", ...";
        lostLine = s.input + ": " + std::to_string(lost.size()) + " of " + std::to_string(count) +
                   " frames could not be decoded (" + ranges + "); " + s.output + " holds the other " +
                   std::to_string(count - lost.size());
    }
    // Damaged audio joins the same line as lost frames, and so fails the run in the same way
    // unless --keep-going is given.
    if (!losses.damagedAudio.empty())
        lostLine += (lostLine.empty() ? s.input + ": " : ", and ") + losses.damagedAudio;
    if (!lostLine.empty() && s.keepGoing) std::cerr << "zmosaic: warning: " << lostLine << "\n";
    // Damage the decoder concealed fails nothing, but is said (lost frames say it already).
    if (const long errors = input.decodeErrors(); errors > 0 && lost.empty()) {
        std::cerr << "zmosaic: warning: " << s.input << ": ffmpeg's decoder reported " << errors
                  << (errors == 1 ? " error" : " errors") << " in the video and concealed the damage; "
                  << s.output << " shows the frames as it decoded them\n";
    }
    for (const std::string& warning : losses.warnings) std::cerr << "zmosaic: warning: " << warning << "\n";
    if (deeper) {
        std::cerr << "zmosaic: warning: " << input.PathOf(deeper->first) << " has more than " << depth
                  << " bits per channel, the depth of the sequence's first frame, which every frame is "
                  << "rendered at (--depth " << deeper->second << " keeps them)\n";
    }
    if (!readLoss.empty()) std::cerr << "zmosaic: warning: " << readLoss << "\n";
    if (clipped) {
        std::cerr << "zmosaic: warning: " << input.PathOf(*clipped)
                  << " holds values beyond 0 to 1, which the render at " << depth
                  << " bits per channel clipped (--depth 32 keeps them)\n";
    }
    if (!s.quiet) std::cerr << "wrote " << output.Describe() << "\n";
    // Thrown last, once the output is committed and the warnings are printed, so the run ends as a
    // failure with everything said.
    if (!lostLine.empty() && !s.keepGoing) throw std::runtime_error(lostLine + " (--keep-going takes them)");
}

}  // namespace zm::cli
