#include "cli/EffectInfo.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zm::cli {

namespace {

PF_OutData Command(Host& host, PF_Cmd cmd, const char* name) {
    PF_OutData out{};
    const CommandOutcome outcome = host.Send(cmd, out);
    if (outcome.err != PF_Err_NONE) {
        throw std::runtime_error(std::string(name) + " failed with host error " +
                                 std::to_string(outcome.err));
    }
    return out;
}

}  // namespace

EffectInfo ReadEffectInfo(Host& host) {
    EffectInfo info;
    info.modulePath = host.module().path();
    info.registration = host.Register();

    const PF_OutData about = Command(host, PF_Cmd_ABOUT, "About");
    info.about.assign(about.return_msg, strnlen(about.return_msg, sizeof about.return_msg));

    const PF_OutData global = Command(host, PF_Cmd_GLOBAL_SETUP, "Global Setup");
    const unsigned v = global.my_version;
    info.version = {v, (v >> 19) & 0x7, (v >> 15) & 0xF, (v >> 11) & 0xF, (v >> 9) & 0x3, v & 0x1FF};
    info.outFlags = global.out_flags;
    info.outFlags2 = global.out_flags2;

    host.params().Clear();
    Command(host, PF_Cmd_PARAMS_SETUP, "Params Setup");
    info.params = host.params().Snapshot();
    return info;
}

std::vector<std::string> OutFlag2Names(PF_OutFlags2 flags) {
    static constexpr struct {
        PF_OutFlags2 bit;
        const char* name;
    } kNames[] = {
        {PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG, "PARAM_GROUP_START_COLLAPSED_FLAG"},
        {PF_OutFlag2_SUPPORTS_SMART_RENDER, "SUPPORTS_SMART_RENDER"},
        {PF_OutFlag2_FLOAT_COLOR_AWARE, "FLOAT_COLOR_AWARE"},
        {PF_OutFlag2_SUPPORTS_THREADED_RENDERING, "SUPPORTS_THREADED_RENDERING"},
    };
    std::vector<std::string> names;
    for (const auto& [bit, name] : kNames) {
        if (flags & bit) {
            names.emplace_back(name);
            flags &= ~bit;
        }
    }
    for (int b = 0; b < 32; ++b) {
        const unsigned bit = 1u << b;
        if (static_cast<unsigned>(flags) & bit) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%X", bit);
            names.emplace_back(hex);
        }
    }
    return names;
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
