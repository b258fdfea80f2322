// The secure random source; see NetRandom.h.
#include "net/NetRandom.h"

#include <cerrno>
#include <sys/random.h>
#include <system_error>

namespace dm {

std::uint32_t SecureRandom32() {
    std::uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t filled = 0;
    while (filled < sizeof value) {
        // getrandom may fill fewer bytes than asked, so the loop asks again for the rest at bytes
        // + filled; an interrupted call (EINTR) is retried and any other failure throws.
        const ssize_t got = getrandom(bytes + filled, sizeof value - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    return value;
}

} // namespace dm
