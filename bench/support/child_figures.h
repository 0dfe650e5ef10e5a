#pragma once

// The figures a benchmark's child prints on one line, "tag name=value ...",
// read back by the parent; and the number of measured runs.

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "bench_inputs.h"

namespace benchtiming {

// The figures of the last line of the file that starts with tag, by name.
inline std::map<std::string, double> ReadFigures(const std::string& path, const char* tag) {
    std::map<std::string, double> out;
    const std::string text = ReadWhole(path);
    const size_t at = text.rfind(tag);
    if (at == std::string::npos) return out;
    std::istringstream line(text.substr(at + std::strlen(tag), text.find('\n', at) - at));
    std::string word;
    while (line >> word) {
        const size_t eq = word.find('=');
        double v = 0;
        const char* end = word.data() + word.size();
        if (eq != std::string::npos && std::from_chars(word.data() + eq + 1, end, v).ptr == end)
            out[word.substr(0, eq)] = v;
    }
    return out;
}

// ZORVA_BENCH_REPEATS when it is a positive number, else 5.
inline int Repeats() {
    const char* env = std::getenv("ZORVA_BENCH_REPEATS");
    int n = 0;
    if (env) std::from_chars(env, env + std::strlen(env), n);
    return n > 0 ? n : 5;
}

}  // namespace benchtiming
