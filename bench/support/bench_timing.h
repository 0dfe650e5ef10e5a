#pragma once

// Timing helpers shared by the benchmarks that measure a workload beside a
// peer program: wall time of one run, the median of several, file sizes.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace benchtiming {

// Seconds fn took; ok receives what it returned.
template <class Fn>
double Seconds(Fn&& fn, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Bytes of the file, 0 when it cannot be read.
inline double FileSize(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0.0 : static_cast<double>(n);
}

}  // namespace benchtiming
