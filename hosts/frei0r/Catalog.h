// What the adapter knows about the effect for the life of the process: which code renders it,
// the parameters it publishes, or why it cannot be used.
#pragma once

#include <string>
#include <vector>

#include "emulator/Description.h"
#include "frei0r/FreiParams.h"

namespace zm::frei0r {

// The filter as frei0r hosts and editors list it.
inline const char* const kFilterName = "Zirva Mosaic";
inline const char* const kFilterAuthor = "Zirva";
inline const char* const kFilterExplanation =
    "Turns the frame into Square / Diamond / Triangle / Hex tiles, each the colour of what it covers";

// The module path that stands for the effect's code linked into the adapter itself.
inline const std::string kBuiltIn = "the effect built into zirva_mosaic";

struct Catalog {
    std::string modulePath;   // kBuiltIn, or the module ZIRVA_MOSAIC_MODULE names
    std::string error;        // empty when the module loaded and was described
    Description description;  // what every instance renders from
    std::vector<FreiParam> params;
};

// The module named by ZIRVA_MOSAIC_MODULE, else the effect built in.
std::string ModulePath();

// Read once, on first use, from any thread; a failure is told on stderr that once.
const Catalog& TheCatalog();

}  // namespace zm::frei0r
