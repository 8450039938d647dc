// A program run with its standard input or output on a pipe to us, and its error output kept
// for the message when it fails.
#pragma once

#include <sys/uio.h>

#include <functional>
#include <string>
#include <vector>

namespace zm::cli {

class Subprocess {
public:
    enum class Pipe { FromChild, ToChild };

    // Runs args[0], found on PATH; throws std::runtime_error when it cannot be started. The
    // pipe is widened to a megabyte where the system allows, so that frames cross it in a few
    // large steps rather than many small ones. FromChild: the program reads its standard input
    // from the file input, a descriptor of ours, when one is given, from ours otherwise.
    Subprocess(const std::vector<std::string>& args, Pipe pipe, int input = -1);
    ~Subprocess();  // closes the pipe and waits; kills the program when Finish was not called
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // FromChild: fills the parts in order until all are full or the program's output ends;
    // returns the bytes read. Throws std::runtime_error when the pipe cannot be read.
    size_t Read(const std::vector<iovec>& parts);
    // ToChild: writes every byte of the parts in order; false when the program stopped
    // reading or the pipe cannot be written.
    bool Write(const std::vector<iovec>& parts);
    // Closes the pipe and waits; returns the exit status (128 + signal when killed).
    int Finish();
    // The last line the program wrote to its error output that says what went wrong: ffmpeg
    // ends a failure with summaries that leave the cause out ("Error initializing output stream
    // 0:0 -- "), after the line that gives it. The last line when every line is a summary.
    std::string LastError() const;
    // The lines the program has written to its error output so far.
    std::vector<std::string> ErrorLines() const;

    // Kills the program at once and removes its error file; for a process about to end.
    void Kill() const noexcept;

private:
    int pid_ = -1;
    int fd_ = -1;  // our end of the pipe
    std::string errorPath_;
};

// Kills every program still running, for a process that ends at once rather than unwinds.
void EndAllSubprocesses() noexcept;

// Runs a program to its end, reading the file input when one is given, and returns what it
// printed; throws std::runtime_error with its error output when it fails or cannot be started.
std::string RunAndRead(const std::vector<std::string>& args, int input = -1);

// Whether a program of this name is on PATH.
bool OnPath(const std::string& program);

// Calls take(line) for each line a program writes, without its end, as it comes; returns the
// program's exit status.
int EachLine(Subprocess& program, const std::function<void(const std::string&)>& take);

// A name ffmpeg reads as a plain file, never as a protocol ("concat:", "12:30:00.mp4").
std::string FileUrl(const std::string& path);

// text with every from replaced by to: ffmpeg's messages name the files as they were passed.
std::string Renamed(std::string text, const std::string& from, const std::string& to);

}  // namespace zm::cli
