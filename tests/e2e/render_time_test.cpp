// What the host hands the effect for a frame: values at the frame's time from keyframes,
// checked against each parameter's range, and the layer and grid at a lower resolution.
#include "render_fixture.h"

#include <stdexcept>

namespace {

TEST(RenderTimeTest, KeyframedValuesRenderAsTheirValueAtTheFrame) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, const char*>> keys;
        int frame;
        const char* same;  // the value for every frame that must give the same picture
    };
    const std::vector<std::pair<const char*, std::vector<Case>>> params = {
        {"Cell Size",
         {{"half-way between keys", {{0, "10"}, {10, "30"}}, 5, "20"},
          {"before the first key", {{4, "10"}, {10, "30"}}, 1, "10"},
          {"after the last key", {{0, "10"}, {10, "30"}}, 25, "30"}}},
        {"Grid Geometry",
         {{"held until the next key", {{0, "Square"}, {10, "Hex"}}, 9, "Square"},
          {"at the key", {{0, "Square"}, {10, "Hex"}}, 10, "Hex"}}},
        {"Grid Center", {{"a point moves in a line", {{0, "10,10"}, {20, "50,30"}}, 5, "20,15"}}},
        {"Grid Rotation", {{"an angle turns in a line", {{2, "0"}, {6, "60"}}, 3, "15"}}},
        {"Antialiasing", {{"a checkbox is held", {{0, "off"}, {8, "on"}}, 7, "off"}}},
    };
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB32);
    for (const auto& [param, cases] : params) {
        for (const Case& c : cases) {
            for (zm::RenderPath path : {zm::RenderPath::Smart, zm::RenderPath::Classic}) {
                SCOPED_TRACE(std::string(param) + ": " + c.name +
                             (path == zm::RenderPath::Smart ? ", SmartFX" : ", classic"));
                zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 2);
                effect.SetFrameRate(29.97);
                effect.values().Set("Grid Rotation", "10");
                for (const auto& [frame, text] : c.keys) effect.values().SetKey(param, frame, text);
                zm::RenderOptions options;
                options.path = path;
                options.frame = c.frame;
                const zm::FrameRender keyed = effect.RenderFrame(*layer, options);
                effect.values().Set(param, c.same);
                options.frame = 0;
                const zm::FrameRender fixed = effect.RenderFrame(*layer, options);
                ASSERT_TRUE(rt::Clean(keyed));
                ASSERT_TRUE(rt::Clean(fixed));
                EXPECT_TRUE(rt::SameAsPart(*keyed.output, *fixed.output));
            }
        }
    }
}

TEST(RenderTimeTest, ValuesOutsideARangeOrChoicesAreRefusedByName) {
    zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 1);
    const std::vector<std::tuple<const char*, const char*, std::vector<const char*>>> refused = {
        {"Cell Size", "1", {"Cell Size", "1", "2 to 8000"}},
        {"Cell Size", "twenty", {"Cell Size", "twenty", "not a number"}},
        {"Cell Scale U", "1000.5", {"Cell Scale U", "1000.5", "10 to 1000"}},
        {"Gap Width", "-1", {"Gap Width", "-1", "0 to 8000"}},
        {"Grid Geometry", "Octagon", {"Grid Geometry", "Octagon", "Square, Diamond, Triangle, Hex"}},
        {"Grid Geometry", "5", {"Grid Geometry", "5", "1 to 4"}},
        {"Sample", "0", {"Sample", "Average, Center"}},
        {"Antialiasing", "maybe", {"Antialiasing", "maybe"}},
        {"Grid Center", "12", {"Grid Center", "12", "x,y"}},
        {"Grid Rotation", "1e9", {"Grid Rotation", "1000000000"}},
        {"Grid Rotation", "32768", {"Grid Rotation", "32768", "-32768 to under 32768"}},
        {"Grid Center", "0,-32768.01", {"Grid Center", "-32768.01", "pixels"}},
        {"Grid", "1", {"no parameter named \"Grid\"", "\"Cell Size\""}},
    };
    for (const auto& [name, text, words] : refused) {
        SCOPED_TRACE(std::string(name) + " = " + text);
        try {
            effect.values().Set(name, text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            for (const char* word : words)
                EXPECT_NE(std::string(e.what()).find(word), std::string::npos) << e.what();
        }
        EXPECT_THROW(effect.values().SetKey(name, 3, text), std::invalid_argument);
    }
    zm::ParamValues& v = effect.values();
    v.Set("Grid Geometry", "hex");
    v.Set("Sample", "2");
    v.Set("Antialiasing", "off");
    EXPECT_EQ(v.ValueAt("Grid Geometry", 0).x, 4);
    EXPECT_EQ(v.ValueAt("Sample", 0).x, 2);
    EXPECT_EQ(v.ValueAt("Antialiasing", 0).x, 0);
    // A point's default is a share of the layer: the centre.
    EXPECT_EQ(v.ValueAt("Grid Center", 0).x, rt::kWidth / 2.0);
    EXPECT_EQ(v.ValueAt("Grid Center", 0).y, rt::kHeight / 2.0);
    // The ends of what 16.16 fixed point holds are values like any other.
    v.Set("Grid Rotation", "-32768");
    EXPECT_EQ(v.ValueAt("Grid Rotation", 0).x, -32768);
    v.Set("Grid Rotation", "32767.99998");
    v.Set("Grid Center", "-32768,32767.99998");
    EXPECT_EQ(v.ValueAt("Grid Center", 0).x, -32768);
}

TEST(RenderTimeTest, AtHalfResolutionCellsAreHalfAsLargeAndTheCentreStaysOnTheLayer) {
    const A_long width = 2 * rt::kWidth, height = 2 * rt::kHeight;
    for (PF_PixelFormat format : rt::kFormats) {
        const auto layer = rt::Pattern(width, height, format);
        const auto reduced = zm::Downsample(*layer, 2);
        ASSERT_EQ(reduced->width(), rt::kWidth);
        ASSERT_EQ(reduced->height(), rt::kHeight);
        for (const rt::Look& look : {rt::Looks()[1], rt::Looks()[6]}) {
            for (zm::RenderPath path : {zm::RenderPath::Smart, zm::RenderPath::Classic}) {
                SCOPED_TRACE(rt::FormatName(format) + " " + rt::Describe(look));
                rt::Look full = look;
                full.centerX = 2 * look.centerX;
                full.centerY = 2 * look.centerY;
                full.cellSize = 2 * look.cellSize;
                full.gap = 2 * look.gap;
                zm::Effect big(ZM_MODULE_PATH, width, height, 2);
                rt::SetLook(big.values(), full);
                zm::RenderOptions half;
                half.path = path;
                half.downsample = 2;
                const zm::FrameRender a = big.RenderFrame(*layer, half);
                // The same frame drawn at full size on the reduced layer, with the look scaled.
                zm::Effect small(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 2);
                rt::SetLook(small.values(), look);
                zm::RenderOptions whole;
                whole.path = path;
                const zm::FrameRender b = small.RenderFrame(*reduced, whole);
                ASSERT_TRUE(rt::Clean(a));
                ASSERT_TRUE(rt::Clean(b));
                EXPECT_TRUE(rt::SameAsPart(*a.output, *b.output));
            }
        }
    }
}

}  // namespace
