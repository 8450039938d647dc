// The values of an effect instance's parameters, as the host keeps them: a value for every
// frame or keyframes at frame numbers, each checked against the parameter's range or choices,
// and the definition checkout_param hands out at any time.
#pragma once

#include <string>
#include <vector>

#include "AE_Effect.h"
#include "emulator/Downsample.h"
#include "emulator/ParamList.h"

namespace zm {

// One parameter value in the user's terms. Popups: x is the 1-based choice. Checkboxes: x is
// 0 or 1. Angles: x in degrees. Float sliders: x. Points: x and y in layer pixels at full
// resolution.
struct ParamValue {
    double x = 0;
    double y = 0;
};

class ParamValues {
public:
    // Every parameter Params Setup added, at its default; point defaults are percentages of
    // the layer, here layerWidth x layerHeight.
    ParamValues(std::vector<ParamDefinition> defs, A_long layerWidth, A_long layerHeight);

    // The names of the parameters that take a value (group starts and ends excluded), in order.
    std::vector<std::string> Names() const;
    // The parameter's index in the effect's parameter array, where the input layer is 0.
    // Throws std::invalid_argument naming it, with the known names, when there is none.
    PF_ParamIndex IndexOf(const std::string& name) const;

    // Set the value for every frame and drop the parameter's keyframes. Text is a number, a
    // popup choice by name or number, on/off for a checkbox, "x,y" for a point. Every setter
    // throws std::invalid_argument naming the parameter, the value and the range or choices.
    void Set(const std::string& name, const std::string& text);
    void Set(const std::string& name, ParamValue value);
    // Add or replace a keyframe. Between keys float sliders, angles and points run linearly;
    // popups and checkboxes hold the earlier key. Before the first key and after the last,
    // the nearest key holds.
    void SetKey(const std::string& name, double frame, const std::string& text);
    void SetKey(const std::string& name, double frame, ParamValue value);

    ParamValue ValueAt(const std::string& name, double frame) const;
    // The definition at a frame (fractional frames allowed), as checkout_param fills it for a
    // render at these factors, where points are in the pixels of the reduced layer. index runs
    // from 1 to size(); throws std::out_of_range for any other.
    PF_ParamDef DefinitionAt(PF_ParamIndex index, double frame, const DownsampleFactors& factors = {}) const;
    // Parameters after the input layer.
    int size() const { return static_cast<int>(params_.size()); }

private:
    struct Key {
        double frame;
        ParamValue value;
    };
    struct Param {
        ParamDefinition definition;
        ParamValue fixed;
        std::vector<Key> keys;  // in frame order
    };

    static ParamValue At(const Param& param, double frame);
    const Param& Find(const std::string& name) const;
    Param& Find(const std::string& name);
    ParamValue Parse(const Param& param, const std::string& text) const;
    void Check(const Param& param, ParamValue value) const;

    std::vector<Param> params_;
};

}  // namespace zm
