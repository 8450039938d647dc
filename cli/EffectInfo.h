// What a module tells the host about itself: its registration, About text, version and flags,
// and the parameters it publishes.
#pragma once

#include <string>
#include <vector>

#include "emulator/Host.h"

namespace zm::cli {

struct EffectVersion {
    unsigned packed = 0;
    unsigned version = 0, subVersion = 0, fixLevel = 0, stage = 0, build = 0;
};

struct EffectInfo {
    std::string modulePath;
    Registration registration;
    std::string about;
    EffectVersion version;
    PF_OutFlags outFlags = 0;
    PF_OutFlags2 outFlags2 = 0;
    std::vector<ParamDefinition> params;  // index 1 onwards, as published
};

// Sends About, Global Setup and Params Setup to the host's module; throws std::runtime_error
// naming the command and the host error code when one fails.
EffectInfo ReadEffectInfo(Host& host);

// Names of the set bits of out_flags2, e.g. "SUPPORTS_SMART_RENDER"; a bit without a name
// is given in hexadecimal.
std::vector<std::string> OutFlag2Names(PF_OutFlags2 flags);

const char* StageName(unsigned stage);

}  // namespace zm::cli
