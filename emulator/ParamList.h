// The parameter definitions an effect added during Params Setup, copied as the host copies
// them (strings included), in the order they were added.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "AE_Effect.h"

namespace zm {

struct ParamDefinition {
    PF_ParamDef def;      // as the effect handed it over; its string pointers are not kept
    std::string name;
    std::string choices;  // popup: "A|B|C"
    std::string label;    // checkbox: the text beside the box
};

// A popup's choices in order: "A|B|C" split at the bars.
std::vector<std::string> ChoiceNames(const ParamDefinition& definition);

class ParamList {
public:
    // The host's add_param: index -1 appends; anything else is refused.
    PF_Err Add(PF_ParamIndex index, const PF_ParamDef* def);
    void Clear();
    std::vector<ParamDefinition> Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::vector<ParamDefinition> defs_;
};

}  // namespace zm
