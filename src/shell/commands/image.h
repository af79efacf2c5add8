#pragma once
// An image held in the resource table: straight 8-bit RGBA, rows top to bottom.

#include "bridge/resource_table.h"
#include "shell/call.h"

#include <cstdint>

namespace frond::commands {

struct Image : Resource {
    Bytes rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

} // namespace frond::commands
