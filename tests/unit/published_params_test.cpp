// The published parameters every tool maps from, made from definitions as the host copied
// them: each kind's default, ranges and choices in the user's units, and what no tool sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emulator/Description.h"

namespace {

// Builds a list of parameter definitions by hand, passes it once through zm::PublishedParams and
// checks the published entries against it. Definition supplies a zeroed record with type and name,
// and the test then fills in the union member belonging to that type. Entries keep the order of
// the definitions, so the checks address them by position and a definition added in the middle
// shifts the later ones.
zm::ParamDefinition Definition(PF_ParamType type, const char* name) {
    zm::ParamDefinition d;
    // Clears only the plain C record; wiping the whole object would destroy its string members.
    std::memset(&d.def, 0, sizeof d.def);
    d.def.param_type = type;
    d.name = name;
    return d;
}

TEST(PublishedParamsTest, EachKindInTheUsersUnits) {
    std::vector<zm::ParamDefinition> defs;
    defs.push_back(Definition(PF_Param_GROUP_START, "Grid"));
    zm::ParamDefinition popup = Definition(PF_Param_POPUP, "Shape");
    // Counts the empty name between the two bars as well.
    popup.def.u.pd.num_choices = 3;
    // Choices count from 1, so 3 means Hex.
    popup.def.u.pd.dephault = 3;
    popup.choices = "Square||Hex";  // a choice published without a name
    defs.push_back(popup);
    zm::ParamDefinition point = Definition(PF_Param_POINT, "Centre");
    point.def.u.td.x_dephault = 0x320000;  // 50 % in 16.16
    point.def.u.td.y_dephault = 0x0C8000;  // 12.5 %
    defs.push_back(point);
    zm::ParamDefinition angle = Definition(PF_Param_ANGLE, "Turn");
    angle.def.u.ad.dephault = -0x2D0000;  // -45 degrees
    defs.push_back(angle);
    zm::ParamDefinition slider = Definition(PF_Param_FLOAT_SLIDER, "Scale");
    slider.def.u.fs_d.valid_min = 10;
    slider.def.u.fs_d.valid_max = 1000;
    // The valid range is wider than the slider's, so mixing up the two would show.
    slider.def.u.fs_d.slider_min = 10;
    slider.def.u.fs_d.slider_max = 400;
    slider.def.u.fs_d.dephault = 100;
    slider.def.u.fs_d.precision = 1;
    slider.def.u.fs_d.display_flags = PF_ValueDisplayFlag_PERCENT;
    defs.push_back(slider);
    zm::ParamDefinition box = Definition(PF_Param_CHECKBOX, "Soft");
    box.def.u.bd.dephault = 1;
    defs.push_back(box);
    defs.push_back(Definition(PF_Param_FLOAT_SLIDER, ""));  // nameless: nothing to set it by
    defs.push_back(Definition(PF_Param_GROUP_END, ""));

    const std::vector<zm::PublishedParam> p = zm::PublishedParams(defs);
    ASSERT_EQ(p.size(), defs.size());
    for (size_t i = 0; i < p.size(); ++i) {
        // Published indices start at 1, one ahead of the position in the list.
        EXPECT_EQ(p[i].index, static_cast<int>(i) + 1);
        EXPECT_EQ(p[i].name(), defs[i].name);
    }
    EXPECT_EQ(p[0].kind, zm::ParamKind::Other);
    EXPECT_EQ(p[1].kind, zm::ParamKind::Choice);
    // The unnamed choice is published under its own number, 2.
    EXPECT_EQ(p[1].choices, (std::vector<std::string>{"Square", "2", "Hex"}));
    EXPECT_EQ(p[1].dephault, 3);
    EXPECT_EQ(p[2].kind, zm::ParamKind::Point);
    EXPECT_EQ(p[2].dephault, 50);
    EXPECT_EQ(p[2].dephaultY, 12.5);
    EXPECT_EQ(p[3].kind, zm::ParamKind::Angle);
    EXPECT_EQ(p[3].dephault, -45);
    // A minimum not below the maximum stands for no limits.
    EXPECT_FALSE(p[3].min < p[3].max);  // any angle
    EXPECT_EQ(p[4].kind, zm::ParamKind::Number);
    EXPECT_EQ(p[4].min, 10);
    EXPECT_EQ(p[4].max, 1000);
    EXPECT_EQ(p[4].sliderMin, 10);
    EXPECT_EQ(p[4].sliderMax, 400);
    EXPECT_EQ(p[4].dephault, 100);
    EXPECT_EQ(p[4].precision, 1);
    EXPECT_TRUE(p[4].percent);
    EXPECT_EQ(p[5].kind, zm::ParamKind::Checkbox);
    EXPECT_EQ(p[5].dephault, 1);
    // A slider by type, but without a name it is published as Other.
    EXPECT_EQ(p[6].kind, zm::ParamKind::Other);
    EXPECT_EQ(p[7].kind, zm::ParamKind::Other);
}

}  // namespace
