// The frei0r entry points. No exception leaves them: frei0r has no error channel, so what
// cannot be done is told on stderr and the host gets a null instance or an unchanged frame.
#include <cstdio>
#include <exception>
#include <mutex>

#include "frei0r/Catalog.h"
#include "frei0r/HostRows.h"
#include "frei0r/Instance.h"

extern "C" {
#include <frei0r.h>  // declares the entry points without C linkage of its own
}

using zm::frei0r::Instance;
using zm::frei0r::TheCatalog;

namespace {

void Tell(const char* what, const std::exception& e) {
    std::fprintf(stderr, "zirva_mosaic: %s: %s\n", what, e.what());
}

// One f0r_update call under way. Calls that overlap on one instance are parts of one frame:
// MLT's threads property cuts each frame into strips, which it renders at once through the
// instance it made for a strip's size, each as a frame of its own. That is told once.
class UpdateUnderWay {
public:
    explicit UpdateUnderWay(Instance& instance) : instance_(instance) {
        if (instance_.updating.fetch_add(1) > 0 && !instance_.overlapTold.exchange(true)) {
            std::fprintf(stderr,
                         "zirva_mosaic: the host renders parts of a frame at once, each as a frame of its "
                         "own with a grid of its own (MLT does when the filter's threads property is set; "
                         "leave it unset)\n");
        }
    }
    ~UpdateUnderWay() { instance_.updating.fetch_sub(1); }
    UpdateUnderWay(const UpdateUnderWay&) = delete;
    UpdateUnderWay& operator=(const UpdateUnderWay&) = delete;

private:
    Instance& instance_;
};

}  // namespace

extern "C" {

// 0 when the module cannot be used, so that hosts which check (GStreamer) skip the filter.
int f0r_init() { return TheCatalog().error.empty() ? 1 : 0; }

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    info->name = zm::frei0r::kFilterName;
    info->author = zm::frei0r::kFilterAuthor;
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = ZM_VERSION_MAJOR;
    info->minor_version = ZM_VERSION_MINOR;
    info->num_params = static_cast<int>(TheCatalog().params.size());
    info->explanation = zm::frei0r::kFilterExplanation;
}

void f0r_get_param_info(f0r_param_info_t* info, int index) {
    const auto& params = TheCatalog().params;
    if (index < 0 || index >= static_cast<int>(params.size())) return;
    info->name = params[index].name.c_str();
    info->type = params[index].type;
    info->explanation = params[index].explanation.c_str();
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    const zm::frei0r::Catalog& catalog = TheCatalog();
    if (!catalog.error.empty()) return nullptr;
    if (width == 0 || height == 0 || width > zm::frei0r::kLargestSide || height > zm::frei0r::kLargestSide) {
        std::fprintf(stderr,
                     "zirva_mosaic: a frame of %ux%u is not one the effect can render (1 to %u a side)\n",
                     width, height, zm::frei0r::kLargestSide);
        return nullptr;
    }
    try {
        return new Instance(catalog, width, height,
                            zm::frei0r::HostRowBytes(__builtin_return_address(0), width));
    } catch (const std::exception& e) {
        Tell("cannot make an instance", e);
        return nullptr;
    }
}

void f0r_destruct(f0r_instance_t instance) { delete static_cast<Instance*>(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (!instance || !param) return;
    auto& self = *static_cast<Instance*>(instance);
    try {
        std::lock_guard lock(self.mutex);
        zm::frei0r::SetValue(self, index, *static_cast<const double*>(param));
    } catch (const std::exception& e) {
        Tell("cannot set a parameter", e);
    }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (!instance || !param) return;
    auto& self = *static_cast<Instance*>(instance);
    std::lock_guard lock(self.mutex);
    if (index >= 0 && index < static_cast<int>(self.values.size()))
        *static_cast<double*>(param) = self.values[index];
}

void f0r_update(f0r_instance_t instance, double, const uint32_t* inframe, uint32_t* outframe) {
    if (!instance || !inframe || !outframe) return;
    auto& self = *static_cast<Instance*>(instance);
    const UpdateUnderWay underWay(self);
    try {
        std::lock_guard lock(self.mutex);
        zm::frei0r::Update(self, inframe, outframe);
    } catch (const std::exception& e) {
        zm::frei0r::PassThrough(self, inframe, outframe);
        Tell("cannot render a frame, which is passed through", e);
    }
}

}  // extern "C"
