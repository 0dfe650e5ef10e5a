#include "foundation/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zorva {

std::string RandomIV(size_t n) {
    std::string bytes(n, '\0');
    size_t filled = 0;
    while (filled < n) {
        // Blocks until the kernel's pool is seeded; a short read only continues.
        const ssize_t got = getrandom(bytes.data() + filled, n - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Keys and salts from a weaker source would be guessable: fail instead.
            const std::string reason = got < 0 ? std::strerror(errno) : "no bytes returned";
            throw std::runtime_error("no random bytes available (" + reason + ")");
        }
        filled += static_cast<size_t>(got);
    }
    return bytes;
}

}  // namespace zorva
