// Drawing over an imported page whose resources already use the names the
// engine would hand out: the authored font and XObject get free names in the
// page's resources and in the authored content, the imported content keeps
// its own names, and a reader shows both kinds of marks.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "import/import_test_files.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using importtest::BuildPdf;
using importtest::StreamObj;
using testsupport::RunTool;
using testsupport::TempDir;

// Imported content: a red image at 20..120, a blue form at 20..80 x 130..190
// and a line of Courier text, through /Im1, /Tpl1 and /F1.
const std::string kImportedContent =
    "q 100 0 0 100 20 20 cm /Im1 Do Q /Tpl1 Do BT /F1 18 Tf 20 260 Td (IMPORTED) Tj ET\n";

std::string SourceWithTakenNames() {
    return BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> "
        "/XObject << /Im1 6 0 R /Tpl1 7 0 R >> >> /Contents 4 0 R >>",
        StreamObj("", kImportedContent),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
        StreamObj("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                  std::string("\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00", 12)),
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 300 300]", "0 0 1 rg 20 130 60 60 re f"),
    });
}

// The decoded content of page 1, all its streams joined.
std::string PageContent(const std::string& pdf) {
    const std::string pages = RunTool({"qpdf", "--show-pages", pdf}).output;
    std::string content;
    std::istringstream in(pages.substr(pages.find("content:") + 8));
    for (std::string number, zero, r; in >> number >> zero >> r && r == "R";)
        content += RunTool({"qpdf", "--show-object=" + number, "--filtered-stream-data", pdf}).output;
    return content;
}

// What the page's resources hold under path (such as "Font/F1/BaseFont"),
// as mutool shows it.
std::string Resource(const std::string& pdf, const std::string& path) {
    std::istringstream pages(RunTool({"qpdf", "--show-pages", pdf}).output);
    std::string word, number;
    pages >> word >> word >> number;  // page 1: <number> 0 R
    std::string shown = testsupport::MutoolShowCompact(pdf, number + "/Resources/" + path);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
}

bool MarkedAt(const std::string& pdf, int x, int y) {
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> pixels;
    if (!testsupport::RenderPage(pdf, 1, 72, w, h, pixels) || w != 300 || h != 300) return false;
    const testsupport::Rgb& px = pixels[static_cast<size_t>((h - 1 - y) * w + x)];
    return px.r != 255 || px.g != 255 || px.b != 255;
}

TEST(ImportResourceMerge, AuthoredNamesAvoidTheImportedOnesOnlyInTheAuthoredPart) {
    TempDir dir;
    const std::string source = SourceWithTakenNames();
    const std::string out = dir.Path("out.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    pdfSetImportFlags(pdf, static_cast<int32_t>(0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE));
    ASSERT_EQ(pdfOpenImportBuffer(pdf, source.data(), static_cast<uint32_t>(source.size())), 0);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfImportPageEx(pdf, 1), 1);  // fills the empty page
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 18), 0);
    ASSERT_EQ(pdfWriteTextA(pdf, "AUTHORED", 150, 260), -1);
    const int32_t badge = pdfBeginTemplate(pdf, 60, 60);
    ASSERT_GT(badge, 0);
    pdfSetFillColor(pdf, 0x00CC00);
    pdfRectangle(pdf, 0, 0, 0, 60, 60);
    pdfEndTemplate(pdf);
    ASSERT_EQ(pdfPlaceTemplate(pdf, badge, 200, 150, 0, 0), -1);
    pdfEndPage(pdf);
    pdfCloseImportFile(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);

    std::string report;
    ASSERT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    const std::string content = PageContent(out);
    // The imported content comes first and unchanged, names and all.
    ASSERT_EQ(content.compare(0, kImportedContent.size(), kImportedContent), 0) << content;
    const std::string authored = content.substr(kImportedContent.size());
    EXPECT_EQ(Resource(out, "Font/F1/BaseFont"), "/Courier");
    EXPECT_EQ(Resource(out, "XObject/Im1/Subtype"), "/Image");
    EXPECT_EQ(Resource(out, "XObject/Tpl1/BBox"), "[ 0 0 300 300 ]");

    const std::regex tf(R"(/(\S+)\s+[0-9.]+\s+Tf)"), xobject(R"(/(\S+)\s+Do)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(authored, m, tf)) << authored;
    EXPECT_NE(m[1].str(), "F1");
    EXPECT_EQ(Resource(out, "Font/" + m[1].str() + "/BaseFont"), "/Helvetica");
    ASSERT_TRUE(std::regex_search(authored, m, xobject)) << authored;
    EXPECT_NE(m[1].str(), "Im1");
    EXPECT_NE(m[1].str(), "Tpl1");
    EXPECT_EQ(Resource(out, "XObject/" + m[1].str() + "/BBox"), "[ 0 0 60 60 ]");

    const std::string text = RunTool({"pdftotext", out, "-"}).output;
    EXPECT_NE(text.find("IMPORTED"), std::string::npos) << text;
    EXPECT_NE(text.find("AUTHORED"), std::string::npos) << text;
    EXPECT_TRUE(MarkedAt(out, 70, 70)) << "imported image";
    EXPECT_TRUE(MarkedAt(out, 50, 160)) << "imported form";
    EXPECT_TRUE(MarkedAt(out, 230, 180)) << "authored template";
}

}  // namespace
