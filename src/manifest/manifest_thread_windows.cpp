/*
 * The Windows counterpart of run_on_thread. It starts the job through the C runtime's
 * _beginthreadex, passing the stack size as a reservation, waits for the thread with no time
 * limit, and then closes the thread's handle. The thread name is accepted but not used on this
 * platform. Errors carry the system message text for the error code, or the C runtime's errno text
 * when no system code is set.
 */
#include "manifest/manifest_thread.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <process.h>
#include <windows.h>

namespace vorlan::detail {

namespace {

struct ThreadJob {
    std::function<void()> job;
};

unsigned __stdcall thread_main(void* arg) {
    static_cast<ThreadJob*>(arg)->job();
    return 0;
}

std::string system_error_text(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // FormatMessageA allocates the text itself, so it is released with LocalFree. The trailing
    // line breaks and spaces are trimmed before the error number is appended.
    std::string out = length ? std::string(text, length) : "unknown error";
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out + " (os error " + std::to_string(code) + ")";
}

} // namespace

std::expected<void, std::string> run_on_thread(std::size_t stack_size, const char*,
                                               std::function<void()> job) {
    // _beginthreadex takes the stack size as an unsigned value, so larger requests are refused
    // before the cast below; 8 MiB fits easily.
    if (stack_size > std::numeric_limits<unsigned>::max())
        return std::unexpected(std::string("the requested stack size does not fit the thread API"));
    ThreadJob thread_job{std::move(job)};
    // The stack size is the reservation, not the commit, as for any other thread's stack.
    const auto handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_main,
                                       &thread_job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        const DWORD code = GetLastError();
        // When the last system error is zero, errno's text is used instead, so the message is
        // never empty.
        return std::unexpected(code ? system_error_text(code) : std::string(std::strerror(errno)));
    }
    const auto thread = reinterpret_cast<HANDLE>(handle);
    // thread_job stays on this frame until the wait returns, which keeps thread_main's pointer
    // valid while the job runs.
    const DWORD waited = WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (waited != WAIT_OBJECT_0) return std::unexpected(system_error_text(GetLastError()));
    return {};
}

} // namespace vorlan::detail
