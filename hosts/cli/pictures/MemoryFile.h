// A file in memory, for a library that writes by name and for a program that reads its input
// from a file.
#pragma once

#include <span>
#include <string>

namespace zm::cli {

class MemoryFile {
public:
    MemoryFile();  // throws std::runtime_error when the system makes none
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // The name a library writes it by, "/proc/self/fd/N", and the descriptor a program reads.
    std::string name() const;
    int descriptor() const { return fd_; }
    // Holds bytes, read from the start; throws std::runtime_error when they cannot be stored.
    void Fill(std::span<const unsigned char> bytes);
    // Its bytes written to path with every error checked; false when it holds none.
    bool WriteTo(const std::string& path, const std::string& finalName) const;

private:
    int fd_;
};

}  // namespace zm::cli
