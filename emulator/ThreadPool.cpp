#include "emulator/ThreadPool.h"

#include <algorithm>
#include <atomic>

namespace zm {

struct ThreadPool::Job {
    int count;
    const std::function<void(int, int)>* work;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    int helpers = 0;  // workers inside the job, guarded by the pool's mutex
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

void ThreadPool::Drain(Job& job, int thread) {
    for (int i = job.next.fetch_add(1); i < job.count; i = job.next.fetch_add(1)) {
        (*job.work)(thread, i);
        job.done.fetch_add(1);
    }
}

void ThreadPool::WorkerLoop(int thread) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job* job = jobs_.front();
        ++job->helpers;
        lock.unlock();
        Drain(*job, thread);
        lock.lock();
        // Every piece is handed out: no other worker needs to join this job.
        if (!jobs_.empty() && jobs_.front() == job) jobs_.pop_front();
        if (--job->helpers == 0) finished_.notify_all();
    }
}

void ThreadPool::Run(int count, const std::function<void(int thread, int i)>& work) {
    if (count <= 0) return;
    Job job;
    job.count = count;
    job.work = &work;
    if (!workers_.empty() && count > 1) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(&job);
        }
        wake_.notify_all();
    }
    Drain(job, 0);
    std::unique_lock lock(mutex_);
    auto it = std::find(jobs_.begin(), jobs_.end(), &job);
    if (it != jobs_.end()) jobs_.erase(it);
    finished_.wait(lock, [&] { return job.helpers == 0 && job.done.load() == job.count; });
}

}  // namespace zm
