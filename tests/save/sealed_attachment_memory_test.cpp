// An encrypted save streams a large attachment out as a plain save does:
// deflated and sealed a piece at a time, so that memory holds the attached
// data once and neither its compressed nor its sealed copy.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/oracle.h"
#include "support/peak_memory.h"
#include "zorva.h"

namespace {

using testsupport::ReadFile;
using testsupport::ResetPeak;
using testsupport::RunTool;
using testsupport::StatusBytes;
using testsupport::TempDir;
using testsupport::WriteFile;

// Bytes that do not compress: the compressed copy is as large as the data.
std::string RandomBytes(size_t size) {
    std::mt19937 gen(5);
    std::string s(size, '\0');
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint32_t v = gen();
        std::memcpy(&s[i], &v, 4);
    }
    return s;
}

TEST(SealedAttachmentMemory, LargeFileIsHeldOnceWhileItIsSealed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's shadow memory and quarantine change the resident size";
#endif
    const size_t kSize = size_t{32} << 20;
    TempDir dir;
    const std::string input = dir.Path("data.bin");
    WriteFile(input, RandomBytes(kSize));
    // RC4 128-bit and AES-256, deflated and stored.
    const struct {
        uint32_t code;
        int32_t level;
    } cases[] = {{1, 6}, {4, 6}, {4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " level " + std::to_string(c.level));
        const std::string output = dir.Path("out.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, output.c_str()), -1);
        pdfSetCompressionLevel(pdf, c.level);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfAttachFileA(pdf, input.c_str(), "a large file"), 1);
        const long long base = StatusBytes("VmRSS");
        if (base < 0 || !ResetPeak()) {
            pdfDeletePDF(pdf);
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        }
        ASSERT_EQ(pdfCloseFileEx(pdf, "u", "o", c.code, 0), -1) << pdfGetErrorMessage(pdf);
        const long long peak = StatusBytes("VmHWM");
        pdfDeletePDF(pdf);

        // A copy of the data would add 32 MiB; a quarter of it is room for
        // the writer's buffers.
        EXPECT_LE(peak - base, static_cast<long long>(kSize / 4))
            << "the save added " << (peak - base) / 1024 << " KiB at its peak";
        EXPECT_EQ(RunTool({"qpdf", "--check", "--password=u", output}).status, 0);
        const std::string detached = dir.Path("detached.bin");
        ASSERT_EQ(RunTool({"pdfdetach", "-upw", "u", "-save", "1", "-o", detached, output}).status, 0);
        EXPECT_TRUE(ReadFile(detached) == ReadFile(input)) << "the attachment does not extract unchanged";
    }
}

}  // namespace
