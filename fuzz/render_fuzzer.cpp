// libFuzzer target: one input is one frame a host asks the built module for. It chooses the
// layer (size, depth, row layout, pixels), the downsample factors, the path, the request and
// its tiles or the classic output buffer, every parameter's value as a host hands it over
// (outside the published ranges too), and host faults; the frame is rendered through the
// module and the host's contract is asserted. A broken promise aborts with its reason.
//
// The input is read from the front, one field after another; a field past the end reads 0.
// Layers stay small (at most 32 x 32, or one pixel across and up to the host's largest world,
// 30000, along) so that an input is fast; the last byte of an input sets the host's threads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "FuzzReader.h"
#include "emulator/PixelFormat.h"
#include "emulator/Render.h"
#include "params/ParamTable.h"
#include "tests/e2e/render_look.h"

namespace {

using zmfuzz::Reader;

// Aborting is what makes libFuzzer count the input as a crash and keep it; the scene text tells
// what the input decoded to.
[[noreturn]] void Broken(const std::string& scene, const std::string& what) {
    std::fprintf(stderr, "contract broken: %s\n  scene: %s\n", what.c_str(), scene.c_str());
    std::abort();
}

// ReadRaw picks an entry by a byte below 0x60 modulo the 27 entries, so each can be reached. Among
// them are the values just outside the int32 range, where a conversion to a 32-bit integer would
// overflow. Reordering or resizing the list changes what stored inputs mean.
constexpr double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               0.0,
                               -0.0,
                               1e-300,
                               1e300,
                               -1e300,
                               1e-9,
                               2147483648.0,
                               -2147483649.0,
                               4294967296.0,
                               1e8,
                               1e9,
                               8000.0,
                               8000.5,
                               2.0,
                               1.999,
                               10.0,
                               1000.0,
                               -1.0,
                               0.5};

// Only the red channel of float layers gets these, and only with an odd seed; see FillLayer.
constexpr float kSpecialPixels[] = {std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::max(),
                                    -std::numeric_limits<float>::max(),
                                    std::numeric_limits<float>::denorm_min(),
                                    -1.0f,
                                    1e30f};

// A raw value for one parameter definition as the host hands it over.
struct RawValue {
    // i carries popups, checkboxes, angles and a point's x; j carries a point's y only.
    int32_t i = 0, j = 0;
    double d = 0;
};

std::optional<RawValue> ReadRaw(Reader& in, PF_ParamIndex index) {
    RawValue raw;
    const PF_ParamType type = ParamRowOf(index).type;
    switch (type) {
        case PF_Param_POPUP:
        case PF_Param_CHECKBOX:
        case PF_Param_ANGLE: {
            const uint8_t how = in.U8();
            raw.i = how < 0xC0 ? static_cast<int8_t>(how) : in.S32();
            if (type == PF_Param_ANGLE && how < 0xC0) raw.i *= 0x2D0000;  // steps of 45 degrees
            return raw;
        }
        case PF_Param_POINT: {
            const uint8_t how = in.U8();
            if (how < 0x80) {
                raw.i = in.S8() * 0x10000 + in.U8() * 0x100;
                raw.j = in.S8() * 0x10000 + in.U8() * 0x100;
            } else {
                raw.i = in.S32();
                raw.j = in.S32();
            }
            return raw;
        }
        case PF_Param_FLOAT_SLIDER: {
            const uint8_t how = in.U8();
            if (how < 0x60) {
                raw.d = kSpecial[how % std::size(kSpecial)];
            } else if (how < 0xC0) {
                raw.d = (how - 0x60) * 4.0 + in.U8() / 64.0;
            } else {
                raw.d = in.F64();
            }
            return raw;
        }
        default: return std::nullopt;  // the groups carry no value
    }
}

