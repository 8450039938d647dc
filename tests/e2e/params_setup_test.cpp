// Params Setup through the loaded module: every definition byte for byte, and what a refused
// add_param does to the rest of the list.
#include <algorithm>
#include <cstring>

#include "host_fixture.h"

namespace {

// The parameter list as the user is meant to see it, written out independently of the
// plug-in's own table.
struct Expected {
    PF_ParamDef def;
    std::string choices;
    std::string label;
};

PF_ParamDef Base(PF_ParamType type, const char* name, PF_ParamFlags flags, A_long id) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = type;
    std::strcpy(def.name_do_not_use_directly, name);
    def.flags = flags;
    def.uu.id = id;
    return def;
}

Expected Popup(const char* name, PF_ParamFlags flags, A_long id, short choices, const char* names) {
    Expected e{Base(PF_Param_POPUP, name, flags, id), names, ""};
    e.def.u.pd.value = 1;
    e.def.u.pd.num_choices = choices;
    e.def.u.pd.dephault = 1;
    return e;
}

Expected Slider(const char* name, A_long id, float vmin, float vmax, float smin, float smax, float dflt,
                short display) {
    Expected e{Base(PF_Param_FLOAT_SLIDER, name, 0x20, id), "", ""};
    e.def.u.fs_d.value = dflt;
    e.def.u.fs_d.valid_min = vmin;
    e.def.u.fs_d.valid_max = vmax;
    e.def.u.fs_d.slider_min = smin;
    e.def.u.fs_d.slider_max = smax;
    e.def.u.fs_d.dephault = dflt;
    e.def.u.fs_d.precision = 1;
    e.def.u.fs_d.display_flags = display;
    return e;
}

std::vector<Expected> ExpectedList() {
    std::vector<Expected> list;
    list.push_back({Base(PF_Param_GROUP_START, "Grid", 0, 1), "", ""});
    list.push_back(Popup("Grid Geometry", 0, 2, 4, "Square|Diamond|Triangle|Hex"));
    Expected center{Base(PF_Param_POINT, "Grid Center", 0, 3), "", ""};
    center.def.u.td.x_value = center.def.u.td.y_value = 0x320000;
    center.def.u.td.x_dephault = center.def.u.td.y_dephault = 0x320000;
    list.push_back(center);
    list.push_back(Popup("Grid Anchor", 0x20, 4, 2, "Vertex|Face"));
    list.push_back({Base(PF_Param_ANGLE, "Grid Rotation", 0x20, 5), "", ""});
    list.push_back(Slider("Cell Size", 6, 2, 8000, 4, 1000, 100, 0));
    list.push_back(Slider("Cell Scale U", 7, 10, 1000, 10, 400, 100, 1));
    list.push_back(Slider("Cell Scale V", 8, 10, 1000, 10, 400, 100, 1));
    list.push_back({Base(PF_Param_GROUP_END, "", 0, 9), "", ""});
    list.push_back({Base(PF_Param_GROUP_START, "Mosaic", 0, 10), "", ""});
    list.push_back(Popup("Sample", 0, 29, 2, "Average|Center"));
    list.push_back(Slider("Gap Width", 28, 0, 8000, 0, 50, 0, 0));
    list.push_back({Base(PF_Param_GROUP_END, "", 0, 23), "", ""});
    list.push_back({Base(PF_Param_GROUP_START, "Rendering", 0x20, 24), "", ""});
    Expected aa{Base(PF_Param_CHECKBOX, "Antialiasing", 0x20, 25), "", ""};
    aa.def.u.bd.value = 1;
    aa.def.u.bd.dephault = 1;
    list.push_back(aa);
    list.push_back({Base(PF_Param_GROUP_END, "", 0, 27), "", ""});
    return list;
}

using ParamsSetupTest = ModuleTest;

