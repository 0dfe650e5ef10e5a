// Mouse drags, selections, hit tests, selected text and markup annotations
// of the page cache's view.
//
// One page of 200 x 300 points at zoom 2 in a 400 x 600 control with no
// margin or gap: the page fills the control, and control point (x, y) is
// page point (x / 2, 300 - y / 2).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/cache/page_cache.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;

// Two squares: A at (20, 20)-(120, 120), then B at (60, 60)-(160, 160).
struct PageCacheSelect : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(pdfAppend(doc.h), -1);
        ASSERT_EQ(pdfSetPageWidth(doc.h, 200), -1);
        ASSERT_EQ(pdfSetPageHeight(doc.h, 300), -1);
        const std::string content = "BT /F9 12 Tf 50 100 Td (Hello) Tj 100 150 Td (There) Tj ET\n";
        ASSERT_EQ(pdfSetContent(doc.h, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
        a = pdfSquareAnnotA(doc.h, 0xFF, 0, 0, "", "", "", 20, 20, 100, 100, 1);
        b = pdfSquareAnnotA(doc.h, 0xFF00, 0, 0, "", "", "", 60, 60, 100, 100, 1);
        ASSERT_NE(a, 0u);
        ASSERT_NE(b, 0u);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        cache = rasCreatePageCache(doc.h, 0, 0, 0, 0);
        ASSERT_NE(cache, nullptr);
        ASSERT_EQ(rasZoom(cache, nullptr, nullptr, 2.0f), -1);
        ASSERT_EQ(rasResize(cache, 400, 600), -1);
    }
    void TearDown() override { rasDeletePageCache(&cache); }

    std::vector<int32_t> SelRect() {
        int32_t r[4] = {-1, -1, -1, -1};
        if (rasGetSelRect(cache, r) == 0) return {};
        return {r[0], r[1], r[2], r[3]};
    }

    PdfHandle doc;
    void* cache = nullptr;
    uint32_t a = 0, b = 0;
};

using Rect = std::vector<int32_t>;

// A selection needs the pointer more than 2 pixels from where the button
// went down, in either direction; moves without the button do not drag.
TEST_F(PageCacheSelect, DragBecomesSelectionPastTwoPixels) {
    const struct {
        int32_t moveButtons, moveX, moveY, upX, upY;
        bool selected;
    } cases[] = {
        {1, 12, 12, 12, 12, false},  // 2 and 2
        {1, 13, 10, 13, 10, true},   // 3 across
        {1, 12, 12, 10, 13, true},   // 3 down at the release
        {1, 12, 12, 8, 8, false},    // 2 back
        {0, 50, 50, 12, 12, false},  // moved without the button
        {1, 50, 50, 12, 11, false},  // the release decides
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rasMouseDown(cache, 10, 10), 3);
        EXPECT_EQ(rasHaveSelection(cache), 0);
        int32_t sx = -1, sy = -1;
        EXPECT_EQ(rasMouseMove(cache, 0, c.moveButtons, &sx, &sy, c.moveX, c.moveY), 0);
        EXPECT_EQ(sx, 0);
        EXPECT_EQ(sy, 0);
        EXPECT_EQ(rasMouseUp(cache, c.upX, c.upY), 3);
        EXPECT_EQ(rasHaveSelection(cache), c.selected ? -1 : 0) << c.upX << "," << c.upY;
    }
    // A move with the button held already makes the selection.
    rasMouseDown(cache, 10, 10);
    rasMouseMove(cache, 0, 1, nullptr, nullptr, 10, 13);
    EXPECT_EQ(rasHaveSelection(cache), -1);
}

