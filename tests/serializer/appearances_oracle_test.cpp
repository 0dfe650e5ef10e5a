// A page like the example's annotation page, saved with generated
// appearances: qpdf checks the file, a walk of qpdf's JSON finds /AP /N with
// the right bounding box on every annotation that asked for an appearance,
// and pdftoppm and mutool both show the drawn parts at sample spots.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Rgb;
using testsupport::TempDir;

// At 144 dpi a point is exactly two pixels, so even the two-point strip that looks for the red
// line covers four pixel rows. Both renderers and Image::Any take the resolution from here, so the
// spots stay right if it changes.
constexpr int kDpi = 144;
// Page height in points. It sizes the page and also turns page y into image rows, so the two must
// stay the same value.
constexpr double kPageHeight = 842;

// A rendered page with its rows stored one after another from the top, width pixels to a row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    // Whether any pixel of the page-space box x1..x2, y1..y2 passes test.
    bool Any(double x1, double y1, double x2, double y2, const std::function<bool(const Rgb&)>& test) const {
        // Page y grows upwards and rows grow downwards, so y2 gives the first row and y1 the end.
        // For the red line, y 149..151 becomes rows 1382..1385 and x 170..180 becomes columns
        // 340..359; the end row and column are left out.
        const double k = kDpi / 72.0;
        for (int row = static_cast<int>((kPageHeight - y2) * k);
             row < static_cast<int>((kPageHeight - y1) * k); ++row)
            for (int col = static_cast<int>(x1 * k); col < static_cast<int>(x2 * k); ++col)
                if (row >= 0 && col >= 0 && row < height && col < width &&
                    test(pixels[static_cast<size_t>(row) * static_cast<size_t>(width) +
                                static_cast<size_t>(col)]))
                    return true;
        // Parts of the box outside the image are skipped, so an image with no pixels answers false
        // for every box. A failed render is reported by the helper that made the image.
        return false;
    }
};

// Reads a binary PPM with one byte per channel. Any other magic or maximum value, a size that is
// not positive, or too little pixel data gives false.
bool ParsePpm(const std::string& ppm, Image& out) {
    std::istringstream in(ppm);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    // Exactly one blank separates the header from the pixels. Skipping blanks freely would swallow
    // pixel bytes that happen to have the value of a blank.
    in.get();
    if (magic != "P6" || maxval != 255 || out.width <= 0 || out.height <= 0) return false;
    const size_t offset = static_cast<size_t>(in.tellg());
    const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    // The length is checked before any pixel is read. A 2 by 2 image with the header "P6 2 2 255"
    // and a newline has offset 11 and needs 23 bytes.
    if (ppm.size() < offset + count * 3) return false;
    out.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Read as unsigned: where plain char is signed, a channel of 200 would come out negative.
        const auto* px = reinterpret_cast<const unsigned char*>(ppm.data()) + offset + i * 3;
        out.pixels[i] = {px[0], px[1], px[2]};
    }
    return true;
}

// The expectation does not stop the test, and a function that returns a value could not use ASSERT
// anyway. The caller gets the image whatever happened.
Image WithPdftoppm(const std::string& path) {
    Image img;
    EXPECT_TRUE(testsupport::RenderPage(path, 1, kDpi, img.width, img.height, img.pixels));
    return img;
}

