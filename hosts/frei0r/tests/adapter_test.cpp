// The adapter loaded as a frei0r host loads it: what it publishes, how it clamps what a host
// passes, a module named that cannot be used, instances used from several threads at once,
// and what an instance keeps.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <malloc.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "Adapter.h"
#include "PatternFrame.h"
#include "alloc/FailingNew.h"

namespace zm::frei0r::test {
namespace {

constexpr unsigned kWidth = 64;
constexpr unsigned kHeight = 48;
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<std::uint32_t> Frame(int number) {
    const Bytes bytes = PatternFrame(kWidth, kHeight, number);
    std::vector<std::uint32_t> frame(kWidth * kHeight);
    std::memcpy(frame.data(), bytes.data(), bytes.size());
    return frame;
}

class AdapterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { unsetenv("ZIRVA_MOSAIC_MODULE"); }
    Adapter adapter{ZM_ADAPTER_PATH};
};

TEST_F(AdapterTest, PublishesTheModulesParametersWithDefaultsAHostCanHold) {
    ASSERT_EQ(adapter.init(), 1);
    f0r_plugin_info_t info{};
    adapter.pluginInfo(&info);
    EXPECT_STREQ(info.name, "Zirva Mosaic");
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    const std::vector<std::pair<std::string, int>> expected = {
        {"Grid Geometry", F0R_PARAM_DOUBLE}, {"Grid Center X", F0R_PARAM_DOUBLE},
        {"Grid Center Y", F0R_PARAM_DOUBLE}, {"Grid Anchor", F0R_PARAM_DOUBLE},
        {"Grid Rotation", F0R_PARAM_DOUBLE}, {"Cell Size", F0R_PARAM_DOUBLE},
        {"Cell Scale U", F0R_PARAM_DOUBLE},  {"Cell Scale V", F0R_PARAM_DOUBLE},
        {"Sample", F0R_PARAM_DOUBLE},        {"Gap Width", F0R_PARAM_DOUBLE},
        {"Antialiasing", F0R_PARAM_BOOL}};
    ASSERT_EQ(info.num_params, static_cast<int>(expected.size()));

    f0r_instance_t instance = adapter.construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t p{}, again{};
        adapter.paramInfo(&p, i);
        adapter.paramInfo(&again, i);
        EXPECT_EQ(p.name, expected[i].first);
        EXPECT_EQ(p.type, expected[i].second) << p.name;
        EXPECT_EQ(p.name, again.name) << "the strings are the adapter's, the same on every call";
        ASSERT_NE(p.explanation, nullptr);
        // GStreamer holds every double and bool in 0..1 and sets its defaults back.
        double value = -1;
        adapter.getParam(instance, &value, i);
        EXPECT_GE(value, 0.0) << p.name;
        EXPECT_LE(value, 1.0) << p.name;
    }
    adapter.destruct(instance);
}

// The effect's code inside the adapter stays its own: its two entry points are not among the
// adapter's symbols, where a host's own or another module's could meet them.
TEST_F(AdapterTest, CarriesTheEffectWithoutExportingItsEntryPoints) {
    for (const char* name : {"PluginDataEntryFunction2", "EffectMain"})
        EXPECT_EQ(dlsym(adapter.handle, name), nullptr) << name;
}

// Frames without pixels or wider than the host's largest world (30000) make no instance.
TEST_F(AdapterTest, ImpossibleFrameSizesMakeNoInstance) {
    for (const auto& [width, height] : {std::pair{0u, kHeight}, std::pair{kWidth, 0u}, std::pair{30001u, 8u},
                                        std::pair{8u, 30001u}, std::pair{8u, 4294967295u}}) {
        EXPECT_EQ(adapter.construct(width, height), nullptr) << width << "x" << height;
    }
    f0r_instance_t largest = adapter.construct(30000, 1);
    EXPECT_NE(largest, nullptr);
    adapter.destruct(largest);
}

// A host that hands back every default it read renders the module's defaults.
TEST_F(AdapterTest, DefaultsSetBackRenderAsTheDefaults) {
    const std::vector<std::uint32_t> in = Frame(0);
    f0r_instance_t instance = adapter.construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    f0r_plugin_info_t info{};
    adapter.pluginInfo(&info);
    for (int i = 0; i < info.num_params; ++i) {
        double value;
        adapter.getParam(instance, &value, i);
        adapter.setParam(instance, &value, i);
    }
    std::vector<std::uint32_t> out(in.size());
    adapter.update(instance, 0, in.data(), out.data());
    adapter.destruct(instance);
    EXPECT_EQ(out, adapter.Render(kWidth, kHeight, in, {}));
}

