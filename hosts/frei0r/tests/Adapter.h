// The adapter as a host sees it: loaded with dlopen, its frei0r functions found by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <frei0r.h>
}

namespace zm::frei0r::test {

struct Adapter {
    explicit Adapter(const std::string& path);  // throws std::runtime_error with dlerror's text
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    void* handle = nullptr;
    int (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*pluginInfo)(f0r_plugin_info_t*) = nullptr;
    void (*paramInfo)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*setParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*getParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update)(f0r_instance_t, double, const std::uint32_t*, std::uint32_t*) = nullptr;

    // The index of the parameter of that name; -1 when there is none.
    int Index(const std::string& name) const;
    // One frame rendered by a fresh instance of width x height with the values set in order.
    std::vector<std::uint32_t> Render(unsigned width, unsigned height, const std::vector<std::uint32_t>& in,
                                      const std::vector<std::pair<std::string, double>>& values) const;
};

}  // namespace zm::frei0r::test
