// A conformance claim is judged by everything a page draws with, not only
// its own resources: fonts and masks inside forms, patterns, Type 3 glyphs,
// soft-mask groups and annotation appearances are checked, and the fonts
// repaired, like the page's own. One source file per case is imported and
// saved with the target; the claim is read back by pdfinfo (and
// tests/save/xmp_check.py), the file by qpdf, the repaired fonts by
// pdffonts, the violations through pdfGetConformanceViolationA.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "save/conformance.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using testsupport::RunTool;

using testsupport::LastMessage;

namespace {

const std::string kChecker = std::string(ZORVA_SOURCE_DIR) + "/tests/save/xmp_check.py";

constexpr int32_t kPdfA1b = 0;
constexpr int32_t kPdfA2b = 2;
constexpr int32_t kPdfX1a2001 = 28;
constexpr int32_t kPdfX4 = 24;

using Violations = std::vector<std::pair<int32_t, std::string>>;

Violations Listed(void* pdf) {
    Violations list;
    int32_t code = 0;
    char text[256];
    for (int32_t i = 0; pdfGetConformanceViolationA(pdf, i, &code, text, sizeof text) == -1; ++i)
        list.emplace_back(code, text);
    return list;
}

bool Claims(const std::string& path) {
    const std::string meta = RunTool({"pdfinfo", "-meta", path}).output;
    return meta.find("pdfaid") != std::string::npos || meta.find("pdfxid") != std::string::npos ||
           RunTool({"pdfinfo", path}).output.find("PDF/X") != std::string::npos;
}

// pdffonts' rows as type and emb column. The source's font program is a
// stand-in, so pdffonts' complaints about it come before the table.
std::vector<std::pair<std::string, std::string>> FontsEmbedded(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> rows;
    const std::vector<std::string> lines = testsupport::SplitLines(RunTool({"pdffonts", path}).output + "\n");
    size_t rule = 0;
    while (rule < lines.size() && lines[rule].rfind("----", 0) != 0) ++rule;
    if (rule == lines.size()) return rows;
    // Columns start after each blank of the dashed rule.
    std::vector<size_t> starts{0};
    for (size_t i = 1; i < lines[rule].size(); ++i)
        if (lines[rule][i - 1] == ' ' && lines[rule][i] == '-') starts.push_back(i);
    if (starts.size() < 4) return rows;
    for (size_t i = rule + 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.size() < starts[3] + 3 || l.rfind("Syntax", 0) == 0) continue;
        const std::string type = l.substr(starts[1], starts[2] - starts[1]);
        rows.emplace_back(type.substr(0, type.find_last_not_of(' ') + 1), l.substr(starts[3], 3));
    }
    return rows;
}

// A one-page source that is PDF/A by everything the import check reads at
// the file level: XMP stream (3), output intent with a profile (4), /ID.
// The page (5) takes extra entries, its resources are object 6, its content
// 7; 8 to 10 are an embedded TrueType font, its descriptor and program.
// Objects from 11 on are the case's own.
std::string Source(const std::string& pageExtras, const std::string& resources,
                   const std::vector<std::string>& more) {
    using testsupport::StreamObj;
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
        "/OutputConditionIdentifier (sRGB) /DestOutputProfile 4 0 R >>] >>",
        "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
        StreamObj("/Type /Metadata /Subtype /XML", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"),
        StreamObj("/N 3", "profile"),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 6 0 R /Contents 7 0 R " +
            pageExtras + " >>",
        // The page's text font F1 unless the case names the fonts itself.
        std::string("<< ") + (resources.find("/Font") == 0 ? "" : "/Font << /F1 8 0 R >> ") + resources +
            " >>",
        StreamObj("", "BT /F1 12 Tf 20 100 Td (Hello) Tj ET"),
        "<< /Type /Font /Subtype /TrueType /BaseFont /Embedded /FirstChar 32 /LastChar 32 /Widths [250] "
        "/Encoding /WinAnsiEncoding /FontDescriptor 9 0 R >>",
        "<< /Type /FontDescriptor /FontName /Embedded /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 10 0 R >>",
        StreamObj("", "program"),
    };
    bodies.insert(bodies.end(), more.begin(), more.end());
    std::string bytes = testsupport::BuildPdf(bodies);
    const std::string id = "<00112233445566778899AABBCCDDEEFF>";
    bytes.replace(bytes.rfind("/Root 1 0 R >>"), 14, "/Root 1 0 R /ID [" + id + " " + id + "] >>");
    return bytes;
}

