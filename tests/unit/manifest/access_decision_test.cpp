// The access decision over the application's own table, and over small hand-made tables for the
// parts the application's table leaves empty (denials, failures at materialisation).

#include "manifest/access_table.h"
#include "manifest/generated_access.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using frond::AccessRefused;
using frond::AccessTable;
using frond::OriginKind;

// Materialises the generated table once, on first call, and throws with the described error if
// that fails. Every test here then reads the same instance.
const AccessTable& table() {
    static const AccessTable t = [] {
        auto r = AccessTable::materialize(vorlan::generated::access_table_data());
        if (!r) throw std::runtime_error(frond::describe(r.error()));
        return *r;
    }();
    return t;
}

// Collects command names in the table's own order. The loops below use it to cover every granted
// command without spelling the commands out.
std::vector<std::string> granted_commands() {
    std::vector<std::string> out;
    for (const auto& c : table().allowed_commands())
        out.emplace_back(c.command);
    return out;
}

// ---- caller origin ---------------------------------------------------------------------------

struct OriginCase {
    const char* url;
    OriginKind kind;
};
// Prints only the quoted URL, so a failing parameterised case is named by its input.
std::ostream& operator<<(std::ostream& out, const OriginCase& c) {
    return out << '"' << c.url << '"';
}

class CallerOriginTest : public testing::TestWithParam<OriginCase> {};

// caller_origin must both classify the URL and keep its text unchanged in origin.url, even for the
// upper-case case that is classified only after URL parsing.
TEST_P(CallerOriginTest, Classifies) {
    const auto origin = frond::caller_origin(GetParam().url);
    EXPECT_EQ(origin.kind, GetParam().kind) << GetParam().url;
    EXPECT_EQ(origin.url, GetParam().url);
}

// Local needs an exact match. That means an http or https URL whose host is one of the shell's own
// names, or the shell's scheme with host localhost. A longer host, a subdomain, another scheme,
// bare localhost, "null" and the empty string are all Remote.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallerOriginTest,
    testing::Values(
        // The shell's asset address, over either scheme, any port or path.
        OriginCase{"http://frond.localhost", OriginKind::Local},
        OriginCase{"https://frond.localhost", OriginKind::Local},
        OriginCase{"https://frond.localhost/index.html?x#y", OriginKind::Local},
        OriginCase{"http://frond.localhost:8080/", OriginKind::Local},
        OriginCase{"HTTPS://FROND.LOCALHOST/", OriginKind::Local}, // through the URL parser
        // Registered protocols as hosts.
        OriginCase{"http://ipc.localhost/plugin", OriginKind::Local},
        OriginCase{"https://asset.localhost/a.png", OriginKind::Local},
        // WebKitGTK serves the shell's schemes under their own names.
        OriginCase{"frond://localhost", OriginKind::Local},
        OriginCase{"frond://localhost/index.html", OriginKind::Local},
        // Everything else is remote.
        OriginCase{"https://vorlan.app", OriginKind::Remote},
        OriginCase{"http://localhost:3000", OriginKind::Remote},
        OriginCase{"http://localhost", OriginKind::Remote},
        OriginCase{"http://frond.localhost.evil.example/", OriginKind::Remote},
        OriginCase{"http://evil.frond.localhost/", OriginKind::Remote},
        OriginCase{"ftp://frond.localhost/", OriginKind::Remote},
        OriginCase{"frond://localhost.evil/", OriginKind::Remote},
        OriginCase{"other://localhost/", OriginKind::Remote},
        OriginCase{"null", OriginKind::Remote}, OriginCase{"", OriginKind::Remote}));

// ---- the decision over the application's table ------------------------------------------------

struct RemoteCase {
    const char* url;
    // Whether every granted command is allowed for this URL.
    bool granted;
    const char* pattern; // the one grant expected when granted
};
std::ostream& operator<<(std::ostream& out, const RemoteCase& c) {
    return out << '"' << c.url << '"';
}

