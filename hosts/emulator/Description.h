// What a module tells the host about itself, asked once per process: its registration, About,
// the version and flags of Global Setup and the parameters of Params Setup, each checked as
// the host checks it. Every tool renders from this one description (emulator/Render.h's
// Effect) and makes its own host's controls from its parameters, so that the module is loaded
// once and each command is sent once.
//
//   const zm::Description d = zm::Describe(modulePath);  // throws std::runtime_error
//   for (const zm::PublishedParam& p : d.params) ...      // names, kinds, ranges, defaults
//   zm::Effect effect(d, width, height);                  // renders without asking again
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "emulator/Depth.h"
#include "emulator/Module.h"
#include "emulator/ParamList.h"

namespace zm {

// What a tool sets a parameter as.
enum class ParamKind {
    Choice,    // a popup
    Checkbox,  // on or off
    Angle,     // degrees
    Number,    // a float slider
    Point,     // x and y in layer pixels
    Other,     // nothing a tool sets: a group's start or end, a layer, a nameless entry
};

// One parameter as the module published it, in the terms every tool maps from.
struct PublishedParam {
    int index = 0;  // host index: 1 for the first published parameter
    ParamDefinition definition;
    ParamKind kind = ParamKind::Other;
    // Choice: num_choices names in order, one published without a name by its number.
    std::vector<std::string> choices;
    // Choice: the 1-based choice; Checkbox: 0 or 1; Angle: degrees; Number: the value; Point:
    // x in per cent of the layer's width, dephaultY y in per cent of its height.
    double dephault = 0, dephaultY = 0;
    // Number and Angle: the valid range (an Angle's is empty when any angle is valid); Number:
    // the slider's range, the decimals shown and whether it is shown in per cent.
    double min = 0, max = 0, sliderMin = 0, sliderMax = 0;
    int precision = 0;
    bool percent = false;

    const std::string& name() const { return definition.name; }
};

// The parameters of definitions published in this order.
std::vector<PublishedParam> PublishedParams(const std::vector<ParamDefinition>& definitions);

// Global Setup's my_version taken apart.
struct EffectVersion {
    unsigned packed = 0;
    unsigned version = 0, subVersion = 0, fixLevel = 0, stage = 0, build = 0;
};

struct Description {
    std::shared_ptr<const Module> module;
    Registration registration;
    std::string about;
    EffectVersion version;
    DeclaredFlags declared;
    std::vector<PublishedParam> params;

    // The definitions as Params Setup added them, for the values of an instance.
    std::vector<ParamDefinition> Definitions() const;
};

// Registers the module and sends it About, Global Setup and Params Setup, telling onStep the
// name of each step before it ("registration", "About", ...). Throws std::runtime_error with
// why a host refuses the module: a registration that is not exactly one call with names and
// the effect kind, a command that fails (its name and host error code), a Params Setup that
// leaves its list unfinished.
Description Describe(std::shared_ptr<const Module> module,
                     const std::function<void(const char*)>& onStep = {});
// The same for the module at modulePath (or linked under that name); a module that cannot be
// loaded throws as Module does.
Description Describe(const std::string& modulePath);

// 'eFKT' for the kind 0x65464B54; bytes that are not printable shown as '?'.
std::string FourCC(A_long kind);

}  // namespace zm
