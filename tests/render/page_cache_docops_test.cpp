// Document operations through a page cache: page-list changes drop the
// rendered pages, navigation moves the view, a selection becomes a Square
// annotation (judged by independent readers of the saved file), layers
// switch per view, prefetch errors are reported once, and the page-handle
// size query turns the page.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/doc.h"
#include "render/cache/page_cache.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "text/doc_fonts.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;
using zorva::ZorvaPageCache;

// PDF fill operators, one per page in turn. The order matters: tests recognise a page by its
// colour after pages have been deleted, swapped or moved.
const char* const kPageColours[] = {"1 0 0 rg", "0 1 0 rg", "0 0 1 rg"};

// Closed 100 x 100 pages filled red, green, blue, red, ...
void AddPages(void* pdf, int n) {
    for (int i = 0; i < n; ++i) {
        // Success is -1 and not 0 in these calls. A failed ASSERT returns from this helper alone,
        // so the calling test would carry on with too few pages.
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfSetPageWidth(pdf, 100), -1);
        ASSERT_EQ(pdfSetPageHeight(pdf, 100), -1);
        // The square covers the whole page, so one pixel from the middle is enough to tell which
        // page was rendered.
        const std::string content = std::string(kPageColours[i % 3]) + " 0 0 100 100 re f\n";
        ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

// A page cache with margin 0 and gap 10 at zoom 1, deleted with the object.
struct Cache {
    explicit Cache(void* pdf) : h(rasCreatePageCache(pdf, 0, 0, 10, 0)) {}
    // Locals are destroyed in reverse order, so a Cache declared after its PdfHandle goes first,
    // while that handle still exists.
    ~Cache() { rasDeletePageCache(&h); }
    // Looks the object up from the handle at each call and dereferences the result, so h must be a
    // live page cache.
    ZorvaPageCache& Obj() const { return *zorva::FindPageCache(h); }
    void* h;
};

// The centre pixel of the newest rendered page.
std::vector<int> NewestCentre(const ZorvaPageCache& c) {
    // New entries go to the front of the list. The list must not be empty here, so callers
    // prefetch a page first.
    const auto& e = c.pages.front();
    // Rows are packed without padding at 3 bytes a pixel: in a 100 x 100 picture the centre is at
    // (50 * 100 + 50) * 3 = 15150.
    const size_t at = (size_t(e.height / 2) * e.width + e.width / 2) * 3;
    return {e.pixels[at], e.pixels[at + 1], e.pixels[at + 2]};
}

// Each change is checked twice: the list of rendered pages must be empty right after it, and a
// page fetched anew must show the colour that the new order puts there.
TEST(PageCacheDocOps, PageListChangesDropRenderedPages) {
    PdfHandle doc;
    AddPages(doc.h, 3);
    Cache cache(doc.h);
    // Asks for the page count on each pass, so it follows the deletions and appends made in
    // between. Its ASSERT leaves only the lambda, hence the separate size check after the first
    // call.
    const auto prefetchAll = [&] {
        for (int p = 1; p <= pdfGetPageCount(doc.h); ++p) ASSERT_EQ(rasPrefetchPage(cache.h, p), -1) << p;
    };
    prefetchAll();
    ASSERT_EQ(cache.Obj().pages.size(), 3u);

    // Refused changes keep what was rendered.
    EXPECT_EQ(rasDeletePage(cache.h, 4), 0);
    // Page numbers run from 1 to the page count. One bad number is enough for a refusal, even when
    // the other page exists.
    EXPECT_EQ(rasExchangePages(cache.h, 1, 9), 0);
    EXPECT_EQ(rasMovePage(cache.h, 0, 1), 0);
    EXPECT_EQ(cache.Obj().pages.size(), 3u);
    EXPECT_EQ(pdfGetPageCount(doc.h), 3);

    // Page 2 of three deleted: page 2 is now the blue former page 3.
    const int32_t generation = cache.Obj().generation;
    ASSERT_EQ(rasDeletePage(cache.h, 2), -1);
    EXPECT_TRUE(cache.Obj().pages.empty());
    EXPECT_GT(cache.Obj().generation, generation);
    EXPECT_EQ(pdfGetPageCount(doc.h), 2);
    // The list was just emptied, so the page fetched here is the one that NewestCentre reads.
    ASSERT_EQ(rasPrefetchPage(cache.h, 2), -1);
    EXPECT_EQ(NewestCentre(cache.Obj()), (std::vector<int>{0, 0, 255}));

    // The rows build on each other. The document starts as red, blue; the exchange gives blue,
    // red; moving page 2 to 1 gives red, blue again; the append adds a third page and leaves page
    // 1 red. Reordering the rows would change the expected colours.
    const struct {
        const char* name;
        int32_t result;
        int32_t pages;
        std::vector<int> page1;
        // A plain function pointer, which works because the lambdas in the table capture nothing.
        int32_t (*op)(void*);
    } changes[] = {
        {"exchange", -1, 2, {0, 0, 255}, [](void* c) { return rasExchangePages(c, 1, 2); }},
        {"move back", -1, 2, {255, 0, 0}, [](void* c) { return rasMovePage(c, 2, 1); }},
        {"append", -1, 3, {255, 0, 0}, [](void* c) { return rasAppend(c); }},
    };
    for (const auto& c : changes) {
        // Fills the cache again before each change; with nothing rendered, the check for an empty
        // list would pass without proving anything.
        prefetchAll();
        ASSERT_FALSE(cache.Obj().pages.empty());
        EXPECT_EQ(c.op(cache.h), c.result) << c.name;
        EXPECT_TRUE(cache.Obj().pages.empty()) << c.name;
        EXPECT_EQ(pdfGetPageCount(doc.h), c.pages) << c.name;
        ASSERT_EQ(rasPrefetchPage(cache.h, 1), -1);
        EXPECT_EQ(NewestCentre(cache.Obj()), c.page1) << c.name;
    }
}

// A red square in a layer: the view's hidden groups decide whether tiles
// show it; the list holds each group once and every change drops the
// rendered pages.
TEST(PageCacheDocOps, LayerStatesOfTheView) {
    PdfHandle doc;
    const int32_t layer = pdfCreateOCGA(doc.h, "Square", nullptr, 1);
    ASSERT_GT(layer, 0);
    ASSERT_EQ(pdfAppend(doc.h), -1);
    ASSERT_EQ(pdfSetPageWidth(doc.h, 100), -1);
    ASSERT_EQ(pdfSetPageHeight(doc.h, 100), -1);
    // Only what is drawn between pdfBeginLayer and pdfEndLayer belongs to the group, so hiding it
    // leaves a white page.
    ASSERT_EQ(pdfBeginLayer(doc.h, layer), -1);
    // Red is the low byte of a colour value, so 0x0000FF is pure red.
    ASSERT_EQ(pdfSetFillColor(doc.h, 0x0000FF), -1);
    ASSERT_EQ(pdfRectangle(doc.h, ZORVA_FILL, 0, 0, 100, 100), -1);
    ASSERT_EQ(pdfEndLayer(doc.h), -1);
    ASSERT_EQ(pdfEndPage(doc.h), -1);

    Cache cache(doc.h);
    std::vector<uint8_t> buf(100 * 100 * 3);
    // The tiles are drawn into buf; 300 is the length of a row in bytes, 100 pixels of 3 bytes.
    ASSERT_EQ(rasInitMainTile(cache.h, buf.data(), 100, 100, 300, ZORVA_RAS_RGB), -1);
    // Renders the page anew into buf on each call, so the pixel returned reflects the layer states
    // at that moment.
    const auto centre = [&] {
        ZorvaRasTile tile{};
        tile.scale = 1;
        tile.tileWidth = tile.tileHeight = 100;
        EXPECT_EQ(rasRenderTile(cache.h, 1, 0, 0, 0, 0, &tile), -1);
        const size_t at = (50 * 100 + 50) * 3;
        return std::vector<int>{buf[at], buf[at + 1], buf[at + 2]};
    };
    const std::vector<int> red{255, 0, 0}, white{255, 255, 255};
    // An id different from the layer's. Showing it succeeds and leaves the hidden list as it was,
    // yet the rendered pages are still dropped.
    const uint32_t other = uint32_t(layer) + 7;
    const struct {
        uint32_t group;
        int32_t visible;
        std::vector<uint32_t> hidden;
        std::vector<int> shown;
    } steps[] = {
        {uint32_t(layer), 0, {uint32_t(layer)}, white},
        {uint32_t(layer), 0, {uint32_t(layer)}, white},  // hidden twice: one entry
        {other, 1, {uint32_t(layer)}, white},            // showing a group not hidden
        {uint32_t(layer), 1, {}, red},
    };
    // The starting point: with no group hidden the square shows, so a white pixel later comes from
    // the layer state.
    EXPECT_EQ(centre(), red);
    // The steps share one cache, so each starts from the hidden list the previous one left.
    for (const auto& s : steps) {
        ASSERT_EQ(rasPrefetchPage(cache.h, 1), -1);
        ASSERT_FALSE(cache.Obj().pages.empty());
        EXPECT_EQ(rasSetOCGState(cache.h, s.group, s.visible, 0), -1);
        EXPECT_TRUE(cache.Obj().pages.empty()) << s.group << " " << s.visible;
        EXPECT_EQ(cache.Obj().hiddenOcgs, s.hidden);
        EXPECT_EQ(centre(), s.shown);
    }
}

// Pages 100 points high with gap 10 start at 10, 120 and 230; a jump puts
// a page's top edge less the gap at the top of the view.
TEST(PageCacheDocOps, NavigationMovesTheView) {
    PdfHandle doc;
    AddPages(doc.h, 3);
    Cache cache(doc.h);
    const struct {
        int32_t dest;
        int32_t page, scrollY;
    } marks[] = {{2, 2, 110}, {1, 1, 0}, {3, 3, 220}, {5, 3, 220} /* past the last page */, {1, 1, 0}};
    for (const auto& m : marks) {
        const int32_t bm = pdfAddBookmarkA(doc.h, "to", -1, m.dest, 0);
        ASSERT_GT(bm, 0);
        // The start values differ from the expected results, so a call that left an output
        // unwritten would be noticed.
        int32_t x = 5, y = -1, scale = -1;
        float zoom = 0;
        ASSERT_EQ(rasExecBookmark(cache.h, bm, &x, &y, &zoom, &scale), 9) << m.dest;
        EXPECT_EQ(rasGetCurrPage(cache.h), m.page);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, m.scrollY);
        EXPECT_EQ(rasGetScrollPos(cache.h, 1, 0), m.scrollY);
        EXPECT_EQ(zoom, 1.0f);
        EXPECT_EQ(scale, 0);
        // Outputs are optional.
        EXPECT_EQ(rasExecBookmark(cache.h, bm, nullptr, nullptr, nullptr, nullptr), 9);
    }
    EXPECT_EQ(rasExecBookmark(cache.h, 999, nullptr, nullptr, nullptr, nullptr), 0);

    // A bookmark whose target is page 0, so it leads nowhere. The last jump above went to page 1,
    // and the refusal must leave the view there.
    const int32_t noPage = pdfAddBookmarkA(doc.h, "none", -1, 0, 0);
    ASSERT_GT(noPage, 0);
    EXPECT_EQ(rasExecBookmark(cache.h, noPage, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(rasGetCurrPage(cache.h), 1) << "the view stays";

    const uint32_t action = uint32_t(pdfCreateGoToAction(doc.h, 0, 2, 0, 0, 0, 0));
    ASSERT_GT(action, 0u);
    // Sets a known page, so the check after the four refused calls shows that none of them moved
    // the view.
    rasSetCurrPage(cache.h, 1);
    // rasExecAction takes the address of a handle. Null is refused at either level: a null
    // address, or an address that holds a null handle.
    void* handle = cache.h;
    const uint32_t none = 0;
    void* noCache = nullptr;
    EXPECT_EQ(rasExecAction(nullptr, &action), 0);
    EXPECT_EQ(rasExecAction(&handle, nullptr), 0);
    EXPECT_EQ(rasExecAction(&noCache, &action), 0);
    EXPECT_EQ(rasExecAction(&handle, &none), 0);
    EXPECT_EQ(rasGetCurrPage(cache.h), 1);
    EXPECT_EQ(rasExecAction(&handle, &action), 9);
    EXPECT_EQ(rasGetCurrPage(cache.h), 2);
    EXPECT_EQ(rasGetScrollPos(cache.h, 1, 0), 110);
}

// Control pixels (20, 30) to (60, 50) on page 1, whose top lies at y 10,
// are points x 20..60 and y 60..80 of the 100-point page; so are (20, 140)
// to (60, 160) on page 2, whose top lies at 120.
TEST(PageCacheDocOps, SelectionBecomesASquareAnnotation) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("annot.pdf");
    // The document is written to a file, because the annotations are judged from the saved result
    // and not from memory.
    PdfHandle doc(Start::kDocument, path);
    AddPages(doc.h, 2);
    Cache cache(doc.h);
    ASSERT_EQ(rasResize(cache.h, 100, 300), -1);
    ZorvaRasControl control{};
    control.lineWidth = 2;
    control.fillColor = 0x0000FF;
    control.strokeColor = 0xFF0000;
    const std::u16string author = u"Ann\u0142";  // low byte 0x42: "AnnB"
    const auto* a = reinterpret_cast<const uint16_t*>(author.c_str());

    // Here -1 means that no annotation was made, unlike the other calls, where it means success. A
    // created annotation gives a positive handle.
    EXPECT_EQ(rasCreateAnnotFromControl(cache.h, a, nullptr), -1) << "no control";
    ASSERT_EQ(rasCreateControl(cache.h, &control), -1);
    EXPECT_EQ(rasCreateAnnotFromControl(cache.h, a, nullptr), -1) << "no selection";
    cache.Obj().SelectRect(20, 30, 20, 50);
    EXPECT_EQ(rasCreateAnnotFromControl(cache.h, a, nullptr), -1) << "zero width";
    cache.Obj().SelectRect(20, 30, 60, 30);
    EXPECT_EQ(rasCreateAnnotFromControl(cache.h, a, nullptr), -1) << "zero height";
    // The corners are given from lower right to upper left. The rectangle is put in order: y 30
    // and 50 lie 20 and 40 below the page top, which gives points 100 - 20 = 80 and 100 - 40 = 60.
    cache.Obj().SelectRect(60, 50, 20, 30);
    const int32_t annot =
        rasCreateAnnotFromControl(cache.h, a, reinterpret_cast<const uint16_t*>(u"note"));
    ASSERT_GT(annot, 0);
    // Page points whatever coordinates the document's drawing uses.
    ASSERT_EQ(pdfSetPageCoords(doc.h, 1), -1);
    rasSetCurrPage(cache.h, 2);
    // The same place on page 2: 140 - 120 = 20 and 160 - 120 = 40 below its top, so again points
    // 80 and 60, although the coordinate mode was changed just before.
    cache.Obj().SelectRect(20, 140, 60, 160);
    ASSERT_GT(rasCreateAnnotFromControl(cache.h, a, reinterpret_cast<const uint16_t*>(u"note")), annot);
    // Two, because the four refused calls above added nothing.
    EXPECT_EQ(pdfGetAnnotCount(doc.h), 2);
    // The file must be closed before the outside readers open it.
    ASSERT_EQ(pdfCloseFile(doc.h), -1) << pdfGetErrorMessage(doc.h);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // Prints one line per annotation: page number, subtype, rectangle, author, text, fill colour,
    // border colour, border width and whether it has an appearance. Popups are passed over so that
    // only the squares are compared.
    const std::string facts = testsupport::RunPython(R"py(
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    for n, page in enumerate(pdf.pages, 1):
        for a in page.obj.get('/Annots', []):
            if a.get('/Subtype') == '/Popup': continue
            print(n, a.Subtype, [round(float(v), 3) for v in a.Rect], str(a.T), str(a.Contents),
                  [float(v) for v in a.IC], [float(v) for v in a.C], float(a.BS.W), '/AP' in a)
)py",
                                                     {path});
    // Fill 0x0000FF becomes [1, 0, 0] and stroke 0xFF0000 becomes [0, 0, 1]. Both squares give the
    // same line apart from the page number.
    const std::string square = " /Square [20.0, 60.0, 60.0, 80.0] AnnB note [1.0, 0.0, 0.0] [0.0, 0.0, 1.0] 2.0 True\n";
    EXPECT_EQ(facts, "1" + square + "2" + square);
}

