// A one-line progress bar on the error output for sequences and video: frames done of the
// total, frames per second and the time left. It shows only when the error output is a
// terminal and it is not switched off.
#pragma once

#include <chrono>
#include <string>

namespace zm::cli {

class Progress {
public:
    // total 0 when unknown; enabled false draws nothing.
    Progress(long total, bool enabled);
    ~Progress();  // Finish

    void Step();    // one more frame done
    void Finish();  // ends the line

private:
    void Draw();

    long total_;
    long done_ = 0;
    long drawn_ = 0;  // done_ when last drawn
    bool enabled_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace zm::cli
