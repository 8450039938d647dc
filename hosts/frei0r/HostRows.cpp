#include "frei0r/HostRows.h"

#include <dlfcn.h>

namespace zm::frei0r {

namespace {

// The libavfilter whose frei0r filter pads rows, and the pixels it pads them to.
constexpr unsigned kPaddingLibavfilterMajor = 8;
constexpr size_t kPaddedPixels = 16;

// Whether the code at caller is libavfilter of that major version: the library it lies in
// defines avfilter_version itself.
bool IsLibavfilter(const void* caller, unsigned major) {
    Dl_info code{};
    if (!dladdr(caller, &code) || !code.dli_fname) return false;
    void* library = dlopen(code.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return false;
    void* version = dlsym(library, "avfilter_version");
    Dl_info defined{};
    const bool found = version && dladdr(version, &defined) && defined.dli_fbase == code.dli_fbase &&
                       reinterpret_cast<unsigned (*)()>(version)() >> 16 == major;
    dlclose(library);
    return found;
}

}  // namespace

size_t HostRowBytes(const void* caller, unsigned width) {
    size_t pixels = width;
    if (IsLibavfilter(caller, kPaddingLibavfilterMajor))
        pixels = (pixels + kPaddedPixels - 1) / kPaddedPixels * kPaddedPixels;
    return 4 * pixels;
}

}  // namespace zm::frei0r
