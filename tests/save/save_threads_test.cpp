// Stream data is deflated on worker threads; the file must not depend on how
// many there are.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "foundation/flate_pool.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// Sets or clears ZORVA_SAVE_THREADS for one scope.
class ThreadSetting {
public:
    // A null value clears the variable, which differs from an empty string: that one sets it to an
    // empty value.
    explicit ThreadSetting(const char* value) {
        if (value)
            setenv("ZORVA_SAVE_THREADS", value, 1);
        else
            unsetenv("ZORVA_SAVE_THREADS");
    }
    // Clears the variable instead of putting an earlier value back, so two settings must not nest.
    ~ThreadSetting() { unsetenv("ZORVA_SAVE_THREADS"); }
};

TEST(SaveThreads, CountFollowsTheHostSetting) {
    // The count with no setting is read first, because the expectations below are written in terms
    // of it: where it is 1, a setting of "2" must give 1 as well.
    unsigned machine = 0;
    {
        ThreadSetting none(nullptr);
        machine = zorva::SaveThreadCount();
    }
    ASSERT_GE(machine, 1u);
    ASSERT_LE(machine, 8u);
    const struct {
        const char* value;
        unsigned expected;
    } cases[] = {
        {"1", 1},         {"2", std::min(2u, machine)},
        {"500", machine}, {"0", machine},
        {"-1", machine},  {"two", machine},
        {"3x", machine},  {"", machine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ThreadSetting setting(c.value);
        EXPECT_EQ(zorva::SaveThreadCount(), c.expected);
    }
}

// Pages whose content sizes alternate between large and small, so that
// deflating finishes out of order, with an embedded TrueType font, an ICC
// profile, a form XObject and an attachment written straight to the file.
void WriteDocument(const std::string& path, bool objectStreams) {
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    pdfSetUseObjectStreams(pdf, objectStreams ? 1 : 0);
    pdfSetDocInfoA(pdf, 10, "D:20240501100000Z");
    pdfSetDocInfoA(pdf, 11, "D:20240501100000Z");
    ASSERT_GT(pdfCreateICCBasedColorSpaceA(pdf, "/usr/share/color/icc/sRGB.icc"), 0);
    const int32_t form = pdfBeginTemplate(pdf, 100, 100);
    ASSERT_GT(form, 0);
    for (int i = 0; i < 300; ++i) pdfRectangle(pdf, i % 2, i % 90, (i * 7) % 90, 5, 5);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    for (int p = 1; p <= 24; ++p) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_GT(pdfSetFontA(pdf, "DejaVu Sans", 0, 1, 11), 0);
        pdfWriteTextA(pdf, ("Page " + std::to_string(p) + " of the thread test").c_str(), 72, 760);
        // Odd pages get 3000 shapes and even pages 5, so a small page's stream can be finished
        // before the large one ahead of it.
        const int shapes = p % 2 ? 3000 : 5;
        for (int i = 0; i < shapes; ++i) {
            // The unsigned product wraps modulo 2^32 and the mask keeps its low 24 bits, so the
            // colours vary widely yet are the same in each run.
            pdfSetFillColor(pdf, static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF);
            // Fifty shapes to a row: shape 2999 lands in column 49 of row 59, at x 559 and y
            // 600.5.
            pdfRectangle(pdf, 0, 20 + (i % 50) * 11, 40 + (i / 50) * 9.5, 7 + p % 3, 6);
        }
        pdfPlaceTemplate(pdf, form, 400, 600, 0, 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
    std::string data;
    for (int i = 0; i < 20000; ++i) data += std::to_string(i * 7919 % 10007) + ";";
    ASSERT_GT(
        pdfAttachFileExA(pdf, data.data(), static_cast<uint32_t>(data.size()), "numbers.csv", "Numbers"), 0);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
}

TEST(SaveThreads, BytesDoNotDependOnTheThreadCount) {
    testsupport::TempDir dir;
    for (const bool objectStreams : {true, false}) {
        SCOPED_TRACE(objectStreams ? "object streams" : "classic");
        std::string files[2];
        const char* counts[2] = {"1", "8"};
        for (int k = 0; k < 2; ++k) {
            const std::string path = dir.Path(std::string("threads") + counts[k] + ".pdf");
            {
                // The setting has to last for the whole write, closing included, hence the inner
                // scope around both.
                ThreadSetting setting(counts[k]);
                WriteDocument(path, objectStreams);
            }
            std::string report;
            EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
            const auto text = RunTool({"pdftotext", "-f", "17", "-l", "17", path, "-"});
            EXPECT_NE(text.output.find("Page 17 of the thread test"), std::string::npos) << text.output;
            // The file identifier is new for every save, and the attachment
            // carries the time of the save.
            const std::string bytes = testsupport::ReadFile(path);
            // The first pattern is 32 hex digits in angle brackets. The second runs from the date
            // up to its closing bracket, so a time zone goes with it.
            files[k] = std::regex_replace(std::regex_replace(bytes, std::regex("<[0-9A-Fa-f]{32}>"), "<ID>"),
                                          std::regex("D:[0-9]{14}[^)>]*"), "DATE");
        }
        // Keeps the comparison from passing on two empty or nearly empty files.
        ASSERT_GT(files[0].size(), 100000u);
        // Compared as a plain condition so that a mismatch does not print two large binary
        // strings.
        EXPECT_TRUE(files[0] == files[1]);
    }
}

}  // namespace
