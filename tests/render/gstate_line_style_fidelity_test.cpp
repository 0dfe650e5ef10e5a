// Line style set through a gs operator: /LW, /LC, /LJ, /ML and /D of an
// ExtGState must change later strokes as w, J, j, M and d would. Each row
// is one generated page rendered at 150 dpi and held to the fidelity rule
// against `mutool draw -N` and pdftoppm. A row's content sets the other
// line-style parameters with operators first, so only its own entry makes
// the picture differ from one where the entry is ignored.

#include <gtest/gtest.h>

#include <string>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;

// Short vertical segments: each end shows its cap.
const char* const kSegments =
    "15 20 m 15 40 l 35 20 m 35 40 l 55 20 m 55 40 l 75 20 m 75 40 l 95 20 m 95 40 l S";
// A zigzag with 60-degree turns: a miter reaches one width past the bend.
const char* const kZigzag = "10 15 m 27 45 l 44 15 l 61 45 l 78 15 l 95 45 l 112 15 l S";
// A 25-degree turn: its miter ratio (about 4.6) is below the default 10.
const char* const kSpike = "10 10 m 90 28 l 10 46 l S";
// Three long lines; a dash pattern leaves gaps in each.
const char* const kLines = "10 15 m 110 15 l 10 30 m 110 30 l 10 45 m 110 45 l S";

struct LineStyleCase {
    const char* label;
    const char* state;      // the /S entry of the page's /ExtGState
    const char* operators;  // line style set before "/S gs"
    const char* path;       // stroked after it
};

const LineStyleCase kCases[] = {
    {"LW alone", "<< /LW 12 >>", "", kZigzag},
    {"LC alone", "<< /LC 1 >>", "12 w 0 J", kSegments},
    {"LJ alone", "<< /LJ 2 >>", "10 w 0 j", kZigzag},
    {"ML alone", "<< /ML 1.5 >>", "8 w 0 j", kSpike},
    {"D alone", "<< /D [[12 6] 0] >>", "4 w", kLines},
    // The number is an indirect object (object 5 holds 12).
    {"LW by reference", "<< /LW 5 0 R >>", "", kZigzag},
};

void JudgePage(const std::string& label, const std::string& states, const std::string& content) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
    testsupport::WriteFile(
        path, testsupport::BuildPdf(
                  {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 60] /Contents 4 0 R /Resources << "
                   "/ExtGState << " +
                       states + " >> >> >>",
                   testsupport::StreamObj("", content), "12"}));
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << label;
    Picture ours;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << label;
    testsupport::ExpectMeetsReaders(label, path, kDpi, ours);
}

TEST(GStateLineStyleFidelity, EachEntryChangesLaterStrokes) {
    for (const LineStyleCase& c : kCases)
        JudgePage(c.label, std::string("/S ") + c.state,
                  std::string("0 0 1 RG ") + c.operators + " /S gs " + c.path + "\n");
}

// Four states on one page, each naming several entries. A state leaves
// what it does not name: the last stroke keeps the dash of GS3 under GS4.
TEST(GStateLineStyleFidelity, StatesNamingSeveralEntries) {
    const std::string states =
        "/GS1 << /LW 12 /LC 1 >> /GS2 << /LJ 2 /LW 10 >> /GS3 << /D [[12 6] 0] /LW 4 >> "
        "/GS4 << /ML 1.5 /LJ 0 /LW 8 >>";
    const std::string content =
        "0 0 1 RG q 0.5 0 0 0.5 0 30 cm /GS1 gs 15 20 m 15 40 l 35 20 m 35 40 l 55 20 m 55 40 l S Q\n"
        "q 0.5 0 0 0.5 60 30 cm /GS2 gs " +
        std::string(kZigzag) +
        " Q\n"
        "q 0.5 0 0 0.5 0 0 cm /GS3 gs 10 15 m 110 15 l 10 35 m 110 35 l S Q\n"
        "q 0.5 0 0 0.5 60 0 cm /GS3 gs /GS4 gs " +
        std::string(kSpike) + " Q\n";
    JudgePage("four states", states, content);
}

}  // namespace
