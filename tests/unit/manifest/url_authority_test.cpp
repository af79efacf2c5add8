// The plain reading of a URL's scheme, host and port must agree with the WHATWG URL parser and,
// for the access table's remote patterns, with the compiled URL Pattern it stands in for.

#include "manifest/url_authority.h"
#include "url/url.h"
#include "url/url_pattern.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using frond::acl::no_port;
using frond::acl::read_plain_authority;

// Texts that must be read plainly, and texts that must be left to the parser.
const char* const plain[] = {
    "https://vorlan.app",           "https://vorlan.app/",       "https://vorlan.app/a?b#c",
    "https://www.vorlan.app:443/",  "https://vorlan.app:8443/x", "http://localhost:3000",
    "http://localhost:03000/dev",   "http://localhost:/",        "https://vorlan.app?q",
    "https://vorlan.app#f",         "https://vorlan.app\\x",     "https://a--b.vorlan.app/",
    "frond://localhost/index.html", "ipc://localhost",           "custom+x://host.name:12/p",
    "https://vorlan.app./",         "http://localhost:65535/",   "https://1host.app/",
};
// Each of these must make read_plain_authority answer nothing, so that the text falls to the full
// parser. They cover an upper-case scheme or host, missing or extra slashes, user info, a port
// above 65535, a percent escape, a dotted address and a bracketed one, surrounding or inner
// whitespace, a port with letters, the file scheme, an empty host, the empty text and a host with
// a space.
const char* const not_plain[] = {
    "HTTPS://vorlan.app/",
    "https://VORLAN.app/",
    "https:vorlan.app",
    "https:///vorlan.app",
    "https://user@vorlan.app/",
    "https://user:pw@vorlan.app/",
    "https://vorlan.app:65536/",
    "https://vor%6Can.app/",
    "https://127.0.0.1/",
    "http://0x7f.1/",
    "https://xn--nxasmq6b.app/",
    "https://[::1]/",
    " https://vorlan.app/",
    "https://vor\tlan.app/",
    "https://vorlan.app:12a/",
    "file://localhost/etc",
    "https://",
    "https://:443/",
    "null",
    "",
    "https://vorlan.app x/",
};

TEST(PlainAuthority, AgreesWithTheUrlParser) {
    for (const char* text : plain) {
        SCOPED_TRACE(text);
        const auto a = read_plain_authority(text);
        ASSERT_TRUE(a.has_value());
        const auto url = frond::url::parse(text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(a->scheme, url->scheme());
        EXPECT_EQ(a->host, url->hostname());
        const auto port = url->port_number();
        if (port)
            EXPECT_EQ(a->port, *port);
        else if (a->scheme == "https")
            EXPECT_EQ(a->port, 443);
        else if (a->scheme == "http")
            EXPECT_EQ(a->port, 80);
        else
            EXPECT_EQ(a->port, no_port);
    }
    // The rejected texts are only checked for refusal; whether the full parser would accept them
    // plays no part here.
    for (const char* text : not_plain)
        EXPECT_FALSE(read_plain_authority(text).has_value()) << text;
}

TEST(PlainAuthority, DecidesLikeTheCompiledRemotePatterns) {
    const char* const patterns[] = {"https://vorlan.app/*", "https://www.vorlan.app/*",
                                    "http://localhost:3000/*"};
    const char* const callers[] = {
        "https://vorlan.app",       "https://vorlan.app/a/b?c#d", "https://vorlan.app:443/",
        "https://vorlan.app:444/",  "http://vorlan.app/",         "https://www.vorlan.app/",
        "https://wwww.vorlan.app/", "https://evil.app/",          "http://localhost:3000/",
        "http://localhost:3000",    "http://localhost:3001/",     "https://localhost:3000/",
        "http://localhost/",        "http://localhost:80/",       "https://vorlan.app./",
        "ws://vorlan.app/",         "frond://localhost/",         "https://vorlan.app\\p",
    };
    for (const char* p : patterns) {
        const auto compiled = frond::url::compile_remote_pattern(p);
        ASSERT_TRUE(compiled.has_value()) << p;
        const auto pattern = read_plain_authority(p);
        ASSERT_TRUE(pattern.has_value());
        for (const char* c : callers) {
            const auto caller = read_plain_authority(c);
            // Every caller here is required to read plainly, so a caller that would fall to the
            // parser fails the test instead of being compared.
            ASSERT_TRUE(caller.has_value()) << c;
            const bool plain_match = caller->scheme == pattern->scheme &&
                                     caller->host == pattern->host && caller->port == pattern->port;
            const auto tested = compiled->test(c);
            // An empty test result counts as no match, so any error from the compiled pattern must
            // coincide with a plain mismatch.
            EXPECT_EQ(plain_match, tested.has_value() && *tested) << p << " against " << c;
        }
    }
}

} // namespace
