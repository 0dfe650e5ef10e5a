// Page content rewritten by the engine or replaced by the host: nothing after
// a damaged token is lost, and no EMC is left without its BDC.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

constexpr int32_t kP = 25;

// Marked-content nesting of page 1 as pikepdf reads it: openings, EMCs that
// close nothing, and sequences still open at the end.
const char kNesting[] = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
depth = opens = stray = 0
for ins in pikepdf.parse_content_stream(pdf.pages[0]):
    op = str(ins.operator)
    if op in ('BDC', 'BMC'):
        depth += 1
        opens += 1
    elif op == 'EMC':
        if depth == 0: stray += 1
        else: depth -= 1
print('opens=%d stray=%d open=%d' % (opens, stray, depth))
)PY";

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void Replace(void* h, const std::string& content) {
    ASSERT_EQ(pdfSetContent(h, Bytes(content), static_cast<uint32_t>(content.size())), -1);
}

TEST(ContentRewrite, OpenTagsAndLayersEndWithTheReplacedContent) {
    const std::string drawing = "0 0 m 100 100 l S\n";
    const struct {
        const char* name;
        std::function<void(void*)> steps;
        const char* nesting;
    } cases[] = {
        {"tag closed after the replacement",
         [&](void* h) {
             pdfOpenTagA(h, kP, nullptr, nullptr, nullptr);
             Replace(h, drawing);
             EXPECT_EQ(pdfCloseTag(h), -1);
         },
         "opens=0 stray=0 open=0"},
        {"tag still open at the save",
         [&](void* h) {
             pdfOpenTagA(h, kP, nullptr, nullptr, nullptr);
             pdfOpenTagA(h, kP, nullptr, nullptr, nullptr);
             Replace(h, drawing);
         },
         "opens=0 stray=0 open=0"},
        {"replacement that keeps the opening it read",
         [&](void* h) {
             pdfOpenTagA(h, kP, nullptr, nullptr, nullptr);
             const uint8_t* read = nullptr;
             const int32_t length = pdfGetContent(h, &read);
             ASSERT_GT(length, 0);
             Replace(h, std::string(reinterpret_cast<const char*>(read), length) + drawing);
             EXPECT_EQ(pdfCloseTag(h), -1);
         },
         "opens=1 stray=0 open=0"},
        {"layer ended after the replacement",
         [&](void* h) {
             const int32_t layer = pdfCreateOCGA(h, "L", nullptr, 1);
             ASSERT_EQ(pdfBeginLayer(h, layer), -1);
             Replace(h, drawing);
             // The replacement ended the section already.
             EXPECT_EQ(pdfEndLayer(h), 0);
             EXPECT_STREQ(pdfGetErrorMessage(h), "EndLayer: No open layer!");
         },
         "opens=0 stray=0 open=0"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("replaced.pdf");
        PdfHandle doc(Start::kDocument, path);
        ASSERT_EQ(pdfCreateStructureTree(doc.h), -1);
        ASSERT_EQ(pdfAppend(doc.h), -1);
        c.steps(doc.h);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        ASSERT_EQ(pdfCloseFile(doc.h), -1);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        EXPECT_EQ(testsupport::RunPython(kNesting, {path}), std::string(c.nesting) + "\n");
    }
}

// A lone ">" in the page content: the grey rewrite keeps both squares (poppler
// draws them), where it once kept only what came before the damage.
TEST(ContentRewrite, GreyRewriteKeepsWhatFollowsADamagedToken) {
    TempDir dir;
    const std::string path = dir.Path("grey.pdf");
    PdfHandle doc(Start::kDocument, path);
    ASSERT_EQ(pdfAppend(doc.h), -1);
    Replace(doc.h, "0 0 1 rg 100 100 100 100 re f > 1 0 0 rg 300 300 100 100 re f\n");
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    EXPECT_EQ(pdfConvertColors(doc.h), 3);  // two operators and one page
    ASSERT_EQ(pdfCloseFile(doc.h), -1);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    int width = 0, height = 0;
    std::vector<testsupport::Rgb> pixels;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 18, width, height, pixels));
    // Centres of the squares at 18 dpi (a quarter of a point per pixel).
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>((height - 1 - y / 4) * width + x / 4)]; };
    for (const auto& p : {at(150, 150), at(350, 350)}) {
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.g, p.b);
        EXPECT_LT(p.r, 200) << "square missing";
    }
}

}  // namespace
