/*
 * Splits a constructor string, a whole URL pattern written as one text, into the separate
 * components of a UrlPatternInit. The text is tokenized leniently, and a state machine walks the
 * tokens with one state per component. Each state waits for the separator token that ends its
 * component, and change_state then cuts the input text between the component's first token and
 * that separator into the matching field. rewind lets the walk go back to the component start and
 * re-scan it under another state once a later token shows what the earlier text was. Tokens inside
 * "{...}" groups never end a component.
 */
#include "url/url_pattern_constructor_string.h"

#include "url/url_pattern_canonicalize.h"
#include "url/url_pattern_component.h"
#include "url/url_pattern_tokenizer.h"

#include <vector>

namespace frond::url::pattern {
namespace {

// Init and Authority are undecided states: Init until a protocol suffix shows up, and Authority
// until '@' or a path, search or hash separator shows whether a username or a hostname comes
// first.
enum class State {
    Init,
    Protocol,
    Authority,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash,
    Done,
};

// token_index_ is the token being examined and token_increment_ is how far the loop moves after
// each step; change_state and rewind set it to 0 because they place token_index_ themselves.
class ConstructorStringParser {
public:
    ConstructorStringParser(std::string_view input, std::vector<Token> token_list)
        : input_(input), token_list_(std::move(token_list)) {}

    // The token list must end with an End token, because get_a_safe_token answers the last token
    // for any index past the end.
    std::expected<UrlPatternInit, PatternError> run() {
        while (token_index_ < token_list_.size()) {
            token_increment_ = 1;
            if (token_list_[token_index_].type == TokenType::End) {
                if (state_ == State::Init) {
                    // No protocol: the text is relative, starting with a pathname, search or hash.
                    rewind();
                    if (is_a_hash_prefix()) {
                        change_state(State::Hash, 1);
                    } else if (is_a_search_prefix()) {
                        change_state(State::Search, 1);
                    } else {
                        change_state(State::Pathname, 0);
                    }
                    token_index_ += token_increment_;
                    continue;
                }
                // The text after "//" held no '@', '/', '?' or '#', so all of it is re-scanned as
                // a hostname.
                if (state_ == State::Authority) {
                    rewind_and_set_state(State::Hostname);
                    token_index_ += token_increment_;
                    continue;
                }
                // Any other state stores its text up to the End token and stops.
                change_state(State::Done, 0);
                break;
            }
            // While the depth is above zero every token is passed over; the closing token of the
            // outermost group lowers the depth and then reaches the switch, where a Close token
            // never matches a separator.
            if (is_a_group_open()) {
                ++group_depth_;
                token_index_ += token_increment_;
                continue;
            }
            if (group_depth_ > 0) {
                if (is_a_group_close()) {
                    --group_depth_;
                } else {
                    token_index_ += token_increment_;
                    continue;
                }
            }
            switch (state_) {
            case State::Init:
                // The text so far is a protocol, so the walk restarts at the component start in
                // Protocol state and meets the same ':' again.
                if (is_a_protocol_suffix()) rewind_and_set_state(State::Protocol);
                break;
            case State::Protocol:
                if (is_a_protocol_suffix()) {
                    if (auto r = compute_protocol_matches_a_special_scheme_flag(); !r) {
                        return std::unexpected(r.error());
                    }
                    State next_state = State::Pathname;
                    std::size_t skip = 1;
                    // "://" moves to Authority past ':' and both slashes (skip 3); a special
                    // scheme without slashes, as in "https:foo", still goes to Authority past ':'
                    // only, and any other protocol, as in "data:foo", goes to Pathname.
                    if (next_is_authority_slashes()) {
                        next_state = State::Authority;
                        skip = 3;
                    } else if (protocol_matches_a_special_scheme_flag_) {
                        next_state = State::Authority;
                    }
                    change_state(next_state, skip);
                }
                break;
            case State::Authority:
                // An '@' shows the text so far was user information; a path, search or hash
                // separator before any '@' shows it was a hostname.
                if (is_an_identity_terminator()) {
                    rewind_and_set_state(State::Username);
                } else if (is_a_pathname_start() || is_a_search_prefix() || is_a_hash_prefix()) {
                    rewind_and_set_state(State::Hostname);
                }
                break;
            case State::Username:
                if (is_a_password_prefix()) {
                    change_state(State::Password, 1);
                } else if (is_an_identity_terminator()) {
                    change_state(State::Hostname, 1);
                }
                break;
            case State::Password:
                if (is_an_identity_terminator()) change_state(State::Hostname, 1);
                break;
            case State::Hostname:
                // The bracket depth keeps the ':' characters inside "[::1]" from being taken as
                // the port prefix.
                if (is_an_ipv6_open()) {
                    ++hostname_ipv6_bracket_depth_;
                } else if (is_an_ipv6_close()) {
                    --hostname_ipv6_bracket_depth_;
                } else if (is_a_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
                    change_state(State::Port, 1);
                } else if (is_a_pathname_start()) {
                    // Skip 0 keeps the '/' as the first character of the pathname.
                    change_state(State::Pathname, 0);
                } else if (is_a_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_a_hash_prefix()) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Port:
                if (is_a_pathname_start()) {
                    change_state(State::Pathname, 0);
                } else if (is_a_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_a_hash_prefix()) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Pathname:
                if (is_a_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_a_hash_prefix()) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Search:
                if (is_a_hash_prefix()) change_state(State::Hash, 1);
                break;
            case State::Hash:
            // Hash and Done take every token up to the end.
            case State::Done:
                break;
            }
            token_index_ += token_increment_;
        }
        // A hostname without a port gets an empty port instead of leaving it out.
        if (result_.hostname && !result_.port) result_.port = "";
        return std::move(result_);
    }

private:
    // Answers nullptr for states without a field, so leaving such a state stores nothing.
    std::optional<std::string>* component(State state) {
        switch (state) {
        case State::Protocol:
            return &result_.protocol;
        case State::Username:
            return &result_.username;
        case State::Password:
            return &result_.password;
        case State::Hostname:
            return &result_.hostname;
        case State::Port:
            return &result_.port;
        case State::Pathname:
            return &result_.pathname;
        case State::Search:
            return &result_.search;
        case State::Hash:
            return &result_.hash;
        case State::Init:
        case State::Authority:
        case State::Done:
            break;
        }
        return nullptr;
    }

