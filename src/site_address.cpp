#include "site_address.h"

#include "url/utf8.h"

#include <cstdlib>

namespace vorlan {
std::optional<std::string> site_host_of(const frond::url::Url& address) {
    if (!address.has_host() || address.hostname().empty()) return std::nullopt;
    std::string_view host = address.hostname();
    if (host.starts_with("www.")) host.remove_prefix(4);
    return std::string(host);
}

std::expected<SiteAddress, std::string>
resolve_site_address(std::optional<std::string_view> variable) {
    const std::string_view text =
        variable && frond::url::is_valid_utf8(*variable) ? *variable : default_site_address;
    auto parsed = frond::url::parse(text);
    if (!parsed) {
        return std::unexpected(std::string(site_address_variable) + " must be a valid URL: " +
                               std::string(frond::url::error_name(parsed.error())));
    }
    auto host = site_host_of(*parsed);
    return SiteAddress{std::move(*parsed), std::move(host)};
}

std::expected<SiteAddress, std::string> resolve_site_address_from_environment() {
    const char* value = std::getenv(site_address_variable);
    return resolve_site_address(value ? std::optional<std::string_view>(value) : std::nullopt);
}

} // namespace vorlan
