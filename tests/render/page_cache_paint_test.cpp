// Painting the page cache's view through a recorder in place of the
// platform's hooks: scroll clamping, pages drawn and skipped, the current
// page, background painting's placeholders and queue, rotated bitmaps,
// window contexts, the paint callback, thread priority and the clipboard.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "content/viewer_canvas.h"
#include "render/cache/page_cache.h"
#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using namespace zorva;

// Appends n closed pages of w x h points: white, with a red square of 20
// points in the top-left corner.
void AddPages(void* pdf, int n, double w, double h) {
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfSetPageWidth(pdf, w), -1);
        ASSERT_EQ(pdfSetPageHeight(pdf, h), -1);
        const std::string content = "1 0 0 rg 0 " + std::to_string(h - 20) + " 20 20 re f\n";
        ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

// What the hooks were asked to do, in order.
struct Log {
    std::mutex m;
    std::vector<std::string> calls;
    std::vector<uint8_t> lastBlit;  // pixels of the last unscaled bitmap
    int64_t windowDC = 0;           // what GetWindowDC answers
    bool clipboardOk = true;
    bool clientSizeOk = false;
    void Add(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        calls.push_back(s);
    }
};

Log& L() {
    static Log log;
    return log;
}

std::string Rect(const char* what, int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    return std::string(what) + " " + std::to_string(dc) + " " + std::to_string(x) + "," + std::to_string(y) +
           " " + std::to_string(w) + "x" + std::to_string(h);
}

