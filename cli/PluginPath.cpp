#include "cli/PluginPath.h"

#include <filesystem>
#include <system_error>

namespace zm::cli {

std::string DefaultPluginPath() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = self.parent_path() / ZM_MODULE_FILE_NAME;
        if (fs::exists(beside, error)) return beside.string();
    }
    return ZM_BUILT_MODULE_PATH;
}

}  // namespace zm::cli
