/*
 * Builds and edits Url values, which keep a URL as one serialised string plus the offsets of its
 * parts. parse runs the basic URL parser into a thread-local scratch UrlRecord, then
 * UrlAccess::from_record serialises that record into the Url's buffer and records where each part
 * starts and ends; the getters slice that buffer with those offsets. Setters go the other way:
 * to_record unpacks the Url into the scratch record, the record is changed directly or by the
 * parser with a state override, and from_record builds a new Url that replaces *this only when
 * serialising succeeds. Each call to scratch_record clears the shared record, so a setter must
 * finish with it before anything else on the thread parses.
 */
#include "url/url.h"

#include "url/percent_encoding.h"
#include "url/url_record.h"

#include <charconv>

namespace frond::url {

using detail::SchemeType;
using detail::State;
using detail::UrlAccess;
using detail::UrlRecord;

namespace {

// One row of the table that error_name searches linearly.
struct ErrorName {
    ParseError error;
    std::string_view name;
};
constexpr ErrorName error_names[] = {
    {ParseError::EmptyHost, "EmptyHost"},
    {ParseError::IdnaError, "IdnaError"},
    {ParseError::InvalidPort, "InvalidPort"},
    {ParseError::InvalidIpv4Address, "InvalidIpv4Address"},
    {ParseError::InvalidIpv6Address, "InvalidIpv6Address"},
    {ParseError::InvalidDomainCharacter, "InvalidDomainCharacter"},
    {ParseError::RelativeUrlWithoutBase, "RelativeUrlWithoutBase"},
    {ParseError::RelativeUrlWithCannotBeABaseBase, "RelativeUrlWithCannotBeABaseBase"},
    {ParseError::SetHostOnCannotBeABaseUrl, "SetHostOnCannotBeABaseUrl"},
    {ParseError::Overflow, "Overflow"},
};

// The record every parse on this thread works in; its strings keep their storage between parses,
// so a parse allocates only the Url's own buffer.
UrlRecord& scratch_record() {
    // thread_local gives each thread its own record, so parses on different threads never share
    // it; the clear() on every call means a reference kept from an earlier call sees its contents
    // wiped.
    thread_local UrlRecord record;
    record.clear();
    return record;
}

// Requires begin <= end. substr shortens the count to what remains, and throws std::out_of_range
// if begin is past the end of s.
std::string_view view(const std::string& s, std::uint32_t begin, std::uint32_t end) {
    return std::string_view(s).substr(begin, end - begin);
}

// Runs the basic URL parser on a copy of `url`'s record with a state override and stores the
// result, whether or not the parser reported failure: the setters keep what the parser changed
// before it stopped, as the standard's in-place parse does.
void parse_with_state_override(Url& url, std::string_view input, State state_override,
                               UrlRecord& record) {
    (void)detail::basic_url_parser(input, nullptr, record, state_override);
    // The new Url is built separately, so an Overflow from from_record leaves `url` exactly as it
    // was.
    Url updated;
    if (UrlAccess::from_record(record, updated)) url = std::move(updated);
}

} // namespace

// Linear scan over the eight-byte-wide table; any value without a row, such as one cast from an
// out-of-range integer, yields "Unknown".
std::string_view error_name(ParseError error) {
    for (const ErrorName& entry : error_names) {
        if (entry.error == error) return entry.name;
    }
    return "Unknown";
}

void set_validation_error_hook(ValidationErrorHook hook) {
    // Relaxed ordering publishes only the pointer itself; nothing else is synchronised with the
    // store.
    detail::validation_error_hook.store(hook, std::memory_order_relaxed);
}

// URL serializer (https://url.spec.whatwg.org/#concept-url-serializer), into the compact form.
std::expected<void, ParseError> UrlAccess::from_record(const UrlRecord& r, Url& url) {
    // Credentials are written only when there is a host, so a host-less record never gets a
    // "user@" part.
    const bool credentials = r.has_host && r.includes_credentials();
    // A host-less URL whose path starts with "//" would otherwise read back as having a host. "/."
    // is put between ':' and the path. For example, scheme "web+demo" with path "//x" gives
    // "web+demo:/.//x", and pathname() still returns "//x".
    const bool dot_marker =
        !r.has_host && !r.opaque_path && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/';
    // to_chars writes the decimal port with no terminator. Any written port has at least one digit
    // (port 0 gives "0"), so port_length stays 0 only when the port is null.
    char port_text[8];
    std::size_t port_length = 0;
    if (r.has_host && r.port >= 0) {
        port_length = static_cast<std::size_t>(
            std::to_chars(port_text, port_text + sizeof port_text, r.port).ptr - port_text);
    }
    const std::size_t total = r.scheme.size() + 1 + (r.has_host ? 2 + r.host.size() : 0) +
                              (credentials ? r.username.size() + 1 + r.password.size() + 1 : 0) +
                              (port_length ? port_length + 1 : 0) + (dot_marker ? 2 : 0) +
                              r.path.size() + (r.has_query ? 1 + r.query.size() : 0) +
                              (r.has_fragment ? 1 + r.fragment.size() : 0);
    // npos marks an absent query or fragment, so every offset and the size must stay below it.
    if (total >= Url::npos) return std::unexpected(ParseError::Overflow);

    // Writes straight into the target's buffer, and clear() drops any earlier contents of a reused
    // Url.
    std::string& out = url.href_;
    out.clear();
    out.reserve(total);
    out.append(r.scheme);
    url.scheme_end_ = static_cast<std::uint32_t>(out.size());
    out.push_back(':');
    if (r.has_host) {
        out.append("//");
        if (credentials) {
            out.append(r.username);
            // username_end_ is where the ':' before the password, or the '@', sits. password()
            // tests that byte, and an empty password writes no ':'.
            url.username_end_ = static_cast<std::uint32_t>(out.size());
            if (!r.password.empty()) {
                out.push_back(':');
                out.append(r.password);
            }
            out.push_back('@');
        } else {
            // With no credentials, username_end_ equals scheme_end_ + 3, so username() is empty
            // and password() finds no gap before host_start_.
            url.username_end_ = static_cast<std::uint32_t>(out.size());
        }
        url.host_start_ = static_cast<std::uint32_t>(out.size());
        out.append(r.host);
        // host_end_ splits host() from the port. port() reads from host_end_ + 1 to path_start_,
        // while host() runs on to path_start_ and so includes ":port".
        url.host_end_ = static_cast<std::uint32_t>(out.size());
        if (port_length) {
            out.push_back(':');
            out.append(port_text, port_length);
        }
    } else {
        // Without a host all three offsets collapse to one point after ':'; the getters return
        // empty anyway because they check has_host_.
        url.username_end_ = url.host_start_ = url.host_end_ =
            static_cast<std::uint32_t>(out.size());
        if (dot_marker) out.append("/.");
    }
    // Set after any "/." marker, so the marker is never part of pathname().
    url.path_start_ = static_cast<std::uint32_t>(out.size());
    out.append(r.path);
    // Pointing at the '?' itself is what keeps an empty query ("?" only) apart from a null one
    // (npos).
    url.query_start_ = Url::npos;
    if (r.has_query) {
        url.query_start_ = static_cast<std::uint32_t>(out.size());
        out.push_back('?');
        out.append(r.query);
    }
    url.fragment_start_ = Url::npos;
    if (r.has_fragment) {
        url.fragment_start_ = static_cast<std::uint32_t>(out.size());
        out.push_back('#');
        out.append(r.fragment);
    }
    // The port is stored only together with a host; otherwise it is -1, which port() and
    // port_number() read as null.
    url.port_ = r.has_host ? r.port : -1;
    url.scheme_type_ = static_cast<std::uint8_t>(r.type);
    url.has_host_ = r.has_host;
    url.opaque_path_ = r.opaque_path;
    return {};
}

// Reverses from_record. The host comes from hostname() without the port, and the path from
// pathname() without the "/." marker, which from_record puts back when it is needed.
void UrlAccess::to_record(const Url& url, UrlRecord& r) {
    r.clear();
    r.scheme.assign(url.scheme());
    r.type = static_cast<SchemeType>(url.scheme_type_);
    r.username.assign(url.username());
    r.password.assign(url.password());
    r.has_host = url.has_host_;
    r.host.assign(url.hostname());
    r.port = url.port_;
    r.opaque_path = url.opaque_path_;
    r.path.assign(url.pathname());
    // query() is used rather than search() because search() returns "" for both a null query and
    // an empty one.
    if (auto q = query(url)) {
        r.has_query = true;
        r.query.assign(*q);
    }
    if (url.fragment_start_ != Url::npos) {
        r.has_fragment = true;
        r.fragment.assign(
            view(url.href_, url.fragment_start_ + 1, static_cast<std::uint32_t>(url.href_.size())));
    }
}

// Gives the text after '?' up to '#' or the end: nullopt when the query is null, an empty view for
// a bare "?".
std::optional<std::string_view> UrlAccess::query(const Url& url) {
    if (url.query_start_ == Url::npos) return std::nullopt;
    const std::uint32_t end = url.fragment_start_ != Url::npos
                                  ? url.fragment_start_
                                  : static_cast<std::uint32_t>(url.href_.size());
    return view(url.href_, url.query_start_ + 1, end);
}

// Parser errors are passed through unchanged; from_record can add only Overflow.
std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
    UrlRecord& record = scratch_record();
    if (auto parsed = detail::basic_url_parser(input, base, record); !parsed) {
        return std::unexpected(parsed.error());
    }
    Url url;
    if (auto stored = UrlAccess::from_record(record, url); !stored) {
        return std::unexpected(stored.error());
    }
    return url;
}

