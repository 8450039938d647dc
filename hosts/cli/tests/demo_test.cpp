// zmosaic demo writes its pictures and the contact sheet, and nothing else.
#include "CliHarness.h"

namespace zmtest {
namespace {

using DemoTest = CliTest;

TEST_F(DemoTest, WritesEveryPictureAndTheContactSheet) {
    const RunResult run = Zmosaic({"demo", "pictures"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "pictures"))
        names.insert(entry.path().filename().string());
    // An assertion rather than an expectation: with a wrong count the test ends here, before it
    // reads pictures that may not exist.
    ASSERT_EQ(names.size(), 13u) << "the picture, eleven renders and the sheet, no temporary files";
    EXPECT_TRUE(names.count("contact-sheet.png"));
    const RawImage picture = ReadRaw("pictures/00-picture.png");
    const RawImage half = ReadRaw("pictures/11-hex-half-resolution.png");
    EXPECT_EQ(half.width * 2, picture.width);
    EXPECT_EQ(half.height * 2, picture.height);
    for (const std::string& name : names) {
        // These two names are skipped because the picture would be compared with itself; the
        // output need not list them for the test to pass.
        if (name == "00-picture.png" || name == "contact-sheet.png") continue;
        const RawImage render = ReadRaw("pictures/" + name);
        // A render of another width, such as the half-resolution one, differs in its number of
        // values anyway, so comparing it would prove nothing. Its name must still be listed.
        if (render.width == picture.width) {
            EXPECT_NE(render.values, picture.values) << name << " shows a mosaic";
        }
        EXPECT_NE(run.out.find(name), std::string::npos) << "listed: " << name;
    }
}

}  // namespace
}  // namespace zmtest
