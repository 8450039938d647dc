// Worlds: the host's pixel buffers at 8, 16 and 32 bits per channel. Each row is padded past
// its pixels, and the padding is filled with a pattern so that stray writes can be found.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "AE_EffectSuites.h"

namespace zm {

class HostThreads;

// The widest and tallest world the host makes (its PF_MAX_WORLD_WIDTH and _HEIGHT): a layer or
// a world past it is refused.
constexpr A_long kLargestWorldSide = 30000;

// Bytes of one pixel in a format; the 8-bit size for anything unknown.
size_t PixelSize(PF_PixelFormat format);

// How a host lays out a world's rows: extra padding past the pixels, and rows stored bottom
// up, where rowbytes is negative and data points at the last row in memory.
struct WorldLayout {
    int extraRowBytes = 0;  // a multiple of 4, so that every depth's channels stay aligned
    bool bottomUp = false;

    bool operator==(const WorldLayout&) const = default;
};

// The buffers of a host's worlds that have gone, kept for its next worlds of the same size: a
// host that renders frame after frame then reuses the pages it has rather than having fresh
// ones mapped and faulted in for every world of every frame.
class WorldBuffers {
public:
    WorldBuffers();  // room for every buffer it keeps, so that giving one back never allocates
    // A kept buffer of exactly bytes, or a new one; its contents are whatever they were.
    std::unique_ptr<std::byte[]> Take(size_t bytes);
    // Keeps the buffer, dropping the one kept longest when there are too many.
    void Give(std::unique_ptr<std::byte[]> buffer, size_t bytes);

private:
    std::mutex mutex_;
    std::vector<std::pair<size_t, std::unique_ptr<std::byte[]>>> kept_;  // the newest last
};

// Where a world's buffer comes from and who lays out its rows: with buffers, the world takes
// one of them and gives it back when it goes; with threads, big worlds are cleared, copied and
// compared row by row on them. Neither changes a byte of what the world holds.
struct WorldSource {
    std::shared_ptr<WorldBuffers> buffers;
    HostThreads* threads = nullptr;
};

class World {
public:
    // Every pixel byte cleared to 0, the padding patterned. Throws std::length_error for a
    // side longer than kLargestWorldSide.
    World(A_long width, A_long height, PF_PixelFormat format, WorldLayout layout = {},
          const WorldSource& source = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    PF_EffectWorld* def() { return &world_; }
    const PF_EffectWorld* def() const { return &world_; }
    PF_PixelFormat format() const { return format_; }
    const WorldLayout& layout() const { return layout_; }
    A_long width() const { return world_.width; }
    A_long height() const { return world_.height; }

    template <class Pixel>
    Pixel& At(A_long x, A_long y) {
        return *reinterpret_cast<Pixel*>(Row(y) + static_cast<size_t>(x) * sizeof(Pixel));
    }
    template <class Pixel>
    const Pixel& At(A_long x, A_long y) const {
        return *reinterpret_cast<const Pixel*>(Row(y) + static_cast<size_t>(x) * sizeof(Pixel));
    }
    std::byte* Row(A_long y) const { return base_ + static_cast<ptrdiff_t>(y) * world_.rowbytes; }

    // Sets every pixel byte to value (the padding keeps its pattern).
    void Fill(std::byte value);
    // True when no byte past the pixels of any row, nor before the first row or after the
    // last in memory, has changed since the world was made.
    bool PaddingIntact() const;
    // True when other has this world's format and holds its pixels, byte for byte, in the
    // rectangle of this world's size at (left, top).
    bool SamePixels(const World& other, A_long left = 0, A_long top = 0,
                    HostThreads* threads = nullptr) const;
    // A world of the pixels of rect, which lies inside this world, in another layout.
    std::unique_ptr<World> Copy(const PF_LRect& rect, WorldLayout layout,
                                const WorldSource& source = {}) const;
    // A world whose pixels are this world's, while it lives, under a record of its own: what
    // a host hands out to be read without a copy, so that what is done to the record leaves
    // this world's alone. Its padding is this world's and is not looked at.
    std::unique_ptr<World> View() const;

private:
    // Lays out the buffer: each row's pixels copied from from at (left, top), or cleared
    // without from, and its padding and the guards patterned.
    World(A_long width, A_long height, PF_PixelFormat format, WorldLayout layout, const WorldSource& source,
          const World* from, A_long left, A_long top);
    struct ViewOf {
        const World& world;
    };
    explicit World(ViewOf of);

    PF_EffectWorld world_{};
    PF_PixelFormat format_;
    WorldLayout layout_;
    std::shared_ptr<WorldBuffers> buffers_;
    std::unique_ptr<std::byte[]> buffer_;
    size_t bufferBytes_ = 0;
    std::byte* base_ = nullptr;
};

// The format of a world made by this host; PF_PixelFormat_INVALID for any other.
PF_PixelFormat FormatOfWorld(const PF_EffectWorld* world);

// The host's world suite.
const PF_WorldSuite2* WorldSuite();

}  // namespace zm
