#include "bridge/os_random.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace frond {

std::expected<void, std::string> os_random_bytes(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        // Flags 0: the urandom pool, which blocks only until it has been seeded once at boot.
        const ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::string("getrandom failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace frond
