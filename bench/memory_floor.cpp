// The memory floor of a frame on this machine: what it costs, on all cores as the host runs them,
// to copy a frame (read once, written once) and to read it once more before copying it (read
// twice, written once: what a two-pass effect cannot do without). Each case is labelled
// "cache" when the two frames fit in the last-level cache together, so that the figure is a
// cache floor, and "main memory" when they do not.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/FrameCounters.h"
#include "emulator/HostThreads.h"

namespace {

struct Frame {
    Frame(int width, int height, int pixelBytes)
        : rowBytes(static_cast<size_t>(width) * pixelBytes),
          rows(height),
          source(rowBytes * rows, 0x5A),
          target(rowBytes * rows, 0) {}
    size_t rowBytes;
    int rows;
    std::vector<uint8_t> source;
    std::vector<uint8_t> target;
};

// Runs fn(firstRow, lastRow) over the frame in as many pieces as the emulator's iterate uses.
template <class Fn>
void OverRows(zm::HostThreads& threads, int rows, Fn fn) {
    const int perPiece = std::max(1, rows / (threads.size() * 8));
    const int pieces = (rows + perPiece - 1) / perPiece;
    threads.Run(pieces, 1, [&](int, int piece) {
        const int first = piece * perPiece;
        fn(first, std::min(rows, first + perPiece));
    });
}

void Copy(zm::HostThreads& threads, Frame& frame) {
    OverRows(threads, frame.rows, [&](int first, int last) {
        const size_t begin = first * frame.rowBytes;
        std::memcpy(frame.target.data() + begin, frame.source.data() + begin,
                    (last - first) * frame.rowBytes);
    });
}

// Reads every byte of the source; the sums keep the reads from being optimised away.
void Read(zm::HostThreads& threads, const Frame& frame, std::vector<uint64_t>& sums) {
    OverRows(threads, frame.rows, [&](int first, int last) {
        const auto* words = reinterpret_cast<const uint64_t*>(frame.source.data() + first * frame.rowBytes);
        const size_t count = (last - first) * frame.rowBytes / sizeof(uint64_t);
        uint64_t sum = 0;
        for (size_t i = 0; i < count; ++i) sum += words[i];
        sums[first] = sum;
    });
}

void BM_MemoryFloor(benchmark::State& state, int width, int height, int pixelBytes, bool twoPass) {
    zm::HostThreads threads(0);
    Frame frame(width, height, pixelBytes);
    std::vector<uint64_t> sums(height);
    for (auto _ : state) {
        if (twoPass) Read(threads, frame, sums);
        Copy(threads, frame);
        benchmark::DoNotOptimize(sums.data());
        benchmark::DoNotOptimize(frame.target.data());
        benchmark::ClobberMemory();
    }
    zm::bench::SetFrameCounters(state, static_cast<double>(width) * height);
    const long lastLevel = sysconf(_SC_LEVEL3_CACHE_SIZE);
    const double bytes = 2.0 * static_cast<double>(frame.source.size());
    state.SetLabel(lastLevel > 0 && bytes <= static_cast<double>(lastLevel) ? "cache" : "main memory");
}

void RegisterAll() {
    struct Size {
        const char* name;
        int width, height;
    };
    struct Depth {
        const char* name;
        int pixelBytes;
    };
    for (Size size : {Size{"1080p", 1920, 1080}, Size{"4K", 3840, 2160}}) {
        for (Depth depth : {Depth{"8bit", 4}, Depth{"16bit", 8}, Depth{"32bit", 16}}) {
            for (bool twoPass : {false, true}) {
                const std::string name = std::string("MemoryFloor/") + (twoPass ? "read2write1" : "copy") +
                                         "/" + size.name + "/" + depth.name;
                benchmark::RegisterBenchmark(name.c_str(), BM_MemoryFloor, size.width, size.height,
                                             depth.pixelBytes, twoPass)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
