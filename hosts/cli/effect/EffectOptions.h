// The effect's parameters on the command line: one option per parameter the module
// publishes, named after it (--cell-size for "Cell Size"), plus --set "Name=value" with the
// host's own names and --key "Name=value@frame,value@frame" for keyframes.
#pragma once

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <vector>

#include "cli/effect/EffectParams.h"
#include "emulator/ParamValues.h"

namespace zm::cli {

struct EffectOptions {
    std::map<int, std::string> byFlag;  // parameter index -> value given with its own option
    std::vector<std::string> sets;      // "Name=value"
    std::vector<std::string> keys;      // "Name=value@frame,value@frame"
};

// Adds the options to command, each with its default and range or choices in its help text.
void AddEffectOptions(CLI::App& command, const std::vector<EffectParam>& params, EffectOptions& options);

// Sets the values and keyframes given, points in percent ("50%,50%") of a layer of width x
// height; throws std::invalid_argument naming the parameter, the value and its range or
// choices, or the two options that gave one parameter a value (or a value and keyframes).
void ApplyEffectOptions(const EffectOptions& options, const std::vector<EffectParam>& params,
                        ParamValues& values, int width, int height);

}  // namespace zm::cli
