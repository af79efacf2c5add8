#pragma once
// Z85, the printable encoding of ZeroMQ RFC 32 (https://rfc.zeromq.org/spec/32/): every 4 bytes,
// read as a big-endian 32-bit number, become 5 characters of an 85-character alphabet.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frond::z85 {

enum class Error {
    LengthNotMultipleOfFour, // encode: the byte count must be a multiple of 4
    LengthNotMultipleOfFive, // decode: the character count must be a multiple of 5
    InvalidCharacter,        // decode: a character outside the alphabet
    Overflow,                // decode: a group above 2^32 - 1
};

[[nodiscard]] std::string_view error_name(Error error);

[[nodiscard]] std::expected<std::string, Error> encode(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, Error> decode(std::string_view text);

} // namespace frond::z85
