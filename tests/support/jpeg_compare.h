#pragma once

// Judging JPEG output by an independent decoder: djpeg's samples and the
// peak signal-to-noise ratio between two sample buffers.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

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

}  // namespace testsupport
