// Bad input: one line naming the file, parameter or error, a failing exit status and no
// output left behind, not even a temporary file, nor anything on the standard output.
#include "CliHarness.h"

namespace zmtest {
namespace {

// Runs zmosaic once for each row of a table of faulty command lines and holds all the rows to the
// same checks. SetUp lays down the good, damaged and incomplete inputs that the rows refer to by
// name. The test body then records the folder's names and the pixels of in.png, makes the run, and
// compares both afterwards, so a row states only its arguments and the words its message must
// hold. The last test leaves the table: its runs succeed, and it reads help and info from two
// different modules to compare what they offer.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> message;  // each must appear in the message
};

class BadInputTest : public CliTest, public ::testing::WithParamInterface<BadCase> {
protected:
    // Runs anew before each row, so a file damaged or left behind by one row cannot affect the
    // next.
    void SetUp() override {
        // Must come first: it empties and creates the scratch folder that the writes below go
        // into.
        CliTest::SetUp();
        WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
        // Frame 3 is left out on purpose. The missing_frame row asks for 1-4 and must be told of
        // seq.3.png, while rows that ask for 1-2 find both frames and so must fail for another
        // reason.
        for (int frame : {1, 2, 4})
            WriteRaw("seq." + std::to_string(frame) + ".png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
        // Starts with the PNG signature, so a reader that goes by the first bytes takes it for a
        // PNG and fails only on what follows. The unnamed stream closes at the end of the
        // statement, which puts the text on disk before zmosaic runs.
        std::ofstream(Path("corrupt.png")) << "\x89PNG\r\n\x1a\n not really a picture";
        std::ofstream(Path("corrupt.mp4")) << "not really a video";
    }
};

TEST_P(BadInputTest, FailsWithOneLineAndLeavesNoOutput) {
    // Taken after SetUp, so the inputs count as present. RunProgram deletes its own .stdout and
    // .stderr before it returns, so they do not show up as a difference later.
    const std::set<std::string> before = Files();
    // Files() compares names only and would not notice in.png being overwritten in place; the
    // pixels kept here show that, above all for the output_is_input row.
    const RawImage input = ReadRaw("in.png");
    const RunResult run = Zmosaic(GetParam().args);
    EXPECT_NE(run.status, 0);
    // Has to stop the test: on an empty string size() - 1 wraps round to npos, which is also what
    // find returns, so the one-line check below would pass with no message at all.
    ASSERT_FALSE(run.err.empty());
    // The first newline must be the last character. "bad\n" gives 3 and 4 - 1, which agree;
    // "a\nb\n" gives 1 and 3, and a line without its newline gives npos, so both fail.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "") << "nothing on the standard output";
    // The parts may stand anywhere in the line and in any order, so the wording can change as long
    // as these pieces stay.
    for (const std::string& part : GetParam().message) {
        EXPECT_NE(run.err.find(part), std::string::npos) << "\"" << part << "\" not in: " << run.err;
    }
    EXPECT_EQ(Files(), before) << "nothing written, nothing left over";
    EXPECT_EQ(ReadRaw("in.png").values, input.values) << "input untouched";
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores. The 512 in the stub rows is the value of PF_Err_INTERNAL_STRUCT_DAMAGED,
// which the stub returns from its render commands: without --path the message names Smart
// Pre-Render, with classic it names Render. In missing_frame, frames 1 and 2 exist, yet no output
// may remain for them either.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadCase{"missing_input", {"render", "absent.png", "out.png"}, {"absent.png"}},
        BadCase{"corrupt_input", {"render", "corrupt.png", "out.png"}, {"corrupt.png"}},
        BadCase{"corrupt_video", {"render", "corrupt.mp4", "out.mp4"}, {"corrupt.mp4"}},
        BadCase{"unknown_parameter", {"render", "in.png", "out.png", "--cell-sizes", "4"}, {"--cell-sizes"}},
        BadCase{"unknown_set_name",
                {"render", "in.png", "out.png", "--set", "Tile Shape=4"},
                {"Tile Shape", "Cell Size"}},
        BadCase{"unknown_choice",
                {"render", "in.png", "out.png", "--grid-geometry", "circle"},
                {"Grid Geometry", "circle", "Hex"}},
        BadCase{"below_range",
                {"render", "in.png", "out.png", "--cell-size", "1"},
                {"Cell Size", "1", "2 to 8000"}},
        BadCase{"above_range_by_set",
                {"render", "in.png", "out.png", "--set", "Cell Scale U=2000"},
                {"Cell Scale U", "2000", "10 to 1000"}},
        BadCase{"key_out_of_range",
                {"render", "in.png", "out.png", "--key", "Gap Width=0@0,-3@10"},
                {"Gap Width", "-3", "0 to 8000"}},
        BadCase{"point_not_numbers",
                {"render", "in.png", "out.png", "--grid-center", "50%,abc"},
                {"Grid Center", "\"50%,abc\""}},
        BadCase{"malformed_key", {"render", "in.png", "out.png", "--key", "Gap Width=3"}, {"value@frame"}},
        BadCase{"value_given_twice",
                {"render", "in.png", "out.png", "--set", "Cell Size=10", "--cell-size", "20"},
                {"Cell Size", "twice", "--cell-size", "Cell Size=10"}},
        BadCase{"value_set_twice",
                {"render", "in.png", "out.png", "--set", "Cell Size=10", "--set", "cell-size=20"},
                {"Cell Size", "twice", "Cell Size=10", "cell-size=20"}},
        BadCase{"value_and_keyframes",
                {"render", "in.png", "out.png", "--key", "Gap Width=0@0,3@10", "--gap-width", "2"},
                {"Gap Width", "twice", "--gap-width", "Gap Width=0@0,3@10"}},
        BadCase{"downsample_above_one",
                {"render", "in.png", "out.png", "--downsample", "3/2"},
                {"--downsample 3/2"}},
        BadCase{"downsample_malformed",
                {"render", "in.png", "out.png", "--downsample", "1/2y1/3"},
                {"--downsample 1/2y1/3", "1/2x1/3"}},
        BadCase{"folder_missing", {"render", "in.png", "no/such/folder/out.png"}, {"no/such/folder"}},
        BadCase{"output_is_input", {"render", "in.png", "./in.png"}, {"in.png", "overwrite"}},
        BadCase{"unknown_output_format", {"render", "in.png", "out.nothing"}, {"out.nothing"}},
        BadCase{"output_to_the_terminal", {"render", "in.png", "out.term"}, {"out.term"}},
        BadCase{"still_into_sequence_name",
                {"render", "seq.#.png", "out.png", "--frames", "1-2"},
                {"out.png", "sequence"}},
        BadCase{"missing_frame",
                {"render", "seq.#.png", "out.#.png", "--frames", "1-4"},
                {"frame 3", "seq.3.png"}},
        BadCase{"module_will_not_load",
                {"--plugin", "/no/such/module.so", "render", "in.png", "out.png"},
                {"/no/such/module.so"}},
        BadCase{"module_without_entry", {"--plugin", ZM_STUB_WITHOUT_MAIN, "info"}, {"EffectMain"}},
        BadCase{"render_returns_error",
                {"--plugin", ZM_STUB_EFFECT, "render", "in.png", "out.png"},
                {"in.png", "Smart Pre-Render", "512"}},
        BadCase{"classic_render_returns_error",
                {"--plugin", ZM_STUB_EFFECT, "render", "in.png", "out.png", "--path", "classic"},
                {"Render", "512"}},
        BadCase{"sequence_frame_fails",
                {"--plugin", ZM_STUB_EFFECT, "render", "seq.#.png", "out.#.png", "--frames", "1-2"},
                {"seq.1.png", "512"}}),
    [](const auto& info) { return std::string(info.param.name); });

using ModuleOptionsTest = CliTest;

// The options and the info are read from the module: another module, other options.
TEST_F(ModuleOptionsTest, HelpAndInfoShowTheModulesOwnParameters) {
    const RunResult ours = Zmosaic({"render", "--help"});
    ASSERT_EQ(ours.status, 0) << ours.err;
    for (const char* line : {"--grid-geometry", "square|diamond|triangle|hex", "--cell-size", "2 to 8000",
                             "default 100", "--antialiasing", "on|off"}) {
        EXPECT_NE(ours.out.find(line), std::string::npos) << line;
    }
    // The stub fails only its render commands; its parameter setup works, so help must succeed
    // with it.
    const RunResult stub = Zmosaic({"--plugin", ZM_STUB_EFFECT, "render", "--help"});
    ASSERT_EQ(stub.status, 0) << stub.err;
    EXPECT_NE(stub.out.find("--tile-count"), std::string::npos);
    // These are the stub slider's valid_min, valid_max and default value, so the text follows from
    // the module's own definition.
    EXPECT_NE(stub.out.find("1 to 9; default 3"), std::string::npos);
    // Shows that the list is replaced, not added to: an option of the usual module must not appear
    // beside the stub's.
    EXPECT_EQ(stub.out.find("--cell-size"), std::string::npos);

    const RunResult info = Zmosaic({"--plugin", ZM_STUB_EFFECT, "info", "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    // Matched as plain text, not parsed, so the space after each colon is part of what is
    // expected.
    for (const char* field : {"\"name\": \"Stub Effect\"", "\"matchName\": \"Stub_Effect\"",
                              "\"name\": \"Tile Count\"", "\"option\": \"--tile-count\""}) {
        EXPECT_NE(info.out.find(field), std::string::npos) << field << " in " << info.out;
    }
}

}  // namespace
}  // namespace zmtest
