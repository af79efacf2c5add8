/*
 * Builds a 32 x 32 RGBA checkerboard of magenta and black cells at compile time and returns it as
 * a read-only span that stays valid for the whole process.
 */
#include "manifest/default_window_icon.h"

#include <array>

namespace vorlan {

namespace {

constexpr std::size_t side = default_window_icon_size;

constexpr std::array<std::uint8_t, side * side * 4> checkerboard() {
    std::array<std::uint8_t, side * side * 4> pixels{};
    for (std::size_t y = 0; y < side; ++y)
        for (std::size_t x = 0; x < side; ++x) {
            // Cells are 4 x 4 pixels. Pixel (5,2) gives 1+0, which is odd, so it is black; pixel
            // (5,5) gives 1+1, which is even, so it is magenta.
            const bool magenta = ((x / 4) + (y / 4)) % 2 == 0;
            std::uint8_t* p = &pixels[(y * side + x) * 4];
            p[0] = magenta ? 0xff : 0x00;
            p[1] = 0x00;
            p[2] = magenta ? 0xff : 0x00;
            p[3] = 0xff;
        }
    return pixels;
}

constexpr auto placeholder_pixels = checkerboard();

} // namespace

std::span<const std::uint8_t> placeholder_window_icon_pixels() {
    return placeholder_pixels;
}

} // namespace vorlan
