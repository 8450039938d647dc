#include "cli/Interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace zm::cli {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void NoteInterrupt(int signal) { caught = signal; }

// The crash messages, made before any crash, for the handler may only write them out.
struct CrashMessage {
    int signal;
    std::string text;
};
std::vector<CrashMessage>* crashMessages = nullptr;

extern "C" void ReportCrash(int signal) {
    for (const CrashMessage& message : *crashMessages) {
        if (message.signal == signal && write(STDERR_FILENO, message.text.data(), message.text.size()) < 0)
            break;
    }
    _exit(1);
}

}  // namespace

Interruption::Interruption(int signal)
    : std::runtime_error(signal == SIGTERM ? "terminated; nothing was written"
                                           : "interrupted; nothing was written"),
      signal(signal) {}

void CatchInterrupts() {
    std::signal(SIGINT, NoteInterrupt);
    std::signal(SIGTERM, NoteInterrupt);
}

void ReportCrashes(const std::string& modulePath) {
    crashMessages = new std::vector<CrashMessage>;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        crashMessages->push_back({signal, "zmosaic: crashed (" + std::string(strsignal(signal)) +
                                              ") while rendering with the module " + modulePath +
                                              "; nothing was written\n"});
        struct sigaction action {};
        action.sa_handler = ReportCrash;
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

bool Interrupted() { return caught != 0; }

void StopIfInterrupted() {
    if (caught) throw Interruption(caught);
}

}  // namespace zm::cli
