// A conformance claim over content copied from other files: withheld at
// the save while nothing has verified that content, kept once it is.

#include <gtest/gtest.h>

#include <string>

#include "document/imported_objects.h"
#include "save/conformance.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

TEST(ImportedClaim, UnverifiedImportedObjectsWithholdTheClaim) {
    struct Case {
        const char* name;
        bool imported;
        bool verified;
        bool claimKept;
    };
    const Case cases[] = {
        {"nothing imported", false, false, true},
        {"imported, not verified", true, false, false},
        {"imported and verified", true, true, true},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(std::string(c.name) + ".pdf");
        {
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
            ASSERT_EQ(pdfCheckConformance(pdf.h, 2, 0, nullptr, nullptr, nullptr), 0);  // PDF/A-2b
            ASSERT_EQ(pdfAppend(pdf.h), -1);
            ASSERT_EQ(pdfEndPage(pdf.h), -1);
            zorva::ImportedObjects& pool = testsupport::DocOf(pdf.h).Part<zorva::ImportedObjects>();
            if (c.imported) pool.StoreObject(pool.AllocObjNum(), zorva::PdfInt(1));
            pool.mergedVerified = c.verified;
            pdfClearErrorLog(pdf.h);
            ASSERT_EQ(pdfCloseFile(pdf.h), -1);
            const char* last = pdfGetErrorMessage(pdf.h);
            EXPECT_EQ(std::string(last ? last : ""), c.claimKept ? "" : zorva::kClaimWithheldMessage);
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        const std::string meta = testsupport::RunTool({"pdfinfo", "-meta", path}).output;
        EXPECT_EQ(meta.find("pdfaid") != std::string::npos, c.claimKept) << meta;
    }
}

}  // namespace
