// Where zmosaic finds the effect module when no --plugin is given.
#pragma once

#include <string>

namespace zm::cli {

// The module beside the zmosaic executable when there is one, else the module of the build
// that made this executable.
std::string DefaultPluginPath();

}  // namespace zm::cli
