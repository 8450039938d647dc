/*
 * Turns a module's parameters into command-line options and then puts what was given into a
 * ParamValues. AddEffectOptions binds the options to an EffectOptions, which parsing fills with
 * plain text. ApplyEffectOptions works through that text later, own flags first, then --set, then
 * --key, whatever their order on the command line; it rewrites percentages of points as pixels and
 * hands other values on as typed. A bad entry throws std::invalid_argument, and this code does not
 * take back the values set before it.
 */
#include "cli/effect/EffectOptions.h"

#include <cctype>
#include <stdexcept>

#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

std::pair<std::string, std::string> SplitAssignment(const std::string& text, const char* option) {
    const size_t equals = text.find('=');
    // The first '=' splits, so a value may hold more of them: "A=b=c" gives "A" and "b=c". An
    // empty name is refused here, an empty value is not.
    if (equals == std::string::npos || equals == 0) {
        throw std::invalid_argument(std::string(option) + " \"" + text + "\": expected Name=value");
    }
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// Returns a reference into params, so the vector must outlive it. The message lists only settable
// parameters, the same ones that FindParam accepts.
const EffectParam& Named(const std::vector<EffectParam>& params, const std::string& name) {
    if (const EffectParam* param = FindParam(params, name)) return *param;
    std::string known;
    for (const EffectParam& p : params) {
        if (Settable(p)) known += (known.empty() ? "" : ", ") + p.definition.name;
    }
    throw std::invalid_argument("unknown parameter \"" + name + "\"; the effect has " + known);
}

// "Grid Rotation=0@1001,90@1100" -> the parameter and its (frame, value) pairs. Values may
// hold commas ("10,20@1" for a point).
struct KeyList {
    std::string name;
    std::vector<std::pair<double, std::string>> keys;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// value@frame, ... read from left to right, each value running to its '@' and each frame a
// decimal number between blanks, followed by a comma or the end.
KeyList ParseKeyList(const std::string& text) {
    const auto [name, list] = SplitAssignment(text, "--key");
    const auto refuse = [&text] {
        return std::invalid_argument("--key \"" + text + "\": expected value@frame, separated by commas");
    };
    KeyList parsed{name, {}};
    size_t at = 0;
    while (at < list.size()) {
        // Looking for the '@' before any comma is what lets values hold commas. In
        // "10,20@1,30,40@5" the first '@' is at 5, so the value is "10,20" and the frame 1; the
        // comma at 7 ends that pair, and the next value starts at 8 as "30,40".
        const size_t sign = list.find('@', at);
        if (sign == std::string::npos || sign == at) throw refuse();
        size_t p = sign + 1;
        while (p < list.size() && IsBlank(list[p])) ++p;
        const size_t start = p;
        if (p < list.size() && list[p] == '-') ++p;
        const size_t digits = p;
        while (p < list.size() && std::isdigit(static_cast<unsigned char>(list[p]))) ++p;
        // A frame needs a digit before any decimal point: "5.25" passes this scan, ".5" and a lone
        // "-" do not.
        if (p == digits) throw refuse();
        if (p < list.size() && list[p] == '.') {
            ++p;
            while (p < list.size() && std::isdigit(static_cast<unsigned char>(list[p]))) ++p;
        }
        const std::string frameText = list.substr(start, p - start);
        while (p < list.size() && IsBlank(list[p])) ++p;
        // At the end p stays put; otherwise p++ steps over the comma, so the next value starts
        // right after it, with any blanks kept as part of it.
        if (p < list.size() && list[p++] != ',') throw refuse();
        double frame = 0;
        if (!ParseNumber(frameText, frame))
            throw std::invalid_argument("--key \"" + text + "\": expected value@frame");
        parsed.keys.emplace_back(frame, list.substr(at, sign - at));
        at = p;
    }
    // Reached by "Name=", whose empty list never enters the loop.
    if (parsed.keys.empty()) throw std::invalid_argument("--key \"" + text + "\": no keyframes given");
    return parsed;
}

// A point as the host takes it, in layer pixels: "50%,25%" is a share of the layer's width
// and height, as the defaults are shown; "320,180" stays as it is, and so does a point that
// is not two numbers, for the host's message to quote it as given.
std::string InLayerPixels(const std::string& text, int width, int height) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return text;
    std::string axes[2] = {Trim(text.substr(0, comma)), Trim(text.substr(comma + 1))};
    const int sizes[2] = {width, height};
    for (int i = 0; i < 2; ++i) {
        const bool percent = !axes[i].empty() && axes[i].back() == '%';
        double value = 0;
        // One axis that is no number returns the whole text untouched, even if the other was
        // already converted.
        if (!ParseNumber(percent ? axes[i].substr(0, axes[i].size() - 1) : axes[i], value)) return text;
        // Each axis is judged alone: in a 1920x1080 layer "50%,25%" gives 960 and 270, while
        // "50%,180" gives 960 and keeps 180.
        if (percent) axes[i] = NumberText(value / 100.0 * sizes[i]);
    }
    return axes[0] + "," + axes[1];
}

}  // namespace