// Getters.

std::string_view Url::href() const {
    return href_;
}

// Takes the ':' at scheme_end_ as well.
std::string_view Url::protocol() const {
    return view(href_, 0, scheme_end_ + 1);
}

std::string_view Url::scheme() const {
    return view(href_, 0, scheme_end_);
}

// The + 3 skips ":" and "//".
std::string_view Url::username() const {
    return has_host_ ? view(href_, scheme_end_ + 3, username_end_) : std::string_view();
}

std::string_view Url::password() const {
    // "user:pass@": the password runs from after ':' to before '@'.
    if (has_host_ && username_end_ < host_start_ && href_[username_end_] == ':') {
        return view(href_, username_end_ + 1, host_start_ - 1);
    }
    return {};
}

std::string_view Url::host() const {
    return has_host_ ? view(href_, host_start_, path_start_) : std::string_view();
}

std::string_view Url::hostname() const {
    return has_host_ ? view(href_, host_start_, host_end_) : std::string_view();
}

// port_ is -1 whenever there is no host, so the offsets are only read when the port part exists;
// the + 1 skips the ':'.
std::string_view Url::port() const {
    return port_ >= 0 ? view(href_, host_end_ + 1, path_start_) : std::string_view();
}

// Ends at the first of '?', '#' or the end of the buffer.
std::string_view Url::pathname() const {
    const std::uint32_t end = query_start_ != npos      ? query_start_
                              : fragment_start_ != npos ? fragment_start_
                                                        : static_cast<std::uint32_t>(href_.size());
    return view(href_, path_start_, end);
}

