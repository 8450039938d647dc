// What the adapter knows about the effect module for the life of the process: where it is,
// the parameters it publishes, or why it could not be loaded.
#pragma once

#include <string>
#include <vector>

#include "frei0r/FreiParams.h"

namespace zm::frei0r {

struct Catalog {
    std::string modulePath;
    std::string error;  // empty when the module loaded and published its parameters
    std::vector<FreiParam> params;
};

// The module named by ZIRVA_MOSAIC_MODULE, else the one beside this adapter's file.
std::string ModulePath();

// Read once, on first use, from any thread; a failure is told on stderr that once.
const Catalog& TheCatalog();

}  // namespace zm::frei0r
