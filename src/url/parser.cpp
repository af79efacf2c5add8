// The basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser).
//
// The input is UTF-8. Each byte is read as the standard reads a code point: bytes of a non-ASCII
// code point are never delimiters and are percent-encoded one by one, which is what UTF-8
// percent-encoding the code point gives. Input that is not valid UTF-8 is first made valid by
// replacing each maximal invalid subsequence with U+FFFD, as converting it to a scalar value string
// would.
#include "url/host.h"
#include "url/percent_encoding.h"
#include "url/url_record.h"
#include "url/utf8.h"

#include <algorithm>
#include <cstring>

namespace frond::url::detail {

// Runs the WHATWG basic URL parser as a state machine and writes the result into a UrlRecord. It
// reads the input one byte at a time, or in whole runs of ordinary bytes. Before parsing, the
// input is trimmed of surrounding C0 control or space (only without a state override), stripped of
// ASCII tab and newline, and repaired to valid UTF-8, each in a thread-local scratch string. The
// record keeps a non-opaque path as one string in which each segment is preceded by '/', so
// path_size, first_path_segment and shorten_path work by counting and searching for '/'. With a
// state override the parser edits an existing record in place and returns once the setter's
// component is done; otherwise it starts at SchemeStart and may copy components from the base URL.
// One table gives the six special schemes and their default ports.
std::atomic<ValidationErrorHook> validation_error_hook{nullptr};

namespace {

// Value that at() returns for any position outside the input; it cannot collide with a byte
// because bytes are read as unsigned char (0 to 255).
constexpr int eof = -1;

constexpr bool is_ascii_alpha(int c) {
    // OR-ing with 0x20 folds uppercase onto lowercase: 'A' (0x41) becomes 0x61 'a'. eof stays -1
    // and fails both bounds, and '[' (0x5B) becomes '{' (0x7B), which is outside the range.
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
constexpr bool is_ascii_digit(int c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_alphanumeric(int c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
constexpr char ascii_lower(int c) {
    // Only 'A' to 'Z' change; every other value, including non-ASCII bytes, passes through
    // unchanged.
    return static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view s) {
    // Accepts both "C:" and "C|"; only the first form counts as normalized below.
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view s) {
    // Two leading bytes that form a drive letter are not enough: "C:/x" and "C:" qualify, but
    // "C:x" does not, because the third byte must end the segment.
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Only a is lowered, so lower must already be all lowercase. For example, "%2E" matches "%2e", but
// a pattern holding 'E' would never match.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != lower[i]) return false;
    }
    return true;
}
// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_path_segment(std::string_view s) {
    return s == "." || equals_ignoring_ascii_case(s, "%2e");
}
// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_path_segment(std::string_view s) {
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
           equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

constexpr bool is_c0_control_or_space(unsigned char c) {
    // Covers the C0 controls 0x00 to 0x1F and space 0x20 in one comparison; bytes of 0x80 and
    // above are excluded because the argument is unsigned.
    return c <= 0x20;
}
constexpr bool is_tab_or_newline(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}
constexpr bool is_path_delimiter(char c) {
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Replaces invalid UTF-8 with U+FFFD (one per maximal subpart), leaving valid input untouched.
bool make_valid_utf8(std::string_view input, std::string& output) {
    // Returns true only when output was written; callers must read output only in that case and
    // otherwise keep the original view.
    if (is_valid_utf8(input)) return false;
    output = utf8_lossy(input);
    return true;
}

// One row per special scheme; port is the default port, and -1 means the scheme has none (file).
struct SchemeEntry {
    std::string_view name;
    SchemeType type;
    std::int32_t port;
};
constexpr SchemeEntry special_schemes[] = {
    {"ftp", SchemeType::Ftp, 21},   {"file", SchemeType::File, -1},
    {"http", SchemeType::Http, 80}, {"https", SchemeType::Https, 443},
    {"ws", SchemeType::Ws, 80},     {"wss", SchemeType::Wss, 443},
};

} // namespace

// Exact, case-sensitive match, so callers pass the already lowercased scheme buffer; any other
// name, including the empty one, is NotSpecial.
SchemeType scheme_type(std::string_view scheme) {
    for (const SchemeEntry& entry : special_schemes) {
        if (entry.name == scheme) return entry.type;
    }
    return SchemeType::NotSpecial;
}

// Yields -1 for File and NotSpecial, which equals the record's "no port" value, so comparing a
// parsed port against it never clears a real port for those types.
std::int32_t default_port(SchemeType type) {
    for (const SchemeEntry& entry : special_schemes) {
        if (entry.type == type) return entry.port;
    }
    return -1;
}

std::size_t UrlRecord::path_size() const {
    // Segment count equals the number of '/': "/a/b" gives 2, "/" gives 1 (one empty segment) and
    // "" gives 0.
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Skips the leading '/' and stops at the next one, so "/C:/x" gives "C:" and "/a" gives "a"; an
// empty path gives an empty view.
std::string_view UrlRecord::first_path_segment() const {
    if (path.empty()) return {};
    const std::string_view rest = std::string_view(path).substr(1);
    return rest.substr(0, rest.find('/'));
}

void UrlRecord::shorten_path() {
    // A path « C: » of a file URL keeps its drive letter.
    if (type == SchemeType::File && path_size() == 1 &&
        is_normalized_windows_drive_letter(first_path_segment())) {
        return;
    }
    // Drops the last segment with its '/': "/a/b" becomes "/a" and "/a" becomes "". An empty path
    // has no '/' and stays as it is.
    const std::size_t last = path.rfind('/');
    if (last != std::string::npos) path.resize(last);
}

void UrlRecord::clear() {
    // Puts the record back to its empty state; port -1 and the has_* flags set to false mean the
    // port, host, query and fragment are absent, not empty.
    scheme.clear();
    type = SchemeType::NotSpecial;
    username.clear();
    password.clear();
    has_host = false;
    host.clear();
    port = -1;
    opaque_path = false;
    path.clear();
    has_query = false;
    query.clear();
    has_fragment = false;
    fragment.clear();
}

// Returns an empty expected on success and a ParseError on failure. Several setter rejections
// return success without touching url. On failure, url may already hold partly written components.
std::expected<void, ParseError> basic_url_parser(std::string_view input, const Url* base,
                                                 UrlRecord& url,
                                                 std::optional<State> state_override) {
    // input may be repointed at cleaned or valid, so these must live for the whole parse; being
    // thread_local, they keep their allocations between calls on one thread, and each call
    // overwrites them.
    thread_local std::string cleaned;
    thread_local std::string valid;
    thread_local std::string buffer;
    thread_local std::string host; // a parsed host, stored into url only on success

    // Inputs of UINT32_MAX bytes or more are rejected up front with Overflow.
    if (input.size() >= UINT32_MAX) return std::unexpected(ParseError::Overflow);

    // 1. Without a URL to modify, strip leading and trailing C0 control or space.
    if (!state_override) {
        std::size_t first = 0, last = input.size();
        while (first < last && is_c0_control_or_space(static_cast<unsigned char>(input[first]))) {
            ++first;
        }
        while (last > first &&
               is_c0_control_or_space(static_cast<unsigned char>(input[last - 1]))) {
            --last;
        }
        if (first != 0 || last != input.size()) {
            validation_error("invalid-URL-unit");
            input = input.substr(first, last - first);
        }
    }
    // 2. Remove all ASCII tab or newline.
    if (std::any_of(input.begin(), input.end(), is_tab_or_newline)) {
        validation_error("invalid-URL-unit");
        cleaned.clear();
        for (char c : input) {
            if (!is_tab_or_newline(c)) cleaned.push_back(c);
        }
        input = cleaned;
    }
    if (make_valid_utf8(input, valid)) input = valid;

    // 3. to 6.
    State state = state_override.value_or(State::SchemeStart);
    buffer.clear();
    // True once an '@' has been seen in the authority; a later '@' makes the earlier one part of
    // the userinfo.
    bool at_sign_seen = false;
    // True between '[' and ']' of an IPv6 literal, so that its ':' does not start a port.
    bool inside_brackets = false;
    // True after the first ':' of the userinfo; every byte after that goes to the password, across
    // later '@' signs too.
    bool password_token_seen = false;
    // Signed, because states rewind it to -1 or one before a run, and the loop's ++pointer then
    // lands on the byte to re-read.
    std::ptrdiff_t pointer = 0;
    const auto size = static_cast<std::ptrdiff_t>(input.size());

    // Any index outside [0, size), including -1, reads as eof.
    const auto at = [&](std::ptrdiff_t i) -> int {
        return i >= 0 && i < size ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)])
                                  : eof;
    };
    // The code points after the current one.
    const auto remaining = [&]() -> std::string_view {
        // Empty once the pointer is on the last byte or past it, so starts_with checks on it fail
        // there.
        return pointer + 1 <= size ? input.substr(static_cast<std::size_t>(pointer + 1))
                                   : std::string_view();
    };
    // Unlike remaining(), includes the current byte.
    const auto from_pointer = [&]() -> std::string_view {
        return pointer <= size ? input.substr(static_cast<std::size_t>(pointer))
                               : std::string_view();
    };
    const auto copy_base_authority = [&] {
        url.username.assign(base->username());
        url.password.assign(base->password());
        url.has_host = base->has_host();
        url.host.assign(base->hostname());
        // A base without a port yields -1.
        url.port = base->port_number() ? *base->port_number() : -1;
    };
    const auto copy_base_query = [&] {
        const auto query = UrlAccess::query(*base);
        url.has_query = query.has_value();
        url.query.assign(query.value_or(std::string_view()));
    };
    const auto start_query = [&] {
        url.has_query = true;
        url.query.clear();
    };
    const auto start_fragment = [&] {
        url.has_fragment = true;
        url.fragment.clear();
    };

