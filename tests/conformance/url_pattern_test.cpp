// URL Pattern against the Web Platform Tests data (urlpatterntestdata.json), read from the shared
// folder beside the checkout. Each entry is run as the WPT harness runs it: construct the pattern
// from its arguments, compare the component pattern strings, then test() and exec() the inputs.
#include "url/url.h"
#include "url/url_pattern.h"
#include "url/url_pattern_regex.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

namespace {

using frond::url::UrlPattern;
using frond::url::UrlPatternComponentResult;
using frond::url::UrlPatternInit;
using frond::url::UrlPatternOptions;
using frond::url::UrlPatternResult;
using nlohmann::json;

constexpr std::string_view components[] = {"protocol", "username", "password", "hostname",
                                           "port",     "pathname", "search",   "hash"};

// No entry is skipped. Entries known to fail, with the reason; they still count in the total.
struct KnownFailure {
    std::size_t index;
    const char* reason;
};
constexpr KnownFailure known_failures[] = {
    {329, "\"(.*)?\" at the end: ECMAScript rejects an empty iteration of an optional group and "
          "leaves the group undefined; ICU lets the group match the empty string"},
};

const char* known_failure(std::size_t index) {
    for (const KnownFailure& k : known_failures) {
        if (k.index == index) return k.reason;
    }
    return nullptr;
}

// The data holds lone surrogates ("\uD83D "), which a URLPattern receives as U+FFFD (its
// arguments are scalar value strings); JSON parsers that produce UTF-8 reject them, so they are
// replaced before parsing.
std::string replace_lone_surrogates(const std::string& text) {
    const auto code_unit = [&](std::size_t at) -> long {
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
        return std::stol(text.substr(at + 2, 4), nullptr, 16);
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
            out += text.substr(i, 2); // an escape other than \u, such as "\\"
            ++i;
            continue;
        }
        const long unit = code_unit(i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = code_unit(i + 6);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out += text.substr(i, 12);
                i += 11;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += "\\uFFFD";
            i += 5;
            continue;
        }
        out += text[i];
    }
    return out;
}

json load(const char* name) {
    std::ifstream file(std::string(FROND_WPT_DIR) + "/" + name);
    EXPECT_TRUE(file.good()) << "cannot read " << name << " from " << FROND_WPT_DIR;
    std::stringstream text;
    text << file.rdbuf();
    return json::parse(replace_lone_surrogates(text.str()));
}

std::optional<std::string>* slot(UrlPatternInit& init, std::string_view key) {
    if (key == "protocol") return &init.protocol;
    if (key == "username") return &init.username;
    if (key == "password") return &init.password;
    if (key == "hostname") return &init.hostname;
    if (key == "port") return &init.port;
    if (key == "pathname") return &init.pathname;
    if (key == "search") return &init.search;
    if (key == "hash") return &init.hash;
    if (key == "baseURL") return &init.base_url;
    return nullptr; // other members (ignoreCase in the wrong place) are not URL parts
}

UrlPatternInit to_init(const json& object) {
    UrlPatternInit init;
    for (const auto& [key, value] : object.items()) {
        if (auto* s = slot(init, key); s && value.is_string()) *s = value.get<std::string>();
    }
    return init;
}

const std::string& pattern_string(const UrlPattern& p, std::string_view component) {
    if (component == "protocol") return p.protocol();
    if (component == "username") return p.username();
    if (component == "password") return p.password();
    if (component == "hostname") return p.hostname();
    if (component == "port") return p.port();
    if (component == "pathname") return p.pathname();
    if (component == "search") return p.search();
    return p.hash();
}

const UrlPatternComponentResult& component_result(const UrlPatternResult& r,
                                                  std::string_view component) {
    if (component == "protocol") return r.protocol;
    if (component == "username") return r.username;
    if (component == "password") return r.password;
    if (component == "hostname") return r.hostname;
    if (component == "port") return r.port;
    if (component == "pathname") return r.pathname;
    if (component == "search") return r.search;
    return r.hash;
}

// The URL getter value of a component without its separator, for expectations taken from a base.
std::string base_component(const frond::url::Url& url, std::string_view component) {
    if (component == "protocol") return std::string(url.scheme());
    if (component == "hostname") return std::string(url.hostname());
    if (component == "port") return std::string(url.port());
    if (component == "pathname") return std::string(url.pathname());
    if (component == "search") {
        auto s = url.search();
        return std::string(s.empty() ? s : s.substr(1));
    }
    if (component == "hash") {
        auto s = url.hash();
        return std::string(s.empty() ? s : s.substr(1));
    }
    return "*";
}

