// The parameter definitions an effect added during Params Setup, copied as the host copies
// them (strings included), in the order they were added.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "AE_Effect.h"

namespace zm {

struct ParamDefinition {
    PF_ParamDef def;  // as the effect handed it over; its string pointers are not kept
    std::string name;
    std::string choices;  // popup: "A|B|C"
    std::string label;    // checkbox: the text beside the box
};

// A popup's choices in order: "A|B|C" split at the bars.
std::vector<std::string> ChoiceNames(const ParamDefinition& definition);

class ParamList {
public:
    // The host's add_param: index -1 appends a definition the host accepts. Anything else is
    // refused with PF_Err_BAD_CALLBACK_PARAM, and defect then names what is wrong with it.
    PF_Err Add(PF_ParamIndex index, const PF_ParamDef* def, std::string& defect);
    // What a finished Params Setup that reported numParams leaves wrong: groups never ended,
    // a count other than the definitions plus the input layer. One line each.
    std::vector<std::string> Unfinished(A_long numParams) const;
    void Clear();
    std::vector<ParamDefinition> Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::vector<ParamDefinition> defs_;
};

}  // namespace zm