// A bare "?" gives "", as the API getter does; a difference above 1 means at least one byte
// follows the '?'.
std::string_view Url::search() const {
    if (query_start_ == npos) return {};
    const std::uint32_t end =
        fragment_start_ != npos ? fragment_start_ : static_cast<std::uint32_t>(href_.size());
    return end - query_start_ > 1 ? view(href_, query_start_, end) : std::string_view();
}

// Same rule as search(): a '#' with nothing after it gives "".
std::string_view Url::hash() const {
    if (fragment_start_ == npos || href_.size() - fragment_start_ <= 1) return {};
    return view(href_, fragment_start_, static_cast<std::uint32_t>(href_.size()));
}

bool Url::has_host() const {
    return has_host_;
}

// port_ is kept as -1 for null, so every non-negative value is treated as a port number.
std::optional<std::uint16_t> Url::port_number() const {
    if (port_ < 0) return std::nullopt;
    return static_cast<std::uint16_t>(port_);
}

bool Url::has_opaque_path() const {
    return opaque_path_;
}

bool Url::is_special() const {
    return scheme_type_ != static_cast<std::uint8_t>(SchemeType::NotSpecial);
}

// Setters (https://url.spec.whatwg.org/#urlutils-members).

std::expected<void, ParseError> Url::set_href(std::string_view value) {
    // Parses without a base; on failure *this is left untouched and the error is returned.
    auto parsed = parse(value);
    if (!parsed) return std::unexpected(parsed.error());
    *this = std::move(*parsed);
    return {};
}

