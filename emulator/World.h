// Worlds: the host's pixel buffers at 8, 16 and 32 bits per channel. Each row is padded past
// its pixels, and the padding is filled with a pattern so that stray writes can be found.
#pragma once

#include <cstddef>
#include <memory>

#include "AE_EffectSuites.h"

namespace zm {

// Bytes of one pixel in a format; the 8-bit size for anything unknown.
size_t PixelSize(PF_PixelFormat format);

// How a host lays out a world's rows: extra padding past the pixels, and rows stored bottom
// up, where rowbytes is negative and data points at the last row in memory.
struct WorldLayout {
    int extraRowBytes = 0;  // a multiple of 4, so that every depth's channels stay aligned
    bool bottomUp = false;
};

class World {
public:
    World(A_long width, A_long height, PF_PixelFormat format, WorldLayout layout = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    PF_EffectWorld* def() { return &world_; }
    const PF_EffectWorld* def() const { return &world_; }
    PF_PixelFormat format() const { return format_; }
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
    // True when both worlds have the same size and format and the same pixels, byte for byte.
    bool SamePixels(const World& other) const;
    // A copy of the pixels in another layout.
    std::unique_ptr<World> Copy(WorldLayout layout) const;

private:
    PF_EffectWorld world_{};
    PF_PixelFormat format_;
    std::unique_ptr<std::byte[]> buffer_;
    size_t bufferBytes_ = 0;
    std::byte* base_ = nullptr;
};

// The format of a world made by this host; PF_PixelFormat_INVALID for any other.
PF_PixelFormat FormatOfWorld(const PF_EffectWorld* world);

// The host's world suite.
const PF_WorldSuite2* WorldSuite();

}  // namespace zm
