// The refusals of the file-conversion exports: an input that cannot be
// opened gives -2 and writes no file, leaving the handle usable; an EMF adds
// no page and the host learns why. Saved files judged by qpdf.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(ConvertFile, MissingInputGivesMinusTwoAndTheHandleStillSaves) {
    testsupport::TempDir dir;
    const std::string missing = dir.Path("missing.pdf");
    const std::string out = dir.Path("converted.pdf");
    const std::u16string missingW = U16(missing), outW = U16(out);
    testsupport::BareHandle h;
    for (int form = 0; form < 3; ++form) {
        int32_t rc = 0;
        if (form == 0)
            rc = pdfConvertFileA(h.h, missing.c_str(), out.c_str(), 0, 0, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
        if (form == 1)
            rc = pdfConvertFile(h.h, missing.c_str(), out.c_str(), 28, 0, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
        if (form == 2)
            rc = pdfConvertFileW(h.h, reinterpret_cast<const uint16_t*>(missingW.c_str()),
                                 reinterpret_cast<const uint16_t*>(outW.c_str()), -1, 0, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, -2) << "form " << form;
        EXPECT_FALSE(Exists(out)) << "form " << form;
        const testsupport::Logged logged = testsupport::LastLogged(h.h);
        EXPECT_EQ(logged.message.rfind("ConvertFile: ", 0), 0u) << logged.message;
    }

    const std::string next = dir.Path("next.pdf");
    ASSERT_EQ(pdfCreateNewPDFA(h.h, next.c_str()), -1) << pdfGetErrorMessage(h.h);
    ASSERT_EQ(pdfAppend(h.h), -1);
    ASSERT_EQ(pdfEndPage(h.h), -1);
    ASSERT_EQ(pdfCloseFile(h.h), -1) << pdfGetErrorMessage(h.h);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(next, &report)) << report;
    EXPECT_FALSE(Exists(out));
}

TEST(ConvertFile, BadHandlesGiveMinusOne) {
    void* deleted = pdfNewPDF();
    pdfDeletePDF(deleted);
    for (void* bad : {static_cast<void*>(nullptr), deleted}) {
        EXPECT_EQ(pdfConvertFileA(bad, "in.pdf", "out.pdf", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
                  -1);
        EXPECT_EQ(pdfConvertFile(bad, "in.pdf", "out.pdf", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
                  -1);
        EXPECT_EQ(pdfConvertFileW(bad, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
                  -1);
        EXPECT_EQ(pdfConvertEMFSpoolA(bad, "in.emf", 10, 20), 0);
        EXPECT_EQ(pdfConvertEMFSpoolW(bad, nullptr, 10, 20), 0);
    }
}

TEST(ConvertEMFSpool, NoPageIsAddedAndTheReasonIsTold) {
    testsupport::TempDir dir;
    const std::string text = dir.Path("note.txt");
    testsupport::WriteFile(text, "not a metafile, just some text that is long enough to hold a header\n");
    const std::string empty = dir.Path("empty.emf");
    testsupport::WriteFile(empty, "");
    const struct {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"text file", text, "ConvertEMFSpool: " + text + " is not an EMF file!"},
        {"missing file", dir.Path("none.emf"),
         "ConvertEMFSpool: cannot open " + dir.Path("none.emf") + ": No such file or directory!"},
        {"empty file", empty, "ConvertEMFSpool: " + empty + " is empty!"},
        {"directory", dir.Path(""), "ConvertEMFSpool: " + dir.Path("") + " is not a regular file!"},
    };
    for (const auto& c : cases) {
        for (bool wide : {false, true}) {
            testsupport::DocWithPage d;
            const int32_t pages = pdfGetPageCount(d.h);
            const std::u16string w = U16(c.path);
            const int32_t rc =
                wide ? pdfConvertEMFSpoolW(d.h, reinterpret_cast<const uint16_t*>(w.c_str()), 10, 20)
                     : pdfConvertEMFSpoolA(d.h, c.path.c_str(), 10, 20);
            EXPECT_EQ(rc, 0) << c.name;
            EXPECT_EQ(pdfGetPageCount(d.h), pages) << c.name;
            EXPECT_EQ(testsupport::LastLogged(d.h).message, c.message) << c.name << (wide ? " (W)" : " (A)");
        }
    }
}

}  // namespace
