/*
 * Tests the scope checks that decide whether the opener may open a URL or a path, either with no
 * program or with a named one. Each check takes a list of ScopeView pairs of allow and deny
 * entries, built here from JSON objects that hold a url or path pattern and an optional app value.
 * The cases show that deny entries in any view refuse first, that url entries judge only URLs and
 * path entries judge only paths, and that the app value decides whether a program may be named.
 * They also show that a refusal's text names the target and, when one is given, the program.
 */
#include "window/opener/scope.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorlan::opener::check_open_path_scope;
using vorlan::opener::check_open_url_scope;
using vorlan::opener::Json;
using vorlan::opener::ScopeView;

// The opener's global scope as granted to the site.
const std::vector<Json> granted_allow = {
    {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};

// One row of the granted-scope table. A null error means the call must be admitted; otherwise the
// call must fail with exactly that text.
struct UrlCase {
    const char* url;
    std::optional<std::string> with;
    const char* error; // nullptr: admitted
};

std::string describe(const std::optional<std::string>& with) {
    return with ? *with : "<none>";
}

TEST(OpenUrlScope, GrantedScopeAdmitsExactlyTheFourSchemesWithoutProgram) {
    const UrlCase cases[] = {
        {"https://example.com/a?b=c#d", std::nullopt, nullptr},
        {"http://localhost:3000/", std::nullopt, nullptr},
        {"mailto:someone@example.com", std::nullopt, nullptr},
        {"tel:+4930123456", std::nullopt, nullptr},
        {"ftp://example.com/file", std::nullopt, "Not allowed to open url ftp://example.com/file"},
        {"file:///etc/passwd", std::nullopt, "Not allowed to open url file:///etc/passwd"},
        // Patterns are compared case-sensitively with the text as received.
        {"HTTPS://EXAMPLE.COM/", std::nullopt, "Not allowed to open url HTTPS://EXAMPLE.COM/"},
        {"Mailto:x@example.com", std::nullopt, "Not allowed to open url Mailto:x@example.com"},
        {"https:", std::nullopt, "Not allowed to open url https:"},
        {" https://example.com/", std::nullopt, "Not allowed to open url  https://example.com/"},
        {"", std::nullopt, "Not allowed to open url "},
        // Any program is refused: no granted entry carries an application rule.
        {"https://example.com/", "firefox",
         "Not allowed to open url https://example.com/ with firefox"},
        {"https://example.com/", "", "Not allowed to open url https://example.com/ with "},
        {"ftp://x", "/usr/bin/ftp", "Not allowed to open url ftp://x with /usr/bin/ftp"},
    };
    // A single view that uses the granted entries as its allow list and has an empty deny list.
    const std::vector<ScopeView> views = {{granted_allow, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " with " + describe(c.with));
        const auto result = check_open_url_scope(c.url, c.with, views);
        // A failure row must fail with the exact message. An admitted row must succeed, and if it
        // fails it prints the refusal text.
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.error);
        } else {
            EXPECT_TRUE(result.has_value()) << result.error();
        }
    }
}

TEST(OpenUrlScope, ApplicationRule) {
    // One url entry for each form of app value. With no app value, only calls without a program
    // are admitted. true admits calls with or without a program. false admits neither. A string
    // admits only that exact program name, compared byte for byte ("Firefox" and "firefox " both
    // fail). A number admits nothing.
    const std::vector<Json> allow = {
        {{"url", "https://absent/*"}},
        {{"url", "https://any/*"}, {"app", true}},
        {{"url", "https://none/*"}, {"app", false}},
        {{"url", "https://named/*"}, {"app", "firefox"}},
        {{"url", "https://odd/*"}, {"app", 3}},
    };
    struct Row {
        const char* url;
        std::optional<std::string> with;
        bool admitted;
    } rows[] = {
        {"https://absent/x", std::nullopt, true}, {"https://absent/x", "firefox", false},
        {"https://any/x", std::nullopt, true},    {"https://any/x", "anything at all", true},
        {"https://none/x", std::nullopt, false},  {"https://none/x", "firefox", false},
        {"https://named/x", "firefox", true},     {"https://named/x", "Firefox", false},
        {"https://named/x", "firefox ", false},   {"https://named/x", std::nullopt, false},
        {"https://odd/x", std::nullopt, false},
    };
    const std::vector<ScopeView> views = {{allow, {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.url) + " with " + describe(row.with));
        EXPECT_EQ(check_open_url_scope(row.url, row.with, views).has_value(), row.admitted);
    }
}

