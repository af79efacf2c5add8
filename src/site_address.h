#pragma once
// The site the main window shows, and the host that counts as the site's own.

#include "url/url.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vorlan {

// The product website's root, used when the environment names no site.
inline constexpr std::string_view default_site_address = "https://vorlan.app";
inline constexpr const char* site_address_variable = "VORLAN_DESKTOP_URL";

struct SiteAddress {
    frond::url::Url address;
    // The address's host with one leading lower-case "www." removed; absent when the address has
    // no host (or an empty one, as a file address has).
    std::optional<std::string> host;
};

// The site host for an address: its serialised host, with one leading "www." removed byte-wise.
[[nodiscard]] std::optional<std::string> site_host_of(const frond::url::Url& address);

// Resolves the site address from the variable's raw bytes (nullopt when unset). A value that is not
// valid UTF-8 counts as unset; an empty value does not. On failure, answers the fatal message
// "VORLAN_DESKTOP_URL must be a valid URL: <ErrorName>".
[[nodiscard]] std::expected<SiteAddress, std::string>
resolve_site_address(std::optional<std::string_view> variable);

// Reads the variable from the process environment and resolves it.
[[nodiscard]] std::expected<SiteAddress, std::string> resolve_site_address_from_environment();

} // namespace vorlan
