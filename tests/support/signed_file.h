#pragma once

// What the tests of signing read back from a signed file: the last
// signature's byte range, the bytes it covers and the DER value in its
// /Contents, found by text as a verifier would, and the small document the
// tests sign.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/hex.h"
#include "zorva.h"

namespace testsupport {

inline std::string LastMessage(void* pdf) {
    const char* m = pdfGetErrorMessage(pdf);
    return m ? m : "";
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One page with a line of text on the open document of pdf.
inline void OnePageDocument(void* pdf, const char* text) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 12);
    pdfWriteTextA(pdf, text, 72, 700);
    ASSERT_EQ(pdfEndPage(pdf), -1);
}

struct SignedParts {
    bool ok = false;
    long long range[4] = {0, 0, 0, 0};
    std::string covered;  // the two ranges, concatenated
    std::string der;      // the value, without the zero padding after it
    size_t digits = 0;    // hex digits between "<" and ">"
};

inline SignedParts InspectSignedFile(const std::string& file) {
    SignedParts parts;
    static const std::regex byteRange(R"(/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\])");
    std::smatch m, last;
    for (auto it = file.cbegin(); std::regex_search(it, file.cend(), m, byteRange); it = m.suffix().first) last = m;
    if (last.empty()) return parts;
    for (int i = 0; i < 4; ++i) parts.range[i] = std::stoll(last[i + 1].str());
    const auto b = parts.range;
    if (b[0] != 0 || b[2] < b[1] + 2 || static_cast<size_t>(b[2] + b[3]) > file.size()) return parts;
    parts.covered = file.substr(0, static_cast<size_t>(b[1])) +
                    file.substr(static_cast<size_t>(b[2]), static_cast<size_t>(b[3]));
    // "<" hex digits ">" between the two ranges.
    const std::string hex = file.substr(static_cast<size_t>(b[1]) + 1, static_cast<size_t>(b[2] - b[1]) - 2);
    parts.digits = hex.size();
    const std::string bytes = FromHex(hex);
    // The DER length from the SEQUENCE header; the rest is padding.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x30) return parts;
    const auto lenByte = static_cast<unsigned char>(bytes[1]);
    size_t total = 2 + lenByte;
    if (lenByte >= 0x80) {
        const size_t n = lenByte & 0x7F;
        if (n == 0 || n > 4 || bytes.size() < 2 + n) return parts;
        size_t len = 0;
        for (size_t i = 0; i < n; ++i) len = (len << 8) | static_cast<unsigned char>(bytes[2 + i]);
        total = 2 + n + len;
    }
    if (total > bytes.size()) return parts;
    parts.der = bytes.substr(0, total);
    parts.ok = true;
    return parts;
}

}  // namespace testsupport
