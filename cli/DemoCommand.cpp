#include "cli/DemoCommand.h"

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cli/AtomicOutput.h"
#include "cli/Interrupt.h"
#include "cli/PictureLibrary.h"
#include "cli/RenderCommand.h"

namespace zm::cli {

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 240;
constexpr int kThumbWidth = kWidth / 2;  // the sheet stays a light download
constexpr int kThumbHeight = kHeight / 2;

struct DemoRender {
    const char* file;
    const char* label;
    std::vector<std::pair<const char*, const char*>> values;  // host name, value
    int downsample = 1;
};

const std::vector<DemoRender>& DemoRenders() {
    static const std::vector<DemoRender> renders = {
        {"square", "Square", {{"Grid Geometry", "Square"}, {"Cell Size", "18"}}},
        {"diamond", "Diamond", {{"Grid Geometry", "Diamond"}, {"Cell Size", "21"}}},
        {"triangle", "Triangle", {{"Grid Geometry", "Triangle"}, {"Cell Size", "22"}}},
        {"hex", "Hex", {{"Grid Geometry", "Hex"}, {"Cell Size", "16"}}},
        {"hex-rotated",
         "Hex rotated 30",
         {{"Grid Geometry", "Hex"}, {"Cell Size", "16"}, {"Grid Rotation", "30"}}},
        {"square-stretched",
         "U 250% V 60%",
         {{"Grid Geometry", "Square"}, {"Cell Size", "18"}, {"Cell Scale U", "250"}, {"Cell Scale V", "60"}}},
        {"hex-gap", "Hex gap 2", {{"Grid Geometry", "Hex"}, {"Cell Size", "20"}, {"Gap Width", "2"}}},
        {"triangle-center",
         "Center sample",
         {{"Grid Geometry", "Triangle"}, {"Cell Size", "22"}, {"Sample", "Center"}}},
        {"diamond-face",
         "Face anchor",
         {{"Grid Geometry", "Diamond"}, {"Cell Size", "21"}, {"Grid Anchor", "Face"}}},
        {"square-no-antialiasing",
         "No antialias",
         {{"Grid Geometry", "Square"},
          {"Cell Size", "18"},
          {"Grid Rotation", "15"},
          {"Antialiasing", "Off"}}},
        {"hex-half-resolution", "Half resolution", {{"Grid Geometry", "Hex"}, {"Cell Size", "16"}}, 2},
    };
    return renders;
}

void Save(const std::string& path, const World& world, const Picture& like, std::ostream& out) {
    AtomicOutput file(path);
    Pictures().write(file.temporaryPath(), path, world, like);
    file.Commit();
    out << "  " << path << "\n";
}

}  // namespace

void RunDemo(const std::string& folder, const std::string& plugin, int threads, std::ostream& out) {
    namespace fs = std::filesystem;
    const PictureFunctions& pictures = Pictures();  // before anything is made
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error(folder + ": cannot make this folder (" + error.message() + ")");
    CheckWritableFolder((fs::path(folder) / "contact-sheet.png").string());

    const std::unique_ptr<World> layer = pictures.demoPicture(kWidth, kHeight, 8);
    const Picture like;  // an 8-bit RGBA file
    std::vector<std::unique_ptr<World>> results;
    out << "Zirva Mosaic demo pictures:\n";
    Save((fs::path(folder) / "00-picture.png").string(), *layer, like, out);
    for (size_t i = 0; i < DemoRenders().size(); ++i) {
        StopIfInterrupted();
        const DemoRender& demo = DemoRenders()[i];
        Effect effect(plugin, kWidth, kHeight, threads);
        for (const auto& [name, value] : demo.values) effect.values().Set(name, value);
        RenderOptions options;
        options.downsample = demo.downsample;
        FrameRender render = effect.RenderFrame(*layer, options);
        if (!render.ok() || !render.output)
            throw std::runtime_error(std::string(demo.file) + ": " + DescribeFailure(render));
        const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + "-";
        Save((fs::path(folder) / (number + demo.file + ".png")).string(), *render.output, like, out);
        results.push_back(std::move(render.output));
    }

    // The sheet shows the picture as it was made, before it was rounded to 8 bits.
    const std::unique_ptr<World> picture = pictures.demoPicture(kWidth, kHeight, 32);
    std::vector<SheetEntry> entries{{"Picture", picture.get()}};
    for (size_t i = 0; i < results.size(); ++i) entries.push_back({DemoRenders()[i].label, results[i].get()});
    Picture opaque;
    opaque.hasAlpha = false;
    Save((fs::path(folder) / "contact-sheet.png").string(),
         *pictures.contactSheet(entries, 4, kThumbWidth, kThumbHeight), opaque, out);
}

}  // namespace zm::cli
