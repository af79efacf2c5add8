/*
 * Keeps payloads under random decimal keys until one fetch removes them, and offers that fetch as
 * a plug-in command. put and take lock the same mutex, so worker threads may store and fetch at
 * once, and a given id yields its data at most once. The fetch handler reads the id from the
 * channel id header and answers with the payload it took.
 */
#include "bridge/channel.h"

#include "bridge/command_context.h"
#include "bridge/names.h"
#include "bridge/os_random.h"

#include <array>
#include <cstring>

namespace frond::bridge {

std::string ChannelStore::put(Payload data) {
    std::scoped_lock lock(mutex_);
    // Retries whenever the key is already taken, so put never overwrites stored data.
    for (;;) {
        std::array<std::uint8_t, 8> bytes{};
        std::uint64_t id = 0;
        if (os_random_bytes(bytes)) {
            std::memcpy(&id, bytes.data(), sizeof id);
        } else {
            // The OS source failing after start-up is not expected; stay unique at least.
            id = ++fallback_counter_;
        }
        std::string key = std::to_string(id);
        if (data_.contains(key)) continue;
        data_.emplace(key, std::move(data));
        return key;
    }
}

std::optional<Payload> ChannelStore::take(std::string_view id) {
    std::scoped_lock lock(mutex_);
    const auto it = data_.find(id);
    if (it == data_.end()) return std::nullopt;
    Payload data = std::move(it->second);
    data_.erase(it);
    return data;
}

std::size_t ChannelStore::size() const {
    std::scoped_lock lock(mutex_);
    return data_.size();
}

Plugin channel_plugin(ChannelStore& store) {
    Plugin plugin{std::string(channel_plugin_name), {}, {}};
    // The store is captured by reference, so it must outlive the plug-in and its handler.
    plugin.commands.emplace("fetch", [&store](CommandContext& ctx) {
        const auto id = ctx.header(channel_id_header);
        if (!id) return Answer::failure("missing channel id header");
        auto data = store.take(*id);
        if (!data) return Answer::failure("data not found");
        return Answer::success(std::move(*data));
    });
    return plugin;
}

} // namespace frond::bridge
