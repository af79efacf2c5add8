/*
 * Validates UTF-8 against the strict well-formed byte ranges and repairs ill-formed text. classify
 * gives each lead byte its length and the allowed range of its second byte, and
 * utf8_sequence_length accepts a sequence only if every byte fits. utf8_lossy replaces each
 * maximal ill-formed subpart with one replacement sequence, a coarser step than decode_utf8's one
 * byte at a time.
 */
#include "url/utf8.h"

namespace frond::url {
namespace {

// The lead byte's sequence length and the permitted range of the byte after it.
struct Lead {
    std::size_t length = 0; // 0: not a lead byte
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

// The narrowed second-byte ranges exclude overlongs (E0, F0), surrogates (ED) and values above
// 0x10FFFF (F4).
constexpr Lead classify(unsigned char lead) {
    if (lead < 0x80) return {1};
    if (lead >= 0xC2 && lead <= 0xDF) return {2};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    if (lead >= 0xF1 && lead <= 0xF3) return {4};
    return {};
}

// How many bytes from `p` form the longest valid prefix of the sequence `p` starts (at least 1).
std::size_t maximal_subpart(const unsigned char* p, const unsigned char* end, Lead lead) {
    // k counts the lead byte, so a lead with no valid continuation still yields 1 and the caller
    // always advances.
    std::size_t k = 1;
    for (; k < lead.length && p + k < end; ++k) {
        const unsigned char low = k == 1 ? lead.low : 0x80;
        const unsigned char high = k == 1 ? lead.high : 0xBF;
        if (p[k] < low || p[k] > high) break;
    }
    return k;
}

} // namespace

std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
    const Lead lead = classify(*p);
    if (lead.length == 0) return 0;
    if (lead.length == 1) return 1;
    // The caller must pass p < end. A sequence cut off by end returns 0 rather than a shorter
    // length.
    if (static_cast<std::size_t>(end - p) < lead.length) return 0;
    return maximal_subpart(p, end, lead) == lead.length ? lead.length : 0;
}

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const std::size_t length = utf8_sequence_length(p, end);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

std::string utf8_lossy(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    const auto* end = p + input.size();
    while (p < end) {
        const std::size_t length = utf8_sequence_length(p, end);
        if (length != 0) {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
            continue;
        }
        // E2 82 followed by A is one maximal subpart of two bytes, so it gets one replacement and
        // A is kept.
        out.append("\xEF\xBF\xBD");
        const Lead lead = classify(*p);
        p += lead.length == 0 ? 1 : maximal_subpart(p, end, lead);
    }
    return out;
}

} // namespace frond::url
