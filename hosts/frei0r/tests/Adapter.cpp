/*
 * Loads a frei0r module and drives it through its C functions. The constructor throws when the
 * library or one of the symbols is missing, so a finished Adapter has every pointer set. Render
 * asks the module for each parameter's index and runs a whole instance life in one call. Calling
 * init and deinit is left to the user of the Adapter.
 */
#include "Adapter.h"

#include <dlfcn.h>

#include <stdexcept>

namespace zm::frei0r::test {

namespace {

// F is deduced from the member passed in, so the symbol takes the type declared there; dlsym
// checks only the name.
template <class F>
void Find(void* handle, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    if (!f) throw std::runtime_error(std::string("the adapter has no ") + name);
}

}  // namespace

Adapter::Adapter(const std::string& path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(dlerror());
    Find(handle, "f0r_init", init);
    Find(handle, "f0r_deinit", deinit);
    Find(handle, "f0r_get_plugin_info", pluginInfo);
    Find(handle, "f0r_get_param_info", paramInfo);
    Find(handle, "f0r_construct", construct);
    Find(handle, "f0r_destruct", destruct);
    Find(handle, "f0r_set_param_value", setParam);
    Find(handle, "f0r_get_param_value", getParam);
    Find(handle, "f0r_update", update);
}

Adapter::~Adapter() { dlclose(handle); }

// Asks the module anew on each call and compares names exactly, case included.
int Adapter::Index(const std::string& name) const {
    f0r_plugin_info_t info{};
    pluginInfo(&info);
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t p{};
        paramInfo(&p, i);
        if (p.name == name) return i;
    }
    return -1;
}

std::vector<std::uint32_t> Adapter::Render(unsigned width, unsigned height,
                                           const std::vector<std::uint32_t>& in,
                                           const std::vector<std::pair<std::string, double>>& values) const {
    f0r_instance_t instance = construct(width, height);
    if (!instance) throw std::runtime_error("f0r_construct returned null");
    for (const auto& [name, v] : values) {
        // frei0r takes a double parameter through a pointer that is not const, hence the copy.
        double x = v;
        setParam(instance, &x, Index(name));
    }
    std::vector<std::uint32_t> out(in.size());
    update(instance, 0.0, in.data(), out.data());
    destruct(instance);
    return out;
}

}  // namespace zm::frei0r::test