ViewerHooks RecorderTable() {
    ViewerHooks t = InertViewerHooks();
    t.FillBG = [](int64_t dc, int32_t w, int32_t h, uint32_t colour) {
        L().Add(Rect("bg", dc, 0, 0, w, h) + " " + std::to_string(colour));
    };
    t.PageShadow = [](int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h) {
        L().Add(Rect("shadow", dc, x, y, w, h));
    };
    t.PageBorder = [](int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h) {
        L().Add(Rect("border", dc, x, y, w, h));
    };
    t.BlitRGB = [](int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) {
        L().Add(Rect("blit", dc, x, y, w, h));
        L().lastBlit.assign(rgb, rgb + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    };
    t.StretchRGB = [](int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sw, int32_t sh,
                      const uint8_t*) {
        L().Add(Rect("stretch", dc, x, y, w, h) + " from " + std::to_string(sw) + "x" + std::to_string(sh));
    };
    t.FillRectC = [](int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
        L().Add(Rect("fill", dc, x, y, w, h) + " " + std::to_string(colour));
    };
    t.GetWindowDC = [](int64_t window) {
        L().Add("getdc " + std::to_string(window));
        return L().windowDC;
    };
    t.ReleaseWindowDC = [](int64_t window, int64_t dc) {
        L().Add("releasedc " + std::to_string(window) + " " + std::to_string(dc));
    };
    t.SetClipboardText = [](int64_t window, const std::u16string& text) {
        L().Add("clipboard " + std::to_string(window) + " " + std::string(text.begin(), text.end()));
        return L().clipboardOk;
    };
    t.SetCurrentThreadPriority = [](int32_t priority) {
        L().Add("priority " + std::to_string(priority));
        return true;
    };
    t.SetStdCursor = [](int32_t code) {
        L().Add("cursor " + std::to_string(code));
        return true;
    };
    t.WindowClientSize = [](int64_t, int32_t& w, int32_t& h) {
        w = L().clientSizeOk ? 640 : 0;
        h = L().clientSizeOk ? 480 : 0;
        return L().clientSizeOk;
    };
    t.PaintToWindow = [](int64_t window, int32_t w, int32_t h, const uint8_t*) {
        L().Add("window " + std::to_string(window) + " " + std::to_string(w) + "x" + std::to_string(h));
        return true;
    };
    return t;
}

// Pages of 100 x 200 points at zoom 1 with margin 10 and gap 5: page p's
// top lies at 5 + 205 (p - 1) in the content, 620 for three pages, and it
// is centred in a control wider than 120.
class PageCachePaint : public ::testing::Test {
protected:
    void SetUp() override {
        L().calls.clear();
        L().windowDC = 0;
        L().clipboardOk = true;
        L().clientSizeOk = false;
        table_ = RecorderTable();
        previous_ = SetViewerHooks(&table_);
    }
    void TearDown() override {
        rasDeletePageCache(&cache);
        SetViewerHooks(previous_);
    }
    void Open(int pages, int32_t w, int32_t h) {
        AddPages(doc.h, pages, 100, 200);
        cache = rasCreatePageCache(doc.h, 0, 10, 5, 0x123456);
        ASSERT_NE(cache, nullptr);
        ASSERT_EQ(rasZoom(cache, nullptr, nullptr, 1.0f), -1);
        ASSERT_EQ(rasResize(cache, w, h), -1);
    }
    ZorvaPageCache& C() { return *FindPageCache(cache); }

    PdfHandle doc;
    void* cache = nullptr;
    ViewerHooks table_{};
    const ViewerHooks* previous_ = nullptr;
};

using Calls = std::vector<std::string>;

// Content 620 x 120 in a 300 x 250 control: the scroll range is 0..370
// down and none across; the clamped values go back to the host.
TEST_F(PageCachePaint, ScrollIsClampedAndWrittenBack) {
    Open(3, 300, 250);
    const struct {
        int32_t x, y, wantX, wantY;
    } cases[] = {{50, 1000, 0, 370}, {-5, -20, 0, 0}, {0, 200, 0, 200}, {0, 370, 0, 370}};
    for (const auto& c : cases) {
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(rasPaint(cache, 7, &x, &y), 3);
        EXPECT_EQ(x, c.wantX) << c.y;
        EXPECT_EQ(y, c.wantY) << c.y;
        EXPECT_EQ(rasGetScrollPos(cache, 1, 0), c.wantY);
        EXPECT_EQ(rasGetScrollPos(cache, 0, 0), c.wantX);
    }
    // Without outputs the stored position is the start.
    EXPECT_EQ(rasPaint(cache, 7, nullptr, nullptr), 3);
    EXPECT_EQ(rasGetScrollPos(cache, 1, 0), 370);
}

// At 370: page 1 (5..205) lies above the control and is skipped; pages 2
// and 3 are drawn at tops -160 and 45, left (300 - 100) / 2. The current
// page is the last drawn one whose top is within the upper third (83).
TEST_F(PageCachePaint, SkipsPagesAboveAndTracksTheCurrentPage) {
    Open(3, 300, 250);
    int32_t x = 0, y = 370;
    ASSERT_EQ(rasPaint(cache, 7, &x, &y), 3);
    const Calls want = {
        "bg 7 0,0 300x250 1193046",  "shadow 7 100,-160 100x200", "blit 7 100,-160 100x200",
        "border 7 100,-160 100x200", "shadow 7 100,45 100x200",   "blit 7 100,45 100x200",
        "border 7 100,45 100x200",
    };
    EXPECT_EQ(L().calls, want);
    EXPECT_EQ(rasGetCurrPage(cache), 3);
}

// All three pages fit a control 700 high: each is painted, the loop ends
// with the last page, and the current page is 2 (top 210 <= 233; page 3's
// top 415 is below the upper third).
TEST_F(PageCachePaint, EveryPagePaintedWhenAllFit) {
    Open(3, 300, 700);
    int32_t y = 40;
    ASSERT_EQ(rasPaint(cache, 9, nullptr, &y), 3);
    EXPECT_EQ(y, 0);
    const Calls want = {
        "bg 9 0,0 300x700 1193046", "shadow 9 100,5 100x200",   "blit 9 100,5 100x200",
        "border 9 100,5 100x200",   "shadow 9 100,210 100x200", "blit 9 100,210 100x200",
        "border 9 100,210 100x200", "shadow 9 100,415 100x200", "blit 9 100,415 100x200",
        "border 9 100,415 100x200",
    };
    EXPECT_EQ(L().calls, want);
    EXPECT_EQ(rasGetCurrPage(cache), 2);
}

// Without a device context the window's is used, and released again; with
// neither the call fails before it touches the view.
TEST_F(PageCachePaint, DeviceContextFromTheWindow) {
    Open(1, 300, 250);
    ASSERT_EQ(rasPaint(cache, 7, nullptr, nullptr), 3);
    rasSetCurrPage(cache, 1);
    L().calls.clear();

    int32_t y = 99;
    EXPECT_EQ(rasPaint(cache, 0, nullptr, &y), 0);
    EXPECT_EQ(y, 99);
    EXPECT_TRUE(L().calls.empty());

    rasSetWindowHandle(cache, 55);
    EXPECT_EQ(rasPaint(cache, 0, nullptr, nullptr), 0);
    EXPECT_EQ(L().calls, Calls{"getdc 55"});

    L().calls.clear();
    L().windowDC = 31;
    EXPECT_EQ(rasPaint(cache, 0, nullptr, nullptr), 3);
    ASSERT_FALSE(L().calls.empty());
    EXPECT_EQ(L().calls.front(), "getdc 55");
    EXPECT_EQ(L().calls[1], "bg 31 0,0 300x250 1193046");
    EXPECT_EQ(L().calls.back(), "releasedc 55 31");
}

// Background painting with nothing rendered: each visible page is a white
// rectangle inside its shadow and border, and the jobs are the visible
// pages top to bottom, then the page below, then the page above. The
// painter waits for the paint's cache mutex, then renders its one queue in
// order, each page going to the front of the cache.
TEST_F(PageCachePaint, BackgroundPaintingQueuesVisiblePagesThenNeighbours) {
    Open(5, 300, 250);
    struct Rendered {
        std::mutex m;
        std::condition_variable cv;
        int count = 0;
    } rendered;
    rasSetOnPaintCallback(cache, &rendered, [](void* user, const int32_t*) {
        auto* r = static_cast<Rendered*>(user);
        std::lock_guard<std::mutex> g(r->m);
        ++r->count;
        r->cv.notify_all();
    });
    ASSERT_EQ(rasSetAsyncPaint(cache, 1), -1);
    int32_t y = 300;  // page 2 at -90, page 3 at 115, page 4 at 320 below
    ASSERT_EQ(rasPaint(cache, 7, nullptr, &y), 3);
    const Calls want = {
        "bg 7 0,0 300x250 1193046", "shadow 7 100,-90 100x200", "fill 7 100,-90 100x200 16777215",
        "border 7 100,-90 100x200", "shadow 7 100,115 100x200", "fill 7 100,115 100x200 16777215",
        "border 7 100,115 100x200",
    };
    EXPECT_EQ(L().calls, want);
    EXPECT_EQ(rasGetCurrPage(cache), 2);
    {
        std::unique_lock<std::mutex> g(rendered.m);
        rendered.cv.wait(g, [&] { return rendered.count == 4; });
    }
    rasLock(cache);
    std::vector<int32_t> newestFirst;
    for (const auto& page : C().pages) {
        newestFirst.push_back(page.pageIndex);
        EXPECT_EQ(page.width, 100);
        EXPECT_EQ(page.height, 200);
    }
    rasUnLock(cache);
    EXPECT_EQ(newestFirst, (std::vector<int32_t>{0, 3, 2, 1}));
}

// A page cached at another zoom stands in, scaled, until the page is
// rendered at this one.
TEST_F(PageCachePaint, BackgroundPaintingStretchesAnotherZoom) {
    Open(1, 300, 250);
    ASSERT_EQ(rasPaint(cache, 7, nullptr, nullptr), 3);  // rendered at zoom 1
    // Set behind the exports' back, before the painter starts: rasZoom
    // would drop the zoom-1 bitmap.
    C().zoom = 0.5f;
    ASSERT_EQ(rasSetAsyncPaint(cache, 1), -1);
    L().calls.clear();
    ASSERT_EQ(rasPaint(cache, 7, nullptr, nullptr), 3);
    const Calls want = {
        "bg 7 0,0 300x250 1193046",
        "shadow 7 125,5 50x100",
        "stretch 7 125,5 50x100 from 100x200",
        "border 7 125,5 50x100",
    };
    EXPECT_EQ(L().calls, want);
}

// Turned a quarter: the page shows 200 x 100 but is cached unturned at
// 100 x 200, and the bitmap drawn is turned clockwise, so the red corner
// at the page's top left lands at the top right.
TEST_F(PageCachePaint, RotatedViewCachesUnturnedAndDrawsTurned) {
    Open(1, 300, 250);
    rasSetRotate(cache, 90);
    ASSERT_EQ(rasPaint(cache, 7, nullptr, nullptr), 3);
    ASSERT_EQ(C().pages.size(), 1u);
    EXPECT_EQ(C().pages[0].width, 100);
    EXPECT_EQ(C().pages[0].height, 200);
    ASSERT_GE(L().calls.size(), 3u);
    EXPECT_EQ(L().calls[2], "blit 7 50,5 200x100");
    ASSERT_EQ(L().lastBlit.size(), 200u * 100 * 3);
    auto px = [](int x, int y) {
        const uint8_t* p = &L().lastBlit[(static_cast<size_t>(y) * 200 + static_cast<size_t>(x)) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(px(190, 10), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(px(10, 10), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(px(190, 90), (std::vector<int>{255, 255, 255}));
}

TEST_F(PageCachePaint, ThreadPriorityByTable) {
    Open(1, 300, 250);
    const struct {
        uint32_t index;
        const char* call;  // null: no call
    } cases[] = {{0, "priority -2"}, {1, "priority -15"}, {2, "priority -1"},
                 {3, "priority 0"},  {4, "priority 1"},   {5, "priority 2"},
                 {6, "priority 15"}, {7, nullptr},        {0xFFFFFFFFu, nullptr}};
    for (const auto& c : cases) {
        L().calls.clear();
        rasSetThreadPriority(cache, 0, c.index);
        EXPECT_EQ(L().calls, c.call ? Calls{c.call} : Calls{}) << c.index;
    }
    L().calls.clear();
    rasChangeCursor(cache, 32512);
    EXPECT_EQ(L().calls, Calls{"cursor 32512"});
}

TEST_F(PageCachePaint, ClipboardTakesTheSelectedText) {
    Open(1, 300, 250);
    EXPECT_EQ(rasCopyToClipBoard(cache, 0), 0);
    EXPECT_TRUE(L().calls.empty());
    C().selectedText = u"abc";
    rasSetWindowHandle(cache, 44);
    EXPECT_EQ(rasCopyToClipBoard(cache, 0), -1);
    EXPECT_EQ(rasCopyToClipBoard(cache, 12), -1);
    L().clipboardOk = false;
    EXPECT_EQ(rasCopyToClipBoard(cache, 12), 0);
    EXPECT_EQ(L().calls, (Calls{"clipboard 44 abc", "clipboard 12 abc", "clipboard 12 abc"}));
}

// rasUpdate: the callback gets the whole control; a window with a size
// shows the current page at the bitmap's own size.
TEST_F(PageCachePaint, UpdateCallsBackAndShowsThePage) {
    Open(2, 300, 250);
    struct Seen {
        int count = 0;
        int32_t rect[4] = {};
    } seen;
    rasSetOnPaintCallback(cache, &seen, [](void* user, const int32_t* rect) {
        auto* s = static_cast<Seen*>(user);
        ++s->count;
        for (int i = 0; i < 4; ++i) s->rect[i] = rect[i];
    });
    rasUpdate(cache, 2);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ((std::vector<int32_t>(seen.rect, seen.rect + 4)), (std::vector<int32_t>{0, 0, 300, 250}));
    EXPECT_EQ(rasGetCurrPage(cache), 2);
    EXPECT_TRUE(L().calls.empty());

    rasSetWindowHandle(cache, 66);
    L().clientSizeOk = true;
    rasSetRotate(cache, 270);
    rasUpdate(cache, 0);
    EXPECT_EQ(L().calls, Calls{"window 66 200x100"});

    rasSetOnPaintCallback(cache, nullptr, nullptr);
    rasUpdate(cache, 0);
    EXPECT_EQ(seen.count, 2);
}

// Null, a document handle and a deleted document: failure values, no hook
// called, nothing changed.
TEST_F(PageCachePaint, BadHandlesPaintNothing) {
    Open(1, 300, 250);
    for (void* bad : {static_cast<void*>(nullptr), doc.h}) {
        int32_t y = 5;
        EXPECT_EQ(rasPaint(bad, 7, nullptr, &y), 0);
        EXPECT_EQ(y, 5);
        EXPECT_EQ(rasCopyToClipBoard(bad, 3), 0);
        rasUpdate(bad, 1);
        rasSetThreadPriority(bad, 0, 1);
        rasChangeCursor(bad, 1);
        rasSetWindowHandle(bad, 3);
        rasSetOnPaintCallback(bad, nullptr, nullptr);
    }
    EXPECT_TRUE(L().calls.empty());

    void* gone = nullptr;
    {
        PdfHandle other;
        AddPages(other.h, 1, 100, 200);
        gone = rasCreatePageCache(other.h, 0, 0, 0, 0);
    }
    EXPECT_EQ(rasPaint(gone, 7, nullptr, nullptr), 0);
    EXPECT_TRUE(L().calls.empty());
    rasDeletePageCache(&gone);
}

}  // namespace
