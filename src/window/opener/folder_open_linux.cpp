/*
 * Converts a folder path to a file URI and launches the desktop's default handler for it,
 * returning GLib's error message when either step fails.
 */
#include "window/opener/folder_open.h"

#include <gio/gio.h>
#include <memory>

namespace vorlan::opener {

std::expected<void, std::string> open_folder(const std::filesystem::path& folder) {
    GError* error = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> uri{
        g_filename_to_uri(folder.c_str(), nullptr, &error), &g_free};
    if (uri) g_app_info_launch_default_for_uri(uri.get(), nullptr, &error);
    if (!error) return {};
    std::string message = error->message;
    g_error_free(error);
    return std::unexpected(std::move(message));
}

} // namespace vorlan::opener
