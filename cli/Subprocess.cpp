#include "cli/Subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zm::cli {

Subprocess::Subprocess(const std::vector<std::string>& args, Pipe pipe) {
    char errorTemplate[] = "/tmp/zmosaic-stderr-XXXXXX";
    const int errorFd = mkstemp(errorTemplate);
    if (errorFd < 0)
        throw std::runtime_error("cannot make a temporary file: " + std::string(std::strerror(errno)));
    errorPath_ = errorTemplate;

    int fds[2];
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

    std::vector<char*> argv;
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
    close(childEnd);
    close(errorFd);
    if (spawned != 0) {
        close(ourEnd);
        pid_ = -1;
        throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(spawned));
    }
    stream_ = fdopen(ourEnd, fromChild ? "rb" : "wb");
}

Subprocess::~Subprocess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        Finish();
    }
    if (stream_) fclose(stream_);
    unlink(errorPath_.c_str());
}

int Subprocess::Finish() {
    if (stream_) {
        fclose(stream_);
        stream_ = nullptr;
    }
    if (pid_ <= 0) return 0;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Subprocess::LastError() const {
    std::ifstream file(errorPath_);
    std::string line, last;
    while (std::getline(file, line)) {
        if (!line.empty()) last = line;
    }
    return last;
}

std::string RunAndRead(const std::vector<std::string>& args) {
    Subprocess child(args, Subprocess::Pipe::FromChild);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, child.stream())) > 0) output.append(buffer, n);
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
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace zm::cli
