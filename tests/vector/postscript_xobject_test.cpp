// PostScript XObjects: made from host text, drawn as "ZPS<n>" from the page
// content and its resources, written as PostScript XObjects that qpdf and
// pikepdf read; PDF/A and PDF/X forbid them, so a claimed target is
// withheld at save time and violation 11 read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "images/image_table.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::RunTool;
using testsupport::ViolationCodes;
using testsupport::Start;

const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// The page's XObject names and, per name, its /Subtype and stream bytes.
const char* const kListXObjects = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for name, x in pdf.pages[0].Resources.XObject.items():
    print(name, x.Subtype, x.read_bytes().decode('latin-1'))
)";

// A page with a box, PostScript XObject 1 made from `code` and drawn; the
// file is written to path.
void WritePageWithPostScript(const std::string& path, int32_t target) {
    PdfHandle pdf(Start::kDocument, path);
    if (target >= 0) {
        ASSERT_EQ(pdfCheckConformance(pdf.h, target, 0, nullptr, nullptr, nullptr), 0);
    }
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    ASSERT_NE(pdfSetFillColor(pdf.h, 0xCC6633), 0);
    ASSERT_EQ(pdfRectangle(pdf.h, ZORVA_FILL, 100, 100, 200, 200), -1);
    ASSERT_EQ(pdfNewPostScriptXObjectA(pdf.h, "0 0 moveto 100 100 lineto stroke"), 1);
    EXPECT_EQ(pdfDrawPostScriptXObject(pdf.h, 1), 1);
    EXPECT_NE(pdf.Content().find("/ZPS1 Do"), std::string::npos) << pdf.Content();
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    if (target >= 0) {
        pdfClearErrorLog(pdf.h);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
        const char* message = pdfGetErrorMessage(pdf.h);
        EXPECT_EQ(std::string(message ? message : "").rfind("Conformance claim withheld: ", 0), 0u);
        ZorvaErrLogRecord record{};
        ASSERT_GE(pdfGetErrLogMessageCount(pdf.h), 1);
        ASSERT_EQ(pdfGetErrLogMessage(pdf.h, pdfGetErrLogMessageCount(pdf.h) - 1, &record), -1);
        EXPECT_EQ(record.errCode, 354);
        EXPECT_EQ(ViolationCodes(pdf.h), std::vector<int32_t>{11});
    } else {
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
        EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);
    }
}

TEST(PostScriptXObject, DrawnOneIsInTheContentAndTheResources) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("ps.pdf");
    WritePageWithPostScript(path, -1);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const testsupport::ToolResult check = RunTool({"qpdf", "--check", path});
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    EXPECT_EQ(testsupport::RunPython(kListXObjects, {path}),
              "/ZPS1 /PS 0 0 moveto 100 100 lineto stroke\n");
}

TEST(PostScriptXObject, PdfATargetIsWithheldWithViolationEleven) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("archive.pdf");
    WritePageWithPostScript(path, ZORVA_CT_PDFA_2B);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    EXPECT_EQ(RunTool({"pdfinfo", "-meta", path}).output.find("pdfaid"), std::string::npos);
}

// The check itself finds them, before any save, under PDF/A and PDF/X but
// not without a target that forbids them.
TEST(PostScriptXObject, ConformanceCheckReportsThem) {
    struct Case {
        const char* what;
        int32_t target;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"PDF/A-1b", ZORVA_CT_PDFA_1B, {11}},
        {"PDF/A-2b", ZORVA_CT_PDFA_2B, {11}},
        {"PDF/A-3b", ZORVA_CT_PDFA_3B, {11}},
        {"PDF/X-4", ZORVA_CT_PDFX_4, {11}},
        {"PDF/UA-1 alone", ZORVA_CT_PDFUA_1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PdfHandle pdf(Start::kDocument);
        ASSERT_EQ(pdfNewPostScriptXObjectA(pdf.h, "showpage"), 1);
        EXPECT_EQ(pdfCheckConformance(pdf.h, c.target, 0, nullptr, nullptr, nullptr),
                  static_cast<int32_t>(c.codes.size()));
        EXPECT_EQ(ViolationCodes(pdf.h), c.codes);
    }
}

// Numbers count from 1 in the order made; null text is empty text, and the
// W form writes Windows-1252 with "?" for what it lacks.
TEST(PostScriptXObject, NumbersAndTexts) {
    PdfHandle pdf(Start::kPage);
    EXPECT_EQ(pdfNewPostScriptXObjectA(pdf.h, nullptr), 1);
    EXPECT_EQ(pdfNewPostScriptXObjectW(pdf.h, U16(u"(\u20AC\u00E9\u0100) show")), 2);
    EXPECT_EQ(pdfNewPostScriptXObject(pdf.h, "(\xE9) show"), 3);
    EXPECT_EQ(pdfNewPostScriptXObjectW(pdf.h, nullptr), 4);
    const std::vector<std::string>& texts = testsupport::DocOf(pdf.h).Part<zorva::ImageTable>().psXObjects;
    EXPECT_EQ(texts, (std::vector<std::string>{"", "(\x80\xE9?) show", "(\xE9) show", ""}));
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);

    // Drawn numbers are those handed out; others are refused and leave
    // the content alone.
    const std::string before = pdf.Content();
    pdfClearErrorLog(pdf.h);
    EXPECT_EQ(pdfDrawPostScriptXObject(pdf.h, 5), 0);
    testsupport::ExpectOnlyReport(pdf.h, "DrawPostScriptXObject: Invalid handle!", 40, ZORVA_ERRFLAG_ARGUMENT);
    EXPECT_EQ(pdf.Content(), before);
    EXPECT_EQ(pdfDrawPostScriptXObject(pdf.h, 4), 1);
    EXPECT_NE(pdf.Content().find("/ZPS4 Do"), std::string::npos);

    // Without a page there is no surface.
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    pdfClearErrorLog(pdf.h);
    EXPECT_EQ(pdfDrawPostScriptXObject(pdf.h, 1), 0);
    testsupport::ExpectOnlyReport(pdf.h, "DrawPostScriptXObject: No open page!", 19, ZORVA_ERRFLAG_STATE);
}

}  // namespace
