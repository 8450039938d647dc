// The resource file of the effect's bundle, as zm_pipl_resource writes it, read back by a
// reader of this test's own, written from the layouts of the two formats alone: the classic
// resource file (header, reserved bytes, data, map) and the PiPL in it. Every byte of the file
// is one the formats fix or one the module answers through the emulator, so the reader accepts
// the file exactly and fails a copy with any one byte changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/Host.h"

namespace {

namespace fs = std::filesystem;

// Big-endian fields read in order; a read past the end yields zeros and marks the reader short.
class Reader {
public:
    Reader(const std::string& bytes, size_t at) : bytes_(bytes), at_(at) {}

    uint32_t Number(int size) {
        uint32_t value = 0;
        for (int i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(Byte());
        return value;
    }
    std::string Text(size_t size) {
        std::string text;
        for (size_t i = 0; i < size; ++i) text.push_back(Byte());
        return text;
    }
    size_t at() const { return at_; }
    bool shortOfBytes() const { return short_; }

private:
    char Byte() {
        if (at_ >= bytes_.size()) {
            short_ = true;
            return 0;
        }
        return bytes_[at_++];
    }

    const std::string& bytes_;
    size_t at_;
    bool short_ = false;
};

struct Property {
    std::string key, data;
};

// The properties of the one PiPL resource in the file, in their order; problem tells the first
// byte the formats do not allow, empty when there is none.
struct ResourceFile {
    std::vector<Property> properties;
    std::string problem;
};

bool AllZero(const std::string& bytes, size_t from, size_t to) {
    for (size_t i = from; i < to && i < bytes.size(); ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// The PiPL: version 0, the count, then each property: vendor 8BIM, key, id 0, the data's
// length, the data and zeros to a multiple of four; nothing after the last.
std::string ReadPipl(const std::string& pipl, std::vector<Property>& properties) {
    Reader r(pipl, 0);
    if (r.Number(4) != 0) return "the PiPL's version is not 0";
    const uint32_t count = r.Number(4);
    for (uint32_t i = 0; i < count && !r.shortOfBytes(); ++i) {
        if (r.Text(4) != "8BIM") return "property " + std::to_string(i) + " has another vendor";
        Property p;
        p.key = r.Text(4);
        if (r.Number(4) != 0) return "property " + p.key + " has an id other than 0";
        const uint32_t length = r.Number(4);
        if (length > pipl.size()) return "property " + p.key + " is longer than the PiPL";
        p.data = r.Text(length);
        const size_t padded = (r.at() + 3) / 4 * 4;
        if (!AllZero(pipl, r.at(), padded)) return "property " + p.key + " is padded with other than zeros";
        r.Text(padded - r.at());
        properties.push_back(p);
    }
    if (r.shortOfBytes()) return "the PiPL ends inside its properties";
    if (r.at() != pipl.size()) return "the PiPL has bytes after its last property";
    return "";
}

ResourceFile ReadResourceFile(const std::string& file) {
    ResourceFile result;
    auto fail = [&](const std::string& why) {
        result.properties.clear();
        result.problem = why;
        return result;
    };
    Reader header(file, 0);
    const uint32_t dataOffset = header.Number(4), mapOffset = header.Number(4);
    const uint32_t dataLength = header.Number(4), mapLength = header.Number(4);
    if (header.shortOfBytes()) return fail("the file is shorter than its header");
    if (dataOffset != 256) return fail("the data does not start at 256");
    if (!AllZero(file, 16, 256)) return fail("the reserved bytes are not zeros");
    if (mapOffset != dataOffset + dataLength) return fail("the map does not follow the data");
    if (uint64_t{mapOffset} + mapLength != file.size()) return fail("the file does not end with its map");

    // The data: one resource, its length then its bytes.
    Reader data(file, dataOffset);
    const uint32_t pipLength = data.Number(4);
    if (uint64_t{pipLength} + 4 != dataLength) return fail("the data holds more or less than one resource");
    const std::string pipl = data.Text(pipLength);

    // The map: the header again, next map's handle, file reference, attributes, the offsets of
    // the type list and of the name list.
    Reader map(file, mapOffset);
    if (map.Text(16) != file.substr(0, 16)) return fail("the map's copy of the header differs");
    if (map.Number(4) != 0 || map.Number(2) != 0 || map.Number(2) != 0)
        return fail("the map's handle, file reference or attributes are not zeros");
    const uint32_t typeListOffset = map.Number(2), nameListOffset = map.Number(2);
    if (typeListOffset != 28) return fail("the type list is not at 28 in the map");
    // One type, PiPL, of one resource, whose reference follows the type list.
    Reader types(file, mapOffset + typeListOffset);
    if (types.Number(2) != 0) return fail("the map lists other than one type");
    if (types.Text(4) != "PiPL") return fail("the resource's type is not PiPL");
    if (types.Number(2) != 0) return fail("the map lists other than one PiPL");
    const uint32_t referencesOffset = types.Number(2);
    if (referencesOffset != 2 + 8) return fail("the reference list does not follow the type list");
    Reader reference(file, mapOffset + typeListOffset + referencesOffset);
    if (reference.Number(2) != 16000) return fail("the PiPL's id is not 16000");
    if (reference.Number(2) != 0xFFFF) return fail("the PiPL has a name");
    if (reference.Number(1) != 0) return fail("the PiPL has attributes");
    if (reference.Number(3) != 0) return fail("the reference does not lead to the resource's data");
    if (reference.Number(4) != 0) return fail("the reference's handle is not zero");
    if (reference.shortOfBytes()) return fail("the map ends inside its reference");
    // No names: the name list is empty, at the map's end.
    if (reference.at() != mapOffset + nameListOffset || nameListOffset != mapLength)
        return fail("the name list is not the empty end of the map");

    const std::string piplProblem = ReadPipl(pipl, result.properties);
    if (!piplProblem.empty()) return fail(piplProblem);
    return result;
}

std::string BigEndian(uint32_t value, int size) {
    std::string bytes;
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>(value >> shift));
    return bytes;
}

std::string Pascal(const std::string& text) { return static_cast<char>(text.size()) + text; }

// What the PiPL of a module must say: asked of the module through the emulator.
std::vector<Property> ExpectedProperties(const std::string& modulePath) {
    zm::Host host(modulePath, 1);
    const zm::Registration r = host.Register();
    PF_OutData global{};
    EXPECT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP, global).err, PF_Err_NONE);
    std::vector<Property> expected = {
        {"kind", BigEndian(r.kind, 4)},
        {"name", Pascal(r.name)},
        {"catg", Pascal(r.category)},
        {"mi64", Pascal(r.entryPointName)},
        {"ma64", Pascal(r.entryPointName)},
        {"ePVR", BigEndian(2, 2) + BigEndian(0, 2)},
        {"eSVR", BigEndian(r.apiVersion, 2) + BigEndian(r.apiSubVersion, 2)},
        {"eVER", BigEndian(global.my_version, 4)},
        {"eINF", BigEndian(0, 2)},
        {"eGLO", BigEndian(global.out_flags, 4)},
        {"eGL2", BigEndian(global.out_flags2, 4)},
        {"eMNA", Pascal(r.matchName)},
        {"aeFL", BigEndian(r.reservedInfo, 4)},
    };
    if (!r.supportUrl.empty()) expected.push_back({"eURL", Pascal(r.supportUrl)});
    return expected;
}

// The file checked whole: its layout, then each property against the module's answer.
std::string Verify(const std::string& file, const std::vector<Property>& expected) {
    const ResourceFile read = ReadResourceFile(file);
    if (!read.problem.empty()) return read.problem;
    if (read.properties.size() != expected.size()) return "the PiPL has other properties than expected";
    for (size_t i = 0; i < expected.size(); ++i) {
        if (read.properties[i].key != expected[i].key) {
            return "property " + std::to_string(i) + " is " + read.properties[i].key + ", not " +
                   expected[i].key;
        }
        if (read.properties[i].data != expected[i].data) return "property " + expected[i].key + " differs";
    }
    return "";
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct ToolRun {
    int status = -1;
    std::string errors;
};

ToolRun RunTool(const std::string& modulePath, const fs::path& output) {
    const fs::path errors = output.string() + ".stderr";
    const std::string command = std::string("'") + ZM_PIPL_TOOL + "' '" + modulePath + "' '" +
                                output.string() + "' 2>'" + errors.string() + "'";
    ToolRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadWhole(errors);
    return run;
}

class PiplResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("pipl-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The file the tool writes for a module, which must succeed.
    std::string Written(const std::string& modulePath) {
        const fs::path output = dir / "ZirvaMosaic.rsrc";
        const ToolRun run = RunTool(modulePath, output);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        return ReadWhole(output);
    }

    fs::path dir;
};

TEST_F(PiplResourceTest, TheModulesFileReadsAsItsRegistrationAndGlobalSetupAnswer) {
    const std::string file = Written(ZM_MODULE_PATH);
    const std::vector<Property> expected = ExpectedProperties(ZM_MODULE_PATH);
    EXPECT_EQ(Verify(file, expected), "");

    // The first property sits right after the resource's length and the PiPL's version and
    // count: its raw bytes, without the reader.
    ASSERT_GT(file.size(), 280u);
    EXPECT_EQ(file.substr(256 + 4 + 8, 8), "8BIMkind");
    EXPECT_EQ(file.substr(256 + 4 + 8 + 16, 4), "eFKT");

    // The version the host shows is the project's, which the bundle's Info.plist carries.
    const ResourceFile read = ReadResourceFile(file);
    for (const Property& p : read.properties) {
        if (p.key != "eVER") continue;
        Reader version(p.data, 0);
        const uint32_t packed = version.Number(4);
        const std::string dotted = std::to_string(packed >> 19 & 0x7) + "." +
                                   std::to_string(packed >> 15 & 0xF) + "." +
                                   std::to_string(packed >> 11 & 0xF);
        EXPECT_EQ(dotted, ZM_PROJECT_VERSION);
    }
}

TEST_F(PiplResourceTest, AnyOneChangedByteFailsTheReader) {
    const std::string file = Written(ZM_MODULE_PATH);
    const std::vector<Property> expected = ExpectedProperties(ZM_MODULE_PATH);
    ASSERT_EQ(Verify(file, expected), "");
    for (size_t i = 0; i < file.size(); ++i) {
        for (unsigned char flip : {0x01, 0x80}) {
            std::string changed = file;
            changed[i] = static_cast<char>(changed[i] ^ flip);
            EXPECT_NE(Verify(changed, expected), "") << "byte " << i << " changed by " << int(flip);
        }
    }
    EXPECT_NE(Verify(file.substr(0, file.size() - 1), expected), "") << "a byte short";
    EXPECT_NE(Verify(file + '\0', expected), "") << "a byte more";
}

TEST_F(PiplResourceTest, NamesAtTheirLimitsAndASupportUrlAreDescribed) {
    const std::string stub = std::string(ZM_PIPL_STUB_DIR) + "/zm_pipl_stub_at_limits.so";
    const std::vector<Property> expected = ExpectedProperties(stub);
    ASSERT_EQ(expected.back().key, "eURL");
    ASSERT_EQ(expected[1].data.size(), 1u + 47);
    ASSERT_EQ(expected[2].data.size(), 1u + 255);
    EXPECT_EQ(Verify(Written(stub), expected), "");
}

TEST_F(PiplResourceTest, ModulesThatCannotBeDescribedAreRefusedWithOneLineAndNoFile) {
    const struct {
        const char* stub;
        const char* says;
    } cases[] = {
        {"long_name", "has 48 characters; the host shows at most 47"},
        {"long_category", "has 256 bytes"},
        {"unexported_entry", "does not export its entry point \"EffectMainMissing\""},
        {"wide_api_version", "the API version 65536.29 does not fit"},
        {"registers_twice", "registered 2 effects"},
        {"never_registers", "registered 0 effects"},
        {"setup_fails", "Global Setup failed"},
        {"missing", "cannot load"},
    };
    for (const auto& c : cases) {
        const std::string stub = std::string(ZM_PIPL_STUB_DIR) + "/zm_pipl_stub_" + c.stub + ".so";
        const fs::path output = dir / (std::string(c.stub) + ".rsrc");
        const ToolRun run = RunTool(stub, output);
        EXPECT_EQ(run.status, 1) << c.stub;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.stub << ": " << run.errors;
        ASSERT_FALSE(run.errors.empty()) << c.stub;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << c.stub << ": " << run.errors;
        EXPECT_FALSE(fs::exists(output)) << c.stub;
    }
    for (const fs::directory_entry& left : fs::directory_iterator(dir))
        EXPECT_EQ(left.path().extension(), ".stderr") << left.path() << " is left";
}

}  // namespace
