// An output file that appears only when complete: it is written under a temporary name in
// the same folder and renamed over the final name on Commit. Without Commit the temporary
// file is removed, also when the process ends by exit() from inside a library. A temporary
// name is plain (visible) and says which process made it, so that a run that was killed
// leaves files that the next run into the same folder recognises and removes.
#pragma once

#include <span>
#include <string>

namespace zm::cli {

class AtomicOutput {
public:
    explicit AtomicOutput(std::string finalPath);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // "out.png.zmosaic-partial-4711-0" beside the final name, cut to the file-system's limit.
    const std::string& temporaryPath() const { return temporary_; }
    const std::string& finalPath() const { return final_; }
    // Flushes the temporary file to the disk and renames it to the final name; throws
    // std::runtime_error naming the final file and the cause when either fails.
    void Commit();

private:
    friend void CommitAll(std::span<AtomicOutput* const> outputs);
    void Place();
    bool TakeBack() noexcept;

    std::string final_;
    std::string temporary_;
    bool placed_ = false;
    bool replaced_ = false;  // the file the final name held is now under the temporary name
    bool committed_ = false;
};

// Commits outputs all or none: every temporary file is flushed to the disk first, and when
// one cannot be renamed to its final name those renamed before it are renamed back, the files
// they replaced restored. Throws std::runtime_error naming the final file that failed.
void CommitAll(std::span<AtomicOutput* const> outputs);

// Removes the temporary files that runs which have ended left in the folder of path, and
// returns how many there were.
int RemoveStaleTemporaries(const std::string& path);

// Throws std::runtime_error naming the folder when a file cannot be created in the folder of
// path, or naming path when its name is longer than the folder allows.
void CheckWritableFolder(const std::string& path);

// Throws std::runtime_error when output names the same file as input.
void CheckNotSameFile(const std::string& input, const std::string& output);

}  // namespace zm::cli
