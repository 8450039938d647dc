// Signals while zmosaic runs. SIGINT, SIGTERM and SIGHUP are noted: the host's abort check ends
// the frame being rendered within a row or band, and the run unwinds, removing its temporary
// files on the way out. Where it cannot unwind in time (a library decoding a large picture, a
// file that never ends), a watcher ends the process a second after the signal, removing the
// temporary files itself. Either way zmosaic exits with 128 + the signal's number and one line.
// A crash names who crashed (the module, the picture library or zmosaic), on the error output
// as it was when zmosaic started, and so does a module that ends the process while rendering.
#pragma once

#include <stdexcept>
#include <string>

namespace zm::cli {

struct Interruption : std::runtime_error {
    explicit Interruption(int signal);
    int signal;
};

// Catches the three signals; reports crashes of the module at modulePath, of the picture
// library and of zmosaic, and a module that calls exit().
void CatchSignals(const std::string& modulePath);
// Starts the watcher, which acts on a signal that came before too. Only once the module has
// been tried in a child: a process that forks should have no thread that might hold a lock.
void WatchSignals();
bool Interrupted();
// Throws Interruption when a signal has come.
void StopIfInterrupted();

// What a run that stops now leaves behind, for its last line: "nothing was written" until a
// run says otherwise ("15 of 20 frames were written (out.0001.png to out.0015.png)").
void SetLeftBehind(const std::string& text);
std::string LeftBehind();

// Who is at work on this thread, which a crash names.
enum class Worker { Zmosaic, Module, PictureLibrary };
class WorkingIn {
public:
    explicit WorkingIn(Worker worker);
    ~WorkingIn();
    WorkingIn(const WorkingIn&) = delete;
    WorkingIn& operator=(const WorkingIn&) = delete;

private:
    Worker previous_;
};

// Claims the last word of the run: true for the first caller only, so that the watcher and a
// run that unwinds never both say why zmosaic ended.
bool ClaimLastWord();

}  // namespace zm::cli