// The union member is chosen by the definition's own type, not by the index, so the write always
// goes to the member that type uses. Definitions of other types stay as they are.
void ApplyRaw(PF_ParamIndex index, const RawValue& raw, PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_POPUP: def.u.pd.value = raw.i; break;
        case PF_Param_CHECKBOX: def.u.bd.value = raw.i; break;
        case PF_Param_ANGLE: def.u.ad.value = raw.i; break;
        case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = raw.d; break;
        case PF_Param_POINT:
            def.u.td.x_value = raw.i;
            def.u.td.y_value = raw.j;
            break;
        default: (void)index;
    }
}

// The faults of one input, and the codes the host answers them with; every code differs, so
// that the one a command returns tells which fault it passes on.
constexpr PF_Err kAddParamError = 1234;
// A code added here must also differ from PF_Err_BAD_CALLBACK_PARAM, which PassedOn expects for a
// missing suite.
constexpr PF_Err kOutputError = PF_Err_OUT_OF_MEMORY;
constexpr PF_Err kParamError = PF_Err_INVALID_INDEX;

const char* const kSuites[] = {kPFANSISuite, kPFWorldSuite, kPFIterate8Suite, kPFIterate16Suite,
                               kPFIterateFloatSuite};

// A side of a layer one pixel across: mostly up to 2048, and up to the host's largest world.
A_long Along(Reader& in) {
    const uint16_t side = in.U16();
    return side & 0x8000 ? (side & 0x7FFF) % (zm::kLargestWorldSide + 1) : side % 2049;
}

// ReadScene fills everything from the input; the test function then adds only options.adjustParam,
// because that callback refers to data of its own.
struct Scene {
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    A_long width = 0, height = 0;
    zm::RenderOptions options;
    zm::Faults faults;
    // Set as soon as a fault is chosen, whether or not it ever fires; it turns off the comparison
    // with the whole frame.
    bool faulty = false;
    // Counted from 1, with 0 for no refusal. It is kept apart from faults so that only the extra
    // Params Setup command meets it.
    int refuseAddParamAt = 0;
    // In ascending order of index, at most one value per parameter; they are laid over the values
    // from SetLook when the host hands out a definition.
    std::vector<std::pair<PF_ParamIndex, RawValue>> raw;
    std::string text;  // for the report of a broken promise
};

// Never empty: the corner lies in -128..127 and each side is 1 to 256 long. A left of -1 with a
// width byte of 9 gives a right of 9, ten columns. The rectangle may lie partly or wholly off the
// layer.
PF_LRect ReadRect(Reader& in) {
    const A_long left = in.S8(), top = in.S8();
    return {left, top, left + 1 + in.U8(), top + 1 + in.U8()};
}

void ReadFault(Reader& in, Scene& s) {
    zm::Faults& f = s.faults;
    const uint8_t kind = in.U8() % 11, p = in.U8();
    s.text += " fault" + std::to_string(kind) + ":" + std::to_string(p);
    switch (kind) {
        case 0: f.missingSuites.insert(kSuites[p % std::size(kSuites)]); break;
        case 1: f.genericFailAfter = p % 9; break;
        case 2: f.interruptAfterRows = p % 17; break;
        case 3: f.refuseParamCheckout = p % (PARAM_COUNT + 1); break;  // the input and one past the last too
        case 4: f.refuseCheckoutLayer = true; break;
        case 5:
            f.grant = zm::Faults::Grant::Smaller;
            f.grantInset = static_cast<int8_t>(p) % 12;
            break;
        case 6:
            f.grant = zm::Faults::Grant::Shifted;
            f.grantShiftX = static_cast<int8_t>(p);
            f.grantShiftY = in.S8();
            break;
        case 7: f.grant = zm::Faults::Grant::Empty; break;
        case 8: f.layerPixels = p & 1 ? zm::Faults::Handout::Refused : zm::Faults::Handout::Missing; break;
        case 9: f.output = p & 1 ? zm::Faults::Handout::Refused : zm::Faults::Handout::Missing; break;
        default: s.refuseAddParamAt = 1 + p % (PARAM_COUNT - 1);
    }
    s.faulty = true;
}

