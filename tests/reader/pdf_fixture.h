#pragma once

// Small PDF files written as readable text: the helper numbers the objects
// from 1, fills in the xref offsets and startxref.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "reader/source_doc.h"

namespace fixture {

struct Built {
    std::string bytes;
    std::vector<size_t> offsets;  // offsets[n] = offset of object n (0 unused)
    size_t xrefAt = 0;
};

// "%PDF-1.4", objects 1..n from bodies, a classic xref table, a trailer
// with /Size, /Root 1 0 R and extra, then startxref.
inline Built BuildPdf(const std::vector<std::string>& bodies, const std::string& extra = "") {
    Built b;
    b.bytes = "%PDF-1.4\n";
    b.offsets.push_back(0);
    for (size_t i = 0; i < bodies.size(); ++i) {
        b.offsets.push_back(b.bytes.size());
        b.bytes += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    b.xrefAt = b.bytes.size();
    b.bytes += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < b.offsets.size(); ++i) {
        std::string off = std::to_string(b.offsets[i]);
        b.bytes += std::string(10 - off.size(), '0') + off + " 00000 n \n";
    }
    b.bytes += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R " + extra +
               " >>\nstartxref\n" + std::to_string(b.xrefAt) + "\n%%EOF\n";
    return b;
}

// A catalog, a page tree of n pages and one content stream shared by them.
inline std::vector<std::string> PagesBodies(int n) {
    std::string kids;
    for (int i = 0; i < n; ++i) kids += std::to_string(4 + i) + " 0 R ";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " /MediaBox [0 0 200 300] >>",
        "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream"};
    for (int i = 0; i < n; ++i) bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>");
    return bodies;
}

inline zorva::IPtr<zorva::IPdfStream> Mem(const std::string& bytes) {
    return zorva::NewMemoryStreamFrom(bytes.data(), bytes.size());
}

// One row of a cross-reference stream with /W [1 4 4]: the type, then two
// big-endian 32-bit fields.
inline void AppendXRefRow(std::string& rows, int type, uint32_t a, uint32_t b) {
    rows.push_back(static_cast<char>(type));
    for (uint32_t v : {a, b})
        for (int s = 24; s >= 0; s -= 8) rows.push_back(static_cast<char>((v >> s) & 0xFF));
}

}  // namespace fixture
