#include "foundation/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace zorva {

std::string RandomIV(size_t n) {
    std::string bytes(n, '\0');
    size_t filled = 0;
    while (filled < n) {
        const ssize_t got = getrandom(bytes.data() + filled, n - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("RandomIV: no random bytes available");
        }
        filled += static_cast<size_t>(got);
    }
    return bytes;
}

}  // namespace zorva
