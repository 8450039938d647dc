// The host's worker threads: every piece of every job runs exactly once, on a thread index the
// pool owns, before Run returns, also with several callers at once and jobs back to back.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "emulator/ThreadPool.h"

namespace {

// Runs count pieces on pool and checks each ran once, on a valid thread, before Run returned.
void ExpectEachPieceOnce(zm::ThreadPool& pool, int count) {
    auto runs = std::make_unique<std::atomic<int>[]>(count > 0 ? count : 1);
    std::atomic<bool> badThread{false};
    pool.Run(count, [&](int thread, int i) {
        if (thread < 0 || thread >= pool.size()) badThread = true;
        runs[i].fetch_add(1);
    });
    EXPECT_FALSE(badThread);
    for (int i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "piece " << i << " of " << count;
}

TEST(ThreadPoolTest, RunsEveryPieceOnceBeforeReturning) {
    for (int threads : {1, 2, 8}) {
        zm::ThreadPool pool(threads);
        EXPECT_EQ(pool.size(), threads);
        for (int count : {0, 1, 2, 7, 1000}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " pieces");
            ExpectEachPieceOnce(pool, count);
        }
    }
}

TEST(ThreadPoolTest, SeveralCallersShareThePool) {
    zm::ThreadPool pool(4);
    std::vector<std::thread> callers;
    for (int c = 0; c < 3; ++c) {
        callers.emplace_back([&] {
            for (int job = 0; job < 50; ++job) ExpectEachPieceOnce(pool, 1 + job % 13 * 17);
        });
    }
    for (std::thread& caller : callers) caller.join();
}

}  // namespace
