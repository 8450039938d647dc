#include "cli/effect/EffectInfo.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zm::cli {

namespace {

PF_OutData Command(Host& host, PF_Cmd cmd, const char* name, const std::function<void(const char*)>& onStep) {
    if (onStep) onStep(name);
    PF_OutData out{};
    const CommandOutcome outcome = host.Send(cmd, out);
    if (outcome.err != PF_Err_NONE) {
        throw std::runtime_error("its " + std::string(name) + " failed with host error " +
                                 std::to_string(outcome.err));
    }
    return out;
}

constexpr A_long kEffectKind = 0x65464B54;  // 'eFKT'

// A host accepts a module only when it registers exactly once, as an effect, with names.
void CheckRegistration(const Registration& r) {
    if (r.result != PF_Err_NONE) {
        throw std::runtime_error("its registration returned host error " + std::to_string(r.result));
    }
    if (r.calls != 1) {
        throw std::runtime_error("it registered " + std::to_string(r.calls) +
                                 " times; a host takes exactly one");
    }
    if (r.name.empty() || r.matchName.empty() || r.entryPointName.empty()) {
        throw std::runtime_error("it registered without a name, match name or entry point");
    }
    if (r.kind != kEffectKind) {
        throw std::runtime_error("it registered as kind '" + FourCC(r.kind) + "', not as an effect ('eFKT')");
    }
}

}  // namespace

std::string FourCC(A_long kind) {
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((kind >> shift) & 0xFF);
        code += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return code;
}

EffectInfo ReadEffectInfo(Host& host, const std::function<void(const char*)>& onStep) try {
    EffectInfo info;
    info.modulePath = host.module().path();
    if (onStep) onStep("registration");
    info.registration = host.Register();
    CheckRegistration(info.registration);

    const PF_OutData about = Command(host, PF_Cmd_ABOUT, "About", onStep);
    info.about.assign(about.return_msg, strnlen(about.return_msg, sizeof about.return_msg));

    const PF_OutData global = Command(host, PF_Cmd_GLOBAL_SETUP, "Global Setup", onStep);
    const unsigned v = global.my_version;
    info.version = {v, (v >> 19) & 0x7, (v >> 15) & 0xF, (v >> 11) & 0xF, (v >> 9) & 0x3, v & 0x1FF};
    info.outFlags = global.out_flags;
    info.outFlags2 = global.out_flags2;

    host.params().Clear();
    Command(host, PF_Cmd_PARAMS_SETUP, "Params Setup", onStep);
    info.params = host.params().Snapshot();
    return info;
} catch (const std::runtime_error& e) {
    throw std::runtime_error(host.module().path() + ": the module is refused: " + e.what());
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
            Host host(modulePath, 1);
            ReadEffectInfo(host, step);
        } catch (...) {
        }
        _exit(0);  // refusals are for the parent to find and word
    }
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
