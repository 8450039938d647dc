// zm_pipl_resource MODULE OUTPUT: loads the built effect module through the host emulator,
// records what its registration and Global Setup answer, and writes the classic resource file
// that holds its PiPL, by which the host lists the effect before it runs any of the effect's
// code and against which it checks what Global Setup answers. Every value in the description
// is the module's own answer; only the layout of the two formats is known here. A module whose
// answers cannot be described is refused with one line, and no file is written.
#include <dlfcn.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/Host.h"

namespace {

// The longest name the host shows in its Effects menu and panel.
constexpr size_t kMaxNameLength = 47;
// The PiPL version the host reads, major then minor.
constexpr uint16_t kPiplVersionMajor = 2, kPiplVersionMinor = 0;
constexpr int16_t kPiplResourceId = 16000;
// Where the resource data starts, after the header and the space reserved for the system.
constexpr uint32_t kDataOffset = 256;

struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Big-endian bytes, appended.
struct Bytes {
    std::string text;

    void U8(uint8_t v) { text.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) {
        U8(v >> 8);
        U8(v & 0xFF);
    }
    void U24(uint32_t v) {
        U8(v >> 16 & 0xFF);
        U16(v & 0xFFFF);
    }
    void U32(uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Code(const char (&code)[5]) { text.append(code, 4); }
    void Append(const std::string& more) { text += more; }
};

// A length byte, then the characters.
std::string Pascal(const std::string& text, const char* what) {
    if (text.size() > 255) {
        throw Refusal(std::string("the ") + what + " has " + std::to_string(text.size()) +
                      " bytes; a resource string holds at most 255");
    }
    return static_cast<char>(text.size()) + text;
}

std::string Be32(uint32_t v) {
    Bytes b;
    b.U32(v);
    return b.text;
}

struct Property {
    const char* key;
    std::string data;
};

// The module's answers: registration, then Global Setup, which the host checks against them.
struct Answers {
    zm::Registration registration;
    PF_OutData global{};
};

Answers Ask(const std::string& modulePath) {
    zm::Host host(modulePath, 1);
    Answers answers;
    answers.registration = host.Register();
    const zm::Registration& r = answers.registration;
    if (r.calls != 1) {
        throw Refusal("the module registered " + std::to_string(r.calls) +
                      " effects; its bundle describes exactly one");
    }
    if (r.result != PF_Err_NONE) throw Refusal("registration failed with error " + std::to_string(r.result));
    // The module is loaded by now: ask the loader for the entry point by the name the host
    // will ask for it.
    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    const bool exported = handle != nullptr && dlsym(handle, r.entryPointName.c_str()) != nullptr;
    if (handle != nullptr) dlclose(handle);
    if (!exported) throw Refusal("the module does not export its entry point \"" + r.entryPointName + "\"");
    const zm::CommandOutcome setup = host.Send(PF_Cmd_GLOBAL_SETUP, answers.global);
    if (setup.err != PF_Err_NONE)
        throw Refusal("Global Setup failed with error " + std::to_string(setup.err));
    if (!setup.leftovers.empty()) throw Refusal("Global Setup: " + setup.leftovers.front());
    return answers;
}

std::vector<Property> EffectProperties(const Answers& answers) {
    const zm::Registration& r = answers.registration;
    if (r.name.size() > kMaxNameLength) {
        throw Refusal("the effect's name \"" + r.name + "\" has " + std::to_string(r.name.size()) +
                      " characters; the host shows at most " + std::to_string(kMaxNameLength));
    }
    for (const A_long part : {r.apiVersion, r.apiSubVersion}) {
        if (part < 0 || part > 0xFFFF) {
            throw Refusal("the API version " + std::to_string(r.apiVersion) + "." +
                          std::to_string(r.apiSubVersion) +
                          " does not fit the PiPL's two bytes for each part");
        }
    }
    Bytes pluginVersion, apiVersion, info;
    pluginVersion.U16(kPiplVersionMajor);
    pluginVersion.U16(kPiplVersionMinor);
    apiVersion.U16(static_cast<uint16_t>(r.apiVersion));
    apiVersion.U16(static_cast<uint16_t>(r.apiSubVersion));
    info.U16(0);
    const std::string entry = Pascal(r.entryPointName, "entry point's name");
    std::vector<Property> properties = {
        {"kind", Be32(static_cast<uint32_t>(r.kind))},
        {"name", Pascal(r.name, "effect's name")},
        {"catg", Pascal(r.category, "category")},
        {"mi64", entry},
        {"ma64", entry},
        {"ePVR", pluginVersion.text},
        {"eSVR", apiVersion.text},
        {"eVER", Be32(answers.global.my_version)},
        {"eINF", info.text},
        {"eGLO", Be32(static_cast<uint32_t>(answers.global.out_flags))},
        {"eGL2", Be32(static_cast<uint32_t>(answers.global.out_flags2))},
        {"eMNA", Pascal(r.matchName, "match name")},
        {"aeFL", Be32(static_cast<uint32_t>(r.reservedInfo))},
    };
    if (!r.supportUrl.empty()) properties.push_back({"eURL", Pascal(r.supportUrl, "support URL")});
    return properties;
}

// Version, count, then each property: vendor, key, id, length, data padded to four bytes.
std::string Pipl(const std::vector<Property>& properties) {
    Bytes pipl;
    pipl.U32(0);
    pipl.U32(static_cast<uint32_t>(properties.size()));
    for (const Property& p : properties) {
        pipl.Code("8BIM");
        pipl.text.append(p.key, 4);
        pipl.U32(0);
        pipl.U32(static_cast<uint32_t>(p.data.size()));
        pipl.Append(p.data);
        pipl.text.append((4 - p.data.size() % 4) % 4, '\0');
    }
    return pipl.text;
}

// A resource file of one resource, PiPL 16000 without a name: header, the system's reserved
// bytes, the data (its length, then its bytes), and the map that finds it.
std::string ResourceFile(const std::string& pipl) {
    Bytes data;
    data.U32(static_cast<uint32_t>(pipl.size()));
    data.Append(pipl);

    constexpr uint16_t kTypeListOffset = 28;
    constexpr uint16_t kTypeListSize = 2 + 8;
    constexpr uint16_t kReferenceSize = 12;
    constexpr uint16_t kNameListOffset = kTypeListOffset + kTypeListSize + kReferenceSize;
    const uint32_t mapOffset = kDataOffset + static_cast<uint32_t>(data.text.size());
    Bytes header;
    header.U32(kDataOffset);
    header.U32(mapOffset);
    header.U32(static_cast<uint32_t>(data.text.size()));
    header.U32(kNameListOffset);

    Bytes map;
    map.Append(header.text);
    map.U32(0);  // handle to the next map
    map.U16(0);  // file reference
    map.U16(0);  // attributes
    map.U16(kTypeListOffset);
    map.U16(kNameListOffset);
    map.U16(0);  // one type
    map.Code("PiPL");
    map.U16(0);  // one resource of it
    map.U16(kTypeListSize);
    map.U16(static_cast<uint16_t>(kPiplResourceId));
    map.U16(0xFFFF);  // no name
    map.U8(0);        // attributes
    map.U24(0);       // its data is the first
    map.U32(0);       // handle

    std::string file = header.text;
    file.resize(kDataOffset, '\0');
    return file + data.text + map.text;
}

// Writes beside the output and renames, so that the output is never a partial file.
void WriteWhole(const std::string& path, const std::string& bytes) {
    const std::string partial = path + ".partial-" + std::to_string(getpid());
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::runtime_error("cannot write " + partial);
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zm_pipl_resource MODULE OUTPUT.rsrc\n");
        return 2;
    }
    try {
        WriteWhole(argv[2], ResourceFile(Pipl(EffectProperties(Ask(argv[1])))));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zm_pipl_resource: %s\n", e.what());
        return 1;
    }
    return 0;
}
