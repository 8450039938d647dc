#include "emulator/World.h"

#include <algorithm>
#include <cstdlib>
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

// Guard bytes before the first row and after the last in memory.
constexpr size_t kGuard = 16;

}  // namespace

size_t PixelSize(PF_PixelFormat format) {
    return WithPixel(format, []<class Pixel>(Pixel) { return sizeof(Pixel); });
}

World::World(A_long width, A_long height, PF_PixelFormat format, WorldLayout layout) : format_(format) {
    const size_t pixelSize = PixelSize(format);
    const size_t pixelBytes = width > 0 ? static_cast<size_t>(width) * pixelSize : 0;
    const size_t stride =
        pixelBytes + RowPadding(pixelSize) + static_cast<size_t>(std::max(layout.extraRowBytes, 0));
    const size_t rows = height > 0 ? static_cast<size_t>(height) : 0;
    bufferBytes_ = kGuard + stride * rows + kGuard;
    // One pass over the buffer: each row's pixels cleared, its padding and the guards patterned.
    buffer_.reset(new std::byte[bufferBytes_]);
    std::byte* first = buffer_.get() + kGuard;
    std::memset(buffer_.get(), static_cast<int>(kPadding), kGuard);
    for (size_t y = 0; y < rows; ++y) {
        std::memset(first + y * stride, 0, pixelBytes);
        std::memset(first + y * stride + pixelBytes, static_cast<int>(kPadding), stride - pixelBytes);
    }
    std::memset(first + stride * rows, static_cast<int>(kPadding), kGuard);
    const bool bottomUp = layout.bottomUp && rows > 1;
    base_ = bottomUp ? first + stride * (rows - 1) : first;
    world_.data = reinterpret_cast<PF_PixelPtr>(base_);
    world_.rowbytes = bottomUp ? -static_cast<A_long>(stride) : static_cast<A_long>(stride);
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
    const size_t bytes = static_cast<size_t>(std::max<A_long>(world_.width, 0)) * PixelSize(format_);
    for (A_long y = 0; y < world_.height; ++y) std::memset(Row(y), static_cast<int>(value), bytes);
}

bool World::PaddingIntact() const {
    const size_t pixelBytes = static_cast<size_t>(std::max<A_long>(world_.width, 0)) * PixelSize(format_);
    const size_t stride = static_cast<size_t>(std::abs(world_.rowbytes));
    const size_t rows = world_.height > 0 ? static_cast<size_t>(world_.height) : 0;
    const std::byte* first = buffer_.get() + kGuard;
    auto patterned = [](const std::byte* from, size_t bytes) {
        return std::all_of(from, from + bytes, [](std::byte b) { return b == kPadding; });
    };
    for (size_t y = 0; y < rows; ++y) {
        if (!patterned(first + y * stride + pixelBytes, stride - pixelBytes)) return false;
    }
    return patterned(buffer_.get(), kGuard) && patterned(first + stride * rows, kGuard);
}

bool World::SamePixels(const World& other) const {
    if (other.width() != width() || other.height() != height() || other.format() != format()) return false;
    const size_t bytes = static_cast<size_t>(std::max<A_long>(width(), 0)) * PixelSize(format_);
    for (A_long y = 0; y < height(); ++y) {
        if (std::memcmp(Row(y), other.Row(y), bytes) != 0) return false;
    }
    return true;
}

std::unique_ptr<World> World::Copy(WorldLayout layout) const {
    auto copy = std::make_unique<World>(width(), height(), format_, layout);
    const size_t bytes = static_cast<size_t>(std::max<A_long>(width(), 0)) * PixelSize(format_);
    for (A_long y = 0; y < height(); ++y) std::memcpy(copy->Row(y), Row(y), bytes);
    return copy;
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