TEST(OpenUrlScope, DenyListIsCheckedFirstAcrossAllViews) {
    // The grant's command scope allows the address; the global scope denies it.
    const std::vector<Json> grant_allow = {{{"url", "https://example.com/*"}}};
    const std::vector<Json> global_deny = {{{"url", "https://example.com/private/*"}}};
    // The first view admits the private address, yet the deny list in the second view still
    // refuses it. So the deny entries of every view are checked before any allow entry.
    const std::vector<ScopeView> views = {{grant_allow, {}}, {granted_allow, global_deny}};
    EXPECT_TRUE(check_open_url_scope("https://example.com/public", std::nullopt, views));
    const auto refused = check_open_url_scope("https://example.com/private/x", std::nullopt, views);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Not allowed to open url https://example.com/private/x");
}

TEST(OpenUrlScope, DenyEntryHonoursItsApplicationRule) {
    // A deny entry with "app": true refuses calls with and without a program; without "app" it
    // refuses only calls without one, which a program-less allow entry could not admit anyway.
    const std::vector<Json> allow = {{{"url", "https://*"}, {"app", true}}};
    const std::vector<Json> deny = {{{"url", "https://blocked/*"}}};
    const std::vector<ScopeView> views = {{allow, deny}};
    // Refused, because the deny entry has no app value and so matches calls made without a
    // program.
    EXPECT_FALSE(check_open_url_scope("https://blocked/x", std::nullopt, views));
    // With a program named, the deny entry no longer matches, and the allow entry's app value of
    // true admits the call.
    EXPECT_TRUE(check_open_url_scope("https://blocked/x", "browser", views));
    EXPECT_TRUE(check_open_url_scope("https://open/x", std::nullopt, views));
}

TEST(OpenUrlScope, PathEntriesNeverAdmitAnAddress) {
    // None of these can admit a URL. They are path patterns (with or without app), a url value
    // that is not a string, a bare string instead of an object, and an empty object.
    const std::vector<Json> allow = {{{"path", "*"}},
                                     {{"path", "*"}, {"app", true}},
                                     {{"url", 5}},
                                     Json("https://*"),
                                     Json::object()};
    const std::vector<ScopeView> views = {{allow, {}}};
    const auto refused = check_open_url_scope("https://example.com/", std::nullopt, views);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Not allowed to open url https://example.com/");
}

TEST(OpenUrlScope, EmptyScopeRefuses) {
    // With no views at all, nothing can admit the URL.
    EXPECT_FALSE(check_open_url_scope("https://example.com/", std::nullopt, {}));
}

TEST(OpenPathScope, OnlyPathEntriesAdmitAPath) {
    // The url entry's "*" would match any text but is not consulted for paths; only the path entry
    // can admit one.
    const std::vector<Json> allow = {{{"url", "*"}}, {{"path", "/home/*/Downloads/*"}}};
    const std::vector<Json> deny = {{{"path", "*.exe"}}};
    const std::vector<ScopeView> views = {{allow, deny}};
    EXPECT_TRUE(check_open_path_scope("/home/ann/Downloads/a.pdf", std::nullopt, views));
    auto refused = check_open_path_scope("/etc/passwd", std::nullopt, views);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Not allowed to open path /etc/passwd");
    // The path fits both the allow pattern and the "*.exe" deny entry, and a program is named; the
    // refusal text adds the program after "with".
    refused = check_open_path_scope("/home/ann/Downloads/x.exe", "wine", views);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Not allowed to open path /home/ann/Downloads/x.exe with wine");
}

} // namespace
