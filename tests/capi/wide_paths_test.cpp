// W forms take file and folder names as Unicode: each one reaches the file
// the host named, here in a folder whose name is not Latin.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/oracle.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;
using testsupport::TempDir;

// The pointer belongs to the string passed in. A temporary, as in W(Utf16(path)), lives until the
// end of the full expression, so the result may be used as a call argument but not stored.
const uint16_t* W(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// UTF-16 of a UTF-8 path, through the standard library.
std::u16string Utf16(const fs::path& path) {
    const std::u8string u8 = path.u8string();
    std::u16string out;
    for (size_t i = 0; i < u8.size();) {
        // The lead byte tells how many bytes follow, and the mask strips its length bits. For D0
        // 9E one byte follows: D0 & 1F is 10, and (10 << 6) | 1E gives U+041E.
        char32_t cp = static_cast<unsigned char>(u8[i]);
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra) cp &= 0x3F >> extra;
        for (++i; extra-- > 0; ++i) cp = (cp << 6) | (static_cast<unsigned char>(u8[i]) & 0x3F);
        // Code points above FFFF become a surrogate pair: U+1F600 leaves F600, which splits into
        // D83D and DE00.
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// TearDown runs before the members are destroyed, so the document is deleted while dir still
// exists. It also runs when the assertion in SetUp fails.
struct WidePaths : ::testing::Test {
    void SetUp() override {
        folder = fs::path(dir.Path("")) / fs::path(u8"Отчёты");
        fs::create_directories(folder);
        pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    }
    void TearDown() override { pdfDeletePDF(pdf); }
    TempDir dir;
    fs::path folder;
    void* pdf = nullptr;
};

TEST_F(WidePaths, FontsAreLoadedAndSavedByTheirUnicodeName) {
    const fs::path font = folder / fs::path(u8"Шрифт.ttf");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
    ASSERT_NE(pdfAppend(pdf), 0);
    EXPECT_GT(pdfLoadFontExW(pdf, W(Utf16(font)), 12), 0);
    const fs::path copy = folder / fs::path(u8"Копия.ttf");
    EXPECT_EQ(pdfSaveFontToFileW(pdf, W(Utf16(copy))), 1);
    // The comparison is wrapped in EXPECT_TRUE so that a mismatch does not print two whole font
    // files.
    EXPECT_TRUE(Slurp(copy) == Slurp(font)) << "the saved program differs from the file";
}

TEST_F(WidePaths, CMapFolderIsFoundByItsUnicodeName) {
    fs::copy_file("/usr/share/poppler/cMap/Adobe-Japan1/UniJIS-UCS2-H", folder / "UniJIS-UCS2-H");
    EXPECT_EQ(pdfSetCMapDirW(pdf, W(Utf16(folder)), 0), 1);
}

TEST_F(WidePaths, CustomDataTravelsThroughUnicodeFileNames) {
    const fs::path in = folder / fs::path(u8"Данные.bin");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library reads it.
    std::ofstream(in, std::ios::binary) << "payload\x01\x02";
    EXPECT_EQ(pdfStoreCustomDataFromFileW(pdf, W(u"key"), W(Utf16(in)), 0), 1);
    const fs::path out = folder / fs::path(u8"Вывод.bin");
    EXPECT_EQ(pdfRetrieveCustomDataToFileW(pdf, W(u"key"), W(Utf16(out)), 0), 1);
    EXPECT_EQ(Slurp(out), "payload\x01\x02");
}

TEST_F(WidePaths, OutputFileIsWrittenUnderItsUnicodeName) {
    const fs::path out = folder / fs::path(u8"Счёт.pdf");
    // The steps depend on each other, so each is asserted: the output is opened first, and the
    // page is ended before the file is closed.
    ASSERT_EQ(pdfOpenOutputFileW(pdf, W(Utf16(out))), -1);
    ASSERT_NE(pdfAppend(pdf), 0);
    ASSERT_NE(pdfEndPage(pdf), 0);
    ASSERT_NE(pdfCloseFile(pdf), 0);
    ASSERT_TRUE(fs::is_regular_file(out));
    // qpdf exits with 0 only when it finds neither errors nor warnings.
    EXPECT_EQ(RunTool({"qpdf", "--check", out.string()}).status, 0);
}

}  // namespace
