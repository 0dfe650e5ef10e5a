#pragma once

// PDF files written byte by byte, for tests and benchmarks alike (no test
// framework needed).

#include <cstdio>
#include <string>
#include <utility>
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

// The first four objects of a one-page file of w x h points: the catalog,
// the page tree, the page (object 3) with the resources given (a dictionary
// or a reference) and its content stream (object 4).
inline std::vector<std::string> OnePageBodies(double w, double h, const std::string& resources,
                                              const std::string& content) {
    char size[64];
    std::snprintf(size, sizeof size, "%g %g", w, h);
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::string(size) +
                "] /Contents 4 0 R /Resources " + resources + " >>",
            StreamObj("", content)};
}

// A one-page file (see OnePageBodies) whose objects from number 5 on are
// the ones given.
inline std::string OnePagePdf(double w, double h, const std::string& resources, const std::string& content,
                              const std::vector<std::string>& objects = {}) {
    std::vector<std::string> bodies = OnePageBodies(w, h, resources, content);
    bodies.insert(bodies.end(), objects.begin(), objects.end());
    return BuildPdf(bodies);
}

// The objects of a file numbered from 1 in the order they are added; Add
// gives the new object's reference ("n 0 R"), Set fills in an object added
// earlier as a placeholder.
struct PdfObjects {
    std::vector<std::string> bodies;

    PdfObjects() = default;
    explicit PdfObjects(std::vector<std::string> first) : bodies(std::move(first)) {}
    std::string Add(const std::string& body) {
        bodies.push_back(body);
        return std::to_string(bodies.size()) + " 0 R";
    }
    void Set(const std::string& ref, const std::string& body) { bodies.at(std::stoul(ref) - 1) = body; }
    std::string Bytes() const { return BuildPdf(bodies); }
};

// A type 2 function over [0 1] from c0 to c1 (exponent 1): a linear ramp.
inline std::string ExpFunction(const std::string& c0, const std::string& c1) {
    return "<< /FunctionType 2 /Domain [0 1] /C0 [" + c0 + "] /C1 [" + c1 + "] /N 1 >>";
}

}  // namespace testsupport
