/*
 * Percent-encoding and percent-decoding helpers over bytes. percent_encode_byte writes one "%XX"
 * triplet with uppercase hex and serves utf8_percent_encode, which copies runs of unencoded bytes
 * in one append each. percent_decode turns each well-formed triplet back into its byte and copies
 * everything else unchanged.
 */
#include "url/percent_encoding.h"

namespace frond::url {

void percent_encode_byte(std::string& output, unsigned char byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // The high and low nibbles index the table: 0x2F becomes "%2F".
    const char encoded[3] = {'%', hex[byte >> 4], hex[byte & 0xF]};
    output.append(encoded, 3);
}

void utf8_percent_encode(std::string& output, std::string_view input, PercentEncodeSet set,
                         SpaceAsPlus space_as_plus) {
    // Bytes from run up to an encoded byte are appended in one call. With space_as_plus, "a b"
    // gives "a+b".
    std::size_t run = 0; // start of the pending run of bytes copied as they are
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (space_as_plus == SpaceAsPlus::Yes && byte == ' ') {
            output.append(input.substr(run, i - run));
            output.push_back('+');
            run = i + 1;
        } else if (in_percent_encode_set(byte, set)) {
            output.append(input.substr(run, i - run));
            percent_encode_byte(output, byte);
            run = i + 1;
        }
    }
    output.append(input.substr(run));
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

// "%41" decodes to "A". A '%' followed by non-hex bytes, such as "%4g", or near the end of the
// input is copied as it is.
std::string percent_decode(std::string_view input) {
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && i + 2 < input.size()) {
            const int high = hex_value(input[i + 1]);
            const int low = hex_value(input[i + 2]);
            if (high >= 0 && low >= 0) {
                output.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        output.push_back(input[i]);
    }
    return output;
}

} // namespace frond::url
