#include "cli/commands/DemoCommand.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cli/commands/RenderCommand.h"
#include "cli/media/PictureLibrary.h"
#include "cli/process/AtomicOutput.h"
#include "cli/process/Interrupt.h"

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

// A picture written under a temporary name, to be committed with all the others.
void Save(std::vector<std::unique_ptr<AtomicOutput>>& files, const std::string& path, const World& world,
          const Picture& like) {
    files.push_back(std::make_unique<AtomicOutput>(path));
    Pictures().write(files.back()->temporaryPath(), path, world, like);
}

void MakeDemo(const std::filesystem::path& folder, const Description& description, int threads,
              std::ostream& out) {
    const PictureFunctions& pictures = Pictures();
    const std::unique_ptr<World> layer = pictures.demoPicture(kWidth, kHeight, 8);
    const Picture like;  // an 8-bit RGBA file
    std::vector<std::unique_ptr<World>> results;
    std::vector<std::unique_ptr<AtomicOutput>> files;
    Save(files, (folder / "00-picture.png").string(), *layer, like);
    for (size_t i = 0; i < DemoRenders().size(); ++i) {
        StopIfInterrupted();
        const DemoRender& demo = DemoRenders()[i];
        Effect effect(description, kWidth, kHeight, threads, PolicyFromEnvironment());
        for (const auto& [name, value] : demo.values) effect.values().Set(name, value);
        RenderOptions options;
        options.downsample = demo.downsample;
        FrameRender render = effect.RenderFrame(*layer, options);
        if (!render.ok() || !render.output)
            throw std::runtime_error(std::string(demo.file) + ": " + DescribeFailure(render));
        const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + "-";
        Save(files, (folder / (number + demo.file + ".png")).string(), *render.output, like);
        results.push_back(std::move(render.output));
    }

    // The sheet shows the picture as it was made, before it was rounded to 8 bits.
    const std::unique_ptr<World> picture = pictures.demoPicture(kWidth, kHeight, 32);
    std::vector<SheetEntry> entries{{"Picture", picture.get()}};
    for (size_t i = 0; i < results.size(); ++i) entries.push_back({DemoRenders()[i].label, results[i].get()});
    Picture opaque;
    opaque.hasAlpha = false;
    Save(files, (folder / "contact-sheet.png").string(),
         *pictures.contactSheet(entries, 4, kThumbWidth, kThumbHeight), opaque);
    std::vector<AtomicOutput*> all;
    for (const auto& file : files) all.push_back(file.get());
    CommitAll(all);
    out << "Zirva Mosaic demo pictures:\n";
    for (const AtomicOutput* file : all) out << "  " << file->finalPath() << "\n";
}

}  // namespace

void RunDemo(const std::string& folder, const Description& effect, int threads, std::ostream& out) {
    namespace fs = std::filesystem;
    Pictures();  // loaded before anything is made
    std::error_code error;
    const bool made = fs::create_directories(folder, error);
    if (error) throw std::runtime_error(folder + ": cannot make this folder (" + error.message() + ")");
    // All pictures or none, and no folder of ours left empty.
    try {
        CheckWritableFolder((fs::path(folder) / "contact-sheet.png").string());
        MakeDemo(folder, effect, threads, out);
    } catch (...) {
        if (made) fs::remove(folder, error);
        throw;
    }
}

}  // namespace zm::cli
