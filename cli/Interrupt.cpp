#include "cli/Interrupt.h"

#include <csignal>
#include <stdexcept>

namespace zm::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteInterrupt(int) { interrupted = 1; }

}  // namespace

void CatchInterrupts() {
    std::signal(SIGINT, NoteInterrupt);
    std::signal(SIGTERM, NoteInterrupt);
}

void StopIfInterrupted() {
    if (interrupted) throw std::runtime_error("interrupted; nothing was written");
}

}  // namespace zm::cli
