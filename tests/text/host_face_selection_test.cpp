// Host fonts chosen by family and style through the name tables of the
// host's font files, faces of collections included, and embedded as
// subsets of that one face. pdffonts, pdftotext, qpdf and ttx judge the
// saved files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/no_windows_folder.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;

const uint16_t* U16(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// The font name pdffonts gives without its subset tag.
std::string Untagged(const std::string& name) {
    return testsupport::IsSubsetName(name) ? name.substr(7) : name;
}

// The decoded stream of object num, written to path.
bool ExtractStream(const std::string& pdf, int num, const std::string& path) {
    RunTool({"mutool", "show", "-b", "-o", path, pdf, std::to_string(num)});
    return fs::exists(path) && fs::file_size(path) > 0;
}

using HostFaceSelection = testsupport::NoWindowsFolder;

// The requested family and style give the face whose PostScript name (as
// ttx reads it from the face's name table) the font carries; styles come
// from the name table's subfamily, not synthesized strokes or slant.
TEST_F(HostFaceSelection, FamilyAndStyleFindTheFaceOnTheHost) {
    const struct {
        const char* file;  // where the face lives, for the skip
        const char* family;
        int32_t style;
        const char* psName;
        const char* type;  // as pdffonts names it
        const char16_t* text;
        const char* utf8;
    } cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", "DejaVu Sans", ZORVA_FS_ITALIC,
         "DejaVuSans-Oblique", "CID TrueType", u"Leaning", "Leaning"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf", "DejaVu Sans",
         ZORVA_FS_ITALIC | ZORVA_FS_BOLD, "DejaVuSans-BoldOblique", "CID TrueType", u"Heavy", "Heavy"},
        {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "Cantarell", 0, "Cantarell-Regular",
         "CID Type 0C", u"Plain", "Plain"},
        {"/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf", "Cantarell", ZORVA_FS_BOLD,
         "Cantarell-Bold", "CID Type 0C", u"Strong", "Strong"},
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", 0,
         "NotoSansCJKkr-Regular", "CID Type 0C", u"\uD55C\uAD6D\uC5B4",
         "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK JP", ZORVA_FS_BOLD,
         "NotoSansCJKjp-Bold", "CID Type 0C", u"\u65E5\u672C\u8A9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "NotoSansCJKsc-Regular", 0,
         "NotoSansCJKsc-Regular", "CID Type 0C", u"\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"/usr/share/fonts/truetype/arphic/uming.ttc", "AR PL UMing HK", 0, "UMingHK", "CID TrueType",
         u"\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
    };
    testsupport::TempDir dir;
    int ran = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " style " + std::to_string(c.style));
        if (!fs::exists(c.file)) {
            std::cout << "skipped: " << c.file << " missing\n";
            continue;
        }
        ++ran;
        const std::string out = dir.Path("out.pdf");
        {
            testsupport::PdfHandle pdf(testsupport::Start::kPage, out);
            ASSERT_GT(pdfSetFontA(pdf.h, c.family, c.style, 1, 24), 0) << pdfGetErrorMessage(pdf.h);
            ASSERT_TRUE(pdfWriteTextW(pdf.h, U16(c.text), 50, 700));
            ASSERT_EQ(pdfEndPage(pdf.h), -1);
            ASSERT_EQ(pdfCloseFile(pdf.h), -1);
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        const std::vector<testsupport::FontRow> rows = testsupport::PdfFonts(out);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(testsupport::IsSubsetName(rows[0].name)) << rows[0].name;
        EXPECT_EQ(Untagged(rows[0].name), c.psName);
        EXPECT_EQ(rows[0].type, c.type);
        EXPECT_EQ(rows[0].flags.substr(0, 7), "yes yes");
        const std::string text = RunTool({"pdftotext", out, "-"}).output;
        EXPECT_NE(text.find(c.utf8), std::string::npos) << text;
        // Every object on a line of its own: the one descriptor names the program.
        const std::string objects = testsupport::MutoolShowCompact(out, "grep");
        const bool cff = std::string(c.type) == "CID Type 0C";
        const std::string key = cff ? "/FontFile3 " : "/FontFile2 ";
        const size_t at = objects.find(key);
        ASSERT_NE(at, std::string::npos) << objects;
        const int num = std::atoi(objects.c_str() + at + key.size());
        const std::string program = dir.Path(cff ? "face.cff" : "face.ttf");
        ASSERT_TRUE(ExtractStream(out, num, program));
        // A subset of the one face, never the whole file or collection.
        const bool collection = testsupport::ReadFile(c.file).compare(0, 4, "ttcf") == 0;
        EXPECT_LT(fs::file_size(program) * (collection ? 20 : 2), fs::file_size(c.file));
        if (!cff) {
            // ttx reads the embedded program as a font of that one face.
            const std::string names = RunTool({"ttx", "-q", "-t", "name", "-o", "-", program}).output;
            EXPECT_NE(names.find(c.psName), std::string::npos) << names;
        }
    }
    if (ran == 0) GTEST_SKIP() << "none of the host fonts is installed";
}

int32_t Collect(void* data, const ZorvaFntPub* font, int32_t, const char*, const char*, int32_t, int32_t,
                int32_t) {
    static_cast<std::vector<const ZorvaFntPub*>*>(data)->push_back(font);
    return 0;
}

// A font replaced by a host family takes the face of that family, from a
// collection too, and the saved file embeds that face.
TEST_F(HostFaceSelection, ReplacementTakesTheFaceOfTheFamily) {
    const char kCollection[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (!fs::exists(kCollection)) GTEST_SKIP() << kCollection << " missing";
    testsupport::TempDir dir;
    const std::string out = dir.Path("out.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kPage, out);
        ASSERT_GT(pdfSetFontA(pdf.h, "Helvetica", 0, 0, 24), 0);
        std::vector<const ZorvaFntPub*> records;
        ASSERT_EQ(pdfEnumDocFonts(pdf.h, &records, Collect), 1);
        ASSERT_EQ(pdfReplaceFontA(pdf.h, records[0], "Noto Sans CJK KR"), 1);
        EXPECT_STREQ(records[0]->fontName, "NotoSansCJKkr-Regular");
        EXPECT_STREQ(records[0]->family, "Noto Sans CJK KR");
        EXPECT_EQ(records[0]->hasTTProgram, 1);
        ASSERT_TRUE(pdfWriteTextW(pdf.h, U16(u"\uD55C\uAD6D\uC5B4"), 50, 700));
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    const std::vector<testsupport::FontRow> rows = testsupport::PdfFonts(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Untagged(rows[0].name), "NotoSansCJKkr-Regular");
    EXPECT_EQ(rows[0].type, "CID Type 0C");
    EXPECT_EQ(rows[0].flags.substr(0, 7), "yes yes");
    const std::string text = RunTool({"pdftotext", out, "-"}).output;
    EXPECT_NE(text.find("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"), std::string::npos) << text;
}

}  // namespace
