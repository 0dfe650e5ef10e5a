#pragma once

// What the tests of signing share: a suite with one set of signing
// material, the small document they sign, what they read back from a
// signed file (the last signature's byte range, the bytes it covers and the
// DER value in its /Contents, found by text as a verifier would) and the
// verifiers that judge it.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/hex.h"
#include "support/oracle.h"
#include "support/sign_fixtures.h"
#include "zorva.h"

namespace testsupport {

// One SignFixtures for every test of the suite (making keys is the slow
// part) and a scratch folder for each test.
class SigningSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pki_ = new SignFixtures(); }
    static void TearDownTestSuite() {
        delete pki_;
        pki_ = nullptr;
    }
    static std::string P(const std::string& name) { return pki_->P(name); }

    static inline SignFixtures* pki_ = nullptr;
    TempDir dir_;
};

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

// pdfsig's report on the file's signatures.
inline std::string Pdfsig(const std::string& path) { return RunTool({"pdfsig", "-nocert", path}).output; }

// openssl cms -verify of the value over the covered bytes with only caFile
// trusted; both stay in dir as sig.der and covered.bin.
inline ToolResult CmsVerify(const TempDir& dir, const SignedParts& parts, const std::string& caFile) {
    WriteFile(dir.Path("covered.bin"), parts.covered);
    WriteFile(dir.Path("sig.der"), parts.der);
    return RunTool({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", dir.Path("sig.der"),
                    "-content", dir.Path("covered.bin"), "-purpose", "any", "-CAfile", caFile, "-out",
                    "/dev/null"});
}

}  // namespace testsupport
