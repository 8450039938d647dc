/*
 * Obtains the two entry points of an effect, from a table filled by LinkModule or from a shared
 * library, and runs the registration one with a callback that records its arguments. A name has to
 * be linked before a Module is made with it, because the constructor looks in the table once and
 * otherwise turns to dlopen. RegisterModule sends its own stack record through the plug-in as an
 * opaque pointer, which the callback casts back.
 */
#include "emulator/Module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace zm {

namespace {

std::mutex linkedMutex;
// Built on first use, so linking during another file's static initialisation still finds a
// constructed map. Callers hold linkedMutex while they use the reference.
std::map<std::string, std::pair<PluginDataEntryFunction2Ptr, PF_EffectMainPtr>>& Linked() {
    static std::map<std::string, std::pair<PluginDataEntryFunction2Ptr, PF_EffectMainPtr>> linked;
    return linked;
}

}  // namespace

void LinkModule(const std::string& name, PluginDataEntryFunction2Ptr entry, PF_EffectMainPtr main) {
    std::lock_guard lock(linkedMutex);
    // Linking a name again replaces its entry; a Module made earlier keeps the pointers it copied.
    Linked()[name] = {entry, main};
}

Module::Module(const std::string& path) : path_(path) {
    {
        std::lock_guard lock(linkedMutex);
        if (const auto it = Linked().find(path); it != Linked().end()) {
            std::tie(entry_, main_) = it->second;
            // handle_ stays null here, so the destructor closes nothing.
            return;
        }
    }
    // RTLD_NOW makes an unresolved symbol fail here instead of at a call in mid-render, and
    // RTLD_LOCAL keeps one plug-in's EffectMain from resolving symbols in another.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw std::runtime_error("cannot load plug-in " + path + ": " + (why ? why : "unknown error"));
    }
    auto find = [&](const char* name) {
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr) {
            // The destructor does not run when the constructor throws, so the library is closed
            // here.
            dlclose(handle_);
            handle_ = nullptr;
            throw std::runtime_error("plug-in " + path + " does not export " + name);
        }
        return symbol;
    };
    entry_ = reinterpret_cast<PluginDataEntryFunction2Ptr>(find("PluginDataEntryFunction2"));
    main_ = reinterpret_cast<PF_EffectMainPtr>(find("EffectMain"));
}

Module::~Module() {
    if (handle_ != nullptr) dlclose(handle_);
}

std::string FileBeside(const void* code, const std::string& fileName) {
    Dl_info self{};
    if (!dladdr(code, &self) || !self.dli_fname) return fileName;
    std::error_code unresolved;
    std::filesystem::path file = std::filesystem::canonical(self.dli_fname, unresolved);
    if (unresolved) file = self.dli_fname;
    return (file.parent_path() / fileName).string();
}

namespace {

struct Recorder {
    Registration registration;
    PF_Err callbackResult;
};

std::string Copy(const A_u_char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

A_Err RecordRegistration(PF_PluginDataPtr inPtr, const A_u_char* inNameZ, const A_u_char* inMatchNameZ,
                         const A_u_char* inCategoryZ, const A_u_char* inEntryPointNameZ, A_long inType,
                         A_long inAEVersion, A_long inAESubVersion, A_long inReservedInfo,
                         const A_u_char* inSupportURL) {
    auto* recorder = reinterpret_cast<Recorder*>(inPtr);
    Registration& r = recorder->registration;
    // A plug-in that registers twice leaves calls at 2 and the fields of its second call.
    ++r.calls;
    r.name = Copy(inNameZ);
    r.matchName = Copy(inMatchNameZ);
    r.category = Copy(inCategoryZ);
    r.entryPointName = Copy(inEntryPointNameZ);
    r.kind = inType;
    r.apiVersion = inAEVersion;
    r.apiSubVersion = inAESubVersion;
    r.reservedInfo = inReservedInfo;
    r.supportUrlWasNull = inSupportURL == nullptr;
    r.supportUrl = Copy(inSupportURL);
    return recorder->callbackResult;
}

}  // namespace

Registration RegisterModule(const Module& module, SPBasicSuite* basic, PF_Err callbackResult) {
    Recorder recorder{{}, callbackResult};
    auto* data = reinterpret_cast<PF_PluginDataPtr>(&recorder);
    const PF_Err result = module.entry()(data, RecordRegistration, basic, "Zirva Host", "1.0");
    recorder.registration.result = result;
    return recorder.registration;
}

}  // namespace zm
