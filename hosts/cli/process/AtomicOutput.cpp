#include "cli/process/AtomicOutput.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

#include "cli/process/CheckedFile.h"

namespace zm::cli {

namespace fs = std::filesystem;

namespace {

constexpr char kMarker[] = ".zmosaic-partial-";
constexpr size_t kRandomDigits = 16;

fs::path FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The temporary files of this process, removed by exit() as well (a library that gives up
// may end the process from inside).
std::mutex liveLock;
std::set<std::string>& Live() {
    static auto* live = new std::set<std::string>;
    return *live;
}

extern "C" void RemoveLiveTemporaries() { RemoveOwnTemporaries(); }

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

size_t NameLimit(const fs::path& folder) {
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// name cut to at most bytes, never inside a UTF-8 sequence.
std::string CutName(const std::string& name, size_t bytes) {
    if (name.size() <= bytes) return name;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

std::string RandomDigits() {
    unsigned char bytes[kRandomDigits / 2];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("the system gives no random numbers for a temporary name");
        got += static_cast<size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

// Whether name is one that AtomicOutput gives its temporary files.
bool IsTemporaryName(const std::string& name) {
    const size_t tail = sizeof kMarker - 1 + kRandomDigits;
    if (name.size() <= tail || name.compare(name.size() - tail, sizeof kMarker - 1, kMarker) != 0)
        return false;
    for (size_t i = name.size() - kRandomDigits; i < name.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) ||
            std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

bool SameFile(const struct stat& a, dev_t device, ino_t inode) {
    return a.st_dev == device && a.st_ino == inode;
}

}  // namespace

void RemoveOwnTemporaries() noexcept {
    const std::lock_guard<std::mutex> hold(liveLock);
    for (const std::string& path : Live()) unlink(path.c_str());
}

// A new file, locked before anything else can see it unlocked: a run that sweeps the folder
// and takes the lock in between removes it, which shows as its name no longer leading to it.
AtomicOutput::AtomicOutput(std::string finalPath) : final_(std::move(finalPath)) {
    const fs::path folder = FolderOf(final_);
    const std::string name = fs::path(final_).filename().string();
    const size_t limit = NameLimit(folder);
    const size_t tail = sizeof kMarker - 1 + kRandomDigits;
    const std::string stem = CutName(name, limit > tail ? limit - tail : 0);
    for (int attempt = 0;; ++attempt) {
        temporary_ = (folder / (stem + kMarker + RandomDigits())).string();
        const int fd = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 8) continue;
            throw CannotWrite(final_, errno);
        }
        struct stat made {
        }, named{};
        if (flock(fd, LOCK_EX) != 0 || fstat(fd, &made) != 0) {
            const int error = errno;
            close(fd);
            unlink(temporary_.c_str());
            throw CannotWrite(final_, error);
        }
        if (lstat(temporary_.c_str(), &named) != 0 || !SameFile(named, made.st_dev, made.st_ino)) {
            close(fd);
            if (attempt < 8) continue;
            throw CannotWrite(final_, EEXIST);
        }
        fd_ = fd;
        device_ = made.st_dev;
        inode_ = made.st_ino;
        break;
    }
    Track(temporary_);
}

AtomicOutput::~AtomicOutput() {
    if (!committed_ && StillOurs()) unlink(temporary_.c_str());
    Untrack(temporary_);
    close(fd_);
}

bool AtomicOutput::StillOurs() const noexcept {
    struct stat named {};
    return lstat(temporary_.c_str(), &named) == 0 && SameFile(named, device_, inode_);
}

void AtomicOutput::Commit() {
    AtomicOutput* self = this;
    CommitAll({&self, 1});
}

// The temporary name still leads to the file made for it, and the final name to no link.
void AtomicOutput::Check() const {
    if (!StillOurs()) {
        throw std::runtime_error(final_ + ": cannot be written: its temporary file " + temporary_ +
                                 " was replaced while it was written");
    }
    CheckReplaceable(final_);
}

// A final name that holds a file is swapped with the temporary one, so that the file it held
// can be put back; a file system without the swap has it replaced for good.
void AtomicOutput::Place() {
    struct stat existing {};
    if (lstat(final_.c_str(), &existing) == 0) {
        if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, final_.c_str(), RENAME_EXCHANGE) == 0) {
            placed_ = replaced_ = true;
            return;
        }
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
    for (AtomicOutput* output : outputs) {
        output->Check();
        SyncFileChecked(output->temporary_, output->final_);
    }
    size_t placed = 0;
    try {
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
    for (AtomicOutput* output : outputs) {
        if (output->replaced_) unlink(output->temporary_.c_str());
        output->committed_ = true;
    }
}

// A leftover is ours when it has our kind of name, is a plain file of this user's, and no run
// holds its lock; it is removed only while that lock is taken here, and only if its name still
// leads to the file locked.
int RemoveStaleTemporaries(const std::string& path) {
    std::error_code error;
    int removed = 0;
    for (const auto& entry : fs::directory_iterator(FolderOf(path), error)) {
        const std::string name = entry.path().filename().string();
        if (!IsTemporaryName(name)) continue;
        const std::string file = entry.path().string();
        const int fd = open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat locked {
        }, named{};
        if (fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && locked.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(file.c_str(), &named) == 0 &&
            SameFile(named, locked.st_dev, locked.st_ino) && unlink(file.c_str()) == 0) {
            ++removed;
        }
        close(fd);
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
    CheckReplaceable(path);
}

void CheckReplaceable(const std::string& path) {
    struct stat existing {};
    if (lstat(path.c_str(), &existing) != 0) return;
    if (S_ISLNK(existing.st_mode)) {
        throw std::runtime_error(path +
                                 ": is a symbolic link, which zmosaic does not write through or replace");
    }
    if (S_ISDIR(existing.st_mode)) throw CannotWrite(path, EISDIR);
}

void CheckNotSameFile(const std::string& input, const std::string& output) {
    std::error_code error;
    const bool same = fs::exists(output, error)
                          ? fs::equivalent(input, output, error)
                          : fs::weakly_canonical(input, error) == fs::weakly_canonical(output, error);
    if (same) throw std::runtime_error(output + ": the output would overwrite its input");
}

}  // namespace zm::cli
