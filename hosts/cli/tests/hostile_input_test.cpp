// Input that would take zmosaic down, refused at once with one line before anything is
// decoded: pictures and video frames larger than the host's largest world or than the memory
// budget (a PNG of a few bytes may claim 50000x50000), pictures that are no files (a FIFO never
// ends, a device never starts), and arguments long enough to exhaust a recursive parser.
#include <sys/stat.h>

#include <array>
#include <cstdint>

#include "CliHarness.h"

namespace zmtest {
namespace {

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::string BigEndian(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian(static_cast<uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A PNG whose header claims width x height RGB pixels, with a stored (uncompressed) zlib
// stream of a few rows: a decoder that trusts the header allocates the whole picture.
std::string ClaimingPng(uint32_t width, uint32_t height) {
    const std::string ihdr = BigEndian(width) + BigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string idat("\x78\x01\x01\x01\x00\xfe\xff\x00\x00\x00\x01\x00\x01", 13);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) +
           Chunk("IEND", "");
}

struct BoundCase {
    const char* name;
    uint32_t width, height;
    std::vector<std::string> options;
    std::vector<std::string> message;
};

class PictureBoundTest : public CliTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(PictureBoundTest, IsRefusedBeforeDecoding) {
    const BoundCase& c = GetParam();
    std::ofstream(Path("bomb.png"), std::ios::binary) << ClaimingPng(c.width, c.height);
    std::vector<std::string> args{"render", "bomb.png", "out.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::set<std::string> before = Files();
    const RunResult run = Zmosaic(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    for (const std::string& part : c.message) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    EXPECT_EQ(Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureBoundTest,
    ::testing::Values(
        BoundCase{"past_the_host_across", 50000, 50000, {}, {"bomb.png: 50000x50000 pixels", "30000x30000"}},
        BoundCase{"past_the_host_down", 16, 30001, {}, {"16x30001 pixels is larger than the host's largest"}},
        BoundCase{"past_the_budget",
                  20000,
                  20000,
                  {"--max-memory", "1G"},
                  {"20000x20000", "--max-memory", "1.0 GiB"}}),
    [](const auto& info) { return std::string(info.param.name); });

using InputBoundTest = CliTest;

// Found by the fuzzer: a GIF of 13 bytes whose screen of 32125x32512 pixels made OpenImageIO's
// reader throw a standard library error of its own as it opened it; the screen is measured
// before the library sees the file.
TEST_F(InputBoundTest, AGifScreenIsMeasuredFirst) {
    std::ofstream(Path("bad.gif"), std::ios::binary) << std::string("GIF}}}}}\0\x7f \xc0\x80", 13);
    const RunResult run = Zmosaic({"render", "bad.gif", "out.png"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err,
              "zmosaic: bad.gif: 32125x32512 pixels is larger than the host's largest frame, 30000x30000\n");
}

// Found by the fuzzer: a HEIF file of 590 bytes on which libheif, under OpenImageIO, crashes
// while zmosaic measures it. The crash is said on the error output, naming the library.
TEST_F(InputBoundTest, ALibraryCrashIsNamed) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer takes the crash and reports it itself";
#endif
    const RunResult run =
        Zmosaic({"render", std::string(ZM_TEST_FIXTURES) + "/libheif-crash.heic", "out.png"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err,
              "zmosaic: the picture library (OpenImageIO and the codecs under it) crashed (Segmentation "
              "fault); nothing was written\n");
}

// Found by the fuzzer: an OpenEXR attribute claiming 1.8 GB in a file of a kilobyte, which the
// reader would allocate before finding the file's end.
TEST_F(InputBoundTest, ExrHeadersAreNotTrusted) {
    WriteRaw("in.exr", TestPicture(16, 12, 4, OIIO::TypeDesc::HALF));
    std::string bytes = Slurp(dir / "in.exr");
    const size_t type =
        bytes.find('\0', bytes.find('\0', 8) + 1);  // after the first attribute's name and type
    ASSERT_LT(type + 5, bytes.size());
    bytes.replace(type + 1, 4, std::string("\xff\xff\xff\x6c", 4));
    std::ofstream(Path("bomb.exr"), std::ios::binary) << bytes;
    const RunResult run = Zmosaic({"render", "bomb.exr", "out.exr"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("bomb.exr: is damaged (its attribute"), std::string::npos) << run.err;
}

// Found by the fuzzer or made after what it found: headers of a few kilobytes on which the
// picture libraries allocate gigabytes before they read a pixel (OpenEXR its buffers for 200
// channels of 30000 pixels in blocks of 32 lines; OpenJPEG the coding parameters of 65535
// tiles of 16 components, also after an unknown marker before the image size; libpng a text
// chunk of 1.8 GB in a file of 315 bytes). Under a limit of the address space they would fail
// inside the library or be killed; each is refused at once with one line of zmosaic's own.
struct LibraryBombCase {
    const char* name;
    const char* fixture;
    std::string message;
};

class LibraryBombTest : public CliTest, public ::testing::WithParamInterface<LibraryBombCase> {};

TEST_P(LibraryBombTest, IsRefusedBeforeTheLibraryAllocates) {
    const LibraryBombCase& c = GetParam();
    // The sanitizers reserve terabytes of address space for themselves: there the limit is left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const std::string limit;
#else
    const std::string limit = "ulimit -v 1536000; ";
#endif
    const std::string input = std::string(ZM_TEST_FIXTURES) + "/" + c.fixture;
    const std::set<std::string> before = Files();
    const RunResult run = RunProgram(
        {"timeout", "-s", "KILL", "20", "sh", "-c",
         limit + "exec " + Quote(ZMOSAIC_PATH) + " render " + Quote(input) + " out.png --max-memory 1G"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "zmosaic: " + input + ": " + c.message + "\n");
    EXPECT_EQ(Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryBombTest,
    ::testing::Values(
        LibraryBombCase{
            "exr_channels", "exr-channel-bomb.exr",
            "its 200 channels of 30000x4096 pixels need about 91.6 GiB to decode, more than the 1.0 GiB "
            "that --max-memory allows"},
        LibraryBombCase{
            "jpeg2000_tiles", "jpeg2000-tile-bomb.jp2",
            "its 255x257 pixels in 16 components and 65535 tiles need about 10.0 GiB to decode, more "
            "than the 1.0 GiB that --max-memory allows"},
        LibraryBombCase{"jpeg2000_unknown_marker", "jpeg2000-unknown-marker.j2k",
                        "is damaged (its JPEG 2000 codestream does not begin with a valid image size)"},
        LibraryBombCase{"png_text", "png-text-bomb.png",
                        "is damaged (its chunk tEXt runs past the end of the file)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Found by fuzzing: an SGI file whose header gives channels of no bytes, 120 bytes long, makes
// OpenImageIO's reader run off its buffers and end the process; its header is read first.
TEST_F(InputBoundTest, AnSgiHeaderNoImageHasIsRefusedBeforeTheLibraryReadsIt) {
    const std::string input = std::string(ZM_TEST_FIXTURES) + "/sgi-no-channel-bytes.sgi";
    const std::set<std::string> before = Files();
    const RunResult run = Zmosaic({"render", input, "out.png"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "zmosaic: " + input + ": is damaged (its SGI header is cut short)\n");
    EXPECT_EQ(Files(), before);
}

// A video's frames are bounded as a picture is, from what ffprobe says of them.
TEST_F(InputBoundTest, VideoFramesPastTheHostAreRefused) {
    MakeClip("wide.mkv", {"color=size=30008x2", 1, "", 0, {"-c:v", "ffv1"}});
    const RunResult run = Zmosaic({"render", "wide.mkv", "out.mkv"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("wide.mkv: 30008x2 pixels is larger than the host's largest frame"),
              std::string::npos)
        << run.err;
}

TEST_F(InputBoundTest, MemorySizesAreChecked) {
    WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    for (const std::string& size : {"lots", "0", "-1G", "1X", "1e400", "nanG"}) {
        const RunResult run = Zmosaic({"render", "in.png", "out.png", "--max-memory", size});
        EXPECT_EQ(run.status, 2) << size << ": " << run.err;
        EXPECT_NE(run.err.find("--max-memory"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Zmosaic({"render", "in.png", "out.png", "--max-memory", "64M"}).status, 0);
}

// A FIFO or a device named as a picture is refused at once, not read forever.
TEST_F(InputBoundTest, OnlyFilesAreReadAsPictures) {
    ASSERT_EQ(mkfifo(Path("fifo.png").c_str(), 0600), 0);
    WriteRaw("1.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    ASSERT_EQ(mkfifo(Path("2.png").c_str(), 0600), 0);
    for (const auto& [args, message] :
         {std::pair<std::vector<std::string>, std::string>{{"fifo.png", "out.png"}, "fifo.png: is a FIFO"},
          {{"/dev/zero", "out.png"}, "/dev/zero: is a device"},
          {{"#.png", "out.#.png"}, "2.png: is a FIFO"}}) {
        std::vector<std::string> command{"timeout", "-s", "KILL", "20", ZMOSAIC_PATH, "render"};
        command.insert(command.end(), args.begin(), args.end());
        const RunResult run = RunProgram(command);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
}

struct LongArgumentCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
};

class LongArgumentTest : public CliTest, public ::testing::WithParamInterface<LongArgumentCase> {};

// Arguments of 40000 characters are parsed without recursion: each is refused with one line.
TEST_P(LongArgumentTest, IsRefusedWithOneLine) {
    WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    WriteRaw("seq.1.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    std::vector<std::string> args{"render"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RunResult run = Zmosaic(args);
    EXPECT_EQ(run.status, GetParam().status) << run.err.substr(0, 300);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err.substr(0, 300);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err.substr(0, 300);
    EXPECT_LT(run.err.size(), 400u) << "a long argument is cut in the message";
}

const std::string kDigits(40000, '7');

INSTANTIATE_TEST_SUITE_P(
    Cases, LongArgumentTest,
    ::testing::Values(
        LongArgumentCase{
            "key_value", {"in.png", "out.png", "--key", "Cell Size=" + kDigits + "@1"}, 2, "--key"},
        LongArgumentCase{"key_frame", {"in.png", "out.png", "--key", "Cell Size=8@" + kDigits}, 2, "--key"},
        LongArgumentCase{"key_list",
                         {"in.png", "out.png", "--key", "Cell Size=" + std::string(40000, ',') + "@1"},
                         2,
                         "--key"},
        LongArgumentCase{"frames", {"seq.#.png", "out.#.png", "--frames", kDigits}, 2, "--frames"},
        LongArgumentCase{
            "frame_ranges", {"seq.#.png", "out.#.png", "--frames", std::string(40000, '-')}, 2, "--frames"},
        LongArgumentCase{"hash_name", {"in.png", std::string(40000, '#') + ".png"}, 1, "a single picture"},
        LongArgumentCase{"printf_name", {"in.png", std::string(20000, '%') + "d.png"}, 1, "a single picture"},
        LongArgumentCase{
            "downsample", {"in.png", "out.png", "--downsample", kDigits + "/" + kDigits}, 2, "--downsample"},
        LongArgumentCase{"encoder_option",
                         {"in.png", "out.png", "--encoder-option", "a" + std::string(40000, 'b') + "=1"},
                         2,
                         "--encoder-option"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zmtest
