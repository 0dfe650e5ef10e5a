#pragma once

// PDF files written byte by byte, for tests and benchmarks alike (no test
// framework needed).

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// A stream object body: the dictionary entries, /Length, then the data.
inline std::string StreamObj(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A classic file: bodies[k] is object k + 1, object 1 is the catalog. The
// trailer's /Size is the object count plus one unless size says otherwise.
inline std::string BuildPdf(const std::vector<std::string>& bodies, long long size = -1) {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t off : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    const long long written = size < 0 ? static_cast<long long>(bodies.size() + 1) : size;
    out += "trailer\n<< /Size " + std::to_string(written) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace testsupport
