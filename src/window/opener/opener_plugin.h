#pragma once
// The external opener as a plug-in of the shell, under the name "opener":
//   open_url {url, with?}           the address, after the scope check, to the default handler
//   reveal_item_in_dir {paths}      the files shown in the file manager, grouped by folder
//   open_path {path, with?}         a path, after its own scope check, to the default handler
//                                   (not granted to the site: the bridge refuses every call)
// and, when switched on, the link script in every page.

#include "manifest/access_table.h"
#include "shell/plugin.h"

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace vorlan::opener {

inline constexpr std::string_view plugin_name = "opener";

struct OpenerOptions {
    // The application's access table: the opener's global scope and the grants' command scopes.
    // The plug-in is registered before the manifest is materialised, so it asks at call time;
    // while this answers null every address and path is refused.
    std::function<const frond::AccessTable*()> access_table;
    // How an admitted text leaves the program: the desktop's default handler
    // (open_with_default_handler); the error is the text the page receives.
    std::function<std::expected<void, std::string>(std::string_view)> open;
    bool link_script = true;
};

// `open` left empty means the desktop's default handler.
[[nodiscard]] frond::Plugin make_opener_plugin(OpenerOptions options);

} // namespace vorlan::opener