// A fraction above 0 and at most 1, not reduced to lowest terms: b = 29 gives den = 1 + 5 = 6 and
// a numerator of 1 + 3 % 6 = 4, so 4/6. A byte of 0, as past the end, gives full size.
PF_RationalScale ReadFactor(Reader& in) {
    const uint8_t b = in.U8();
    const A_u_long den = 1 + b % 8;
    return {static_cast<A_long>(1 + (b >> 3) % den), den};
}

Scene ReadScene(Reader& in) {
    Scene s;
    const uint8_t flags = in.U8();
    s.options.path = flags & 1 ? zm::RenderPath::Classic : zm::RenderPath::Smart;
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128,
                                      PF_PixelFormat_ARGB32};
    s.format = formats[(flags >> 1) & 3];
    s.options.layout = {4 * (flags >> 4), (flags & 8) != 0};
    switch (in.U8() % 4) {
        case 0: s.width = in.U8() % 33, s.height = in.U8() % 33; break;
        case 1: s.width = 1, s.height = Along(in); break;
        case 2: s.width = Along(in), s.height = 1; break;
        default: s.width = in.U8() % 9, s.height = in.U8() % 9;
    }
    const PF_RationalScale fx = ReadFactor(in);
    s.options.downsample = {fx, ReadFactor(in)};
    s.options.frame = in.U8() % 4;
    if (s.options.path == zm::RenderPath::Smart) {
        if (in.U8() & 1) s.options.request = ReadRect(in);
        // At most 4 x 4 tiles of uneven sizes, so that an input renders fast.
        const uint8_t tiles = in.U8();
        if (tiles & 0x80) {
            const A_long w = zm::ReducedSize(s.width, fx),
                         h = zm::ReducedSize(s.height, s.options.downsample.y);
            s.options.tileWidth = (w + (tiles & 3)) / (1 + (tiles >> 2 & 3)) + (tiles >> 4 & 3);
            s.options.tileHeight = (h + (tiles & 3)) / (1 + (tiles >> 2 & 3)) + (tiles >> 5 & 3);
        }
    } else if (in.U8() & 1) {
        s.options.buffer = ReadRect(in);
    }
    const uint16_t rawMask = in.U16();
    for (PF_ParamIndex i = 1; i < PARAM_COUNT; ++i) {
        if ((rawMask >> (i - 1) & 1) == 0) continue;
        if (std::optional<RawValue> raw = ReadRaw(in, i)) {
            char value[96];
            std::snprintf(value, sizeof value, " p%d=%d,%d,%.17g", i, raw->i, raw->j, raw->d);
            s.text += value;
            s.raw.emplace_back(i, *raw);
        }
    }
    const uint8_t faults = in.U8();
    if (faults >= 0xA0) {
        for (int n = 1 + faults % 3; n > 0; --n) ReadFault(in, s);
    }
    s.faults.addParamError = kAddParamError;
    s.faults.outputError = kOutputError;
    s.faults.paramCheckoutError = kParamError;
    s.faults.genericError = PF_Err_UNRECOGNIZED_PARAM_TYPE;
    s.faults.layerPixelsError = PF_Err_INTERNAL_STRUCT_DAMAGED;
    s.faults.checkoutLayerError = PF_Err_INVALID_CALLBACK;

    char text[200];
    std::snprintf(text, sizeof text,
                  "%s %dx%d depth %d layout %d%s at %s request %d,%d,%d,%d tiles %dx%d "
                  "buffer %d,%d,%d,%d frame %d raw %04x",
                  s.options.path == zm::RenderPath::Smart ? "smart" : "classic", s.width, s.height,
                  zm::WithPixel(s.format, []<class Pixel>(Pixel) { return zm::PixelTraits<Pixel>::bits; }),
                  s.options.layout.extraRowBytes, s.options.layout.bottomUp ? " bottom up" : "",
                  zm::FactorsText(s.options.downsample).c_str(), s.options.request.left,
                  s.options.request.top, s.options.request.right, s.options.request.bottom,
                  s.options.tileWidth, s.options.tileHeight, s.options.buffer.left, s.options.buffer.top,
                  s.options.buffer.right, s.options.buffer.bottom, s.options.frame, rawMask);
    s.text = text + s.text;
    return s;
}

