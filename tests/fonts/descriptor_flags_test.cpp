// The italic flag of written font descriptors: every kind of embedded font
// whose program is slanted or says it is italic carries it, upright ones do
// not. Whether a program is italic is FreeType's judgement of the same file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fonts/freetype_oracle.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

const uint16_t* U16(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

bool FreeTypeItalic(const std::string& path) {
    testsupport::FtFace face(testsupport::ReadFile(path));
    EXPECT_TRUE(face) << path;
    return face && (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
}

// /Flags of every font descriptor of a file, by /FontName without a subset
// tag, as qpdf writes the file out uncompressed.
std::map<std::string, long> DescriptorFlags(const std::string& path, const std::string& qdf) {
    const auto r = testsupport::RunTool({"qpdf", "--qdf", "--object-streams=disable", path, qdf});
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string text = testsupport::ReadFile(qdf);
    std::map<std::string, long> flags;
    const std::regex name(R"(/FontName /(?:[A-Z]{6}\+)?([^\s/<>\[\]]+))"), value(R"(/Flags (\d+))");
    for (size_t start = 0, end; (end = text.find("endobj", start)) != std::string::npos; start = end + 6) {
        const std::string object = text.substr(start, end - start);
        if (object.find("/Type /FontDescriptor") == std::string::npos) continue;
        std::smatch n, f;
        if (std::regex_search(object, n, name) && std::regex_search(object, f, value))
            flags[n[1]] = std::stol(f[1]);
    }
    return flags;
}

}  // namespace

TEST(DescriptorFlags, SlantedProgramsAreMarkedItalic) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    const std::string liberation = "/usr/share/fonts/truetype/liberation2/";
    const std::string otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf";
    const std::string pfb = "/usr/share/fonts/X11/Type1/NimbusSans-Italic.pfb";
    const std::string urw = "/usr/share/fonts/type1/urw-base35/";
    for (const std::string& f : {dejavu + "DejaVuSans-Oblique.ttf", dejavu + "DejaVuSans.ttf",
                                 liberation + "LiberationSans-Italic.ttf", otf, pfb,
                                 urw + "NimbusRoman-Italic.t1", urw + "NimbusRoman-Italic.afm"})
        if (!fs::exists(f)) GTEST_SKIP() << "missing " << f;
    TempDir dir;
    // A Type 1 program with its metrics beside it: the slant comes from them.
    fs::copy_file(urw + "NimbusRoman-Italic.t1", dir.Path("NimbusRoman-Italic.pfa"));
    fs::copy_file(urw + "NimbusRoman-Italic.afm", dir.Path("NimbusRoman-Italic.afm"));
    struct Case {
        const char* fontName;  // as the descriptor names it
        std::string file;      // the program FreeType judges
        std::function<int32_t(void*)> select;
    };
    const std::vector<Case> cases = {
        {"DejaVuSans-Oblique", dejavu + "DejaVuSans-Oblique.ttf",
         [&](void* pdf) { return pdfLoadFontExA(pdf, (dejavu + "DejaVuSans-Oblique.ttf").c_str(), 12); }},
        {"LiberationSans-Italic", liberation + "LiberationSans-Italic.ttf",
         [&](void* pdf) {
             return pdfLoadFontExA(pdf, (liberation + "LiberationSans-Italic.ttf").c_str(), 12);
         }},
        {"DejaVuSans", dejavu + "DejaVuSans.ttf",
         [&](void* pdf) { return pdfLoadFontExA(pdf, (dejavu + "DejaVuSans.ttf").c_str(), 12); }},
        {"NimbusSans-Italic", otf, [&](void* pdf) { return pdfLoadFontExA(pdf, otf.c_str(), 12); }},
        // Without metrics: the slant is the program's own /ItalicAngle.
        {"NimbusSans-Italic", pfb, [&](void* pdf) { return pdfLoadFontExA(pdf, pfb.c_str(), 12); }},
        {"NimbusRoman-Italic", urw + "NimbusRoman-Italic.t1",
         [&](void* pdf) { return pdfLoadFontExA(pdf, dir.Path("NimbusRoman-Italic.pfa").c_str(), 12); }},
        // A CID font over a host program found by its name.
        {"DejaVuSans-Oblique", dejavu + "DejaVuSans-Oblique.ttf",
         [&](void* pdf) {
             const int32_t cmap = pdfLoadCMap(pdf, "UniJIS-UCS2-H");
             return cmap > 0 ? pdfSetCIDFontA(pdf, cmap, "DejaVuSans-Oblique", 0, 1, 12) : 0;
         }},
    };
    // The OpenType and Type 1 forms of one font share a name: one file each.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.fontName) + " from " + c.file);
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_GT(c.select(pdf), 0);
        ASSERT_NE(pdfWriteTextW(pdf, U16(u"Slant"), 72, 700), 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        const std::string path = dir.Path("out" + std::to_string(i) + ".pdf");
        ASSERT_EQ(pdfOpenOutputFileA(pdf, path.c_str()), -1);
        ASSERT_NE(pdfCloseFile(pdf), 0);
        pdfDeletePDF(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        const auto flags = DescriptorFlags(path, dir.Path("qdf" + std::to_string(i) + ".pdf"));
        ASSERT_TRUE(flags.count(c.fontName)) << flags.size();
        EXPECT_EQ((flags.at(c.fontName) & 64) != 0, FreeTypeItalic(c.file)) << flags.at(c.fontName);
    }
}
