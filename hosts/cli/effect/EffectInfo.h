// What a module tells the host about itself: its registration, About text, version and flags,
// and the parameters it publishes.
#pragma once

#include <functional>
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

// Registers the host's module and sends it About, Global Setup and Params Setup, telling
// onStep the name of each step before it; throws std::runtime_error naming the module and
// why it is refused: a registration that is not exactly one call with names and the effect
// kind, or a command that fails (its name and host error code).
EffectInfo ReadEffectInfo(Host& host, const std::function<void(const char*)>& onStep = {});

// Reads the module's information in a child process first, as a host guards itself against
// modules it cannot trust; throws std::runtime_error naming the module, the signal and the
// step when the module crashes there.
void CheckModuleInChild(const std::string& modulePath);

// 'eFKT' for the kind 0x65464B54; bytes that are not printable shown as '?'.
std::string FourCC(A_long kind);

// Names of the set bits of out_flags, e.g. "DEEP_COLOR_AWARE"; a bit without a name as hex.
std::vector<std::string> OutFlagNames(PF_OutFlags flags);
// Names of the set bits of out_flags2, e.g. "SUPPORTS_SMART_RENDER"; a bit without a name
// is given in hexadecimal.
std::vector<std::string> OutFlag2Names(PF_OutFlags2 flags);

const char* StageName(unsigned stage);

// "1.0.0".
std::string VersionText(const EffectVersion& version);

// "0x2A".
std::string HexText(unsigned value);

}  // namespace zm::cli
