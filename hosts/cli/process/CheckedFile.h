// Files written and flushed to the disk with every error checked, the error named after the
// file the user asked for rather than the temporary one being written.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace zm::cli {

// "out.png: cannot be written: no space left on device" for the errno value error.
std::runtime_error CannotWrite(const std::string& finalName, int error);

// Writes bytes to path, checking every write, the flush to the disk and the close; throws
// std::runtime_error naming finalName (not path) and the cause.
void WriteFileChecked(const std::string& path, const std::string& finalName, const void* bytes, size_t size);

// Flushes a finished file to the disk; throws like WriteFileChecked.
void SyncFileChecked(const std::string& path, const std::string& finalName);

}  // namespace zm::cli