    static bool is_one_of(State state, std::initializer_list<State> states) {
        for (State s : states) {
            if (s == state) return true;
        }
        return false;
    }

    void change_state(State new_state, std::size_t skip) {
        if (auto* slot = component(state_)) *slot = make_a_component_string();
        if (state_ != State::Init && new_state != State::Done) {
            using enum State;
            if (is_one_of(state_, {Protocol, Authority, Username, Password}) &&
                is_one_of(new_state, {Port, Pathname, Search, Hash}) && !result_.hostname) {
                result_.hostname = "";
            }
            if (is_one_of(state_, {Protocol, Authority, Username, Password, Hostname, Port}) &&
                is_one_of(new_state, {Search, Hash}) && !result_.pathname) {
                result_.pathname = protocol_matches_a_special_scheme_flag_ ? "/" : "";
            }
            if (is_one_of(state_,
                          {Protocol, Authority, Username, Password, Hostname, Port, Pathname}) &&
                new_state == Hash && !result_.search) {
                result_.search = "";
            }
        }
        state_ = new_state;
        // The new component starts after the skipped separator tokens, and token_increment_ 0
        // stops the loop from moving past its first token.
        token_index_ += skip;
        component_start_ = token_index_;
        token_increment_ = 0;
    }

    // With token_increment_ 0 the component's first token is examined again on the next iteration.
    void rewind() {
        token_index_ = component_start_;
        token_increment_ = 0;
    }

    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }

    // next_is_authority_slashes looks two tokens ahead, so indexes past the end answer the End
    // token.
    const Token& get_a_safe_token(std::size_t index) const {
        if (index < token_list_.size()) return token_list_[index];
        return token_list_.back(); // the end token
    }

