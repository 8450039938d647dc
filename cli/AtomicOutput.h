// An output file that appears only when complete: it is written under a temporary name in
// the same folder and renamed over the final name on Commit. Without Commit the temporary
// file is removed.
#pragma once

#include <string>

namespace zm::cli {

class AtomicOutput {
public:
    explicit AtomicOutput(std::string finalPath);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // Where to write: a hidden name beside the final one, with the same extension.
    const std::string& temporaryPath() const { return temporary_; }
    // Renames the temporary file to the final name; throws std::runtime_error when it cannot.
    void Commit();

private:
    std::string final_;
    std::string temporary_;
    bool committed_ = false;
};

// Throws std::runtime_error naming the folder when a file cannot be created in the folder of
// path.
void CheckWritableFolder(const std::string& path);

// Throws std::runtime_error when output names the same file as input.
void CheckNotSameFile(const std::string& input, const std::string& output);

}  // namespace zm::cli
