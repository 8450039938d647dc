/*
 * Counts finished frames and redraws one line, at most every 100 ms until the last frame, with
 * speed and time left taken from the average since construction. The counters have no lock, so
 * calls must come one at a time.
 */
#include "cli/commands/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace zm::cli {

Progress::Progress(long total, bool enabled)
    : total_(total), enabled_(enabled && isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { Finish(); }

void Progress::Finish() {
    if (enabled_ && done_ > 0) {
        if (drawn_ != done_) Draw();
        std::fputc('\n', stderr);
    }
    // Makes a second call, such as the destructor's after an explicit Finish, do nothing.
    enabled_ = false;
}

void Progress::Step() {
    ++done_;
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < std::chrono::milliseconds(100) && done_ != total_) return;
    lastDraw_ = now;
    Draw();
}

void Progress::Draw() {
    drawn_ = done_;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double fps = seconds > 0 ? done_ / seconds : 0.0;
    constexpr int kWidth = 30;
    if (total_ > 0) {
        const int filled = static_cast<int>(kWidth * done_ / total_);
        // With 30 of 120 frames done in 10 s, fps is 3 and the 90 left take 30 s, shown as 0:30.
        const long left = fps > 0 ? static_cast<long>((total_ - done_) / fps + 0.5) : 0;
        std::fprintf(stderr, "\r[%.*s%*s] %ld/%ld frames  %.1f fps  %ld:%02ld left ", filled,
                     "##############################", kWidth - filled, "", done_, total_, fps, left / 60,
                     left % 60);
    } else {
        std::fprintf(stderr, "\r%ld frames  %.1f fps ", done_, fps);
    }
    std::fflush(stderr);
}

}  // namespace zm::cli