class RemoteOriginTest : public testing::TestWithParam<RemoteCase> {};

// Every granted command answers the same for a given caller.
TEST_P(RemoteOriginTest, DecidesEveryGrantedCommandAlike) {
    const RemoteCase& c = GetParam();
    const auto origin = frond::caller_origin(c.url);
    // Every case in this suite must classify as Remote, so a grant can only come through one of
    // the remote patterns.
    ASSERT_EQ(origin.kind, OriginKind::Remote);
    for (const std::string& command : granted_commands()) {
        // Window and web view labels are both "main", the one window the grants name.
        const auto decision = table().decide(command, "main", "main", origin);
        ASSERT_EQ(decision.has_value(), c.granted) << command << " from " << c.url;
        if (decision) {
            // A granted remote caller matches exactly one grant, whose pattern is the one for that
            // host.
            ASSERT_EQ(decision->size(), 1u);
            EXPECT_EQ((*decision)[0].origin, OriginKind::Remote);
            EXPECT_EQ((*decision)[0].remote_pattern, c.pattern);
        } else {
            // The command exists, so a caller matching no pattern is refused as NoMatchingContext,
            // not UnknownCommand.
            EXPECT_EQ(decision.error(), AccessRefused::NoMatchingContext);
        }
    }
}

// The three remote patterns in the application's table. Each granted case names the one it should
// hit.
constexpr const char* site = "https://vorlan.app/*";
constexpr const char* www = "https://www.vorlan.app/*";
constexpr const char* loopback = "http://localhost:3000/*";

// Matching works on the parsed URL. The explicit port 443, upper case, backslashes and a missing
// "//" still reach the site pattern. A trailing dot on the host, another port or scheme, or a
// look-alike host do not. Port 03000 reads as 3000, while 99999 makes the text no URL at all.
INSTANTIATE_TEST_SUITE_P(Cases, RemoteOriginTest,
                         testing::Values(
                             // The site domain over https: any path, query and fragment.
                             RemoteCase{"https://vorlan.app", true, site},
                             RemoteCase{"https://vorlan.app/", true, site},
                             RemoteCase{"https://vorlan.app/deep/path/page.html", true, site},
                             RemoteCase{"https://vorlan.app/?q=1&r=%20", true, site},
                             RemoteCase{"https://vorlan.app/a#fragment", true, site},
                             RemoteCase{"https://vorlan.app/a/b?c=d#e/f?g", true, site},
                             RemoteCase{"https://vorlan.app:443/explicit-default-port", true, site},
                             RemoteCase{"https://www.vorlan.app", true, www},
                             RemoteCase{"https://www.vorlan.app/account?tab=2#top", true, www},
                             // Texts the plain reading leaves to the URL parser.
                             RemoteCase{"HTTPS://VORLAN.APP/Upper", true, site},
                             RemoteCase{"https://vorlan.app\\back\\slash", true, site},
                             RemoteCase{"https:vorlan.app/no-slashes", true, site},
                             // Other scheme, port or host.
                             RemoteCase{"http://vorlan.app/", false, nullptr},
                             RemoteCase{"http://www.vorlan.app/", false, nullptr},
                             RemoteCase{"https://vorlan.app:8443/", false, nullptr},
                             RemoteCase{"https://vorlan.app:80/", false, nullptr},
                             RemoteCase{"https://other.vorlan.app/", false, nullptr},
                             RemoteCase{"https://www2.vorlan.app/", false, nullptr},
                             RemoteCase{"https://evilvorlan.app/", false, nullptr},
                             RemoteCase{"https://vorlan.app.evil.example/", false, nullptr},
                             RemoteCase{"https://vorlan.app./", false, nullptr},
                             RemoteCase{"wss://vorlan.app/", false, nullptr},
                             // Loopback: http on port 3000 only.
                             RemoteCase{"http://localhost:3000", true, loopback},
                             RemoteCase{"http://localhost:3000/dev?x#y", true, loopback},
                             RemoteCase{"http://localhost:03000/", true, loopback},
                             RemoteCase{"http://localhost:3001/", false, nullptr},
                             RemoteCase{"http://localhost/", false, nullptr},
                             RemoteCase{"https://localhost:3000/", false, nullptr},
                             RemoteCase{"http://127.0.0.1:3000/", false, nullptr},
                             RemoteCase{"http://localhost.:3000/", false, nullptr},
                             // Not a URL at all.
                             RemoteCase{"null", false, nullptr}, RemoteCase{"", false, nullptr},
                             RemoteCase{"https://vorlan.app:99999/", false, nullptr}));

