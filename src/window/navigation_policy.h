#pragma once
// The navigation policy of the main window: the site's own host stays in the window, every other
// host is refused there and handed to the desktop's default handler, and the window goes back to
// the site address. Portable: the decision is a pure function, the effects are injected.

#include "url/url.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorlan {

enum class NavigationDecision { Allow, Refuse };

// Decide for target `target` (already parsed by the WHATWG URL parser):
//   1. no site host: allow;
//   2. a target without a host (about:blank, data:, mailto:, tel:, file:///...): allow;
//   3. the target's serialised host with one leading lower-case "www." removed, compared byte for
//      byte with the site host: equal allows, anything else refuses.
// Scheme, port, user information, path, query and fragment play no part.
[[nodiscard]] NavigationDecision decide(const std::optional<std::string>& site_host,
                                        const frond::url::Url& target);

// What the main window's navigation handler does besides deciding. Every result is discarded.
struct NavigationEffects {
    // Opens the full serialised address with the desktop's default handler.
    std::function<void(std::string_view href)> open_externally;
    // Sends the main window to the site address, synchronously.
    std::function<void()> navigate_back;
    // Shows the built-in page saying that the site has moved to another host (see below).
    std::function<void()> show_site_moved;
};

// Which part of a top-level navigation is being decided.
enum class NavigationPhase { Start, Redirect };

// The navigation handler: the policy plus its effects, with one guard against a cycle.
//
// The cycle: when the site address itself redirects off the site host, every return to the site
// address would be refused again and the foreign address opened again, without end. So a refusal
// at a redirect step of a load that began at the site address does not send the window back: the
// foreign address is opened once, and the window shows the site-moved page, whose button loads
// the site address again (and so tries once more). The handler keeps no state of its own.
class NavigationHandler {
public:
    NavigationHandler(frond::url::Url site_address, std::optional<std::string> site_host,
                      NavigationEffects effects);

    // `load_start`: the address the load began with, when known.
    NavigationDecision operator()(const frond::url::Url& target, NavigationPhase phase,
                                  const frond::url::Url* load_start) const;

    [[nodiscard]] const frond::url::Url& site_address() const { return site_address_; }

private:
    frond::url::Url site_address_;
    std::optional<std::string> site_host_;
    NavigationEffects effects_;
};

} // namespace vorlan
