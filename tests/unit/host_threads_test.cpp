// The host's threads: iterate_generic runs every iteration once before it returns, and no two
// callbacks running at the same time share a thread index, which is below the host's thread
// count; iterate never runs more pixel callbacks at once than the host has threads. Both hold
// for one command, for commands on threads of their own, and for frames rendered at once on
// the host's threads as Effect::RenderFrames and zmosaic render them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tbb/info.h>

#include "emulator/CommandScope.h"
#include "emulator/Host.h"
#include "emulator/Suites.h"
#include "emulator/World.h"

namespace {

constexpr int kIterations = 48;
constexpr int kCommands = 4;

// What the callbacks of all commands saw.
struct Watch {
    explicit Watch(int threads)
        : threads(threads),
          overlaps(threads > 1 && tbb::info::default_concurrency() > 1),
          busy(std::make_unique<std::atomic<int>[]>(threads)) {}

    // A callback starts, on the thread index given (none for a pixel callback), and stays a
    // moment so that others overlap it; until two have run at once, each waits up to a second
    // for another, however busy the machine.
    void Run(const A_long* thread) {
        const int now = ++inFlight;
        int most = mostInFlight.load();
        while (now > most && !mostInFlight.compare_exchange_weak(most, now)) continue;
        const bool valid = thread != nullptr && *thread >= 0 && *thread < threads;
        if (thread != nullptr && !valid) ++badIndex;
        if (valid && busy[*thread].exchange(1) != 0) ++sharedIndex;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        do {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        } while (overlaps && mostInFlight < 2 && std::chrono::steady_clock::now() < until);
        if (valid) busy[*thread] = 0;
        --inFlight;
    }

    const int threads;
    const bool overlaps;                       // callbacks can run at once
    std::unique_ptr<std::atomic<int>[]> busy;  // per thread index: a callback is running on it
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    std::atomic<int> badIndex{0};
    std::atomic<int> sharedIndex{0};
};

// One command's iterate_generic: how often each iteration ran.
struct GenericCall {
    Watch* watch;
    std::atomic<int> runs[kIterations] = {};
};

PF_Err Generic(void* refcon, A_long thread, A_long i, A_long count) {
    auto& call = *static_cast<GenericCall*>(refcon);
    if (count != kIterations || i < 0 || i >= kIterations) return PF_Err_BAD_CALLBACK_PARAM;
    call.watch->Run(&thread);
    ++call.runs[i];
    return PF_Err_NONE;
}

// Watches the first pixel of each row.
PF_Err Pixel(void* refcon, A_long x, A_long, PF_Pixel*, PF_Pixel*) {
    if (x == 0) static_cast<Watch*>(refcon)->Run(nullptr);
    return PF_Err_NONE;
}

enum class Callers { OneCommand, OwnThreads, HostFrames };

// Runs command(k) for k in [0, commands) as the callers given would.
void RunCommands(zm::Host& host, Callers callers, const std::function<void(int)>& command) {
    switch (callers) {
        case Callers::OneCommand: command(0); break;
        case Callers::OwnThreads: {
            std::vector<std::thread> threads;
            for (int k = 0; k < kCommands; ++k) threads.emplace_back(command, k);
            for (std::thread& t : threads) t.join();
            break;
        }
        case Callers::HostFrames: host.threads().Run(kCommands, 1, [&](int, int k) { command(k); }); break;
    }
}

struct Case {
    const char* name;
    int threads;
    Callers callers;
};

class HostThreadsTest : public testing::TestWithParam<Case> {
protected:
    HostThreadsTest() : host(zm::NoModule{}, GetParam().threads), watch(GetParam().threads) {}

    void ExpectWithinTheHostsThreads() {
        EXPECT_EQ(watch.badIndex, 0) << "a thread index at or past " << watch.threads;
        EXPECT_EQ(watch.sharedIndex, 0) << "two callbacks at once on one thread index";
        EXPECT_LE(watch.mostInFlight, watch.threads);
        if (watch.overlaps) {
            EXPECT_GT(watch.mostInFlight, 1) << "the callbacks never overlapped";
        }
    }

    zm::Host host;
    Watch watch;
};

TEST_P(HostThreadsTest, GenericIterationsRunOnceOnDistinctThreadIndices) {
    const int commands = GetParam().callers == Callers::OneCommand ? 1 : kCommands;
    std::vector<GenericCall> calls(commands);
    std::vector<PF_Err> results(commands, -1);
    RunCommands(host, GetParam().callers, [&](int k) {
        zm::CommandScope scope(host);
        calls[k].watch = &watch;
        results[k] = zm::Iterate8Suite()->iterate_generic(kIterations, &calls[k], Generic);
        // Every iteration is done when the call returns.
        for (int i = 0; i < kIterations; ++i) EXPECT_EQ(calls[k].runs[i].load(), 1) << "iteration " << i;
    });
    for (int k = 0; k < commands; ++k) EXPECT_EQ(results[k], PF_Err_NONE) << "command " << k;
    ExpectWithinTheHostsThreads();
}

TEST_P(HostThreadsTest, PixelCallbacksNeverOutnumberTheHostsThreads) {
    RunCommands(host, GetParam().callers, [&](int) {
        zm::World world(4, 32, PF_PixelFormat_ARGB32);
        zm::CommandScope scope(host);
        EXPECT_EQ(zm::Iterate8Suite()->iterate(scope.in_data(), 0, world.height(), world.def(), nullptr,
                                               &watch, Pixel, world.def()),
                  PF_Err_NONE);
    });
    ExpectWithinTheHostsThreads();
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (int threads : {1, 2, 4}) {
        cases.push_back({"one_command", threads, Callers::OneCommand});
        cases.push_back({"commands_on_own_threads", threads, Callers::OwnThreads});
        cases.push_back({"frames_on_host_threads", threads, Callers::HostFrames});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Callers, HostThreadsTest, testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.name) + "_threads" + std::to_string(info.param.threads);
});

}  // namespace