void AddEffectOptions(CLI::App& command, const std::vector<EffectParam>& params, EffectOptions& options) {
    const std::string group = "Effect parameters (as the module publishes them)";
    for (const EffectParam& param : params) {
        if (!Settable(param)) continue;
        const std::string help =
            param.definition.name + ": " + AllowedText(param) + "; default " + DefaultText(param);
        // The callback and the two vectors below refer to options, so options must still exist
        // when command parses. The index is copied, so the callback does not depend on param
        // living that long.
        command
            .add_option_function<std::string>(
                "--" + param.flag,
                [&options, index = param.index](const std::string& value) { options.byFlag[index] = value; },
                help)
            ->group(group)
            ->type_name(param.definition.def.param_type == PF_Param_POINT ? "X,Y" : "VALUE");
    }
    command.add_option("--set", options.sets, "Set a parameter by the host's name: --set \"Cell Size=40\"")
        ->group(group)
        ->type_name("NAME=VALUE");
    command
        .add_option("--key", options.keys,
                    "Keyframes at frame numbers: --key \"Grid Rotation=0@1001,90@1100\"")
        ->group(group)
        ->type_name("NAME=V@F,...");
}

void ApplyEffectOptions(const EffectOptions& options, const std::vector<EffectParam>& params,
                        ParamValues& values, int width, int height) {
    const auto value = [&](const EffectParam& param, const std::string& text) {
        return param.definition.def.param_type == PF_Param_POINT ? InLayerPixels(text, width, height) : text;
    };
    // One value or keyframes for each parameter, so that no value given is dropped for another.
    std::map<int, std::string> given;  // parameter index -> the option that gave it
    const auto once = [&given](const EffectParam& param, const std::string& option, bool keyframes) {
        const auto [at, first] = given.emplace(param.index, option);
        // emplace leaves an earlier entry alone and then reports first as false. A parameter that
        // an earlier --key named may come again in another --key, so its keyframes can be spread
        // over several options.
        if (first || (keyframes && at->second.rfind("--key", 0) == 0)) return;
        throw std::invalid_argument(param.definition.name + " is given twice: by " + at->second + " and by " +
                                    option);
    };
    for (const auto& [index, text] : options.byFlag) {
        // Parameter indices start at 1 and the vector at 0, so index 3 is params[2]. The index was
        // stored by AddEffectOptions, so both functions must be given the same list.
        const EffectParam& param = params.at(index - 1);
        once(param, "--" + param.flag, false);
        try {
            values.Set(param.definition.name, value(param, text));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument("--" + param.flag + ": " + e.what());
        }
    }
    for (const std::string& set : options.sets) {
        const auto [name, text] = SplitAssignment(set, "--set");
        const EffectParam& param = Named(params, name);
        once(param, "--set \"" + set + "\"", false);
        try {
            values.Set(param.definition.name, value(param, text));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument("--set: " + std::string(e.what()));
        }
    }
    for (const std::string& text : options.keys) {
        const KeyList list = ParseKeyList(text);
        const EffectParam& param = Named(params, list.name);
        // Called once for the whole option, not for each keyframe, and before any of its keys is
        // set.
        once(param, "--key \"" + text + "\"", true);
        for (const auto& [frame, text] : list.keys) {
            try {
                // Here text is the keyframe's value from the inner loop, which hides the option's
                // text of the outer one.
                values.SetKey(param.definition.name, frame, value(param, text));
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument("--key: " + std::string(e.what()));
            }
        }
    }
}

}  // namespace zm::cli
