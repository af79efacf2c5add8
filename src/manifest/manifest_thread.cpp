/*
 * Runs manifest materialisation on a dedicated thread with a chosen stack size and returns either
 * the manifest or a text report. The lambda writes into locals captured by reference, which are
 * read once run_on_thread returns. Every exception is caught inside the thread and turned into a
 * ManifestThreadError.
 */
#include "manifest/manifest_thread.h"

#include <exception>
#include <optional>

namespace vorlan {

namespace detail {

std::expected<Manifest, ManifestThreadError>
materialize_on_thread(std::size_t stack_size, std::function<Manifest()> materialize) {
    // An optional, so Manifest never needs a default constructor and an empty value signals
    // failure.
    std::optional<Manifest> manifest;
    std::string report;
    auto started = run_on_thread(stack_size, manifest_thread_name, [&] {
        // Nothing may escape the thread: an exception leaving it would end the process without
        // a word.
        try {
            manifest.emplace(materialize());
        } catch (const std::exception& e) {
            report = e.what();
        } catch (...) {
            report = "unknown exception";
        }
    });
    if (!started)
        return std::unexpected(
            ManifestThreadError{ManifestThreadFailure::ThreadStart,
                                "unable to create thread with 8MiB stack: " + started.error()});
    // An empty manifest after a successful start means materialize threw; report holds what it
    // said.
    if (!manifest)
        return std::unexpected(ManifestThreadError{
            ManifestThreadFailure::Materialise,
            std::string("thread '") + manifest_thread_name + "' failed: " + report +
                "\nfailed to create the generated application manifest"});
    return std::move(*manifest);
}

} // namespace detail

std::expected<Manifest, ManifestThreadError> materialize_on_manifest_thread() {
    return detail::materialize_on_thread(manifest_thread_stack_size, materialize_manifest);
}

} // namespace vorlan