const std::string kHelvetica =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// A form drawing text in /H with the given further resources.
std::string FormWith(const std::string& resources) {
    return testsupport::StreamObj(
        "/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << " + resources + " >>",
        "BT /H 10 Tf (x) Tj ET");
}

std::string GreyImage(const std::string& entries) {
    return testsupport::StreamObj(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 " +
            entries,
        "\x80");
}

// Forms 11, 12, ... each drawing the next, count levels deep; the last
// one's text is in the embedded font.
std::vector<std::string> FormChain(int count) {
    std::vector<std::string> forms;
    for (int i = 0; i < count; ++i)
        forms.push_back(i + 1 < count ? FormWith("/Font << /H 8 0 R >> /XObject << /Fm " +
                                                 std::to_string(12 + i) + " 0 R >>")
                                      : FormWith("/Font << /H 8 0 R >>"));
    return forms;
}

const std::pair<int32_t, std::string> kHelveticaViolation{8, "Non-embedded font: Helvetica"};
const std::pair<int32_t, std::string> kTransparency{7, "Transparency is forbidden by PDF/A-1"};

}  // namespace

TEST(ConformanceReach, FontsAndMasksAreJudgedWhereverThePageDrawsThem) {
    struct Case {
        const char* name;
        int32_t target;
        std::string pageExtras;
        std::string resources;
        std::vector<std::string> more;
        Violations violations;  // what the check of the open file lists
        bool claimKept;         // at a save, import file open or closed
        int32_t converted;      // pdfConvertFileA's result
    };
    const std::vector<Case> cases = {
        {"font in a form",
         kPdfA2b,
         "",
         "/XObject << /Fm1 11 0 R >>",
         {FormWith("/Font << /H 12 0 R >>"), kHelvetica},
         {kHelveticaViolation},
         false,
         0},
        {"font in a form in a form",
         kPdfA2b,
         "",
         "/XObject << /Fm1 11 0 R >>",
         {FormWith("/XObject << /Fm2 12 0 R >>"), FormWith("/Font << /H 13 0 R >>"), kHelvetica},
         {kHelveticaViolation},
         false,
         0},
        {"font in a tiling pattern",
         kPdfA2b,
         "",
         "/Pattern << /P1 11 0 R >>",
         {testsupport::StreamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                                 "/YStep 10 /Resources << /Font << /H 12 0 R >> >>",
                                 "BT /H 10 Tf (x) Tj ET"),
          kHelvetica},
         {kHelveticaViolation},
         false,
         0},
        {"font in a soft-mask group",
         kPdfA2b,
         "",
         "/ExtGState << /G1 << /SMask << /Type /Mask /S /Luminosity /G 11 0 R >> >> >>",
         {FormWith("/Font << /H 12 0 R >>"), kHelvetica},
         {kHelveticaViolation},
         false,
         0},
        {"font in an annotation appearance",
         kPdfA2b,
         "/Annots [11 0 R]",
         "",
         {"<< /Type /Annot /Subtype /Stamp /F 4 /Rect [10 10 60 60] /AP << /N 12 0 R >> >>",
          FormWith("/Font << /H 13 0 R >>"), kHelvetica},
         {kHelveticaViolation},
         false,
         0},
        // The Type 3 font itself has no program to embed, so the claim goes
        // either way; the font its glyphs use is still found and repaired.
        {"font in Type 3 glyphs",
         kPdfA2b,
         "",
         "/Font << /F1 8 0 R /T3 11 0 R >>",
         {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 12 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
          "/LastChar 97 /Widths [1000] /Resources << /Font << /H 13 0 R >> >> >>",
          testsupport::StreamObj("", "1000 0 d0 BT /H 10 Tf (x) Tj ET"), kHelvetica},
         {{8, "Non-embedded font: "}, kHelveticaViolation},
         false,
         -354},
        // Deeper than the checks go: nothing found, but nothing vouched for.
        {"forms nested 40 deep, embedded font",
         kPdfA2b,
         "",
         "/XObject << /Fm1 11 0 R >>",
         FormChain(40),
         {},
         false,
         -354},
        {"forms nested 8 deep, embedded font",
         kPdfA2b,
         "",
         "/XObject << /Fm1 11 0 R >>",
         FormChain(8),
         {},
         true,
         0},
        {"forms that name each other, embedded font",
         kPdfA2b,
         "",
         "/XObject << /Fm1 11 0 R >>",
         {FormWith("/Font << /H 8 0 R >> /XObject << /Fm2 12 0 R >>"),
          FormWith("/Font << /H 8 0 R >> /XObject << /Fm1 11 0 R >>")},
         {},
         true,
         0},
        {"image soft mask, PDF/A-1b",
         kPdfA1b,
         "",
         "/XObject << /Im1 11 0 R >>",
         {GreyImage("/SMask 12 0 R"), GreyImage("")},
         {kTransparency},
         false,
         -354},
        {"image soft mask in a form, PDF/A-1b",
         kPdfA1b,
         "",
         "/XObject << /Fm1 11 0 R >>",
         {FormWith("/XObject << /Im1 12 0 R >>"), GreyImage("/SMask 13 0 R"), GreyImage("")},
         {kTransparency},
         false,
         -354},
        {"transparent state in a form, PDF/A-1b",
         kPdfA1b,
         "",
         "/XObject << /Fm1 11 0 R >>",
         {FormWith("/ExtGState << /G1 << /ca 0.5 >> >>")},
         {kTransparency},
         false,
         -354},
        {"image soft mask, PDF/A-2b",
         kPdfA2b,
         "",
         "/XObject << /Im1 11 0 R >>",
         {GreyImage("/SMask 12 0 R"), GreyImage("")},
         {},
         true,
         0},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.Path("source.pdf");
        testsupport::WriteFile(source, Source(c.pageExtras, c.resources, c.more));
        std::string report;
        ASSERT_TRUE(testsupport::QpdfCheckClean(source, &report)) << report;

        for (const bool closeFirst : {false, true}) {
            SCOPED_TRACE(closeFirst ? "import file closed before the save" : "import file open at the save");
            const std::string out = dir.Path("out.pdf");
            {
                testsupport::PdfHandle pdf(testsupport::Start::kDocument, out);
                pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) | ZORVA_IMPORT_AS_PAGE);
                ASSERT_EQ(pdfOpenImportFileA(pdf.h, source.c_str(), 0, nullptr), 0);
                EXPECT_EQ(pdfCheckConformance(pdf.h, c.target, 0, nullptr, nullptr, nullptr),
                          static_cast<int32_t>(c.violations.size()));
                EXPECT_EQ(Listed(pdf.h), c.violations);
                ASSERT_EQ(pdfImportPDFFile(pdf.h), 1);
                if (closeFirst) {
                    ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
                }
                pdfClearErrorLog(pdf.h);
                ASSERT_EQ(pdfCloseFile(pdf.h), -1);
                EXPECT_EQ(LastMessage(pdf.h), c.claimKept ? "" : zorva::kClaimWithheldMessage);
            }
            EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
            EXPECT_EQ(Claims(out), c.claimKept);
        }

        // The conversion repairs what it can; the claim it keeps stands on
        // embedded fonts only.
        const std::string converted = dir.Path("converted.pdf");
        {
            testsupport::BareHandle h;
            EXPECT_EQ(pdfConvertFileA(h.h, source.c_str(), converted.c_str(), c.target, 0, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr),
                      c.converted);
        }
        EXPECT_TRUE(testsupport::QpdfCheckClean(converted, &report)) << report;
        EXPECT_EQ(Claims(converted), c.converted == 0);
        const auto fonts = FontsEmbedded(converted);
        EXPECT_FALSE(fonts.empty());
        for (const auto& [type, emb] : fonts) {
            // A Type 3 font has no program to embed (so the claim went), but
            // the fonts its glyphs use are repaired.
            if (type != "Type 3") {
                EXPECT_EQ(emb, "yes") << type;
            }
        }
    }
}

