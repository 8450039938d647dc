/*
 * Chooses the effect module, reads its description and parameters once, and keeps the result, or
 * the reason for failure, for the whole process.
 */
#include "frei0r/Catalog.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "emulator/Module.h"

// The module's entry points, linked from the plug-in's own objects.
extern "C" {
PF_Err PluginDataEntryFunction2(PF_PluginDataPtr, PF_PluginDataCB2, SPBasicSuite*, const char*, const char*);
PF_Err EffectMain(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*);
}

namespace zm::frei0r {

std::string ModulePath() {
    // A variable set to an empty string counts as unset.
    if (const char* path = std::getenv("ZIRVA_MOSAIC_MODULE"); path && *path) return path;
    return kBuiltIn;
}

namespace {

Catalog Read() {
    LinkModule(kBuiltIn, PluginDataEntryFunction2, EffectMain);
    Catalog catalog;
    catalog.modulePath = ModulePath();
    try {
        catalog.description = Describe(catalog.modulePath);
        // If this throws, description is already filled in, so callers must go by error instead.
        catalog.params = FreiParamsFor(catalog.description.params);
    } catch (const std::exception& e) {
        catalog.error = e.what();
        std::fprintf(stderr, "zirva_mosaic: cannot use the effect module %s: %s\n",
                     catalog.modulePath.c_str(), e.what());
    }
    return catalog;
}

}  // namespace

const Catalog& TheCatalog() {
    // Initialising a function's static is thread-safe in C++: callers arriving meanwhile wait, and
    // a recorded failure is not retried.
    static const Catalog catalog = Read();
    return catalog;
}

}  // namespace zm::frei0r
