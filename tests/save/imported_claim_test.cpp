// A conformance claim over content copied from other files: kept at the
// save when every imported file was conformant, withheld with notice 354
// otherwise, also when the offending file was closed before a conformant
// one was checked. The claims are read by tests/save/xmp_check.py and
// pdfinfo, the files by qpdf.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save/conformance.h"
#include "save/import_sources.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

const std::string kChecker = std::string(ZORVA_SOURCE_DIR) + "/tests/save/xmp_check.py";

enum class File { kPdfA2b, kOtherPdfA2b, kHelvetica };

}  // namespace

TEST(ImportedClaim, ClaimStandsOnlyWhenEveryImportedFileWasConformant) {
    const std::string profile = importsources::GhostscriptRgbProfile();
    if (profile.empty()) GTEST_SKIP() << "ghostscript's RGB profile (srgb.icc) is not installed";
    testsupport::TempDir dir;
    const std::string pdfa = dir.Path("pdfa2b.pdf"), other = dir.Path("other_pdfa2b.pdf");
    ASSERT_TRUE(importsources::MakePdfA2b(dir, pdfa, profile, "Archived text"));
    ASSERT_TRUE(importsources::MakePdfA2b(dir, other, profile, "More archived text"));
    const std::string helvetica = dir.Path("helvetica.pdf");
    testsupport::WriteFile(helvetica, importsources::Bytes(importsources::HelveticaSource()));
    // What ghostscript makes is PDF/A-2b by an independent judge first.
    const auto made = testsupport::RunTool({"python3", kChecker, pdfa, "--pdfa", "2", "B"});
    ASSERT_EQ(made.status, 0) << made.output;

    const struct Case {
        const char* name;
        std::vector<File> files;  // opened, checked and imported in turn; all but the last closed
        bool closeLast;           // the last one closed before the save too
        bool checkAfterImport;    // each file checked once its pages are in
        bool claimKept;
    } cases[] = {
        {"nothing imported", {}, false, false, true},
        {"PDF/A-2b file, open at the save", {File::kPdfA2b}, false, false, true},
        {"PDF/A-2b file, closed before the save", {File::kPdfA2b}, true, false, true},
        {"non-embedded Helvetica, open at the save", {File::kHelvetica}, false, false, false},
        {"non-embedded Helvetica, closed before the save", {File::kHelvetica}, true, false, false},
        {"two PDF/A-2b files in a row", {File::kPdfA2b, File::kOtherPdfA2b}, false, false, true},
        {"Helvetica closed, then a PDF/A-2b file", {File::kHelvetica, File::kPdfA2b}, false, false, false},
        {"Helvetica closed, then a PDF/A-2b file checked after its import",
         {File::kHelvetica, File::kPdfA2b},
         false,
         true,
         false},
        {"PDF/A-2b closed, then Helvetica", {File::kPdfA2b, File::kHelvetica}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("out.pdf");
        {
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
            ASSERT_EQ(pdfCheckConformance(pdf.h, 2, 0, nullptr, nullptr, nullptr), 0);  // PDF/A-2b
            // Pages rather than templates: what a closed file left is judged
            // on the pages that carry its resources.
            pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) | ZORVA_IMPORT_AS_PAGE);
            for (size_t i = 0; i < c.files.size(); ++i) {
                const std::string& source =
                    c.files[i] == File::kHelvetica ? helvetica : (c.files[i] == File::kPdfA2b ? pdfa : other);
                ASSERT_EQ(pdfOpenImportFileA(pdf.h, source.c_str(), 0, nullptr), 0);
                if (!c.checkAfterImport) pdfCheckConformance(pdf.h, 2, 0, nullptr, nullptr, nullptr);
                ASSERT_EQ(pdfImportPDFFile(pdf.h), 1);
                if (c.checkAfterImport) pdfCheckConformance(pdf.h, 2, 0, nullptr, nullptr, nullptr);
                if (i + 1 < c.files.size() || c.closeLast) {
                    ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
                }
            }
            if (c.files.empty()) {
                ASSERT_EQ(pdfAppend(pdf.h), -1);
                ASSERT_EQ(pdfEndPage(pdf.h), -1);
            }
            pdfClearErrorLog(pdf.h);
            ASSERT_EQ(pdfCloseFile(pdf.h), -1);
            EXPECT_EQ(LastMessage(pdf.h), c.claimKept ? "" : zorva::kClaimWithheldMessage);
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        const std::string meta = testsupport::RunTool({"pdfinfo", "-meta", path}).output;
        if (c.claimKept) {
            const auto judged = testsupport::RunTool({"python3", kChecker, path, "--pdfa", "2", "B"});
            EXPECT_EQ(judged.status, 0) << judged.output;
        } else {
            EXPECT_EQ(meta.find("pdfaid"), std::string::npos) << meta;
        }
    }
}