namespace {

// A 2 x 2 24-bit BMP file, rows bottom-up and padded to four bytes.
std::vector<uint8_t> Bmp() {
    std::vector<uint8_t> file = {'B', 'M'};
    const auto put32 = [&file](uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto put16 = [&file](uint16_t v) {
        file.push_back(static_cast<uint8_t>(v));
        file.push_back(static_cast<uint8_t>(v >> 8));
    };
    put32(54 + 16), put32(0), put32(54);                 // file size, reserved, pixel offset
    put32(40), put32(2), put32(2), put16(1), put16(24);  // header size, width, height, planes, bits
    put32(0), put32(16), put32(2835), put32(2835), put32(0), put32(0);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 6; ++i) file.push_back(static_cast<uint8_t>(0x40 * (i % 3)));
        file.push_back(0), file.push_back(0);
    }
    return file;
}

void SoftMaskedImage(void* pdf) {
    const std::vector<uint8_t> bmp = Bmp();
    ASSERT_GT(pdfInsertImageFromBuffer(pdf, bmp.data(), static_cast<uint32_t>(bmp.size()), 50, 50, 100, 100),
              0);
    const uint8_t mask[4] = {0xFF, 0x80, 0x40, 0x00};
    ASSERT_EQ(pdfAddMaskImage(pdf, 0, mask, sizeof mask, 0, 8, 2, 2), -1);
}

