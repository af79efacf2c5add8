// URL Pattern against the Web Platform Tests data (urlpatterntestdata.json), read from the shared
// folder beside the checkout. Each entry is run as the WPT harness runs it: construct the pattern
// from its arguments, compare the component pattern strings, then test() and exec() the inputs.
#include "url/url.h"
#include "url/url_pattern.h"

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