const char* const kGeometries[] = {ZM_GEOMETRY_CHOICES(ZM_CHOICE_NAME)};
const char* const kAnchors[] = {ZM_ANCHOR_CHOICES(ZM_CHOICE_NAME)};
const char* const kSamples[] = {ZM_SAMPLE_CHOICES(ZM_CHOICE_NAME)};

// The values a user could give, from one byte each: realistic scenes before the raw ones.
rt::Look ReadLook(Reader& in, A_long width, A_long height) {
    rt::Look look;
    const uint8_t bits = in.U8();
    look.geometry = kGeometries[bits & 3];
    look.anchor = kAnchors[bits >> 2 & 1];
    look.sample = kSamples[bits >> 3 & 1];
    look.antialias = (bits >> 4 & 1) != 0;
    const uint8_t cell = in.U8();
    look.cellSize = 2.0 + cell % 40 + in.U8() / 256.0;
    look.scaleU = 10.0 + in.U8() * 2;
    look.scaleV = 10.0 + in.U8() * 2;
    look.rotation = in.S8() * 1.5;
    look.gap = (bits >> 5) * 0.75;
    look.centerX = in.U8() % (width + 1) + 0.25;
    look.centerY = in.U8() % (height + 1) + 0.5;
    return look;
}

// Pixel must be the type that matches the layer's format; Layer makes that choice. The same seed
// and size always give the same pixels, so a stored input reproduces its frame.
template <class Pixel>
void FillLayer(zm::World& layer, uint8_t seed) {
    // The xorshift below would stay at 0 for ever if it started there; the + 1 gives seed 0 a
    // start of 1.
    uint32_t h = seed * 2654435761u + 1;
    for (A_long y = 0; y < layer.height(); ++y) {
        for (A_long x = 0; x < layer.width(); ++x) {
            // One step per pixel; the channels are all taken from different bits of this one
            // value.
            h ^= h << 13, h ^= h >> 17, h ^= h << 5;
            Pixel& p = layer.At<Pixel>(x, y);
            if constexpr (sizeof(p.alpha) == 1) {
                p = {static_cast<A_u_char>(h), static_cast<A_u_char>(h >> 8), static_cast<A_u_char>(h >> 16),
                     static_cast<A_u_char>(h >> 24)};
            } else if constexpr (sizeof(p.alpha) == 2) {
                // The 16-bit format's white is 32768, not 65535, so the remainder keeps each
                // channel in 0..32768.
                p = {static_cast<A_u_short>((h & 0xFFFF) % 32769), static_cast<A_u_short>((h >> 8) % 32769),
                     static_cast<A_u_short>((h >> 12) % 32769), static_cast<A_u_short>((h >> 16) % 32769)};
            } else {
                // Float channels leave 0..1 on purpose: alpha reaches 1.275, red runs from -0.5 to
                // 2.05 and blue comes close to 2.
                p = {(h & 0xFF) / 200.0f, (h >> 8 & 0xFF) / 100.0f - 0.5f, (h >> 16 & 0xFF) / 255.0f,
                     (h >> 24) / 128.0f};
                // Five bits must be zero, so about one pixel in 32 is hit. The index is taken from
                // bit 9 up, clear of the tested bits 4 to 8; overlapping them would leave some
                // entries unreachable.
                if ((seed & 1) && (h & 0x1F0) == 0)
                    p.red = kSpecialPixels[(h >> 9) % std::size(kSpecialPixels)];
            }
        }
    }
}

