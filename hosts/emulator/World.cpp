/*
 * Makes, copies, compares and frees pixel buffers, and tells the effect the format of any of them.
 * The main constructor takes a buffer, points the record at its top row, writes all the bytes and
 * last of all enters the record's address in a mutex-guarded registry. GetPixelFormat, which the
 * effect reaches through the suite table, looks the address up there. The destructor removes the
 * entry before the buffer is handed back for reuse.
 */
#include "emulator/World.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "emulator/HostThreads.h"
#include "emulator/PixelFormat.h"

namespace zm {

namespace {

constexpr std::byte kPadding{0xA5};

// Worlds made by this host, so that the world suite can tell their formats.
std::mutex registryMutex;
// Keyed by the address of the record inside a World, so a copy of that record held elsewhere is
// not found.
std::unordered_map<const PF_EffectWorld*, PF_PixelFormat> registry;

// A 4-byte pixel gives 28 bytes and a 16-byte one 64, so a write up to three pixels past a row
// still lands in its own padding.
size_t RowPadding(size_t pixelSize) { return 3 * pixelSize + 16; }

// Guard bytes before the first row and after the last in memory.
constexpr size_t kGuard = 16;

// Buffers kept for worlds to come: enough for the worlds of a frame or two in flight.
constexpr size_t kKeptBuffers = 4;

}  // namespace

// One more than is kept, because Give appends the fifth buffer before it drops the oldest.
WorldBuffers::WorldBuffers() { kept_.reserve(kKeptBuffers + 1); }

std::unique_ptr<std::byte[]> WorldBuffers::Take(size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            if (it->first != bytes) continue;
            std::unique_ptr<std::byte[]> buffer = std::move(it->second);
            // A reverse iterator's base() is the element after its own: for the buffer at index 2,
            // it.base() is index 3 and next(it).base() is index 2.
            kept_.erase(std::next(it).base());
            return buffer;
        }
    }
    // Allocated outside the lock, and with plain new[] because make_unique would zero bytes that
    // the World constructor overwrites anyway.
    return std::unique_ptr<std::byte[]>(new std::byte[bytes]);
}

void WorldBuffers::Give(std::unique_ptr<std::byte[]> buffer, size_t bytes) {
    std::lock_guard lock(mutex_);
    kept_.emplace_back(bytes, std::move(buffer));
    if (kept_.size() > kKeptBuffers) kept_.erase(kept_.begin());
}

size_t PixelSize(PF_PixelFormat format) {
    return WithPixel(format, []<class Pixel>(Pixel) { return sizeof(Pixel); });
}

World::World(A_long width, A_long height, PF_PixelFormat format, WorldLayout layout,
             const WorldSource& source)
    : World(width, height, format, layout, source, nullptr, 0, 0) {}

World::World(A_long width, A_long height, PF_PixelFormat format, WorldLayout layout,
             const WorldSource& source, const World* from, A_long left, A_long top)
    : format_(format), layout_(layout), buffers_(source.buffers) {
    if (width > kLargestWorldSide || height > kLargestWorldSide) {
        throw std::length_error("a world of " + std::to_string(width) + "x" + std::to_string(height) +
                                " is larger than the host's largest, " + std::to_string(kLargestWorldSide) +
                                "x" + std::to_string(kLargestWorldSide));
    }
    const size_t pixelSize = PixelSize(format);
    // A side of zero or less counts as empty here; cast straight to size_t, a negative one would
    // become huge.
    const size_t pixelBytes = width > 0 ? static_cast<size_t>(width) * pixelSize : 0;
    const size_t stride =
        pixelBytes + RowPadding(pixelSize) + static_cast<size_t>(std::max(layout.extraRowBytes, 0));
    const size_t rows = height > 0 ? static_cast<size_t>(height) : 0;
    // A 10x2 world of 4-byte pixels has 40 pixel bytes and a stride of 40 + 28 = 68, so the buffer
    // is 16 + 136 + 16 = 168 bytes.
    bufferBytes_ = kGuard + stride * rows + kGuard;
    buffer_ =
        buffers_ ? buffers_->Take(bufferBytes_) : std::unique_ptr<std::byte[]>(new std::byte[bufferBytes_]);
    std::byte* first = buffer_.get() + kGuard;
    const bool bottomUp = layout.bottomUp && rows > 1;
    // With three rows of 68 bytes stored bottom up, base_ is first + 136 and rowbytes -68, which
    // brings Row(2) back to first.
    base_ = bottomUp ? first + stride * (rows - 1) : first;
    world_.data = reinterpret_cast<PF_PixelPtr>(base_);
    world_.rowbytes = bottomUp ? -static_cast<A_long>(stride) : static_cast<A_long>(stride);
    world_.width = width;
    world_.height = height;
    world_.extent_hint = {0, 0, width, height};
    world_.pix_aspect_ratio = {1, 1};
    world_.world_flags = format == PF_PixelFormat_ARGB64 ? PF_WorldFlag_DEEP : 0;
    // One pass over the buffer: each row's pixels copied or cleared, its padding and the guards
    // patterned.
    std::memset(buffer_.get(), static_cast<int>(kPadding), kGuard);
    // Row() depends on base_ and rowbytes, so both are set by now. It also hides the row order on
    // each side, which lets a top-down world be copied into a bottom-up one.
    ForRows(source.threads, static_cast<A_long>(rows), stride, [&](A_long y) {
        std::byte* row = Row(y);
        if (from != nullptr) {
            std::memcpy(row, from->Row(top + y) + static_cast<size_t>(left) * pixelSize, pixelBytes);
        } else {
            std::memset(row, 0, pixelBytes);
        }
        std::memset(row + pixelBytes, static_cast<int>(kPadding), stride - pixelBytes);
    });
    std::memset(first + stride * rows, static_cast<int>(kPadding), kGuard);
    // Registered last: a constructor that throws runs no destructor, so an earlier entry would
    // outlive its world.
    std::lock_guard lock(registryMutex);
    registry[&world_] = format;
}

