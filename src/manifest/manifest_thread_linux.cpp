/*
 * Runs a job to completion on a new POSIX thread with a chosen stack size and name. run_on_thread
 * builds the thread attributes, places a ThreadJob on its own stack frame, passes it to
 * thread_main, and blocks in pthread_join until the job ends. The ThreadJob therefore lives at
 * least as long as the thread. A failing pthread call becomes the operating system's error text
 * followed by its number.
 */
#include "manifest/manifest_thread.h"

#include <cstring>
#include <memory>
#include <pthread.h>

namespace vorlan::detail {

namespace {

struct ThreadJob {
    std::function<void()> job;
    const char* name;
};

// arg is the ThreadJob on run_on_thread's frame; it stays valid because that function joins the
// thread before it returns.
void* thread_main(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    pthread_setname_np(pthread_self(), job->name); // best effort; a name is only a label
    job->job();
    return nullptr;
}

std::string error_text(int code) {
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(code) + ")";
}

} // namespace

std::expected<void, std::string> run_on_thread(std::size_t stack_size, const char* name,
                                               std::function<void()> job) {
    pthread_attr_t attr;
    if (const int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(error_text(rc));
    // attr_guard destroys the attributes on every return path below, both the early error returns
    // and the return after the join.
    const std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> attr_guard(
        &attr, pthread_attr_destroy);
    if (const int rc = pthread_attr_setstacksize(&attr, stack_size); rc != 0)
        return std::unexpected(error_text(rc));

    ThreadJob thread_job{std::move(job), name};
    pthread_t thread;
    // thread_job belongs to this frame, so the pthread_join below is what keeps thread_main's
    // pointer valid while the job runs.
    if (const int rc = pthread_create(&thread, &attr, thread_main, &thread_job); rc != 0)
        return std::unexpected(error_text(rc));
    if (const int rc = pthread_join(thread, nullptr); rc != 0)
        return std::unexpected(error_text(rc));
    return {};
}

} // namespace vorlan::detail
