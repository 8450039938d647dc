// What zmosaic takes in, checked before anything is decoded: frames no larger than the host's
// largest world, whose decoding and rendering fit in a memory budget, and pictures read only
// from files (a FIFO or a device would never end or never start).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zm::cli {

// Half of what the machine has, or of what the process's control group may take if less.
size_t DefaultMemoryBudget();

// "8G", "512M", "1.5G", "300000000": bytes, or kibi-, mebi-, gibi- or tebibytes by K, M, G or T
// (a B after them allowed); nothing for anything else or for 0.
std::optional<size_t> ParseMemorySize(const std::string& text);

// "8 GB", "512 MB": a size for a message.
std::string MemoryText(size_t bytes);

// Throws std::runtime_error naming path, the size and the limit when a frame of width x height
// is larger than the host's largest world, or when decoding its channels and rendering it at
// depth (8, 16 or 32) would take more than budget bytes.
void CheckFrameBounds(const std::string& path, long width, long height, int channels, int depth,
                      size_t budget);

// Throws std::runtime_error naming path when it is there but is neither a file nor a folder
// (a FIFO, a device, a socket), or when its header, read before the library trusts it, claims
// more than the file holds, a picture larger than the host's largest world or a decoding
// larger than budget bytes (CheckPictureHeaders); the picture reader names what is missing or
// a folder.
void CheckPictureFile(const std::string& path, size_t budget);

}  // namespace zm::cli
