// Outside answers of a time-stamp authority, as the transport reads them
// from its socket: status line, header fields, lengths, chunks and bodies.
// A body handed out must be non-empty and at most 1 MiB.
//
// Seeds are in fuzz/tsa_http/, for example:
//   mkdir -p /tmp/tsa-http && cp fuzz/tsa_http/* /tmp/tsa-http/
//   build-fuzz/fuzz/fuzz_tsa_http -max_total_time=600 /tmp/tsa-http
// Inputs that once crashed go into fuzz/tsa_http/, replayed by the test suite.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "security/tsa_fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The whole answer must fit the socket's buffer before it is read.
    if (size > 65536) return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    int room = 1 << 20;
    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(ends[0], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(ends[0], SHUT_WR);
    std::vector<uint8_t> body;
    std::string why;
    const bool ok = zorva::ReadTsaAnswer(ends[1], "fuzz", body, &why);
    if (ok && (body.empty() || body.size() > (size_t{1} << 20))) __builtin_trap();
    if (!ok && !body.empty()) __builtin_trap();
    close(ends[0]);
    close(ends[1]);
    return 0;
}
