// The navigation policy's decision table and the handler's effects, without a window.
#include "site_address.h"
#include "window/navigation_policy.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorlan::NavigationDecision;
using vorlan::NavigationPhase;

frond::url::Url parse(std::string_view text) {
    auto url = frond::url::parse(text);
    EXPECT_TRUE(url.has_value()) << text;
    return *url;
}

struct DecideCase {
    const char* site; // the site address; its host (less one "www.") is the site host
    const char* target;
    NavigationDecision expected;
};

constexpr auto Allow = NavigationDecision::Allow;
constexpr auto Refuse = NavigationDecision::Refuse;

const DecideCase decide_cases[] = {
    // Same host, any scheme, port, user information, path, query or fragment.
    {"https://vorlan.app", "https://vorlan.app/", Allow},
    {"https://vorlan.app", "https://vorlan.app/deep/page?q=1#f", Allow},
    {"https://vorlan.app", "http://vorlan.app/", Allow},
    {"https://vorlan.app", "https://vorlan.app:8443/x", Allow},
    {"https://vorlan.app", "https://user:pw@vorlan.app/", Allow},
    {"https://vorlan.app", "ws://vorlan.app/socket", Allow},
    {"https://vorlan.app", "HTTPS://VORLAN.APP/Upper", Allow}, // the parser lower-cases the host
    // One leading "www." on either side.
    {"https://vorlan.app", "https://www.vorlan.app/", Allow},
    {"https://www.vorlan.app", "https://vorlan.app/", Allow},
    {"https://www.vorlan.app", "https://www.vorlan.app/", Allow},
    {"https://vorlan.app", "https://WWW.vorlan.app/", Allow}, // lower-cased by the parser first
    // Only one prefix comes off; other labels are other hosts.
    {"https://vorlan.app", "https://www.www.vorlan.app/", Refuse},
    {"https://vorlan.app", "https://other.vorlan.app/", Refuse},
    {"https://vorlan.app", "https://vorlan.app.example/", Refuse},
    {"https://vorlan.app", "https://example.org/page?q=1#frag", Refuse},
    {"https://vorlan.app", "ftp://files.example/", Refuse},
    {"https://vorlan.app", "foo://vorlan.app/", Allow},  // opaque host, same bytes
    {"https://vorlan.app", "foo://VORLAN.app/", Refuse}, // opaque hosts keep their case
    {"https://vorlan.app", "foo://www.vorlan.app/", Allow},
    // No host: stays with the web view.
    {"https://vorlan.app", "about:blank", Allow},
    {"https://vorlan.app", "data:text/html,hi", Allow},
    {"https://vorlan.app", "mailto:someone@example.org", Allow},
    {"https://vorlan.app", "tel:+15551234", Allow},
    {"https://vorlan.app", "file:///etc/hosts", Allow},
    {"https://vorlan.app", "javascript:void(0)", Allow},
    // A file address with a host has one.
    {"https://vorlan.app", "file://server/share", Refuse},
    // Loopback development address: the port is no part of the site host.
    {"http://localhost:3000", "http://localhost:3000/x", Allow},
    {"http://localhost:3000", "http://localhost:5000/x", Allow},
    {"http://localhost:3000", "http://127.0.0.1:3000/x", Refuse},
    {"http://127.0.0.1:3000", "http://127.0.0.1/", Allow},
    {"http://[::1]:3000", "http://[0:0::1]/", Allow}, // IPv6 serialised before comparing
    // Internationalised names compare in their ASCII form.
    {"https://bücher.example", "https://xn--bcher-kva.example/", Allow},
    {"https://bücher.example", "https://www.BÜCHER.example/", Allow},
    // A site host that is empty ("www." alone) matches only the same.
    {"https://www./", "https://www./x", Allow},
    {"https://www./", "https://vorlan.app/", Refuse},
    // No site host: everything stays.
    {"file:///home/user/site/index.html", "https://example.org/", Allow},
    {"about:blank", "https://example.org/", Allow},
};

TEST(NavigationPolicy, DecideTable) {
    for (const auto& c : decide_cases) {
        auto site = vorlan::resolve_site_address(std::string_view(c.site));
        ASSERT_TRUE(site.has_value()) << c.site;
        EXPECT_EQ(vorlan::decide(site->host, parse(c.target)), c.expected)
            << c.site << " -> " << c.target;
    }
}

