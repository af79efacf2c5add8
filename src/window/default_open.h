#pragma once
// Opening a text (an address, or a folder's path) with the desktop's default handler: the one way
// anything leaves the shell for another application. No check of its own: the caller has decided
// that the text may be opened. Does not wait for the application it starts. Callable from any
// thread (the navigation policy calls it on the main thread, the opener's commands on workers).

#include <expected>
#include <string>
#include <string_view>

namespace vorlan {

// An operating-system error: its code and the system's message for it.
struct OsError {
    int code = 0;
    std::string message;

    // "<message> (os error <code>)"
    [[nodiscard]] std::string text() const {
        return message + " (os error " + std::to_string(code) + ")";
    }
};

// Linux: an existing folder (links followed) is shown in the file manager
// (org.freedesktop.FileManager1.ShowFolders on the session bus), falling back to the default
// handler for the folder's file:// address; anything else goes to the default handler for the
// text. Errors carry GIO's message and error code.
[[nodiscard]] std::expected<void, OsError> open_with_default_handler(std::string_view text);

} // namespace vorlan
