// How the exports read host text: 8-bit text that is drawn as Windows-1252,
// file names of the W forms by their Unicode name.

#include <gtest/gtest.h>

#include <string>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;
using testsupport::TempDir;

const uint16_t* W(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// Euro sign, curly quotes and an en dash sit at 0x80..0x9F in Windows-1252,
// where Latin-1 has control characters.
TEST(HostText, DrawnEightBitTextIsWindows1252) {
    struct Case {
        const char* what;
        int32_t (*set)(void* pdf, const char* text);
    };
    const Case cases[] = {
        {"header", [](void* pdf, const char* t) { return pdfSetPageHeaderA(pdf, "", t, "", 0, 1, 12); }},
        {"footer", [](void* pdf, const char* t) { return pdfSetPageFooterA(pdf, t, "", "", 0, 1, 12); }},
        {"watermark", [](void* pdf, const char* t) { return pdfSetWatermarkTextA(pdf, t, 0, 30, 0, 1); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.Path("text.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        ASSERT_NE(pdfAppend(pdf), 0);
        ASSERT_NE(c.set(pdf, "\x80 5 \x93q\x94 \x96"), 0) << c.what;
        ASSERT_NE(pdfEndPage(pdf), 0);
        ASSERT_NE(pdfCloseFile(pdf), 0) << c.what;
        pdfDeletePDF(pdf);
        const std::string text = RunTool({"pdftotext", path, "-"}).output;
        EXPECT_NE(text.find("\xE2\x82\xAC 5 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93"), std::string::npos)
            << c.what << ": " << text;
    }
}

TEST(HostText, WideFileNamesAreAnalysedByTheirUnicodeName) {
    TempDir dir;
    const std::u16string name = u"/\u041E\u0442\u0447\u0451\u0442.pdf";  // "Отчёт.pdf"
    std::u16string path;
    for (char c : dir.Path("")) path += static_cast<char16_t>(static_cast<unsigned char>(c));
    path.pop_back();  // the separator Path("") ends with
    path += name;
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFW(pdf, W(path.c_str())), -1);
    ASSERT_NE(pdfAppend(pdf), 0);
    ASSERT_NE(pdfEndPage(pdf), 0);
    ASSERT_NE(pdfCloseFile(pdf), 0);
    EXPECT_GT(pdfAnalyseFileW(pdf, W(path.c_str()), W(u"")), 0);
    pdfDeletePDF(pdf);
}

}  // namespace
