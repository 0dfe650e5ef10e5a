#pragma once

// The HTTP transport to a time-stamp authority: one POST of an RFC 3161
// request to the one URL the host named, and its answer. No redirects, no
// proxy, no other scheme; the library opens a connection only here.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

// True when url has the one form the transport uses: http://host[:port][/path],
// host a name or an IPv4 address, port 1..65535 (80 when absent), path "/"
// when absent, printable ASCII only. Anything else is a bad argument for the
// callers, not a failed exchange; why (when given) then says what is wrong.
bool TsaUrlUsable(const std::string& url, std::string* why = nullptr);

// The longest a whole exchange may take: connecting, sending and reading
// together. Each wait inside is bounded on its own (10 seconds) as well.
inline constexpr std::chrono::milliseconds kTsaCallLimit{30000};

// Posts an RFC 3161 request to an http:// time-stamp authority; true with the
// whole response body. On false the response is untouched and why (when
// given) says what failed, as a phrase that can follow "<Export>: ". The
// exchange ends, failing with a reason that names the deadline, once limit
// has passed.
bool TSAFetch(const std::string& url, const std::vector<uint8_t>& request, std::vector<uint8_t>& response,
              std::string* why = nullptr, std::chrono::milliseconds limit = kTsaCallLimit);

// Reads the authority's HTTP answer from the connected socket fd (where
// names it in reasons): true with the body of a 200 answer, as TSAFetch.
bool ReadTsaAnswer(int fd, const std::string& where, std::vector<uint8_t>& response,
                   std::string* why = nullptr, std::chrono::milliseconds limit = kTsaCallLimit);

}  // namespace zorva
