// A JPEG refused at insertion says why: the error channel carries
// "Cannot load image file: <path>" followed by what the marker walk found.

#include <gtest/gtest.h>

#include <string>

#include "support/error_seen.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// Takes ints because a value above 127 in braces would be a narrowing error for a signed char.
// Zero bytes are kept, as nothing here is read as a C string.
std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

// The segments of a small three-component baseline JPEG of 16 x 16 pixels.
const std::string kSoi = Bytes({0xFF, 0xD8});
const std::string kEoi = Bytes({0xFF, 0xD9});
// The length 0x43 is 67: two length bytes, the id byte 0 and 64 values, all 1.
const std::string kDqt = Bytes({0xFF, 0xDB, 0x00, 0x43, 0x00}) + std::string(64, '\x01');
// Height comes before width, as the format has it. The length's high byte is fixed at 0, so 8 + 3
// * components must stay below 256. Zero components give a well-formed header of length 8.
std::string Sof(int width, int height, int components) {
    std::string s = Bytes({0xFF, 0xC0, 0x00, 8 + 3 * components, 8, height >> 8, height & 0xFF, width >> 8,
                           width & 0xFF, components});
    // Ids run from 1, matching the 1, 2 and 3 that kSos names. Each component is sampled 1 x 1 and
    // uses quantisation table 0.
    for (int i = 1; i <= components; ++i) s += Bytes({i, 0x11, 0});
    return s;
}
// DC and AC tables 0, each one 1-bit code.
const std::string kDht = Bytes({0xFF, 0xC4, 0x00, 0x26, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0,    0,    0x10, 1,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
// Length 12 is two length bytes, the count, two bytes for each of three components and three
// closing bytes. Every component uses DC and AC table 0.
const std::string kSos = Bytes({0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0});
// In both tables the single code is a 0 bit with symbol 0, so a block takes two bits. 16 x 16
// pixels make 4 blocks in each of 3 components: 24 bits, and eight zero bytes are enough.
const std::string kData = std::string(8, '\0');

TEST(JpegRefusalReason, TheMarkerWalkSaysWhy) {
    const struct {
        const char* name;
        std::string jpeg;
        const char* reason;
    } cases[] = {
        {"tables only", kSoi + kDqt + kDht + kEoi, "no frame header"},
        {"no scan header", kSoi + kDqt + Sof(16, 16, 3) + kDht + kEoi, "no scan"},
        {"no quantisation table", kSoi + Sof(16, 16, 3) + kDht + kSos + kData + kEoi,
         "scan needs an undefined quantisation table"},
        {"no Huffman tables", kSoi + kDqt + Sof(16, 16, 3) + kSos + kData + kEoi,
         "scan needs an undefined DC Huffman table"},
        {"0 x 0 pixels", kSoi + kDqt + Sof(0, 0, 3) + kDht + kSos + kData + kEoi, "zero width or height"},
        {"0 components", kSoi + kDqt + Sof(16, 16, 0) + kDht + kEoi, "no components"},
        {"cut inside a table", kSoi + kDqt + Sof(16, 16, 3) + kDht.substr(0, 20),
         "segment runs past the end of the file"},
        {"scan without data", kSoi + kDqt + Sof(16, 16, 3) + kDht + kSos + kEoi,
         "scan without entropy-coded data"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("refused.jpg");
        WriteFile(path, c.jpeg);
        void* pdf = pdfNewPDF();
        testsupport::ErrorSeen seen;
        ASSERT_EQ(pdfCreateNewPDFA(pdf, dir.Path("out.pdf").c_str()), -1);
        ASSERT_EQ(pdfSetOnErrorProc(pdf, &seen, testsupport::ErrorSeen::Remember), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        EXPECT_EQ(pdfInsertImageExA(pdf, path.c_str(), 10, 10, 100, 100), 0);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.flags, ZORVA_ERRFLAG_FILE);
        // Compared whole, so the reason's wording is fixed here, not just its presence.
        EXPECT_EQ(seen.message, "Cannot load image file: " + path + ": " + c.reason);
        pdfDeletePDF(pdf);
    }
    // The sound file the cases are cut from is taken.
    const std::string path = dir.Path("sound.jpg");
    // Uses the same segments as the refused files, which shows that those fail for their one
    // defect and not for a mistake in a shared part.
    WriteFile(path, kSoi + kDqt + Sof(16, 16, 3) + kDht + kSos + kData + kEoi);
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, dir.Path("out.pdf").c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    EXPECT_EQ(pdfInsertImageExA(pdf, path.c_str(), 10, 10, 100, 100), 1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
}

}  // namespace
