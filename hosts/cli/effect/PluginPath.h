// Where zmosaic finds the files it loads: the effect module when no --plugin is given, and its
// picture library.
#pragma once

#include <string>

namespace zm::cli {

// The module beside the zmosaic executable when there is one, else the module of the build
// that made this executable.
std::string DefaultPluginPath();

// The file name in the folder of the zmosaic executable (not of a link to it); empty when that
// folder cannot be known.
std::string BesideExecutable(const std::string& name);

}  // namespace zm::cli
