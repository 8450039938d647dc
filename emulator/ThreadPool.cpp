#include "emulator/ThreadPool.h"

#include <algorithm>
#include <chrono>

namespace zm {

namespace {

// How long a worker looks for the next job, and a caller for the last helpers of its own,
// before going to sleep: long enough to bridge the gap between the two passes of a frame and
// between frames, short enough not to keep an idle host busy.
constexpr std::chrono::microseconds kSpin{200};

template <class Done>
void SpinUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + kSpin;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return;
        std::this_thread::yield();
    }
}

}  // namespace

struct ThreadPool::Job {
    int count;
    const std::function<void(int, int)>* work;
    std::atomic<int> next{0};
    std::atomic<int> helpers{0};  // workers inside the job; changed with the pool's mutex held
};

ThreadPool::ThreadPool(int threads) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t = 1; t < threads; ++t) workers_.emplace_back([this, t] { WorkerLoop(t); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::unique_lock<std::mutex> ThreadPool::Lock() {
    std::unique_lock lock(mutex_, std::defer_lock);
    while (!lock.try_lock()) std::this_thread::yield();
    return lock;
}

void ThreadPool::Dequeue(Job* job) {
    auto it = std::find(jobs_.begin(), jobs_.end(), job);
    if (it != jobs_.end()) jobs_.erase(it);
    queued_ = static_cast<int>(jobs_.size());
}

void ThreadPool::Drain(Job& job, int thread) {
    for (int i = job.next.fetch_add(1); i < job.count; i = job.next.fetch_add(1)) (*job.work)(thread, i);
}

void ThreadPool::WorkerLoop(int thread) {
    for (;;) {
        SpinUntil([&] { return queued_.load() > 0 || stopping_.load(); });
        std::unique_lock lock = Lock();
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job* job = jobs_.front();
        ++job->helpers;
        lock.unlock();
        Drain(*job, thread);
        lock.lock();
        // Every piece is handed out: no other worker needs to join this job.
        Dequeue(job);
        if (--job->helpers == 0) finished_.notify_all();
    }
}

void ThreadPool::Run(int count, const std::function<void(int thread, int i)>& work) {
    if (count <= 0) return;
    Job job;
    job.count = count;
    job.work = &work;
    const bool shared = !workers_.empty() && count > 1;
    if (shared) {
        {
            std::unique_lock lock = Lock();
            jobs_.push_back(&job);
            queued_ = static_cast<int>(jobs_.size());
        }
        wake_.notify_all();
    }
    Drain(job, 0);
    if (!shared) return;
    {
        std::unique_lock lock = Lock();
        Dequeue(&job);
    }
    // No worker joins the job any more; those inside finish the pieces they took.
    SpinUntil([&] { return job.helpers.load() == 0; });
    std::unique_lock lock = Lock();
    finished_.wait(lock, [&] { return job.helpers == 0; });
}

}  // namespace zm