    // 7. Keep running the state machine.
    for (;; ++pointer) {
        const int c = at(pointer);
        switch (state) {
        case State::SchemeStart:
            if (is_ascii_alpha(c)) {
                buffer.push_back(ascii_lower(c));
                state = State::Scheme;
            } else if (!state_override) {
                state = State::NoScheme;
                // The byte is not consumed; NoScheme sees it again after the increment.
                --pointer;
            } else {
                return std::unexpected(ParseError::RelativeUrlWithoutBase);
            }
            break;

        case State::Scheme:
            if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
                buffer.push_back(ascii_lower(c));
            } else if (c == ':') {
                const SchemeType buffer_type = scheme_type(buffer);
                if (state_override) {
                    // A setter may not move a URL between special and non-special schemes, nor
                    // make a URL with credentials, a port or an empty host a file URL.
                    if (url.is_special() != (buffer_type != SchemeType::NotSpecial)) return {};
                    if ((url.includes_credentials() || url.port != -1) &&
                        buffer_type == SchemeType::File) {
                        return {};
                    }
                    if (url.type == SchemeType::File && url.has_host && url.host.empty()) return {};
                }
                url.scheme = buffer;
                url.type = buffer_type;
                if (state_override) {
                    if (url.port == default_port(url.type)) url.port = -1;
                    return {};
                }
                buffer.clear();
                if (url.type == SchemeType::File) {
                    // For example, "file:/x" is reported but still parsed, in File state.
                    if (!remaining().starts_with("//"))
                        validation_error("special-scheme-missing-following-solidus");
                    state = State::File;
                } else if (url.is_special() && base != nullptr && base->scheme() == url.scheme) {
                    state = State::SpecialRelativeOrAuthority;
                } else if (url.is_special()) {
                    state = State::SpecialAuthoritySlashes;
                } else if (remaining().starts_with('/')) {
                    state = State::PathOrAuthority;
                    ++pointer;
                } else {
                    // A non-special scheme not followed by '/', such as "mailto:x", gets an opaque
                    // path.
                    url.opaque_path = true;
                    url.path.clear();
                    state = State::OpaquePath;
                }
            } else if (!state_override) {
                buffer.clear();
                state = State::NoScheme;
                // No scheme was found, so the whole input is re-read from its first byte (the
                // increment makes the pointer 0). For example, "ab/c" restarts as a relative
                // reference.
                pointer = -1;
            } else {
                return std::unexpected(ParseError::RelativeUrlWithoutBase);
            }
            break;

        case State::NoScheme:
            if (base == nullptr) {
                validation_error("missing-scheme-non-relative-URL");
                return std::unexpected(ParseError::RelativeUrlWithoutBase);
            }
            // A base with an opaque path can only resolve a fragment-only reference such as "#x".
            if (base->has_opaque_path() && c != '#') {
                validation_error("missing-scheme-non-relative-URL");
                return std::unexpected(ParseError::RelativeUrlWithCannotBeABaseBase);
            }
            if (base->has_opaque_path() && c == '#') {
                url.scheme.assign(base->scheme());
                url.type = UrlAccess::type(*base);
                // The reference keeps the base's opaque path and query and replaces only the
                // fragment.
                url.opaque_path = true;
                url.path.assign(base->pathname());
                copy_base_query();
                start_fragment();
                state = State::Fragment;
            } else if (UrlAccess::type(*base) != SchemeType::File) {
                state = State::Relative;
                --pointer;
            } else {
                state = State::File;
                --pointer;
            }
            break;

        case State::SpecialRelativeOrAuthority:
            // Both slashes of "//" are consumed: one here through ++pointer and one through the
            // loop increment.
            if (c == '/' && remaining().starts_with('/')) {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++pointer;
            } else {
                validation_error("special-scheme-missing-following-solidus");
                state = State::Relative;
                --pointer;
            }
            break;

        case State::PathOrAuthority:
            if (c == '/') {
                state = State::Authority;
            } else {
                state = State::Path;
                --pointer;
            }
            break;

        case State::Relative:
            // From here on the scheme is the base's, so is_special() reflects the base's scheme
            // type.
            url.scheme.assign(base->scheme());
            url.type = UrlAccess::type(*base);
            if (c == '/') {
                state = State::RelativeSlash;
            } else if (url.is_special() && c == '\\') {
                validation_error("invalid-reverse-solidus");
                state = State::RelativeSlash;
            } else {
                copy_base_authority();
                url.path.assign(base->pathname());
                copy_base_query();
                // At eof, url stays an exact copy of the base's components apart from the
                // fragment.
                if (c == '?') {
                    start_query();
                    state = State::Query;
                } else if (c == '#') {
                    start_fragment();
                    state = State::Fragment;
                } else if (c != eof) {
                    // A path reference drops the base query and the base's last segment: base path
                    // "/a/b" with input "c" becomes "/a", and Path then appends "/c".
                    url.has_query = false;
                    url.query.clear();
                    url.shorten_path();
                    state = State::Path;
                    --pointer;
                }
            }
            break;

        case State::RelativeSlash:
            // For special URLs, "\\" counts as '/', so "\\\\h" and "//h" both reach the authority.
            if (url.is_special() && (c == '/' || c == '\\')) {
                if (c == '\\') validation_error("invalid-reverse-solidus");
                state = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state = State::Authority;
            } else {
                // For a path such as "/x", the base authority is kept and the path starts fresh.
                copy_base_authority();
                state = State::Path;
                --pointer;
            }
            break;

        case State::SpecialAuthoritySlashes:
            if (c == '/' && remaining().starts_with('/')) {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++pointer;
            } else {
                validation_error("special-scheme-missing-following-solidus");
                state = State::SpecialAuthorityIgnoreSlashes;
                // The byte is not a slash of "//"; it is re-read so that IgnoreSlashes can skip
                // any slashes or hand over to Authority.
                --pointer;
            }
            break;

        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state = State::Authority;
                --pointer;
            } else {
                validation_error("special-scheme-missing-following-solidus");
            }
            break;

