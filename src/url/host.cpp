/*
 * Parses and serialises URL hosts by the WHATWG URL Standard. host_parser is the entry point:
 * bracketed input goes through ipv6_parser and ipv6_serializer, opaque hosts through
 * opaque_host_parser, and domains are percent-decoded, lower-cased or sent through domain_to_ascii
 * (the idna layer), checked against the forbidden-domain table, and reparsed by ipv4_parser when
 * ends_in_a_number says so. Each parser appends to a caller-owned string and reports through
 * detail::validation_error before failing with a ParseError.
 */
#include "url/host.h"

#include "url/idna.h"
#include "url/percent_encoding.h"
#include "url/url_record.h"
#include "url/uts46_updates.h"

#include <algorithm>
#include <optional>

namespace frond::url {
namespace {

constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_hex_digit(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a hex digit; OR-ing 0x20 folds 'A'-'F' onto 'a'-'f', so 'B' and 'b' both give 11.
constexpr int hex_value(char c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}
constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Compile-time table with two flag bits per byte: forbidden_host marks the listed delimiters, and
// forbidden_domain is set on those too plus every C0 control, '%' and 0x7F, so each forbidden host
// code point is also a forbidden domain code point.
struct HostCodePoints {
    std::array<std::uint8_t, 256> table{};
    static constexpr std::uint8_t forbidden_host = 1;
    static constexpr std::uint8_t forbidden_domain = 2;
    constexpr HostCodePoints() {
        for (unsigned char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 18)) {
            table[c] = forbidden_host | forbidden_domain;
        }
        for (int c = 0; c < 0x20; ++c)
            table[c] |= forbidden_domain;
        table['%'] |= forbidden_domain;
        table[0x7F] |= forbidden_domain;
    }
};
constexpr HostCodePoints host_code_points;

// An IPv4 number: the value, and whether a validation error was met (a radix prefix).
struct Ipv4Number {
    std::uint64_t value;
    bool validation_error;
};

// https://url.spec.whatwg.org/#ipv4-number-parser. Values saturate above 2^32: anything that large
// fails the IPv4 parser anyway.
std::optional<Ipv4Number> ipv4_number_parser(std::string_view input) {
    if (input.empty()) return std::nullopt;
    bool validation_error = false;
    int radix = 10;
    // A "0x" or "0X" prefix selects hex and a leading "0" octal, both flagged; "0" alone has size
    // 1 and stays decimal with no error.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        validation_error = true;
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        validation_error = true;
        input.remove_prefix(1);
        radix = 8;
    }
    if (input.empty()) return Ipv4Number{0, true};
    std::uint64_t value = 0;
    // Clamping at 2^40 stops overflow on long digit strings; ipv4_parser rejects any part at or
    // above 2^32, so the exact excess never matters.
    constexpr std::uint64_t saturated = std::uint64_t{1} << 40;
    for (char c : input) {
        int digit;
        if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = hex_value(c);
        } else if (radix == 10 && is_ascii_digit(c)) {
            digit = c - '0';
        } else if (radix == 8 && c >= '0' && c <= '7') {
            digit = c - '0';
        } else {
            return std::nullopt;
        }
        value = std::min(saturated, value * static_cast<std::uint64_t>(radix) + digit);
    }
    return Ipv4Number{value, validation_error};
}

} // namespace

bool is_forbidden_host_code_point(unsigned char c) {
    return (host_code_points.table[c] & HostCodePoints::forbidden_host) != 0;
}

bool is_forbidden_domain_code_point(unsigned char c) {
    return (host_code_points.table[c] & HostCodePoints::forbidden_domain) != 0;
}

std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain,
                                                       BeStrict be_strict) {
    // With beStrict false, a domain of ASCII code points is only ASCII-lower-cased: UTS #46 is
    // not run on it, so labels starting with "xn--" pass unchecked (the Web Platform Tests'
    // toascii.json: "xn--a" stays "xn--a", while "xn--a.\u00DF" fails). It is the common case,
    // and it needs no ICU call.
    if (be_strict == BeStrict::No && std::none_of(domain.begin(), domain.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        })) {
        std::string result(domain);
        for (char& c : result)
            c = ascii_lower(c);
        return result;
    }
    // Non-ASCII or strict input goes to UTS #46; when apply_uts46_updates returns true, the text
    // it left in updated replaces the domain, so updated must outlive the to_ascii call.
    std::string updated;
    if (idna::apply_uts46_updates(domain, updated)) domain = updated;
    std::optional<std::string> result = idna::to_ascii(domain);
    // An empty result fails like a refused conversion, so a caller never receives an empty ASCII
    // domain.
    if (!result || result->empty()) {
        detail::validation_error("domain-to-ASCII");
        return std::unexpected(ParseError::IdnaError);
    }
    return std::move(*result);
}

// Falls back to the input itself when the idna layer answers nullopt, so this never fails.
std::string domain_to_unicode(std::string_view domain) {
    std::optional<std::string> result = idna::to_unicode(domain);
    return result ? std::move(*result) : std::string(domain);
}

