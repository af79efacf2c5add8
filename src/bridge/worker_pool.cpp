/*
 * Threads loop on run, taking tasks from one queue under one mutex. post wakes one thread, and
 * destruction stops and joins all of them.
 */
#include "bridge/worker_pool.h"

namespace frond::bridge {

WorkerPool::WorkerPool(std::size_t threads) {
    // Zero is raised to one, so posted tasks always have a thread to run them.
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this](std::stop_token stop) { run(stop); });
}

WorkerPool::~WorkerPool() {
    for (auto& thread : threads_)
        thread.request_stop();
    ready_.notify_all();
    threads_.clear(); // joins
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::scoped_lock lock(mutex_);
        queue_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void WorkerPool::run(std::stop_token stop) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, stop, [this] { return !queue_.empty(); });
            // After a stop request, wait returns at once with the predicate's value, so tasks
            // still queued keep running until the queue is empty.
            if (queue_.empty()) return; // stop requested and nothing left to run
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs outside the lock so that post and the other workers are not held up.
        task();
    }
}

} // namespace frond::bridge
