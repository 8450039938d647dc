/*
 * Runs external programs through the shell and moves frames between memory and PNG files with
 * ffmpeg. Every command goes through Run, which quotes each argument and gathers the output, and
 * the PNG functions put that output into the exception they throw. Raw frames pass through files
 * beside the PNG, so a ScratchDir is the natural place for both.
 */
#include "HostRun.h"

#include <sys/wait.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zm::frei0r::test {

namespace {

// A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

bool Installed(const std::string& program) {
    std::string log;
    // command is built into the shell, hence sh. The name is quoted here for that inner shell and
    // again by Run for the outer one.
    return Run({"sh", "-c", "command -v " + Quote(program)}, {}, log) == 0;
}

int Run(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string& log) {
    // The variable is dropped before the NAME=value pairs are applied, so a test can still set it
    // through env.
    std::string line = "env -u ZIRVA_MOSAIC_MODULE";
    for (const std::string& e : env) line += " " + Quote(e);
    for (const std::string& a : args) line += " " + Quote(a);
    line += " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    // -1 stands for a pipe that could not be opened and, below, for a shell that did not exit
    // normally.
    if (!pipe) return -1;
    log.clear();
    std::array<char, 4096> buffer;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) log.append(buffer.data(), n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives no bytes rather than an exception.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WritePng(const Bytes& frame, int width, int height, const std::filesystem::path& path) {
    const std::filesystem::path raw = path.parent_path() / (path.stem().string() + ".rgba");
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // ffmpeg reads them.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    std::string log;
    const int status = Run({"ffmpeg",    "-hide_banner", "-nostdin",
                            "-loglevel", "error",        "-y",
                            "-f",        "rawvideo",     "-pix_fmt",
                            "rgba",      "-s",           std::to_string(width) + "x" + std::to_string(height),
                            "-i",        raw.string(),   "-frames:v",
                            "1",         "-update",      "1",
                            "-pix_fmt",  "rgba",         path.string()},
                           {}, log);
    if (status != 0) throw std::runtime_error("ffmpeg could not write " + path.string() + ": " + log);
}

Bytes ReadRgba(const std::filesystem::path& input) {
    // The .decoded part keeps this from overwriting the .rgba file WritePng leaves beside a PNG of
    // the same name. The frames of a sequence follow one another in it.
    const std::filesystem::path raw = input.parent_path() / (input.stem().string() + ".decoded.rgba");
    std::string log;
    const int status =
        Run({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "image2",
             "-start_number", "0", "-i", input.string(), "-f", "rawvideo", "-pix_fmt", "rgba", raw.string()},
            {}, log);
    if (status != 0) throw std::runtime_error("ffmpeg could not read " + input.string() + ": " + log);
    return ReadFile(raw);
}

ScratchDir::ScratchDir(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps test processes running side by side apart; a leftover folder of that
    // name is cleared first.
    path = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
           ("zirva-frei0r-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

ScratchDir::~ScratchDir() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace zm::frei0r::test
