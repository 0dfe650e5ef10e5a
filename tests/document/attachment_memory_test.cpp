// A large attachment costs one copy of the file in memory plus at most twice
// its compressed size while it is attached and saved, and comes back out of
// the saved file byte for byte.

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

// Record-like lines that compress about 3:1.
std::string Records(size_t size) {
    // The fixed seed gives the same bytes on each run, so the compressed size, and with it the
    // memory bound, does not drift.
    std::mt19937 gen(2);
    std::string s;
    // A line is at most 19 bytes, so the last one overshoots size by no more than 18. The spare 64
    // bytes avoid a reallocation, and the resize below cuts the text to the exact length.
    s.reserve(size + 64);
    while (s.size() < size)
        s += std::to_string(gen() % 100000) + ";item " + std::to_string(gen() % 977) + ";EUR\n";
    s.resize(size);
    return s;
}

// Bytes that hardly compress, the opposite extreme to Records. The loop writes whole groups of
// four, so a size that is no multiple of four would end in zero bytes.
std::string RandomBytes(size_t size) {
    std::mt19937 gen(3);
    std::string s(size, '\0');
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint32_t v = gen();
        std::memcpy(&s[i], &v, 4);
    }
    return s;
}

TEST(AttachmentMemory, LargeFilePeaksBelowOneCopyAndTwiceItsCompressedSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's shadow memory and quarantine change the resident size";
#endif
    const size_t kSize = size_t{32} << 20;
    const struct {
        const char* what;
        std::string (*make)(size_t);
    } cases[] = {{"records", Records}, {"random bytes", RandomBytes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string input = dir.Path("data.bin");
        const std::string output = dir.Path("out.pdf");
        WriteFile(input, c.make(kSize));

        void* pdf = pdfNewPDF();
        ASSERT_NE(pdf, nullptr);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, output.c_str()), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        // The baseline is read once the document and its page exist, so the difference covers
        // attaching and saving alone. Without the peak reset, VmHWM would still hold the high mark
        // reached while the input was generated.
        const long long base = StatusBytes("VmRSS");
        if (base < 0 || !ResetPeak()) {
            pdfDeletePDF(pdf);
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        }
        EXPECT_EQ(pdfAttachFileA(pdf, input.c_str(), "a large file"), 1);
        EXPECT_EQ(pdfCloseFile(pdf), -1);
        // The peak has to be read before the checks below, since loading both files for the
        // comparison would raise it.
        const long long peak = StatusBytes("VmHWM");
        pdfDeletePDF(pdf);

        // The saved file bounds the compressed stream from above.
        const auto saved = static_cast<long long>(std::filesystem::file_size(output));
        // At 3:1 the records may use about 32 + 2 * 11 = 54 MiB, the random bytes about 96 MiB.
        EXPECT_LE(peak - base, static_cast<long long>(kSize) + 2 * saved)
            << "peak " << (peak - base) / 1024 << " KiB above the start, file " << saved / 1024 << " KiB";

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(output, &report)) << report;
        const std::string detached = dir.Path("detached.bin");
        ASSERT_EQ(RunTool({"pdfdetach", "-save", "1", "-o", detached, output}).status, 0);
        EXPECT_TRUE(ReadFile(detached) == ReadFile(input)) << "the attachment does not extract unchanged";
    }
}

}  // namespace
