// zmosaic: runs the Zirva Mosaic effect module the way the host does, on picture files,
// numbered sequences and video.
#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/EffectInfo.h"
#include "cli/InfoCommand.h"
#include "cli/PluginPath.h"

int main(int argc, char** argv) {
    using namespace zm::cli;
    CLI::App app{"zmosaic: renders pictures, sequences and video through the Zirva Mosaic effect"};
    app.require_subcommand(1);
    std::string plugin = DefaultPluginPath();
    app.add_option("--plugin", plugin, "The effect module to load")->capture_default_str();

    bool json = false;
    CLI::App* info = app.add_subcommand("info", "Show what the module tells the host about itself");
    info->add_flag("--json", json, "As JSON");

    CLI11_PARSE(app, argc, argv);
    try {
        zm::Host host(plugin);
        if (*info) {
            const EffectInfo effect = ReadEffectInfo(host);
            json ? PrintInfoJson(effect, std::cout) : PrintInfo(effect, std::cout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zmosaic: " << e.what() << "\n";
        return 1;
    }
}
