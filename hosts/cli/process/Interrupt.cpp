#include "cli/process/Interrupt.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "cli/process/AtomicOutput.h"
#include "cli/process/Subprocess.h"

namespace zm::cli {

namespace {

volatile std::sig_atomic_t caught = 0;
sem_t signalled;
int errorFd = STDERR_FILENO;  // the error output as zmosaic started, kept from a library's redirection
std::atomic<bool> lastWordTaken{false};

// How long a run may take to unwind after a signal before the watcher ends it.
constexpr auto kGrace = std::chrono::milliseconds(800);

// What a stop leaves behind, written by one thread at a time into the buffer not being shown,
// so that a signal handler may read the shown one at any moment.
std::array<std::array<char, 512>, 2> leftBehind{};
std::atomic<int> shown{0};

const char* SignalWord(int signal) {
    return signal == SIGTERM ? "terminated" : signal == SIGHUP ? "hung up" : "interrupted";
}

// Write-only, as a signal handler may.
void Say(const char* text) {
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = write(errorFd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// It may interrupt any code between a call and its look at errno, which it leaves as it found it.
extern "C" void NoteSignal(int signal) {
    const int saved = errno;
    if (!caught) caught = signal;
    sem_post(&signalled);
    errno = saved;
}

// Waits for a signal; a run that has not ended within the grace after it is ended here.
void Watch() {
    while (sem_wait(&signalled) != 0) {
    }
    std::this_thread::sleep_for(kGrace);
    if (!ClaimLastWord()) return;
    EndAllSubprocesses();
    RemoveOwnTemporaries();
    const int signal = caught;
    Say("zmosaic: ");
    Say(SignalWord(signal));
    Say("; ");
    Say(leftBehind[shown.load()].data());
    Say("\n");
    _exit(128 + signal);
}

thread_local Worker working = Worker::Zmosaic;
std::atomic<int> modulesAtWork{0};
std::string* moduleCrashed = nullptr;  // made before any crash, for the handler only writes

extern "C" void ReportCrash(int signal) {
    Say("zmosaic: ");
    switch (working) {
        case Worker::Module: Say(moduleCrashed->c_str()); break;
        case Worker::PictureLibrary: Say("the picture library (OpenImageIO and the codecs under it)"); break;
        case Worker::Zmosaic: Say("zmosaic itself"); break;
    }
    Say(" crashed (");
    Say(strsignal(signal));
    Say(working == Worker::Module ? ") while rendering; " : "); ");
    Say(leftBehind[shown.load()].data());
    Say("\n");
    _exit(1);
}

// A module that calls exit() while it renders ends zmosaic as a failure, never as done.
extern "C" void ReportModuleExit() {
    if (modulesAtWork.load() == 0 || !ClaimLastWord()) return;
    Say("zmosaic: ");
    Say(moduleCrashed->c_str());
    Say(" ended the process while rendering; ");
    Say(leftBehind[shown.load()].data());
    Say("\n");
    _exit(1);
}

}  // namespace

Interruption::Interruption(int signal)
    : std::runtime_error(std::string(SignalWord(signal)) + "; " + LeftBehind()), signal(signal) {}

void CatchSignals(const std::string& modulePath) {
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0) errorFd = saved;
    moduleCrashed = new std::string("the module " + modulePath);
    SetLeftBehind("nothing was written");
    sem_init(&signalled, 0, 0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = NoteSignal;
        sigaction(signal, &action, nullptr);
    }
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        struct sigaction action {};
        action.sa_handler = ReportCrash;
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
    std::atexit(ReportModuleExit);
}

void WatchSignals() { std::thread(Watch).detach(); }

bool Interrupted() { return caught != 0; }

void StopIfInterrupted() {
    if (caught) throw Interruption(caught);
}

void SetLeftBehind(const std::string& text) {
    static std::atomic_flag writing = ATOMIC_FLAG_INIT;
    while (writing.test_and_set()) std::this_thread::yield();
    const int next = 1 - shown.load();
    const size_t n = std::min(text.size(), leftBehind[next].size() - 1);
    std::memcpy(leftBehind[next].data(), text.data(), n);
    leftBehind[next][n] = '\0';
    shown.store(next);
    writing.clear();
}

std::string LeftBehind() { return leftBehind[shown.load()].data(); }

WorkingIn::WorkingIn(Worker worker) : previous_(working) {
    working = worker;
    if (worker == Worker::Module) ++modulesAtWork;
}

WorkingIn::~WorkingIn() {
    if (working == Worker::Module) --modulesAtWork;
    working = previous_;
}

bool ClaimLastWord() { return !lastWordTaken.exchange(true); }

}  // namespace zm::cli