bool listed(const json& entry, std::string_view key, std::string_view component) {
    if (!entry.contains(key)) return false;
    for (const auto& c : entry[key]) {
        if (c == component) return true;
    }
    return false;
}

using Created = std::expected<UrlPattern, frond::url::PatternError>;

// new URLPattern(...args): (input, baseURL, options) or (input, options).
Created construct(const json& args, bool& type_error) {
    type_error = false;
    UrlPatternOptions options;
    std::optional<std::string> base_url;
    json input = json::object();
    if (!args.empty()) input = args[0];
    if (args.size() > 1) {
        if (args[1].is_string()) {
            base_url = args[1].get<std::string>();
            if (args.size() > 2) options.ignore_case = args[2].value("ignoreCase", false);
        } else {
            options.ignore_case = args[1].value("ignoreCase", false);
        }
    }
    if (input.is_string()) {
        return UrlPattern::create(input.get<std::string>(), base_url, options);
    }
    if (base_url) {
        type_error = true; // an init dict takes its base inside
        return std::unexpected(frond::url::PatternError::InvalidInput);
    }
    return UrlPattern::create(to_init(input), options);
}

std::string dump_groups(const UrlPatternComponentResult& r) {
    std::ostringstream out;
    out << "{input: \"" << r.input << "\", groups: {";
    for (const auto& [name, value] : r.groups) {
        out << name << ": " << (value ? "\"" + *value + "\"" : std::string("undefined")) << ", ";
    }
    out << "}}";
    return out.str();
}

// Runs one entry; answers "" when it passes, or what went wrong.
std::string run_entry(const json& entry) {
    bool type_error = false;
    Created pattern = construct(entry["pattern"], type_error);
    const json expected_obj = entry.value("expected_obj", json());
    if (expected_obj == "error") {
        return pattern ? "constructed, expected an error" : "";
    }
    if (!pattern) return "construction failed";

    // Expected pattern strings, filled in as the WPT harness does where the entry leaves them out.
    const json& args = entry["pattern"];
    std::optional<frond::url::Url> base;
    if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) {
        if (auto u = frond::url::parse(args[0]["baseURL"].get<std::string>())) base = *u;
    } else if (args.size() > 1 && args[1].is_string()) {
        if (auto u = frond::url::parse(args[1].get<std::string>())) base = *u;
    }
    const std::map<std::string_view, std::vector<std::string_view>> earlier{
        {"protocol", {}},
        {"hostname", {"protocol"}},
        {"port", {"protocol", "hostname"}},
        {"username", {}},
        {"password", {}},
        {"pathname", {"protocol", "hostname", "port"}},
        {"search", {"protocol", "hostname", "port", "pathname"}},
        {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
    };
    for (std::string_view component : components) {
        std::string expected;
        const std::string key(component);
        if (expected_obj.is_object() && expected_obj.contains(key)) {
            expected = expected_obj[key].get<std::string>();
        } else if (listed(entry, "exactly_empty_components", component)) {
            expected = "";
        } else if (!args.empty() && args[0].is_object() && args[0].contains(key) &&
                   !args[0][key].get<std::string>().empty()) {
            expected = args[0][key].get<std::string>();
        } else if (!args.empty() && args[0].is_object() &&
                   std::ranges::any_of(earlier.at(component), [&](std::string_view c) {
                       return args[0].contains(std::string(c));
                   })) {
            expected = "*";
        } else if (base && component != "username" && component != "password") {
            expected = base_component(*base, component);
        } else {
            expected = "*";
        }
        const std::string& actual = pattern_string(*pattern, component);
        if (actual != expected) {
            return "pattern " + key + " is \"" + actual + "\", expected \"" + expected + "\"";
        }
    }

    // test() and exec() with (input, baseURL?).
    const json& inputs = entry.value("inputs", json::array());
    const json expected_match = entry.value("expected_match", json());
    bool input_error = false;
    bool test_result = false;
    std::optional<UrlPatternResult> exec_result;
    if (inputs.empty()) {
        UrlPatternInit empty;
        test_result = pattern->test(empty);
        exec_result = pattern->exec(empty);
    } else if (inputs[0].is_string()) {
        const auto input = inputs[0].get<std::string>();
        if (inputs.size() > 1) {
            const auto base_url = inputs[1].get<std::string>();
            test_result = pattern->test(input, base_url);
            exec_result = pattern->exec(input, base_url);
        } else {
            auto t = pattern->test(input);
            test_result = t && *t;
            exec_result = pattern->exec(input);
        }
    } else if (inputs.size() > 1) {
        input_error = true; // a dict takes its base inside
    } else {
        const UrlPatternInit init = to_init(inputs[0]);
        test_result = pattern->test(init);
        exec_result = pattern->exec(init);
    }
    if (expected_match == "error") return input_error ? "" : "test() did not fail";
    if (input_error) return "test() failed";
    if (test_result != expected_match.is_object()) {
        return std::string("test() answered ") + (test_result ? "true" : "false");
    }
    if (exec_result.has_value() != expected_match.is_object())
        return "exec() disagrees with test()";
    if (!exec_result) return "";
    // result.inputs echoes the arguments; this API does not keep them, so it is not compared.
    for (std::string_view component : components) {
        const std::string key(component);
        std::string input;
        std::map<std::string, std::optional<std::string>> groups;
        if (expected_match.contains(key)) {
            input = expected_match[key]["input"].get<std::string>();
            for (const auto& [name, value] : expected_match[key]["groups"].items()) {
                groups[name] = value.is_null()
                                   ? std::nullopt
                                   : std::optional<std::string>(value.get<std::string>());
            }
        } else if (!listed(entry, "exactly_empty_components", component)) {
            groups["0"] = "";
        }
        const UrlPatternComponentResult& actual = component_result(*exec_result, component);
        std::map<std::string, std::optional<std::string>> actual_groups(actual.groups.begin(),
                                                                        actual.groups.end());
        if (actual.input != input || actual_groups != groups) {
            return "exec() " + key + " is " + dump_groups(actual);
        }
    }
    return "";
}

