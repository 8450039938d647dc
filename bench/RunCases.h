// The main of a benchmark program over the case matrix: every kind of benchmark registered
// for every case, under its own prefix, then Google Benchmark's usual run.
#pragma once

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "bench/Cases.h"

namespace zm::bench {

using CaseBenchmark = void (*)(benchmark::State&, Case);

inline int RunCases(int argc, char** argv,
                    std::initializer_list<std::pair<const char*, CaseBenchmark>> kinds) {
    for (const Case& c : CasesFromArguments(argc, argv)) {
        const std::string name = CaseName(c);
        for (const auto& [prefix, run] : kinds) {
            benchmark::RegisterBenchmark((std::string(prefix) + "/" + name).c_str(), run, c)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace zm::bench
