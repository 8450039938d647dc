/*
 * Wraps an anonymous Linux memory file whose descriptor the object owns from constructor to
 * destructor. Bytes get in through Fill or through a writer that opens name(); WriteTo maps them
 * and hands them to the checked disk writer.
 */
#include "cli/pictures/MemoryFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "cli/process/CheckedFile.h"

namespace zm::cli {

MemoryFile::MemoryFile() : fd_(memfd_create("zmosaic-picture", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot make a file in memory");
}

MemoryFile::~MemoryFile() { close(fd_); }

// The path refers to the opening process's own descriptors, and holds only while this object
// lives.
std::string MemoryFile::name() const { return "/proc/self/fd/" + std::to_string(fd_); }

void MemoryFile::Fill(std::span<const unsigned char> bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw std::runtime_error("cannot fill a file in memory: " + std::string(std::strerror(errno)));
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    // A program given the descriptor shares its offset and would otherwise start at the end.
    if (lseek(fd_, 0, SEEK_SET) != 0)
        throw std::runtime_error("cannot rewind a file in memory: " + std::string(std::strerror(errno)));
}

bool MemoryFile::WriteTo(const std::string& path, const std::string& finalName) const {
    struct stat status {};
    // mmap refuses a length of 0, so an empty file returns here.
    if (fstat(fd_, &status) != 0 || status.st_size <= 0) return false;
    const auto size = static_cast<size_t>(status.st_size);
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (bytes == MAP_FAILED) throw std::bad_alloc();
    try {
        WriteFileChecked(path, finalName, bytes, size);
    } catch (...) {
        munmap(bytes, size);
        throw;
    }
    munmap(bytes, size);
    return true;
}

}  // namespace zm::cli
