/*
 * Makes and checks the per-process invoke key. make_invoke_key turns OS random bytes into Z85
 * text, process_invoke_key builds it once on first use, and invoke_key_matches compares a call's
 * key with it.
 */
#include "bridge/invoke_key.h"

#include "bridge/os_random.h"
#include "bridge/z85.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace frond {

std::expected<std::string, std::string> make_invoke_key() {
    std::array<std::uint8_t, invoke_key_bytes> bytes{};
    if (auto filled = os_random_bytes(bytes); !filled) return std::unexpected(filled.error());
    auto text = z85::encode(bytes);
    // Clears the raw bytes before the encode result is checked, so they are wiped on both the
    // success and the failure path.
    bytes.fill(0);
    if (!text) return std::unexpected(std::string(z85::error_name(text.error())));
    return std::move(*text);
}

const std::string& process_invoke_key() {
    static const std::string key = [] {
        auto made = make_invoke_key();
        if (!made) throw std::runtime_error("failed to make the invoke key: " + made.error());
        return std::move(*made);
    }();
    return key;
}

bool invoke_key_matches(std::string_view expected, std::string_view given) {
    // A length mismatch returns at once; only the position of a differing byte stays hidden.
    if (expected.size() != given.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return diff == 0;
}

} // namespace frond
