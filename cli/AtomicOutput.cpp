#include "cli/AtomicOutput.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace zm::cli {

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

AtomicOutput::AtomicOutput(std::string finalPath) : final_(std::move(finalPath)) {
    static std::atomic<int> serial{0};
    const fs::path path(final_);
    temporary_ = (FolderOf(final_) / ("." + path.stem().string() + ".partial-" +
                                      std::to_string(getpid()) + "-" + std::to_string(serial++) +
                                      path.extension().string()))
                     .string();
}

AtomicOutput::~AtomicOutput() {
    if (!committed_) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

void AtomicOutput::Commit() {
    std::error_code error;
    fs::rename(temporary_, final_, error);
    if (error) throw std::runtime_error(final_ + ": cannot be written (" + error.message() + ")");
    committed_ = true;
}

void CheckWritableFolder(const std::string& path) {
    const fs::path folder = FolderOf(path);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        throw std::runtime_error(path + ": the folder " + folder.string() + " does not exist");
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        throw std::runtime_error(path + ": the folder " + folder.string() + " cannot be written");
    }
}

void CheckNotSameFile(const std::string& input, const std::string& output) {
    std::error_code error;
    const bool same = fs::exists(output, error) ? fs::equivalent(input, output, error)
                                               : fs::weakly_canonical(input, error) ==
                                                     fs::weakly_canonical(output, error);
    if (same) throw std::runtime_error(output + ": the output would overwrite its input");
}

}  // namespace zm::cli
