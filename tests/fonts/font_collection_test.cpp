// Font collections on the host: the face of a family found by its name
// table, cut out into a program of its own, and used by the per-character
// fallback. fontconfig's fc-scan, poppler and qpdf judge the results.

#include "fonts/font_collection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "fonts/host_font_search.h"
#include "fonts/tt_font.h"
#include "foundation/unicode_text.h"
#include "support/no_windows_folder.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;
namespace fs = std::filesystem;

const char kUming[] = "/usr/share/fonts/truetype/arphic/uming.ttc";
const char kLatin[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// fc-scan's faces of a font file: family (its first, English name) -> index.
std::map<std::string, int32_t> ScannedFaces(const std::string& path) {
    const auto r = testsupport::RunTool({"fc-scan", "--format", "%{index}\t%{family[0]}\n", path});
    std::map<std::string, int32_t> out;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) out.emplace(line.substr(tab + 1), std::stoi(line.substr(0, tab)));
    }
    return out;
}


using FontCollection = testsupport::NoWindowsFolder;

TEST_F(FontCollection, EveryFaceIsFoundByItsFamilyAndCutOutWhole) {
    if (!fs::exists(kUming)) GTEST_SKIP() << kUming << " missing (fonts-arphic-uming)";
    const std::map<std::string, int32_t> scanned = ScannedFaces(kUming);
    ASSERT_GE(scanned.size(), 2u) << "fc-scan gave no faces";
    std::string bytes;
    ASSERT_EQ(ReadFontFile(kUming, bytes), FileReadStatus::kOk);
    EXPECT_TRUE(IsFontCollection(bytes));
    const std::vector<SfntFaceInfo> faces = ReadSfntFaces(bytes);
    testsupport::TempDir dir;
    for (const auto& [family, index] : scanned) {
        SCOPED_TRACE(family);
        EXPECT_EQ(FindFaceByFamily(faces, family, 0), index);
        // Letter case does not matter, as with file names.
        std::string upper = family;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(FindFaceByFamily(faces, upper, 0), index);
        const HostFontFace host = FindSystemFontFace(family, 0);
        EXPECT_EQ(host.path, kUming);
        EXPECT_EQ(host.face, index);
        EXPECT_TRUE(host.collection);

        // The face alone is a font fontconfig reads as that family.
        const std::string program = ExtractCollectionFace(bytes, static_cast<uint32_t>(index));
        ASSERT_FALSE(program.empty());
        const std::string path = dir.Path("face" + std::to_string(index) + ".ttf");
        testsupport::WriteFile(path, program);
        const std::map<std::string, int32_t> alone = ScannedFaces(path);
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(alone.begin()->first, family);
        ZorvaTTFont font;
        ASSERT_TRUE(LoadTTFontFromMemory(program, font));
        EXPECT_EQ(utf8_from_u16(font.familyName), family);
        EXPECT_NE(GetCharGlyphID(font, 0x4E2D), 0);  // the ideograph "middle"
    }
    EXPECT_EQ(FindFaceByFamily(faces, "AR PL UMing", 0), -1);
    EXPECT_EQ(FindSystemFontFace("No Such Family Anywhere", 0).path, "");
    // Only collections have faces to cut out.
    EXPECT_EQ(ExtractCollectionFace(bytes, static_cast<uint32_t>(faces.size())), "");
    EXPECT_EQ(ExtractCollectionFace(ExtractCollectionFace(bytes, 0), 0), "");
    // The search by file name finds the collection too.
    EXPECT_EQ(FindSystemFontPath("uming", 0), kUming);
}

TEST_F(FontCollection, DamagedCollectionsGiveNoFace) {
    std::string header("ttcf\0\1\0\0\0\0\0\2\0\0\0\x14\xFF\xFF\xFF\xF0", 20);
    EXPECT_EQ(ReadSfntFaces(header).size(), 2u);  // two faces, nothing readable in them
    for (const SfntFaceInfo& face : ReadSfntFaces(header)) EXPECT_TRUE(face.families.empty());
    EXPECT_EQ(ExtractCollectionFace(header, 0), "");
    EXPECT_EQ(ExtractCollectionFace(header, 1), "");
    EXPECT_TRUE(ReadSfntFaces(std::string("ttcf\0\1\0\0\xFF\xFF\xFF\xFF", 12)).empty());
    EXPECT_TRUE(ReadSfntFaces(std::string_view("not a font at all")).empty());
}

// Chinese text in a Latin font, with no Chinese font loaded: the
// ideographs come from the host's collection of AR PL UMing, embedded as a
// font of its own.
TEST_F(FontCollection, ChineseTextFallsBackToTheHostCollection) {
    if (!fs::exists(kUming)) GTEST_SKIP() << kUming << " missing (fonts-arphic-uming)";
    if (!fs::exists(kLatin)) GTEST_SKIP() << kLatin << " missing";
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("chinese.pdf");
    void* h = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(h, pdf.c_str()), -1);
    ASSERT_NE(pdfAppend(h), 0);
    ASSERT_GT(pdfLoadFontExA(h, kLatin, 12), 0);
    const char* text = "Text \xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC";  // "Chinese text"
    const std::u16string units = u16_from_utf8(text);
    EXPECT_EQ(pdfWriteFTextExW(h, 0, reinterpret_cast<const uint16_t*>(units.c_str()), 50, 780, 400, 700),
              -1);
    pdfEndPage(h);
    ASSERT_EQ(pdfCloseFile(h), -1);
    pdfDeletePDF(h);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(pdf, &report)) << report;
    bool found = false;
    for (const testsupport::FontRow& row : testsupport::PdfFonts(pdf)) {
        if (row.name.find("UMing") == std::string::npos) continue;
        found = true;
        EXPECT_EQ(row.flags.substr(0, 3), "yes") << row.name << " " << row.flags;
    }
    EXPECT_TRUE(found) << testsupport::RunTool({"pdffonts", pdf}).output;
    const std::string extracted = testsupport::RunTool({"pdftotext", "-enc", "UTF-8", pdf, "-"}).output;
    EXPECT_NE(extracted.find(text), std::string::npos) << extracted;
}

}  // namespace
