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

// The same bytes kept as Unicode by the other A forms, and handed back
// unchanged by the A getters.
TEST(HostText, StoredEightBitTextIsWindows1252) {
    const char* bytes = "\x80 \x93q\x94 \xA0\xE9";
    const std::u16string expected = u"\u20AC \u201Cq\u201D \u00A0\u00E9";
    TempDir dir;
    const std::string path = dir.Path("info.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);

    const int32_t h = pdfAddBookmarkA(pdf, bytes, 0, 1, 0);
    ASSERT_GE(h, 0);
    ZorvaBookmark bmk{};
    ASSERT_EQ(pdfGetBookmark(pdf, h, &bmk), -1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bmk.title), bmk.titleLen), expected);

    ASSERT_NE(pdfSetDocInfoA(pdf, 5, bytes), 0);  // 5: the title entry
    const uint16_t* value = nullptr;
    const int32_t length = pdfGetDocInfo(pdf, 5, &value);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value), length), expected);

    ASSERT_NE(pdfSetBaseURLA(pdf, bytes), 0);
    EXPECT_STREQ(pdfGetBaseURLA(pdf), bytes);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(pdfGetBaseURLW(pdf))), expected);

    ASSERT_NE(pdfAppend(pdf), 0);
    ASSERT_NE(pdfEndPage(pdf), 0);
    ASSERT_NE(pdfCloseFile(pdf), 0);
    pdfDeletePDF(pdf);
    // The written title reads back as the same characters in an independent reader.
    const std::string info = RunTool({"pdfinfo", path}).output;
    EXPECT_NE(info.find("\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC2\xA0\xC3\xA9"),
              std::string::npos)
        << info;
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

// A surrogate that is not half of a pair cannot be written as UTF-16: W
// titles and information entries keep U+FFFD in its place.
TEST(HostText, LoneSurrogatesBecomeReplacementCharacters) {
    const uint16_t title[] = {0xD800, 'a', 0xDC00, 0xD83D, 0xDE00, 0xDBFF, 0};
    const std::u16string expected = u"\uFFFDa\uFFFD\U0001F600\uFFFD";
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    const int32_t h = pdfAddBookmarkW(pdf, title, 0, 1, 0);
    ASSERT_GT(h, 0);
    ZorvaBookmark bmk{};
    ASSERT_EQ(pdfGetBookmark(pdf, h, &bmk), -1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bmk.title), bmk.titleLen), expected);

    ASSERT_NE(pdfSetDocInfoW(pdf, 5, title), 0);  // 5: the title entry
    const uint16_t* value = nullptr;
    const int32_t length = pdfGetDocInfo(pdf, 5, &value);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value), length), expected);
    pdfDeletePDF(pdf);
}

}  // namespace
