// The module at the host's boundary, seen through raw bytes: every record the test hands over is
// a zeroed buffer of the host's size whose fields are written at the host's byte offsets, and
// everything the module answers is read back the same way, never through sdk/'s declarations.
// A field declared at one wrong offset in both the plug-in and the emulator agrees with itself
// everywhere else; here it shows.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/Downsample.h"
#include "emulator/Render.h"
#include "render_fixture.h"

namespace {

// The host's sizes and offsets, in bytes.
namespace at {
constexpr size_t kInData = 408, kOutData = 408, kParamDef = 176, kWorld = 120;
constexpr size_t kBasicSuite = 56, kAnsiSuite = 152, kWorldSuite = 24, kIterate8Suite = 40;
// in_data
constexpr size_t kAddParam = 16, kEffectRef = 184, kWidth = 252, kHeight = 256, kExtentHint = 260;
constexpr size_t kOutputOriginX = 276, kOutputOriginY = 280, kDownsampleX = 284, kDownsampleY = 292;
constexpr size_t kTimeStep = 228, kLocalTimeStep = 236, kTimeScale = 240, kPicaBasic = 384;
// out_data
constexpr size_t kMyVersion = 0, kNumParams = 48, kOutFlags = 96, kReturnMsg = 100, kOutFlags2 = 400;
// a parameter definition, and its value union
constexpr size_t kId = 0, kParamType = 12, kName = 16, kFlags = 48, kU = 56;
// a world
constexpr size_t kData = 24, kRowBytes = 32, kWorldWidth = 36, kWorldHeight = 40, kWorldExtent = 44;
constexpr size_t kPixAspect = 88;
// the suites' functions
constexpr size_t kAcquireSuite = 0, kReleaseSuite = 8, kSprintf = 120, kGetPixelFormat = 16;
constexpr size_t kIterate = 0, kIterateGeneric = 32;
}  // namespace at

// The host's code for an 8-bit world.
constexpr int32_t kArgb32 = 1650946657;

struct Raw {
    explicit Raw(size_t bytes, unsigned char fill = 0) : bytes(bytes + 16, fill) {}
    std::vector<unsigned char> bytes;

    unsigned char* base() {
        auto p = reinterpret_cast<uintptr_t>(bytes.data());
        return reinterpret_cast<unsigned char*>((p + 15) & ~uintptr_t{15});
    }
    template <class T>
    void Put(size_t offset, T value) {
        std::memcpy(base() + offset, &value, sizeof value);
    }
    template <class T>
    T Get(size_t offset) {
        T value;
        std::memcpy(&value, base() + offset, sizeof value);
        return value;
    }
    template <class Fn>
    void PutFunction(size_t offset, Fn* fn) {
        Put(offset, reinterpret_cast<void*>(fn));
    }
};

template <class T>
T Read(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

// The test's host: suites and callbacks of its own, with the host's slots, serial and plain.
int Sprintf(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, 256, format, args);
    va_end(args);
    return n;
}

int GetPixelFormat(const void*, int32_t* format) {
    *format = kArgb32;
    return 0;
}

using PixelFn = int (*)(void*, int32_t, int32_t, unsigned char*, unsigned char*);

// Calls the pixel function for every pixel of dst with the pixel of src at the same place, or a
// transparent one past src's edge.
int Iterate8(void*, int32_t, int32_t, void* src, const void*, void* refcon, PixelFn fn, void* dst) {
    unsigned char blank[4] = {};
    const auto width = Read<int32_t>(dst, at::kWorldWidth), height = Read<int32_t>(dst, at::kWorldHeight);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            unsigned char* in = blank;
            if (src != nullptr && x < Read<int32_t>(src, at::kWorldWidth) &&
                y < Read<int32_t>(src, at::kWorldHeight)) {
                in = Read<unsigned char*>(src, at::kData) + y * Read<int32_t>(src, at::kRowBytes) + 4 * x;
            }
            unsigned char* out =
                Read<unsigned char*>(dst, at::kData) + y * Read<int32_t>(dst, at::kRowBytes) + 4 * x;
            if (const int err = fn(refcon, x, y, in, out)) return err;
        }
    }
    return 0;
}

int IterateGeneric(int32_t iterations, void* refcon, int (*fn)(void*, int32_t, int32_t, int32_t)) {
    for (int32_t i = 0; i < iterations; ++i) {
        if (const int err = fn(refcon, 0, i, iterations)) return err;
    }
    return 0;
}