        case State::Authority:
            if (c == '@') {
                validation_error("invalid-credentials");
                // A second '@' turns the earlier one into data. "a@b@h" gives username "a" and
                // then, at the second '@', appends "%40b", so the username is "a%40b".
                if (at_sign_seen) buffer.insert(0, "%40");
                at_sign_seen = true;
                for (char code_point : buffer) {
                    // Only the first ':' splits username from password; later ones are
                    // percent-encoded into the password.
                    if (code_point == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    std::string& target = password_token_seen ? url.password : url.username;
                    if (in_percent_encode_set(static_cast<unsigned char>(code_point),
                                              PercentEncodeSet::Userinfo)) {
                        percent_encode_byte(target, static_cast<unsigned char>(code_point));
                    } else {
                        target.push_back(code_point);
                    }
                }
                buffer.clear();
            } else if (c == eof || c == '/' || c == '?' || c == '#' ||
                       (url.is_special() && c == '\\')) {
                if (at_sign_seen && buffer.empty()) {
                    validation_error("host-missing");
                    return std::unexpected(ParseError::EmptyHost);
                }
                pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                buffer.clear();
                state = State::Host;
            } else {
                buffer.push_back(static_cast<char>(c));
            }
            break;

        case State::Host:
        case State::Hostname:
            // A setter on a file URL parses the host with file rules.
            if (state_override && url.type == SchemeType::File) {
                --pointer;
                state = State::FileHost;
            } else if (c == ':' && !inside_brackets) {
                if (buffer.empty()) {
                    validation_error("host-missing");
                    return std::unexpected(ParseError::EmptyHost);
                }
                // The hostname setter may not set a port, so an input such as "h:80" fails.
                if (state_override == State::Hostname) {
                    return std::unexpected(ParseError::InvalidPort);
                }
                host.clear();
                if (auto parsed =
                        host_parser(buffer, url.is_special() ? IsOpaque::No : IsOpaque::Yes, host);
                    !parsed) {
                    return std::unexpected(parsed.error());
                }
                url.has_host = true;
                url.host.assign(host);
                buffer.clear();
                state = State::Port;
            } else if (c == eof || c == '/' || c == '?' || c == '#' ||
                       (url.is_special() && c == '\\')) {
                // The delimiter is re-read by PathStart.
                --pointer;
                if (url.is_special() && buffer.empty()) {
                    validation_error("host-missing");
                    return std::unexpected(ParseError::EmptyHost);
                }
                // A setter may not empty the host of a URL that still has credentials or a port.
                if (state_override && buffer.empty() &&
                    (url.includes_credentials() || url.port != -1)) {
                    return std::unexpected(ParseError::EmptyHost);
                }
                host.clear();
                if (auto parsed =
                        host_parser(buffer, url.is_special() ? IsOpaque::No : IsOpaque::Yes, host);
                    !parsed) {
                    return std::unexpected(parsed.error());
                }
                url.has_host = true;
                url.host.assign(host);
                buffer.clear();
                state = State::PathStart;
                if (state_override) return {};
            } else {
                if (c == '[') inside_brackets = true;
                if (c == ']') inside_brackets = false;
                buffer.push_back(static_cast<char>(c));
            }
            break;

        // Digits are accumulated until a delimiter, or any other byte for a setter.
        case State::Port:
            if (is_ascii_digit(c)) {
                buffer.push_back(static_cast<char>(c));
            } else if (c == eof || c == '/' || c == '?' || c == '#' ||
                       (url.is_special() && c == '\\') || state_override) {
                if (!buffer.empty()) {
                    std::uint32_t port = 0;
                    for (char digit : buffer) {
                        port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                        // Checked after every digit, so long input cannot overflow: "65536" fails
                        // at its last digit, and "00080" gives 80.
                        if (port > 65535) {
                            validation_error("port-out-of-range");
                            return std::unexpected(ParseError::InvalidPort);
                        }
                    }
                    url.port = static_cast<std::int32_t>(port) == default_port(url.type)
                                   ? -1
                                   : static_cast<std::int32_t>(port);
                    buffer.clear();
                    if (state_override) return {};
                }
                // The setter got no digits at all, for example "abc".
                if (state_override) return std::unexpected(ParseError::InvalidPort);
                state = State::PathStart;
                --pointer;
            } else {
                validation_error("port-invalid");
                return std::unexpected(ParseError::InvalidPort);
            }
            break;

        // Reached from "file:" and from a scheme-less reference against a file base; the host
        // starts out present and empty.
        case State::File:
            url.scheme = "file";
            url.type = SchemeType::File;
            url.has_host = true;
            url.host.clear();
            if (c == '/' || c == '\\') {
                if (c == '\\') validation_error("invalid-reverse-solidus");
                state = State::FileSlash;
            } else if (base != nullptr && UrlAccess::type(*base) == SchemeType::File) {
                url.has_host = base->has_host();
                url.host.assign(base->hostname());
                url.path.assign(base->pathname());
                copy_base_query();
                if (c == '?') {
                    start_query();
                    state = State::Query;
                } else if (c == '#') {
                    start_fragment();
                    state = State::Fragment;
                } else if (c != eof) {
                    url.has_query = false;
                    url.query.clear();
                    if (!starts_with_windows_drive_letter(from_pointer())) {
                        url.shorten_path();
                    } else {
                        validation_error("file-invalid-Windows-drive-letter");
                        url.path.clear();
                    }
                    state = State::Path;
                    --pointer;
                }
            } else {
                state = State::Path;
                --pointer;
            }
            break;

        case State::FileSlash:
            if (c == '/' || c == '\\') {
                if (c == '\\') validation_error("invalid-reverse-solidus");
                state = State::FileHost;
            } else {
                if (base != nullptr && UrlAccess::type(*base) == SchemeType::File) {
                    url.has_host = base->has_host();
                    url.host.assign(base->hostname());
                    const std::string_view base_path = base->pathname();
                    // First segment of the base path: "/C:/x" gives "C:". When there is no second
                    // '/', npos - 1 takes the rest, so "/C:" gives "C:" too.
                    const std::string_view first =
                        base_path.empty() ? std::string_view()
                                          : base_path.substr(1, base_path.find('/', 1) - 1);
                    if (!starts_with_windows_drive_letter(from_pointer()) && !base_path.empty() &&
                        is_normalized_windows_drive_letter(first)) {
                        url.path.push_back('/');
                        url.path.append(first);
                    }
                }
                state = State::Path;
                --pointer;
            }
            break;

        case State::FileHost:
            if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                --pointer;
                if (!state_override && is_windows_drive_letter(buffer)) {
                    // A (platform-independent) Windows drive letter quirk: buffer is not reset
                    // and becomes the first path segment.
                    validation_error("file-invalid-Windows-drive-letter-host");
                    state = State::Path;
                } else if (buffer.empty()) {
                    url.has_host = true;
                    url.host.clear();
                    if (state_override) return {};
                    state = State::PathStart;
                } else {
                    host.clear();
                    if (auto parsed = host_parser(buffer, IsOpaque::No, host); !parsed) {
                        return std::unexpected(parsed.error());
                    }
                    // The host "localhost" is stored as empty.
                    if (host == "localhost") host.clear();
                    url.has_host = true;
                    url.host.assign(host);
                    if (state_override) return {};
                    buffer.clear();
                    state = State::PathStart;
                }
            } else {
                buffer.push_back(static_cast<char>(c));
            }
            break;

