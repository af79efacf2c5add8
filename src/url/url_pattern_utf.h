/*
 * Converts between UTF-8 text and code points or wchar_t strings for URL Pattern. decode_utf8 is
 * the shared step: widen runs it over the input, and the tokenizer uses it to walk code points.
 * append_utf8 is its reverse, and narrow uses it after joining UTF-16 surrogate pairs.
 */
#pragma once
// UTF-8 helpers for URL Pattern, which works on code points while this program keeps UTF-8 text.
// Ill-formed bytes decode to U+FFFD one byte at a time, as a scalar value string would hold them.

#include <cstddef>
#include <string>
#include <string_view>

namespace frond::url::pattern {

struct Decoded {
    char32_t code_point;
    std::size_t length; // bytes consumed, at least 1
};

// The caller must pass index < text.size(), because the lead byte is read unchecked. C0, C1 and F5
// to FF never start a sequence.
[[nodiscard]] inline Decoded decode_utf8(std::string_view text, std::size_t index) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {0xFFFD, 1};
    }
    // A truncated or broken sequence consumes only one byte, so E2 82 at the end of the text
    // decodes to two U+FFFD.
    if (index + length > text.size()) return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(index + i);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        value = (value << 6) | (next & 0x3F);
    }
    // minimum rejects overlong forms: E0 80 80 builds 0 and fails the 0x800 floor. F4 90 80 80
    // builds 0x110000, which is above the range.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {0xFFFD, 1};
    }
    return {value, length};
}

// c must be at most 0x10FFFF, and surrogates are not filtered here. U+20AC gives E2 82 AC.
inline void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-8 to wchar_t text: UTF-16 where wchar_t has 16 bits (Windows), UTF-32 elsewhere.
[[nodiscard]] inline std::wstring widen(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode_utf8(text, i);
        i += d.length;
        // Code points above the BMP split into a pair: U+1F600 gives v = 0xF600, so D83D then
        // DE00.
        if constexpr (sizeof(wchar_t) == 2) {
            if (d.code_point >= 0x10000) {
                const char32_t v = d.code_point - 0x10000;
                out += static_cast<wchar_t>(0xD800 + (v >> 10));
                out += static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
                continue;
            }
        }
        out += static_cast<wchar_t>(d.code_point);
    }
    return out;
}

[[nodiscard]] inline std::string narrow(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // A high surrogate joins a following low one. Any surrogate left unpaired, and every
            // surrogate value where wchar_t has 32 bits, becomes U+FFFD below.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
                const auto low = static_cast<char32_t>(text[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        append_utf8(out, c);
    }
    return out;
}

} // namespace frond::url::pattern
