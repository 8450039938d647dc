/*
 * Questions a module through a temporary host and turns its answers into a Description.
 * Registration, About, Global Setup and Params Setup run in that order, and the first refusal
 * throws, so a caller gets a complete Description or none. The definitions the host gathered in
 * Params Setup then become PublishedParam entries, with fixed-point values turned into plain
 * numbers. Each entry keeps a copy of its definition, from which Definitions rebuilds the list.
 */
#include "emulator/Description.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "emulator/Host.h"

namespace zm {

namespace {

constexpr double kFixedOne = 65536.0;
constexpr A_long kEffectKind = 0x65464B54;  // 'eFKT'

// A host accepts a module only when it registers exactly once, as an effect, with names.
void CheckRegistration(const Registration& r) {
    // The result is tested before the count, so a registration that failed is reported by its
    // error code and not by its number of calls.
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

PF_OutData Command(Host& host, PF_Cmd cmd, const char* name, const std::function<void(const char*)>& onStep) {
    // The step is announced before the command is sent, so a caller already knows its name if the
    // command fails or throws.
    if (onStep) onStep(name);
    PF_OutData out{};
    const CommandOutcome outcome = host.Send(cmd, out);
    if (outcome.err != PF_Err_NONE) {
        throw std::runtime_error("its " + std::string(name) + " failed with host error " +
                                 std::to_string(outcome.err));
    }
    // A parameter list the host refused in part is not one it can show.
    if (cmd == PF_Cmd_PARAMS_SETUP && !outcome.leftovers.empty()) {
        std::string why = "its " + std::string(name) + " was refused: ";
        for (size_t i = 0; i < outcome.leftovers.size(); ++i) why += (i ? "; " : "") + outcome.leftovers[i];
        throw std::runtime_error(why);
    }
    return out;
}

ParamKind KindOf(const ParamDefinition& d) {
    // A nameless entry is Other whatever its type, so its default and range stay at zero.
    if (d.name.empty()) return ParamKind::Other;
    switch (d.def.param_type) {
        case PF_Param_POPUP: return ParamKind::Choice;
        case PF_Param_CHECKBOX: return ParamKind::Checkbox;
        case PF_Param_ANGLE: return ParamKind::Angle;
        case PF_Param_FLOAT_SLIDER: return ParamKind::Number;
        case PF_Param_POINT: return ParamKind::Point;
        default: return ParamKind::Other;
    }
}

}  // namespace

std::string FourCC(A_long kind) {
    std::string code;
    // Reads the highest byte first: 0x65464B54 gives 0x65 'e', 0x46 'F', 0x4B 'K', 0x54 'T'.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((kind >> shift) & 0xFF);
        code += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return code;
}

std::vector<PublishedParam> PublishedParams(const std::vector<ParamDefinition>& definitions) {
    std::vector<PublishedParam> params;
    int index = 1;
    for (const ParamDefinition& d : definitions) {
        PublishedParam p;
        // The index advances for Other entries too, groups and nameless ones included, so it stays
        // the host's index; 0 is left to the input layer.
        p.index = index++;
        p.definition = d;
        p.kind = KindOf(d);
        const PF_ParamDef& def = d.def;
        switch (p.kind) {
            case ParamKind::Choice:
                p.choices = ChoiceNames(d);
                // num_choices decides the length, not the names found: with 3 choices and 2 names
                // the third becomes "3", surplus names are dropped, and a count of 0 still leaves
                // one choice.
                p.choices.resize(static_cast<size_t>(std::max<A_long>(def.u.pd.num_choices, 1)));
                for (size_t k = 0; k < p.choices.size(); ++k) {
                    if (p.choices[k].empty()) p.choices[k] = std::to_string(k + 1);
                }
                p.dephault = def.u.pd.dephault;
                break;
            case ParamKind::Checkbox: p.dephault = def.u.bd.dephault ? 1 : 0; break;
            case ParamKind::Angle:
                // Angles are 16.16 fixed point: 2949120 / 65536 is 45 degrees.
                p.dephault = def.u.ad.dephault / kFixedOne;
                p.min = def.u.ad.valid_min / kFixedOne;
                p.max = def.u.ad.valid_max / kFixedOne;
                break;
            case ParamKind::Number:
                p.dephault = def.u.fs_d.dephault;
                p.min = def.u.fs_d.valid_min;
                p.max = def.u.fs_d.valid_max;
                p.sliderMin = def.u.fs_d.slider_min;
                p.sliderMax = def.u.fs_d.slider_max;
                p.precision = def.u.fs_d.precision;
                p.percent = (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
                break;
            case ParamKind::Point:
                p.dephault = def.u.td.x_dephault / kFixedOne;
                p.dephaultY = def.u.td.y_dephault / kFixedOne;
                break;
            case ParamKind::Other: break;
        }
        params.push_back(std::move(p));
    }
    return params;
}

std::vector<ParamDefinition> Description::Definitions() const {
    std::vector<ParamDefinition> definitions;
    for (const PublishedParam& p : params) definitions.push_back(p.definition);
    return definitions;
}

Description Describe(std::shared_ptr<const Module> module, const std::function<void(const char*)>& onStep) {
    // The host must get its module before the next lines move the pointer into d, which leaves the
    // parameter null.
    Host host(module, 1);
    Description d;
    d.module = std::move(module);
    if (onStep) onStep("registration");
    d.registration = host.Register();
    CheckRegistration(d.registration);

    const PF_OutData about = Command(host, PF_Cmd_ABOUT, "About", onStep);
    // strnlen stops at the end of the buffer, so a message that fills return_msg without a
    // terminator is not read past.
    d.about.assign(about.return_msg, strnlen(about.return_msg, sizeof about.return_msg));

    const PF_OutData global = Command(host, PF_Cmd_GLOBAL_SETUP, "Global Setup", onStep);
    const unsigned v = global.my_version;
    // Unpacks version, subversion, fix level, stage and build from bits 19-21, 15-18, 11-14, 9-10
    // and 0-8. For example 589827 is 524288 + 65536 + 3, which gives version 1, subversion 2,
    // build 3 and zero for the rest.
    d.version = {v, (v >> 19) & 0x7, (v >> 15) & 0xF, (v >> 11) & 0xF, (v >> 9) & 0x3, v & 0x1FF};
    d.declared = {global.out_flags, global.out_flags2};

    Command(host, PF_Cmd_PARAMS_SETUP, "Params Setup", onStep);
    // The list is read only after Params Setup has passed, since Command throws if the host
    // refused part of it.
    d.params = PublishedParams(host.params().Snapshot());
    return d;
}

Description Describe(const std::string& modulePath) {
    return Describe(std::make_shared<const Module>(modulePath));
}

}  // namespace zm