TEST(NavigationPolicy, AbsentSiteHostAllowsEverything) {
    EXPECT_EQ(vorlan::decide(std::nullopt, parse("https://example.org/")), Allow);
    EXPECT_EQ(vorlan::decide(std::string("vorlan.app"), parse("https://example.org/")), Refuse);
    EXPECT_EQ(vorlan::decide(std::string(""), parse("https://example.org/")), Refuse);
}

// The handler with recording effects.
struct Recorder {
    std::vector<std::string> opened;
    int sent_back = 0;
    int moved_pages = 0;

    vorlan::NavigationEffects effects() {
        return {
            .open_externally = [this](std::string_view href) { opened.emplace_back(href); },
            .navigate_back = [this] { ++sent_back; },
            .show_site_moved = [this] { ++moved_pages; },
        };
    }
};

TEST(NavigationHandler, AllowedNavigationHasNoEffect) {
    Recorder recorder;
    const auto site = parse("https://vorlan.app/");
    vorlan::NavigationHandler handler(site, "vorlan.app", recorder.effects());
    const auto target = parse("https://www.vorlan.app/about");
    EXPECT_EQ(handler(target, NavigationPhase::Start, &target), Allow);
    EXPECT_TRUE(recorder.opened.empty());
    EXPECT_EQ(recorder.sent_back, 0);
    EXPECT_EQ(recorder.moved_pages, 0);
}

TEST(NavigationHandler, RefusalOpensTheWholeAddressAndSendsTheWindowBack) {
    Recorder recorder;
    vorlan::NavigationHandler handler(parse("https://vorlan.app"), "vorlan.app",
                                      recorder.effects());
    const auto target = parse("https://example.org/a b?q=1&r=ü#frag");
    EXPECT_EQ(handler(target, NavigationPhase::Start, &target), Refuse);
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0], "https://example.org/a%20b?q=1&r=%C3%BC#frag");
    EXPECT_EQ(recorder.sent_back, 1);
    EXPECT_EQ(recorder.moved_pages, 0);
}

TEST(NavigationHandler, RedirectOffTheSiteFromAnotherPageSendsTheWindowBack) {
    Recorder recorder;
    const auto site = parse("https://vorlan.app/");
    vorlan::NavigationHandler handler(site, "vorlan.app", recorder.effects());
    const auto start = parse("https://vorlan.app/go-away");
    EXPECT_EQ(handler(parse("https://example.org/x"), NavigationPhase::Redirect, &start), Refuse);
    EXPECT_EQ(recorder.sent_back, 1);
    EXPECT_EQ(recorder.moved_pages, 0);
    // An unknown start counts as another page.
    EXPECT_EQ(handler(parse("https://example.org/x"), NavigationPhase::Redirect, nullptr), Refuse);
    EXPECT_EQ(recorder.sent_back, 2);
    EXPECT_EQ(recorder.opened.size(), 2u);
}

TEST(NavigationHandler, SiteAddressRedirectingAwayShowsTheMovedPageInsteadOfLooping) {
    Recorder recorder;
    const auto site = parse("https://vorlan.app/");
    vorlan::NavigationHandler handler(site, "vorlan.app", recorder.effects());
    EXPECT_EQ(handler(site, NavigationPhase::Start, &site), Allow);
    EXPECT_EQ(handler(parse("https://vorlan.app/home"), NavigationPhase::Redirect, &site), Allow);
    EXPECT_EQ(handler(parse("https://new.example/"), NavigationPhase::Redirect, &site), Refuse);
    EXPECT_EQ(recorder.opened, std::vector<std::string>{"https://new.example/"});
    EXPECT_EQ(recorder.sent_back, 0);
    EXPECT_EQ(recorder.moved_pages, 1);
}

TEST(NavigationHandler, MissingEffectsAreSkipped) {
    vorlan::NavigationHandler handler(parse("https://vorlan.app"), "vorlan.app", {});
    const auto target = parse("https://example.org/");
    EXPECT_EQ(handler(target, NavigationPhase::Start, &target), Refuse);
}

} // namespace
