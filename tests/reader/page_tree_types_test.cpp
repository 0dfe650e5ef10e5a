// Page trees whose /Type entries are missing or wrong: a node below the
// root without /Kids is a page, as qpdf's page walk and mupdf's renderer
// take it, parent or not; the root and nodes with /Kids never are.

#include <gtest/gtest.h>

#include <string>

#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"

namespace {

TEST(PageTreeTypes, UntypedLeavesCountAsReadersCountThem) {
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const struct {
        const char* what;
        std::string root, kid;
        int pages;
    } cases[] = {
        {"misspelt types", "<< /Zype /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Zype /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>", 1},
        {"a wrong type on the page", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Pag /Parent 2 0 R >>", 1},
        {"an untyped node without a parent", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /MediaBox [0 0 10 10] >>", 1},
        {"a damaged page that lost its first keys", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /CS1 5 0 R /CS2 6 0 R >>", 1},
        {"an untyped root without kids", "<< /MediaBox [0 0 10 10] >>", "<< >>", 0},
        {"an untyped node with kids is inner", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Parent 2 0 R /Kids [] >>", 0},
        {"kids that are no array still make a node inner", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Parent 2 0 R /Kids 5 >>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = fixture::BuildPdf({catalog, c.root, c.kid}).bytes;
        zorva::PdfSourceDoc doc(fixture::Mem(bytes), "", false);
        ASSERT_TRUE(doc.usable);
        EXPECT_EQ(doc.PageCount(), c.pages);
        EXPECT_EQ(doc.GetPageObjNums().size(), static_cast<size_t>(c.pages));
    }
}

}  // namespace
