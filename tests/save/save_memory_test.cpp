// A save holds little beyond the document it writes: the resident memory it
// adds at its peak stays within three times the size of the file, with
// object streams (the default) and without, to a file and to memory.

#include <gtest/gtest.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// A field of /proc/self/status in KB; -1 when it cannot be read.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
    return -1;
}

// Starts the peak over at the present resident size; false where the
// system does not allow it.
bool ResetPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool written = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && written;
}

// Hands the allocator's free memory back to the system.
void ReleaseFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Pages of several text lines that differ from page to page, so that the
// file's size comes from its pages rather than from fixed parts. An empty
// path writes the file into the document's buffer.
void* TextDocument(const std::string& path, int pages, bool objectStreams) {
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    pdfSetUseObjectStreams(pdf, objectStreams ? 1 : 0);
    unsigned seed = 2024;
    for (int p = 0; p < pages; ++p) {
        pdfAppend(pdf);
        pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
        for (int line = 0; line < 10; ++line) {
            std::string text = "Page " + std::to_string(p + 1) + " line " + std::to_string(line + 1) + ":";
            for (int word = 0; word < 12; ++word) {
                seed = seed * 1103515245u + 12345u;
                text += " " + std::to_string(seed >> 8);
            }
            pdfWriteTextA(pdf, text.c_str(), 40, 800 - 14.0 * line);
        }
        pdfEndPage(pdf);
    }
    return pdf;
}

struct SaveCase {
    const char* name;
    bool objectStreams;
    bool toMemory;
};

TEST(SaveMemory, PeakAboveTheDocumentStaysWithinThreeTimesTheFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker keeps freed memory resident, so the peak says nothing of the save";
#endif
    if (!ResetPeak() || StatusKb("VmHWM") < 0 || StatusKb("VmRSS") < 0)
        GTEST_SKIP() << "the resident peak cannot be reset or read here";
    testsupport::TempDir dir;
    // A small save first brings in the code and tables every save uses, so
    // that what is measured below is the save's own data.
    {
        void* warm = TextDocument(dir.Path("warm.pdf"), 20, true);
        ASSERT_EQ(pdfCloseFile(warm), -1);
        pdfDeletePDF(warm);
    }
    const int pages = 5000;
    const SaveCase cases[] = {
        {"object streams, to a file", true, false},
        {"classic, to a file", false, false},
        {"object streams, to memory", true, true},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(std::string(c.objectStreams ? "packed" : "classic") + ".pdf");
        void* pdf = TextDocument(c.toMemory ? "" : path, pages, c.objectStreams);
        // Memory an earlier case freed would otherwise serve this save unseen.
        ReleaseFreeMemory();
        ASSERT_TRUE(ResetPeak());
        const long before = StatusKb("VmRSS");
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        const long peak = StatusKb("VmHWM");
        if (c.toMemory) {
            const std::vector<uint8_t>& bytes = testsupport::DocOf(pdf).content.memoryOutput;
            testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        }
        pdfDeletePDF(pdf);

        const long fileKb = static_cast<long>(std::filesystem::file_size(path) / 1024);
        EXPECT_LE(peak - before, 3 * fileKb) << "file " << fileKb << " KB, resident before the save " << before
                                             << " KB, peak " << peak << " KB";
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        EXPECT_EQ(testsupport::RunTool({"qpdf", "--show-npages", path}).output, std::to_string(pages) + "\n");
        const testsupport::ToolResult last =
            testsupport::RunTool({"pdftotext", "-f", std::to_string(pages), "-l", std::to_string(pages), path, "-"});
        EXPECT_NE(last.output.find("Page " + std::to_string(pages) + " line 10:"), std::string::npos) << last.output;
    }
}

}  // namespace
