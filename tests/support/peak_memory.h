#pragma once

// The process's resident memory as Linux reports it, for tests that bound
// what an operation holds at its peak.

#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

// A field of /proc/self/status in bytes; -1 when it cannot be read.
inline long long StatusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stoll(line.substr(n + 1)) * 1024;
    return -1;
}

// Starts a new peak at the current resident size (Linux 4.0 and later).
inline bool ResetPeak() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return refs.good();
}

}  // namespace testsupport
