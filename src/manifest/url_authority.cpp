#include "manifest/url_authority.h"

#include <array>

namespace frond::acl {

namespace {

struct SpecialScheme {
    std::string_view name;
    std::int32_t default_port; // no_port for file, whose hosts the parser rewrites
};

// https://url.spec.whatwg.org/#special-scheme
constexpr std::array<SpecialScheme, 6> special_schemes{
    {{"ftp", 21}, {"file", no_port}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

constexpr bool is_lower_alpha(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f');
}

constexpr bool is_scheme_char(char c) {
    return is_lower_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}

constexpr bool is_plain_host_char(char c) {
    return is_lower_alpha(c) || is_digit(c) || c == '-' || c == '.';
}

// The host parser's "ends in a number" check: such a host is read as an IPv4 address.
// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view host) {
    // One trailing dot is ignored, so "a.1." ends in "1". With two trailing dots, "a.1.." leaves
    // an empty last label, and the answer is false.
    if (host.ends_with('.')) host.remove_suffix(1);
    const auto dot = host.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
    if (last.empty()) return false;
    bool all_digits = true;
    for (char c : last)
        all_digits = all_digits && is_digit(c);
    if (all_digits) return true;
    // For example, "example.0x1f" ends in a number and "example.0xg" does not. A bare "0x" also
    // counts, because the loop finds no character to reject.
    if (!last.starts_with("0x")) return false;
    for (char c : last.substr(2))
        if (!is_hex_digit(c)) return false;
    return true;
}

bool has_punycode_label(std::string_view host) {
    // After a trailing dot, start can reach host.size(), which gives an empty final label. The
    // loop stops once no dot remains.
    for (std::size_t start = 0; start <= host.size();) {
        const auto dot = host.find('.', start);
        const auto label =
            host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        if (label.starts_with("xn--")) return true;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return false;
}

} // namespace

std::optional<PlainAuthority> read_plain_authority(std::string_view text) {
    // Scheme.
    std::size_t i = 0;
    if (text.empty() || !is_lower_alpha(text[0])) return std::nullopt;
    while (i < text.size() && is_scheme_char(text[i]))
        ++i;
    const std::string_view scheme = text.substr(0, i);
    if (!text.substr(i).starts_with("://")) return std::nullopt;
    i += 3;

    const SpecialScheme* special = nullptr;
    for (const SpecialScheme& s : special_schemes)
        if (s.name == scheme) special = &s;
    if (special && special->name == "file") return std::nullopt;

    // Special schemes skip any further slashes; leave those texts to the parser.
    if (i < text.size() && (text[i] == '/' || text[i] == '\\')) return std::nullopt;

    const auto is_authority_end = [special](char c) {
        return c == '/' || c == '?' || c == '#' || (special && c == '\\');
    };

    // Host.
    const std::size_t host_start = i;
    while (i < text.size() && is_plain_host_char(text[i]))
        ++i;
    const std::string_view host = text.substr(host_start, i - host_start);
    if (host.empty()) return std::nullopt;
    // For special schemes, the host parser would rewrite such hosts as IPv4 addresses or through
    // IDNA, so these texts are left to the parser.
    if (special && (ends_in_a_number(host) || has_punycode_label(host))) return std::nullopt;

    // Port.
    std::int32_t port = special ? special->default_port : no_port;
    if (i < text.size() && text[i] == ':') {
        ++i;
        const std::size_t port_start = i;
        std::int32_t value = 0;
        while (i < text.size() && is_digit(text[i])) {
            value = value * 10 + (text[i] - '0');
            // The check runs after each digit, so value stays at most 655359 and cannot overflow.
            // For example, ":65536" fails at its fifth digit, while ":080" gives 80.
            if (value > 65535) return std::nullopt;
            ++i;
        }
        if (i > port_start) port = value;
    }
    // Any other character after the host or port, such as '@' before credentials or an upper-case
    // letter, means the text is not in plain form.
    if (i < text.size() && !is_authority_end(text[i])) return std::nullopt;
    return PlainAuthority{scheme, host, port};
}

} // namespace frond::acl
