#include "frei0r/Catalog.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "emulator/Host.h"

namespace zm::frei0r {

std::string ModulePath() {
    if (const char* path = std::getenv("ZIRVA_MOSAIC_MODULE"); path && *path) return path;
    // Beside the adapter's file itself, which a host may reach through a link, as in a user's
    // ~/.frei0r-1/lib.
    return FileBeside(reinterpret_cast<const void*>(&ModulePath), ZM_MODULE_FILE_NAME);
}

namespace {

Catalog Read() {
    Catalog catalog;
    catalog.modulePath = ModulePath();
    try {
        Host host(catalog.modulePath, 1);
        host.Apply();
        catalog.params = FreiParamsFor(host.params().Snapshot());
    } catch (const std::exception& e) {
        catalog.error = e.what();
        std::fprintf(stderr, "zirva_mosaic: cannot use the effect module %s: %s\n",
                     catalog.modulePath.c_str(), e.what());
    }
    return catalog;
}

}  // namespace

const Catalog& TheCatalog() {
    static const Catalog catalog = Read();
    return catalog;
}

}  // namespace zm::frei0r
