#include "cli/media/PictureLibrary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "cli/effect/PluginPath.h"

namespace zm::cli {

namespace {

struct Loaded {
    const PictureFunctions* functions = nullptr;
    std::string failure;
};

// The loader's message without the path it starts with, which the failure names already.
std::string Cause(const std::string& path) {
    std::string cause = dlerror();
    if (cause.rfind(path + ": ", 0) == 0) cause.erase(0, path.size() + 2);
    return cause;
}

// Never unloaded: the descriptions of the pictures it read are freed by its code.
Loaded Load() {
    const std::string path = BesideExecutable(ZM_PICTURE_LIBRARY_FILE_NAME);
    if (path.empty())
        return {nullptr, "the picture library cannot be found: the folder of zmosaic is unknown"};
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return {nullptr, path + ": the picture library cannot be loaded (" + Cause(path) + ")"};
    const auto entry = reinterpret_cast<PictureFunctionsEntry>(dlsym(library, kPictureFunctionsName));
    if (!entry) return {nullptr, path + ": not zmosaic's picture library (" + Cause(path) + ")"};
    return {entry(), ""};
}

}  // namespace

const PictureFunctions& Pictures() {
    static const Loaded loaded = Load();
    if (!loaded.functions) throw std::runtime_error(loaded.failure);
    return *loaded.functions;
}

}  // namespace zm::cli