bool ends_in_a_number(std::string_view input) {
    // The last item of splitting on '.', ignoring one trailing empty item.
    if (!input.empty() && input.back() == '.') {
        input.remove_suffix(1);
        if (input.empty()) return false; // the input was "."; its only part is empty
    }
    // With no dot the whole input is the last part; "1.2.3." and "1.2.3" both end in "3".
    const std::size_t dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    // Plain decimal digits count at once, whatever their size; otherwise a hex or octal form such
    // as "0x1f" counts when ipv4_number_parser accepts it, and "com" does not.
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
    return ipv4_number_parser(last).has_value();
}

// Splits on '.', parses each part, then packs them: every part but the last is one byte from the
// top, and the last fills the remaining low bytes. E.g. "127.1" gives 127<<24 plus 1, which is
// 0x7F000001.
std::expected<Ipv4Address, ParseError> ipv4_parser(std::string_view input) {
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    if (!input.empty() && input.back() == '.') {
        detail::validation_error("IPv4-empty-part");
        input.remove_suffix(1);
        // "1." has parts "1" and ""; only the empty last part is removed. A lone "." has the
        // parts "" and "", and the remaining "" fails below.
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        const std::string_view part = input.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Checked before parsing a fifth part, so "1.2.3.4.5" fails as too many parts.
        if (count == 4) {
            detail::validation_error("IPv4-too-many-parts");
            return std::unexpected(ParseError::InvalidIpv4Address);
        }
        const std::optional<Ipv4Number> number = ipv4_number_parser(part);
        if (!number) {
            detail::validation_error("IPv4-non-numeric-part");
            return std::unexpected(ParseError::InvalidIpv4Address);
        }
        if (number->validation_error) detail::validation_error("IPv4-non-decimal-part");
        numbers[count++] = number->value;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (numbers[i] > 255) {
            detail::validation_error("IPv4-out-of-range-part");
            // A part above 255 is fatal only when it is not the last; the last may span several
            // bytes.
            if (i + 1 < count) return std::unexpected(ParseError::InvalidIpv4Address);
        }
    }
    // count is at least 1, as the loop stores a part before it can break. The last part must fit
    // the bytes left: below 2^8 with four parts, below 2^32 with one.
    const std::uint64_t last = numbers[count - 1];
    if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
        return std::unexpected(ParseError::InvalidIpv4Address);
    }
    std::uint64_t ipv4 = last;
    for (std::size_t i = 0; i + 1 < count; ++i)
        ipv4 += numbers[i] << (8 * (3 - i));
    return static_cast<Ipv4Address>(ipv4);
}

// Reads up to eight 16-bit hex pieces; compress records the piece index where "::" stood, and the
// pieces parsed after it are moved to the end once the input is consumed.
std::expected<Ipv6Address, ParseError> ipv6_parser(std::string_view input) {
    Ipv6Address address{};
    int piece_index = 0;
    int compress = -1;
    std::size_t pointer = 0;
    const auto c = [&](std::size_t at) -> int {
        return at < input.size() ? static_cast<unsigned char>(input[at]) : -1;
    };
    const auto fail = [](const char* name) {
        detail::validation_error(name);
        return std::unexpected(ParseError::InvalidIpv6Address);
    };
    // A leading ':' must begin "::"; piece_index advances past one empty piece, so compress
    // becomes 1.
    if (c(pointer) == ':') {
        if (c(pointer + 1) != ':') return fail("IPv6-invalid-compression");
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    while (c(pointer) != -1) {
        if (piece_index == 8) return fail("IPv6-too-many-pieces");
        if (c(pointer) == ':') {
            if (compress != -1) return fail("IPv6-multiple-compression");
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        // At most four hex digits form a piece; a fifth digit, as in "12345", falls to the
        // code-point checks below and fails.
        while (length < 4 && c(pointer) != -1 &&
               is_ascii_hex_digit(static_cast<char>(c(pointer)))) {
            value = value * 0x10 + static_cast<unsigned>(hex_value(static_cast<char>(c(pointer))));
            ++pointer;
            ++length;
        }
        // A '.' after the digits starts an embedded IPv4 address: the pointer is rewound over the
        // digits just read so they are reparsed as decimal.
        if (c(pointer) == '.') {
            if (length == 0) return fail("IPv4-in-IPv6-invalid-code-point");
            pointer -= static_cast<std::size_t>(length);
            // The IPv4 tail fills two pieces, so it must start no later than piece 6.
            if (piece_index > 6) return fail("IPv4-in-IPv6-too-many-pieces");
            int numbers_seen = 0;
            while (c(pointer) != -1) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (c(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return fail("IPv4-in-IPv6-invalid-code-point");
                    }
                }
                if (c(pointer) == -1 || !is_ascii_digit(static_cast<char>(c(pointer)))) {
                    return fail("IPv4-in-IPv6-invalid-code-point");
                }
                while (c(pointer) != -1 && is_ascii_digit(static_cast<char>(c(pointer)))) {
                    const int number = c(pointer) - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        return fail("IPv4-in-IPv6-invalid-code-point");
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255) return fail("IPv4-in-IPv6-out-of-range-part");
                    ++pointer;
                }
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return fail("IPv4-in-IPv6-too-few-parts");
            break;
        } else if (c(pointer) == ':') {
            ++pointer;
            if (c(pointer) == -1) return fail("IPv6-invalid-code-point");
        } else if (c(pointer) != -1) {
            return fail("IPv6-invalid-code-point");
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // Moves the pieces written after compress to the end. E.g. "1::2": compress is 2 and
    // address[2] holds 2, so swaps is 1 and address[7] takes it, giving 1:0:0:0:0:0:0:2.
    if (compress != -1) {
        int swaps = piece_index - compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return fail("IPv6-too-few-pieces");
    }
    return address;
}

// Rejects any forbidden host code point first, so nothing is appended on failure; otherwise
// appends the input with C0 controls percent-encoded.
std::expected<void, ParseError> opaque_host_parser(std::string_view input, std::string& output) {
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
            detail::validation_error("host-invalid-code-point");
            return std::unexpected(ParseError::InvalidDomainCharacter);
        }
    }
    utf8_percent_encode(output, input, PercentEncodeSet::C0Control);
    return {};
}

void ipv4_serializer(Ipv4Address address, std::string& output) {
    char text[16];
    char* p = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned n = (address >> shift) & 0xFF;
        if (n >= 100) *p++ = static_cast<char>('0' + n / 100);
        if (n >= 10) *p++ = static_cast<char>('0' + n / 10 % 10);
        *p++ = static_cast<char>('0' + n % 10);
        if (shift != 0) *p++ = '.';
    }
    output.append(text, static_cast<std::size_t>(p - text));
}