struct CommandCase {
    const char* command;
    bool granted;
};
std::ostream& operator<<(std::ostream& out, const CommandCase& c) {
    return out << '"' << c.command << '"';
}

class CommandTest : public testing::TestWithParam<CommandCase> {};

// Each command is tried from both site hosts, the loopback address and the local asset host. A
// refused command must be refused as UnknownCommand from all four, so the name decides before any
// origin does.
TEST_P(CommandTest, FromEveryOrigin) {
    for (const char* url : {"https://vorlan.app/", "https://www.vorlan.app/x",
                            "http://localhost:3000/", "http://frond.localhost/"}) {
        const auto decision =
            table().decide(GetParam().command, "main", "main", frond::caller_origin(url));
        EXPECT_EQ(decision.has_value(), GetParam().granted)
            << GetParam().command << " from " << url;
        if (!decision) {
            EXPECT_EQ(decision.error(), AccessRefused::UnknownCommand);
        }
    }
}

// Names are compared exactly: a case change, a trailing space, or a missing "plugin:" or plug-in
// part gives an unknown command. set_title is granted under tray but not under window, so the same
// command name under another plug-in is a separate entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTest,
    testing::Values(
        CommandCase{"plugin:window|set_title", false},
        CommandCase{"plugin:window|start_dragging", false},
        CommandCase{"plugin:opener|open_path", false},
        CommandCase{"plugin:app|default_window_icon", false},
        CommandCase{"plugin:app|set_app_theme", false}, CommandCase{"plugin:window|title", true},
        CommandCase{"plugin:window|internal_toggle_maximize", true},
        CommandCase{"plugin:opener|open_url", true}, CommandCase{"plugin:app|frond_version", true},
        CommandCase{"plugin:tray|set_title", true},
        // Letter case matters, and nothing is trimmed.
        CommandCase{"plugin:window|Title", false}, CommandCase{"plugin:Window|title", false},
        CommandCase{"PLUGIN:window|title", false}, CommandCase{"plugin:opener|OPEN_URL", false},
        CommandCase{"plugin:window|title ", false}, CommandCase{"window|title", false},
        CommandCase{"title", false}, CommandCase{"", false}));

// Labels that differ by case, by a suffix or prefix, or that are empty are refused as
// NoMatchingContext, for remote and local callers alike.
TEST(AccessDecision, AnotherWindowLabelIsRefused) {
    for (const char* url : {"https://vorlan.app/", "http://frond.localhost/"})
        for (const char* label : {"other", "Main", "main2", "", "mai"}) {
            const auto d =
                table().decide("plugin:window|title", label, label, frond::caller_origin(url));
            ASSERT_FALSE(d.has_value()) << label << " from " << url;
            EXPECT_EQ(d.error(), AccessRefused::NoMatchingContext);
        }
    // The web view's label plays no part: the grants name windows only.
    EXPECT_TRUE(table().decide("plugin:window|title", "main", "anything",
                               frond::caller_origin("https://vorlan.app/")));
}