        case State::PathStart:
            // Special URLs always enter Path; a leading '/' or '\\' is consumed here, and any
            // other byte is re-read.
            if (url.is_special()) {
                if (c == '\\') validation_error("invalid-reverse-solidus");
                state = State::Path;
                if (c != '/' && c != '\\') --pointer;
            } else if (!state_override && c == '?') {
                start_query();
                state = State::Query;
            } else if (!state_override && c == '#') {
                start_fragment();
                state = State::Fragment;
            } else if (c != eof) {
                state = State::Path;
                if (c != '/') --pointer;
            } else if (state_override && !url.has_host) {
                // A setter on a URL without a host and with an empty input gives a path of one
                // empty segment, "/".
                url.path.push_back('/');
            }
            break;

        case State::Path: {
            const bool slash = c == '/' || (url.is_special() && c == '\\');
            if (c == eof || slash || (!state_override && (c == '?' || c == '#'))) {
                if (c == '\\') validation_error("invalid-reverse-solidus");
                // ".." drops the last segment. At a path end it leaves an empty last segment:
                // "/a/b/.." becomes "/a/", while "/a/b/../c" becomes "/a/c".
                if (is_double_dot_path_segment(buffer)) {
                    url.shorten_path();
                    if (!slash) url.path.push_back('/');
                } else if (is_single_dot_path_segment(buffer) && !slash) {
                    url.path.push_back('/');
                } else if (!is_single_dot_path_segment(buffer)) {
                    // The first segment of a file path, if it is a drive letter, is normalized:
                    // "C|" becomes "C:".
                    if (url.type == SchemeType::File && url.path.empty() &&
                        is_windows_drive_letter(buffer)) {
                        buffer[1] = ':';
                    }
                    url.path.push_back('/');
                    url.path.append(buffer);
                }
                buffer.clear();
                if (c == '?') {
                    start_query();
                    state = State::Query;
                } else if (c == '#') {
                    start_fragment();
                    state = State::Fragment;
                }
            } else {
                // Take c, then the whole run of ordinary code points after it, at once. (c may
                // be a '\\' of a non-special URL, or '?' or '#' under a state override.)
                std::ptrdiff_t end = pointer;
                // The do-while takes the current byte even when it is a delimiter; the run then
                // stops before the next '/', '\\', '?' or '#', even where that byte is not a
                // delimiter for this URL.
                do {
                    const auto byte =
                        static_cast<unsigned char>(input[static_cast<std::size_t>(end)]);
                    if (in_percent_encode_set(byte, PercentEncodeSet::Path)) {
                        percent_encode_byte(buffer, byte);
                    } else {
                        buffer.push_back(static_cast<char>(byte));
                    }
                    ++end;
                } while (end < size && !is_path_delimiter(input[static_cast<std::size_t>(end)]));
                // Leaves the pointer on the last byte taken, so the increment lands on the
                // delimiter or on eof.
                pointer = end - 1;
            }
            break;
        }

