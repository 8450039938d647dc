// The host's threads: one oneTBB arena of the size asked for. Frames rendered at once and the
// iteration inside each frame all run in it, so however they nest, no more threads work than
// the host has, and a thread's index is its slot in the arena: below the host's thread count,
// and never shared by two pieces of work running at the same time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace zm {

class HostThreads {
public:
    // threads counts the thread that asks for work too; 0 means one per core.
    explicit HostThreads(int threads)
        : size_(threads > 0 ? threads : tbb::info::default_concurrency()), arena_(size_) {}

    int size() const { return size_; }
    // Where a caller runs frames of its own, so that they share these threads.
    tbb::task_arena& arena() { return arena_; }

    // Calls work(thread, i) for every i in [0, count), in pieces of grain or more, and returns
    // when all have returned. The caller waits only for these pieces: while it waits it takes
    // no work of another frame, and a frame cancelled around it does not cut them short.
    template <class Work>
    void Run(int count, int grain, const Work& work) {
        if (count <= 0) return;
        if (size_ == 1) {
            // An arena always has room for a second thread that asks: a host of one thread
            // runs the work of one caller at a time, on that caller's thread.
            std::lock_guard lock(alone_);
            for (int i = 0; i < count; ++i) work(0, i);
            return;
        }
        arena_.execute([&] {
            tbb::this_task_arena::isolate([&] {
                tbb::task_group_context own(tbb::task_group_context::isolated);
                tbb::parallel_for(
                    tbb::blocked_range<int>(0, count, grain > 0 ? grain : 1),
                    [&](const tbb::blocked_range<int>& pieces) {
                        const int thread = tbb::this_task_arena::current_thread_index();
                        for (int i = pieces.begin(); i != pieces.end(); ++i) work(thread, i);
                    },
                    tbb::auto_partitioner(), own);
            });
        });
    }

private:
    int size_;
    tbb::task_arena arena_;
    std::recursive_mutex alone_;
};

// Rows of at least this many bytes in all are shared among the threads; for fewer, handing
// them over costs more than the rows.
constexpr size_t kSharedRowBytes = size_t{1} << 20;

// Calls work(y) for every row y in [0, rows), each of about rowBytes bytes: on the threads
// when there are several and the rows are worth sharing, else in order on the caller's thread.
template <class Work>
void ForRows(HostThreads* threads, int rows, size_t rowBytes, const Work& work) {
    if (rows <= 0) return;
    if (threads == nullptr || threads->size() == 1 ||
        static_cast<size_t>(rows) * rowBytes < kSharedRowBytes) {
        for (int y = 0; y < rows; ++y) work(y);
        return;
    }
    threads->Run(rows, std::max(1, rows / (threads->size() * 4)), [&](int, int y) { work(y); });
}

}  // namespace zm
