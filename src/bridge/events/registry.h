#pragma once
// The shell's record of the page listeners: which web view listens to which event, for which
// target, under which event id. Thread-safe: commands run on worker threads, the shell's own
// events are raised on the main thread.

#include "bridge/events/event.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frond::events {

// Unique within the process; numbers the page can hold exactly (below 2^53).
using EventId = std::uint32_t;

// The next event id of the process: 1, 2, 3, ... from any thread, never the same twice.
[[nodiscard]] EventId next_event_id();

struct Listener {
    std::string webview_label;
    std::string event;
    EventTarget target;
    EventId id = 0;

    friend bool operator==(const Listener&, const Listener&) = default;
};

// The listener ids of one web view that an event reaches, in registration order.
struct Delivery {
    std::string webview_label;
    std::vector<EventId> ids;

    friend bool operator==(const Delivery&, const Delivery&) = default;
};

class ListenerRegistry {
public:
    // Records a new listener and answers its id.
    EventId add(std::string webview_label, std::string event, EventTarget target);

    // Forgets the listener `id` of `event`, registered by `webview_label`. False when there was
    // none (already removed, or registered by another web view, whose page keeps its own entry).
    bool remove(std::string_view webview_label, std::string_view event, EventId id);

    // Forgets every listener of a web view; for a web view whose document was replaced (its page
    // registry went with the old document) or that was destroyed.
    void remove_webview(std::string_view webview_label);

    // The listeners of `event` grouped by web view (web views in order of their first listener).
    // With a target, only the listeners whose registered target it reaches (target_matches).
    [[nodiscard]] std::vector<Delivery>
    deliveries(std::string_view event, const std::optional<EventTarget>& target = {}) const;

    // Whether any listener of `event` is reached by `target`.
    [[nodiscard]] bool has_listener(std::string_view event, const EventTarget& target) const;

    [[nodiscard]] std::vector<Listener> snapshot() const;

private:
    mutable std::mutex mutex_;
    std::vector<Listener> listeners_; // in registration order
};

} // namespace frond::events
