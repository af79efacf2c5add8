#include "url/url_pattern_canonicalize.h"

#include "url/url.h"

#include <algorithm>
#include <array>

namespace frond::url::pattern {
namespace {

std::unexpected<PatternError> invalid() {
    return std::unexpected(PatternError::InvalidPattern);
}

// The dummy URL of URL Pattern ("https://dummy.invalid/"), a special URL whose setters run the
// basic URL parser with the state override each component needs.
Url create_a_dummy_url(std::string_view href = "https://dummy.invalid/") {
    auto url = parse(href);
    // The literals passed here always parse.
    return *url;
}

// The setters leave the URL as it was when the value does not parse, so a failure shows as two
// different dummy URLs keeping their two different values; a success gives both the same value.
template <class Set, class Get>
Canonical set_on_two_dummies(std::string_view href_a, std::string_view href_b, Set set, Get get) {
    Url a = create_a_dummy_url(href_a);
    Url b = create_a_dummy_url(href_b);
    set(a);
    set(b);
    std::string result_a(get(a));
    if (result_a != get(b)) return invalid();
    return result_a;
}

} // namespace

bool is_a_special_scheme(std::string_view scheme) {
    return std::ranges::find(special_scheme_list, scheme) != std::end(special_scheme_list);
}

std::optional<std::string_view> default_port(std::string_view scheme) {
    struct Entry {
        std::string_view scheme, port;
    };
    static constexpr std::array<Entry, 5> table{
        {{"ftp", "21"}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}}};
    for (const Entry& e : table) {
        if (e.scheme == scheme) return e.port;
    }
    return std::nullopt;
}

Canonical canonicalize_a_protocol(std::string_view value) {
    if (value.empty()) return std::string();
    std::string input(value);
    input += "://dummy.invalid/";
    auto parse_result = parse(input);
    if (!parse_result) return invalid();
    return std::string(parse_result->scheme());
}

Canonical canonicalize_a_username(std::string_view value) {
    if (value.empty()) return std::string();
    Url dummy_url = create_a_dummy_url();
    dummy_url.set_username(value);
    return std::string(dummy_url.username());
}

Canonical canonicalize_a_password(std::string_view value) {
    if (value.empty()) return std::string();
    Url dummy_url = create_a_dummy_url();
    dummy_url.set_password(value);
    return std::string(dummy_url.password());
}

Canonical canonicalize_a_hostname(std::string_view value) {
    if (value.empty()) return std::string();
    return set_on_two_dummies(
        "https://a.dummy.invalid/", "https://b.dummy.invalid/",
        [&](Url& url) { url.set_hostname(value); }, [](const Url& url) { return url.hostname(); });
}

Canonical canonicalize_an_ipv6_hostname(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (char c : value) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':') return invalid();
        result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return result;
}

Canonical canonicalize_a_port(std::string_view value,
                              std::optional<std::string_view> protocol_value) {
    if (value.empty()) return std::string();
    // The dummy URL carries the protocol so that its default port reads as no port. A scheme that
    // cannot carry a port in a parsed URL ("file") has no default port either: a non-special dummy
    // gives the same answer.
    std::string scheme = "dummy";
    if (protocol_value && !protocol_value->empty() && *protocol_value != "file") {
        if (auto probe = parse(std::string(*protocol_value) + "://dummy.invalid/")) {
            if (probe->scheme() == *protocol_value) scheme = *protocol_value;
        }
    }
    return set_on_two_dummies(
        scheme + "://dummy.invalid:1/", scheme + "://dummy.invalid:2/",
        [&](Url& url) { url.set_port(value); }, [](const Url& url) { return url.port(); });
}

Canonical canonicalize_a_port_without_protocol(std::string_view value) {
    return canonicalize_a_port(value, std::nullopt);
}

Canonical canonicalize_a_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    const bool leading_slash = value.front() == '/';
    std::string modified_value = leading_slash ? "" : "/-";
    modified_value += value;
    Url dummy_url = create_a_dummy_url();
    dummy_url.set_pathname(modified_value);
    std::string result(dummy_url.pathname());
    if (!leading_slash) result.erase(0, std::min<std::size_t>(2, result.size()));
    return result;
}

// The URL API has no setter for an opaque path, so the value is parsed as the opaque path of a
// whole URL: "dummy:x" + value + "x". The outer 'x's keep the parser from taking a leading '/' as a
// hierarchical path and from stripping trailing spaces; the path ends at '?' or '#' just as the
// opaque path state does under a state override.
Canonical canonicalize_an_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    std::string input = "dummy:x";
    input += value;
    input += 'x';
    auto parse_result = parse(input);
    if (!parse_result) return invalid();
    std::string result(parse_result->pathname());
    if (result.empty() || result.front() != 'x') return invalid();
    result.erase(0, 1);
    const bool cut = value.find_first_of("?#") != std::string_view::npos;
    if (!cut) {
        if (result.empty() || result.back() != 'x') return invalid();
        result.pop_back();
    }
    return result;
}

Canonical canonicalize_a_search(std::string_view value) {
    if (value.empty()) return std::string();
    Url dummy_url = create_a_dummy_url();
    // The setter drops one leading '?'; keep the value's own.
    std::string input = value.front() == '?' ? "?" : "";
    input += value;
    dummy_url.set_search(input);
    std::string_view search = dummy_url.search();
    if (!search.empty()) search.remove_prefix(1);
    return std::string(search);
}

Canonical canonicalize_a_hash(std::string_view value) {
    if (value.empty()) return std::string();
    Url dummy_url = create_a_dummy_url();
    std::string input = value.front() == '#' ? "#" : "";
    input += value;
    dummy_url.set_hash(input);
    std::string_view hash = dummy_url.hash();
    if (!hash.empty()) hash.remove_prefix(1);
    return std::string(hash);
}

} // namespace frond::url::pattern
