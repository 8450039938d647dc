// zirva:mosaic, the GEGL operation through which GIMP and the gegl command line run the
// effect. Its properties are the parameters the module publishes, read when GEGL loads the
// operation; each render hands the whole input to the module through the host emulator, at the
// depth of the input's channels, and gives back the whole output: a tile's colour depends on
// everything it covers, wherever the part asked for lies.
#include <gegl-plugin.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "emulator/Description.h"
#include "emulator/Render.h"
#include "emulator/ValueText.h"
#include "gegl/Frame.h"
#include "gegl/Properties.h"

namespace {

using zm::gegl::Property;
using zm::gegl::PropertyKind;

// The largest side the host's 16.16 fixed-point coordinates hold.
constexpr int kLargestSide = 32767;

// Filled in gegl_module_register and only read afterwards. The two vectors run in parallel:
// enums[i] belongs to properties[i], whose GObject property id is i + 1.
struct Catalog {
    std::string modulePath;
    zm::Description description;  // what every render's effect is made from
    std::vector<Property> properties;
    std::vector<GType> enums;  // of each Choice property, 0 for the others
};

// Stays null when the module cannot be described, so a later registration tries again. The
// callbacks below use it without a check, which holds because the type is registered only once it
// is set.
Catalog* TheCatalog = nullptr;  // made once, when GEGL registers the operation

// What one operation instance keeps between calls: SetProperty fills values, Prepare the format,
// and Render makes the effect and reuses it while the input's size stays the same.
struct State {
    // In the order of the catalog's properties: a Choice counts from 0, a Boolean is 0 or 1.
    std::vector<double> values;          // of each property, in its kind's terms
    std::unique_ptr<zm::Effect> effect;  // applied to a layer of effectWidth x effectHeight
    int effectWidth = 0, effectHeight = 0;
    const Babl* format = nullptr;  // the render format of the input at hand
};

// The parent has to be the first member, since GObject uses one pointer for both. State is held by
// pointer because GObject hands out zeroed memory and runs no C++ constructors; InstanceInit
// creates it and Finalize deletes it.
struct MosaicOperation {
    GeglOperationAreaFilter parent;
    State* state;
};

struct MosaicOperationClass {
    GeglOperationAreaFilterClass parent;
};

gpointer ParentClass = nullptr;

State& StateOf(gpointer operation) { return *reinterpret_cast<MosaicOperation*>(operation)->state; }

// A non-empty environment variable wins; otherwise the file name is resolved from the address of
// this very function, not from the program's working directory.
std::string ModulePath() {
    if (const char* path = std::getenv("ZIRVA_MOSAIC_MODULE"); path && *path) return path;
    return zm::FileBeside(reinterpret_cast<const void*>(&ModulePath), ZM_MODULE_FILE_NAME);
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    // Ids start at 1, as GObject reserves 0, so with 5 properties ids 1 to 5 map to values[0] to
    // values[4].
    if (id == 0 || id > TheCatalog->properties.size()) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    double& v = StateOf(object).values[id - 1];
    switch (TheCatalog->properties[id - 1].kind) {
        case PropertyKind::Choice: v = g_value_get_enum(value); break;
        case PropertyKind::Boolean: v = g_value_get_boolean(value) ? 1 : 0; break;
        case PropertyKind::Number:
            if (const double x = g_value_get_double(value); !std::isnan(x)) v = x;  // NaN leaves it as it was
            break;
    }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    if (id == 0 || id > TheCatalog->properties.size()) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    const double v = StateOf(object).values[id - 1];
    switch (TheCatalog->properties[id - 1].kind) {
        case PropertyKind::Choice: g_value_set_enum(value, static_cast<gint>(v)); break;
        case PropertyKind::Boolean: g_value_set_boolean(value, v != 0); break;
        case PropertyKind::Number: g_value_set_double(value, v); break;
    }
}

void Finalize(GObject* object) {
    // GObject frees just the instance's own memory, so State goes here, before the parent's
    // finalize ends the instance.
    delete reinterpret_cast<MosaicOperation*>(object)->state;
    G_OBJECT_CLASS(ParentClass)->finalize(object);
}

// GEGL calls this before processing. Both pads get the same format, and Render uses the stored one
// for reading and writing alike.
void Prepare(GeglOperation* operation) {
    const Babl* format = zm::gegl::RenderFormat(gegl_operation_get_source_format(operation, "input"));
    StateOf(operation).format = format;
    gegl_operation_set_format(operation, "input", format);
    gegl_operation_set_format(operation, "output", format);
}

// Without a bounding box, as with nothing connected, the result is empty and Render then succeeds
// without drawing.
GeglRectangle InputBox(GeglOperation* operation) {
    const GeglRectangle* box = gegl_operation_source_get_bounding_box(operation, "input");
    return box ? *box : GeglRectangle{0, 0, 0, 0};
}

GeglRectangle WholeInput(GeglOperation* operation, const gchar*, const GeglRectangle*) {
    return InputBox(operation);
}

// Makes GEGL compute and cache the full output at once, so requests for smaller parts need not
// render again.
GeglRectangle WholeOutput(GeglOperation* operation, const GeglRectangle*) {
    return gegl_operation_get_bounding_box(operation);
}

// A change to a few input pixels may recolour a tile far beyond them, so the whole output counts
// as stale.
GeglRectangle WholeOutputChanged(GeglOperation* operation, const gchar*, const GeglRectangle*) {
    return gegl_operation_get_bounding_box(operation);
}

// Renders the whole input; false, with a warning GIMP shows, when the effect cannot.
bool Render(GeglOperation* operation, GeglBuffer* input, GeglBuffer* output) {
    const GeglRectangle box = InputBox(operation);
    if (box.width <= 0 || box.height <= 0) return true;
    // The infinite plane is tested on its own, and a 40000 x 100 picture is refused for its width
    // alone.
    if (gegl_rectangle_is_infinite_plane(&box) || box.width > kLargestSide || box.height > kLargestSide) {
        g_warning("zirva:mosaic: a picture of %dx%d is not one the effect can render (1 to %d a side)",
                  box.width, box.height, kLargestSide);
        return false;
    }
    State& state = StateOf(operation);
    const std::unique_ptr<zm::World> layer = zm::gegl::ReadLayer(input, box, state.format);
    if (!state.effect || state.effectWidth != box.width || state.effectHeight != box.height) {
        // Dropped before the new one is built: if construction throws, the pointer is null and the
        // next render builds again, whatever size is still recorded.
        state.effect.reset();
        state.effect = std::make_unique<zm::Effect>(TheCatalog->description, box.width, box.height, 0,
                                                    zm::PolicyFromEnvironment());
        state.effectWidth = box.width;
        state.effectHeight = box.height;
    }
    // Done on each render, since properties can change while the effect is kept, and points need
    // the current size to become pixels.
    zm::gegl::SetEffectValues(TheCatalog->properties, state.values, box.width, box.height,
                              state.effect->values());
    const zm::FrameRender render = state.effect->RenderFrame(*layer, zm::RenderOptions{});
    // A render that reports no error but brings no output counts as failed too.
    if (!render.ok() || !render.output) {
        std::string why;
        for (const std::string& line : render.Leftovers()) why += "; " + line;
        g_warning("zirva:mosaic: the effect failed to render (host error %d%s)", static_cast<int>(render.err),
                  why.c_str());
        return false;
    }
    // The output may be larger or smaller than the layer, and its rectangle is relative to the
    // layer's corner: with box at 10, 20 and a left of -5 and top of 0, it lands at 5, 20.
    const GeglRectangle placed{box.x + render.outputRect.left, box.y + render.outputRect.top,
                               render.output->width(), render.output->height()};
    zm::gegl::WriteOutput(*render.output, output, placed, state.format);
    return true;
}

// Keeps standard exceptions from crossing GEGL's C frames by turning them into a warning and a
// failed result. The requested rectangle and level are ignored, as Render covers the whole input.
gboolean Process(GeglOperation* operation, GeglBuffer* input, GeglBuffer* output, const GeglRectangle*,
                 gint) {
    try {
        return Render(operation, input, output);
    } catch (const std::exception& e) {
        g_warning("zirva:mosaic: cannot render: %s", e.what());
        return false;
    }
}

GParamSpec* SpecOf(const Property& p, GType enumType) {
    // CONSTRUCT makes GObject pass each default through SetProperty while an instance is built, so
    // State must already exist by then. PAD_INPUT lets a property be fed from another node as
    // well.
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_CONSTRUCT | GEGL_PARAM_PAD_INPUT);
    GParamSpec* pspec = nullptr;
    switch (p.kind) {
        case PropertyKind::Choice:
            pspec = gegl_param_spec_enum(p.name.c_str(), p.nick.c_str(), p.blurb.c_str(), enumType,
                                         static_cast<gint>(p.dephault), flags);
            break;
        case PropertyKind::Boolean:
            pspec =
                g_param_spec_boolean(p.name.c_str(), p.nick.c_str(), p.blurb.c_str(), p.dephault != 0, flags);
            break;
        case PropertyKind::Number: {
            // The 1.0 is the slider's gamma, which makes it linear.
            pspec = gegl_param_spec_double(p.name.c_str(), p.nick.c_str(), p.blurb.c_str(), p.min, p.max,
                                           p.dephault, p.uiMin, p.uiMax, 1.0, flags);
            // Digits, unit and axis are optional: a negative number or an empty unit leaves the
            // key unset.
            if (p.digits >= 0) gegl_param_spec_double_set_digits(GEGL_PARAM_SPEC_DOUBLE(pspec), p.digits);
            if (!p.unit.empty()) gegl_param_spec_set_property_key(pspec, "unit", p.unit.c_str());
            if (p.axis >= 0) gegl_param_spec_set_property_key(pspec, "axis", p.axis == 0 ? "x" : "y");
            break;
        }
    }
    return pspec;
}

