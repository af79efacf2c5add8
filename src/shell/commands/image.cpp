/*
 * Registers the "image" plugin, whose commands create Image resources from raw RGBA arrays and
 * read them back by resource id. "new" checks the byte array against width and height, moves the
 * pixels into a fresh Image, adds it to the context's resource table and answers the new id.
 * "rgba" and "size" look an id up through image_arg and answer the stored pixels or dimensions.
 * "from_bytes" and "from_path" always fail with the not-supported text.
 */
#include "shell/commands/image.h"

#include "bridge/command_context.h"
#include "shell/commands/commands.h"

#include <limits>

namespace frond::commands {
namespace {

// Failure is reported twice: as a null return and as text in `error`. Callers test the pointer and
// then read `error`. A missing rid argument, or a rid whose resource is absent or is not an Image,
// both give null.
std::shared_ptr<Image> image_arg(CommandContext& ctx, std::string& error) {
    auto rid = ctx.arg<ResourceId>("rid");
    if (!rid) {
        error = rid.error();
        return nullptr;
    }
    auto image = ctx.resources().get<Image>(*rid);
    if (!image) error = "resource id " + std::to_string(*rid) + " is not an image";
    return image;
}

// An array of whole numbers 0..255 (what the page's JSON encoding makes of a Uint8Array).
std::expected<Bytes, std::string> bytes_arg(CommandContext& ctx, std::string_view key) {
    auto value = ctx.arg_json(key);
    if (!value) return std::unexpected(value.error());
    const auto invalid = [&] {
        return std::unexpected(
            argument_error(key, ctx.command(), "invalid type: expected an array of bytes"));
    };
    // A non-array fails, and so does any element that is not an integer in 0..255, such as -1, 256
    // or 1.5. Either case rejects the whole argument with the same message.
    if (!value->is_array()) return invalid();
    Bytes bytes;
    bytes.reserve(value->size());
    for (const auto& element : *value) {
        if (!element.is_number_integer() || element.get<std::int64_t>() < 0 ||
            element.get<std::int64_t>() > 255)
            return invalid();
        // The range check above makes this conversion to uint8_t exact.
        bytes.push_back(element.get<std::uint8_t>());
    }
    return bytes;
}

Answer not_supported(CommandContext& ctx) {
    return Answer::failure("the image decoding features are not part of this shell: " +
                           ctx.call().command + " is not supported");
}

} // namespace

Plugin image_plugin() {
    Plugin plugin{"image", {}, {}};
    plugin.commands.emplace("new", [](CommandContext& ctx) {
        auto rgba = bytes_arg(ctx, "rgba");
        if (!rgba) return Answer::failure(rgba.error());
        auto width = ctx.arg<std::uint32_t>("width");
        if (!width) return Answer::failure(width.error());
        auto height = ctx.arg<std::uint32_t>("height");
        if (!height) return Answer::failure(height.error());
        // The product is computed in 64 bits so it cannot wrap. For example, 65536 x 65536 x 4 is
        // 17179869184, which is beyond uint32. A 2 x 3 image needs exactly 24 bytes.
        const std::uint64_t expected = std::uint64_t{*width} * *height * 4;
        if (rgba->size() != expected)
            return Answer::failure("invalid image: " + std::to_string(rgba->size()) +
                                   " bytes of RGBA data for " + std::to_string(*width) + " x " +
                                   std::to_string(*height) + " pixels (expected " +
                                   std::to_string(expected) + ")");
        auto image = std::make_shared<Image>();
        image->rgba = std::move(*rgba);
        image->width = *width;
        image->height = *height;
        // The Image is moved into the resource table, and the answer is only the id that add
        // returns.
        return Answer::success(Json(ctx.resources().add(std::move(image))));
    });
    plugin.commands.emplace("rgba", [](CommandContext& ctx) {
        std::string error;
        const auto image = image_arg(ctx, error);
        if (!image) return Answer::failure(error);
        return Answer::success(image->rgba);
    });
    plugin.commands.emplace("size", [](CommandContext& ctx) {
        std::string error;
        const auto image = image_arg(ctx, error);
        if (!image) return Answer::failure(error);
        return Answer::success(Json{{"width", image->width}, {"height", image->height}});
    });
    plugin.commands.emplace("from_bytes", not_supported);
    plugin.commands.emplace("from_path", not_supported);
    return plugin;
}

} // namespace frond::commands
