// A save with object streams holds the same objects as a classic save of
// the same document: qpdf expands both into its normalized form, which must
// agree but for the version line, the dates and the file identifier.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// Pages of text and drawing, an outline, a layer, information entries,
// decorations and attachments: objects of every kind the writer packs or
// places, including a stream whose length is an object of its own.
void WriteDocument(const std::string& path, bool objectStreams) {
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    pdfSetUseObjectStreams(pdf, objectStreams ? 1 : 0);
    pdfSetCompressionLevel(pdf, 9);
    pdfSetDocInfoA(pdf, 5, "Packed and classic");
    pdfSetDocInfoA(pdf, 0, "Save tests");
    const int32_t layer = pdfCreateOCGA(pdf, "Notes", nullptr, 1);
    for (int p = 1; p <= 4; ++p) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        pdfSetFontA(pdf, p % 2 ? "Helvetica" : "Times", 0, 0, 14);
        pdfWriteTextA(pdf, ("Text of page " + std::to_string(p)).c_str(), 72, 720);
        pdfBeginLayer(pdf, layer);
        pdfRectangle(pdf, 0, 72, 72, 100 + 10.0 * p, 50);
        pdfEndLayer(pdf);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        pdfAddBookmarkA(pdf, ("Page " + std::to_string(p)).c_str(), 0, p, 0);
    }
    pdfSetPageHeaderA(pdf, nullptr, "Page <<1>> of <<n>>", nullptr, 0x404040, 1, 9);
    std::string data;
    for (int i = 0; i < 5000; ++i) data += std::to_string(i * 7919 % 10007) + ",";
    ASSERT_GT(pdfAttachFileExA(pdf, data.data(), static_cast<uint32_t>(data.size()), "numbers.csv", "Numbers"), 0);
    ASSERT_GT(pdfAttachFileExA(pdf, "", 0, "empty.txt", ""), 0);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
}

// qpdf's expanded form of the file, without what differs from save to save.
std::string Expanded(const std::string& path, const std::string& out) {
    const auto r = RunTool({"qpdf", "--qdf", "--object-streams=disable", "--decode-level=all",
                            "--no-original-object-ids", path, out});
    EXPECT_EQ(r.status, 0) << r.output;
    std::string text = testsupport::ReadFile(out);
    text = text.substr(text.find('\n'));  // the version line
    text = std::regex_replace(text, std::regex("D:[0-9]{14}[^)>]*"), "DATE");
    return std::regex_replace(text, std::regex("<[0-9a-f]{32}>"), "<ID>");
}

TEST(PackedSave, HoldsTheObjectsOfTheClassicSave) {
    testsupport::TempDir dir;
    const std::string packed = dir.Path("packed.pdf"), classic = dir.Path("classic.pdf");
    WriteDocument(packed, true);
    WriteDocument(classic, false);
    for (const std::string& path : {packed, classic}) {
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }
    const std::string xref = RunTool({"qpdf", "--show-xref", packed}).output;
    EXPECT_NE(xref.find("1/0: compressed; stream"), std::string::npos) << xref;
    EXPECT_EQ(RunTool({"qpdf", "--show-xref", classic}).output.find("compressed; stream"), std::string::npos);

    const std::string expected = Expanded(classic, dir.Path("classic.qdf"));
    EXPECT_NE(expected.find("Text of page 4"), std::string::npos);
    EXPECT_NE(expected.find("/Title (Packed and classic)"), std::string::npos);
    EXPECT_EQ(Expanded(packed, dir.Path("packed.qdf")), expected);
}

}  // namespace
