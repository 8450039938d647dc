// The host refuses what a strict host refuses, and says why: definitions add_param cannot take,
// a message longer than return_msg, iteration progress out of range, layers and worlds past
// the largest it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "emulator/CommandScope.h"
#include "emulator/Render.h"
#include "emulator/Suites.h"
#include "emulator/World.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

PF_ParamDef Slider() {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_FLOAT_SLIDER;
    std::strcpy(def.name_do_not_use_directly, "Size");
    def.uu.id = 5;
    def.u.fs_d.valid_min = 0;
    def.u.fs_d.slider_min = 1;
    def.u.fs_d.slider_max = 10;
    def.u.fs_d.valid_max = 20;
    def.u.fs_d.value = def.u.fs_d.dephault = 4;
    return def;
}

PF_ParamDef Popup() {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_POPUP;
    std::strcpy(def.name_do_not_use_directly, "Shape");
    def.uu.id = 6;
    def.u.pd.num_choices = 3;
    def.u.pd.value = def.u.pd.dephault = 2;
    def.u.pd.u.namesptr = "A|B|C";
    return def;
}

PF_ParamDef Plain(PF_ParamType type, A_long id) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = type;
    def.uu.id = id;
    return def;
}

TEST(StrictHostTest, AddParamRefusesAFaultyDefinitionAndNamesTheDefect) {
    struct Case {
        const char* name;
        std::vector<PF_ParamDef> before;  // accepted first
        PF_ParamDef def;
        const char* defect;  // empty: accepted
    };
    auto with = [](PF_ParamDef def, const std::function<void(PF_ParamDef&)>& change) {
        change(def);
        return def;
    };
    const PF_ParamDef start = Plain(PF_Param_GROUP_START, 1);
    const Case cases[] = {
        {"a sound slider", {}, Slider(), ""},
        {"a sound popup inside a group", {start}, Popup(), ""},
        {"a group end closing its start", {start}, Plain(PF_Param_GROUP_END, 2), ""},
        {"slider minimum above its maximum",
         {},
         with(Slider(), [](PF_ParamDef& d) { d.u.fs_d.valid_min = 30; }),
         "valid range 30 to 20 runs backwards"},
        {"slider range outside the valid range",
         {},
         with(Slider(), [](PF_ParamDef& d) { d.u.fs_d.slider_max = 25; }),
         "leaves the valid range"},
        {"slider default out of range",
         {},
         with(Slider(), [](PF_ParamDef& d) { d.u.fs_d.dephault = 21; }),
         "default 21 is outside"},
        {"slider value out of range",
         {},
         with(Slider(), [](PF_ParamDef& d) { d.u.fs_d.value = -1; }),
         "value -1 is outside"},
        {"slider default not a number",
         {},
         with(Slider(), [](PF_ParamDef& d) { d.u.fs_d.dephault = std::nanf(""); }),
         "not a finite number"},
        {"popup default beyond its choices",
         {},
         with(Popup(), [](PF_ParamDef& d) { d.u.pd.dephault = 4; }),
         "default 4 is not a choice from 1 to 3"},
        {"popup value of 0",
         {},
         with(Popup(), [](PF_ParamDef& d) { d.u.pd.value = 0; }),
         "value 0 is not a choice"},
        {"popup names other than its count",
         {},
         with(Popup(), [](PF_ParamDef& d) { d.u.pd.u.namesptr = "A|B"; }),
         "names 2 choices"},
        {"popup without names",
         {},
         with(Popup(), [](PF_ParamDef& d) { d.u.pd.u.namesptr = nullptr; }),
         "without its choice names"},
        {"popup without choices",
         {},
         with(Popup(), [](PF_ParamDef& d) { d.u.pd.num_choices = 0; }),
         "at least one choice"},
        {"group end without a start", {}, Plain(PF_Param_GROUP_END, 2), "group end without a group start"},
        {"unknown type", {}, Plain(42, 3), "unknown parameter type 42"},
        {"disk id taken",
         {Slider()},
         with(Popup(), [](PF_ParamDef& d) { d.uu.id = 5; }),
         "disk id 5 is taken by \"Size\""},
        {"disk id 0", {}, with(Slider(), [](PF_ParamDef& d) { d.uu.id = 0; }), "disk id 0 is not positive"},
        {"name without its end",
         {},
         with(Slider(),
              [](PF_ParamDef& d) {
                  std::memset(d.name_do_not_use_directly, 'n', sizeof d.name_do_not_use_directly);
              }),
         "does not end within the host's 31 characters"},
        {"checkbox without a label", {}, Plain(PF_Param_CHECKBOX, 3), "without its label text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zm::Host host(zm::NoModule{}, 1);
        zm::CommandScope scope(host);
        PF_InData& in = *scope.in_data();
        for (PF_ParamDef def : c.before) ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &def), PF_Err_NONE);
        PF_ParamDef def = c.def;
        const PF_Err err = in.inter.add_param(in.effect_ref, -1, &def);
        const std::string leftovers = Joined(scope.Leftovers());
        if (*c.defect == '\0') {
            EXPECT_EQ(err, PF_Err_NONE);
            EXPECT_EQ(leftovers, "");
            EXPECT_EQ(host.params().Snapshot().size(), c.before.size() + 1);
        } else {
            EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
            EXPECT_NE(leftovers.find(c.defect), std::string::npos) << leftovers;
            EXPECT_EQ(host.params().Snapshot().size(), c.before.size());
        }
    }
}