TEST_F(ParamsSetupTest, AddsSixteenDefinitionsByteForByte) {
    PF_OutData out{};
    ASSERT_EQ(Send(PF_Cmd_PARAMS_SETUP, out), PF_Err_NONE);
    EXPECT_EQ(out.num_params, 17);
    const auto added = host->params().Snapshot();
    const auto expected = ExpectedList();
    ASSERT_EQ(added.size(), expected.size());
    for (size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE("parameter " + std::to_string(i + 1) + " " + expected[i].def.name_do_not_use_directly);
        EXPECT_EQ(added[i].def.param_type, expected[i].def.param_type);
        EXPECT_STREQ(added[i].def.name_do_not_use_directly, expected[i].def.name_do_not_use_directly);
        EXPECT_EQ(added[i].def.flags, expected[i].def.flags);
        EXPECT_EQ(added[i].def.uu.id, expected[i].def.uu.id);
        EXPECT_EQ(added[i].choices, expected[i].choices);
        EXPECT_EQ(added[i].label, expected[i].label);
        EXPECT_EQ(std::memcmp(&added[i].def, &expected[i].def, sizeof(PF_ParamDef)), 0)
            << "a field is set that should not be, or holds the wrong value";
    }
}

struct RefusalCase {
    const char* refused;  // the parameter whose add_param fails
    PF_Err result;
    std::vector<std::string> added;  // by name, group ends as "end <disk id>"
    bool writesNumParams;
};

std::string Key(const zm::ParamDefinition& p) {
    return p.def.param_type == PF_Param_GROUP_END ? "end " + std::to_string(p.def.uu.id) : p.name;
}

TEST_F(ParamsSetupTest, RefusedAddParamStopsOrChainsAsEachParameterSays) {
    const std::vector<std::string> all = {"Grid",          "Grid Geometry", "Grid Center",  "Grid Anchor",
                                          "Grid Rotation", "Cell Size",     "Cell Scale U", "Cell Scale V",
                                          "end 9",         "Mosaic",        "Sample",       "Gap Width",
                                          "end 23",        "Rendering",     "Antialiasing", "end 27"};
    const PF_Err E = 1234;
    const std::vector<RefusalCase> cases = {
        {"Grid Geometry", E, {"Grid"}, false},
        {"Grid Rotation",
         E,
         {"Grid", "Grid Geometry", "Grid Center", "Grid Anchor", "Cell Size", "Cell Scale U", "Cell Scale V",
          "Sample", "Gap Width"},
         true},
        {"Antialiasing",
         E,
         {"Grid", "Grid Geometry", "Grid Center", "Grid Anchor", "Grid Rotation", "Cell Size", "Cell Scale U",
          "Cell Scale V", "end 9", "Mosaic", "Sample", "Gap Width", "end 23", "Rendering"},
         true},
        {"Grid",
         E,
         {"Grid Geometry", "Grid Center", "Grid Anchor", "Cell Size", "Cell Scale U", "Cell Scale V",
          "Sample", "Gap Width"},
         true},
        {"Gap Width",
         E,
         {"Grid", "Grid Geometry", "Grid Center", "Grid Anchor", "Grid Rotation", "Cell Size", "Cell Scale U",
          "Cell Scale V", "end 9", "Mosaic", "Sample"},
         false},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.refused);
        const int position =
            static_cast<int>(std::find(all.begin(), all.end(), std::string(c.refused)) - all.begin());
        host->params().Clear();
        host->faults().refuseAddParamAt = position + 1;
        host->faults().addParamError = E;
        PF_OutData out{};
        out.num_params = -7;
        EXPECT_EQ(Send(PF_Cmd_PARAMS_SETUP, out), c.result);
        std::vector<std::string> added;
        for (const auto& p : host->params().Snapshot()) added.push_back(Key(p));
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(out.num_params, c.writesNumParams ? 17 : -7);
    }
}

// A stop parameter refused after a chained one failed: the stop's code wins.
TEST_F(ParamsSetupTest, LaterStopFailureWinsOverPendingChainFailure) {
    int call = 0;
    PF_OutData out{};
    out.num_params = -7;
    const PF_Err err = Send(PF_Cmd_PARAMS_SETUP, out, nullptr, nullptr, nullptr, [&](PF_InData& in) {
        static thread_local int* counter;
        counter = &call;
        in.inter.add_param = [](PF_ProgPtr, PF_ParamIndex, PF_ParamDefPtr def) -> PF_Err {
            ++*counter;
            if (std::string(def->name_do_not_use_directly) == "Grid") return 11;
            if (std::string(def->name_do_not_use_directly) == "Sample") return 22;
            return PF_Err_NONE;
        };
    });
    EXPECT_EQ(err, 22);
    EXPECT_EQ(out.num_params, -7);
    EXPECT_EQ(call, 8) << "Grid, then the stop rows up to Sample";
}

}  // namespace
