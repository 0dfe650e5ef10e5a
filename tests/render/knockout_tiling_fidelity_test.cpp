// Knockout groups, soft masks whose transfer function leaves 0..1, and
// tiling patterns whose steps or cells are large or tiny, each judged by
// two independent readers at 72 dpi.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/render_pictures.h"
#include "support/child_process.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 72;

const char* const kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const char* const kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

std::string PageObject(const std::string& resources, const char* box = "0 0 200 200") {
    return std::string("<< /Type /Page /Parent 2 0 R /MediaBox [") + box +
           "] /Contents 4 0 R /Resources << " + resources + " >> >>";
}

void JudgeGenerated(const std::string& label, const std::vector<std::string>& objects) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
    testsupport::WriteFile(path, testsupport::BuildPdf(objects));
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << label;
    Picture ours;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << label;
    testsupport::ExpectMeetsReaders(label, path, kDpi, ours);
}

struct GroupCase {
    const char* label;
    const char* group;   // the form's /Group dictionary entries
    const char* invoke;  // how the page draws the form
};

// Two overlapping half-transparent fills inside a group over a striped
// backdrop: in a knockout group the later fill replaces the earlier one
// where they overlap, in the control both show.
TEST(KnockoutTilingFidelity, KnockoutGroups) {
    const GroupCase cases[] = {
        {"knockout group", "/K true", "/G Do"},
        {"isolated knockout group", "/K true /I true", "/G Do"},
        {"knockout group at half alpha", "/K true", "/H gs /G Do"},
        {"non-knockout control", "", "/G Do"},
    };
    const std::string stripes = "0.9 0.9 0.2 rg 0 0 50 200 re f 0.2 0.8 0.9 rg 100 0 50 200 re f\n";
    const std::string fills =
        "/H gs 0.9 0.1 0.1 rg 20 20 110 110 re f 0.1 0.2 0.9 rg 70 70 110 110 re f "
        "0 0.6 0 RG 8 w 30 170 m 170 30 l S";
    for (const GroupCase& c : cases) {
        JudgeGenerated(
            c.label,
            {kCatalog, kPages,
             PageObject("/ExtGState << /H << /ca 0.5 /CA 0.5 >> >> /XObject << /G 5 0 R >>"),
             testsupport::StreamObj("", stripes + "q " + c.invoke + " Q\n"),
             testsupport::StreamObj(std::string("/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
                                                "/Resources << /ExtGState << /H << /ca 0.5 /CA 0.5 >> >> >> "
                                                "/Group << /S /Transparency ") +
                                        c.group + " >>",
                                    fills)});
    }
}

struct TransferCase {
    const char* label;
    std::string function;  // leaves 0..1 on both sides
    const char* clamped;   // the same, clamped into 0..1, for a type 4 function
};

std::string MaskedPage(const std::string& transfer) {
    const std::string steps =
        "0 g 0 0 200 200 re f 0.1 g 10 10 30 180 re f 0.3 g 50 10 30 180 re f 0.5 g 90 10 30 180 re f "
        "0.7 g 130 10 30 180 re f 0.95 g 170 10 25 180 re f";
    return testsupport::BuildPdf(
        {kCatalog, kPages,
         PageObject("/ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R /BC [0] /TR 6 0 R >> >> >>"),
         testsupport::StreamObj(
             "", "0.9 0.9 0.2 rg 0 0 200 100 re f q /M gs 0.1 0.2 0.9 rg 0 0 200 200 re f Q\n"),
         testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S "
                                "/Transparency /CS /DeviceGray >>",
                                steps),
         transfer});
}

// A luminosity mask of grey steps through transfer functions whose output
// leaves 0..1: the mask takes the output clamped into 0..1. `mutool draw`
// leaves transfer functions out of soft masks and pdftoppm wraps values
// outside 0..1 around, so pdftoppm judges the page whose function is
// clamped into range by its own operators.
TEST(KnockoutTilingFidelity, SoftMaskTransferOutOfRange) {
    const TransferCase cases[] = {
        {"type 2 transfer beyond 0..1", "<< /FunctionType 2 /Domain [0 1] /C0 [-0.5] /C1 [1.6] /N 1 >>",
         "{ 2.1 mul 0.5 sub dup 0 lt { pop 0 } if dup 1 gt { pop 1 } if }"},
        {"type 4 transfer beyond 0..1",
         testsupport::StreamObj("/FunctionType 4 /Domain [0 1] /Range [-2 3]", "{ 3 mul 1 sub }"),
         "{ 3 mul 1 sub dup 0 lt { pop 0 } if dup 1 gt { pop 1 } if }"},
    };
    for (const TransferCase& c : cases) {
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp"),
                          clamped = dir.Path("clamped.pdf");
        testsupport::WriteFile(path, MaskedPage(c.function));
        testsupport::WriteFile(clamped, MaskedPage(testsupport::StreamObj(
                                            "/FunctionType 4 /Domain [0 1] /Range [0 1]", c.clamped)));
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
        Picture ours, poppler;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours));
        ASSERT_TRUE(testsupport::RenderPagePoppler(clamped, 1, kDpi, poppler));
        renderpictures::CutToCommonArea(ours, poppler);
        const double psnr = testsupport::Psnr(ours, poppler);
        std::printf("[ figures  ] %s: ours vs pdftoppm of the clamped function %.2f dB\n", c.label, psnr);
        EXPECT_GE(psnr, 30.0) << c.label;
    }
}