struct RawHost {
    RawHost() {
        ansi.PutFunction(at::kSprintf, &Sprintf);
        world.PutFunction(at::kGetPixelFormat, &GetPixelFormat);
        iterate8.PutFunction(at::kIterate, &Iterate8);
        iterate8.PutFunction(at::kIterateGeneric, &IterateGeneric);
        basic.PutFunction(at::kAcquireSuite, &Acquire);
        basic.PutFunction(at::kReleaseSuite, &Release);
        current = this;
    }
    ~RawHost() { current = nullptr; }

    static int Acquire(const char* name, int32_t version, const void** suite) {
        const std::string n = name;
        *suite = n == "PF ANSI Suite" && version == 1       ? current->ansi.base()
                 : n == "PF World Suite" && version == 2    ? current->world.base()
                 : n == "PF Iterate8 Suite" && version == 2 ? current->iterate8.base()
                                                            : nullptr;
        if (*suite == nullptr) return 1;
        ++current->held;
        return 0;
    }
    static int Release(const char*, int32_t) {
        --current->held;
        return 0;
    }

    // in_data of the host's size with the basic suite at its place.
    Raw InData() {
        Raw in(at::kInData);
        in.Put(at::kPicaBasic, basic.base());
        in.Put(at::kEffectRef, static_cast<void*>(this));
        in.Put<int32_t>(at::kTimeStep, 1);
        in.Put<int32_t>(at::kLocalTimeStep, 1);
        in.Put<uint32_t>(at::kTimeScale, 1);
        return in;
    }

    Raw basic{at::kBasicSuite}, ansi{at::kAnsiSuite}, world{at::kWorldSuite}, iterate8{at::kIterate8Suite};
    int held = 0;  // suites acquired and not released
    static inline RawHost* current = nullptr;
};

class RawBoundaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        handle = dlopen(ZM_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        main = reinterpret_cast<Main>(dlsym(handle, "EffectMain"));
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        if (handle != nullptr) dlclose(handle);
    }

    using Main = int (*)(int32_t, void*, void*, void**, void*, void*);
    void* handle = nullptr;
    Main main = nullptr;
    RawHost host;
};

