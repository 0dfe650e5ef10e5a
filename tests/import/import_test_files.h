#pragma once

// Small PDF files written byte by byte for the import tests, and the
// independent tools' view of one page of a file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace importtest {

inline std::string CorpusDir() {
    const char* env = std::getenv("ZORVA_CORPUS");
    return env ? env : ZORVA_CORPUS_DEFAULT;
}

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

// Pixel bytes of a w x h image whose every byte depends on seed.
inline std::string ImageBytes(int w, int h, int components, int seed) {
    std::string data;
    for (int i = 0; i < w * h * components; ++i) data += static_cast<char>((i * 7 + seed * 31) % 200);
    return data;
}

inline int NPages(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"qpdf", "--show-npages", path});
    return r.status == 0 ? std::atoi(r.output.c_str()) : -1;
}

// pdfinfo -box of one page: key ("size", "rot", "MediaBox", ...) to the
// rest of its line, with the page number taken out.
inline std::map<std::string, std::string> PageBoxes(const std::string& path, int page) {
    const std::string p = std::to_string(page);
    const testsupport::ToolResult r = testsupport::RunTool({"pdfinfo", "-box", "-f", p, "-l", p, path});
    std::map<std::string, std::string> out;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first, number, key;
        if (!(words >> first >> number >> key) || first != "Page" || number != p) continue;
        if (!key.empty() && key.back() == ':') key.pop_back();
        std::string rest;
        std::getline(words, rest);
        const size_t start = rest.find_first_not_of(' ');
        out[key] = start == std::string::npos ? "" : rest.substr(start);
    }
    return out;
}

inline std::string PageText(const std::string& path, int page) {
    const std::string p = std::to_string(page);
    return testsupport::RunTool({"pdftotext", "-f", p, "-l", p, path, "-"}).output;
}

// The PPM bytes pdftoppm renders for one page at a low resolution.
inline std::string PagePixels(const std::string& path, int page) {
    testsupport::TempDir dir;
    const std::string p = std::to_string(page);
    const testsupport::ToolResult r =
        testsupport::RunTool({"pdftoppm", "-r", "20", "-f", p, "-l", p, "-singlefile", path, dir.Path("px")});
    if (r.status != 0) return "pdftoppm failed: " + r.output;
    return testsupport::ReadFile(dir.Path("px.ppm"));
}

// Every number of the cross-reference data leads to an object qpdf reads
// without complaint, or is free.
inline void ExpectEveryXrefNumberUsable(const std::string& path) {
    const testsupport::ToolResult xref = testsupport::RunTool({"qpdf", "--show-xref", path});
    ASSERT_EQ(xref.status, 0) << xref.output;
    std::istringstream in(xref.output);
    int entries = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos || line.find("free") != std::string::npos) continue;
        ++entries;
        const std::string number = line.substr(0, slash);
        const testsupport::ToolResult obj = testsupport::RunTool({"qpdf", "--show-object=" + number, path});
        EXPECT_EQ(obj.status, 0) << "object " << number << ": " << obj.output;
        EXPECT_EQ(obj.output.find("WARNING"), std::string::npos) << "object " << number << ": " << obj.output;
    }
    EXPECT_GT(entries, 0) << xref.output;
}

// Number of image XObjects whose /Width is width, among all objects (the
// test images have flat dictionaries).
inline int CountImagesOfWidth(const std::string& path, int width) {
    const testsupport::ToolResult r = testsupport::RunTool({"qpdf", "--json=2", "--json-key=qpdf", path});
    EXPECT_EQ(r.status, 0) << r.output;
    int count = 0;
    const std::string open = "\"dict\": {";
    for (size_t at = r.output.find(open); at != std::string::npos; at = r.output.find(open, at + 1)) {
        const size_t end = r.output.find('}', at);
        const std::string dict = r.output.substr(at, end - at);
        const size_t w = dict.find("\"/Width\": ");
        if (w == std::string::npos || dict.find("\"/Subtype\": \"/Image\"") == std::string::npos) continue;
        if (std::atoi(dict.c_str() + w + 10) == width) ++count;
    }
    return count;
}

}  // namespace importtest