void ipv6_serializer(const Ipv6Address& address, std::string& output) {
    // The first longest run of two or more zero pieces is compressed.
    int compress = -1;
    // best starts at 1 so that a single zero piece is never compressed.
    int best = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0)
            ++j;
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j;
    }
    static constexpr char hex[] = "0123456789abcdef";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        // At i == 0 the separator "::" is written whole; elsewhere the previous piece already
        // wrote one ':'. ignore0 then skips the rest of the zero run, so [1,0,0,0,0,0,0,2] gives
        // "1::2".
        if (compress == i) {
            output.append(i == 0 ? "::" : ":");
            ignore0 = true;
            continue;
        }
        const unsigned piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            if (digit != 0 || started || shift == 0) {
                output.push_back(hex[digit]);
                started = true;
            }
        }
        if (i != 7) output.push_back(':');
    }
}

std::expected<void, ParseError> host_parser(std::string_view input, IsOpaque is_opaque,
                                            std::string& output) {
    // Bracketed input is always parsed as IPv6, even for opaque hosts; a '[' without a closing ']'
    // fails.
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) {
            detail::validation_error("IPv6-unclosed");
            return std::unexpected(ParseError::InvalidIpv6Address);
        }
        auto address = ipv6_parser(input.substr(1, input.size() - 2));
        if (!address) return std::unexpected(address.error());
        output.push_back('[');
        ipv6_serializer(*address, output);
        output.push_back(']');
        return {};
    }
    if (is_opaque == IsOpaque::Yes) return opaque_host_parser(input, output);

    // domain: the UTF-8 decoding (without BOM) of the percent-decoding of the input. Invalid UTF-8
    // reaches UTS #46 as it is, which reads it as U+FFFD, a disallowed code point: a failure
    // either way.
    std::string decoded;
    std::string_view domain = input;
    if (input.find('%') != std::string_view::npos) {
        decoded = percent_decode(input);
        domain = decoded;
    }
    // asciiDomain is written straight to the output, then checked there.
    const std::size_t start = output.size();
    if (std::none_of(domain.begin(), domain.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // domain to ASCII of an ASCII domain with beStrict false: ASCII lower-casing (see there).
        output.resize(start + domain.size());
        std::transform(domain.begin(), domain.end(),
                       output.begin() + static_cast<std::ptrdiff_t>(start), ascii_lower);
    } else {
        auto ascii_domain = domain_to_ascii(domain, BeStrict::No);
        if (!ascii_domain) return std::unexpected(ascii_domain.error());
        output.append(*ascii_domain);
    }
    // Only the bytes this call appended are checked, since output may already hold the caller's
    // earlier text; on failure it is cut back to start, leaving it as it was.
    const std::string_view ascii_domain = std::string_view(output).substr(start);
    for (char c : ascii_domain) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            detail::validation_error("domain-invalid-code-point");
            output.resize(start);
            return std::unexpected(ParseError::InvalidDomainCharacter);
        }
    }
    if (ends_in_a_number(ascii_domain)) {
        auto address = ipv4_parser(ascii_domain);
        output.resize(start);
        if (!address) return std::unexpected(address.error());
        ipv4_serializer(*address, output);
    }
    return {};
}

} // namespace frond::url
