#pragma once

// Judging JPEG output by an independent decoder: djpeg's samples and the
// peak signal-to-noise ratio between two sample buffers, and the images
// poppler lists in a PDF file.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace testsupport {

// djpeg's samples of a JPEG file; a test failure when it warns or fails.
inline std::string DjpegSamples(const std::string& jpeg) {
    const std::string out = jpeg + ".pnm";
    const ToolResult r = RunTool({"djpeg", "-outfile", out, jpeg});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    const std::string pnm = ReadFile(out);
    std::istringstream in(pnm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    return in ? pnm.substr(static_cast<size_t>(in.tellg())) : std::string();
}

// In decibels; 99 for equal buffers, 0 (and a test failure) for buffers of
// different sizes.
inline double Psnr(const std::string& a, const std::string& b) {
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        sum += d * d;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

// `pdfimages -list` rows as "width height color comp bpc enc".
inline std::vector<std::string> ImageList(const std::string& path) {
    const ToolResult r = RunTool({"pdfimages", "-list", path});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> rows;
    std::istringstream lines(r.output);
    std::string line;
    for (int skip = 2; std::getline(lines, line);) {
        if (skip > 0) {
            --skip;
            continue;
        }
        std::istringstream cols(line);
        std::string page, num, type, width, height, color, comp, bpc, enc;
        if (cols >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc)
            rows.push_back(width + " " + height + " " + color + " " + comp + " " + bpc + " " + enc);
    }
    return rows;
}

}  // namespace testsupport
