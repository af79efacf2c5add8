#pragma once
// A fixed set of worker threads taking tasks from one queue, first in, first out.
//
// The queue is unbounded on purpose: tasks are posted from the main thread, and a bound would have
// to block the main thread (freezing the window) or drop calls (promises that never settle). The
// page's own calls are its back-pressure; each task is one command call.
//
// Destruction stops taking new tasks, runs the ones already queued, and joins the threads.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace frond::bridge {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads = 4);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);
    [[nodiscard]] std::size_t thread_count() const { return threads_.size(); }

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::jthread> threads_;
};

} // namespace frond::bridge
