// Width overrides on every kind of font that takes them, and the widths
// that font records give CID fonts: what readers draw from the written
// file (poppler's word boxes, the /W that mutool shows) agrees with what
// the library measures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kNimbusPfb = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
const std::string kNimbusAfm = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm";

const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// The first record the enumeration hands out, copied.
int32_t KeepFirst(void* data, const ZorvaFntPub* font, int32_t, const char*, const char*, int32_t, int32_t,
                  int32_t) {
    auto* out = static_cast<const ZorvaFntPub**>(data);
    if (!*out) *out = font;
    return 0;
}

const ZorvaFntPub* FirstRecord(void* pdf) {
    const ZorvaFntPub* record = nullptr;
    pdfEnumDocFonts(pdf, &record, KeepFirst);
    return record;
}

// Width of the word poppler reads on page 1, -1 when it finds none.
double WordWidth(const std::string& pdf, const std::string& word) {
    const auto r = testsupport::RunTool({"pdftotext", "-bbox", pdf, "-"});
    const std::regex re(R"re(<word xMin="([-0-9.]+)" yMin="[-0-9.]+" xMax="([-0-9.]+)" yMax="[-0-9.]+">)re" +
                        word + "</word>");
    std::smatch m;
    if (!std::regex_search(r.output, m, re)) return -1;
    return std::strtod(m[2].str().c_str(), nullptr) - std::strtod(m[1].str().c_str(), nullptr);
}

// The (cid, width) pairs of the /W array of font F1's descendant (mutool
// counts array elements from 1).
std::vector<std::pair<int, int>> WrittenCidWidths(const std::string& pdf) {
    const std::string w = testsupport::MutoolShowCompact(
        pdf, "trailer/Root/Pages/Kids/1/Resources/Font/F1/DescendantFonts/1/W");
    std::vector<std::pair<int, int>> out;
    const std::regex pair(R"((\d+) ?\[ ?(\d+) ?\])");
    for (auto it = std::sregex_iterator(w.begin(), w.end(), pair); it != std::sregex_iterator(); ++it)
        out.emplace_back(std::stoi((*it)[1].str()), std::stoi((*it)[2].str()));
    return out;
}

struct Kind {
    const char* name;
    // Selects the font at size 10: "" when it is active, else why the case
    // is skipped.
    std::function<std::string(void* pdf, const TempDir& dir)> select;
    bool cid;  // shows 2-byte codes: text goes in as UTF-16
};

std::string NeedFile(const std::string& path) { return fs::exists(path) ? "" : path + " is missing"; }

const Kind kKinds[] = {
    {"standard",
     [](void* pdf, const TempDir&) {
         return pdfSetFontA(pdf, "Helvetica", 0, 0, 10) > 0 ? "" : "Helvetica refused";
     },
     false},
    {"TrueType",
     [](void* pdf, const TempDir&) {
         if (std::string why = NeedFile(kDejaVu); !why.empty()) return why;
         return std::string(pdfLoadFontExA(pdf, kDejaVu.c_str(), 10) > 0 ? "" : "DejaVu Sans refused");
     },
     false},
    {"Type 1",
     [](void* pdf, const TempDir& dir) {
         for (const std::string& f : {kNimbusPfb, kNimbusAfm})
             if (std::string why = NeedFile(f); !why.empty()) return why;
         // The metrics are read from the .afm beside the program.
         fs::copy_file(kNimbusPfb, dir.Path("NimbusSans-Regular.pfb"));
         fs::copy_file(kNimbusAfm, dir.Path("NimbusSans-Regular.afm"));
         const std::string pfb = dir.Path("NimbusSans-Regular.pfb");
         return std::string(pdfLoadFontExA(pdf, pfb.c_str(), 10) > 0 ? "" : "Nimbus Sans refused");
     },
     false},
    {"CID without a program",
     [](void* pdf, const TempDir&) {
         return pdfSetCIDFontA(pdf, pdfLoadCMap(pdf, "UniJIS-UCS2-H"), "NoSuchFamily", 0, 0, 10) > 0
                    ? ""
                    : "CID font refused";
     },
     true},
};

