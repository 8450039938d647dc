/*
 * Runs other programs with one pipe to or from them, their error output going to a temporary file
 * that LastError and ErrorLines read. The constructor spawns the program and enters it in a locked
 * set; Read or Write then moves the data, and Finish closes our end of the pipe before it waits.
 * The destructor ends a program that was not finished and removes its error file, so messages must
 * be fetched while the object lives. EndAllSubprocesses kills whatever is in the set when no
 * destructor will run.
 */
#include "cli/process/Subprocess.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zm::cli {

namespace {

// Moves the bytes of parts through transfer (readv or writev) until all have gone or
// transfer returns 0; returns the bytes moved, or -1 when transfer failed.
template <class Transfer>
ssize_t TransferAll(std::vector<iovec> parts, Transfer transfer) {
    size_t done = 0, first = 0;
    while (first < parts.size()) {
        // The system refuses a call with more than IOV_MAX parts, so longer lists go in several
        // calls.
        const int count = static_cast<int>(std::min<size_t>(parts.size() - first, IOV_MAX));
        const ssize_t n = transfer(parts.data() + first, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
        // A call may stop inside a part: with parts of 100 and 50 bytes and n = 120, the first is
        // used up and the second moves on by 20, leaving 30 for the next call.
        for (size_t left = static_cast<size_t>(n); left > 0 && first < parts.size();) {
            iovec& part = parts[first];
            const size_t step = std::min(left, part.iov_len);
            part.iov_base = static_cast<char*>(part.iov_base) + step;
            part.iov_len -= step;
            left -= step;
            if (part.iov_len == 0) ++first;
        }
        while (first < parts.size() && parts[first].iov_len == 0) ++first;
    }
    return static_cast<ssize_t>(done);
}

// The programs running, with their error files, for a process that ends at once.
std::mutex runningLock;
// Never freed, so no static destructor can take it away while another thread still walks it at
// exit.
std::set<Subprocess*>& Running() {
    static auto* running = new std::set<Subprocess*>;
    return *running;
}

}  // namespace

void EndAllSubprocesses() noexcept {
    // A destructor must take this lock to leave the set, so the objects walked here stay alive
    // meanwhile.
    const std::lock_guard<std::mutex> hold(runningLock);
    for (const Subprocess* program : Running()) program->Kill();
}

void Subprocess::Kill() const noexcept {
    // A pid of 0 or -1 would signal a whole group or every process we may signal, not one program.
    if (pid_ > 0) kill(pid_, SIGKILL);
    unlink(errorPath_.c_str());
}

Subprocess::Subprocess(const std::vector<std::string>& args, Pipe pipe, int input) {
    char errorTemplate[] = "/tmp/zmosaic-stderr-XXXXXX";
    const int errorFd = mkstemp(errorTemplate);
    if (errorFd < 0)
        throw std::runtime_error("cannot make a temporary file: " + std::string(std::strerror(errno)));
    errorPath_ = errorTemplate;

    int fds[2];
    // Both ends close in the child on exec, and only the copies made by dup2 stay open. Otherwise
    // a program reading the pipe would hold its write end too and never see the end of its input.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        close(errorFd);
        throw std::runtime_error("cannot make a pipe: " + std::string(std::strerror(errno)));
    }
    const bool fromChild = pipe == Pipe::FromChild;
    const int childEnd = fromChild ? fds[1] : fds[0];
    const int ourEnd = fromChild ? fds[0] : fds[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, fromChild ? STDOUT_FILENO : STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    if (!fromChild) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Input is used only when the program writes to the pipe; a negative one leaves it the
    // standard input it inherits.
    if (fromChild && input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);

    std::vector<char*> argv;
    // These pointers borrow the strings of args, which must stay unchanged until the spawn
    // returns.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // In a process group of its own, so that Ctrl-C reaches zmosaic alone, which then ends
    // the program itself once it has stopped feeding it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // While a copy of the write end stayed open here, Read would wait for ever instead of seeing
    // the end.
    close(childEnd);
    close(errorFd);
    // posix_spawnp returns the error number, so the message uses that value and not errno.
    if (spawned != 0) {
        close(ourEnd);
        pid_ = -1;
        throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(spawned));
    }
    fd_ = ourEnd;
    fcntl(fd_, F_SETPIPE_SZ, 1 << 20);  // the default size where the system refuses
    // Entered last: a constructor that throws runs no destructor, and would leave a dangling
    // pointer in the set.
    const std::lock_guard<std::mutex> hold(runningLock);
    Running().insert(this);
}

