#include "site_address.h"

#include <cstdlib>

namespace vorlan {
namespace {

// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

} // namespace

std::optional<std::string> site_host_of(const frond::url::Url& address) {
    if (!address.has_host() || address.hostname().empty()) return std::nullopt;
    std::string_view host = address.hostname();
    if (host.starts_with("www.")) host.remove_prefix(4);
    return std::string(host);
}

std::expected<SiteAddress, std::string>
resolve_site_address(std::optional<std::string_view> variable) {
    const std::string_view text =
        variable && is_valid_utf8(*variable) ? *variable : default_site_address;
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
