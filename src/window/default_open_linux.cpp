// Default-handler open on a freedesktop.org desktop, through GIO.
#include "window/default_open.h"

#include <gio/gio.h>
#include <string>

namespace vorlan {
namespace {

OsError os_error_from(GError* error) {
    OsError result{error->code, error->message};
    g_error_free(error);
    return result;
}

// Asks the desktop's file manager to show the folder. GDBus connections are thread-safe; the call
// is synchronous with a short timeout so that a missing file manager fails fast.
bool show_folder_in_file_manager(const char* folder_uri) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_error_free(error);
        return false;
    }
    const gchar* uris[] = {folder_uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowFolders", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (reply == nullptr) {
        g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

std::expected<void, OsError> launch_default_for_uri(const char* uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
        return std::unexpected(os_error_from(error));
    }
    return {};
}

} // namespace

std::expected<void, OsError> open_with_default_handler(std::string_view text) {
    const std::string owned(text);

    // A folder that exists (links followed) goes to the file manager.
    if (!owned.empty() && g_file_test(owned.c_str(), G_FILE_TEST_IS_DIR)) {
        GFile* folder = g_file_new_for_path(owned.c_str());
        gchar* uri = g_file_get_uri(folder);
        g_object_unref(folder);
        const bool shown = show_folder_in_file_manager(uri);
        std::expected<void, OsError> result;
        if (!shown) result = launch_default_for_uri(uri);
        g_free(uri);
        return result;
    }
    return launch_default_for_uri(owned.c_str());
}

} // namespace vorlan