Subprocess::~Subprocess() {
    {
        const std::lock_guard<std::mutex> hold(runningLock);
        Running().erase(this);
    }
    // Still positive only when Finish has not run; the program is then asked to stop and reaped,
    // so no zombie stays.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        Finish();
    }
    if (fd_ >= 0) close(fd_);
    unlink(errorPath_.c_str());
}

// Blocks until all parts are full or the program closes its end, so a count below the room given
// means the end, and 0 that nothing was left.
size_t Subprocess::Read(const std::vector<iovec>& parts) {
    const ssize_t n =
        TransferAll(parts, [fd = fd_](const iovec* p, int count) { return readv(fd, p, count); });
    if (n < 0) throw std::runtime_error("cannot read from a pipe: " + std::string(std::strerror(errno)));
    return static_cast<size_t>(n);
}

// A failed or short write gives false rather than an exception. TransferAll advances its own copy
// of the parts, so the caller's list is unchanged.
bool Subprocess::Write(const std::vector<iovec>& parts) {
    size_t total = 0;
    for (const iovec& part : parts) total += part.iov_len;
    const ssize_t n =
        TransferAll(parts, [fd = fd_](const iovec* p, int count) { return writev(fd, p, count); });
    return n >= 0 && static_cast<size_t>(n) == total;
}

// Closing comes first: a program reading to the end of its input would otherwise never exit, and
// one blocked on a full pipe would never wake. The status is given once, and later calls return 0.
int Subprocess::Finish() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (pid_ <= 0) return 0;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The system may give a reaped pid to another process, so it must not be signalled again.
    pid_ = -1;
    // A program killed by signal 9 gives 137, as in a shell.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Picks the last line that is neither blank nor a summary; when there are only summaries, the last
// of those is better than nothing.
std::string Subprocess::LastError() const {
    std::ifstream file(errorPath_);
    std::string line, last, cause;
    while (std::getline(file, line)) {
        const size_t end = line.find_last_not_of(' ');
        if (end == std::string::npos) continue;
        last = line;
        // ffmpeg's summaries: one ending where the cause would follow, others guessing at it,
        // and the count of a line it does not repeat.
        const bool summary = (end >= 1 && line.compare(end - 1, 2, "--") == 0) ||
                             line.find("incorrect codec parameters") != std::string::npos ||
                             line.find("maybe incorrect parameters") != std::string::npos ||
                             line.find("Last message repeated") != std::string::npos;
        if (!summary) cause = line;
    }
    std::string error = cause.empty() ? last : cause;
    // "[mxf @ 0x5640857d8a40] Unsupported ..." names the part of ffmpeg, not where it sits.
    const size_t at = error.find(" @ 0x"), close = error.find("] ");
    // The address must lie inside the first bracket. In the example " @ 0x" is found at 4, so the
    // 3 characters from 1 give "mxf", and the result is "mxf: Unsupported ...".
    if (!error.empty() && error[0] == '[' && at != std::string::npos && at < close &&
        close != std::string::npos)
        error = error.substr(1, at - 1) + ": " + error.substr(close + 2);
    return error;
}

std::vector<std::string> Subprocess::ErrorLines() const {
    std::ifstream file(errorPath_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

std::string RunAndRead(const std::vector<std::string>& args, int input) {
    Subprocess child(args, Subprocess::Pipe::FromChild, input);
    std::string output;
    char buffer[4096];
    // The output is drained before Finish, which would close the pipe on a program still writing.
    for (size_t n; (n = child.Read({{buffer, sizeof buffer}})) > 0;) output.append(buffer, n);
    const int status = child.Finish();
    if (status != 0) {
        const std::string error = child.LastError();
        throw std::runtime_error(args[0] + " failed" + (error.empty() ? "" : ": " + error));
    }
    return output;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry in PATH means the current folder.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

// A line split between two reads is joined: "ab\ncd" followed by "e\n" gives "ab" and "cde". Since
// Read fills the whole buffer, take gets its lines once 65536 bytes have come or the program
// closes its output, not as each is printed.
int EachLine(Subprocess& program, const std::function<void(const std::string&)>& take) {
    std::string line;
    char buffer[1 << 16];
    for (size_t n; (n = program.Read({{buffer, sizeof buffer}})) > 0;) {
        for (size_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            take(line);
            line.clear();
        }
    }
    // The last line may lack its newline.
    if (!line.empty()) take(line);
    return program.Finish();
}

// With the prefix, ffmpeg does not take a name such as "a:b.png" for a protocol, or one that
// starts with a dash for an option.
std::string FileUrl(const std::string& path) { return "file:" + path; }

// The search goes on after the inserted text, so replacing "a" with "aa" ends. An empty from would
// match everywhere and must not be passed.
std::string Renamed(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace zm::cli