std::unique_ptr<zm::World> Layer(const Scene& s, uint8_t seed) {
    auto layer = std::make_unique<zm::World>(s.width, s.height, s.format);
    zm::WithPixel(s.format, [&]<class Pixel>(Pixel) { FillLayer<Pixel>(*layer, seed); });
    return layer;
}

// A parameter without which Smart Render must not build the grid.
bool Needed(PF_ParamIndex index) {
    return index >= 1 && index < PARAM_COUNT && (ParamRowOf(index).readers & READ_BY_GRID) != 0;
}

// The codes a command may return for the faults that took effect in it; an empty list means
// the command must succeed, a non-empty one that it must fail with one of them.
std::vector<PF_Err> PassedOn(const zm::CommandRecord& record) {
    std::vector<PF_Err> codes;
    for (const zm::FiredFault& f : record.outcome.fired) {
        using K = zm::FiredFault::Kind;
        const bool smart = record.cmd == PF_Cmd_SMART_RENDER;
        const bool pre = record.cmd == PF_Cmd_SMART_PRE_RENDER;
        // A fault can fire without an error, as when pixels are missing rather than refused; for
        // the output and the layer's pixels that adds no code.
        const bool refused = f.err != PF_Err_NONE;
        // Each fault counts only in the command that must report it: output, pixels and parameters
        // in Smart Render, the layer checkout in Smart PreRender, an interrupt in any command. A
        // fault that fits no clause adds nothing, so alone it must not make the command fail.
        if ((f.kind == K::Output && smart && refused) || (f.kind == K::LayerPixels && smart && refused) ||
            (f.kind == K::CheckoutLayer && pre) || (f.kind == K::ParamCheckout && smart && Needed(f.index)) ||
            f.kind == K::Interrupt) {
            codes.push_back(f.err);
        }
        // Every missing suite but the world suite must surface as this one code, whichever command
        // asked for it. The command has to succeed without the world suite.
        if (f.kind == K::MissingSuite && f.suite != kPFWorldSuite) codes.push_back(PF_Err_BAD_CALLBACK_PARAM);
    }
    return codes;
}

void CheckRender(const Scene& s, const zm::FrameRender& render, const char* which) {
    const std::string what = std::string(which) + ": ";
    // Broken does not return, so the first leftover ends the run; this holds for frames with
    // faults too.
    for (const std::string& line : render.Leftovers()) Broken(s.text, what + line);
    for (const zm::CommandRecord& record : render.commands) {
        const std::vector<PF_Err> codes = PassedOn(record);
        const PF_Err err = record.outcome.err;
        // This works both ways: a command that succeeds although a fault should have stopped it
        // breaks the contract just as an unexplained error does.
        const bool expected =
            codes.empty() ? err == PF_Err_NONE : std::find(codes.begin(), codes.end(), err) != codes.end();
        if (!expected) {
            Broken(s.text, what + "command " + std::to_string(record.cmd) + " returned " +
                               std::to_string(err) +
                               (codes.empty() ? " with no fault to pass on" : " for the faults it met"));
        }
    }
}

// The output of part equals whole where both lie on the layer; each is placed by its rectangle.
void CheckSamePart(const Scene& s, const zm::FrameRender& part, const zm::FrameRender& whole,
                   const char* which) {
    // Both rectangles are in the same frame coordinates, and only their overlap is compared; if
    // they do not meet, the loops do not run and nothing is checked.
    const PF_LRect a = part.outputRect, b = whole.outputRect;
    const A_long left = std::max(a.left, b.left), top = std::max(a.top, b.top);
    const A_long right = std::min(a.right, b.right), bottom = std::min(a.bottom, b.bottom);
    const size_t pixel = zm::PixelSize(s.format);
    for (A_long y = top; y < bottom; ++y) {
        for (A_long x = left; x < right; ++x) {
            // Going through Row keeps the comparison independent of padding and row direction,
            // which the two renders may not share. With a part starting at column 3 and a whole at
            // 0, x = 5 is column 2 of the part and column 5 of the whole.
            const std::byte* p = part.output->Row(y - a.top) + (x - a.left) * pixel;
            const std::byte* w = whole.output->Row(y - b.top) + (x - b.left) * pixel;
            // Bytes, not numbers: a NaN equals itself when its bits match, while 0.0 and -0.0
            // differ.
            if (std::memcmp(p, w, pixel) != 0) {
                std::string bytes;
                for (size_t i = 0; i < pixel; ++i) bytes += " " + std::to_string(static_cast<int>(p[i]));
                bytes += " against";
                for (size_t i = 0; i < pixel; ++i) bytes += " " + std::to_string(static_cast<int>(w[i]));
                Broken(s.text, std::string(which) + " differs from the whole frame at " + std::to_string(x) +
                                   "," + std::to_string(y) + ":" + bytes);
            }
        }
    }
}