// Release without press: 3, and the last selection stays as it was.
TEST_F(PageCacheSelect, MouseUpWithoutDownChangesNothing) {
    EXPECT_EQ(rasMouseUp(cache, 30, 30), 3);
    EXPECT_EQ(rasHaveSelection(cache), 0);
    EXPECT_EQ(SelRect(), Rect{});
    rasMouseDown(cache, 300, 500);
    rasMouseUp(cache, 100, 200);
    EXPECT_EQ(rasMouseUp(cache, 5, 5), 3);
    // A drag from bottom right to top left comes back normalised.
    EXPECT_EQ(SelRect(), (Rect{100, 200, 300, 500}));
    float pts[4];
    ASSERT_EQ(rasGetSelRectPDF(cache, pts), 1);
    EXPECT_EQ((std::vector<float>(pts, pts + 4)), (std::vector<float>{50, 50, 150, 200}));
    ZorvaRasSelPath path;
    std::memset(&path, 0xAB, sizeof path);
    ASSERT_EQ(rasGetSelectionPath(cache, 0, &path), -1);
    EXPECT_EQ(path.structSize, 80);
    EXPECT_EQ((Rect{path.left, path.top, path.right, path.bottom}), (Rect{100, 200, 300, 500}));
    for (uint8_t byte : path.reserved20) EXPECT_EQ(byte, 0);
    EXPECT_EQ(rasGetSelectionPath(cache, 1, &path), -1);
    EXPECT_EQ(rasGetSelectionPath(cache, 2, &path), 0);
    rasClearSelection(cache);
    EXPECT_EQ(rasGetSelectionPath(cache, 0, &path), 0);
    EXPECT_EQ(rasGetSelRect(cache, nullptr), 0);
}

