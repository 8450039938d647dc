// What a module tells the host about itself, as zmosaic asks and shows it: its description,
// read in a child first to survive a module that crashes, and its flags and version in words.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "emulator/Description.h"

namespace zm::cli {

// Loads the module and describes it (Describe), telling onStep the name of each step before
// it; throws std::runtime_error naming the module and why it cannot be loaded or is refused.
Description DescribeModule(const std::string& modulePath,
                           const std::function<void(const char*)>& onStep = {});

// Reads the module's information in a child process first, as a host guards itself against
// modules it cannot trust; throws std::runtime_error naming the module, the signal and the
// step when the module crashes there.
void CheckModuleInChild(const std::string& modulePath);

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