struct TileCase {
    const char* label;
    const char* pattern;  // the pattern's own entries
    const char* cell;     // the cell's content
};

const TileCase kTileCases[] = {
    {"steps three times the cell", "/BBox [0 0 10 10] /XStep 30 /YStep 30", "0.8 0.1 0.1 rg 0 0 10 10 re f"},
    {"steps wider than the cell", "/BBox [0 0 10 20] /XStep 45 /YStep 20",
     "0.1 0.5 0.8 rg 0 0 10 20 re f 1 1 0 rg 2 2 6 6 re f"},
    {"cell larger than the page", "/BBox [0 0 5000 5000] /XStep 5000 /YStep 5000",
     "0.2 0.6 0.2 rg 23.3 21.7 101.1 97.3 re f 0.8 0.2 0.6 rg 4000 4000 500 500 re f"},
    {"large steps of a small cell", "/BBox [0 0 40 40] /XStep 3000 /YStep 3000 /Matrix [1 0 0 1 30 30]",
     "0.6 0.3 0.1 rg 0 0 40 40 re f"},
    {"tiny steps", "/BBox [0 0 0.5 0.5] /XStep 0.5 /YStep 0.5", "0.1 0.1 0.7 rg 0 0 0.25 0.5 re f"},
};

TEST(KnockoutTilingFidelity, TilingPatterns) {
    for (const TileCase& c : kTileCases) {
        JudgeGenerated(
            c.label,
            {kCatalog, kPages, PageObject("/Pattern << /P 5 0 R >>"),
             testsupport::StreamObj(
                 "", "0.9 0.9 0.9 rg 0 0 200 200 re f /Pattern cs /P scn 10 10 180 180 re f\n"),
             testsupport::StreamObj(std::string("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
                                                "/Resources << >> ") +
                                        c.pattern,
                                    c.cell)});
    }
}

struct FormPatternCase {
    const char* label;
    const char* pageContent;
    std::vector<std::string> forms;  // objects 6 on: forms, then patterns and fonts
};

// Patterns named in the resources of forms (not of the page), also with a
// key the page's own pattern uses, inside a nested form, and with a cell
// that has resources of its own.
TEST(KnockoutTilingFidelity, PatternsOfForms) {
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 200 200] ";
    const std::string tile = "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 ";
    const FormPatternCase cases[] = {
        {"pattern of a form",
         "/F Do",
         {testsupport::StreamObj(form + "/Resources << /Pattern << /P 7 0 R >> >>",
                                 "/Pattern cs /P scn 20 20 120 150 re f"),
          testsupport::StreamObj(tile + "/Resources << >> /BBox [0 0 12 12] /XStep 15 /YStep 15",
                                 "0.8 0.1 0.1 rg 0 0 7 12 re f")}},
        {"pattern of a form beside the page's of the same name",
         "/Pattern cs /P scn 0 0 200 40 re f /F Do",
         {testsupport::StreamObj(form + "/Resources << /Pattern << /P 7 0 R >> >>",
                                 "/Pattern cs /P scn 20 60 160 120 re f"),
          testsupport::StreamObj(tile + "/Resources << >> /BBox [0 0 10 10] /XStep 10 /YStep 10",
                                 "0.1 0.6 0.2 rg 0 0 5 5 re f")}},
        {"pattern of a nested form with a cell of its own resources",
         "/F Do",
         {testsupport::StreamObj(form + "/Resources << /XObject << /N 7 0 R >> >>",
                                 "q 1 0 0 1 10 10 cm /N Do Q"),
          testsupport::StreamObj(form + "/Resources << /Pattern << /P 8 0 R >> >>",
                                 "/Pattern cs /P scn 10 10 150 150 re f"),
          testsupport::StreamObj(tile +
                                     "/Resources << /ExtGState << /H << /ca 0.5 >> >> >> /BBox [0 0 20 20] "
                                     "/XStep 20 /YStep 20",
                                 "0.1 0.2 0.9 rg 0 0 20 10 re f /H gs 0.9 0.5 0.1 rg 0 5 20 15 re f")}},
    };
    for (const FormPatternCase& c : cases) {
        std::vector<std::string> objects = {
            kCatalog, kPages, PageObject("/XObject << /F 6 0 R >> /Pattern << /P 5 0 R >>"),
            testsupport::StreamObj("", std::string("0.9 0.9 0.9 rg 0 0 200 200 re f ") + c.pageContent),
            testsupport::StreamObj(tile + "/Resources << >> /BBox [0 0 8 8] /XStep 8 /YStep 8",
                                   "0.2 0.2 0.7 rg 0 0 4 8 re f")};
        objects.insert(objects.end(), c.forms.begin(), c.forms.end());
        JudgeGenerated(c.label, objects);
    }
}

