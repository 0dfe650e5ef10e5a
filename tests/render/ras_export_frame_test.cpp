// The frame every ras export shares: a handle that names no object of the
// export's kind (null, a document, the other render object, a deleted one)
// gives the export's failure value and changes nothing, and a page cache
// whose document is gone fails wherever it needs the document while its
// plain getters still answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;

// The ASSERT macros return from a function and so need one that returns void. A failure here ends
// only this helper, and the calling test goes on with the pages made so far. Each page is closed
// before the next is appended, so none is left open when the caller starts creating render
// objects.
void AddPages(void* pdf, int count) {
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        const std::string content = "0 0 1 rg 10 10 50 50 re f\n";
        // The content is passed as bytes with an explicit length, so the string's terminating zero
        // is not counted.
        ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

// One export called with a handle; its result as a number (a pointer as 1
// or 0, no result as 0) and the value it gives on failure.
struct Call {
    // Shown when a check fails, and also the key by which the second test picks its entries, so
    // renaming an entry here means renaming it in that test's list too.
    const char* name;
    // A double holds every int32_t and every float exactly, so integer, float and pointer-test
    // results can share one signature and still be compared with ==.
    std::function<double(void*)> run;
    double failure;
};

// Builds the table anew on each call, but the arguments behind it are static locals. The lambdas
// can name these without capturing them, and they stay valid after the function has returned, when
// the tests run the calls. Output arguments are shared between entries and never read back: only
// the returned value counts.
std::vector<Call> PageCacheCalls() {
    // Room for the 2 x 2 main tile with a stride of 6, which takes 12 of the 64 bytes.
    static uint8_t pixels[64];
    static int32_t i1, i2, i3, i4;
    static float f1, f2;
    static double d1, d2;
    static ZorvaRasTile tile;
    static ZorvaRasInfo info;
    static ZorvaRasObjInfo obj;
    static ZorvaRasSelPath path;
    static ZorvaRasControl control;
    static uint32_t length;
    // Zero-terminated 16-bit text, used wherever an entry needs a wide string: the search text,
    // the CMap directory and both strings for the annotation.
    static const uint16_t kText[] = {'a', 0};
    return {
        // View model.
        {"rasGetPageScale", [](void* h) { return rasGetPageScale(h); }, 0},
        {"rasZoom", [](void* h) { return rasZoom(h, &i1, &i2, 2); }, 0},
        {"rasGetCurrZoom", [](void* h) { return rasGetCurrZoom(h); }, 0},
        {"rasGetRotate", [](void* h) { return rasGetRotate(h); }, 0},
        {"rasGetPageLayout", [](void* h) { return rasGetPageLayout(h); }, 0},
        {"rasGetDefPageLayout", [](void* h) { return rasGetDefPageLayout(h); }, 0},
        {"rasGetCurrPage", [](void* h) { return rasGetCurrPage(h); }, 0},
        {"rasSetScrollLineDelta", [](void* h) { return rasSetScrollLineDelta(h, 1, 5); }, 0},
        {"rasGetScrollLineDelta", [](void* h) { return rasGetScrollLineDelta(h, 1); }, 0},
        {"rasResize", [](void* h) { return rasResize(h, 100, 100); }, 0},
        {"rasGetBaseControlSize", [](void* h) { return rasGetBaseControlSize(h, &i1); }, 0},
        {"rasInitBaseObjects", [](void* h) { return rasInitBaseObjects(h, 100, 100, 0); }, 0},
        {"rasInitBaseObjectsV3", [](void* h) { return rasInitBaseObjectsV3(h, nullptr, nullptr, 0, 100, 100); },
         0},
        {"rasGetOption", [](void* h) { return rasGetOption(h, 0, &i1); }, 0},
        {"rasSetOption", [](void* h) { return rasSetOption(h, 0, 1); }, 0},
        {"rasInitialize", [](void* h) { return rasInitialize(h); }, 0},
        {"rasIsBusy", [](void* h) { return rasIsBusy(h); }, 0},
        {"rasScroll", [](void* h) { return rasScroll(h, 1, 1, &i1, &i2); }, 0},
        {"rasGetScrollPos", [](void* h) { return rasGetScrollPos(h, 1, 0); }, 0},
        {"rasGetScrollRange", [](void* h) { return rasGetScrollRange(h, 1, &i1, &i2, &i3); }, 0},
        {"rasClientToPage", [](void* h) { return rasClientToPage(h, 1, 1, &i1, &d1, &d2); }, 0},
        {"rasPixToPDF", [](void* h) { return rasPixToPDF(h, 1, 1, &d1, &d2); }, 0},
        {"rasGetPagePos", [](void* h) { return rasGetPagePos(h, 1, &i1, &i2); }, 0},
        {"rasGetPageMatrix", [](void* h) { return rasGetPageMatrix(h, 0, 0, &i1, &i2, &i3, &i4, &d1); }, 0},
        {"rasGetPageAt", [](void* h) { return rasGetPageAt(h, 0, 1, 0, 0); }, 0},
        // Rendered pages, painter and tiles.
        {"rasSetAsyncPaint", [](void* h) { return rasSetAsyncPaint(h, 1); }, 0},
        {"rasInitMainTile", [](void* h) { return rasInitMainTile(h, pixels, 2, 2, 6, ZORVA_RAS_RGB); }, 0},
        {"rasGetPageInfo", [](void* h) { return rasGetPageInfo(h, 1, &tile); }, 0},
        {"rasGetCurrTile", [](void* h) { return rasGetCurrTile(h, &tile); }, 0},
        {"rasGetRasInfo", [](void* h) { return rasGetRasInfo(h, &info); }, 0},
        {"rasRenderTile", [](void* h) { return rasRenderTile(h, 1, 0, 0, 1, 1, &tile); }, 0},
        {"rasSetMinLineWidth", [](void* h) { return rasSetMinLineWidth(h, 1); }, 0},
        // Painting.
        {"rasPaint", [](void* h) { return rasPaint(h, 0, &i1, &i2); }, 0},
        {"rasCopyToClipBoard", [](void* h) { return rasCopyToClipBoard(h, 0); }, 0},
        // Mouse and selection.
        {"rasMouseDown", [](void* h) { return rasMouseDown(h, 1, 1); }, 17},
        {"rasMouseUp", [](void* h) { return rasMouseUp(h, 1, 1); }, 17},
        {"rasMouseDown2", [](void* h) { return rasMouseDown2(h, 1, 1, &obj); }, 17},
        {"rasMouseDown3", [](void* h) { return rasMouseDown3(h, 1, 1, 1, &obj); }, 17},
        {"rasMouseUp2", [](void* h) { return rasMouseUp2(h, 1, 1, &obj); }, 17},
        {"rasMouseUp3", [](void* h) { return rasMouseUp3(h, 1, 1, 1, &obj); }, 17},
        {"rasMouseDblClick", [](void* h) { return rasMouseDblClick(h, 1, 1, &obj); }, 17},
        {"rasMouseDblClickV3", [](void* h) { return rasMouseDblClickV3(h, 1, 1, 1, &obj); }, 17},
        {"rasMouseMove", [](void* h) { return rasMouseMove(h, 0, 1, &i1, &i2, 1, 1); }, 0},
        {"rasMouseMove2", [](void* h) { return rasMouseMove2(h, 0, 1, &i1, &i2, 1, 1, &obj); }, 0},
        {"rasMouseMove3", [](void* h) { return rasMouseMove3(h, 1, 1, 1, 1, &obj); }, 0},
        {"rasKeyStroke", [](void* h) { return rasKeyStroke(h, 1, 65, 4); }, 17},
        {"rasSelectObject", [](void* h) { return rasSelectObject(h, 1, 1, 1, 0, &obj); }, 2},
        {"rasSelectObjectV3", [](void* h) { return rasSelectObjectV3(h, 1, 1, 1, 1, &obj); }, 2},
        {"rasHaveSelection", [](void* h) { return rasHaveSelection(h); }, 0},
        {"rasHaveSelectedText", [](void* h) { return rasHaveSelectedText(h); }, 0},
        {"rasGetSelectionPath", [](void* h) { return rasGetSelectionPath(h, 0, &path); }, 0},
        {"rasHighlightText", [](void* h) { return rasHighlightText(h, 8, 0xFF, kText); }, 0},
        {"rasSelectAnnotOrField",
         [](void* h) { return rasSelectAnnotOrField(h, 1, 0, 0, &f1, &f2, &f1, &i1); }, 0},
        {"rasGetSelectionMode", [](void* h) { return rasGetSelectionMode(h); }, 0},
        {"rasGetSelRect", [](void* h) { return rasGetSelRect(h, &i1); }, 0},
        {"rasGetSelRectPDF", [](void* h) { return rasGetSelRectPDF(h, &f1); }, 0},
        {"rasGetObjTypeAt", [](void* h) { return rasGetObjTypeAt(h, 1, 1, &obj); }, 0},
        {"rasGetObjTypeAtV3", [](void* h) { return rasGetObjTypeAtV3(h, 1, 1, 1, &obj); }, 0},
        {"rasGetSelectedText", [](void* h) { return rasGetSelectedText(h, &length) != nullptr ? 1.0 : 0.0; }, 0},
        // Document operations.
        {"rasAppend", [](void* h) { return rasAppend(h); }, 0},
        {"rasDeletePage", [](void* h) { return rasDeletePage(h, 1); }, 0},
        {"rasExchangePages", [](void* h) { return rasExchangePages(h, 1, 2); }, 0},
        {"rasMovePage", [](void* h) { return rasMovePage(h, 1, 2); }, 0},
        {"rasPrefetchPage", [](void* h) { return rasPrefetchPage(h, 1); }, 0},
        {"rasCreateControl", [](void* h) { return rasCreateControl(h, &control); }, 0},
        {"rasSetOCGState", [](void* h) { return rasSetOCGState(h, 1, 0, 0); }, 0},
        {"rasInitColorManagement", [](void* h) { return rasInitColorManagement(h, nullptr, 0); }, 0},
        {"rasProcessErrors", [](void* h) { return rasProcessErrors(h); }, 0},
        {"rasSetCMapDirA", [](void* h) { return rasSetCMapDirA(h, "/tmp"); }, 0},
        {"rasSetCMapDirW", [](void* h) { return rasSetCMapDirW(h, kText); }, 0},
        {"rasExecBookmark", [](void* h) { return rasExecBookmark(h, 0, &i1, &i2, &f1, &i3); }, 0},
        {"rasExecAction",
         [](void* h) {
             // This export takes the address of a handle, not the handle itself. &h points at the
             // lambda's own parameter, so the null case passes a valid pointer to a null handle,
             // and anything written through it stays out of the caller's loop variable.
             const uint32_t action = 1;
             return rasExecAction(&h, &action);
         },
         0},
        {"rasCreateAnnotFromControl", [](void* h) { return rasCreateAnnotFromControl(h, kText, kText); }, -1},
        // No result: they must only leave everything as it was.
        {"setters", [](void* h) {
             // These exports return nothing to compare, so the entry returns 0.0 itself and its
             // own comparison holds by construction. What tests them is the snapshot taken before
             // and after the loops. Page 2 is chosen to differ from page 3, which the test sets on
             // the live cache, so a call that reached that cache would show.
             rasSetPageScale(h, 1);
             rasSetRotate(h, 90);
             rasSetPageLayout(h, 1);
             rasSetDefPageLayout(h, 1);
             rasSetCurrPage(h, 2);
             rasResizeViewport(h, 50, 50);
             const int32_t rect[4] = {0, 0, 10, 10};
             rasSetClientRect(h, 0, rect);
             rasSetBaseControlSize(h, 5, 5);
             rasChangeBackColor(h, 0xFF);
             rasCalcMaxima(h, 1, 2);
             rasLock(h);
             rasUnLock(h);
             rasLockTileBuffer(h);
             rasUnLockTileBuffer(h);
             rasAbortTile(h);
             rasAbortInvisible(h);
             rasUpdate(h, 2);
             rasSetOnPaintCallback(h, nullptr, nullptr);
             rasSetWindowHandle(h, 1);
             rasSetThreadPriority(h, 0, 1);
             rasChangeCursor(h, 1);
             rasResetMousePos(h);
             rasClearSelection(h);
             rasSetSelectionMode(h, 3);
             rasSelectAll(h, 3);
             rasCloseFile(h);
             return 0.0;
         },
         0},
    };
}

// The counterpart for exports that want a rasterizer. The first two report a result, with 0 for
// failure; the setters entry returns 0.0 itself and relies on the snapshot in the same way as the
// page cache's.
std::vector<Call> RasterizerCalls() {
    static uint8_t pixels[64];
    return {
        {"rasAttachImageBuffer", [](void* h) { return rasAttachImageBuffer(h, 0, pixels, 2, 2, 6); }, 0},
        {"rasResizeBitmap", [](void* h) { return rasResizeBitmap(h, 0, 4, 4); }, 0},
        {"setters", [](void* h) {
             rasAbort(h);
             rasRedraw(h, 0, 0, 0);
             rasSetMinLineWidth2(h, 1);
             rasSetScreenRes(h, 72);
             return 0.0;
         },
         0},
    };
}

// What a live page cache and its document show; a call on another handle
// must not move any of it.
struct Snapshot {
    int32_t pages, currentPage, rotate, scale, selection;
    float zoom;
    // Compares all the fields, so one added later is checked with no change here. The float is
    // compared exactly, which is right because the same stored zoom is read twice.
    bool operator==(const Snapshot&) const = default;
};

// The values are matched to the fields by position: page count, current page, rotate, scale,
// selection, zoom. Five of them are int32_t, so two swapped values would still compile. The first
// comes from the document, the others from the cache.
Snapshot Take(void* pdf, void* cache) {
    return {pdfGetPageCount(pdf), rasGetCurrPage(cache), rasGetRotate(cache),
            rasGetPageScale(cache), rasHaveSelection(cache), rasGetCurrZoom(cache)};
}

TEST(RasExportFrame, WrongHandlesGiveTheFailureValueAndChangeNothing) {
    PdfHandle doc;
    AddPages(doc.h, 3);
    // Declared before the rasterizers that render into it, so it outlives them. A 2 x 2 bitmap at
    // 3 bytes a pixel has a stride of 6 and fills 12 bytes.
    std::vector<uint8_t> bits(64);
    void* ras = rasCreateRasterizer(doc.h, 0, bits.data(), 2, 2, 6, ZORVA_RAS_RGB);
    ASSERT_NE(ras, nullptr);
    void* live = rasCreatePageCacheV3(doc.h, 0, 1.5f);
    ASSERT_NE(live, nullptr);
    rasSetCurrPage(live, 3);
    void* deadCache = rasCreatePageCacheV3(doc.h, 0, 1);
    // Deleting nulls the variable it is given, so the old value is copied first to serve later as
    // the deleted handle. The same is done for the rasterizer below. Creating another object
    // between these deletions and the loops could bring the same value back into use.
    void* deadCacheValue = deadCache;
    rasDeletePageCache(&deadCache);
    void* deadRas = rasCreateRasterizer(doc.h, 0, bits.data(), 2, 2, 6, ZORVA_RAS_RGB);
    void* deadRasValue = deadRas;
    rasDeleteRasterizer(&deadRas);
    // Taken after all the setup, so that only the calls below can make a difference.
    const Snapshot before = Take(doc.h, live);

    // The rasterizer stands for the other render object here, and the live cache is left out
    // because it is the right kind. EXPECT lets the loop go on after a failure, so one run lists
    // every export that misbehaves. The cast on nullptr gives the list a single element type.
    for (const Call& c : PageCacheCalls())
        for (void* h : {static_cast<void*>(nullptr), doc.h, ras, deadCacheValue})
            EXPECT_EQ(c.run(h), c.failure) << c.name << " with handle " << h;
    // The roles are swapped: the live page cache is now the wrong kind of object.
    for (const Call& c : RasterizerCalls())
        for (void* h : {static_cast<void*>(nullptr), doc.h, live, deadRasValue})
            EXPECT_EQ(c.run(h), c.failure) << c.name << " with handle " << h;
    // Creation wants a document, so null, a rasterizer and a page cache are each refused with a
    // null result.
    EXPECT_EQ(rasCreatePageCache(nullptr, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(rasCreatePageCacheV3(ras, 0, 1), nullptr);
    EXPECT_EQ(rasCreateRasterizerEx(live, 0, 2, 2, ZORVA_RAS_RGB), nullptr);
    EXPECT_EQ(Take(doc.h, live), before);

    // Deleting through a variable that holds the other kind of handle nulls
    // the variable and deletes nothing.
    void* wrong = live;
    // wrong is a copy, so live keeps its value and can still be used for the checks below.
    rasDeleteRasterizer(&wrong);
    EXPECT_EQ(wrong, nullptr);
    wrong = ras;
    rasDeletePageCache(&wrong);
    EXPECT_EQ(wrong, nullptr);
    // The failure value of this getter is 0, so 3 shows that the cache was found and that its page
    // was not moved.
    EXPECT_EQ(rasGetCurrPage(live), 3) << "the page cache is still there";
    // Success is -1 and failure 0, so this result needs a live rasterizer.
    EXPECT_EQ(rasAttachImageBuffer(ras, 0, bits.data(), 2, 2, 6), -1) << "the rasterizer is still there";
    rasDeleteRasterizer(&ras);
    rasDeletePageCache(&live);
}

// With its document deleted a page cache answers what it stores, and every
// export that needs the document gives its failure value.
TEST(RasExportFrame, APageCacheWithoutItsDocument) {
    // A plain handle, not a PdfHandle, because the test deletes the document itself while the
    // cache lives on.
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    ASSERT_NE(pdfCreateNewPDFA(pdf, ""), 0);
    AddPages(pdf, 3);
    void* cache = rasCreatePageCacheV3(pdf, 0, 2);
    ASSERT_NE(cache, nullptr);
    // Page 2, rotation 270, selection mode 5 and the zoom of 2 given at creation all differ from
    // the getters' failure value 0, so a getter that merely failed could not pass below. They are
    // set while the document still exists.
    rasSetCurrPage(cache, 2);
    rasSetRotate(cache, 270);
    rasSetSelectionMode(cache, 5);
    ASSERT_EQ(pdfDeletePDF(pdf), -1);

    EXPECT_EQ(rasGetCurrPage(cache), 2);
    EXPECT_EQ(rasGetRotate(cache), 270);
    EXPECT_EQ(rasGetCurrZoom(cache), 2.0f);
    EXPECT_EQ(rasGetSelectionMode(cache), 5);
    // Each name must match an entry of the table letter for letter, since a name that matches
    // nothing is passed over without a failure.
    const std::vector<std::string> needDocument = {
        "rasInitBaseObjects", "rasGetPagePos",    "rasRenderTile",      "rasGetPageInfo",
        "rasPaint",           "rasAppend",        "rasDeletePage",      "rasExchangePages",
        "rasMovePage",        "rasPrefetchPage",  "rasSetCMapDirA",     "rasSetCMapDirW",
        "rasExecBookmark",    "rasHighlightText", "rasGetSelectedText", "rasCreateAnnotFromControl",
        "rasGetObjTypeAt",    "rasGetObjTypeAtV3"};
    for (const Call& c : PageCacheCalls())
        for (const std::string& name : needDocument)
            if (name == c.name) {
                // The expected value comes from the table: -1 for rasCreateAnnotFromControl and 0
                // for the other names listed.
                EXPECT_EQ(c.run(cache), c.failure) << c.name;
            }
    // The cache is deleted after its document, and its variable is nulled just as when the
    // document is still there.
    rasDeletePageCache(&cache);
    EXPECT_EQ(cache, nullptr);
}

}  // namespace
