// Hostile and unusual cross-reference streams and page trees: what the
// reader takes from them stays bounded by the input, and valid variants read
// as the independent tools read them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/pdf_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// Pages as qpdf finds them by walking the tree; -1 when it refuses the file.
int QpdfWalkedPages(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"qpdf", "--show-pages", path});
    if (r.status != 0 && r.status != 3) return -1;
    int pages = 0;
    for (size_t at = 0; (at = r.output.find("\npage ", at)) != std::string::npos; ++at) ++pages;
    return pages + (r.output.rfind("page ", 0) == 0 ? 1 : 0);
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string AnalysisItem(const std::string& path, int32_t item) {
    void* pdf = pdfNewPDF();
    const int32_t id = pdfAnalyseFileA(pdf, path.c_str(), nullptr);
    const std::string value = id > 0 ? pdfGetAnalysisInfoA(pdf, id, item) : "<failed>";
    pdfDeletePDF(pdf);
    return value;
}

TEST(ReaderBounds, PageCountsComeFromWalkingTheTree) {
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R >>";
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        int expected;  // -1: as qpdf walks it
    };
    const Case cases[] = {
        {"no kids, count 500", {catalog, "<< /Type /Pages /Kids [] /Count 500 >>"}, -1},
        {"two kids, count 2^31-1",
         {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2147483647 /MediaBox [0 0 200 300] >>", page, page},
         -1},
        {"one page listed 1000 times",
         {catalog, "<< /Type /Pages /Kids [" + Repeat("3 0 R ", 1000) + "] /Count 1 /MediaBox [0 0 200 300] >>",
          page},
         -1},
        // qpdf refuses the loop; poppler reads the two pages.
        {"node listing its parent",
         {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 300] >>", page,
          "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R] /Count 1 >>", page},
         2},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("tree.pdf");
        testsupport::WriteFile(path, fixture::BuildPdf(c.bodies).bytes);
        const int expected = c.expected >= 0 ? c.expected : QpdfWalkedPages(path);
        ASSERT_GE(expected, 0);
        EXPECT_EQ(AnalysisItem(path, 1), std::to_string(expected));
    }

    // A million repetitions claimed by /Count: the walk stops at the reader's
    // page bound instead of taking the claim.
    const std::string path = dir.Path("million.pdf");
    testsupport::WriteFile(
        path, fixture::BuildPdf({catalog,
                                 "<< /Type /Pages /Kids [" + Repeat("3 0 R ", 1000000) +
                                     "] /Count 1000000 /MediaBox [0 0 200 300] >>",
                                 page})
                  .bytes);
    const int64_t count = std::stoll(AnalysisItem(path, 1));
    EXPECT_GE(count, 1000);
    EXPECT_LT(count, 1000000);
}

TEST(ReaderBounds, HighestObjectNumberOfAHugeSizeIsNotWrapped) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("size.pdf");
    std::string bytes = fixture::BuildPdf(fixture::PagesBodies(1)).bytes;
    const std::string size = "/Size 5 ";
    bytes.replace(bytes.find(size), size.size(), "/Size 4294967295 ");
    testsupport::WriteFile(path, bytes);
    // qpdf reads the /Size as the largest signed 32-bit count and warns with it.
    const std::string check = testsupport::RunTool({"qpdf", "--check", path}).output;
    const std::string key = "reported number of objects (";
    const size_t at = check.find(key);
    ASSERT_NE(at, std::string::npos) << check;
    const int64_t qpdfSize = std::stoll(check.substr(at + key.size()));
    EXPECT_EQ(AnalysisItem(path, 5), std::to_string(qpdfSize - 1));
}

}  // namespace
