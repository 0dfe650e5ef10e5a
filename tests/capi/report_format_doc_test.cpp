// The report definition format as docs/REPORTS.md teaches it: the report
// written there runs through the engine, and pdftotext finds on its page
// what the document says the page shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// The first fenced block of the given language in the text, empty when
// there is none.
std::string FirstFence(const std::string& text, const std::string& language) {
    const std::string open = "```" + language + "\n";
    const size_t start = text.find(open);
    if (start == std::string::npos) return "";
    const size_t body = start + open.size();
    const size_t end = text.find("\n```", body);
    return end == std::string::npos ? "" : text.substr(body, end - body + 1);
}

std::string LastError(void* engine) {
    ZorvaRptErrorInfo info{};
    rptGetLastError(engine, &info);
    return std::to_string(info.code) + " " + info.context + ": " + info.message;
}

}  // namespace

TEST(ReportFormatDoc, TheDocumentedReportRunsAndShowsWhatTheTextSays) {
    if (testsupport::RunTool({"pdftotext", "-v"}).status != 0) {
        if (testsupport::UnderCi()) ADD_FAILURE() << "pdftotext missing";
        GTEST_SKIP() << "pdftotext missing";
    }
    const std::string doc = testsupport::ReadFile(std::string(ZORVA_SOURCE_DIR) + "/docs/REPORTS.md");
    const std::string xml = FirstFence(doc, "xml");
    ASSERT_FALSE(xml.empty()) << "no xml example in docs/REPORTS.md";

    testsupport::TempDir dir;
    const std::string pdf = dir.Path("fruit.pdf");
    void* engine = rptCreateEngineA(nullptr, nullptr);
    ASSERT_NE(engine, nullptr);
    void* report = rptOpenReportMem(engine, xml.data(), static_cast<int32_t>(xml.size()));
    ASSERT_NE(report, nullptr) << LastError(engine);
    ASSERT_EQ(rptRender(report), -1) << LastError(engine);
    EXPECT_EQ(rptGetPageCount(report), 1);
    ASSERT_EQ(rptExportA(report, ZORVA_RPT_EXPORT_PDF, pdf.c_str()), -1) << LastError(engine);

    // The lines the document promises, in page order; sums worked out by
    // hand from the five rows (12.5 + 7.25 and 3 + 4.75 + 1).
    const std::string text = testsupport::RunTool({"pdftotext", "-layout", pdf, "-"}).output;
    const std::vector<std::string> expected = {"Fruit sales",
                                               "Region North",
                                               "Apples",
                                               "large",
                                               "12.50",
                                               "Pears",
                                               "7.25",
                                               "Total North: 19.75",
                                               "Region South",
                                               "Plums",
                                               "3.00",
                                               "Figs",
                                               "4.75",
                                               "Kiwis",
                                               "1.00",
                                               "Total South: 8.75",
                                               "5 sales, 28.50 in all",
                                               "Page 1 of 1"};
    size_t at = 0;
    for (const std::string& piece : expected) {
        const size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "\"" << piece << "\" after offset " << at << " in\n" << text;
        at = found + piece.size();
    }
    // Only the one record of 10 or more is marked.
    EXPECT_EQ(text.find("large", text.find("large") + 1), std::string::npos) << text;

    // The parameter replaces the default title, as the document says.
    ASSERT_EQ(rptSetParamStrA(report, "Title", "Autumn sales"), -1);
    ASSERT_EQ(rptRender(report), -1) << LastError(engine);
    ASSERT_EQ(rptExportA(report, ZORVA_RPT_EXPORT_PDF, pdf.c_str()), -1) << LastError(engine);
    const std::string retitled = testsupport::RunTool({"pdftotext", pdf, "-"}).output;
    EXPECT_NE(retitled.find("Autumn sales"), std::string::npos) << retitled;
    EXPECT_EQ(retitled.find("Fruit sales"), std::string::npos) << retitled;

    EXPECT_EQ(rptCloseReport(report), -1);
    EXPECT_EQ(rptDeleteEngine(engine), -1);
}
