#pragma once

// The import tests' files (see support/pdf_fixtures.h), and the independent
// tools' view of one page of a file.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_fixtures.h"

namespace importtest {

// The byte-level file writers, under the names these tests use.
using testsupport::BuildPdf;
using testsupport::CorpusDir;
using testsupport::StreamObj;

// data compressed by zlib at its best level.
inline std::string Deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9),
              Z_OK);
    out.resize(size);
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
