// The portable part of the shell: label rules and window descriptions.
#include "shell/app.h"

#include <algorithm>

namespace frond {

// An empty label passes, because all_of holds for an empty range.
std::expected<void, std::string> validate_label(std::string_view label) {
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    };
    if (!std::all_of(label.begin(), label.end(), allowed)) {
        return std::unexpected(
            std::string("Window labels must only include alphanumeric characters, `-`, `/`, `:` "
                        "and `_`."));
    }
    return {};
}

// The web view label starts as a copy of the window label, taken before label is moved into
// description_.label; webview() can replace it later.
WindowBuilder::WindowBuilder(App app, std::string label) : app_(std::move(app)) {
    description_.webview_label = label;
    description_.label = std::move(label);
}

// Replaces both the web view's label and its address. Neither value is validated here.
WindowBuilder& WindowBuilder::webview(std::string label, url::Url address) {
    description_.webview_label = std::move(label);
    description_.address = std::move(address);
    return *this;
}

WindowBuilder& WindowBuilder::title(std::string title) {
    description_.title = std::move(title);
    return *this;
}

WindowBuilder& WindowBuilder::inner_size(double width, double height) {
    description_.width = width;
    description_.height = height;
    return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
    // Setting a minimum size makes min_size present; without this call it stays empty.
    description_.min_size = std::pair{width, height};
    return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationHandler handler) {
    description_.navigation = std::move(handler);
    return *this;
}

} // namespace frond
