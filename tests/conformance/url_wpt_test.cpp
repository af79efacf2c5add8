// The URL parser against the Web Platform Tests data (urltestdata.json, toascii.json,
// setters_tests.json), read from the shared folder beside the checkout.
#include "url/url.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

using frond::url::parse;
using frond::url::ParseError;
using frond::url::Url;
using nlohmann::json;

json load(const char* name) {
    std::ifstream file(std::string(FROND_WPT_DIR) + "/" + name);
    EXPECT_TRUE(file.good()) << "cannot read " << name << " from " << FROND_WPT_DIR;
    return json::parse(file);
}

// A getter by its attribute name, as the test data names them.
std::string get(const Url& url, std::string_view attribute) {
    if (attribute == "href") return std::string(url.href());
    if (attribute == "origin") return url.origin();
    if (attribute == "protocol") return std::string(url.protocol());
    if (attribute == "username") return std::string(url.username());
    if (attribute == "password") return std::string(url.password());
    if (attribute == "host") return std::string(url.host());
    if (attribute == "hostname") return std::string(url.hostname());
    if (attribute == "port") return std::string(url.port());
    if (attribute == "pathname") return std::string(url.pathname());
    if (attribute == "search") return std::string(url.search());
    if (attribute == "hash") return std::string(url.hash());
    ADD_FAILURE() << "unknown attribute " << attribute;
    return {};
}

void set(Url& url, std::string_view attribute, std::string_view value) {
    if (attribute == "href")
        (void)url.set_href(value);
    else if (attribute == "protocol")
        url.set_protocol(value);
    else if (attribute == "username")
        url.set_username(value);
    else if (attribute == "password")
        url.set_password(value);
    else if (attribute == "host")
        url.set_host(value);
    else if (attribute == "hostname")
        url.set_hostname(value);
    else if (attribute == "port")
        url.set_port(value);
    else if (attribute == "pathname")
        url.set_pathname(value);
    else if (attribute == "search")
        url.set_search(value);
    else if (attribute == "hash")
        url.set_hash(value);
    else
        ADD_FAILURE() << "unknown attribute " << attribute;
}

