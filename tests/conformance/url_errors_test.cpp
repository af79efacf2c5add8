// The parse error named for each way a URL can fail, and the few API behaviours that the Web
// Platform Tests data does not reach.
#include "url/url.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using frond::url::error_name;
using frond::url::parse;
using frond::url::ParseError;

struct ErrorCase {
    std::string_view input;
    std::string_view base; // "" for none
    ParseError error;
    std::string_view name;
};

// One input per reachable error name. Not reachable through parse: SetHostOnCannotBeABaseUrl
// (setters leave the URL unchanged instead of failing) and Overflow (a URL of 4 GiB).
const ErrorCase error_cases[] = {
    {"http://", "", ParseError::EmptyHost, "EmptyHost"},
    {"https://user@/path", "", ParseError::EmptyHost, "EmptyHost"},
    {"https://\xEF\xBF\xBD.com/", "", ParseError::IdnaError, "IdnaError"},
    {"https://xn--a.\xC3\x9F/", "", ParseError::IdnaError, "IdnaError"},
    {"http://example.com:65536/", "", ParseError::InvalidPort, "InvalidPort"},
    {"http://example.com:8o/", "", ParseError::InvalidPort, "InvalidPort"},
    {"http://1.2.3.256/", "", ParseError::InvalidIpv4Address, "InvalidIpv4Address"},
    {"http://0x100000000/", "", ParseError::InvalidIpv4Address, "InvalidIpv4Address"},
    {"http://[::1/", "", ParseError::InvalidIpv6Address, "InvalidIpv6Address"},
    {"http://[1:2:3]/", "", ParseError::InvalidIpv6Address, "InvalidIpv6Address"},
    {"http://exa%25mple.com/", "", ParseError::InvalidDomainCharacter, "InvalidDomainCharacter"},
    {"sc://a<b/", "", ParseError::InvalidDomainCharacter, "InvalidDomainCharacter"},
    {"/settings", "", ParseError::RelativeUrlWithoutBase, "RelativeUrlWithoutBase"},
    {"", "", ParseError::RelativeUrlWithoutBase, "RelativeUrlWithoutBase"},
    {"page", "mailto:someone@example.com", ParseError::RelativeUrlWithCannotBeABaseBase,
     "RelativeUrlWithCannotBeABaseBase"},
};

TEST(UrlErrors, EachReachableErrorHasItsName) {
    for (const ErrorCase& c : error_cases) {
        SCOPED_TRACE(std::string(c.input));
        std::optional<frond::url::Url> base;
        if (!c.base.empty()) base = parse(c.base).value();
        const auto url = parse(c.input, base ? &*base : nullptr);
        ASSERT_FALSE(url) << url->href();
        EXPECT_EQ(url.error(), c.error);
        EXPECT_EQ(error_name(url.error()), c.name);
    }
}

TEST(UrlErrors, EveryErrorHasADistinctName) {
    const ParseError all[] = {ParseError::EmptyHost,
                              ParseError::IdnaError,
                              ParseError::InvalidPort,
                              ParseError::InvalidIpv4Address,
                              ParseError::InvalidIpv6Address,
                              ParseError::InvalidDomainCharacter,
                              ParseError::RelativeUrlWithoutBase,
                              ParseError::RelativeUrlWithCannotBeABaseBase,
                              ParseError::SetHostOnCannotBeABaseUrl,
                              ParseError::Overflow};
    std::vector<std::string_view> names;
    for (ParseError e : all) {
        EXPECT_NE(error_name(e), "Unknown");
        for (std::string_view seen : names)
            EXPECT_NE(seen, error_name(e));
        names.push_back(error_name(e));
    }
    EXPECT_EQ(error_name(ParseError::SetHostOnCannotBeABaseUrl), "SetHostOnCannotBeABaseUrl");
    EXPECT_EQ(error_name(ParseError::Overflow), "Overflow");
}

TEST(UrlApi, RecordAccessorsAndSetHref) {
    auto url = parse("HTTPS://user:pa%20ss@Example.COM:8443/a/../b?q=1#f").value();
    EXPECT_EQ(url.href(), "https://user:pa%20ss@example.com:8443/b?q=1#f");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_TRUE(url.is_special());
    EXPECT_TRUE(url.has_host());
    EXPECT_EQ(url.port_number(), 8443);
    EXPECT_FALSE(url.has_opaque_path());
    EXPECT_EQ(url.origin(), "https://example.com:8443");

    const auto failed = url.set_href("no scheme");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), ParseError::RelativeUrlWithoutBase);
    EXPECT_EQ(url.href(), "https://user:pa%20ss@example.com:8443/b?q=1#f"); // unchanged
    ASSERT_TRUE(url.set_href("mailto:a@b"));
    EXPECT_TRUE(url.has_opaque_path());
    EXPECT_FALSE(url.has_host());
    EXPECT_EQ(url.port_number(), std::nullopt);
    EXPECT_EQ(url.origin(), "null");
}

TEST(UrlApi, InvalidUtf8IsReadAsReplacementCharacters) {
    // As a scalar value string would carry it: each invalid sequence becomes U+FFFD.
    EXPECT_EQ(parse("https://example.com/\xFF\xC3").value().pathname(), "/%EF%BF%BD%EF%BF%BD");
    EXPECT_FALSE(parse("https://ex\xFF.com/"));
}

std::vector<std::string> reported;
void record_validation_error(std::string_view name) {
    reported.emplace_back(name);
}

TEST(UrlApi, ValidationErrorsGoToTheHookAndNeverFailAParse) {
    frond::url::set_validation_error_hook(record_validation_error);
    reported.clear();
    const auto url = parse("https:\\\\user@example.com\\a");
    frond::url::set_validation_error_hook(nullptr);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "https://user@example.com/a");
    EXPECT_NE(std::find(reported.begin(), reported.end(), "invalid-credentials"), reported.end());
    EXPECT_NE(std::find(reported.begin(), reported.end(), "invalid-reverse-solidus"),
              reported.end());
}

} // namespace
