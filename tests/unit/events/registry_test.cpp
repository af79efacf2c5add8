/*
 * Exercises the listener registry: concurrent adds on two registries, grouping of deliveries by
 * web view, removal keyed by web view, event and id, and dropping every listener of one web view.
 * Each test builds its own registries, so no state carries between tests. The first test expects
 * ids taken from two separate registries never to collide and never to be zero.
 */
#include "bridge/events/registry.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace frond::events;

// Eight threads alternate between the two registries, with odd t on first and even t on second,
// and each adds 2000 listeners. The set of all 16000 ids must hold no duplicate.
TEST(ListenerRegistry, IdsAreUniqueAcrossThreadsAndRegistries) {
    constexpr int threads = 8;
    constexpr int per_thread = 2000;
    ListenerRegistry first;
    ListenerRegistry second;
    std::vector<std::vector<EventId>> ids(threads);
    {
        // Each jthread joins when this block's vector is destroyed, so every ids list is complete
        // before the checks below read it.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                auto& registry = t % 2 ? first : second;
                for (int i = 0; i < per_thread; ++i)
                    ids[t].push_back(registry.add("main", "e", EventTarget::any()));
            });
        }
    }
    std::set<EventId> all;
    for (const auto& list : ids) {
        all.insert(list.begin(), list.end());
        // Each thread sees its own ids increase.
        EXPECT_TRUE(std::ranges::is_sorted(list));
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * per_thread));
    EXPECT_EQ(all.count(0), 0u);
    // Each add must leave exactly one listener behind, so the two snapshots together hold 16000
    // entries.
    EXPECT_EQ(first.snapshot().size() + second.snapshot().size(), all.size());
}

// Deliveries come as one entry per web view, in the order each web view first registered, with its
// ids in registration order. The "pong" listener is never included. Targeting window "main" drops
// b. Targeting app() keeps only a, whose target is any().
TEST(ListenerRegistry, DeliveriesGroupIdsByWebviewInRegistrationOrder) {
    ListenerRegistry registry;
    const auto a = registry.add("main", "ping", EventTarget::any());
    const auto b = registry.add("other", "ping", EventTarget::window("other"));
    const auto c = registry.add("main", "ping", EventTarget::window("main"));
    registry.add("main", "pong", EventTarget::any());

    EXPECT_EQ(registry.deliveries("ping"),
              (std::vector<Delivery>{{"main", {a, c}}, {"other", {b}}}));
    EXPECT_EQ(registry.deliveries("ping", EventTarget::window("main")),
              (std::vector<Delivery>{{"main", {a, c}}}));
    EXPECT_EQ(registry.deliveries("ping", EventTarget::app()),
              (std::vector<Delivery>{{"main", {a}}}));
    EXPECT_TRUE(registry.deliveries("nothing").empty());
}

// Removal succeeds only when web view, event and id all match. A second removal of the same id
// reports false.
TEST(ListenerRegistry, RemoveNeedsTheRegisteringWebviewAndTheEvent) {
    ListenerRegistry registry;
    const auto id = registry.add("main", "ping", EventTarget::any());
    EXPECT_FALSE(registry.remove("other", "ping", id));
    EXPECT_FALSE(registry.remove("main", "pong", id));
    EXPECT_TRUE(registry.remove("main", "ping", id));
    EXPECT_FALSE(registry.remove("main", "ping", id));
    EXPECT_TRUE(registry.snapshot().empty());
}

// Removing "main" must clear its window-targeted listener and leave the other web view's listener
// as it was, id included.
TEST(ListenerRegistry, RemoveWebviewForgetsOnlyThatWebview) {
    ListenerRegistry registry;
    registry.add("main", "frond://close-requested", EventTarget::window("main"));
    const auto kept = registry.add("other", "ping", EventTarget::any());
    EXPECT_TRUE(registry.has_listener("frond://close-requested", EventTarget::window("main")));
    registry.remove_webview("main");
    EXPECT_FALSE(registry.has_listener("frond://close-requested", EventTarget::window("main")));
    EXPECT_EQ(registry.snapshot(),
              (std::vector<Listener>{{"other", "ping", EventTarget::any(), kept}}));
}

} // namespace