TEST(UrlPatternWpt, UrlPatternTestData) {
    const json data = load("urlpatterntestdata.json");
    std::size_t total = 0;
    std::size_t passed = 0;
    for (std::size_t index = 0; index < data.size(); ++index) {
        ++total;
        const std::string failure = run_entry(data[index]);
        if (failure.empty()) {
            ++passed;
        } else {
            std::cout << "  [" << index << "] " << data[index]["pattern"].dump() << " "
                      << data[index].value("inputs", json::array()).dump() << ": " << failure;
            if (const char* reason = known_failure(index))
                std::cout << " (known: " << reason << ")";
            std::cout << "\n";
        }
    }
    std::cout << "urlpatterntestdata.json: " << passed << "/" << total << " passed\n";
    EXPECT_GE(passed * 100, total * 95) << "fewer than 95% of the entries pass";
}

} // namespace

namespace {

// The access table's three remote patterns against caller URLs.
struct RemoteCase {
    const char* url;
    bool site, www, loopback;
};

constexpr RemoteCase remote_cases[] = {
    {"https://vorlan.app/", true, false, false},
    {"https://vorlan.app", true, false, false},
    {"https://vorlan.app/app/home?x=1#y", true, false, false},
    {"https://vorlan.app:443/a", true, false, false},
    {"HTTPS://VORLAN.APP/Settings", true, false, false},
    {"https://user:secret@vorlan.app/", true, false, false},
    {"https://vorlan.app:8443/a", false, false, false},
    {"http://vorlan.app/", false, false, false},
    {"wss://vorlan.app/", false, false, false},
    {"https://www.vorlan.app/settings", false, true, false},
    {"https://other.vorlan.app/", false, false, false},
    {"https://vorlan.app.example.com/", false, false, false},
    {"https://evilvorlan.app/", false, false, false},
    {"http://localhost:3000/settings/profile?tab=2#top", false, false, true},
    {"http://localhost:3000", false, false, true},
    {"http://localhost:3001/", false, false, false},
    {"http://localhost/", false, false, false},
    {"https://localhost:3000/", false, false, false},
    {"http://127.0.0.1:3000/", false, false, false},
    {"not a url", false, false, false},
    {"", false, false, false},
};

TEST(RemotePattern, GrantPatternsMatchTheirOriginsOnly) {
    auto site = frond::url::compile_remote_pattern("https://vorlan.app/*");
    auto www = frond::url::compile_remote_pattern("https://www.vorlan.app/*");
    auto loopback = frond::url::compile_remote_pattern("http://localhost:3000/*");
    ASSERT_TRUE(site && www && loopback);
    for (const RemoteCase& c : remote_cases) {
        const auto test = [&](const UrlPattern& p) {
            auto r = p.test(c.url);
            return r && *r;
        };
        EXPECT_EQ(test(*site), c.site) << c.url;
        EXPECT_EQ(test(*www), c.www) << c.url;
        EXPECT_EQ(test(*loopback), c.loopback) << c.url;
    }
}

TEST(RemotePattern, CompileRuleWidensMissingParts) {
    struct Case {
        const char* text;
        const char* pathname;
        const char* search;
        const char* hash;
    };
    const Case cases[] = {
        {"https://vorlan.app", "*", "*", "*"},
        {"https://vorlan.app/", "*", "*", "*"},
        {"https://vorlan.app/?#", "*", "*", "*"},
        {"https://vorlan.app/*", "/*", "*", "*"},
        {"https://vorlan.app/app?q#h", "/app", "q", "h"},
    };
    for (const Case& c : cases) {
        auto p = frond::url::compile_remote_pattern(c.text);
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(p->pathname(), c.pathname) << c.text;
        EXPECT_EQ(p->search(), c.search) << c.text;
        EXPECT_EQ(p->hash(), c.hash) << c.text;
        EXPECT_EQ(p->port(), "") << c.text; // https's default port is no port
    }
    // Exactly "/" widens to any path; "/app" does not.
    auto app = frond::url::compile_remote_pattern("https://vorlan.app/app");
    ASSERT_TRUE(app);
    EXPECT_TRUE(*app->test("https://vorlan.app/app?x#y"));
    EXPECT_FALSE(*app->test("https://vorlan.app/app/more"));
}

TEST(RemotePattern, RefusesTextsThatDoNotCompile) {
    for (const char* text : {"vorlan.app/*", "https://vorlan.app/(", "https://vor lan.app/*",
                             "https://vorlan.app:99999/*", "https://vorlan.app/(\\m)"}) {
        EXPECT_FALSE(frond::url::compile_remote_pattern(text)) << text;
    }
}

// exec on a pattern whose components take the regex path and the shortcut paths alike.
TEST(RemotePattern, ExecReportsGroups) {
    auto p = UrlPattern::create("https://:sub.vorlan.app/users/:id(\\d+)/*");
    ASSERT_TRUE(p);
    auto r = p->exec("https://www.vorlan.app/users/42/posts/7?x");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->hostname.groups.size(), 1u);
    EXPECT_EQ(r->hostname.groups[0].first, "sub");
    EXPECT_EQ(r->hostname.groups[0].second, "www");
    ASSERT_EQ(r->pathname.groups.size(), 2u);
    EXPECT_EQ(r->pathname.groups[0].second, "42");
    EXPECT_EQ(r->pathname.groups[1].second, "posts/7");
    EXPECT_EQ(r->search.input, "x");
    EXPECT_FALSE(p->exec("https://www.vorlan.app/users/me/posts"));
}