// The page of these objects renders in a child whose address space is
// capped 40 MB above what it holds, and as the readers draw it.
void ExpectRendersInCappedMemory(const std::vector<std::string>& objects, const char* label) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
    testsupport::WriteFile(path, testsupport::BuildPdf(objects));
    const int rendered = testsupport::RunInChild(
        [&] { return renderpictures::RenderImportFileToBmp(path, bmp, kDpi) ? 1 : 0; },
        [] { testsupport::LimitAddressSpaceAbove(rlim_t{40} << 20); });
    ASSERT_EQ(rendered, 1);
    Picture ours;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours));
    testsupport::ExpectMeetsReaders(label, path, kDpi, ours);
}

// Four patterns of one large cell, each placed its own way over a small
// square: each is rendered only where its square shows, so the page renders
// within a capped address space, and still as the readers draw it.
TEST(KnockoutTilingFidelity, LargeCellsWithinCappedMemory) {
    std::string content = "0.9 0.9 0.9 rg 0 0 200 200 re f\n", patterns;
    std::vector<std::string> objects = {kCatalog, kPages, "", ""};
    for (int k = 0; k < 4; ++k) {
        const double s = 1 + 0.25 * k, x = 10 + 45 * k;
        const std::string name = "/P" + std::to_string(k);
        content += "/Pattern cs " + name + " scn " + std::to_string(x + 2 * s) + " 22 " +
                   std::to_string(40 * s) + " " + std::to_string(40 * s) + " re f\n";
        patterns += name + " " + std::to_string(5 + k) + " 0 R ";
        objects.push_back(testsupport::StreamObj(
            "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /Resources << >> /BBox [0 0 6000 6000] "
            "/XStep 6000 /YStep 6000 /Matrix [" +
                std::to_string(s) + " 0 0 " + std::to_string(s) + " " + std::to_string(x) + " 20]",
            "0.2 0.6 0.2 rg 0 0 6000 6000 re f 0.8 0.2 0.6 rg 7.3 7.3 30 30 re f"));
    }
    objects[2] = PageObject("/Pattern << " + patterns + ">>");
    objects[3] = testsupport::StreamObj("", content);
    // Each placement's whole cell would take 4,000,000 pixels of 4 bytes.
    ExpectRendersInCappedMemory(objects, "large cells in capped memory");
}

// Sixty patterns, each painted twice over small squares: the second paint
// of each makes its whole cell, a quarter of a million pixels, for later
// paints. The cells kept for later paints stay under a cap, so the page
// renders within a capped address space that all sixty would pass, and
// still as the readers draw it.
TEST(KnockoutTilingFidelity, ManyKeptCellsWithinCappedMemory) {
    std::string content = "0.9 0.9 0.9 rg 0 0 200 200 re f\n", patterns;
    std::vector<std::string> objects = {kCatalog, kPages, "", ""};
    for (int k = 0; k < 60; ++k) {
        const std::string name = "/P" + std::to_string(k);
        const int x = 8 + (k % 10) * 19, y = 8 + (k / 10) * 32;
        for (const int dy : {0, 14})
            content += "/Pattern cs " + name + " scn " + std::to_string(x) + " " + std::to_string(y + dy) +
                       " 15 12 re f\n";
        patterns += name + " " + std::to_string(5 + k) + " 0 R ";
        const std::string colour = std::to_string((k % 5) / 5.0) + " " + std::to_string((k % 3) / 3.0) + " " +
                                   std::to_string((k % 7) / 7.0) + " rg ";
        objects.push_back(testsupport::StreamObj(
            "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /Resources << >> /BBox [0 0 160 160] "
            "/XStep 160 /YStep 160",
            colour + "0 0 160 160 re f 0.1 0.1 0.1 rg 0 0 5 160 re f 0 0 160 4 re f"));
    }
    objects[2] = PageObject("/Pattern << " + patterns + ">>");
    objects[3] = testsupport::StreamObj("", content);
    // The sixty whole cells would hold 55 MB at once.
    ExpectRendersInCappedMemory(objects, "many kept cells in capped memory");
}

}  // namespace