// B lies over A where they overlap and is hit; an edge is inside. The
// rectangles come back in control pixels.
TEST_F(PageCacheSelect, HitTestFindsTheLaterAnnotation) {
    const Rect rectA{40, 360, 240, 560}, rectB{120, 280, 320, 480};
    const struct {
        int32_t x, y;
        int hit;  // 0 none, 1 A, 2 B
    } cases[] = {
        {160, 440, 2},  // (80, 80): both, B is later
        {60, 500, 1},   // (30, 50): A only
        {40, 540, 1},   // (20, 30): A's left edge
        {60, 360, 1},   // (30, 120): A's top edge
        {320, 280, 2},  // (160, 160): B's top-right corner
        {39, 540, 0},   // (19.5, 30)
        {10, 10, 0},
    };
    for (const auto& c : cases) {
        ZorvaRasObjInfo info;
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(rasGetObjTypeAt(cache, c.x, c.y, &info), c.hit ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(info.structSize, 80);
        for (uint8_t byte : info.reserved4) EXPECT_EQ(byte, 0);
        for (uint8_t byte : info.reserved36) EXPECT_EQ(byte, 0);
        if (!c.hit) {
            EXPECT_EQ(info.objType, 0);
            EXPECT_EQ(info.handle, 0u);
            continue;
        }
        EXPECT_EQ(info.objType, 1);
        EXPECT_EQ(info.page, 1);
        EXPECT_EQ(info.handle, c.hit == 1 ? a : b);
        EXPECT_EQ((Rect{info.left, info.top, info.right, info.bottom}), c.hit == 1 ? rectA : rectB);
    }
    ZorvaRasObjInfo info;
    EXPECT_EQ(rasGetObjTypeAt(cache, 160, 440, nullptr), 0);
    EXPECT_EQ(rasGetObjTypeAtV3(cache, 1, 160, 440, &info), 1);
    EXPECT_EQ(rasGetObjTypeAtV3(cache, 2, 160, 440, &info), 0);
    EXPECT_EQ(rasMouseDown2(cache, 160, 440, &info), 2);
    EXPECT_EQ(info.handle, b);
    EXPECT_EQ(rasMouseUp3(cache, 1, 10, 10, &info), 3);
    EXPECT_EQ(rasMouseMove2(cache, 0, 1, nullptr, nullptr, 60, 500, &info), 0);
    EXPECT_EQ(info.handle, a);
}

// Double-click and rasSelectObject make the object's rectangle the
// selection; rasSelectObject with on = 0 looks at nothing.
TEST_F(PageCacheSelect, ObjectSelections) {
    ZorvaRasObjInfo info;
    EXPECT_EQ(rasMouseDblClick(cache, 160, 440, nullptr), 17);
    EXPECT_EQ(rasHaveSelection(cache), 0);
    EXPECT_EQ(rasMouseDblClick(cache, 10, 10, &info), 3);
    EXPECT_EQ(rasHaveSelection(cache), 0);
    EXPECT_EQ(rasMouseDblClick(cache, 160, 440, &info), 2);
    EXPECT_EQ(SelRect(), (Rect{120, 280, 320, 480}));

    rasClearSelection(cache);
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(rasSelectObject(cache, 0, 60, 500, 0, &info), 3);
    EXPECT_EQ(info.structSize, static_cast<int32_t>(0xABABABABu));
    EXPECT_EQ(rasHaveSelection(cache), 0);
    EXPECT_EQ(rasSelectObject(cache, 1, 10, 10, 0, &info), 0);
    EXPECT_EQ(info.structSize, static_cast<int32_t>(0xABABABABu));
    EXPECT_EQ(rasSelectObject(cache, 1, 60, 500, 0, &info), 6);
    EXPECT_EQ(info.handle, a);
    EXPECT_EQ(SelRect(), (Rect{40, 360, 240, 560}));
    EXPECT_EQ(rasSelectObjectV3(cache, 1, 1, 160, 440, nullptr), 6);
    EXPECT_EQ(SelRect(), (Rect{120, 280, 320, 480}));

    float scrollX = -1, scrollY = -1, zoom = 0;
    int32_t scale = -1;
    EXPECT_EQ(rasSelectAnnotOrField(cache, a, 1, 0, &scrollX, &scrollY, &zoom, &scale), 1);
    EXPECT_EQ(SelRect(), (Rect{40, 360, 240, 560}));
    EXPECT_EQ(rasGetSelectionMode(cache), 2);
    EXPECT_EQ(scrollX, 0.0f);
    EXPECT_EQ(scrollY, 0.0f);
    EXPECT_EQ(zoom, 2.0f);
    EXPECT_EQ(scale, 3);
    EXPECT_EQ(rasSelectAnnotOrField(cache, b, 0, 0, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(rasGetSelectionMode(cache), 1);
    EXPECT_EQ(rasSelectAnnotOrField(cache, 999, 0, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(SelRect(), (Rect{120, 280, 320, 480}));

    // Ctrl+A selects the whole page; Escape drops it.
    EXPECT_EQ(rasKeyStroke(cache, 1, 65, 0), 17);
    EXPECT_EQ(SelRect(), (Rect{120, 280, 320, 480}));
    EXPECT_EQ(rasKeyStroke(cache, 1, 65, 4), 17);
    EXPECT_EQ(SelRect(), (Rect{0, 0, 400, 600}));
    EXPECT_EQ(rasKeyStroke(cache, 0, 27, 0), 17);
    EXPECT_EQ(rasHaveSelection(cache), -1);
    EXPECT_EQ(rasKeyStroke(cache, 1, 27, 0), 17);
    EXPECT_EQ(rasHaveSelection(cache), 0);
    rasSelectAll(cache, 9);
    EXPECT_EQ(rasGetSelectionMode(cache), 9);
    EXPECT_EQ(SelRect(), (Rect{0, 0, 400, 600}));
}

// "Hello" starts at (50, 100), "There" at (150, 250). A run counts when its
// origin lies inside the selection or up to one point outside it.
TEST_F(PageCacheSelect, SelectedTextTakesRunsWithinOnePoint) {
    const struct {
        int32_t x1, y1, x2, y2;
        const char16_t* text;  // null: none
    } cases[] = {
        {80, 340, 240, 399, u"Hello"},    // bottom 100.5: origin 0.5 below
        {80, 340, 240, 398, u"Hello"},    // bottom 101: exactly one point
        {80, 340, 240, 397, nullptr},     // bottom 101.5
        {102, 340, 240, 400, u"Hello"},   // left 51: one point
        {103, 340, 240, 400, nullptr},    // left 51.5
        {0, 0, 400, 600, u"HelloThere"},  // in run order, no separator
        {280, 80, 320, 120, u"There"},    // around (150, 250)
    };
    for (const auto& c : cases) {
        rasMouseDown(cache, c.x1, c.y1);
        rasMouseUp(cache, c.x2, c.y2);
        uint32_t length = 99;
        const uint16_t* text = rasGetSelectedText(cache, &length);
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.x1 << "," << c.y2;
            EXPECT_EQ(length, 0u);
            EXPECT_EQ(rasHaveSelectedText(cache), 0);
            continue;
        }
        ASSERT_NE(text, nullptr) << c.x1 << "," << c.y2;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), length), c.text);
        EXPECT_EQ(text[length], 0);
        EXPECT_EQ(rasHaveSelectedText(cache), -1);
    }
    EXPECT_EQ(rasGetSelectedText(cache, nullptr), nullptr);
    rasMouseDown(cache, 1, 1);
    EXPECT_EQ(rasHaveSelectedText(cache), 0);
    uint32_t length = 7;
    EXPECT_EQ(rasGetSelectedText(cache, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

// Turned a quarter, the page shows 600 x 400 and its top-left corner lies
// at the control's top right: A's corners (20, 120) and (120, 20) land at
// (240, 40) and (40, 240), and selections come back in unturned points.
TEST_F(PageCacheSelect, TurnedViewMapsThroughTheRotation) {
    rasSetRotate(cache, 90);
    ASSERT_EQ(rasResize(cache, 600, 400), -1);
    ZorvaRasObjInfo info;
    ASSERT_EQ(rasGetObjTypeAt(cache, 100, 100, &info), 1);  // (50, 50)
    EXPECT_EQ(info.handle, a);
    EXPECT_EQ((Rect{info.left, info.top, info.right, info.bottom}), (Rect{40, 40, 240, 240}));
    rasMouseDown(cache, 40, 40);
    rasMouseUp(cache, 240, 240);
    float pts[4];
    ASSERT_EQ(rasGetSelRectPDF(cache, pts), 1);
    EXPECT_EQ((std::vector<float>(pts, pts + 4)), (std::vector<float>{20, 20, 120, 120}));
    rasSelectAll(cache, 0);
    EXPECT_EQ(SelRect(), (Rect{0, 0, 600, 400}));
}

// Null, a document handle, a deleted document: the failure values of the
// table, and a given info record of a move zeroed.
TEST_F(PageCacheSelect, BadHandlesGiveTheirFailureValues) {
    void* gone = nullptr;
    {
        PdfHandle other;
        ASSERT_EQ(pdfAppend(other.h), -1);
        ASSERT_EQ(pdfEndPage(other.h), -1);
        gone = rasCreatePageCache(other.h, 0, 0, 0, 0);
    }
    for (void* bad : {static_cast<void*>(nullptr), doc.h}) {
        ZorvaRasObjInfo info;
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(rasMouseDown(bad, 1, 1), 17);
        EXPECT_EQ(rasMouseDown2(bad, 1, 1, &info), 17);
        EXPECT_EQ(rasMouseDown3(bad, 1, 1, 1, &info), 17);
        EXPECT_EQ(rasMouseUp(bad, 1, 1), 17);
        EXPECT_EQ(rasMouseUp2(bad, 1, 1, &info), 17);
        EXPECT_EQ(rasMouseUp3(bad, 1, 1, 1, &info), 17);
        EXPECT_EQ(rasMouseDblClick(bad, 1, 1, &info), 17);
        EXPECT_EQ(rasMouseDblClickV3(bad, 1, 1, 1, &info), 17);
        EXPECT_EQ(rasKeyStroke(bad, 1, 27, 0), 17);
        EXPECT_EQ(rasSelectObject(bad, 1, 1, 1, 0, &info), 2);
        EXPECT_EQ(rasSelectObjectV3(bad, 1, 1, 1, 1, &info), 2);
        EXPECT_EQ(info.structSize, static_cast<int32_t>(0xABABABABu));
        EXPECT_EQ(rasMouseMove(bad, 0, 1, nullptr, nullptr, 1, 1), 0);
        EXPECT_EQ(rasMouseMove2(bad, 0, 1, nullptr, nullptr, 1, 1, &info), 0);
        EXPECT_EQ(info.structSize, 0);
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(rasMouseMove3(bad, 1, 1, 1, 1, &info), 0);
        EXPECT_EQ(info.structSize, 0);
        EXPECT_EQ(rasGetObjTypeAt(bad, 1, 1, &info), 0);
        EXPECT_EQ(rasHaveSelection(bad), 0);
        EXPECT_EQ(rasGetSelectionMode(bad), 0);
        int32_t rect[4];
        EXPECT_EQ(rasGetSelRect(bad, rect), 0);
        uint32_t length = 5;
        EXPECT_EQ(rasGetSelectedText(bad, &length), nullptr);
        EXPECT_EQ(length, 5u);
        EXPECT_EQ(rasHighlightText(bad, 13, 0, nullptr), 0);
        EXPECT_EQ(rasSelectAnnotOrField(bad, a, 0, 0, nullptr, nullptr, nullptr, nullptr), 0);
    }
    // Once its document is gone the cache keeps its state but works on no
    // page.
    rasMouseDown(gone, 0, 0);
    rasMouseUp(gone, 50, 50);
    EXPECT_EQ(rasHaveSelection(gone), -1);
    float pts[4];
    EXPECT_EQ(rasGetSelRectPDF(gone, pts), 0);
    uint32_t length = 5;
    EXPECT_EQ(rasGetSelectedText(gone, &length), nullptr);
    EXPECT_EQ(rasHighlightText(gone, 13, 0, nullptr), 0);
    ZorvaRasObjInfo info;
    EXPECT_EQ(rasGetObjTypeAt(gone, 1, 1, &info), 0);
    rasDeletePageCache(&gone);
}

// Markup annotations over the selection, judged in the saved file by qpdf:
// kinds 13 and 15 give a highlight, 16 an underline, 12 and 14 the other two.
TEST(PageCacheHighlight, KindsGiveTheirSubtypes) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("markup.pdf");
    {
        PdfHandle doc(testsupport::Start::kDocument, path);
        ASSERT_EQ(pdfAppend(doc.h), -1);
        ASSERT_EQ(pdfSetPageWidth(doc.h, 200), -1);
        ASSERT_EQ(pdfSetPageHeight(doc.h, 300), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        void* cache = rasCreatePageCache(doc.h, 0, 0, 0, 0);
        ASSERT_EQ(rasZoom(cache, nullptr, nullptr, 2.0f), -1);
        ASSERT_EQ(rasResize(cache, 400, 600), -1);
        EXPECT_EQ(rasHighlightText(cache, 13, 0xFF, nullptr), 0);  // no selection yet
        rasMouseDown(cache, 300, 500);
        rasMouseUp(cache, 100, 200);
        const uint16_t author[] = {'A', 0x142, 'n', 0};  // 0x142 keeps its low byte 0x42
        for (int32_t kind : {13, 15, 16, 12, 14})
            EXPECT_EQ(rasHighlightText(cache, kind, 0xFF, author), -1) << kind;
        rasDeletePageCache(&cache);
        ASSERT_EQ(pdfCloseFile(doc.h), -1);
    }
    std::string report;
    ASSERT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // Subtype, rectangle and author of each annotation of page 1, read from
    // qpdf's JSON of the file.
    static const char kAnnots[] = R"py(
import json, re, subprocess, sys
raw = subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", sys.argv[1]],
                     capture_output=True, check=True).stdout.decode()
# qpdf passes numbers on as the file writes them; "200." is no JSON number.
doc = json.loads(re.sub(r"(?<=\d)\.(?=\s*[,\]\}])", ".0", raw))
objs = doc["qpdf"][1]
def obj(ref): return objs["obj:" + ref]["value"]
for ref in obj(doc["pages"][0]["object"])["/Annots"]:
    a = obj(ref)
    if a["/Subtype"] == "/Popup": continue
    print(a["/Subtype"], " ".join("%g" % v for v in a["/Rect"]), a.get("/T", ""))
)py";
    const std::vector<std::string> lines = testsupport::SplitLines(testsupport::RunPython(kAnnots, {path}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "/Highlight 50 50 150 200 u:ABn",
                         "/Highlight 50 50 150 200 u:ABn",
                         "/Underline 50 50 150 200 u:ABn",
                         "/Squiggly 50 50 150 200 u:ABn",
                         "/StrikeOut 50 50 150 200 u:ABn",
                     }));
}

}  // namespace
