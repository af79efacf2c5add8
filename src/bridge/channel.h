#pragma once
// The channel store: answers too large to paste into a script are kept here under a fresh data id
// until the page fetches them with the channel data fetch command (plugin:__frond_channel__|fetch,
// header Frond-Channel-Id). A fetch removes the data: each answer is delivered once, and nothing
// stays in memory after it.
//
// Data ids are 64-bit numbers from the OS random source, written in decimal: the fetch command is
// exempt from the access decision, so an id must not be guessable by another frame.

#include "shell/call.h"
#include "shell/plugin.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace frond::bridge {

class ChannelStore {
public:
    [[nodiscard]] std::string put(Payload data);
    // Removes and returns the data under `id`.
    [[nodiscard]] std::optional<Payload> take(std::string_view id);
    [[nodiscard]] std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Payload, std::less<>> data_;
    std::uint64_t fallback_counter_ = 0;
};

// The plug-in serving the fetch command: answers the kept data, or fails with
// "missing channel id header" / "data not found".
[[nodiscard]] Plugin channel_plugin(ChannelStore& store);

} // namespace frond::bridge
