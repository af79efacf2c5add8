#include "window/navigation_policy.h"

namespace vorlan {

NavigationDecision decide(const std::optional<std::string>& site_host,
                          const frond::url::Url& target) {
    // 1. Without a site host, every navigation stays.
    if (!site_host) return NavigationDecision::Allow;
    // 2. A target without a host stays (the empty host of file:/// counts as none).
    if (!target.has_host() || target.hostname().empty()) return NavigationDecision::Allow;
    // 3. One leading "www." comes off, byte for byte.
    std::string_view candidate = target.hostname();
    if (candidate.starts_with("www.")) candidate.remove_prefix(4);
    // 4. Same bytes: the site's own host.
    if (candidate == *site_host) return NavigationDecision::Allow;
    // 5. Foreign.
    return NavigationDecision::Refuse;
}

NavigationHandler::NavigationHandler(frond::url::Url site_address,
                                     std::optional<std::string> site_host,
                                     NavigationEffects effects)
    : site_address_(std::move(site_address)), site_host_(std::move(site_host)),
      effects_(std::move(effects)) {}

NavigationDecision NavigationHandler::operator()(const frond::url::Url& target,
                                                 NavigationPhase phase,
                                                 const frond::url::Url* load_start) const {
    const NavigationDecision decision = decide(site_host_, target);
    if (decision == NavigationDecision::Allow) return decision;

    const bool site_address_moved =
        phase == NavigationPhase::Redirect && load_start != nullptr && *load_start == site_address_;
    if (effects_.open_externally) effects_.open_externally(target.href());
    if (site_address_moved) {
        if (effects_.show_site_moved) effects_.show_site_moved();
    } else if (effects_.navigate_back) {
        effects_.navigate_back();
    }
    return NavigationDecision::Refuse;
}

} // namespace vorlan
