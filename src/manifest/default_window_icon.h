#pragma once
// The default window icon's pixels, 32 x 32 RGBA.
//
// PLACEHOLDER: until the logo's bitmap is generated from icons/, this is a magenta and black
// checkerboard of 4 x 4 cells, unmistakable in a title bar.

#include <cstdint>
#include <span>

namespace vorlan {

inline constexpr std::uint32_t default_window_icon_size = 32;

[[nodiscard]] std::span<const std::uint8_t> placeholder_window_icon_pixels();

} // namespace vorlan