        case State::OpaquePath:
            if (c == '?') {
                start_query();
                state = State::Query;
            } else if (c == '#') {
                start_fragment();
                state = State::Fragment;
            } else if (c == ' ') {
                // A space just before '?' or '#' is stored as "%20": "sc:a ?q" gives the path
                // "a%20".
                const std::string_view rest = remaining();
                if (rest.starts_with('?') || rest.starts_with('#')) {
                    url.path.append("%20");
                } else {
                    url.path.push_back(' ');
                }
            } else if (c != eof) {
                std::ptrdiff_t end = pointer;
                while (end < size) {
                    const auto byte =
                        static_cast<unsigned char>(input[static_cast<std::size_t>(end)]);
                    // Spaces end the run, so each one goes through the check above.
                    if (byte == '?' || byte == '#' || byte == ' ') break;
                    if (in_percent_encode_set(byte, PercentEncodeSet::C0Control)) {
                        percent_encode_byte(url.path, byte);
                    } else {
                        url.path.push_back(static_cast<char>(byte));
                    }
                    ++end;
                }
                pointer = end - 1;
            }
            break;

        case State::Query:
            if ((!state_override && c == '#') || c == eof) {
                if (c == '#') {
                    start_fragment();
                    state = State::Fragment;
                }
            } else {
                // Percent-encoding each code point as it comes is the same as encoding the buffer
                // at its end: the encoding is always UTF-8 here.
                const PercentEncodeSet set =
                    url.is_special() ? PercentEncodeSet::SpecialQuery : PercentEncodeSet::Query;
                std::ptrdiff_t end = pointer;
                while (end < size) {
                    const auto byte =
                        static_cast<unsigned char>(input[static_cast<std::size_t>(end)]);
                    // Under a setter, '#' is query data rather than a fragment start.
                    if (byte == '#' && !state_override) break;
                    if (in_percent_encode_set(byte, set)) {
                        percent_encode_byte(url.query, byte);
                    } else {
                        url.query.push_back(static_cast<char>(byte));
                    }
                    ++end;
                }
                pointer = end - 1;
            }
            break;

        case State::Fragment:
            // The fragment takes everything up to the end of the input.
            if (c != eof) {
                std::ptrdiff_t end = pointer;
                while (end < size) {
                    const auto byte =
                        static_cast<unsigned char>(input[static_cast<std::size_t>(end)]);
                    if (in_percent_encode_set(byte, PercentEncodeSet::Fragment)) {
                        percent_encode_byte(url.fragment, byte);
                    } else {
                        url.fragment.push_back(static_cast<char>(byte));
                    }
                    ++end;
                }
                pointer = end - 1;
            }
            break;
        }
        // Stops only after the pass in which the pointer reached or passed size, normally the one
        // that handled eof.
        if (pointer >= size) break;
    }
    // Reaching the end without an error means success; url then holds every parsed component.
    return {};
}

} // namespace frond::url::detail
