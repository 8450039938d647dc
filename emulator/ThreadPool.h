// The host's worker threads: runs numbered pieces of work on all threads at once. Several
// callers may run jobs at the same time; each caller works on its own job too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zm {

class ThreadPool {
public:
    // threads counts the calling thread; 0 means one per core.
    explicit ThreadPool(int threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls work(thread, i) for every i in [0, count), each exactly once, and returns when all
    // have returned. thread is 0 for the caller and 1..size()-1 for the workers.
    void Run(int count, const std::function<void(int thread, int i)>& work);

private:
    struct Job;
    void WorkerLoop(int thread);
    static void Drain(Job& job, int thread);
    // Takes the mutex, spinning rather than sleeping while another thread holds it briefly.
    std::unique_lock<std::mutex> Lock();
    void Dequeue(Job* job);  // with the mutex held

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<Job*> jobs_;
    std::atomic<int> queued_{0};  // jobs_.size(), for looking without the mutex
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
};

}  // namespace zm