const char* ModulePath() { return ZM_MODULE_PATH; }

}  // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Kept loaded for the whole run: each input's host opens it again, and the coverage the
    // fuzzer follows lives in it.
    static zm::Module keep(ModulePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    Scene s = ReadScene(in);
    // The last byte chooses the host's threads, so that the fields before it keep their places.
    const int threads = size > 0 ? 1 + data[size - 1] % 4 : 1;
    zm::Effect effect(ModulePath(), s.width, s.height, threads);
    rt::SetLook(effect.values(), ReadLook(in, s.width, s.height));
    const auto layer = Layer(s, in.U8());
    zm::Host& host = effect.host();
    host.faults() = s.faults;

    PF_OutData out{};
    const zm::CommandOutcome about = host.Send(PF_Cmd_ABOUT, out);
    const PF_Err aboutErr =
        s.faults.missingSuites.count(kPFANSISuite) ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_NONE;
    if (about.err != aboutErr) Broken(s.text, "About returned " + std::to_string(about.err));
    for (const std::string& line : about.leftovers) Broken(s.text, "About: " + line);
    if (s.refuseAddParamAt != 0) {
        host.faults().refuseAddParamAt = s.refuseAddParamAt;
        const zm::CommandOutcome setup = host.Send(PF_Cmd_PARAMS_SETUP, out);
        if (setup.err != kAddParamError) Broken(s.text, "Params Setup returned " + std::to_string(setup.err));
        for (const std::string& line : setup.leftovers) Broken(s.text, "Params Setup: " + line);
        host.faults().refuseAddParamAt = 0;
    }

    const std::vector<std::pair<PF_ParamIndex, RawValue>> raw = s.raw;
    s.options.adjustParam = [&raw](PF_ParamIndex index, PF_ParamDef& def) {
        for (const auto& [i, value] : raw) {
            if (i == index) ApplyRaw(index, value, def);
        }
    };
    const zm::FrameRender render = effect.RenderFrame(*layer, s.options);
    CheckRender(s, render, "render");
    // A classic buffer reaching past the layer is a bigger frame, not a cut of this one.
    const PF_LRect& cut = render.outputRect;
    const bool inside = cut.left >= 0 && cut.top >= 0 &&
                        cut.right <= zm::ReducedSize(s.width, s.options.downsample.x) &&
                        cut.bottom <= zm::ReducedSize(s.height, s.options.downsample.y);
    if (s.faulty || (s.options.path == zm::RenderPath::Classic && !inside)) return 0;

    // Without faults, however the host cuts the frame, the pixels are those of the whole frame.
    zm::RenderOptions whole;
    whole.path = s.options.path;
    whole.frame = s.options.frame;
    whole.downsample = s.options.downsample;
    whole.adjustParam = s.options.adjustParam;
    const zm::FrameRender reference = effect.RenderFrame(*layer, whole);
    CheckRender(s, reference, "whole frame");
    CheckSamePart(s, render, reference,
                  s.options.path == zm::RenderPath::Smart ? "the tiled request" : "the buffer");
    return 0;
}
