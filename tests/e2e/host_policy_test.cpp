// The two hosts: the strict one, the tests', catches an effect that writes the input it is
// handed, on either path, and alone takes a test's faults and hooks; the production one, the
// tools', renders the same pixels without them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "emulator/Render.h"

namespace {

constexpr A_long kWidth = 37, kHeight = 23;

std::unique_ptr<zm::World> Layer() {
    auto layer = std::make_unique<zm::World>(kWidth, kHeight, PF_PixelFormat_ARGB32);
    for (A_long y = 0; y < kHeight; ++y) {
        for (A_long x = 0; x < kWidth; ++x) {
            const auto v = static_cast<A_u_char>(x * 7 + y * 13);
            layer->At<PF_Pixel>(x, y) = {255, v, static_cast<A_u_char>(255 - v),
                                         static_cast<A_u_char>(x * y)};
        }
    }
    return layer;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

const std::string kScribbling = std::string(ZM_DECLARING_DIR) + "/zm_declaring_scribbling.so";

// A module described once is set up once: the effects made from its description, of any size
// and on either host, render without Global Setup or Params Setup again.
TEST(HostPolicyTest, EveryEffectOfOneDescriptionRendersWithoutSettingTheModuleUpAgain) {
    const zm::Description scribbling = zm::Describe(kScribbling);
    void* module = dlopen(kScribbling.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    const auto* sent = static_cast<const std::atomic<int>*>(dlsym(module, "zm_setups_sent"));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->load(), 2);  // Global Setup and Params Setup
    for (const zm::HostPolicy policy : {zm::HostPolicy::Production, zm::HostPolicy::Strict}) {
        for (const A_long side : {A_long{5}, kWidth}) {
            zm::Effect effect(scribbling, side, side, 1, policy);
            const zm::World layer(side, side, PF_PixelFormat_ARGB64);
            EXPECT_EQ(effect.RenderFrame(layer, {}).err, PF_Err_NONE);
        }
    }
    EXPECT_EQ(sent->load(), 2);
    dlclose(module);
}

TEST(HostPolicyTest, OnlyTheStrictHostCatchesAnEffectWritingItsInput) {
    const zm::Description scribbling = zm::Describe(kScribbling);
    struct Case {
        zm::HostPolicy policy;
        zm::RenderPath path;
        const char* caught;  // empty: a render that succeeds
    };
    const Case cases[] = {
        {zm::HostPolicy::Strict, zm::RenderPath::Classic, "the input layer was written to"},
        {zm::HostPolicy::Strict, zm::RenderPath::Smart, "layer pixels of checkout id 0 were written to"},
        {zm::HostPolicy::Production, zm::RenderPath::Classic, ""},
        {zm::HostPolicy::Production, zm::RenderPath::Smart, ""},
    };
    const std::unique_ptr<zm::World> original = Layer();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.policy == zm::HostPolicy::Strict ? "strict" : "production") +
                     (c.path == zm::RenderPath::Smart ? " smart" : " classic"));
        const std::unique_ptr<zm::World> layer = Layer();
        zm::Effect effect(scribbling, kWidth, kHeight, 2, c.policy);
        zm::RenderOptions options;
        options.path = c.path;
        const zm::FrameRender render = effect.RenderFrame(*layer, options);
        EXPECT_EQ(render.err, PF_Err_NONE);
        const std::string leftovers = Joined(render.Leftovers());
        if (*c.caught == '\0') {
            EXPECT_EQ(leftovers, "");
            ASSERT_TRUE(render.output);
            EXPECT_TRUE(render.output->SamePixels(*original));  // copied before it was written
            // The production host handed over the layer itself, and the effect wrote it.
            EXPECT_FALSE(layer->SamePixels(*original));
        } else {
            EXPECT_NE(leftovers.find(c.caught), std::string::npos) << leftovers;
        }
    }
}

TEST(HostPolicyTest, TheProductionHostTakesNoFaultsNorHooksAndRendersTheSameBits) {
    const zm::Description mosaic = zm::Describe(ZM_MODULE_PATH);
    zm::Effect production(mosaic, kWidth, kHeight, 3, zm::HostPolicy::Production);
    EXPECT_EQ(production.host().injected(), nullptr);
    EXPECT_THROW(production.host().faults(), std::logic_error);
    const std::unique_ptr<zm::World> layer = Layer();
    zm::RenderOptions hooked;
    hooked.adjust = [](PF_InData&) {};
    EXPECT_THROW(production.RenderFrame(*layer, hooked), std::logic_error);
    hooked = {};
    hooked.adjustParam = [](PF_ParamIndex, PF_ParamDef&) {};
    EXPECT_THROW(production.RenderFrame(*layer, hooked), std::logic_error);

    zm::Effect strict(mosaic, kWidth, kHeight, 3, zm::HostPolicy::Strict);
    for (zm::Effect* effect : {&production, &strict}) {
        effect->values().Set("Cell Size", "6");
        effect->values().Set("Grid Geometry", "Hex");
    }
    zm::RenderOptions whole, tiles, buffer;
    tiles.tileWidth = 10;
    tiles.tileHeight = 7;
    buffer.path = zm::RenderPath::Classic;
    buffer.buffer = {3, 2, 30, 20};
    for (const zm::RenderOptions* options : {&whole, &tiles, &buffer}) {
        const zm::FrameRender a = production.RenderFrame(*layer, *options);
        const zm::FrameRender b = strict.RenderFrame(*layer, *options);
        ASSERT_TRUE(a.ok() && b.ok()) << Joined(a.Leftovers()) << Joined(b.Leftovers());
        EXPECT_TRUE(a.output->SamePixels(*b.output));
    }
}

TEST(HostPolicyTest, TheEnvironmentAsksForTheStrictHostByOne) {
    const char* before = std::getenv("ZIRVA_MOSAIC_STRICT_HOST");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    struct Case {
        const char* value;  // null: unset
        zm::HostPolicy policy;
    };
    const Case cases[] = {{nullptr, zm::HostPolicy::Production}, {"1", zm::HostPolicy::Strict},
                          {"0", zm::HostPolicy::Production},     {"", zm::HostPolicy::Production},
                          {"yes", zm::HostPolicy::Production},   {"1 ", zm::HostPolicy::Production}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            setenv("ZIRVA_MOSAIC_STRICT_HOST", c.value, 1);
        } else {
            unsetenv("ZIRVA_MOSAIC_STRICT_HOST");
        }
        EXPECT_EQ(zm::PolicyFromEnvironment(), c.policy);
    }
    if (kept) {
        setenv("ZIRVA_MOSAIC_STRICT_HOST", kept->c_str(), 1);
    } else {
        unsetenv("ZIRVA_MOSAIC_STRICT_HOST");
    }
}

}  // namespace
