#pragma once
// The main window: the one window of the application, labelled "main", showing the site.

#include "shell/app.h"
#include "site_address.h"

#include <expected>
#include <string>

namespace vorlan {

inline constexpr const char* main_window_label = "main";
inline constexpr const char* main_window_title = "Vorlan";

// Builds the main window on the running application: 1280 x 800 logical pixels, at least
// 800 x 600, loading the site address, with the navigation policy as its navigation handler.
[[nodiscard]] std::expected<void, std::string> build_main_window(frond::App& app, SiteAddress site);

} // namespace vorlan
