/*
 * Keeps the listener list behind one mutex, and every member holds the lock for its whole pass, so
 * worker threads and the main thread each see a change entirely or not at all. Ids come from a
 * process-wide counter outside the lock.
 */
#include "bridge/events/registry.h"

#include <algorithm>
#include <atomic>

namespace frond::events {

EventId next_event_id() {
    static std::atomic<EventId> last{0};
    // Relaxed ordering is enough because only uniqueness matters. fetch_add returns the old value,
    // so the first call answers 1.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

EventId ListenerRegistry::add(std::string webview_label, std::string event, EventTarget target) {
    // The id is taken before the lock, so when threads race, ids in listeners_ need not ascend;
    // registration order is the push order.
    const EventId id = next_event_id();
    std::lock_guard lock(mutex_);
    listeners_.push_back({std::move(webview_label), std::move(event), std::move(target), id});
    return id;
}

bool ListenerRegistry::remove(std::string_view webview_label, std::string_view event, EventId id) {
    std::lock_guard lock(mutex_);
    const auto removed = std::erase_if(listeners_, [&](const Listener& l) {
        // All three must match, so one web view cannot remove another's listener by id alone.
        return l.id == id && l.event == event && l.webview_label == webview_label;
    });
    return removed > 0;
}

void ListenerRegistry::remove_webview(std::string_view webview_label) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [&](const Listener& l) { return l.webview_label == webview_label; });
}

std::vector<Delivery> ListenerRegistry::deliveries(std::string_view event,
                                                   const std::optional<EventTarget>& target) const {
    std::vector<Delivery> result;
    std::lock_guard lock(mutex_);
    for (const auto& listener : listeners_) {
        if (listener.event != event) continue;
        if (target && !target_matches(*target, listener.target)) continue;
        // A linear search over the groups built so far; a web view's first listener fixes the
        // place of its group.
        auto delivery = std::ranges::find(result, listener.webview_label, &Delivery::webview_label);
        if (delivery == result.end())
            delivery = result.insert(result.end(), Delivery{listener.webview_label, {}});
        delivery->ids.push_back(listener.id);
    }
    return result;
}

bool ListenerRegistry::has_listener(std::string_view event, const EventTarget& target) const {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(listeners_, [&](const Listener& l) {
        // Unlike deliveries, a target is required here.
        return l.event == event && target_matches(target, l.target);
    });
}

std::vector<Listener> ListenerRegistry::snapshot() const {
    std::lock_guard lock(mutex_);
    // The copy is taken under the lock, so later changes do not show in it.
    return listeners_;
}

} // namespace frond::events