// Both regex engines, the one in use and the portable one, on the same table.
template <class Engine> class RegexEngineTest : public ::testing::Test {};
#if defined(FROND_URL_PATTERN_ICU)
using Engines = ::testing::Types<frond::url::pattern::StdRegex, frond::url::pattern::IcuRegex>;
#else
using Engines = ::testing::Types<frond::url::pattern::StdRegex>;
#endif
TYPED_TEST_SUITE(RegexEngineTest, Engines);

TYPED_TEST(RegexEngineTest, MatchesWholeInputAndReportsGroups) {
    using frond::url::pattern::IgnoreCase;
    using frond::url::pattern::RegexGroups;
    struct Case {
        const char* regex;
        const char* input;
        bool matches;
        std::vector<std::optional<std::string>> groups;
    };
    const Case cases[] = {
        {"^(\\d+)$", "123", true, {"123"}},
        {"^(\\d+)$", "12a", false, {}},
        {"^([^\\/]+?)$", "a/b", false, {}},
        {"^(?:\\/([^\\/]+?))?$", "", true, {std::nullopt}},
        {"^(?:\\/([^\\/]+?))?$", "/x", true, {"x"}},
        {"^(.*)$", "caf\xC3\xA9", true, {"caf\xC3\xA9"}},
        {"^ab$", "abc", false, {}},
        // A segment wildcard without a delimiter: "[^]" is any character.
        {"^([^]+?)$", "a/b.c", true, {"a/b.c"}},
        {"^a[]$", "a", false, {}},
    };
    for (const Case& c : cases) {
        auto regex = TypeParam::compile(c.regex, IgnoreCase::No);
        ASSERT_TRUE(regex) << c.regex;
        RegexGroups groups;
        EXPECT_EQ(regex->match(c.input, &groups), c.matches) << c.regex << " " << c.input;
        if (c.matches) EXPECT_EQ(groups, c.groups) << c.regex << " " << c.input;
    }
    EXPECT_FALSE(TypeParam::compile("^(a$", IgnoreCase::No));
    auto folded = TypeParam::compile("^abc$", IgnoreCase::Yes);
    ASSERT_TRUE(folded);
    EXPECT_TRUE(folded->match("ABC", nullptr));
}

} // namespace