TEST(StrictHostTest, AFinishedParameterListClosesEveryGroupAndCountsItself) {
    zm::Host host(zm::NoModule{}, 1);
    zm::CommandScope scope(host);
    PF_InData& in = *scope.in_data();
    PF_ParamDef start = Plain(PF_Param_GROUP_START, 1), slider = Slider();
    ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &start), PF_Err_NONE);
    ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &slider), PF_Err_NONE);
    EXPECT_EQ(Joined(host.params().Unfinished(3)), "1 parameter group(s) started and never ended\n");
    PF_ParamDef end = Plain(PF_Param_GROUP_END, 2);
    ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &end), PF_Err_NONE);
    EXPECT_EQ(Joined(host.params().Unfinished(4)), "");
    EXPECT_EQ(Joined(host.params().Unfinished(17)),
              "num_params is 17 for 3 parameters added and the input layer\n");
}

TEST(StrictHostTest, SprintfPastReturnMsgIsTheCommandsFault) {
    for (const size_t length :
         {size_t{PF_MAX_EFFECT_MSG_LEN}, size_t{PF_MAX_EFFECT_MSG_LEN + 1}, size_t{400}}) {
        SCOPED_TRACE(length);
        zm::Host host(zm::NoModule{}, 1);
        zm::CommandScope scope(host);
        const void* suite = nullptr;
        ASSERT_EQ(scope.in_data()->pica_basicP->AcquireSuite(kPFANSISuite, kPFANSISuiteVersion1, &suite),
                  kSPNoError);
        PF_OutData out{};
        char after[64];
        std::memset(after, 0x5A, sizeof after);
        const std::string text(length, 'x');
        static_cast<const PF_ANSICallbacksSuite1*>(suite)->sprintf(out.return_msg, "%s", text.c_str());
        scope.in_data()->pica_basicP->ReleaseSuite(kPFANSISuite, kPFANSISuiteVersion1);
        EXPECT_EQ(std::strlen(out.return_msg), std::min<size_t>(length, PF_MAX_EFFECT_MSG_LEN));
        const std::string leftovers = Joined(scope.Leftovers());
        if (length <= PF_MAX_EFFECT_MSG_LEN) {
            EXPECT_EQ(leftovers, "");
        } else {
            EXPECT_NE(
                leftovers.find("ANSI sprintf wrote " + std::to_string(length) + " characters, past the 255"),
                std::string::npos)
                << leftovers;
        }
    }
}

PF_Err CountPixel(void* refcon, A_long, A_long, PF_Pixel*, PF_Pixel*) {
    ++*static_cast<int*>(refcon);
    return PF_Err_NONE;
}

TEST(StrictHostTest, IterateChecksItsProgressBaseAndFinal) {
    struct Case {
        A_long base, final;
        bool valid;
    };
    const Case cases[] = {{0, 4, true},   {0, 0, true},  {2, 9, true},
                          {-1, 4, false}, {5, 4, false}, {0, -3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + " of " + std::to_string(c.final));
        zm::Host host(zm::NoModule{}, 1);
        zm::CommandScope scope(host);
        zm::World world(3, 4, PF_PixelFormat_ARGB32);
        int calls = 0;
        const PF_Err err = zm::Iterate8Suite()->iterate(scope.in_data(), c.base, c.final, world.def(),
                                                        nullptr, &calls, CountPixel, world.def());
        EXPECT_EQ(err, c.valid ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(calls, c.valid ? 12 : 0);
        EXPECT_EQ(scope.Leftovers().empty(), c.valid) << Joined(scope.Leftovers());
    }
}

// 30000 pixels a side, as the host declares: a layer of 65536 would put its centre (50 % of its
// width) past what 16.16 fixed point holds, and shift the grid.
TEST(StrictHostTest, NoLayerOrWorldIsLargerThanTheHostMakes) {
    EXPECT_THROW(zm::Effect(ZM_MODULE_PATH, 30001, 1, 1), std::invalid_argument);
    EXPECT_THROW(zm::Effect(ZM_MODULE_PATH, 1, 65536, 1), std::invalid_argument);
    EXPECT_NO_THROW(zm::Effect(ZM_MODULE_PATH, 30000, 1, 1));
    EXPECT_THROW(zm::World(30001, 1, PF_PixelFormat_ARGB32), std::length_error);
    EXPECT_THROW(zm::World(1, 30001, PF_PixelFormat_ARGB128), std::length_error);
    EXPECT_EQ(zm::World(30000, 1, PF_PixelFormat_ARGB32).width(), 30000);
}

}  // namespace