void HalfTransparentBox(void* pdf) {
    ZorvaExtGState gs;
    pdfInitExtGState(&gs);
    gs.fillAlpha = 0.5f;
    ASSERT_EQ(pdfSetExtGState(pdf, pdfCreateExtGState(pdf, &gs)), -1);
    pdfRectangle(pdf, 1, 100, 100, 200, 200);
}

void OpaqueBox(void* pdf) { pdfRectangle(pdf, 1, 100, 100, 200, 200); }

}  // namespace

// The document's own content: PDF/A-1 refuses image soft masks as it
// refuses transparent graphics states, and so do the PDF/X levels without
// transparency; the levels that allow it keep their claims.
TEST(ConformanceReach, OwnTransparencyWithholdsTheClaimsThatForbidIt) {
    struct Case {
        const char* name;
        int32_t target;
        void (*draw)(void*);
        Violations violations;
    };
    const Case cases[] = {
        {"transparent state, PDF/X-1a:2001",
         kPdfX1a2001,
         HalfTransparentBox,
         {{7, "Transparency is forbidden by PDF/X-1a:2001"}}},
        {"soft-masked image, PDF/X-3:2002",
         30,
         SoftMaskedImage,
         {{7, "Transparency is forbidden by PDF/X-3:2002"}}},
        {"opaque box, PDF/X-1a:2001", kPdfX1a2001, OpaqueBox, {}},
        {"transparent state, PDF/X-4", kPdfX4, HalfTransparentBox, {}},
        {"soft-masked image, PDF/A-1b", kPdfA1b, SoftMaskedImage, {kTransparency}},
        {"soft-masked image, PDF/A-2b", kPdfA2b, SoftMaskedImage, {}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("own.pdf");
        {
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
            ASSERT_EQ(pdfCheckConformance(pdf.h, c.target, 0, nullptr, nullptr, nullptr), 0);
            ASSERT_EQ(pdfAppend(pdf.h), -1);
            c.draw(pdf.h);
            ASSERT_EQ(pdfEndPage(pdf.h), -1);
            EXPECT_EQ(pdfCheckConformance(pdf.h, c.target, 0, nullptr, nullptr, nullptr),
                      static_cast<int32_t>(c.violations.size()));
            EXPECT_EQ(Listed(pdf.h), c.violations);
            pdfClearErrorLog(pdf.h);
            ASSERT_EQ(pdfCloseFile(pdf.h), -1);
            const std::string message = LastMessage(pdf.h);
            if (c.violations.empty()) {
                EXPECT_EQ(message, "");
            } else {
                EXPECT_EQ(message, "Conformance claim withheld: " + c.violations[0].second +
                                       ". Saved as a standard PDF.");
                EXPECT_EQ(Listed(pdf.h), c.violations) << "the reasons stay readable after the save";
            }
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        EXPECT_EQ(Claims(path), c.violations.empty());
    }
}
