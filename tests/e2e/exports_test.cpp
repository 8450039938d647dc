// The module shows the host exactly its two entry points: every other symbol stays hidden.
// The symbols are read by the toolchain's own nm: an ELF module's from its dynamic symbol
// table, a Mach-O module's as the global symbols of each architecture it holds, which the
// compiler names with a leading '_'.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

enum class Format { Elf, MachO, Other };

Format FormatOf(const std::string& path) {
    unsigned char magic[4] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(magic), sizeof magic);
    auto is = [&](unsigned a, unsigned b, unsigned c, unsigned d) {
        return magic[0] == a && magic[1] == b && magic[2] == c && magic[3] == d;
    };
    if (is(0x7F, 'E', 'L', 'F')) return Format::Elf;
    // A 64-bit Mach-O file of one architecture (little-endian), or a universal one of several.
    if (is(0xCF, 0xFA, 0xED, 0xFE) || is(0xCA, 0xFE, 0xBA, 0xBE)) return Format::MachO;
    return Format::Other;
}

using Slices = std::map<std::string, std::set<std::string>>;

// The names the module defines and exports, per architecture ("" for a file of one); fails the
// test when nm cannot be run or fails.
Slices ExportedSymbols(const std::string& nm, const std::string& path) {
    const Format format = FormatOf(path);
    Slices slices;
    if (format == Format::Other) {
        ADD_FAILURE() << path << " is neither ELF nor Mach-O";
        return slices;
    }
    const std::string options = format == Format::Elf ? " -D --defined-only --format=posix '"
                                                      : " -g --defined-only --format=posix --arch=all '";
    const std::string command = "'" + nm + "'" + options + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return slices;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
    const int status = pclose(pipe.release());
    EXPECT_EQ(status, 0) << command << " failed";
    // Each line: name, type, value, size; a universal file's slices each under a line
    // "FILE (for architecture ARCH):".
    const std::string slicePrefix = " (for architecture ";
    std::string slice;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (const size_t at = line.rfind(slicePrefix); at != std::string::npos && line.ends_with("):")) {
            slice = line.substr(at + slicePrefix.size(), line.size() - 2 - at - slicePrefix.size());
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        if (!(fields >> name)) continue;
        if (format == Format::MachO) name = name.starts_with('_') ? name.substr(1) : "(no leading _) " + name;
        slices[slice].insert(name);
    }
    return slices;
}

const std::set<std::string> kEntryPoints = {"EffectMain", "PluginDataEntryFunction2"};

TEST(ExportsTest, ModuleDefinesExactlyTheTwoEntryPoints) {
    const Slices slices = ExportedSymbols(ZM_NM, ZM_MODULE_PATH);
    ASSERT_FALSE(slices.empty());
    for (const auto& [arch, names] : slices) EXPECT_EQ(names, kEntryPoints) << arch;
}

#ifdef ZM_MACHO_FIXTURE
TEST(ExportsTest, AUniversalBundleShowsTheTwoEntryPointsInEachSlice) {
    const Slices expected = {{"x86_64", kEntryPoints}, {"arm64", kEntryPoints}};
    EXPECT_EQ(ExportedSymbols(ZM_LLVM_NM, ZM_MACHO_FIXTURE), expected);
}
#endif

}  // namespace