// For a Local caller the decision is one grant. It is the very object at index 0 of
// grants_of(command), which shows the decision points into the table rather than holding copies.
TEST(AccessDecision, TheAssetAddressIsGrantedEveryCommandThroughTheLocalGrant) {
    for (const char* url :
         {"http://frond.localhost", "https://frond.localhost/index.html", "frond://localhost/"}) {
        const auto origin = frond::caller_origin(url);
        ASSERT_EQ(origin.kind, OriginKind::Local) << url;
        for (const std::string& command : granted_commands()) {
            const auto d = table().decide(command, "main", "main", origin);
            ASSERT_TRUE(d.has_value()) << command;
            ASSERT_EQ(d->size(), 1u);
            EXPECT_EQ((*d)[0].origin, OriginKind::Local);
            EXPECT_EQ(&(*d)[0], &table().grants_of(command)[0]); // the table's own first grant
        }
    }
}

// Global scopes are looked up by exact manifest key. "opener" has four allow entries in this order
// and no deny entries. "Opener" and "core:window" give nullptr.
TEST(AccessDecision, OpenerGlobalScope) {
    const frond::Scope* scope = table().global_scope("opener");
    ASSERT_NE(scope, nullptr);
    const std::vector<frond::Json> expected = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(scope->allow, expected);
    EXPECT_TRUE(scope->deny.empty());
    EXPECT_EQ(table().global_scope("core:window"), nullptr);
    EXPECT_EQ(table().global_scope("Opener"), nullptr);
    EXPECT_FALSE(table().own_commands());
}

// Each thread captures its own copy of the table by value and runs 50 rounds over every granted
// command. A mismatch means the www caller did not get exactly one grant with the www pattern, or
// the stranger got anything at all.
TEST(AccessDecision, ConcurrentDecisionsAgreeWithSerialOnes) {
    // Copies share one table and one lock; every thread must see the same answers.
    const std::vector<std::string> commands = granted_commands();
    const auto site = frond::caller_origin("https://www.vorlan.app/page?x#y");
    const auto stranger = frond::caller_origin("https://elsewhere.example/");
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t, copy = table()] {
            for (int round = 0; round < 50; ++round)
                for (const std::string& c : commands) {
                    const auto granted = copy.decide(c, "main", "main", site);
                    const auto refused = copy.decide(c, "main", "main", stranger);
                    if (!granted || granted->size() != 1 ||
                        (*granted)[0].remote_pattern != "https://www.vorlan.app/*" || refused)
                        ++wrong[t];
                }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// GrantList takes a span and a bit mask, where bit i selects grant i. With 0b1010, bits 1 and 3
// are set, so the size is 2, iteration visits all[1] then all[3], and list[1] is all[3]. A
// default-constructed list is empty.
TEST(AccessDecision, GrantListIteratesTheMatchingGrantsInOrder) {
    const std::span<const frond::Grant> all = table().grants_of("plugin:window|title");
    ASSERT_EQ(all.size(), 4u);
    const frond::GrantList list(all, 0b1010);
    EXPECT_EQ(list.size(), 2u);
    std::vector<const frond::Grant*> seen;
    for (const frond::Grant& g : list)
        seen.push_back(&g);
    EXPECT_EQ(seen, (std::vector<const frond::Grant*>{&all[1], &all[3]}));
    EXPECT_EQ(&list[1], &all[3]);
    EXPECT_TRUE(frond::GrantList().empty());
}

// ---- hand-made tables --------------------------------------------------------------------------

constexpr std::string_view main_window[] = {"main"};
// "*" matches any window label, as the denial test below shows with "anything".
constexpr std::string_view any_window[] = {"*"};
// The pattern list that materialize compiles. The last test shows that one pattern failing to
// compile fails the whole table.
constexpr std::string_view patterns[] = {"https://vorlan.app/*"};

// Each grant gives its origin kind, remote pattern (empty for Local), window patterns, web view
// patterns (empty here) and an optional scope.
constexpr frond::acl::GrantData allow_everywhere[] = {
    {OriginKind::Local, {}, any_window, {}, std::nullopt},
    {OriginKind::Remote, "https://vorlan.app/*", any_window, {}, std::nullopt},
};
// The denial names window "main", yet the test shows it also refuses window "other" for a remote
// caller.
constexpr frond::acl::GrantData deny_remote[] = {
    {OriginKind::Remote, "https://vorlan.app/*", main_window, {}, std::nullopt},
};
// Both commands are allowed from every origin and window. close is also listed in the denials
// below.
constexpr frond::acl::CommandGrantsData allowed[] = {{"plugin:window|close", allow_everywhere},
                                                     {"plugin:window|title", allow_everywhere}};
constexpr frond::acl::CommandGrantsData denied[] = {{"plugin:window|close", deny_remote}};

TEST(AccessDecision, ADenialForTheCallersOriginWins) {
    // Only the allowed list, the denied list, the pattern list and a false own_commands are
    // filled; the rest stay empty.
    const frond::acl::AccessTableData data{{}, allowed, denied, {}, {}, patterns, false};
    const auto t = AccessTable::materialize(data);
    ASSERT_TRUE(t.has_value());
    const auto remote = frond::caller_origin("https://vorlan.app/");
    const auto local = frond::caller_origin("http://frond.localhost/");

    // An allow grant also matches this caller, but the matching denial makes the result Denied.
    const auto refused = t->decide("plugin:window|close", "main", "main", remote);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AccessRefused::Denied);
    // The denial's origin context decides, not its window: another window is refused too.
    EXPECT_FALSE(t->decide("plugin:window|close", "other", "other", remote).has_value());
    // The local origin does not match the denial.
    EXPECT_TRUE(t->decide("plugin:window|close", "main", "main", local).has_value());
    // Wildcard window patterns match any label.
    const auto title = t->decide("plugin:window|title", "anything", "x", remote);
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ((*title)[0].remote_pattern, "https://vorlan.app/*");
}

