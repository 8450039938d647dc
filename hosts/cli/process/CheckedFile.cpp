/*
 * Each step of a write is checked here, and a failure turns into an exception built by CannotWrite
 * from errno. WriteFileChecked opens, writes, flushes and closes a file itself, while
 * SyncFileChecked reopens one that was already written and only flushes it.
 */
#include "cli/process/CheckedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace zm::cli {

namespace {

std::string Cause(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

std::runtime_error CannotWrite(const std::string& finalName, int error) {
    return std::runtime_error(finalName + ": cannot be written: " + Cause(error));
}

void WriteFileChecked(const std::string& path, const std::string& finalName, const void* bytes, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw CannotWrite(finalName, errno);
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 with bytes left would repeat for ever, so it is reported as a
        // full disk.
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            close(fd);
            throw CannotWrite(finalName, error);
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) {
        // Kept before close, which may set errno itself.
        const int error = errno;
        close(fd);
        throw CannotWrite(finalName, error);
    }
    if (close(fd) != 0) throw CannotWrite(finalName, errno);
}

void SyncFileChecked(const std::string& path, const std::string& finalName) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw CannotWrite(finalName, errno);
    // The descriptor is closed even when the flush failed; if both fail, the flush's error is the
    // one reported.
    const int synced = fsync(fd) == 0 ? 0 : errno;
    const int closed = close(fd) == 0 ? 0 : errno;
    if (synced || closed) throw CannotWrite(finalName, synced ? synced : closed);
}

}  // namespace zm::cli
