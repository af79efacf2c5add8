// Vorlan Desktop: the Vorlan website in one window, on the Frond application shell.
#include "manifest/manifest_thread.h"
#include "shell/app.h"
#include "site_address.h"
#include "window/main_window.h"
#include "window/opener/opener_plugin.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::exit(101);
}

// The parts of the manifest that the shell itself reads.
frond::Context shell_context(const vorlan::Manifest& manifest) {
    frond::Context context;
    context.identifier = manifest.settings.identity.identifier;
    context.product_name = manifest.settings.identity.product_name;
    context.version = manifest.settings.identity.version;
    context.access_table = std::make_shared<const frond::AccessTable>(manifest.access_table);
    const vorlan::RgbaImage& icon = manifest.default_window_icon;
    context.default_window_icon = frond::Icon{
        icon.width, icon.height, std::vector<std::uint8_t>(icon.pixels.begin(), icon.pixels.end())};
    return context;
}

// Runs once on the main thread when the event loop is ready: the site address, then the window.
std::expected<void, std::string> setup(frond::App& app) {
    auto site = vorlan::resolve_site_address_from_environment();
    if (!site) {
        // Fatal in its own words, without the setup hook's prefix.
        app.fatal(std::move(site.error()));
        return {};
    }
    return vorlan::build_main_window(app, std::move(*site));
}

// The access table of the materialised manifest, for the opener's scopes. The opener is registered
// before the manifest exists, so it asks at call time; until then it sees none.
std::atomic<const frond::AccessTable*> opener_access_table{nullptr};

} // namespace

// The program reads no command line.
int main() {
    // The builder's defaults include the script bridge's invoke key for this process.
    frond::Builder builder;
    builder.plugin(vorlan::opener::make_opener_plugin({
        .access_table = [] { return opener_access_table.load(); },
        .open = {},
        .link_script = true,
    }));
    builder.setup(setup);

    auto manifest = vorlan::materialize_on_manifest_thread();
    if (!manifest) fail(manifest.error().message);
    // Kept for the life of the process: the opener reads it from worker threads.
    static const frond::AccessTable table = manifest->access_table;
    opener_access_table.store(&table);

    auto app = std::move(builder).build(shell_context(*manifest));
    if (!app) fail("error while running the Vorlan desktop app: " + app.error());

    app->run([](frond::App&, frond::RunEvent) {});
}
