// Loading a plug-in module and calling its registration function.
#pragma once

#include <string>

#include "AE_Effect.h"

namespace zm {

// Entry points linked into the program itself, which a Module made with name as its path
// uses in place of a file: a program that carries the effect's code runs it through the same
// host as a module it loads.
void LinkModule(const std::string& name, PluginDataEntryFunction2Ptr entry, PF_EffectMainPtr main);

// A loaded module and its two entry points. Unloaded when destroyed.
class Module {
public:
    // The entry points linked under path, or the file's. Throws std::runtime_error naming the
    // file and dlerror's text, or the missing entry point.
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    PluginDataEntryFunction2Ptr entry() const { return entry_; }
    PF_EffectMainPtr main() const { return main_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    void* handle_ = nullptr;
    PluginDataEntryFunction2Ptr entry_ = nullptr;
    PF_EffectMainPtr main_ = nullptr;
};

// Everything the module passed to the registration callback, strings copied.
struct Registration {
    int calls = 0;
    bool supportUrlWasNull = false;
    std::string name, matchName, category, entryPointName, supportUrl;
    A_long kind = 0, apiVersion = 0, apiSubVersion = 0, reservedInfo = 0;
    PF_Err result = 0;  // what PluginDataEntryFunction2 returned
};

// The file fileName in the folder of the loaded file that holds code (a function of the
// caller's), reached through any links to it, as a user's plug-in folder may link to an
// adapter; fileName alone when that file cannot be found.
std::string FileBeside(const void* code, const std::string& fileName);

// Calls the module's registration function with a recording callback that returns
// callbackResult, and an opaque data pointer through which the callback records.
Registration RegisterModule(const Module& module, SPBasicSuite* basic, PF_Err callbackResult = PF_Err_NONE);

}  // namespace zm