// The page goes through a file in the fixture's folder, which each call overwrites.
Image WithMutool(const std::string& path, const TempDir& dir) {
    Image img;
    const std::string out = dir.Path("mutool.ppm");
    const testsupport::ToolResult r =
        testsupport::RunTool({"mutool", "draw", "-q", "-r", std::to_string(kDpi), "-o", out, path, "1"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(ParsePpm(testsupport::ReadFile(out), img));
    return img;
}

// The colour limits are loose because the two renderers smooth edges differently. The stamp's
// 0x008000 has a green of 128, which is why Green asks only for more than 90.
bool Red(const Rgb& p) { return p.r > 150 && p.g < 100 && p.b < 100; }
bool Green(const Rgb& p) { return p.g > 90 && p.r < 80 && p.b < 80; }
bool Yellow(const Rgb& p) { return p.r > 200 && p.g > 200 && p.b < 120; }
bool Dark(const Rgb& p) { return p.r < 90 && p.g < 90 && p.b < 90; }

// Builds the page and saves it to path.
void BuildAnnotationPage(const std::string& path) {
    testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
    void* p = pdf.h;
    // The calls that set or finish something are expected to answer -1, and those that create
    // something a handle above 0. The first failed ASSERT leaves this function with the page
    // unfinished.
    ASSERT_EQ(pdfSetPageWidth(p, 595), -1);
    ASSERT_EQ(pdfSetPageHeight(p, kPageHeight), -1);
    ASSERT_EQ(pdfAppend(p), -1);
    ASSERT_GT(pdfSetFontA(p, "Helvetica", 0, 0, 12), 0);
    // The word starts inside the highlight's box, x 50..150 and y 50..70, so one spot can look for
    // dark text under the colour and another for plain yellow to its right.
    ASSERT_EQ(pdfWriteTextA(p, "Highlighted", 55, 55), -1);
    // Packed colours: red in the low byte.
    ASSERT_GT(pdfHighlightAnnotA(p, ZORVA_ANNOT_HIGHLIGHT, 0x00FFFF, "", "", "", 50, 50, 100, 20), 0u);
    // The arrow sits on the second end point, x 250. Its spot starts at y 151.5, clear of the
    // one-point line around y 150, so the line alone cannot satisfy it.
    ASSERT_GT(pdfLineAnnotA(p, ZORVA_LINE_END_NONE, ZORVA_LINE_END_CLOSED_ARROW, 0x0000FF, 0x0000FF, 0, "",
                            "", "", 100, 150, 250, 150, 1),
              0u);
    const uint32_t stamp = pdfStampAnnotA(p, ZORVA_STAMP_APPROVED, "", "", "", 300, 600, 200, 20);
    ASSERT_GT(stamp, 0u);
    ASSERT_EQ(pdfSetAnnotColor(p, stamp, ZORVA_ANNOT_COLOR_STROKE, 0, 0x008000), -1);
    const uint32_t note = pdfTextAnnotA(p, "", "Look", ZORVA_NOTE_ICON_INSERT, 0, 100, 700, 0, 0);
    ASSERT_GT(note, 0u);
    ASSERT_EQ(pdfSetAnnotColor(p, note, ZORVA_ANNOT_COLOR_STROKE, 0, 0x0000FF), -1);
    // The box spans x 300..500. The spill check in ReadersShowTheDrawnParts starts at x 510 and
    // relies on nothing else being drawn there.
    ASSERT_GT(pdfFreeTextAnnotA(p, "", "Free text", ZORVA_ALIGN_LEFT, 300, 400, 200, 40), 0u);
    const uint32_t attach =
        pdfFileAttachAnnotExA(p, ZORVA_ATTACH_ICON_PAPERCLIP, "n.txt", "", "", "notes", 5, 400, 300);
    ASSERT_GT(attach, 0u);
    // Squares have no generated look: this one is drawn by the host.
    const uint32_t square = pdfSquareAnnotA(p, 0x00FFFF, 0xFF0000, 0, "", "", "", 100, 250, 100, 80, 2);
    ASSERT_GT(pdfCreateAnnotAP(p, square), 0);
    // The template has its own origin, so the fill starts at 0, 0 and not at the square's place on
    // the page, 100, 250. It must be ended before the page is.
    ASSERT_EQ(pdfRectangle(p, ZORVA_FILL, 0, 0, 100, 80), -1);
    ASSERT_EQ(pdfEndTemplate(p), -1);
    // A circle that asks for nothing.
    ASSERT_GT(pdfCircleAnnotA(p, 0x00FFFF, 0xFF0000, 0, "", "", "", 250, 250, 100, 80, 1), 0u);
    ASSERT_EQ(pdfEndPage(p), -1);
    ASSERT_EQ(pdfCloseFile(p), -1) << pdfGetErrorMessage(p);
}

// For each annotation but pop-ups: subtype, then "AP" with "box" when its
// /AP /N form has /BBox [0 0 w h] for the written /Rect, or "-" without /AP.
const char* const kApWalk = R"PY(
import json, re, subprocess, sys
text = subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True, check=True).stdout.decode()
# Some qpdf releases write reals as "5." or ".5", which JSON does not allow.
text = re.sub(r'(?<=\d)\.(?=[\s,\]}])', '.0', text)
text = re.sub(r'(?<=[\s\[,:-])\.(?=\d)', '0.', text)
doc = json.loads(text)
objs = doc['qpdf'][1]
def get(ref):
    o = objs[ 'obj:' + ref ]
    return o.get('value', o.get('stream', {}).get('dict'))
def num(v):
    return float(v)
trailer = objs['trailer']['value']
pages = get(get(trailer['/Root'])['/Pages'])
page = get(pages['/Kids'][0])
for ref in page.get('/Annots', []):
    a = get(ref)
    if a['/Subtype'] == '/Popup':
        continue
    ap = a.get('/AP')
    if ap is None:
        print(a['/Subtype'], '-')
        continue
    n = get(ap['/N']) if isinstance(ap['/N'], str) else None
    r = [num(v) for v in a['/Rect']]
    w, h = max(abs(r[2] - r[0]), 1), max(abs(r[3] - r[1]), 1)
    box = [num(v) for v in n['/BBox']] if n else []
    ok = len(box) == 4 and box[0] == 0 and box[1] == 0 and abs(box[2] - w) < 1e-3 and abs(box[3] - h) < 1e-3
    print(a['/Subtype'], 'AP', 'box' if ok else 'bad box %s for %s' % (box, r))
)PY";

