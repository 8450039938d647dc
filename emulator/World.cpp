#include "emulator/World.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "emulator/PixelFormat.h"

namespace zm {

namespace {

constexpr std::byte kPadding{0xA5};
constexpr A_long kWorldFlagDeep = 1;

// Worlds made by this host, so that the world suite can tell their formats.
std::mutex registryMutex;
std::unordered_map<const PF_EffectWorld*, PF_PixelFormat> registry;

size_t RowPadding(size_t pixelSize) { return 3 * pixelSize + 16; }

}  // namespace

size_t PixelSize(PF_PixelFormat format) {
    return WithPixel(format, []<class Pixel>(Pixel) { return sizeof(Pixel); });
}

World::World(A_long width, A_long height, PF_PixelFormat format) : format_(format) {
    const size_t pixelSize = PixelSize(format);
    const size_t rowbytes = static_cast<size_t>(width) * pixelSize + RowPadding(pixelSize);
    const size_t rows = height > 0 ? static_cast<size_t>(height) : 0;
    const size_t bytes = rowbytes * rows;
    // One pass over the buffer: each row's pixels cleared, its padding patterned.
    buffer_.reset(new std::byte[bytes + 16]);
    base_ = buffer_.get();
    const size_t pixelBytes = static_cast<size_t>(width) * pixelSize;
    for (size_t y = 0; y < rows; ++y) {
        std::memset(base_ + y * rowbytes, 0, pixelBytes);
        std::memset(base_ + y * rowbytes + pixelBytes, static_cast<int>(kPadding), rowbytes - pixelBytes);
    }
    std::memset(base_ + bytes, static_cast<int>(kPadding), 16);
    world_.data = reinterpret_cast<PF_PixelPtr>(base_);
    world_.rowbytes = static_cast<A_long>(rowbytes);
    world_.width = width;
    world_.height = height;
    world_.extent_hint = {0, 0, width, height};
    world_.pix_aspect_ratio = {1, 1};
    world_.world_flags = format == PF_PixelFormat_ARGB64 ? kWorldFlagDeep : 0;
    std::lock_guard lock(registryMutex);
    registry[&world_] = format;
}

World::~World() {
    std::lock_guard lock(registryMutex);
    registry.erase(&world_);
}

void World::Fill(std::byte value) {
    const size_t bytes = static_cast<size_t>(world_.width) * PixelSize(format_);
    for (A_long y = 0; y < world_.height; ++y) std::memset(Row(y), static_cast<int>(value), bytes);
}

bool World::PaddingIntact() const {
    const size_t pixelBytes = static_cast<size_t>(world_.width) * PixelSize(format_);
    const size_t rowbytes = static_cast<size_t>(world_.rowbytes);
    for (A_long y = 0; y < world_.height; ++y) {
        const std::byte* row = Row(y);
        for (size_t b = pixelBytes; b < rowbytes; ++b) {
            if (row[b] != kPadding) return false;
        }
    }
    return true;
}

PF_PixelFormat FormatOfWorld(const PF_EffectWorld* world) {
    std::lock_guard lock(registryMutex);
    auto it = registry.find(world);
    return it == registry.end() ? PF_PixelFormat(PF_PixelFormat_INVALID) : it->second;
}

namespace {

PF_Err GetPixelFormat(const PF_EffectWorld* worldP, PF_PixelFormat* pixel_formatP) {
    if (worldP == nullptr || pixel_formatP == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_PixelFormat format = FormatOfWorld(worldP);
    *pixel_formatP = format;
    return format == PF_PixelFormat_INVALID ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_NONE;
}

PF_Err NewWorld(PF_ProgPtr, A_long, A_long, PF_Boolean, PF_PixelFormat, PF_EffectWorld*) {
    return PF_Err_INVALID_CALLBACK;  // the effect makes no worlds of its own
}

PF_Err DisposeWorld(PF_ProgPtr, PF_EffectWorld*) { return PF_Err_INVALID_CALLBACK; }

const PF_WorldSuite2 kWorldSuite = {NewWorld, DisposeWorld, GetPixelFormat};

}  // namespace

const PF_WorldSuite2* WorldSuite() { return &kWorldSuite; }

}  // namespace zm