// The ':' appended here lets the scheme-start state see the end of the scheme. The parser then
// decides whether the new scheme is accepted.
void Url::set_protocol(std::string_view value) {
    UrlRecord& record = scratch_record();
    UrlAccess::to_record(*this, record);
    std::string input(value);
    input.push_back(':');
    parse_with_state_override(*this, input, State::SchemeStart, record);
}

void Url::set_username(std::string_view value) {
    UrlRecord& record = scratch_record();
    UrlAccess::to_record(*this, record);
    // Leaves the URL unchanged when the record cannot take a username, password or port.
    if (record.cannot_have_username_password_port()) return;
    // utf8_percent_encode appends to its output, so the old username has to be cleared first.
    record.username.clear();
    utf8_percent_encode(record.username, value, PercentEncodeSet::Userinfo);
    Url updated;
    if (UrlAccess::from_record(record, updated)) *this = std::move(updated);
}

void Url::set_password(std::string_view value) {
    UrlRecord& record = scratch_record();
    UrlAccess::to_record(*this, record);
    if (record.cannot_have_username_password_port()) return;
    record.password.clear();
    utf8_percent_encode(record.password, value, PercentEncodeSet::Userinfo);
    Url updated;
    if (UrlAccess::from_record(record, updated)) *this = std::move(updated);
}

void Url::set_host(std::string_view value) {
    // A URL with an opaque path takes no host, so this returns before touching the scratch record.
    if (opaque_path_) return;
    UrlRecord& record = scratch_record();
    UrlAccess::to_record(*this, record);
    parse_with_state_override(*this, value, State::Host, record);
}

void Url::set_hostname(std::string_view value) {
    if (opaque_path_) return;
    UrlRecord& record = scratch_record();
    UrlAccess::to_record(*this, record);
    parse_with_state_override(*this, value, State::Hostname, record);
}

void Url::set_port(std::string_view value) {
    UrlRecord& record = scratch_record();
    UrlAccess::to_record(*this, record);
    if (record.cannot_have_username_password_port()) return;
    // An empty value removes the port directly rather than running the port state.
    if (value.empty()) {
        record.port = -1;
        Url updated;
        if (UrlAccess::from_record(record, updated)) *this = std::move(updated);
        return;
    }
    parse_with_state_override(*this, value, State::Port, record);
}

void Url::set_pathname(std::string_view value) {
    if (opaque_path_) return;
    UrlRecord& record = scratch_record();
    UrlAccess::to_record(*this, record);
    // Cleared so the path-start state builds the path from the new value alone instead of adding
    // to the old one.
    record.path.clear();
    parse_with_state_override(*this, value, State::PathStart, record);
}

void Url::set_search(std::string_view value) {
    UrlRecord& record = scratch_record();
    UrlAccess::to_record(*this, record);
    // An empty value removes the query entirely, '?' included.
    if (value.empty()) {
        record.has_query = false;
        record.query.clear();
        Url updated;
        if (UrlAccess::from_record(record, updated)) *this = std::move(updated);
        return;
    }
    // Only one leading '?' is dropped. For the value "?", the input becomes empty but has_query
    // stays true, so href ends in "?" while search() returns "".
    if (value.front() == '?') value.remove_prefix(1);
    record.has_query = true;
    record.query.clear();
    parse_with_state_override(*this, value, State::Query, record);
}

// Follows the same rules as set_search, with '#' and the fragment in place of '?' and the query.
void Url::set_hash(std::string_view value) {
    UrlRecord& record = scratch_record();
    UrlAccess::to_record(*this, record);
    if (value.empty()) {
        record.has_fragment = false;
        record.fragment.clear();
        Url updated;
        if (UrlAccess::from_record(record, updated)) *this = std::move(updated);
        return;
    }
    if (value.front() == '#') value.remove_prefix(1);
    record.has_fragment = true;
    record.fragment.clear();
    parse_with_state_override(*this, value, State::Fragment, record);
}

} // namespace frond::url
