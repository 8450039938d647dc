// The module shows the host exactly its two entry points: every other symbol stays hidden.
// The symbols are read by the toolchain's own nm, from the module's dynamic symbol table.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Names of the symbols the module defines in its dynamic symbol table; fails the test when nm
// cannot be run or fails.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    const std::string command =
        std::string("'") + ZM_NM + "' -D --defined-only --format=posix '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return names;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
    const int status = pclose(pipe.release());
    EXPECT_EQ(status, 0) << command << " failed";
    // Each line: name, type, value, size.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name;
        if (fields >> name) names.insert(name);
    }
    return names;
}

TEST(ExportsTest, ModuleDefinesExactlyTheTwoEntryPoints) {
    const std::set<std::string> expected = {"EffectMain", "PluginDataEntryFunction2"};
    EXPECT_EQ(DefinedDynamicSymbols(ZM_MODULE_PATH), expected);
}

}  // namespace
