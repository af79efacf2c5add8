/*
 * Builds the application's main window and connects the navigation policy to it. The effect
 * closures look the window up by its label through the application handle on each call. A shared
 * NavigationHandler holds the site address and host. The window's navigation callback maps the
 * shell's request to a policy phase, and maps the policy's decision to the shell's answer.
 */
#include "window/main_window.h"

#include "vorlan_window_embedded.h"
#include "window/default_open.h"
#include "window/navigation_policy.h"

#include <memory>

namespace vorlan {

std::expected<void, std::string> build_main_window(frond::App& app, SiteAddress site) {
    // The handler's effects reach the main window through the application handle, by label.
    NavigationEffects effects{
        .open_externally =
            [](std::string_view href) {
                // Discarded: a refused navigation stays refused whatever the desktop answers.
                (void)open_with_default_handler(href);
            },
        .navigate_back = {},
        .show_site_moved = {},
    };
    // site.address is moved into the webview below, so both closures take their own copy of it
    // now.
    const frond::url::Url back_to = site.address;
    effects.navigate_back = [app, back_to]() {
        if (auto window = app.get_window(main_window_label)) (void)window->navigate(back_to);
    };
    effects.show_site_moved = [app, back_to]() {
        if (auto window = app.get_window(main_window_label)) {
            window->show_page_for(back_to, vorlan::window::site_moved_html);
        }
    };
    auto handler =
        std::make_shared<NavigationHandler>(site.address, std::move(site.host), std::move(effects));

    auto window = frond::WindowBuilder(app, main_window_label)
                      .webview(main_window_label, std::move(site.address))
                      .title(main_window_title)
                      .inner_size(1280, 800)
                      .min_inner_size(800, 600)
                      .on_navigation([handler](const frond::NavigationRequest& request) {
                          // Every step other than a redirect is decided as the start of a
                          // navigation.
                          const NavigationPhase phase =
                              request.step == frond::NavigationStep::Redirect
                                  ? NavigationPhase::Redirect
                                  : NavigationPhase::Start;
                          return (*handler)(request.target, phase, request.load_start) ==
                                         NavigationDecision::Allow
                                     ? frond::NavigationResponse::Allow
                                     : frond::NavigationResponse::Refuse;
                      })
                      .build();
    // A failed build hands its error text back to the caller.
    if (!window) return std::unexpected(std::move(window.error()));
    return {};
}

} // namespace vorlan
