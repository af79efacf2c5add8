#pragma once
// WHATWG URL Standard, percent-encoded bytes (https://url.spec.whatwg.org/#percent-encoded-bytes).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace frond::url {

// The percent-encode sets, each a superset of the one before it (except the special-query set,
// which only adds U+0027 to the query set). Values are bits of one lookup table.
enum class PercentEncodeSet : std::uint8_t {
    C0Control = 1 << 0,
    Fragment = 1 << 1,
    Query = 1 << 2,
    SpecialQuery = 1 << 3,
    Path = 1 << 4,
    Userinfo = 1 << 5,
    Component = 1 << 6,
    FormUrlencoded = 1 << 7, // application/x-www-form-urlencoded
};

enum class SpaceAsPlus : bool { No, Yes };

namespace detail {
constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    auto add = [&table](PercentEncodeSet set, auto predicate) {
        for (int c = 0; c < 256; ++c) {
            if (predicate(c)) table[c] |= static_cast<std::uint8_t>(set);
        }
    };
    auto has = [&table](int c, PercentEncodeSet set) {
        return (table[c] & static_cast<std::uint8_t>(set)) != 0;
    };
    auto one_of = [](int c, std::string_view chars) {
        return chars.find(static_cast<char>(c)) != std::string_view::npos;
    };
    // The C0 control percent-encode set: C0 controls and all code points above U+007E.
    add(PercentEncodeSet::C0Control, [](int c) { return c < 0x20 || c > 0x7E; });
    add(PercentEncodeSet::Fragment,
        [&](int c) { return has(c, PercentEncodeSet::C0Control) || one_of(c, " \"<>`"); });
    add(PercentEncodeSet::Query,
        [&](int c) { return has(c, PercentEncodeSet::C0Control) || one_of(c, " \"#<>"); });
    add(PercentEncodeSet::SpecialQuery,
        [&](int c) { return has(c, PercentEncodeSet::Query) || c == '\''; });
    add(PercentEncodeSet::Path,
        [&](int c) { return has(c, PercentEncodeSet::Query) || one_of(c, "?^`{}"); });
    add(PercentEncodeSet::Userinfo,
        [&](int c) { return has(c, PercentEncodeSet::Path) || one_of(c, "/:;=@[\\]^|"); });
    add(PercentEncodeSet::Component,
        [&](int c) { return has(c, PercentEncodeSet::Userinfo) || one_of(c, "$%&+,"); });
    add(PercentEncodeSet::FormUrlencoded,
        [&](int c) { return has(c, PercentEncodeSet::Component) || one_of(c, "!'()~"); });
    return table;
}

inline constexpr std::array<std::uint8_t, 256> percent_encode_table = make_table();
} // namespace detail

[[nodiscard]] inline bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set) {
    return (detail::percent_encode_table[byte] & static_cast<std::uint8_t>(set)) != 0;
}

// Appends "%XX" (upper-case hex) for one byte.
void percent_encode_byte(std::string& output, unsigned char byte);

// UTF-8 percent-encode: the input is UTF-8 already, so each of its bytes that is in the set is
// percent-encoded on its own, which is what encoding its code point's UTF-8 bytes gives.
void utf8_percent_encode(std::string& output, std::string_view input, PercentEncodeSet set,
                         SpaceAsPlus space_as_plus = SpaceAsPlus::No);

// Percent-decode (https://url.spec.whatwg.org/#percent-decode): bytes, not text.
[[nodiscard]] std::string percent_decode(std::string_view input);

} // namespace frond::url
