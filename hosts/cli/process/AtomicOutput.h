// An output file that appears only when complete: it is written under a temporary name in
// the same folder and renamed over the final name on Commit. Without Commit the temporary
// file is removed, also when the process ends by exit() from inside a library.
//
// A temporary file is made new (never one that was there, never through a link) under a name
// no one can guess, and locked for as long as its run lives: a run that was killed leaves a
// file without a lock, which the next run into the folder recognises as its own and removes,
// while a file a living run holds (on this machine or, over a network file system, on another)
// stays.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>

namespace zm::cli {

class AtomicOutput {
public:
    // Throws std::runtime_error naming the final file when the temporary one cannot be made.
    explicit AtomicOutput(std::string finalPath);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // "out.png.zmosaic-partial-3f9a0c27d1e84b65" beside the final name, cut to the file
    // system's limit.
    const std::string& temporaryPath() const { return temporary_; }
    const std::string& finalPath() const { return final_; }
    // Flushes the temporary file to the disk and renames it to the final name; throws
    // std::runtime_error naming the final file and the cause when either fails.
    void Commit();

private:
    friend void CommitAll(std::span<AtomicOutput* const> outputs);
    void Check() const;
    void Place();
    bool TakeBack() noexcept;
    bool StillOurs() const noexcept;

    std::string final_;
    std::string temporary_;
    int fd_ = -1;  // holds the lock; the file is written by name
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool placed_ = false;
    bool replaced_ = false;  // the file the final name held is now under the temporary name
    bool committed_ = false;
};

// Commits outputs all or none: every temporary file is flushed to the disk first, and when
// one cannot be renamed to its final name those renamed before it are renamed back, the files
// they replaced restored. Throws std::runtime_error naming the final file that failed.
void CommitAll(std::span<AtomicOutput* const> outputs);

// Removes the temporary files that runs which have ended left in the folder of path (no lock
// held on them), and returns how many there were.
int RemoveStaleTemporaries(const std::string& path);

// Throws std::runtime_error naming the folder when a file cannot be created in the folder of
// path, naming path when its name is longer than the folder allows, or when path is a symbolic
// link, which an output never replaces.
void CheckWritableFolder(const std::string& path);

// Throws std::runtime_error when path is a symbolic link or a folder.
void CheckReplaceable(const std::string& path);

// Removes the temporary files this process has made and not committed, for a process about to
// end at once (_exit) rather than unwind.
void RemoveOwnTemporaries() noexcept;

// Throws std::runtime_error when output names the same file as input.
void CheckNotSameFile(const std::string& input, const std::string& output);

}  // namespace zm::cli