    // Only plain, escaped or invalid characters count as separators, so pattern syntax tokens such
    // as names, regexps or wildcards never end a component.
    bool is_a_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const Token& token = get_a_safe_token(index);
        if (token.value != value) return false;
        return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
               token.type == TokenType::InvalidChar;
    }

    bool is_a_protocol_suffix() const { return is_a_non_special_pattern_char(token_index_, ":"); }
    bool next_is_authority_slashes() const {
        return is_a_non_special_pattern_char(token_index_ + 1, "/") &&
               is_a_non_special_pattern_char(token_index_ + 2, "/");
    }
    bool is_an_identity_terminator() const {
        return is_a_non_special_pattern_char(token_index_, "@");
    }
    bool is_a_password_prefix() const { return is_a_non_special_pattern_char(token_index_, ":"); }
    bool is_a_port_prefix() const { return is_a_non_special_pattern_char(token_index_, ":"); }
    bool is_a_pathname_start() const { return is_a_non_special_pattern_char(token_index_, "/"); }
    // A '?' of another token type is still a search prefix at the start or after ordinary tokens;
    // after a name, as in "/:id?", it stays in the pathname.
    bool is_a_search_prefix() const {
        if (is_a_non_special_pattern_char(token_index_, "?")) return true;
        if (token_list_[token_index_].value != "?") return false;
        if (token_index_ == 0) return true;
        const Token& previous_token = get_a_safe_token(token_index_ - 1);
        // After a name, regexp, group or wildcard the '?' is a modifier.
        switch (previous_token.type) {
        case TokenType::Name:
        case TokenType::Regexp:
        case TokenType::Close:
        case TokenType::Asterisk:
            return false;
        default:
            return true;
        }
    }
    bool is_a_hash_prefix() const { return is_a_non_special_pattern_char(token_index_, "#"); }
    bool is_a_group_open() const { return token_list_[token_index_].type == TokenType::Open; }
    bool is_a_group_close() const { return token_list_[token_index_].type == TokenType::Close; }
    bool is_an_ipv6_open() const { return is_a_non_special_pattern_char(token_index_, "["); }
    bool is_an_ipv6_close() const { return is_a_non_special_pattern_char(token_index_, "]"); }

    std::string make_a_component_string() const {
        const Token& token = token_list_[token_index_];
        const std::size_t component_start_input_index = get_a_safe_token(component_start_).index;
        const std::size_t end_index = token.index;
        return std::string(
            input_.substr(component_start_input_index, end_index - component_start_input_index));
    }

    // The protocol text is compiled as a pattern, so a pattern such as "http{s}?" counts as
    // special because it matches "http"; a compile error ends the whole parse.
    std::expected<void, PatternError> compute_protocol_matches_a_special_scheme_flag() {
        const std::string protocol_string = make_a_component_string();
        auto protocol_component =
            compile_a_component(protocol_string, canonicalize_a_protocol, default_options());
        if (!protocol_component) return std::unexpected(protocol_component.error());
        protocol_matches_a_special_scheme_flag_ = protocol_component->matches_a_special_scheme();
        return {};
    }

    // input_ only views the caller's text; parse_a_constructor_string keeps the parser alive only
    // for its own call.
    std::string_view input_;
    std::vector<Token> token_list_;
    UrlPatternInit result_;
    std::size_t component_start_ = 0;
    std::size_t token_index_ = 0;
    std::size_t token_increment_ = 1;
    std::size_t group_depth_ = 0;
    int hostname_ipv6_bracket_depth_ = 0;
    bool protocol_matches_a_special_scheme_flag_ = false;
    State state_ = State::Init;
};

} // namespace

// Tokenizer errors are returned as they are; the parser takes ownership of the token list.
std::expected<UrlPatternInit, PatternError> parse_a_constructor_string(std::string_view input) {
    auto token_list = tokenize(input, TokenizePolicy::Lenient);
    if (!token_list) return std::unexpected(token_list.error());
    return ConstructorStringParser(input, std::move(*token_list)).run();
}

} // namespace frond::url::pattern