// Grants come back in the order they are listed, not ranked by how exact their pattern is. The
// remote caller matches the wildcard grant (scope 7) and the exact one (scope 3), the Local grant
// between them is skipped, and scope 7 comes first.
TEST(AccessDecision, GrantsComeBackInTableOrder) {
    static constexpr std::string_view two_patterns[] = {"https://vorlan.app/*", "https://*.app/*"};
    static constexpr frond::acl::GrantData grants[] = {
        {OriginKind::Remote, "https://*.app/*", main_window, {}, 7u},
        {OriginKind::Local, {}, main_window, {}, std::nullopt},
        {OriginKind::Remote, "https://vorlan.app/*", main_window, {}, 3u},
    };
    static constexpr frond::acl::CommandGrantsData commands[] = {{"plugin:x|y", grants}};
    const frond::acl::AccessTableData data{{}, commands, {}, {}, {}, two_patterns, false};
    const auto t = AccessTable::materialize(data);
    ASSERT_TRUE(t.has_value());
    const auto d =
        t->decide("plugin:x|y", "main", "main", frond::caller_origin("https://vorlan.app/"));
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->size(), 2u);
    EXPECT_EQ((*d)[0].scope, 7u);
    EXPECT_EQ((*d)[1].scope, 3u);
}

// No command refers to this pattern, yet materialize still compiles it, fails with
// InvalidRemotePattern and puts the pattern text into describe's message.
TEST(AccessDecision, APatternThatDoesNotCompileStopsMaterialisation) {
    static constexpr std::string_view bad[] = {"https://vorlan.app/(unclosed"};
    const frond::acl::AccessTableData data{{}, {}, {}, {}, {}, bad, false};
    const auto t = AccessTable::materialize(data);
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(t.error().error, frond::AccessTableError::InvalidRemotePattern);
    EXPECT_NE(frond::describe(t.error()).find("https://vorlan.app/(unclosed"), std::string::npos);
}

} // namespace