void ClassInit(gpointer klass, gpointer) {
    // Kept for Finalize, which has to chain up.
    ParentClass = g_type_class_peek_parent(klass);
    auto* object = G_OBJECT_CLASS(klass);
    // The accessors have to be in place before properties are installed, because GObject refuses a
    // writable property on a class without a setter.
    object->set_property = SetProperty;
    object->get_property = GetProperty;
    object->finalize = Finalize;
    for (size_t i = 0; i < TheCatalog->properties.size(); ++i)
        g_object_class_install_property(object, static_cast<guint>(i + 1),
                                        SpecOf(TheCatalog->properties[i], TheCatalog->enums[i]));

    auto* operation = GEGL_OPERATION_CLASS(klass);
    operation->prepare = Prepare;
    operation->get_required_for_output = WholeInput;
    operation->get_cached_region = WholeOutput;
    operation->get_invalidated_by_change = WholeOutputChanged;
    // Split work would also send several threads into Render on one State, each drawing the whole
    // picture.
    operation->threaded = false;  // the host emulator renders on every core itself
    GEGL_OPERATION_FILTER_CLASS(klass)->process = Process;
    gegl_operation_class_set_keys(
        operation, "name", "zirva:mosaic", "title", "Zirva Mosaic", "categories", "artistic:distort",
        "description",
        "Turns the picture into Square / Diamond / Triangle / Hex tiles, each the colour of what it covers",
        nullptr);
}