// A failed prefetch leaves an error behind; the first rasProcessErrors returns 0 for it and clears
// it, so the second returns -1. A good prefetch gives -1 both times.
TEST(PageCacheDocOps, PrefetchErrorsAreReportedOnce) {
    PdfHandle doc;
    AddPages(doc.h, 2);
    Cache cache(doc.h);
    // Pages 0, 3 and -1 lie outside the two-page document; page 2 is the last valid one.
    const struct {
        int32_t page, prefetch, firstErrors, secondErrors;
    } cases[] = {{0, 0, 0, -1}, {3, 0, 0, -1}, {-1, 0, 0, -1}, {2, -1, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(rasPrefetchPage(cache.h, c.page), c.prefetch) << c.page;
        EXPECT_EQ(rasProcessErrors(cache.h), c.firstErrors) << c.page;
        EXPECT_EQ(rasProcessErrors(cache.h), c.secondErrors) << c.page;
    }
    // With the painter running a page missing from the cache is queued.
    ASSERT_EQ(rasSetAsyncPaint(cache.h, 1), -1);
    // Only page 2 was rendered above, so page 1 is missing here. Being queued counts as success
    // and leaves no error.
    EXPECT_EQ(rasPrefetchPage(cache.h, 1), -1);
    EXPECT_EQ(rasProcessErrors(cache.h), -1);
    EXPECT_EQ(rasSetAsyncPaint(cache.h, 0), -1);
}

// A quarter turn in either direction swaps width and height, while 540 degrees, a full turn and a
// half, keeps them. The flags can swap the sides of an unrotated page too.
TEST(PageCacheDocOps, TurnedPageSize) {
    PdfHandle doc(Start::kPage);
    ASSERT_EQ(pdfSetPageWidth(doc.h, 612), -1);
    ASSERT_EQ(pdfSetPageHeight(doc.h, 792), -1);
    void* page = pdfGetPageObject(doc.h, 1);
    ASSERT_NE(page, nullptr);
    // 0x400 and 0x600 swap the sides but 0x700 does not, so testing the 0x400 bit alone cannot
    // give the answer.
    const struct {
        uint32_t flags;
        int32_t rotate;
        float w, h;
    } cases[] = {
        {0, 0, 612, 792},     {0, 90, 792, 612},     {0x100, 90, 612, 792}, {0x200, 90, 792, 612},
        {0x400, 0, 792, 612}, {0x600, 0, 792, 612},  {0, -90, 792, 612},    {0, 540, 612, 792},
        {0x700, 0, 612, 792}, {0x80, 0, 612, 792},
    };
    for (const auto& c : cases) {
        float w = -1, h = -1;
        EXPECT_EQ(rasGetWidthHeight(page, c.flags, &w, &h, c.rotate), -1);
        EXPECT_EQ(w, c.w) << c.flags << " " << c.rotate;
        EXPECT_EQ(h, c.h) << c.flags << " " << c.rotate;
    }
    float w = -1, h = -1;
    // A document handle is not a page handle: the call is refused, and both outputs, still -1
    // before, are set to 0.
    EXPECT_EQ(rasGetWidthHeight(doc.h, 0, &w, &h, 0), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(rasGetWidthHeight(page, 0, nullptr, &h, 0), 0);
}

TEST(PageCacheDocOps, CMapFolderAndColourProfiles) {
    PdfHandle doc;
    AddPages(doc.h, 1);
    Cache cache(doc.h);
    // A reference to the string kept by the document, not by the cache, so each later check sees
    // the value the last call left.
    const std::string& cmapDir = testsupport::DocOf(doc.h).Part<zorva::DocFonts>().cmapDir;
    // The wide path is cut to the low byte of each unit: 0x0141 becomes 0x41, the letter A, and
    // 0x20AC becomes 0xAC. Success is 1 for these two calls.
    EXPECT_EQ(rasSetCMapDirW(cache.h, reinterpret_cast<const uint16_t*>(u"/cm\u0141\u20AC")), 1);
    EXPECT_EQ(cmapDir, "/cmA\xAC");
    EXPECT_EQ(rasSetCMapDirA(cache.h, "/no/such/folder"), 1) << "not scanned here";
    EXPECT_EQ(cmapDir, "/no/such/folder");
    // A null path is refused and the folder set before it stays.
    EXPECT_EQ(rasSetCMapDirA(cache.h, nullptr), 0);
    EXPECT_EQ(rasSetCMapDirW(cache.h, nullptr), 0);
    EXPECT_EQ(cmapDir, "/no/such/folder");

    testsupport::TempDir dir;
    const std::string empty = dir.Path("empty.icc"), junk = dir.Path("junk.icc"), folder = dir.Path("");
    testsupport::WriteFile(empty, "");
    // Neither empty nor missing, but 200 equal letters are no ICC profile, so the content itself
    // must be checked.
    testsupport::WriteFile(junk, std::string(200, 'x'));
    // A system file; the rows that expect success with it need it installed.
    const std::string srgb = "/usr/share/color/icc/sRGB.icc";
    const std::u16string missingW = u"/no/such.icc";
    const auto* missing = reinterpret_cast<const uint16_t*>(missingW.c_str());
    const uint16_t emptyW[] = {0};
    // A W path that is not empty is used even if its file is missing, with no falling back to a
    // good A path. Empty paths count as no profile given and succeed.
    const struct {
        const char* name;
        const char* pathA;
        const uint16_t* pathW;
        int32_t result;
    } cases[] = {
        {"a profile", srgb.c_str(), nullptr, -1},
        {"empty paths", "", emptyW, -1},
        {"an empty W path gives way", srgb.c_str(), emptyW, -1},
        {"the W path wins", srgb.c_str(), missing, 0},
        {"a missing file", "/no/such.icc", nullptr, 0},
        {"a folder", folder.c_str(), nullptr, 0},
        {"an empty file", empty.c_str(), nullptr, 0},
        {"no profile", junk.c_str(), nullptr, 0},
    };
    for (const auto& c : cases) {
        ZorvaRasColorProfiles profiles{};
        profiles.slots[3].pathA = c.pathA;
        profiles.slots[3].pathW = c.pathW;
        // Cleared before each call, because the cache is shared and a success in an earlier row
        // would otherwise hide a failure.
        cache.Obj().colorManaged = false;
        EXPECT_EQ(rasInitColorManagement(cache.h, &profiles, 6), c.result) << c.name;
        EXPECT_EQ(cache.Obj().colorManaged, c.result == -1) << c.name;
    }
    cache.Obj().colorManaged = false;
    // Colour management can be switched on without a profile table; the flags are stored as given.
    EXPECT_EQ(rasInitColorManagement(cache.h, nullptr, 9), -1);
    EXPECT_TRUE(cache.Obj().colorManaged);
    EXPECT_EQ(cache.Obj().colorFlags, 9);
}

TEST(PageCacheDocOps, ControlAndClosingTheView) {
    PdfHandle doc;
    AddPages(doc.h, 3);
    Cache cache(doc.h);
    ASSERT_EQ(rasResize(cache.h, 300, 200), -1);
    ZorvaPageCache& c = cache.Obj();
    // A null control is accepted: no control is set, but the base size, still unset, is taken from
    // the 300 x 200 view.
    ASSERT_EQ(rasCreateControl(cache.h, nullptr), -1);
    EXPECT_FALSE(c.hasControl);
    EXPECT_EQ(c.baseCtrlW, 300);
    EXPECT_EQ(c.baseCtrlH, 200);
    // Sets the width but leaves the height 0, so the next rasCreateControl must keep 7 and fill in
    // 200.
    rasSetBaseControlSize(cache.h, 7, 0);
    ZorvaRasControl control{};
    control.lineWidth = 3;
    ASSERT_EQ(rasCreateControl(cache.h, &control), -1);
    EXPECT_TRUE(c.hasControl);
    EXPECT_EQ(std::memcmp(c.control.data(), &control, 80), 0);
    EXPECT_EQ(c.baseCtrlW, 7) << "only a size of 0 is replaced";
    EXPECT_EQ(c.baseCtrlH, 200);

    // From here to the prefetch the view is moved off its start state, so that the values after
    // rasCloseFile show a real reset.
    rasSetCurrPage(cache.h, 3);
    int32_t x = 0, y = 50;
    ASSERT_EQ(rasScroll(cache.h, 1, 5, &x, &y), 1);
    c.SelectRect(1, 1, 40, 40);
    c.selectedText = u"text";
    ASSERT_EQ(rasPrefetchPage(cache.h, 1), -1);
    // Resets the page, both scroll positions, the selection and its text. The cache object itself
    // lives on, so the reference c stays valid.
    rasCloseFile(cache.h);
    EXPECT_EQ(rasGetCurrPage(cache.h), 1);
    EXPECT_EQ(rasGetScrollPos(cache.h, 1, 0), 0);
    EXPECT_EQ(rasGetScrollPos(cache.h, 0, 0), 0);
    EXPECT_FALSE(c.hasSelection);
    EXPECT_TRUE(c.selectedText.empty());
    EXPECT_EQ(c.pages.size(), 1u) << "rendered pages stay";
    EXPECT_EQ(pdfGetPageCount(doc.h), 3) << "the document stays";
}

// Without a page cache, or once its document is gone, every export gives
// its failure value and changes nothing.
TEST(PageCacheDocOps, RefusedHandles) {
    // A bare handle instead of PdfHandle, because the document is deleted in the middle of the
    // test.
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    AddPages(pdf, 2);
    void* gone = rasCreatePageCache(pdf, 0, 0, 0, 0);
    ASSERT_NE(gone, nullptr);
    // With a control and a selection in place, the refused annotation below can only come from the
    // missing document, since lacking either would also give -1.
    zorva::FindPageCache(gone)->hasControl = true;
    zorva::FindPageCache(gone)->SelectRect(0, 0, 50, 50);
    PdfHandle other;
    AddPages(other.h, 1);
    // A valid handle of another kind: a page of a living document, which must not be taken for a
    // page cache.
    void* wrongKind = pdfGetPageObject(other.h, 1);
    const uint16_t path[] = {'/', 'x', 0};
    const uint32_t action = 1;
    // The order counts: gone comes last, and its document is deleted only when its turn comes. The
    // cast gives all three entries the type void*, without which the list would not compile.
    for (void* h : {static_cast<void*>(nullptr), wrongKind, gone}) {
        if (h == gone) pdfDeletePDF(pdf);
        int32_t y = 77;
        EXPECT_EQ(rasAppend(h), 0);
        EXPECT_EQ(rasDeletePage(h, 1), 0);
        EXPECT_EQ(rasExchangePages(h, 1, 2), 0);
        EXPECT_EQ(rasMovePage(h, 1, 2), 0);
        EXPECT_EQ(rasExecBookmark(h, 0, nullptr, &y, nullptr, nullptr), 0);
        EXPECT_EQ(y, 77);
        EXPECT_EQ(rasExecAction(&h, &action), 0);
        EXPECT_EQ(rasCreateAnnotFromControl(h, nullptr, nullptr), -1);
        EXPECT_EQ(rasSetOCGState(h, 1, 0, 0), 0);
        EXPECT_EQ(rasPrefetchPage(h, 1), 0);
        EXPECT_EQ(rasSetCMapDirA(h, "/x"), 0);
        EXPECT_EQ(rasSetCMapDirW(h, path), 0);
        rasCloseFile(h);
        // These three calls are left out for gone, as they work on the view, which outlives the
        // document.
        if (h != gone) {
            EXPECT_EQ(rasCreateControl(h, nullptr), 0);
            EXPECT_EQ(rasProcessErrors(h), 0);
            EXPECT_EQ(rasInitColorManagement(h, nullptr, 0), 0);
        }
    }
    // The view's own state needs no document.
    EXPECT_EQ(rasProcessErrors(gone), -1) << "the refused prefetch set no error";
    // The refused rasSetOCGState above must not have added group 1 to the hidden list.
    EXPECT_TRUE(zorva::FindPageCache(gone)->hiddenOcgs.empty());
    EXPECT_EQ(pdfGetPageCount(other.h), 1);
    // The cache outlives its document and has no Cache object to delete it, so it is deleted by
    // hand.
    rasDeletePageCache(&gone);
}

}  // namespace
