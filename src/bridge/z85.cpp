/*
 * Converts bytes to and from Z85 text in whole groups. encode turns each 4 bytes into 5 characters
 * of the alphabet, and decode reverses this through a table built at compile time from the same
 * alphabet. Both reject lengths that do not fill whole groups, and empty input gives empty output
 * either way.
 */
#include "bridge/z85.h"

#include <array>

namespace frond::z85 {
namespace {

constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    ".-:+=^!/*?&<>()[]{}@%$#";
static_assert(alphabet.size() == 85);

// Character -> digit value, or -1 outside the alphabet.
constexpr std::array<int, 256> decoder = [] {
    std::array<int, 256> table{};
    // Every byte starts out invalid, so only the 85 alphabet characters decode to a digit.
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return table;
}();

} // namespace

std::string_view error_name(Error error) {
    switch (error) {
    case Error::LengthNotMultipleOfFour:
        return "LengthNotMultipleOfFour";
    case Error::LengthNotMultipleOfFive:
        return "LengthNotMultipleOfFive";
    case Error::InvalidCharacter:
        return "InvalidCharacter";
    case Error::Overflow:
        return "Overflow";
    }
    // Reached only for a value outside the four enumerators.
    return "Unknown";
}

std::expected<std::string, Error> encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) return std::unexpected(Error::LengthNotMultipleOfFour);
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) |
                              (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        // Most significant digit first.
        std::array<char, 5> group{};
        // Digits come out least significant first, so they fill the group from the back. For
        // example, bytes 00 00 00 01 give value 1 and the group "00001".
        for (int k = 4; k >= 0; --k) {
            group[static_cast<std::size_t>(k)] = alphabet[value % 85];
            value /= 85;
        }
        out.append(group.data(), group.size());
    }
    return out;
}

std::expected<std::vector<std::uint8_t>, Error> decode(std::string_view text) {
    if (text.size() % 5 != 0) return std::unexpected(Error::LengthNotMultipleOfFive);
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 5 * 4);
    for (std::size_t i = 0; i < text.size(); i += 5) {
        // Five digits can reach 85^5 - 1 = 4437053124, more than 32 bits can hold, which is why
        // this is 64 bits and why the overflow check below exists.
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            const int digit = decoder[static_cast<unsigned char>(text[i + k])];
            if (digit < 0) return std::unexpected(Error::InvalidCharacter);
            value = value * 85 + static_cast<std::uint64_t>(digit);
        }
        if (value > 0xFFFF'FFFFu) return std::unexpected(Error::Overflow);
        out.push_back(static_cast<std::uint8_t>(value >> 24));
        out.push_back(static_cast<std::uint8_t>(value >> 16));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return out;
}

} // namespace frond::z85
