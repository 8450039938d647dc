// A program run with its standard input or output on a pipe to us, and its error output kept
// for the message when it fails.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zm::cli {

class Subprocess {
public:
    enum class Pipe { FromChild, ToChild };

    // Runs args[0], found on PATH; throws std::runtime_error when it cannot be started.
    Subprocess(const std::vector<std::string>& args, Pipe pipe);
    ~Subprocess();  // closes the pipe and waits; kills the program when Finish was not called
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    FILE* stream() { return stream_; }
    // Closes the pipe and waits; returns the exit status (128 + signal when killed).
    int Finish();
    // The last line the program wrote to its error output.
    std::string LastError() const;

private:
    int pid_ = -1;
    FILE* stream_ = nullptr;
    std::string errorPath_;
};

// Runs a program to its end and returns what it printed; throws std::runtime_error with its
// error output when it fails or cannot be started.
std::string RunAndRead(const std::vector<std::string>& args);

// Whether a program of this name is on PATH.
bool OnPath(const std::string& program);

}  // namespace zm::cli
