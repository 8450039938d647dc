// One frei0r instance: the effect applied to a layer of the frame's size and the doubles the
// host set. It keeps no frame between calls: the worlds of every render, the layer the frame
// is handed over in among them, come from buffers all instances share, so that instances in
// series hold the frames of one render between them rather than each its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "emulator/Render.h"
#include "emulator/World.h"
#include "frei0r/Catalog.h"

namespace zm::frei0r {

// The largest frame side an instance takes: that of the host's largest world.
constexpr unsigned kLargestSide = static_cast<unsigned>(kLargestWorldSide);

struct Instance {
    Instance(const Catalog& catalog, unsigned width, unsigned height, size_t rowBytes);

    const Catalog& catalog;
    unsigned width, height;
    size_t rowBytes;             // from one row of the host's frames to the next
    std::mutex mutex;            // a host may set values from one thread while another renders
    Effect effect;               // on every core
    std::vector<double> values;  // the double of each frei0r parameter, as the module has it
    bool failureTold = false;
    std::atomic<int> updating{0};  // f0r_update calls under way, which the mutex takes in turn
    std::atomic<bool> overlapTold{false};
};

// Clamps x into what the module accepts and hands it over; NaN leaves the value as it was.
// An index out of range is ignored.
void SetValue(Instance& instance, int index, double x);

// Renders one frame of width x height straight RGBA pixels, rowBytes apart, into out. A frame the module
// fails to render is passed through unchanged, and the failure told on stderr once.
void Update(Instance& instance, const std::uint32_t* in, std::uint32_t* out);

// Hands the frame in over to out unchanged, as a frame that cannot be rendered is.
void PassThrough(const Instance& instance, const std::uint32_t* in, std::uint32_t* out);

}  // namespace zm::frei0r
