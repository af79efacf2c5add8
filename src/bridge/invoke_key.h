#pragma once
// The invoke key: a per-process secret written into the bridge script of every page and compared
// with the key that every bridge call carries. 16 random bytes, Z85-encoded into 20 characters.
//
// The key is a secret: never log it, never put it in an error text.

#include <expected>
#include <string>
#include <string_view>

namespace frond {

inline constexpr std::size_t invoke_key_bytes = 16;
inline constexpr std::size_t invoke_key_length = 20;

// Makes a fresh key from the OS random source. Fails only when the OS source fails.
[[nodiscard]] std::expected<std::string, std::string> make_invoke_key();

// The process's key, made on first use and then kept for the life of the process. Throws
// std::runtime_error when the OS random source fails (start-up treats that as fatal).
[[nodiscard]] const std::string& process_invoke_key();

// Compares in time independent of where the texts differ.
[[nodiscard]] bool invoke_key_matches(std::string_view expected, std::string_view given);

} // namespace frond
