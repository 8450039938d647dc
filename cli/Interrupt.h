// Ctrl-C and termination while rendering: the signal is noted, the host's abort check ends
// the frame being rendered within a row or band, and the render unwinds, removing its
// temporary files on the way out. zmosaic then exits with 128 + the signal's number.
#pragma once

#include <stdexcept>
#include <string>

namespace zm::cli {

struct Interruption : std::runtime_error {
    explicit Interruption(int signal);
    int signal;
};

void CatchInterrupts();
// A crash while rendering (most likely in the module, which the host cannot trust) ends
// zmosaic with one line naming the module and exit status 1. Temporary files stay, plainly
// named, for the next run to remove.
void ReportCrashes(const std::string& modulePath);
bool Interrupted();
// Throws Interruption when a signal has come.
void StopIfInterrupted();

}  // namespace zm::cli
