#pragma once
// The operating system's cryptographic random source: getrandom(2) on Linux, ProcessPrng
// (bcryptprimitives.dll, loaded at run time) on Windows.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace frond {

// Fills `out` completely or answers why it could not. Never returns partially random data.
[[nodiscard]] std::expected<void, std::string> os_random_bytes(std::span<std::uint8_t> out);

} // namespace frond
