// Whether a signature of the import file still covers the whole file: a
// signed corpus file as it is, with an update appended, and with a byte
// range that does not start at 0.

#include "security/sig_coverage.h"

#include <gtest/gtest.h>

#include <string>

#include "document/doc.h"
#include "foundation/zorva_memory.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"

namespace {

using testsupport::PdfHandle;

int32_t CoverageOf(const std::string& path) {
    PdfHandle doc;
    if (pdfOpenImportFileA(doc.h, path.c_str(), 0, "") != 0) return -99;
    zorva::TRuzuvAduDoc* d = zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(doc.h);
    return d ? zorva::VerifySigFieldFlagsH(*d, nullptr) : -98;
}

TEST(SigCoverage, SignedRangeAgainstTheFile) {
    ZORVA_NEED_CORPUS("qpdf/digitally-signed.pdf");
    const std::string signedFile = testsupport::CorpusFile("qpdf/digitally-signed.pdf");
    // The file's own range, as any reader sees it.
    ASSERT_NE(signedFile.find("/ByteRange[ 0 59599 64087 4759]"), std::string::npos);
    ASSERT_EQ(signedFile.size(), 64087u + 4759u + 0u);

    testsupport::TempDir dir;
    const struct {
        const char* what;
        std::string bytes;
        int32_t expected;
    } cases[] = {
        {"as signed, ending in %%EOF CR LF", signedFile, 2},
        {"white space after the range", signedFile + std::string("\r\n \t\f\0", 6), 2},
        {"an update appended", signedFile + "\n1 0 obj\n<<>>\nendobj\n%%EOF\n", 0},
        {"a range not starting at 0",
         [&] {
             std::string b = signedFile;
             b.replace(b.find("/ByteRange[ 0 "), 14, "/ByteRange[ 1 ");
             return b;
         }(),
         -1},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Path("signed.pdf");
        testsupport::WriteFile(path, c.bytes);
        EXPECT_EQ(CoverageOf(path), c.expected) << c.what;
    }

    PdfHandle none;
    zorva::TRuzuvAduDoc* d = zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(none.h);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(zorva::VerifySigFieldFlagsH(*d, nullptr), -1) << "no import file";
}

}  // namespace
