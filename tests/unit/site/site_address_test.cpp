#include "site_address.h"

#include <cctype>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Case {
    const char* name;
    std::optional<std::string_view> variable; // nullopt: unset
    const char* address;                      // expected serialisation, or nullptr on failure
    std::optional<std::string_view> host;     // expected site host
    const char* error = nullptr;              // expected fatal message on failure
};

using namespace std::string_view_literals;

// Rows that succeed leave error at its default of nullptr. Failure rows set address to nullptr and
// host to nullopt.
const Case cases[] = {
    {"unset uses the default", std::nullopt, "https://vorlan.app/", "vorlan.app"},
    {"empty is not unset", ""sv, nullptr, std::nullopt,
     "VORLAN_DESKTOP_URL must be a valid URL: RelativeUrlWithoutBase"},
    {"invalid UTF-8 falls back to the default", "https://ex\xff.com/"sv, "https://vorlan.app/",
     "vorlan.app"},
    {"lone surrogate encoded in UTF-8 is not valid", "https://a\xed\xa0\x80.com/"sv,
     "https://vorlan.app/", "vorlan.app"},
    {"relative path", "/settings"sv, nullptr, std::nullopt,
     "VORLAN_DESKTOP_URL must be a valid URL: RelativeUrlWithoutBase"},
    {"upper-case WWW on https is lower-cased, then removed", "https://WWW.Example.com/a"sv,
     "https://www.example.com/a", "example.com"},
    {"upper-case WWW on another scheme stays", "foo://WWW.Example.com/a"sv,
     "foo://WWW.Example.com/a", "WWW.Example.com"},
    {"only one www. is removed", "https://www.www.example.com/"sv, "https://www.www.example.com/",
     "www.example.com"},
    {"host exactly www. leaves an empty site host", "https://www./"sv, "https://www./", ""},
    {"host shorter than four bytes is kept", "https://ww/"sv, "https://ww/", "ww"},
    {"port is not part of the host", "http://localhost:3000"sv, "http://localhost:3000/",
     "localhost"},
    {"user information is not part of the host", "https://u:p@www.vorlan.app:8443/x?y#z"sv,
     "https://u:p@www.vorlan.app:8443/x?y#z", "vorlan.app"},
    {"file address with an empty host has no site host", "file:///home/user/site.html"sv,
     "file:///home/user/site.html", std::nullopt},
    {"address without an authority has no site host", "mailto:someone@example.com"sv,
     "mailto:someone@example.com", std::nullopt},
    {"IPv6 host keeps its brackets", "http://[::1]:3000/"sv, "http://[::1]:3000/", "[::1]"},
    {"IPv4 host in dotted form", "http://0x7f.1/"sv, "http://127.0.0.1/", "127.0.0.1"},
    {"internationalised name in ASCII form",
     "https://www.b\xc3\xbc"
     "cher.example/"sv,
     "https://www.xn--bcher-kva.example/", "xn--bcher-kva.example"},
    {"value is not trimmed of inner spaces", "https://exa mple.com/"sv, nullptr, std::nullopt,
     "VORLAN_DESKTOP_URL must be a valid URL: InvalidDomainCharacter"},
};

class SiteAddress : public testing::TestWithParam<Case> {};

TEST_P(SiteAddress, Resolves) {
    const Case& c = GetParam();
    auto resolved = vorlan::resolve_site_address(c.variable);
    // A null address marks a failure row, so only the error text is checked.
    if (c.address == nullptr) {
        ASSERT_FALSE(resolved.has_value());
        EXPECT_EQ(resolved.error(), c.error);
        return;
    }
    ASSERT_TRUE(resolved.has_value()) << resolved.error();
    EXPECT_EQ(resolved->address.href(), c.address);
    // Optionals are compared with each other, so an absent host and an empty host stay distinct.
    EXPECT_EQ(resolved->host, c.host);
}

INSTANTIATE_TEST_SUITE_P(Table, SiteAddress, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names. Every other byte becomes an underscore, including each byte
                             // of a multi-byte character, so every row's name must still be unique
                             // after this replacement.
                             for (char ch : std::string_view(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// One input per error name that a site address can meet.
struct ErrorCase {
    std::string_view input;
    const char* name;
};

const ErrorCase error_cases[] = {
    {"https://", "EmptyHost"},
    {"https://xn--a.\xc3\x9f/", "IdnaError"}, // a punycode label beside a non-ASCII one
    {"https://example.com:99999/", "InvalidPort"},
    {"https://1.2.3.256/", "InvalidIpv4Address"},
    {"https://[1::2::3]/", "InvalidIpv6Address"},
    {"https://exa<mple.com/", "InvalidDomainCharacter"},
    {"no scheme here", "RelativeUrlWithoutBase"},
};

TEST(SiteAddressErrors, NameTheFirstFatalCondition) {
    for (const auto& c : error_cases) {
        // The string_view is passed as a set optional, so these inputs are parsed rather than
        // treated as unset.
        auto resolved = vorlan::resolve_site_address(c.input);
        ASSERT_FALSE(resolved.has_value()) << c.input;
        EXPECT_EQ(resolved.error(),
                  std::string("VORLAN_DESKTOP_URL must be a valid URL: ") + c.name)
            << c.input;
    }
}

} // namespace