// The document is built once and shared by the tests, which only read it, so they can run in any
// order.
class GeneratedAppearances : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        path_ = dir_->Path("annots.pdf");
        BuildAnnotationPage(path_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A pointer, so that the folder is created when the suite starts and goes when it ends, not
    // with the program's static objects.
    static TempDir* dir_;
    static std::string path_;
};

TempDir* GeneratedAppearances::dir_ = nullptr;
std::string GeneratedAppearances::path_;

TEST_F(GeneratedAppearances, EveryRequestedAppearanceIsAFormOfTheAnnotationsSize) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path_, &report)) << report;
    // The script runs qpdf with check=True, so a qpdf failure ends it with a nonzero status and
    // shows up here rather than as a puzzling difference in the report.
    const testsupport::ToolResult r = testsupport::RunTool({"/usr/bin/python3", "-c", kApWalk, path_});
    ASSERT_EQ(r.status, 0) << r.output;
    // The lines follow the order of /Annots, which is the order of the calls in
    // BuildAnnotationPage. An annotation added there needs its line here at the same place.
    EXPECT_EQ(r.output,
              "/Highlight AP box\n/Line AP box\n/Stamp AP box\n/Text AP box\n/FreeText AP box\n"
              "/FileAttachment AP box\n/Square AP box\n/Circle -\n");
}

TEST_F(GeneratedAppearances, ReadersShowTheDrawnParts) {
    struct Spot {
        const char* what;
        double x1, y1, x2, y2;
        bool (*test)(const Rgb&);
    };
    // Boxes in page points, each meant to hold at least one pixel of the colour. The border box, x
    // 299.5..301.5, straddles the free text's left edge at 300.
    const Spot spots[] = {
        {"red line", 170, 149, 180, 151, Red},
        {"its arrow head above the line", 243, 151.5, 246, 153, Red},
        {"yellow highlight beside the text", 140, 64, 148, 69, Yellow},
        {"dark text under the highlight", 55, 55, 117, 63, Dark},
        {"green stamp frame", 300, 615, 312, 640, Green},
        {"red note icon", 100, 680, 117, 700, Red},
        {"free text border", 299.5, 410, 301.5, 430, Dark},
        {"free text letters", 303, 415, 360, 438, Dark},
    };
    const Image poppler = WithPdftoppm(path_);
    const Image mupdf = WithMutool(path_, *dir_);
    // Each renderer has its own expectation, so a failure names the tool and the part it did not
    // show.
    for (const Spot& s : spots) {
        EXPECT_TRUE(poppler.Any(s.x1, s.y1, s.x2, s.y2, s.test)) << "pdftoppm: " << s.what;
        EXPECT_TRUE(mupdf.Any(s.x1, s.y1, s.x2, s.y2, s.test)) << "mutool: " << s.what;
    }
    // Nothing of the free text spills into the white beside it.
    auto notWhite = [](const Rgb& p) { return p.r < 200 || p.g < 200 || p.b < 200; };
    EXPECT_FALSE(poppler.Any(510, 400, 560, 440, notWhite));
}

}  // namespace
