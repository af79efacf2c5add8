// Showing files on a freedesktop desktop: the file manager's D-Bus interface
// org.freedesktop.FileManager1 (ShowItems), and, when no file manager answers, the folder opened
// with the desktop's default handler for it.
#include "window/default_open.h"
#include "window/opener/reveal.h"

#include <gio/gio.h>
#include <memory>

namespace vorlan::opener {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};

using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;
using Error = std::unique_ptr<GError, ErrorFree>;
using Text = std::unique_ptr<gchar, GFree>;

constexpr const char* file_manager_name = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";
constexpr const char* file_manager_interface = "org.freedesktop.FileManager1";
// A file manager started on demand by the bus may take a while to answer its first call.
constexpr int file_manager_timeout_ms = 10'000;

// Asks the session's file manager to show `items`, selected in their folder. False when there is
// no session bus, no file manager on it, or the call failed.
bool show_items_by_file_manager(std::span<const std::filesystem::path> items) {
    GError* raw = nullptr;
    Connection bus{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw)};
    Error error{raw};
    if (!bus) return false;

    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const auto& item : items) {
        raw = nullptr;
        Text uri{g_filename_to_uri(item.c_str(), nullptr, &raw)};
        Error uri_error{raw};
        if (!uri) {
            g_variant_builder_clear(&uris);
            return false;
        }
        g_variant_builder_add(&uris, "s", uri.get());
    }
    // ShowItems(as uris, s startup_id); the call takes the floating parameters tuple.
    raw = nullptr;
    Variant reply{g_dbus_connection_call_sync(
        bus.get(), file_manager_name, file_manager_path, file_manager_interface, "ShowItems",
        g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, file_manager_timeout_ms,
        nullptr, &raw)};
    error.reset(raw);
    return reply != nullptr;
}

} // namespace

std::expected<void, std::string>
show_items_in_folder(const std::filesystem::path& folder,
                     std::span<const std::filesystem::path> items) {
    if (show_items_by_file_manager(items)) return {};
    // No file manager answered: at least open the folder. A failure here is not reported either.
    (void)vorlan::open_with_default_handler(path_to_utf8(folder));
    return {};
}

} // namespace vorlan::opener
