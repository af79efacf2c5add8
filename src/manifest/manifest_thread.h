#pragma once
// Materialising the manifest on a thread of its own, with an 8 MiB stack: the generated tables
// are built by deep, straight-line code, and the main thread keeps the platform's default stack.

#include "manifest/manifest.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace vorlan {

inline constexpr std::size_t manifest_thread_stack_size = 8 * 1024 * 1024; // 8,388,608 bytes
inline constexpr const char* manifest_thread_name = "generated-manifest";

enum class ManifestThreadFailure : std::uint8_t {
    ThreadStart, // the thread could not be created
    Materialise, // materialising threw on the thread
};

struct ManifestThreadError {
    ManifestThreadFailure failure;
    // The complete text for standard error:
    //   ThreadStart: "unable to create thread with 8MiB stack: <operating system's error>"
    //   Materialise: the thread's failure report, a line break, and the line saying that creating
    //                the generated application manifest failed.
    std::string message;
};

// Starts the manifest thread, materialises the manifest on it, joins it and hands the manifest
// back. The caller prints the message of an error and exits with status 101.
[[nodiscard]] std::expected<Manifest, ManifestThreadError> materialize_on_manifest_thread();

namespace detail {

// Runs job on a new thread with the given stack size and waits for it to end. Answers the
// operating system's error text when the thread cannot be created.
[[nodiscard]] std::expected<void, std::string>
run_on_thread(std::size_t stack_size, const char* name, std::function<void()> job);

// The manifest thread's work with a given materialiser; materialize_on_manifest_thread passes
// materialize_manifest.
[[nodiscard]] std::expected<Manifest, ManifestThreadError>
materialize_on_thread(std::size_t stack_size, std::function<Manifest()> materialize);

} // namespace detail

} // namespace vorlan