// Runs before construct properties are set, so values already has one slot per property when
// SetProperty first indexes it.
void InstanceInit(GTypeInstance* instance, gpointer) {
    auto* self = reinterpret_cast<MosaicOperation*>(instance);
    self->state = new State;
    for (const Property& p : TheCatalog->properties) self->state->values.push_back(p.dephault);
}

// The enum type of a Choice property: its choices, named as the host shows them, with
// lower-case nicks the command line takes ("hex").
GType RegisterEnum(GTypeModule* module, const Property& p) {
    // The extra zeroed entry ends the list, as GLib requires.
    auto* values = g_new0(GEnumValue, p.choices.size() + 1);  // kept for the life of the type
    for (size_t k = 0; k < p.choices.size(); ++k) {
        // Counts from 0 like the property's default; SetEffectValues adds the 1 the host's choices
        // start from.
        values[k].value = static_cast<gint>(k);
        values[k].value_name = g_strdup(p.choices[k].c_str());
        values[k].value_nick = g_strdup(zm::FlagName(p.choices[k]).c_str());
    }
    std::string typeName = "ZirvaMosaic";  // "ZirvaMosaicGridGeometry"
    // Each hyphen is dropped and the letter after it raised, giving each differently named
    // property a type name of its own, as GType names must be unique in the process.
    for (size_t k = 0; k < p.name.size(); ++k) {
        if (p.name[k] == '-') continue;
        typeName += k == 0 || p.name[k - 1] == '-' ? g_ascii_toupper(p.name[k]) : p.name[k];
    }
    return g_type_module_register_enum(module, typeName.c_str(), values);
}

}  // namespace

extern "C" {

// The info is static because GEGL reads it through the pointer after the call returns.
G_MODULE_EXPORT const GeglModuleInfo* gegl_module_query(GTypeModule*) {
    static const GeglModuleInfo info = {GEGL_MODULE_ABI_VERSION};
    return &info;
}

// Describes the effect on the first successful call; later calls reuse that catalog and register
// only the operation type. Returning false tells GEGL the module is unusable.
G_MODULE_EXPORT gboolean gegl_module_register(GTypeModule* module) {
    if (!TheCatalog) {
        // Owned locally until complete, so a failure below frees it and leaves TheCatalog null.
        auto catalog = std::make_unique<Catalog>();
        catalog->modulePath = ModulePath();
        try {
            catalog->description = zm::Describe(catalog->modulePath);
            catalog->properties = zm::gegl::PropertiesFor(catalog->description.params);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zirva:mosaic: cannot use the effect module %s: %s\n",
                         catalog->modulePath.c_str(), e.what());
            return false;
        }
        // The 0 for other kinds keeps the indexes in step with properties.
        for (const Property& p : catalog->properties)
            catalog->enums.push_back(p.kind == PropertyKind::Choice ? RegisterEnum(module, p) : 0);
        TheCatalog = catalog.release();
    }
    // ClassInit and InstanceInit run later, when the type is first used, and find the catalog set.
    const GTypeInfo info = {sizeof(MosaicOperationClass), nullptr, nullptr,      ClassInit, nullptr, nullptr,
                            sizeof(MosaicOperation),      0,       InstanceInit, nullptr};
    g_type_module_register_type(module, GEGL_TYPE_OPERATION_AREA_FILTER, "ZirvaMosaicOperation", &info,
                                static_cast<GTypeFlags>(0));
    return true;
}

}  // extern "C"