// Shares the pixels but leaves buffer_ and buffers_ null, so destroying a view frees nothing. It
// is registered separately because its record has an address of its own.
World::World(ViewOf of)
    : world_(of.world.world_), format_(of.world.format_), layout_(of.world.layout_), base_(of.world.base_) {
    std::lock_guard lock(registryMutex);
    registry[&world_] = format_;
}

World::~World() {
    {
        std::lock_guard lock(registryMutex);
        registry.erase(&world_);
    }
    // The registry lock is released before Give takes the pool's. Without a pool, buffer_ frees
    // itself.
    if (buffers_ && buffer_) buffers_->Give(std::move(buffer_), bufferBytes_);
}

void World::Fill(std::byte value) {
    const size_t bytes = static_cast<size_t>(std::max<A_long>(world_.width, 0)) * PixelSize(format_);
    for (A_long y = 0; y < world_.height; ++y) std::memset(Row(y), static_cast<int>(value), bytes);
}

// Walks the rows in memory order from buffer_, hence the absolute rowbytes. It needs a world that
// owns its buffer, which a view does not.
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

bool World::SamePixels(const World& other, A_long left, A_long top, HostThreads* threads) const {
    const A_long w = std::max<A_long>(width(), 0), h = std::max<A_long>(height(), 0);
    // Widened to 64 bits so that a large left or top cannot overflow the sum and pass the check.
    if (other.format() != format() || left < 0 || top < 0 || int64_t{left} + w > other.width() ||
        int64_t{top} + h > other.height()) {
        return false;
    }
    const size_t pixelSize = PixelSize(format_);
    const size_t bytes = static_cast<size_t>(w) * pixelSize;
    std::atomic<bool> same{true};
    ForRows(threads, h, bytes, [&](A_long y) {
        // Once one row differs the rest are skipped; a stale read here costs only a needless
        // comparison.
        if (!same.load(std::memory_order_relaxed)) return;
        if (std::memcmp(Row(y), other.Row(top + y) + static_cast<size_t>(left) * pixelSize, bytes) != 0) {
            same.store(false, std::memory_order_relaxed);
        }
    });
    return same.load();
}

std::unique_ptr<World> World::Copy(const PF_LRect& rect, WorldLayout layout,
                                   const WorldSource& source) const {
    return std::unique_ptr<World>(new World(rect.right - rect.left, rect.bottom - rect.top, format_, layout,
                                            source, this, rect.left, rect.top));
}

std::unique_ptr<World> World::View() const { return std::unique_ptr<World>(new World(ViewOf{*this})); }

// The pointer is only looked up, not dereferenced, so null or a foreign record simply gives
// PF_PixelFormat_INVALID.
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

// Filled by position, so the order must follow the members of PF_WorldSuite2.
const PF_WorldSuite2 kWorldSuite = {NewWorld, DisposeWorld, GetPixelFormat};

}  // namespace

const PF_WorldSuite2* WorldSuite() { return &kWorldSuite; }

}  // namespace zm
