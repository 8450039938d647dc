// The module shows the host exactly its two entry points: every other symbol stays hidden.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Names of the symbols the module defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (int s = 0; s < header.e_shnum; ++s) {
        Elf64_Shdr section;
        std::memcpy(&section, bytes.data() + header.e_shoff + s * header.e_shentsize, sizeof section);
        if (section.sh_type != SHT_DYNSYM) continue;
        Elf64_Shdr strings;
        std::memcpy(&strings, bytes.data() + header.e_shoff + section.sh_link * header.e_shentsize,
                    sizeof strings);
        for (size_t off = 0; off + sizeof(Elf64_Sym) <= section.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + section.sh_offset + off, sizeof symbol);
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name == 0) continue;
            names.insert(bytes.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

TEST(ExportsTest, ModuleDefinesExactlyTheTwoEntryPoints) {
    const std::set<std::string> expected = {"EffectMain", "PluginDataEntryFunction2"};
    EXPECT_EQ(DefinedDynamicSymbols(ZM_MODULE_PATH), expected);
}

}  // namespace
