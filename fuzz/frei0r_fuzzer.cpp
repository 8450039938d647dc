// libFuzzer target: the frei0r entry points as a host calls them. One input makes an instance
// of a size it chooses (small frames, or one row or column up to a bound), then sets and gets
// parameters by any index with any double and updates frames of its own pixels. Every value a
// host reads back must be a number, an update must give the same frame twice, and nothing may
// touch memory past the host's frames.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "FuzzReader.h"
#include "emulator/Module.h"

extern "C" {
#include <frei0r.h>
}

namespace {

using zmfuzz::Reader;

constexpr double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               -0.0,
                               0.0,
                               0.5,
                               1.0,
                               1e-9,
                               1e300,
                               2147483648.0,
                               -2147483649.0};

double Value(Reader& in) {
    const uint8_t kind = in.U8();
    if (kind < 64) return kSpecial[kind % std::size(kSpecial)];
    if (kind < 128) return (kind - 64) / 63.0;
    if (kind < 192) return (kind - 160) * 0.25;
    return in.F64();
}

[[noreturn]] void Broken(const char* what, unsigned width, unsigned height) {
    std::fprintf(stderr, "contract broken: %s (frame %ux%u)\n", what, width, height);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Kept loaded for the whole run: the coverage the fuzzer follows lives in it.
    static zm::Module keep(ZM_MODULE_PATH);
    setenv("ZIRVA_MOSAIC_MODULE", ZM_MODULE_PATH, 1);
    if (f0r_init() != 1) {
        std::fprintf(stderr, "the adapter cannot use the module %s\n", ZM_MODULE_PATH);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    f0r_plugin_info_t plugin{};
    f0r_get_plugin_info(&plugin);
    const int count = plugin.num_params;
    for (int i = -1; i <= count; ++i) {
        f0r_param_info_t info{};
        f0r_get_param_info(&info, i);
        if ((i >= 0 && i < count) != (info.name != nullptr)) Broken("a parameter's info", 0, 0);
    }
    unsigned width = 0, height = 0;
    switch (in.U8() % 4) {
        case 0: width = 1, height = 1 + in.U16() % 4096; break;
        case 1: width = 1 + in.U16() % 4096, height = 1; break;
        case 2: width = in.U8() % 70, height = in.U8() % 70; break;  // 0 is refused
        default: width = 1 + in.U8() % 16, height = 1 + in.U8() % 16;
    }
    f0r_instance_t instance = f0r_construct(width, height);
    if (!instance) {
        if (width > 0 && height > 0) Broken("no instance", width, height);
        return 0;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint32_t> frame(pixels), out(pixels), again(pixels);
    const uint32_t seed = in.U16() | static_cast<uint32_t>(in.U16()) << 16;
    for (size_t i = 0; i < pixels; ++i) frame[i] = seed * static_cast<uint32_t>(i + 1) ^ (seed >> 7);

    for (int step = 0; step < 24 && !in.done(); ++step) {
        const uint8_t op = in.U8();
        const int index = static_cast<int>(in.U8() % (count + 3)) - 1;  // one past each end too
        if (op < 150) {
            double value = Value(in);
            f0r_set_param_value(instance, &value, index);
        } else if (op < 230) {
            double value = 12345.0;
            f0r_get_param_value(instance, &value, index);
            if (!std::isfinite(value)) Broken("a parameter read back is not a number", width, height);
            if ((index < 0 || index >= count) && value != 12345.0)
                Broken("a parameter out of range was read", width, height);
        } else {
            f0r_update(instance, step, frame.data(), out.data());
            if (pixels <= 4096) {
                f0r_update(instance, step, frame.data(), again.data());
                if (out != again) Broken("the same frame renders differently", width, height);
            }
        }
    }
    f0r_update(instance, 0, frame.data(), out.data());
    f0r_destruct(instance);
    return 0;
}