// Whether the input names a scheme of its own, once the parser's preprocessing is done: if not,
// it can only be parsed against a base.
bool has_scheme(std::string_view input) {
    std::string cleaned;
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
    }
    std::size_t i = 0;
    while (i < cleaned.size() && static_cast<unsigned char>(cleaned[i]) <= 0x20)
        ++i;
    if (i == cleaned.size() || !std::isalpha(static_cast<unsigned char>(cleaned[i]))) return false;
    for (++i; i < cleaned.size(); ++i) {
        const char c = cleaned[i];
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

void report(const char* file, int passed, int total) {
    std::cout << file << ": " << passed << "/" << total << " passed" << std::endl;
}

constexpr const char* components[] = {"href",     "protocol", "username", "password", "host",
                                      "hostname", "port",     "pathname", "search",   "hash"};

TEST(UrlWpt, Urltestdata) {
    const json cases = load("urltestdata.json");
    int total = 0, passed = 0;
    for (const json& test : cases) {
        if (!test.is_object()) continue;
        const std::string input = test["input"];
        const bool has_base = !test["base"].is_null();
        const bool failure = test.value("failure", false);
        ++total;
        SCOPED_TRACE("input: " + input +
                     (has_base ? " base: " + test["base"].get<std::string>() : ""));
        const int failures_before = ::testing::Test::HasFailure() ? 1 : 0;
        bool ok = true;

        std::optional<Url> base;
        if (has_base) {
            auto parsed_base = parse(test["base"].get<std::string>());
            ASSERT_TRUE(parsed_base) << "base does not parse";
            base = *parsed_base;
        }
        auto url = parse(input, base ? &*base : nullptr);
        if (failure) {
            EXPECT_FALSE(url) << "parsed as " << (url ? url->href() : "");
            ok = ok && !url;
            // A case that fails only for lack of a base parses against a suitable one.
            if (const std::string relative_to = test.value("relativeTo", "");
                !relative_to.empty()) {
                // A base with a hierarchical path, of the input's own scheme when it names one.
                const std::string scheme =
                    has_scheme(input) ? input.substr(0, input.find(':')) : std::string("https");
                const auto hierarchical = parse(scheme + "://example.com/dir/file");
                const auto with_base = parse(input, &*hierarchical);
                EXPECT_TRUE(with_base) << "fails even against " << hierarchical->href();
                ok = ok && with_base.has_value();
                const auto opaque = parse("sc:opaque");
                const auto with_opaque = parse(input, &*opaque);
                if (relative_to == "non-opaque-path-base") {
                    EXPECT_FALSE(with_opaque) << "parses against an opaque-path base";
                    ok = ok && !with_opaque;
                }
            }
        } else {
            EXPECT_TRUE(url) << "fails with " << frond::url::error_name(url.error());
            if (!url) {
                ok = false;
            } else {
                for (const char* component : components) {
                    const std::string expected = test[component];
                    const std::string actual = get(*url, component);
                    EXPECT_EQ(actual, expected) << component;
                    ok = ok && actual == expected;
                }
                if (test.contains("origin")) {
                    const std::string expected = test["origin"];
                    EXPECT_EQ(url->origin(), expected) << "origin";
                    ok = ok && url->origin() == expected;
                }
                // The serialisation parses back to itself.
                auto again = parse(url->href());
                EXPECT_TRUE(again && again->href() == url->href()) << "href does not re-parse";
                ok = ok && again && again->href() == url->href();
            }
            // Without its base, a relative input must fail.
            if (has_base && !has_scheme(input)) {
                auto without_base = parse(input);
                EXPECT_FALSE(without_base) << "relative input parsed without a base";
                if (!without_base) {
                    EXPECT_EQ(without_base.error(), ParseError::RelativeUrlWithoutBase);
                    ok = ok && without_base.error() == ParseError::RelativeUrlWithoutBase;
                } else {
                    ok = false;
                }
            }
        }
        (void)failures_before;
        if (ok) ++passed;
    }
    report("urltestdata.json", passed, total);
    EXPECT_EQ(passed, total);
}

TEST(UrlWpt, Toascii) {
    const json cases = load("toascii.json");
    int total = 0, passed = 0;
    for (const json& test : cases) {
        if (!test.is_object()) continue;
        ++total;
        const std::string input = test["input"];
        SCOPED_TRACE("input: " + input);
        // As the standard's own tests do: the host of "https://" + input + "/x".
        auto url = parse("https://" + input + "/x");
        bool ok;
        if (test["output"].is_null()) {
            EXPECT_FALSE(url) << "parsed with host " << (url ? url->hostname() : "");
            ok = !url;
        } else {
            const std::string expected = test["output"];
            EXPECT_TRUE(url) << "fails with " << frond::url::error_name(url.error());
            ok = url && url->hostname() == expected && url->host() == expected &&
                 url->pathname() == "/x";
            EXPECT_TRUE(ok) << "hostname " << (url ? url->hostname() : "") << ", expected "
                            << expected;
        }
        if (ok) ++passed;
    }
    report("toascii.json", passed, total);
    EXPECT_EQ(passed, total);
}

TEST(UrlWpt, SettersTests) {
    const json data = load("setters_tests.json");
    int total = 0, passed = 0;
    std::vector<std::string> failed;
    for (const auto& [attribute, cases] : data.items()) {
        if (attribute == "comment") continue;
        for (const json& test : cases) {
            ++total;
            const std::string href = test["href"];
            const std::string value = test["new_value"];
            auto url = parse(href);
            if (!url) {
                failed.push_back(attribute + " on " + href + ": href does not parse");
                continue;
            }
            set(*url, attribute, value);
            bool ok = true;
            std::string detail;
            for (const auto& [getter, expected] : test["expected"].items()) {
                const std::string actual = get(*url, getter);
                if (actual != expected.get<std::string>()) {
                    ok = false;
                    detail += " " + getter + "=" + actual + " (expected " +
                              expected.get<std::string>() + ")";
                }
            }
            if (ok) {
                ++passed;
            } else {
                failed.push_back(attribute + " = \"" + value + "\" on " + href + ":" + detail);
            }
        }
    }
    for (const std::string& line : failed)
        std::cout << "  failed: " << line << "\n";
    report("setters_tests.json", passed, total);
    // Every case is expected to pass; the floor is 99% of them.
    EXPECT_GE(passed * 100, total * 99);
    EXPECT_TRUE(failed.empty()) << failed.size() << " setter cases failed (listed above)";
}

} // namespace
