// The memory floor of a frame on this machine: what it costs, on all cores as the host runs them,
// to copy a frame (read once, written once) and to read it once more before copying it (read
// twice, written once: what a two-pass effect cannot do without). Each case is labelled by
// where its frames lie against the last-level cache: "cache" when the two fit in it together,
// "main memory" when each alone is larger, and "partly cache" between, where one frame can stay
// in the cache while the other streams.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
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

// The first line of a small text file, or "" when it cannot be read.
std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A size as the kernel writes it in its cache topology: bytes, or a count with K, M or G.
double SizeInBytes(const std::string& text) {
    size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return 0.0;
    }
    switch (used < text.size() ? text[used] : ' ') {
        case 'K': return value * 1024.0;
        case 'M': return value * 1024.0 * 1024.0;
        case 'G': return value * 1024.0 * 1024.0 * 1024.0;
        default: return value;
    }
}

// The bytes of the last-level cache of the first CPU, from the kernel's cache topology: the
// highest level that holds data. glibc's sysconf answer is the fallback only, since on some
// machines it is not the cache one core sees: on an AMD EPYC guest of 15 cores with one 32 MiB
// L3 it reports 384 MiB, and two 4K frames of 66 MB passed for a cache floor.
double LastLevelCacheBytes() {
    int bestLevel = 0;
    double bytes = 0.0;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/sys/devices/system/cpu/cpu0/cache", error)) {
        if (entry.path().filename().string().rfind("index", 0) != 0) continue;
        const std::string type = FirstLine(entry.path() / "type");
        if (type != "Unified" && type != "Data") continue;
        const int level = std::atoi(FirstLine(entry.path() / "level").c_str());
        const double size = SizeInBytes(FirstLine(entry.path() / "size"));
        if (level > bestLevel && size > 0.0) {
            bestLevel = level;
            bytes = size;
        }
    }
    if (bytes > 0.0) return bytes;
    for (int name : {_SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
        const long size = sysconf(name);
        if (size > 0) return static_cast<double>(size);
    }
    return 0.0;
}

// Where a case's two frames of frameBytes each lie against the last-level cache.
const char* WhereFramesLie(double frameBytes, double lastLevel) {
    if (lastLevel <= 0.0) return "unknown";
    if (2.0 * frameBytes <= lastLevel) return "cache";
    if (frameBytes > lastLevel) return "main memory";
    return "partly cache";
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
    state.SetLabel(WhereFramesLie(static_cast<double>(frame.source.size()), LastLevelCacheBytes()));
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
    // 8K at 8 bits: frames of 133 MB, each larger than the last-level cache, for a floor from
    // main memory at the bytes per pixel of an 8-bit render (deeper 8K frames add only bytes).
    const Size k8{"8K", 7680, 4320};
    for (Size size : {Size{"1080p", 1920, 1080}, Size{"4K", 3840, 2160}, k8}) {
        for (Depth depth : {Depth{"8bit", 4}, Depth{"16bit", 8}, Depth{"32bit", 16}}) {
            if (size.name == k8.name && depth.pixelBytes != 4) continue;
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
