// The counters every frame benchmark reports: frames per second and the time per pixel.
#pragma once

#include <benchmark/benchmark.h>

namespace zm::bench {

// fps: frames per second. pixel_time: the time per pixel of a frame, shown with its unit
// (2.5ns); JSON output gives it in seconds. Both are taken from the real time when the
// benchmark uses it.
inline void SetFrameCounters(benchmark::State& state, double pixelsPerFrame) {
    using benchmark::Counter;
    state.counters["fps"] = Counter(1.0, Counter::kIsIterationInvariantRate);
    state.counters["pixel_time"] =
        Counter(pixelsPerFrame, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

}  // namespace zm::bench
