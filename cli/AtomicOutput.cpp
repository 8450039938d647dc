/*
 * Lets a program write its output files under temporary names beside their final ones, so that a
 * final name takes the new file only once it is finished. The constructor just picks and records
 * the temporary name; the caller fills that file and then commits it, alone or with others as a
 * group that is rolled back if one rename fails. What is not committed is unlinked by the
 * destructor, or by an exit handler working from a shared, locked set of paths. The process ID in
 * each temporary name lets a later run find and remove what an ended process left.
 */
#include "cli/AtomicOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <system_error>

#include "cli/CheckedFile.h"
#include "emulator/ValueText.h"

namespace zm::cli {

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The temporary files of this process, removed by exit() as well (a library that gives up
// may end the process from inside).
std::mutex liveLock;
// Allocated once and not deleted, so the set still exists when the exit handler walks it, whatever
// the order of static destruction.
std::set<std::string>& Live() {
    static auto* live = new std::set<std::string>;
    return *live;
}

extern "C" void RemoveLiveTemporaries() {
    const std::lock_guard<std::mutex> hold(liveLock);
    for (const std::string& path : Live()) unlink(path.c_str());
}

void Track(const std::string& path) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(RemoveLiveTemporaries); });
    const std::lock_guard<std::mutex> hold(liveLock);
    Live().insert(path);
}

void Untrack(const std::string& path) {
    const std::lock_guard<std::mutex> hold(liveLock);
    Live().erase(path);
}

// pathconf gives -1 on failure or when there is no limit; 255 bytes stands in for both.
size_t NameLimit(const fs::path& folder) {
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// name cut to at most bytes, never inside a UTF-8 sequence.
std::string CutName(const std::string& name, size_t bytes) {
    if (name.size() <= bytes) return name;
    // For "aé" (3 bytes) cut to 2, byte 2 continues the é, so end steps back to 1 and "a" is left.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// Signal 0 delivers nothing and only tests for the process. EPERM means that it runs under another
// user, so ESRCH alone counts as ended.
bool ProcessHasEnded(long pid) {
    return pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

AtomicOutput::AtomicOutput(std::string finalPath) : final_(std::move(finalPath)) {
    static std::atomic<int> serial{0};
    const fs::path folder = FolderOf(final_);
    const std::string tail = ".zmosaic-partial-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    const std::string name = fs::path(final_).filename().string();
    // The name gives way to the tail: with a limit of 255 and a 23-byte tail, at most 232 bytes of
    // it stay.
    const size_t limit = NameLimit(folder);
    temporary_ = (folder / (CutName(name, limit > tail.size() ? limit - tail.size() : 0) + tail)).string();
    Track(temporary_);
}

AtomicOutput::~AtomicOutput() {
    if (!committed_) unlink(temporary_.c_str());
    Untrack(temporary_);
}

void AtomicOutput::Commit() {
    AtomicOutput* self = this;
    CommitAll({&self, 1});
}

// A final name that holds a file is swapped with the temporary one, so that the file it held
// can be put back; a file system without the swap has it replaced for good.
void AtomicOutput::Place() {
    struct stat existing {};
    if (lstat(final_.c_str(), &existing) == 0) {
        // Checked before the swap, which would exchange a directory for the file as readily as
        // another file.
        if (S_ISDIR(existing.st_mode)) throw CannotWrite(final_, EISDIR);
        if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, final_.c_str(), RENAME_EXCHANGE) == 0) {
            placed_ = replaced_ = true;
            return;
        }
        // These two errors mean that the swap is not supported here, and fall through to the plain
        // rename.
        if (errno != EINVAL && errno != ENOSYS) throw CannotWrite(final_, errno);
    }
    if (std::rename(temporary_.c_str(), final_.c_str()) != 0) throw CannotWrite(final_, errno);
    placed_ = true;
}

// The new file back under the temporary name (which the destructor removes), and the file
// the final name held back under it.
bool AtomicOutput::TakeBack() noexcept {
    const bool back =
        replaced_ ? renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, final_.c_str(), RENAME_EXCHANGE) == 0
                  : std::rename(final_.c_str(), temporary_.c_str()) == 0;
    placed_ = replaced_ = !back;
    return back;
}

void CommitAll(std::span<AtomicOutput* const> outputs) {
    // Every file is synced before the first rename, so an exception here leaves all the final
    // names as they were.
    for (AtomicOutput* output : outputs) SyncFileChecked(output->temporary_, output->final_);
    size_t placed = 0;
    try {
        // If the third output throws, placed is 2, and outputs 1 and 0 are taken back in that
        // order.
        for (; placed < outputs.size(); ++placed) outputs[placed]->Place();
    } catch (const std::runtime_error& failure) {
        std::string kept;
        while (placed > 0) {
            AtomicOutput& output = *outputs[--placed];
            if (!output.TakeBack()) kept += (kept.empty() ? "" : ", ") + output.final_;
        }
        if (kept.empty()) throw;
        throw std::runtime_error(std::string(failure.what()) + "; " + kept + " could not be renamed back");
    }
    // Replaced files are deleted only now, under their temporary names, since until the last
    // rename succeeds they may have to go back.
    for (AtomicOutput* output : outputs) {
        if (output->replaced_) unlink(output->temporary_.c_str());
        output->committed_ = true;
    }
}

int RemoveStaleTemporaries(const std::string& path) {
    // Ours, and the hidden ".name.partial-PID-N.ext" of earlier versions.
    static const std::regex plain(".*\\.zmosaic-partial-([0-9]{1,9})-[0-9]+");
    static const std::regex hidden("\\..*\\.partial-([0-9]{1,9})-[0-9]+(\\.[A-Za-z0-9]+)?");
    std::error_code error;
    int removed = 0;
    for (const auto& entry : fs::directory_iterator(FolderOf(path), error)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_match(name, match, plain) && !std::regex_match(name, match, hidden)) continue;
        long long pid = 0;
        // A file whose process ID is in use again stays.
        if (!ParseInteger(match[1].str(), 1, INT_MAX, pid) || !ProcessHasEnded(static_cast<long>(pid)) ||
            !entry.is_regular_file(error)) {
            continue;
        }
        if (fs::remove(entry.path(), error)) ++removed;
    }
    return removed;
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
    if (fs::path(path).filename().string().size() > NameLimit(folder)) {
        throw std::runtime_error(path + ": the name is longer than the folder allows (" +
                                 std::to_string(NameLimit(folder)) + " bytes)");
    }
}

void CheckNotSameFile(const std::string& input, const std::string& output) {
    std::error_code error;
    // An existing output is compared as a file, which also catches links to the input; otherwise
    // only the resolved paths can be compared.
    const bool same = fs::exists(output, error)
                          ? fs::equivalent(input, output, error)
                          : fs::weakly_canonical(input, error) == fs::weakly_canonical(output, error);
    if (same) throw std::runtime_error(output + ": the output would overwrite its input");
}

}  // namespace zm::cli
