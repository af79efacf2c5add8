/*
 * Compiles URL patterns and matches URLs against them. A pattern comes from a constructor string,
 * which is parsed into a UrlPatternInit, or from an init given directly.
 * process_a_url_pattern_init fills components from an optional base URL and processes the given
 * values. compile_components then sets each missing component to "*", empties a special scheme's
 * default port, and compiles all eight into pattern::Components with a canonicalization callback
 * and options. The result is held through a shared_ptr to const, so copies of a UrlPattern share
 * it. Matching turns the input (a Url, a string or an init) into eight strings and runs test or
 * exec on each compiled component.
 */
#include "url/url_pattern.h"

#include "url/url_pattern_canonicalize.h"
#include "url/url_pattern_component.h"
#include "url/url_pattern_constructor_string.h"

#include <array>

namespace frond::url {

// The eight compiled components, plus has_regexp_groups worked out once at compile time.
struct UrlPattern::Components {
    pattern::Component protocol, username, password, hostname, port, pathname, search, hash;
    bool has_regexp_groups = false;
};

namespace {

using pattern::Component;

// Every rejection in this file that does not come from a callee is reported as InvalidPattern.
std::unexpected<PatternError> invalid() {
    return std::unexpected(PatternError::InvalidPattern);
}

// The "type" argument of process a URLPatternInit.
enum class InitType { Pattern, Url };

using Slot = std::optional<std::string> UrlPatternInit::*;

// Result component values are plain strings; the eight slots of an init in component order.
constexpr std::array<Slot, 8> component_slots{&UrlPatternInit::protocol, &UrlPatternInit::username,
                                              &UrlPatternInit::password, &UrlPatternInit::hostname,
                                              &UrlPatternInit::port,     &UrlPatternInit::pathname,
                                              &UrlPatternInit::search,   &UrlPatternInit::hash};

// In pattern mode, base URL text is escaped so that its characters match literally instead of
// being read as pattern syntax; in URL mode it is used as given.
std::string process_a_base_url_string(std::string_view input, InitType type) {
    if (type != InitType::Pattern) return std::string(input);
    return pattern::escape_a_pattern_string(input);
}

// In pattern mode a '/' that is escaped or opens a group also counts: "\\/a" and "{/a" are
// absolute, but in URL mode only a leading '/' is.
bool is_an_absolute_pathname(std::string_view input, InitType type) {
    if (input.empty()) return false;
    if (input[0] == '/') return true;
    if (type == InitType::Url) return false;
    if (input.size() < 2) return false;
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string_view without_first(std::string_view value, char c) {
    if (!value.empty() && value.front() == c) value.remove_prefix(1);
    return value;
}

// One trailing ':' is removed, so "https:" and "https" give the same result. Only URL mode
// canonicalizes, and a failure there gives an empty Canonical that the caller turns into
// InvalidPattern.
pattern::Canonical process_protocol_for_init(std::string_view value, InitType type) {
    std::string_view stripped_value = value;
    if (stripped_value.ends_with(':')) stripped_value.remove_suffix(1);
    if (type == InitType::Pattern) return std::string(stripped_value);
    return pattern::canonicalize_a_protocol(stripped_value);
}

pattern::Canonical process_username_for_init(std::string_view value, InitType type) {
    if (type == InitType::Pattern) return std::string(value);
    return pattern::canonicalize_a_username(value);
}

pattern::Canonical process_password_for_init(std::string_view value, InitType type) {
    if (type == InitType::Pattern) return std::string(value);
    return pattern::canonicalize_a_password(value);
}

pattern::Canonical process_hostname_for_init(std::string_view value, InitType type) {
    if (type == InitType::Pattern) return std::string(value);
    return pattern::canonicalize_a_hostname(value);
}

// The port is canonicalized against the protocol, so the protocol has to be processed before it.
pattern::Canonical process_port_for_init(std::string_view port_value,
                                         const std::optional<std::string>& protocol_value,
                                         InitType type) {
    if (type == InitType::Pattern) return std::string(port_value);
    return pattern::canonicalize_a_port(port_value, protocol_value);
}

// A missing, empty or special protocol selects hierarchical pathname canonicalization; any other
// protocol is treated as having an opaque path.
pattern::Canonical process_pathname_for_init(std::string_view pathname_value,
                                             const std::optional<std::string>& protocol_value,
                                             InitType type) {
    if (type == InitType::Pattern) return std::string(pathname_value);
    if (!protocol_value || protocol_value->empty() ||
        pattern::is_a_special_scheme(*protocol_value)) {
        return pattern::canonicalize_a_pathname(pathname_value);
    }
    return pattern::canonicalize_an_opaque_pathname(pathname_value);
}

pattern::Canonical process_search_for_init(std::string_view value, InitType type) {
    const std::string_view stripped_value = without_first(value, '?');
    if (type == InitType::Pattern) return std::string(stripped_value);
    return pattern::canonicalize_a_search(stripped_value);
}

pattern::Canonical process_hash_for_init(std::string_view value, InitType type) {
    const std::string_view stripped_value = without_first(value, '#');
    if (type == InitType::Pattern) return std::string(stripped_value);
    return pattern::canonicalize_a_hash(stripped_value);
}

// For the "url" type every component starts as the empty string; for "pattern" as missing.
std::expected<UrlPatternInit, PatternError> process_a_url_pattern_init(const UrlPatternInit& init,
                                                                       InitType type) {
    // In URL mode every slot starts as "", so each slot of the result holds a value. In pattern
    // mode, slots not filled stay missing and compile_components later makes them "*".
    UrlPatternInit result;
    if (type == InitType::Url) {
        for (Slot slot : component_slots)
            result.*slot = "";
    }
    std::optional<Url> base_url;
    if (init.base_url) {
        // A base URL that fails to parse rejects the whole init.
        auto parsed = parse(*init.base_url);
        if (!parsed) return invalid();
        base_url = std::move(*parsed);
        const Url& base = *base_url;
        const auto has = [&](Slot slot) { return (init.*slot).has_value(); };
        const bool protocol = has(&UrlPatternInit::protocol);
        const bool hostname = has(&UrlPatternInit::hostname);
        const bool port = has(&UrlPatternInit::port);
        const bool username = has(&UrlPatternInit::username);
        const bool password = has(&UrlPatternInit::password);
        const bool pathname = has(&UrlPatternInit::pathname);
        const bool search = has(&UrlPatternInit::search);
        const bool hash = has(&UrlPatternInit::hash);
        if (!protocol) result.protocol = process_a_base_url_string(base.scheme(), type);
        if (type != InitType::Pattern && !protocol && !hostname && !port && !username) {
            result.username = process_a_base_url_string(base.username(), type);
        }
        if (type != InitType::Pattern && !protocol && !hostname && !port && !username &&
            !password) {
            result.password = process_a_base_url_string(base.password(), type);
        }
        if (!protocol && !hostname) {
            result.hostname = process_a_base_url_string(base.hostname(), type);
        }
        // Unlike the other inherited parts, the port is copied as-is and not passed through
        // process_a_base_url_string.
        if (!protocol && !hostname && !port) result.port = std::string(base.port());
        if (!protocol && !hostname && !port && !pathname) {
            result.pathname = process_a_base_url_string(base.pathname(), type);
        }
        if (!protocol && !hostname && !port && !pathname && !search) {
            // The base getters include the leading '?' or '#', but init values are stored without
            // it.
            result.search = process_a_base_url_string(without_first(base.search(), '?'), type);
        }
        if (!protocol && !hostname && !port && !pathname && !search && !hash) {
            result.hash = process_a_base_url_string(without_first(base.hash(), '#'), type);
        }
    }
    // Returns false on a failed canonicalization, leaving the slot unchanged so the caller can
    // stop.
    const auto assign = [](std::optional<std::string>& slot, pattern::Canonical value) {
        if (!value) return false;
        slot = std::move(*value);
        return true;
    };
    if (init.protocol &&
        !assign(result.protocol, process_protocol_for_init(*init.protocol, type))) {
        return invalid();
    }
    if (init.username &&
        !assign(result.username, process_username_for_init(*init.username, type))) {
        return invalid();
    }
    if (init.password &&
        !assign(result.password, process_password_for_init(*init.password, type))) {
        return invalid();
    }
    if (init.hostname &&
        !assign(result.hostname, process_hostname_for_init(*init.hostname, type))) {
        return invalid();
    }
    // result.protocol may be the given protocol or one inherited from the base, and that is what
    // the port is processed against.
    if (init.port &&
        !assign(result.port, process_port_for_init(*init.port, result.protocol, type))) {
        return invalid();
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // A pathname that is not absolute is resolved against the base's directory. For example,
        // base path "/a/b" and pathname "c" give "/a/c". A base path without any '/' leaves the
        // pathname as given, and an opaque base path is never used.
        if (base_url && !base_url->has_opaque_path() && !is_an_absolute_pathname(pathname, type)) {
            // A relative pathname continues the base's directory.
            const std::string base_url_path = process_a_base_url_string(base_url->pathname(), type);
            const auto slash_index = base_url_path.rfind('/');
            if (slash_index != std::string::npos) {
                pathname = base_url_path.substr(0, slash_index + 1) + pathname;
            }
        }
        if (!assign(result.pathname, process_pathname_for_init(pathname, result.protocol, type))) {
            return invalid();
        }
    }
    if (init.search && !assign(result.search, process_search_for_init(*init.search, type))) {
        return invalid();
    }
    if (init.hash && !assign(result.hash, process_hash_for_init(*init.hash, type))) {
        return invalid();
    }
    return result;
}

// True for "[" or for "[" behind '{' or '\\', so grouped or escaped IPv6 literals get the IPv6
// hostname callback.
bool hostname_pattern_is_an_ipv6_address(std::string_view input) {
    if (input.size() < 2) return false;
    if (input[0] == '[') return true;
    return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

// The eight component inputs of a URL being matched.
struct MatchInput {
    // The views point into the source Url or init, which must outlive this struct.
    std::string_view protocol, username, password, hostname, port, pathname, search, hash;
};

// Uses scheme() without ':', and search and hash without their leading '?' and '#', matching how
// init values are stored.
MatchInput components_of(const Url& url) {
    return {url.scheme(),
            url.username(),
            url.password(),
            url.hostname(),
            url.port(),
            url.pathname(),
            without_first(url.search(), '?'),
            without_first(url.hash(), '#')};
}

// Only used on URL-mode results, where every slot was set to "" at the start, so each dereference
// has a value.
MatchInput components_of(const UrlPatternInit& processed) {
    return {*processed.protocol, *processed.username, *processed.password, *processed.hostname,
            *processed.port,     *processed.pathname, *processed.search,   *processed.hash};
}

// && stops at the first component that fails to match.
bool test_components(const UrlPattern::Components& c, const MatchInput& in) {
    // Cheapest and most selective first.
    return c.protocol.test(in.protocol) && c.hostname.test(in.hostname) && c.port.test(in.port) &&
           c.pathname.test(in.pathname) && c.username.test(in.username) &&
           c.password.test(in.password) && c.search.test(in.search) && c.hash.test(in.hash);
}

// Each component's captures go to the matching result field; the first component that does not
// match makes the whole exec return nullopt.
std::optional<UrlPatternResult> exec_components(const UrlPattern::Components& c,
                                                const MatchInput& in) {
    UrlPatternResult result;
    const std::array<std::tuple<const Component*, std::string_view, UrlPatternComponentResult*>, 8>
        table{{{&c.protocol, in.protocol, &result.protocol},
               {&c.username, in.username, &result.username},
               {&c.password, in.password, &result.password},
               {&c.hostname, in.hostname, &result.hostname},
               {&c.port, in.port, &result.port},
               {&c.pathname, in.pathname, &result.pathname},
               {&c.search, in.search, &result.search},
               {&c.hash, in.hash, &result.hash}}};
    for (const auto& [component, input, out] : table) {
        auto match = component->exec(input);
        if (!match) return std::nullopt;
        *out = std::move(*match);
    }
    return result;
}

std::expected<UrlPattern::Components, PatternError> compile_components(const UrlPatternInit& init,
                                                                       UrlPatternOptions options) {
    // Processed in pattern mode, so given values are kept as written rather than canonicalized
    // here.
    auto processed = process_a_url_pattern_init(init, InitType::Pattern);
    if (!processed) return std::unexpected(processed.error());
    UrlPatternInit& p = *processed;
    // A missing component becomes the wildcard "*", which matches any value.
    for (Slot slot : component_slots) {
        if (!(p.*slot)) p.*slot = "*";
    }
    // Only a literal special scheme is checked here. With protocol "https" and port "443" the port
    // becomes "", so it matches URLs whose port() is empty; a "*" protocol keeps the port as
    // written.
    if (pattern::is_a_special_scheme(*p.protocol) &&
        pattern::default_port(*p.protocol) == std::string_view(*p.port)) {
        p.port = "";
    }
    const pattern::Options default_options = pattern::default_options();
    UrlPattern::Components c;
    // Returns the compile error, or an empty optional on success, so each call below can return
    // early on failure.
    const auto compile = [](Component& out, const std::string& input,
                            pattern::EncodingCallback callback,
                            const pattern::Options& compile_options) {
        auto component = pattern::compile_a_component(input, callback, compile_options);
        if (!component) return std::optional<PatternError>(component.error());
        out = std::move(*component);
        return std::optional<PatternError>();
    };
    if (auto e =
            compile(c.protocol, *p.protocol, pattern::canonicalize_a_protocol, default_options)) {
        return std::unexpected(*e);
    }
    if (auto e =
            compile(c.username, *p.username, pattern::canonicalize_a_username, default_options)) {
        return std::unexpected(*e);
    }
    if (auto e =
            compile(c.password, *p.password, pattern::canonicalize_a_password, default_options)) {
        return std::unexpected(*e);
    }
    const auto hostname_callback = hostname_pattern_is_an_ipv6_address(*p.hostname)
                                       ? pattern::canonicalize_an_ipv6_hostname
                                       : pattern::canonicalize_a_hostname;
    if (auto e = compile(c.hostname, *p.hostname, hostname_callback, pattern::hostname_options())) {
        return std::unexpected(*e);
    }
    if (auto e = compile(c.port, *p.port, pattern::canonicalize_a_port_without_protocol,
                         default_options)) {
        return std::unexpected(*e);
    }
    // ignore_case applies only to pathname, search and hash; the first five components always use
    // the default options.
    pattern::Options compile_options = default_options;
    compile_options.ignore_case = options.ignore_case;
    // Asks the compiled protocol pattern whether it matches a special scheme, so a pattern over
    // special schemes also gets pathname options and hierarchical canonicalization.
    if (c.protocol.matches_a_special_scheme()) {
        pattern::Options path_compile_options = pattern::pathname_options();
        path_compile_options.ignore_case = options.ignore_case;
        if (auto e = compile(c.pathname, *p.pathname, pattern::canonicalize_a_pathname,
                             path_compile_options)) {
            return std::unexpected(*e);
        }
    } else if (auto e = compile(c.pathname, *p.pathname, pattern::canonicalize_an_opaque_pathname,
                                compile_options)) {
        return std::unexpected(*e);
    }
    if (auto e = compile(c.search, *p.search, pattern::canonicalize_a_search, compile_options)) {
        return std::unexpected(*e);
    }
    if (auto e = compile(c.hash, *p.hash, pattern::canonicalize_a_hash, compile_options)) {
        return std::unexpected(*e);
    }
    // Computed once here, so has_regexp_groups() needs no work per call.
    c.has_regexp_groups = c.protocol.has_regexp_groups() || c.username.has_regexp_groups() ||
                          c.password.has_regexp_groups() || c.hostname.has_regexp_groups() ||
                          c.port.has_regexp_groups() || c.pathname.has_regexp_groups() ||
                          c.search.has_regexp_groups() || c.hash.has_regexp_groups();
    return c;
}

} // namespace

std::expected<UrlPattern, PatternError> UrlPattern::create(std::string_view constructor_string,
                                                           std::optional<std::string_view> base_url,
                                                           UrlPatternOptions options) {
    auto init = pattern::parse_a_constructor_string(constructor_string);
    if (!init) return std::unexpected(init.error());
    // Without a base, a pattern text must name its protocol.
    if (!base_url && !init->protocol) return invalid();
    // The base is stored in the init, so processing inherits components from it.
    if (base_url) init->base_url = std::string(*base_url);
    return create(*init, options);
}

std::expected<UrlPattern, PatternError>
UrlPattern::create(std::string_view constructor_string, std::optional<std::string_view> base_url) {
    return create(constructor_string, base_url, UrlPatternOptions{});
}

std::expected<UrlPattern, PatternError> UrlPattern::create(const UrlPatternInit& init,
                                                           UrlPatternOptions options) {
    auto components = compile_components(init, options);
    if (!components) return std::unexpected(components.error());
    UrlPattern result;
    // Held as shared const data, so copying a UrlPattern never recompiles and copies never see
    // each other change.
    result.components_ = std::make_shared<const Components>(std::move(*components));
    return result;
}

std::expected<UrlPattern, PatternError> UrlPattern::create(const UrlPatternInit& init) {
    return create(init, UrlPatternOptions{});
}

bool UrlPattern::test(const Url& input) const {
    return test_components(*components_, components_of(input));
}

// A string that fails to parse is simply no match: false, not an error.
std::expected<bool, PatternError> UrlPattern::test(std::string_view input) const {
    auto url = parse(input);
    if (!url) return false;
    return test(*url);
}

// If either the base or the input fails to parse, the result is false.
bool UrlPattern::test(std::string_view input, std::string_view base_url) const {
    auto base = parse(base_url);
    if (!base) return false;
    auto url = parse(input, &*base);
    if (!url) return false;
    return test(*url);
}

// Processed in URL mode, so the values are canonicalized like a URL's before matching; a failure
// counts as no match.
bool UrlPattern::test(const UrlPatternInit& input) const {
    auto processed = process_a_url_pattern_init(input, InitType::Url);
    if (!processed) return false;
    return test_components(*components_, components_of(*processed));
}

// A base or input that fails to parse gives nullopt, the same result as a URL that does not match.
std::optional<UrlPatternResult> UrlPattern::exec(std::string_view input,
                                                 std::optional<std::string_view> base_url) const {
    std::optional<Url> base;
    if (base_url) {
        auto parsed = parse(*base_url);
        if (!parsed) return std::nullopt;
        base = std::move(*parsed);
    }
    auto url = parse(input, base ? &*base : nullptr);
    if (!url) return std::nullopt;
    return exec_components(*components_, components_of(*url));
}

std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
    auto processed = process_a_url_pattern_init(input, InitType::Url);
    if (!processed) return std::nullopt;
    return exec_components(*components_, components_of(*processed));
}

// These references point into the shared compiled components and stay valid while any UrlPattern
// holding them exists.
const std::string& UrlPattern::protocol() const {
    return components_->protocol.pattern_string();
}
const std::string& UrlPattern::username() const {
    return components_->username.pattern_string();
}
const std::string& UrlPattern::password() const {
    return components_->password.pattern_string();
}
const std::string& UrlPattern::hostname() const {
    return components_->hostname.pattern_string();
}
const std::string& UrlPattern::port() const {
    return components_->port.pattern_string();
}
const std::string& UrlPattern::pathname() const {
    return components_->pathname.pattern_string();
}
const std::string& UrlPattern::search() const {
    return components_->search.pattern_string();
}
const std::string& UrlPattern::hash() const {
    return components_->hash.pattern_string();
}
bool UrlPattern::has_regexp_groups() const {
    return components_->has_regexp_groups;
}

std::expected<UrlPattern, PatternError> compile_remote_pattern(std::string_view text) {
    auto init = pattern::parse_a_constructor_string(text);
    if (!init) return std::unexpected(init.error());
    if (!init->protocol) return invalid();
    if (!init->search || init->search->empty()) init->search = "*";
    if (!init->hash || init->hash->empty()) init->hash = "*";
    if (!init->pathname || init->pathname->empty() || *init->pathname == "/") {
        init->pathname = "*";
    }
    return UrlPattern::create(*init);
}

} // namespace frond::url
