/*
 * Loads an effect module, has it describe itself, and turns its flags, stage and version into
 * text. CheckModuleInChild runs the same DescribeModule in a forked child that writes each step's
 * name into a pipe; the parent reads the pipe to its end, waits for the child, and throws only if
 * a signal ended it. It is a trial run that hands back nothing of the description, so a caller
 * still needs DescribeModule to get one.
 */
#include "cli/effect/EffectInfo.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zm::cli {

Description DescribeModule(const std::string& modulePath, const std::function<void(const char*)>& onStep) {
    // Loading stands outside the try, so its errors pass through unchanged; only a runtime_error
    // from Describe gets the path and the refusal put before it.
    auto module = std::make_shared<const Module>(modulePath);
    try {
        return Describe(std::move(module), onStep);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(modulePath + ": the module is refused: " + e.what());
    }
}

void CheckModuleInChild(const std::string& modulePath) {
    int fds[2];
    if (pipe(fds) != 0) return;  // no guard, but the module still runs
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (child == 0) {
        close(fds[0]);
        // A crash must end the child by its signal, whatever handler (a sanitizer's) is set.
        for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(signal, SIG_DFL);
        const auto step = [fd = fds[1]](const char* name) {
            const std::string line = std::string(name) + "\n";
            if (write(fd, line.data(), line.size()) < 0) _exit(0);
        };
        try {
            DescribeModule(modulePath, step);
        } catch (...) {
        }
        // _exit leaves without running exit handlers or flushing the stdio buffers that fork
        // copied from the parent, which would otherwise take effect twice.
        _exit(0);  // refusals are for the parent to find and word
    }
    // The parent has to drop its own write end: read returns 0 only once no write end is open, so
    // the loop below would otherwise never finish.
    close(fds[1]);
    std::string steps;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) steps.append(buffer, static_cast<size_t>(n));
        if (n < 0 && errno != EINTR) break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFSIGNALED(status)) return;
    // Each step ends in a newline, so "a\nb\n" is cut to "a\nb", and the text after the last
    // newline left is "b". With a single step rfind finds none, and npos + 1 wraps to 0, which
    // keeps the whole.
    std::string last = steps.empty() ? "loading" : steps.substr(0, steps.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    throw std::runtime_error(modulePath + ": the module crashed (" + strsignal(WTERMSIG(status)) +
                             ") in its " + last + "; it is refused");
}

namespace {

struct NamedBit {
    A_long bit;
    const char* name;
};

// The names of the set bits that the table names, then the others in hex.
template <size_t N>
std::vector<std::string> BitNames(A_long flags, const NamedBit (&table)[N]) {
    std::vector<std::string> names;
    for (const auto& [bit, name] : table) {
        if (flags & bit) {
            names.emplace_back(name);
            // Clearing the bit keeps it out of the hex pass below.
            flags &= ~bit;
        }
    }
    for (int b = 0; b < 32; ++b) {
        const unsigned bit = 1u << b;
        if (static_cast<unsigned>(flags) & bit) names.push_back(HexText(bit));
    }
    return names;
}

}  // namespace

std::vector<std::string> OutFlagNames(PF_OutFlags flags) {
    static constexpr NamedBit kNames[] = {{PF_OutFlag_DEEP_COLOR_AWARE, "DEEP_COLOR_AWARE"}};
    return BitNames(flags, kNames);
}

std::vector<std::string> OutFlag2Names(PF_OutFlags2 flags) {
    static constexpr NamedBit kNames[] = {
        {PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG, "PARAM_GROUP_START_COLLAPSED_FLAG"},
        {PF_OutFlag2_SUPPORTS_SMART_RENDER, "SUPPORTS_SMART_RENDER"},
        {PF_OutFlag2_FLOAT_COLOR_AWARE, "FLOAT_COLOR_AWARE"},
        {PF_OutFlag2_SUPPORTS_THREADED_RENDERING, "SUPPORTS_THREADED_RENDERING"},
    };
    return BitNames(flags, kNames);
}

std::string HexText(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

const char* StageName(unsigned stage) {
    switch (stage) {
        case PF_Stage_DEVELOP: return "develop";
        case PF_Stage_ALPHA: return "alpha";
        case PF_Stage_BETA: return "beta";
        default: return "release";
    }
}

}  // namespace zm::cli

namespace zm::cli {

std::string VersionText(const EffectVersion& v) {
    return std::to_string(v.version) + "." + std::to_string(v.subVersion) + "." + std::to_string(v.fixLevel);
}

}  // namespace zm::cli
