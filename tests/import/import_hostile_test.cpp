// Import files that cannot be opened tell the host why; hostile ones (a
// page tree that loops, a reference chain of 100,000 objects that loops
// back, a trailer claiming 2^31 - 1 objects) import and save in every mode
// into files an independent reader accepts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/import_test_files.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

using importtest::BuildPdf;
using importtest::StreamObj;
using testsupport::TempDir;

// Each row runs on a document of its own: the open must return -1, the last message must contain
// both the reason and the full path, and a close afterwards must return 0, the answer for "no
// import file was open".
TEST(ImportErrors, OpenFailuresNameTheFileAndReturnMinusOne) {
    TempDir dir;
    const std::string missing = dir.Path("missing.pdf");
    const std::string text = dir.Path("not-a-pdf.pdf");
    testsupport::WriteFile(text, "just some words, no PDF at all\n");
    const struct {
        std::string path, message;
    } cases[] = {
        {missing, "Import file not found: " + missing},
        {text, "Import file is not a valid PDF: " + text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new document per row, so the message read below can't be left over from the row
        // before.
        testsupport::PdfHandle doc;
        EXPECT_EQ(pdfOpenImportFileA(doc.h, c.path.c_str(), 0, nullptr), -1);
        EXPECT_NE(LastMessage(doc.h).find(c.message), std::string::npos) << LastMessage(doc.h);
        EXPECT_EQ(pdfCloseImportFileEx(doc.h), 0);  // nothing stayed open
    }
}

// Uses the close call as a probe for whether an import file is open: it returns -1 when it closed
// one and 0 when there was none. The open calls count the other way, 0 for success and -1 for
// failure.
TEST(ImportErrors, EmptyBufferAndClosingWithoutFile) {
    testsupport::PdfHandle doc;
    EXPECT_EQ(pdfCloseImportFileEx(doc.h), 0);
    // A valid pointer with length 0, so it is the length that gets the buffer refused and not a
    // null pointer.
    const char byte = '%';
    EXPECT_EQ(pdfOpenImportBuffer(doc.h, &byte, 0), -1);
    EXPECT_EQ(pdfCloseImportFileEx(doc.h), 0);
    const std::string one = BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
    ASSERT_EQ(pdfOpenImportBuffer(doc.h, one.data(), static_cast<uint32_t>(one.size())), 0);
    // The first close finds the file just opened; the second shows that it is gone.
    EXPECT_EQ(pdfCloseImportFileEx(doc.h), -1);
    EXPECT_EQ(pdfCloseImportFileEx(doc.h), 0);
}

// One page whose /Resources lead into a chain of 100,000 dictionaries, the
// last pointing back to the first.
std::string LoopingChain() {
    constexpr int kChain = 100000;
    // Objects 1 to 4 are the catalog, page tree, page and font, so the chain takes numbers 5 to
    // 100004 and the content stream 100005. Adding an object before the chain means changing this
    // constant.
    constexpr int kFirst = 5;
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> "
        "/Chain " + std::to_string(kFirst) + " 0 R >> /Contents " + std::to_string(kFirst + kChain) + " 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    for (int i = 0; i < kChain; ++i) {
        // For i = 0 this names object 6; for the last, i = 99999, it names object 5 again and
        // closes the loop.
        const int next = i + 1 < kChain ? kFirst + i + 1 : kFirst;
        objects.push_back("<< /Next " + std::to_string(next) + " 0 R >>");
    }
    // Has to follow the chain directly, because /Contents names it by position, as kFirst +
    // kChain.
    objects.push_back(StreamObj("", "BT /F1 12 Tf 20 100 Td (chain) Tj ET"));
    return BuildPdf(objects);
}

// A small, sound file whose trailer claims the largest /Size there is.
std::string HugeSize() {
    // Only five objects exist; the last argument sets the claimed /Size.
    return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> >> "
                     "/Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                     StreamObj("", "BT /F1 12 Tf 20 100 Td (huge size) Tj ET")},
                    2147483647LL);
}

TEST(ImportHostile, ImportsAndSavesInEveryModeWithoutHarm) {
    testsupport::CorpusRows corpusRows;
    TempDir dir;
    std::vector<std::string> files;
    testsupport::WriteFile(dir.Path("chain.pdf"), LoopingChain());
    files.push_back(dir.Path("chain.pdf"));
    testsupport::WriteFile(dir.Path("huge-size.pdf"), HugeSize());
    files.push_back(dir.Path("huge-size.pdf"));
    // The two generated files run whether or not the corpus is there.
    if (corpusRows.Has({"qpdf/pages-loop.pdf"})) files.push_back(testsupport::CorpusPath("qpdf/pages-loop.pdf"));

    // The first two modes differ only in flags2; the template mode leaves out the page flag.
    const struct {
        const char* name;
        int32_t flags, flags2;
    } modes[] = {
        {"page, eager", static_cast<int32_t>(0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE), 0},
        {"page, lazy", static_cast<int32_t>(0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE), ZORVA_IMPORT2_LAZY},
        {"template", 0x0FFFFFFE, 0},
    };
    for (const std::string& file : files) {
        // Declared outside the mode loop, so the bytes outlive each document opened on them.
        const std::string bytes = testsupport::ReadFile(file);
        for (const auto& mode : modes) {
            SCOPED_TRACE(file + ", " + mode.name);
            testsupport::PdfHandle doc;
            pdfSetImportFlags(doc.h, mode.flags);
            pdfSetImportFlags2(doc.h, mode.flags2);
            ASSERT_EQ(pdfOpenImportBuffer(doc.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
            const int32_t imported = pdfImportPDFFile(doc.h);
            EXPECT_EQ(imported, 1);  // the tools count one page in each
            // Closed before the result is fetched, so the output must come out complete without an
            // open import file, in lazy mode too.
            pdfCloseImportFile(doc.h);
            uint32_t size = 0;
            const uint8_t* saved = pdfGetBuffer(doc.h, &size);
            // Must stop the test here, since the next lines read from the pointer.
            ASSERT_NE(saved, nullptr) << LastMessage(doc.h);
            // The same path is overwritten in each round, so the checks on it belong inside the
            // loop.
            const std::string out = dir.Path("out.pdf");
            testsupport::WriteFile(out, std::string(reinterpret_cast<const char*>(saved), size));
            std::string report;
            EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
            EXPECT_EQ(importtest::NPages(out), imported);
            // The expected text is taken from the source file with the same helper, so no file
            // needs its text spelled out here.
            EXPECT_EQ(importtest::PageText(out, 1), importtest::PageText(file, 1));
        }
    }
    ZORVA_SKIP_CORPUS_ROWS(corpusRows);
}

}  // namespace