TEST_F(RawBoundaryTest, GlobalSetupWritesItsThreeFieldsAtTheHostsOffsetsAndNothingElse) {
    Raw in = host.InData();
    Raw out(at::kOutData, 0xCD);
    ASSERT_EQ(main(1, in.base(), out.base(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(out.Get<uint32_t>(at::kMyVersion), 0x80601u);
    EXPECT_EQ(out.Get<int32_t>(at::kOutFlags), 0x2000000);
    EXPECT_EQ(out.Get<int32_t>(at::kOutFlags2), 0x8001408);
    for (size_t i = 0; i < at::kOutData; ++i) {
        const bool written = i < 4 || (i >= at::kOutFlags && i < at::kOutFlags + 4) || i >= at::kOutFlags2;
        if (!written) {
            ASSERT_EQ(out.base()[i], 0xCD) << "byte " << i << " of out_data was written";
        }
    }
}

TEST_F(RawBoundaryTest, AboutWritesItsTextIntoReturnMsgThroughTheAnsiSuiteOfTheBasicSuite) {
    Raw in = host.InData();
    Raw out(at::kOutData);
    ASSERT_EQ(main(0, in.base(), out.base(), nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.base() + at::kReturnMsg),
                 "Zirva Mosaic v1.0.0 - Zirva\rTurns the layer into Square / Diamond / Triangle / Hex tiles, "
                 "each the colour of what it covers.");
    EXPECT_EQ(host.held, 0);
}

// Params Setup, each definition read at the host's offsets when add_param receives it.
std::vector<std::vector<unsigned char>> added;
int AddParam(void*, int32_t index, const void* def) {
    EXPECT_EQ(index, -1);
    const auto* bytes = static_cast<const unsigned char*>(def);
    std::vector<unsigned char> copy(bytes, bytes + at::kParamDef);
    // The strings the definition points at, appended, as the host copies them during the call.
    for (size_t offset : {at::kU + 8}) {
        const int32_t type = Read<int32_t>(def, at::kParamType);
        if (type != 7 && type != 4) continue;
        const char* text = Read<const char*>(def, offset);
        copy.insert(copy.end(), text, text + std::strlen(text) + 1);
    }
    added.push_back(std::move(copy));
    return 0;
}

TEST_F(RawBoundaryTest, ParamsSetupHandsOverDefinitionsOfTheHostsLayout) {
    added.clear();
    Raw in = host.InData();
    in.PutFunction(at::kAddParam, &AddParam);
    Raw out(at::kOutData);
    ASSERT_EQ(main(4, in.base(), out.base(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(out.Get<int32_t>(at::kNumParams), 17);
    struct Expected {
        int32_t id, type;
        const char* name;
        int32_t flags;
    };
    const Expected expected[] = {{1, 13, "Grid", 0},
                                 {2, 7, "Grid Geometry", 0},
                                 {3, 6, "Grid Center", 0},
                                 {4, 7, "Grid Anchor", 32},
                                 {5, 3, "Grid Rotation", 32},
                                 {6, 10, "Cell Size", 32},
                                 {7, 10, "Cell Scale U", 32},
                                 {8, 10, "Cell Scale V", 32},
                                 {9, 14, "", 0},
                                 {10, 13, "Mosaic", 0},
                                 {29, 7, "Sample", 0},
                                 {28, 10, "Gap Width", 32},
                                 {23, 14, "", 0},
                                 {24, 13, "Rendering", 32},
                                 {25, 4, "Antialiasing", 32},
                                 {27, 14, "", 0}};
    ASSERT_EQ(added.size(), std::size(expected));
    for (size_t i = 0; i < added.size(); ++i) {
        const unsigned char* d = added[i].data();
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(Read<int32_t>(d, at::kId), expected[i].id);
        EXPECT_EQ(Read<int32_t>(d, at::kParamType), expected[i].type);
        EXPECT_STREQ(reinterpret_cast<const char*>(d + at::kName), expected[i].name);
        EXPECT_EQ(Read<int32_t>(d, at::kFlags), expected[i].flags);
    }
    // A popup: value, number of choices, default, then the choices' text.
    const unsigned char* geometry = added[1].data();
    EXPECT_EQ(Read<int32_t>(geometry, at::kU), 1);
    EXPECT_EQ(Read<int16_t>(geometry, at::kU + 4), 4);
    EXPECT_EQ(Read<int16_t>(geometry, at::kU + 6), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(geometry + at::kParamDef), "Square|Diamond|Triangle|Hex");
    // The point's defaults are 50 % of the layer in 16.16 fixed point.
    const unsigned char* center = added[2].data();
    EXPECT_EQ(Read<int32_t>(center, at::kU + 12), 0x320000);
    EXPECT_EQ(Read<int32_t>(center, at::kU + 16), 0x320000);
    // A float slider: value, then past its 32-byte description the ranges and default as
    // floats, the precision and the display flags.
    const unsigned char* size = added[5].data();
    EXPECT_EQ(Read<double>(size, at::kU), 100.0);
    EXPECT_EQ(Read<float>(size, at::kU + 48), 2.0f) << "valid_min";
    EXPECT_EQ(Read<float>(size, at::kU + 52), 8000.0f) << "valid_max";
    EXPECT_EQ(Read<float>(size, at::kU + 56), 4.0f) << "slider_min";
    EXPECT_EQ(Read<float>(size, at::kU + 60), 1000.0f) << "slider_max";
    EXPECT_EQ(Read<float>(size, at::kU + 64), 100.0f) << "dephault";
    EXPECT_EQ(Read<int16_t>(size, at::kU + 68), 1) << "precision";
    EXPECT_EQ(Read<int16_t>(size, at::kU + 70), 0) << "display_flags";
    EXPECT_EQ(Read<int16_t>(added[6].data(), at::kU + 70), 1) << "Cell Scale U shows per cent";
    // The checkbox: ticked by default, no text beside it.
    const unsigned char* antialiasing = added[14].data();
    EXPECT_EQ(Read<int32_t>(antialiasing, at::kU), 1);
    EXPECT_EQ(Read<char>(antialiasing, at::kU + 4), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(antialiasing + at::kParamDef), "");
}

// A world of the host's layout over pixels of ours.
Raw WorldOver(unsigned char* pixels, int32_t width, int32_t height, int32_t rowbytes) {
    Raw w(at::kWorld);
    w.Put(at::kData, static_cast<void*>(pixels));
    w.Put(at::kRowBytes, rowbytes);
    w.Put(at::kWorldWidth, width);
    w.Put(at::kWorldHeight, height);
    w.Put(at::kWorldExtent + 8, width);
    w.Put(at::kWorldExtent + 12, height);
    w.Put<int32_t>(at::kPixAspect, 1);
    w.Put<uint32_t>(at::kPixAspect + 4, 1);
    return w;
}

// The classic Render with every value, the layer, the output buffer's origin and the
// downsampling written at the host's offsets renders what the emulator renders.
TEST_F(RawBoundaryTest, ClassicRenderReadsInDataAndDefinitionsAtTheHostsOffsets) {
    constexpr int32_t kW = 96, kH = 64;
    const auto layer = rt::Pattern(kW, kH, PF_PixelFormat_ARGB32);
    const PF_LRect buffer{4, 6, 40, 30};

    zm::Effect effect(ZM_MODULE_PATH, kW, kH, 2);
    effect.values().Set("Grid Geometry", "Hex");
    effect.values().Set("Grid Center", "30,20");
    effect.values().Set("Grid Rotation", "30");
    effect.values().Set("Cell Size", "12");
    effect.values().Set("Cell Scale V", "80");
    effect.values().Set("Gap Width", "1");
    zm::RenderOptions options;
    options.path = zm::RenderPath::Classic;
    options.downsample = 2;
    options.buffer = buffer;
    const zm::FrameRender reference = effect.RenderFrame(*layer, options);
    ASSERT_TRUE(rt::Clean(reference));

    std::unique_ptr<zm::World> half = zm::Downsample(*layer, 2);
    Raw input = WorldOver(reinterpret_cast<unsigned char*>(half->Row(0)), half->width(), half->height(),
                          half->def()->rowbytes);
    const int32_t outW = buffer.right - buffer.left, outH = buffer.bottom - buffer.top;
    std::vector<unsigned char> pixels(static_cast<size_t>(outW) * outH * 4, 0x5A);
    Raw output = WorldOver(pixels.data(), outW, outH, outW * 4);

    std::vector<Raw> defs(17, Raw(at::kParamDef));
    const int32_t types[17] = {0, 13, 7, 6, 7, 3, 10, 10, 10, 14, 13, 7, 10, 14, 13, 4, 14};
    for (int i = 0; i < 17; ++i) defs[i].Put(at::kParamType, types[i]);
    std::memcpy(defs[0].base() + at::kU, input.base(), at::kWorld);
    defs[2].Put<int32_t>(at::kU, 4);         // Hex
    defs[3].Put<int32_t>(at::kU, 15 << 16);  // the centre at half size, 16.16
    defs[3].Put<int32_t>(at::kU + 4, 10 << 16);
    defs[4].Put<int32_t>(at::kU, 1);         // Vertex
    defs[5].Put<int32_t>(at::kU, 30 << 16);  // degrees, 16.16
    defs[6].Put<double>(at::kU, 12.0);       // Cell Size, full-size pixels
    defs[7].Put<double>(at::kU, 100.0);
    defs[8].Put<double>(at::kU, 80.0);
    defs[11].Put<int32_t>(at::kU, 1);   // Average
    defs[12].Put<double>(at::kU, 1.0);  // Gap Width
    defs[15].Put<int32_t>(at::kU, 1);   // antialiased
    std::vector<void*> params;
    for (Raw& d : defs) params.push_back(d.base());

    Raw in = host.InData();
    in.Put(at::kWidth, kW);
    in.Put(at::kHeight, kH);
    in.Put(at::kExtentHint + 8, half->width());
    in.Put(at::kExtentHint + 12, half->height());
    in.Put(at::kOutputOriginX, buffer.left);
    in.Put(at::kOutputOriginY, buffer.top);
    for (size_t factor : {at::kDownsampleX, at::kDownsampleY}) {
        in.Put<int32_t>(factor, 1);
        in.Put<uint32_t>(factor + 4, 2);
    }
    Raw out(at::kOutData);
    ASSERT_EQ(main(11, in.base(), out.base(), params.data(), output.base(), nullptr), 0);
    EXPECT_EQ(host.held, 0);

    const zm::World& expected = *reference.output;
    ASSERT_EQ(expected.width(), outW);
    ASSERT_EQ(expected.height(), outH);
    int differing = 0;
    for (int32_t y = 0; y < outH; ++y) {
        differing +=
            std::memcmp(pixels.data() + static_cast<size_t>(y) * outW * 4, expected.Row(y), outW * 4) != 0;
    }
    EXPECT_EQ(differing, 0) << "rows that differ from the emulator's render";
}

}  // namespace