// An override of 'A' to 900/1000 em makes "AAA" at 10 points 27 wide: as
// measured, as the font record gives it and as poppler places the glyphs.
TEST(WidthOverride, EveryFontKindWritesAndMeasuresTheOverride) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const std::string out = dir.Path("out.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        if (const std::string why = kind.select(pdf, dir); !why.empty()) {
            pdfDeletePDF(pdf);
            GTEST_SKIP() << why;
        }
        ASSERT_EQ(pdfSetCharWidth(pdf, 'A', 900), 1);
        const double measured = kind.cid ? pdfGetTextWidthW(pdf, U16(u"AAA")) : pdfGetTextWidthA(pdf, "AAA");
        EXPECT_NEAR(measured, 27, 1e-9);

        const ZorvaFntPub* record = FirstRecord(pdf);
        ASSERT_NE(record, nullptr);
        const double size = record->fontSize > 0 ? record->fontSize : 1;
        const std::vector<uint8_t> codes =
            kind.cid ? std::vector<uint8_t>{0, 'A', 0, 'A', 0, 'A'} : std::vector<uint8_t>{'A', 'A', 'A'};
        // Program records keep widths in their own units, rounded.
        EXPECT_NEAR(fntGetTextWidth(record, codes.data(), static_cast<uint32_t>(codes.size()), 0, 0, 0),
                    2.7 * size, 2e-3 * size);
        double width = 0;
        int32_t characters = 0, decoded = 0;
        EXPECT_EQ(fntTranslateRawCode(record, codes.data(), static_cast<uint32_t>(codes.size()), &width,
                                      nullptr, &characters, &decoded, 0, 0, 0),
                  kind.cid ? 2 : 1);
        EXPECT_NEAR(width, 0.9 * size, 1e-3 * size);

        ASSERT_EQ(kind.cid ? pdfWriteTextW(pdf, U16(u"AAA"), 100, 700) : pdfWriteTextA(pdf, "AAA", 100, 700),
                  -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        pdfDeletePDF(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        EXPECT_NEAR(WordWidth(out, "AAA"), 27, 0.05);
    }
}

// A CID record measures each 2-byte code with the width the file's /W
// gives its CID: the default em without a program, the program's advance
// with one.
TEST(WidthOverride, CidRecordsMeasureWithTheWrittenWidths) {
    const struct {
        const char* family;
        const char* needs;
    } cases[] = {{"NoSuchFamily", nullptr},
                 {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        if (c.needs && !fs::exists(c.needs)) GTEST_SKIP() << c.needs << " is missing";
        TempDir dir;
        const std::string out = dir.Path("out.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_GT(pdfSetCIDFontA(pdf, pdfLoadCMap(pdf, "UniJIS-UCS2-H"), c.family, 0, 0, 10), 0);
        ASSERT_EQ(pdfWriteTextW(pdf, U16(u"A"), 100, 700), -1);
        const ZorvaFntPub* record = FirstRecord(pdf);
        ASSERT_NE(record, nullptr);
        const double size = record->fontSize > 0 ? record->fontSize : 1;
        const uint8_t codes[] = {0, 'A', 0, 'A'};
        double width = 0;
        int32_t characters = 0, decoded = 0;
        ASSERT_EQ(fntTranslateRawCode(record, codes, 4, &width, nullptr, &characters, &decoded, 0, 0, 0), 2);
        const double pair = fntGetTextWidth(record, codes, 4, 0, 0, 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        pdfDeletePDF(pdf);

        const auto written = WrittenCidWidths(out);
        ASSERT_EQ(written.size(), 1u);
        const double em = written[0].second / 1000.0;
        EXPECT_NEAR(width, em * size, 1e-9);
        EXPECT_NEAR(pair, 2 * em * size, 1e-9);
    }
}

}  // namespace
