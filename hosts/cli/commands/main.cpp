// zmosaic: runs the Zirva Mosaic effect module the way the host does, on picture files,
// numbered sequences and video.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/commands/DemoCommand.h"
#include "cli/commands/InfoCommand.h"
#include "cli/commands/RenderCommand.h"
#include "cli/effect/EffectInfo.h"
#include "cli/effect/PluginPath.h"
#include "cli/process/Interrupt.h"

namespace {

// --plugin must be known before the options are made, since the effect's options come from
// the module. A bare file name means the file here, not one on the library path.
std::string PluginArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string path;
        if (arg == "--plugin" && i + 1 < argc) path = argv[i + 1];
        if (arg.rfind("--plugin=", 0) == 0) path = arg.substr(9);
        if (!path.empty())
            return std::filesystem::exists(path) ? std::filesystem::absolute(path).string() : path;
    }
    return zm::cli::DefaultPluginPath();
}

// A message as one line of sensible length: the first line only, and any run of text
// without a space (an argument echoed back, a path) cut in its middle.
std::string OneLine(std::string text) {
    text = text.substr(0, text.find('\n'));
    constexpr size_t kLongest = 120;
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        out += word.size() > kLongest
                   ? word.substr(0, kLongest / 2) + "..." + word.substr(word.size() - kLongest / 4)
                   : word;
        if (end < text.size()) out += ' ';
        start = end + 1;
    }
    return out;
}

// The run's last line, unless a signal's watcher is already ending the process with its own.
int Fail(const std::string& message, int status) {
    if (!zm::cli::ClaimLastWord()) {
        for (;;) pause();
    }
    std::cerr << "zmosaic: " << OneLine(message) << "\n";
    return status;
}

constexpr const char* kExitCodes =
    "Exit status: 0 done, 1 failed (nothing was written but the frames of a sequence that were "
    "finished), 2 wrong usage, 129 hung up (SIGHUP), 130 interrupted (Ctrl-C, SIGINT), 143 terminated "
    "(SIGTERM); on a signal, zmosaic stops within a second.";

}  // namespace

int main(int argc, char** argv) {
    using namespace zm::cli;
    std::signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a failed write, not a killed zmosaic
    const std::string plugin = PluginArgument(argc, argv);
    CatchSignals(plugin);
    // The module is described once, and every command runs from that description; a child
    // tries it first, so that a module that crashes there is refused in one line and help and
    // version are still given.
    std::optional<zm::Description> effect;
    std::string loadError;
    try {
        CheckModuleInChild(plugin);
        WatchSignals();
        const WorkingIn module(Worker::Module);
        effect = DescribeModule(plugin);
    } catch (const std::exception& e) {
        loadError = e.what();
    }
    const std::vector<EffectParam> params =
        effect ? DescribeParams(effect->params) : std::vector<EffectParam>{};

    CLI::App app{"zmosaic: renders pictures, sequences and video through the Zirva Mosaic effect"};
    app.footer(kExitCodes);
    app.require_subcommand(1);
    app.fallthrough();  // --plugin also after the subcommand
    std::string version = "zmosaic " ZM_VERSION;
    if (effect)
        version += "\nmodule " + effect->module->path() + ": " + effect->registration.name + " " +
                   VersionText(effect->version);
    app.set_version_flag("--version", version, "Show zmosaic's version and the module's, and exit");
    std::string pluginOption = plugin;
    app.add_option("--plugin", pluginOption, "The effect module to load")->capture_default_str();

    bool json = false;
    CLI::App* info = app.add_subcommand("info", "Show what the module tells the host about itself");
    info->add_flag("--json", json, "As JSON");

    RenderSettings render;
    CLI::App* renderCommand =
        app.add_subcommand("render", "Render a picture, a sequence or a video through the effect");
    AddRenderOptions(*renderCommand, params, render);
    if (!effect) renderCommand->allow_extras();  // the effect's options are unknown without it

    std::string demoFolder = "zmosaic-demo";
    int demoThreads = 0;
    CLI::App* demo =
        app.add_subcommand("demo", "Render a built-in picture in each geometry, with a contact sheet");
    demo->add_option("DIR", demoFolder, "Folder for the pictures")->capture_default_str();
    demo->add_option("--threads", demoThreads, "Host render threads (0: one per core)")
        ->check(CLI::Range(0, 1024));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // "zmosaic rendr ...": the word taken for no command, rather than that one is missing.
        const std::vector<std::string> left = app.remaining();
        if (!*info && !*renderCommand && !*demo && !left.empty() && left.front().rfind('-', 0) != 0)
            return Fail("unknown command \"" + left.front() + "\"; the commands are info, render and demo",
                        2);
        return Fail(std::string(e.what()) + " (see zmosaic --help)", 2);
    }
    try {
        if (!effect) throw std::runtime_error(loadError);
        if (*info) json ? PrintInfoJson(*effect, std::cout) : PrintInfo(*effect, std::cout);
        if (*renderCommand) RunRender(render, *effect, params);
        if (*demo) RunDemo(demoFolder, *effect, demoThreads, std::cout);
        return 0;
    } catch (const Interruption& e) {
        return Fail(e.what(), 128 + e.signal);
    } catch (const std::invalid_argument& e) {
        return Fail(e.what(), 2);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory; " + LeftBehind(), 1);
    } catch (const std::exception& e) {
        return Fail(e.what(), 1);
    }
}