// What a host may pass that the module does not accept, and the accepted value it stands for.
struct Absurd {
    const char* name;
    std::string param;
    double value;
    double same;  // a value within range that must render the same frame
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const Absurd kAbsurd[] = {
    {"cell_size_huge", "Cell Size", 1e308, 8000.0 / 1000},
    {"cell_size_negative", "Cell Size", -5, 2.0 / 1000},
    {"cell_size_minus_infinity", "Cell Size", -kInf, 2.0 / 1000},
    {"cell_scale_huge", "Cell Scale U", 1e308, 1000.0 / 1000},
    {"gap_negative", "Gap Width", -1, 0},
    {"gap_huge", "Gap Width", 1e308, 8000.0 / 100},
    {"rotation_infinite", "Grid Rotation", kInf, 32767.0 / 1000},
    {"centre_far_right", "Grid Center X", 1e308, 32767.0 / kWidth},
    {"centre_far_up", "Grid Center Y", -kInf, -32767.0 / kHeight},
    {"geometry_past_hex", "Grid Geometry", 7, 1},
    {"geometry_negative", "Grid Geometry", -3, 0},
    {"sample_huge", "Sample", 1e308, 1},
    {"antialiasing_huge", "Antialiasing", 1e308, 1},
    {"antialiasing_negative", "Antialiasing", -1e308, 0},
};

class AbsurdValueTest : public AdapterTest, public ::testing::WithParamInterface<Absurd> {};

TEST_P(AbsurdValueTest, IsClampedAndRenders) {
    const Absurd& c = GetParam();
    const std::vector<std::uint32_t> in = Frame(1);
    // Cell Size 10 first, so that a gap or centre far out still leaves cells to see.
    const std::pair<std::string, double> cells{"Cell Size", 10.0 / 1000};
    const auto clamped = adapter.Render(kWidth, kHeight, in, {cells, {c.param, c.value}});
    EXPECT_EQ(clamped, adapter.Render(kWidth, kHeight, in, {cells, {c.param, c.same}}));

    f0r_instance_t instance = adapter.construct(kWidth, kHeight);
    double x = c.value, back = kNaN;
    adapter.setParam(instance, &x, adapter.Index(c.param));
    adapter.getParam(instance, &back, adapter.Index(c.param));
    EXPECT_TRUE(std::isfinite(back)) << back;
    adapter.destruct(instance);
}

INSTANTIATE_TEST_SUITE_P(Values, AbsurdValueTest, ::testing::ValuesIn(kAbsurd),
                         [](const auto& info) { return std::string(info.param.name); });

// NaN, an index out of range and a null value are ignored: the frame is the one before.
TEST_F(AdapterTest, NaNAndStrayCallsChangeNothing) {
    const std::vector<std::uint32_t> in = Frame(2);
    const std::vector<std::pair<std::string, double>> settings = {{"Grid Geometry", 1},
                                                                  {"Cell Size", 12.0 / 1000}};
    const auto before = adapter.Render(kWidth, kHeight, in, settings);

    f0r_instance_t instance = adapter.construct(kWidth, kHeight);
    for (const auto& [name, v] : settings) {
        double x = v;
        adapter.setParam(instance, &x, adapter.Index(name));
    }
    f0r_plugin_info_t info{};
    adapter.pluginInfo(&info);
    double nan = kNaN, one = 1;
    for (int i = 0; i < info.num_params; ++i) adapter.setParam(instance, &nan, i);
    adapter.setParam(instance, &one, -1);
    adapter.setParam(instance, &one, info.num_params);
    adapter.setParam(instance, nullptr, 0);
    adapter.getParam(instance, &nan, info.num_params);
    std::vector<std::uint32_t> out(in.size());
    adapter.update(instance, 0, in.data(), out.data());
    adapter.destruct(instance);
    EXPECT_EQ(out, before);
}

// Several instances, each with its own settings, rendering frames on their own threads at
// once give the frames each gives alone.
TEST_F(AdapterTest, ThreadsRenderingSeveralInstancesAtOnceMatchOneAtATime) {
    const std::vector<std::vector<std::pair<std::string, double>>> settings = {
        {{"Grid Geometry", 0}, {"Cell Size", 10.0 / 1000}},
        {{"Grid Geometry", 1.0 / 3}, {"Grid Rotation", 30.0 / 1000}, {"Gap Width", 1.0 / 100}},
        {{"Grid Geometry", 2.0 / 3}, {"Sample", 1}, {"Antialiasing", 0}},
        {{"Grid Geometry", 1}, {"Grid Center X", 0.25}, {"Cell Size", 14.0 / 1000}}};
    constexpr int kFrames = 3;
    std::vector<std::vector<std::vector<std::uint32_t>>> alone(settings.size()), together(settings.size());
    for (size_t i = 0; i < settings.size(); ++i) {
        for (int f = 0; f < kFrames; ++f)
            alone[i].push_back(adapter.Render(kWidth, kHeight, Frame(f), settings[i]));
    }
    std::vector<f0r_instance_t> instances;
    for (size_t i = 0; i < settings.size(); ++i) instances.push_back(adapter.construct(kWidth, kHeight));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < settings.size(); ++i) {
        threads.emplace_back([&, i] {
            for (const auto& [name, v] : settings[i]) {
                double x = v;
                adapter.setParam(instances[i], &x, adapter.Index(name));
            }
            for (int f = 0; f < kFrames; ++f) {
                const std::vector<std::uint32_t> in = Frame(f);
                std::vector<std::uint32_t> out(in.size());
                adapter.update(instances[i], f / 25.0, in.data(), out.data());
                together[i].push_back(out);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (f0r_instance_t instance : instances) adapter.destruct(instance);
    for (size_t i = 0; i < settings.size(); ++i) EXPECT_EQ(together[i], alone[i]) << "instance " << i;
}

// A frame whose render finds the heap exhausted, from the adapter's first allocation for it
// on, is passed through unchanged and told on stderr; the instance's next frame renders.
TEST_F(AdapterTest, AFrameThatRunsOutOfMemoryIsPassedThroughAndTheNextRenders) {
    const std::vector<std::uint32_t> in = Frame(3);
    const std::vector<std::pair<std::string, double>> settings = {{"Grid Geometry", 1},
                                                                  {"Cell Size", 12.0 / 1000}};
    const auto rendered = adapter.Render(kWidth, kHeight, in, settings);
    ASSERT_NE(rendered, in);
    f0r_instance_t instance = adapter.construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    for (const auto& [name, v] : settings) {
        double x = v;
        adapter.setParam(instance, &x, adapter.Index(name));
    }
    std::vector<std::uint32_t> failed(in.size(), 0x5a5a5a5a), next(in.size());
    testing::internal::CaptureStderr();
    alloc_test::FailModuleAllocationsAfter(reinterpret_cast<const void*>(adapter.update), 0);
    adapter.update(instance, 0, in.data(), failed.data());
    alloc_test::AllowAllAllocations();
    const std::string said = testing::internal::GetCapturedStderr();
    adapter.update(instance, 0.04, in.data(), next.data());
    adapter.destruct(instance);
    EXPECT_GT(alloc_test::RefusedAllocations(), 0);
    EXPECT_TRUE(failed == in) << "the frame that failed is not the frame passed in";
    EXPECT_NE(said.find("zirva_mosaic: cannot render a frame"), std::string::npos) << said;
    EXPECT_TRUE(next == rendered);
}

// ZIRVA_MOSAIC_MODULE naming a module that cannot be used (a missing file, a file that is no
// module): the adapter says why on stderr once and makes no instance, rather than fall back
// on the effect it carries; GStreamer skips it on f0r_init's 0.
struct Unusable {
    const char* name;
    const char* contents;  // of the file named; null: no file at all
};

class UnusableModuleTest : public ::testing::TestWithParam<Unusable> {};

TEST_P(UnusableModuleTest, MakesNoInstanceAndSaysWhyOnce) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zirva-frei0r-unusable-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // A copy of its own, so that this process's other copy keeps its effect.
    const fs::path copy = dir / (std::string(GetParam().name) + ".so");
    fs::copy_file(ZM_ADAPTER_PATH, copy, fs::copy_options::overwrite_existing);
    const fs::path named = dir / "ZirvaMosaic.so";
    if (GetParam().contents) std::ofstream(named) << GetParam().contents;
    setenv("ZIRVA_MOSAIC_MODULE", named.c_str(), 1);
    testing::internal::CaptureStderr();
    {
        Adapter lonely(copy.string());
        EXPECT_EQ(lonely.init(), 0);
        f0r_plugin_info_t info{};
        lonely.pluginInfo(&info);
        EXPECT_EQ(info.num_params, 0);
        EXPECT_EQ(lonely.construct(kWidth, kHeight), nullptr);
        EXPECT_EQ(lonely.construct(kWidth, kHeight), nullptr);
        lonely.update(nullptr, 0, nullptr, nullptr);
        lonely.destruct(nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("ZIRVA_MOSAIC_MODULE");
    fs::remove_all(dir);
    EXPECT_NE(said.find("zirva_mosaic: cannot use the effect module " + named.string()), std::string::npos)
        << said;
    EXPECT_EQ(said.find("zirva_mosaic:"), said.rfind("zirva_mosaic:")) << "told more than once:\n" << said;
}

INSTANTIATE_TEST_SUITE_P(Modules, UnusableModuleTest,
                         ::testing::Values(Unusable{"missing", nullptr},
                                           Unusable{"not_a_module", "#!/bin/sh\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An adapter alone in a folder, reached through a link as users link plug-ins into
// ~/.frei0r-1/lib, renders with the effect it carries and says nothing.
TEST(LoneAdapterTest, RendersWithoutAModuleBesideItThroughALink) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zirva-frei0r-lone-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "plugins");
    fs::create_directories(dir / "lib");
    // A copy of its own, so that the host loads it afresh rather than the adapter already loaded.
    fs::copy_file(ZM_ADAPTER_PATH, dir / "plugins" / "zirva_mosaic.so");
    fs::create_symlink(dir / "plugins" / "zirva_mosaic.so", dir / "lib" / "zirva_mosaic.so");
    unsetenv("ZIRVA_MOSAIC_MODULE");
    const std::vector<std::uint32_t> in = Frame(4);
    const std::vector<std::pair<std::string, double>> hex = {{"Grid Geometry", 1}, {"Cell Size", 0.012}};
    testing::internal::CaptureStderr();
    std::vector<std::uint32_t> out;
    {
        Adapter linked((dir / "lib" / "zirva_mosaic.so").string());
        EXPECT_EQ(linked.init(), 1);
        out = linked.Render(kWidth, kHeight, in, hex);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    fs::remove_all(dir);
    EXPECT_EQ(said, "");
    EXPECT_EQ(out, Adapter(ZM_ADAPTER_PATH).Render(kWidth, kHeight, in, hex));
    EXPECT_NE(out, in);
}

// Instances keep no frame between calls: six 1080p instances in series, each rendering in
// turn, hold the frames of one render between them, not a layer and a render's worlds each.
TEST_F(AdapterTest, InstancesInSeriesShareTheFramesOfOneRender) {
#ifdef ZM_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator keeps books of its own, which mallinfo2 does not read";
#endif
    constexpr unsigned kW = 1920, kH = 1080;
    constexpr int kInstances = 6;
    const size_t frameBytes = size_t{4} * kW * kH;
    std::vector<std::uint32_t> in(kW * kH, 0x80402010u), out(kW * kH);
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    f0r_instance_t warm = adapter.construct(kW, kH);  // the emulator's threads and suites once
    adapter.update(warm, 0, in.data(), out.data());
    adapter.destruct(warm);
    const size_t before = inUse();
    std::vector<f0r_instance_t> series;
    for (int i = 0; i < kInstances; ++i) series.push_back(adapter.construct(kW, kH));
    for (int f = 0; f < 3; ++f) {
        for (f0r_instance_t instance : series) adapter.update(instance, f / 25.0, in.data(), out.data());
    }
    const size_t between = inUse();
    for (f0r_instance_t instance : series) adapter.destruct(instance);
    EXPECT_LT(between - before, 5 * frameBytes) << (between - before) / frameBytes << " frames";
}

}  // namespace
}  // namespace zm::frei0r::test
