/*
 * Picks the effect module to load by looking first beside the running executable, whose real path
 * Linux gives through /proc/self/exe.
 */
#include "cli/effect/PluginPath.h"

#include <filesystem>
#include <system_error>

namespace zm::cli {

std::string DefaultPluginPath() {
    std::error_code error;
    const std::string beside = BesideExecutable(ZM_MODULE_FILE_NAME);
    // A check that fails counts as absent, so the built path is used.
    return !beside.empty() && std::filesystem::exists(beside, error) ? beside : ZM_BUILT_MODULE_PATH;
}

std::string BesideExecutable(const std::string& name) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : (self.parent_path() / name).string();
}

}  // namespace zm::cli
