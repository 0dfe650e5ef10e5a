// The preview window over the fake toolkit: its views and layout, the
// refusals of vwrShowFileW, the test hooks, and that the platform drawing
// hooks stay inert while a window runs.

#include <sys/stat.h>

#include <thread>

#include "content/viewer_canvas.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_panels.h"
#include "viewer/viewer_toolbar.h"
#include "viewer_window_fixture.h"

using namespace zorva::viewerwin;
using namespace zorva::viewerwin::cocoa;
using testsupport::FakeViewerToolkit;
using viewertest::ViewerWindowTest;

namespace {

// Members are filled by position in the braced lists below, so their order, x, y, width, height,
// must not change.
struct Frame4 {
    double x, y, w, h;
};

// Uses EXPECT for each number, so one run shows every side that is off, each tagged with the
// view's label. The doubles are compared exactly, which holds because the expected frames are
// whole pixels.
void ExpectFrame(const FakeViewerToolkit::View& view, Frame4 want, const char* what) {
    EXPECT_EQ(view.x, want.x) << what;
    EXPECT_EQ(view.y, want.y) << what;
    EXPECT_EQ(view.w, want.w) << what;
    EXPECT_EQ(view.h, want.h) << what;
}

}  // namespace

// Keeps a running x, so each slot must start exactly where the one before it ends, with no gap or
// overlap. The widths add up only with 7 separators, 1 page box and 22 buttons: 7 * 8 + 98 + 22 *
// 38 = 990.
TEST(ViewerToolbarSlots, ThirtyEntriesFillNineHundredNinetyPixels) {
    const std::vector<ToolbarSlot> slots = BuildToolbarSlots();
    // Asserted, not just expected: the loop uses the same index for the command table, and back()
    // below needs a slot to exist.
    ASSERT_EQ(slots.size(), 30u);
    const auto& table = zorva::viewercore::ToolbarTable();
    int x = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        const int want = table[i].separator ? 8 : table[i].id == kCmdPageBox ? 98 : 38;
        // A slot stores the index of its entry in the toolbar table, not a command id. Separators
        // take an index too.
        EXPECT_EQ(slots[i].button, static_cast<int>(i));
        EXPECT_EQ(slots[i].x, x) << i;
        EXPECT_EQ(slots[i].width, want) << i;
        x += slots[i].width;
    }
    EXPECT_EQ(slots.back().x + slots.back().width, 990);
}

// A slot covers x up to but not including x + width, so 37 still hits slot 0 while 38 is already
// the separator. Results count separators: the separator at 38 is slot 1, so the button at 46 is
// slot 2. The last button covers 952 to 989, and positions outside the bar give -1.
TEST(ViewerToolbarSlots, LookupSkipsSeparatorsAndThePageBox) {
    const std::vector<ToolbarSlot> slots = BuildToolbarSlots();
    // Open 0..37, separator 38..45, first 46..83, prev 84..121, page box
    // 122..219, next 220..257; the last button (export) ends at 990.
    const struct {
        int x;
        int slot;
    } cases[] = {{0, 0}, {37, 0}, {38, -1}, {45, -1}, {46, 2}, {121, 3}, {122, -1}, {219, -1},
                 {220, 5}, {989, 29}, {990, -1}, {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(SlotAtX(slots, c.x), c.slot) << "x " << c.x;
}

// Checks the layout of a 1000 x 820 window for a file without bookmarks. The toolbar takes 40
// pixels at the top and the scrollers 15 each, which leaves the page view 1000 - 15 = 985 wide and
// 820 - 40 - 15 = 765 high. Root and panel host both span the whole window, so the panels lie over
// the other views.
TEST_F(ViewerWindowTest, WindowViewsSitWhereTheLayoutPutsThem) {
    const std::string plain = File("plain.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(plain, [&](State& st) {
        ExpectFrame(V(st.rootView), {0, 0, 1000, 820}, "root");
        ExpectFrame(V(st.toolbarView), {0, 0, 1000, 40}, "toolbar");
        ExpectFrame(V(st.pageView), {0, 40, 985, 765}, "page view");
        ExpectFrame(V(st.vScroller), {985, 40, 15, 765}, "vertical scroller");
        ExpectFrame(V(st.hScroller), {0, 805, 985, 15}, "horizontal scroller");
        ExpectFrame(V(st.panelHost), {0, 0, 1000, 820}, "panel host");
        // The page box slot starts at 122: the field 2 pixels in, the count 52.
        ExpectFrame(V(st.pageField), {124, 9, 46, 22}, "page field");
        ExpectFrame(V(st.pageCountLabel), {174, 9, 44, 22}, "page count");
        EXPECT_EQ(V(st.pageField).text, "1");
        EXPECT_EQ(V(st.pageCountLabel).text, "/ 3");
        EXPECT_EQ(fake_.windowTitle, "RuzuvADU Preview  -  plain.pdf");
        EXPECT_TRUE(fake_.windowShown);
        EXPECT_EQ(fake_.focus(), st.pageView);
        // Back to front: toolbar, page view, scrollers, then the panel host.
        const auto customs = fake_.ViewsOfKind(ZVT_VIEW_CUSTOM);
        // Guards the two index reads below. The view at index 0 is not checked here.
        ASSERT_GE(customs.size(), 3u);
        EXPECT_EQ(customs[1], st.toolbarView);
        EXPECT_EQ(customs[2], st.pageView);
    }));
}

// A side panel takes its width from the page view, which also gives up 15 pixels to the vertical
// scroller: 1000 - 260 - 15 = 725 beside the outline, 1000 - 172 - 15 = 813 beside the thumbnails.
// The panels are 780 high, not 765, because they reach down past the horizontal scroller to the
// window's bottom edge.
TEST_F(ViewerWindowTest, PanelsAndFindFieldTakeTheirPlaces) {
    viewertest::FileSpec marked = viewertest::ThreePages();
    marked.bookmarks = {{"One", 1}, {"Three", 3}};
    const std::string path = File("marked.pdf", marked);
    ASSERT_TRUE(Show(path, [&](State& st) {
        // A file with bookmarks opens with the 260-pixel outline.
        EXPECT_TRUE(st.showBookmarks);
        ExpectFrame(V(st.pageView), {260, 40, 725, 765}, "page view with bookmarks");
        ZvtView* outline = st.panels->bookTree();
        EXPECT_FALSE(V(outline).hidden);
        ExpectFrame(V(outline), {0, 40, 260, 780}, "outline");
        ASSERT_EQ(V(outline).rows.size(), 2u);
        EXPECT_EQ(V(outline).rows[1].second, "Three");
        // Rows are pairs of a row key and its text, and the choice is made by key. The page must
        // follow the bookmark's target, 3, and not the row's position, 1.
        fake_.ChooseRow(outline, V(outline).rows[1].first);
        EXPECT_EQ(CurrentPage(st), 3);

        // The two panels share the left edge, so switching the thumbnails on has to switch the
        // outline off.
        Do(st, kCmdThumbnails);
        EXPECT_TRUE(st.showThumbs);
        EXPECT_FALSE(st.showBookmarks);
        EXPECT_TRUE(V(outline).hidden);
        ExpectFrame(V(st.pageView), {172, 40, 813, 765}, "page view with thumbnails");
        ExpectFrame(V(st.panels->thumbScroll()), {0, 40, 172, 780}, "thumbnail strip");

        Do(st, kCmdFind);
        ZvtView* find = st.panels->findField();
        EXPECT_FALSE(V(find).hidden);
        // The field's x is the window width less 248: 1000 - 248 = 752. With its width of 224 that
        // leaves 24 pixels on the right.
        ExpectFrame(V(find), {752, 44, 224, 22}, "find field");
        EXPECT_EQ(fake_.focus(), find);

        // Narrower than 248 pixels: the field goes to a negative x and the
        // page view keeps at least 1 x 1.
        fake_.ResizeWindow(150, 30);
        EXPECT_EQ(V(find).x, -98);
        EXPECT_EQ(V(st.pageView).w, 1);
        EXPECT_EQ(V(st.pageView).h, 1);
    }));
}

// Follows the strip from its layout through drawing to page picks, then checks after the window
// has closed that neither the scratch file nor toolkit images remain.
TEST_F(ViewerWindowTest, ThumbnailStripDrawsAndPicksPages) {
    const std::string path = File("thumbs.pdf", viewertest::ThreePages());
    std::string scratch;
    ASSERT_TRUE(Show(path, [&](State& st) {
        Do(st, kCmdThumbnails);
        Panels& panels = *st.panels;
        const auto* layout = panels.ThumbLayoutIfValid();
        // The layout pointer can be null, so this must hold before the reads below.
        ASSERT_NE(layout, nullptr);
        // A 157-pixel clip (172 less the bar) makes thumbnails 145 wide; a
        // 400 x 500 page is then 181 high, 24-pixel gaps between.
        EXPECT_EQ(layout->pageW, 145);
        // The height is 145 * 500 / 400 = 181.25, cut to 181. Each top is the one before plus 181
        // plus 24: 24, 229, 434.
        EXPECT_EQ(layout->tops, (std::vector<int>{24, 229, 434}));
        const auto ops = fake_.Draw(panels.strip());
        int images = 0, labels = 0;
        for (const auto& op : ops) {
            images += op.what == "image";
            labels += op.what == "text";
        }
        EXPECT_EQ(images, 3);
        EXPECT_EQ(labels, 3);
        // Copied into a string outside the callback, because the file is looked for after Show
        // returns, when the panels can no longer be asked.
        scratch = panels.tmpThumbPath();
        EXPECT_FALSE(scratch.empty());
        EXPECT_NE(scratch.find("ruzuvadu_thumb_"), std::string::npos);
        // The gap below a thumbnail belongs to it; above the first, page 1.
        fake_.Mouse(panels.strip(), ZVT_MOUSE_DOWN, 20, 220);
        EXPECT_EQ(CurrentPage(st), 1);
        fake_.Mouse(panels.strip(), ZVT_MOUSE_DOWN, 20, 440);
        EXPECT_EQ(CurrentPage(st), 3);
        fake_.Mouse(panels.strip(), ZVT_MOUSE_DOWN, 20, 3);
        EXPECT_EQ(CurrentPage(st), 1);
    }));
    // stat fails for a path that does not exist, so a nonzero result is what shows that the
    // scratch file was deleted.
    struct stat info {};
    EXPECT_NE(stat(scratch.c_str(), &info), 0) << "the scratch thumbnail outlives the window";
    EXPECT_EQ(fake_.liveImages, 0);
}

// The search runs on Activate, not while text is typed. The spaces and the newline around "needle"
// must be dropped for the match on page 3 to be found.
TEST_F(ViewerWindowTest, FindFieldSearchesTrimmedTextAndEscapeHidesIt) {
    const std::string path = File("find.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(path, [&](State& st) {
        ASSERT_TRUE(fake_.Key('f', ZVT_MOD_CONTROL));
        ZvtView* find = st.panels->findField();
        EXPECT_EQ(fake_.focus(), find) << "the find field keeps the focus";
        fake_.TypeText(find, "  needle \n");
        fake_.Activate(find);
        EXPECT_EQ(CurrentPage(st), 3);
        fake_.TypeText(find, "zzz");
        fake_.Activate(find);
        // A count of one also shows that the successful search before raised no alert. The message
        // quotes the text that was searched for.
        ASSERT_EQ(fake_.alerts.size(), 1u);
        EXPECT_EQ(fake_.alerts[0].message, "Not found: zzz");
        // Typing in the field is the field's, Escape is the window's.
        EXPECT_FALSE(fake_.Key('a'));
        // Key returns whether the window took the key: false above leaves the letter to the field,
        // true here means the window handled Escape itself.
        EXPECT_TRUE(fake_.Key(ZVT_KEY_ESCAPE));
        EXPECT_TRUE(V(find).hidden);
        EXPECT_FALSE(st.showFind);
        // Escape with the find field open closes only the field; the window and its root view must
        // stay.
        EXPECT_NE(fake_.window(), nullptr);
        EXPECT_FALSE(V(fake_.root()).hidden);
    }));
}

// Covers bad paths, a null path, a call from another thread and a second viewer. A refusal returns
// false and puts its reason in the last argument, and the checks look for a fragment of that
// reason, so the wording around it may change.
TEST_F(ViewerWindowTest, RefusalsReturnFalseAndSayWhy) {
    const std::string pdf = File("ok.pdf", viewertest::ThreePages());
    const std::string text = dir_.Path("text.pdf");
    FILE* f = fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("not a pdf", f);
    fclose(f);
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing file", dir_.Path("missing.pdf"), "No such file"},
        {"a directory", dir_.path(), "not a regular file"},
        {"empty path", "", "empty"},
        {"not a PDF", text, "could not be opened"},
    };
    for (const auto& c : cases) {
        // Set afresh for each case, so a callback that ran by mistake is reported under the right
        // name.
        bool ran = false;
        std::string why;
        EXPECT_FALSE(Show(c.path, [&](State&) { ran = true; }, &why)) << c.name;
        EXPECT_FALSE(ran) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
    std::string why;
    EXPECT_FALSE(vwrShowFileW(nullptr, nullptr, why));
    EXPECT_NE(why.find("null"), std::string::npos) << why;
    // None of the refusals above may reach the modal loop or keep a view alive, even the text
    // file, which exists and fails only when it is opened as a PDF.
    EXPECT_EQ(fake_.modalRuns, 0);
    EXPECT_EQ(fake_.liveViews(), 0) << "a failed open leaves views behind";

    // Another thread is refused at once.
    bool other = true;
    // The result starts as true, so only a real refusal can make the check pass. The join comes
    // before the reads of the result and the reason, which keeps the two threads from touching
    // them at once.
    std::thread([&] {
        const std::u16string wide = viewertest::U16(pdf);
        other = vwrShowFileW(viewertest::P(wide), nullptr, why);
    }).join();
    EXPECT_FALSE(other);
    EXPECT_NE(why.find("main thread"), std::string::npos) << why;

    // A second viewer while one is open; after it closes a new one works.
    bool second = true;
    std::string secondWhy;
    // The second call is made from inside the first viewer's callback, while that viewer is still
    // open. It has to return with a reason instead of starting a modal loop within the first.
    ASSERT_TRUE(Show(pdf, [&](State&) {
        const std::u16string wide = viewertest::U16(pdf);
        second = vwrShowFileW(viewertest::P(wide), nullptr, secondWhy);
    }));
    EXPECT_FALSE(second);
    EXPECT_NE(secondWhy.find("already open"), std::string::npos) << secondWhy;
    EXPECT_TRUE(Show(pdf, [](State&) {}));
    // The two runs are the outer viewer and the one opened after it closed; the refused call in
    // between adds none.
    EXPECT_EQ(fake_.modalRuns, 2);
}

// The PDF is a good one, so the toolkit is the only thing left to fail. Its own error text has to
// reach the caller, and no modal loop may start.
TEST_F(ViewerWindowTest, ToolkitThatCannotStartIsARefusal) {
    const std::string pdf = File("ok.pdf", viewertest::ThreePages());
    fake_.initOk = false;
    fake_.initError = "cannot open display :99";
    std::string why;
    EXPECT_FALSE(Show(pdf, [](State&) {}, &why));
    EXPECT_NE(why.find("cannot open display :99"), std::string::npos) << why;
    EXPECT_EQ(fake_.modalRuns, 0);
}

// A given title is used as it stands, without the prefix. The default puts the prefix before the
// bare file name, with the directory left out.
TEST_F(ViewerWindowTest, TitleIsTheGivenOneOrTheFileName) {
    const std::string pdf = File("named.pdf", viewertest::ThreePages());
    const std::u16string wide = viewertest::U16(pdf);
    const struct {
        std::u16string title;
        std::string want;
    } cases[] = {{u"", "RuzuvADU Preview  -  named.pdf"}, {u"Invoice 7", "Invoice 7"}};
    for (const auto& c : cases) {
        std::string why;
        EXPECT_TRUE(vwrShowFileW(viewertest::P(wide), viewertest::P(c.title), why)) << why;
        EXPECT_EQ(fake_.windowTitle, c.want);
    }
    EXPECT_EQ(DefaultTitle("plain"), "RuzuvADU Preview  -  plain");
}

// Each block sets its variables through ScopedEnv objects that end with the block, so one hook
// cannot carry over into the next Show. The variables must be set before Show, since the hooks act
// as part of the open or start timers then.
TEST_F(ViewerWindowTest, TestHooksRunAfterTheOpen) {
    const std::string pdf = File("hooks.pdf", viewertest::ThreePages());
    {
        viewertest::ScopedEnv page("ZORVA_VIEWER_TEST_GOTOPAGE", "99");
        ASSERT_TRUE(Show(pdf, [&](State& st) {
            // Page 99 is past the end of a three-page file and is held to the last page; the page
            // field shows the page reached, not the one asked for.
            EXPECT_EQ(CurrentPage(st), 3);
            EXPECT_EQ(V(st.pageField).text, "3");
        }));
    }
    {
        viewertest::ScopedEnv single("ZORVA_VIEWER_TEST_SINGLEPAGE", "1");
        viewertest::ScopedEnv zoom("ZORVA_VIEWER_TEST_ZOOM100", "yes");
        ASSERT_TRUE(Show(pdf, [&](State& st) {
            EXPECT_TRUE(st.doc.singlePage);
            EXPECT_FLOAT_EQ(rasGetCurrZoom(st.doc.cache), 1.0f);
        }));
    }
    {
        // Two downward steps of 40 pixels after 0.7 s.
        viewertest::ScopedEnv wheel("ZORVA_VIEWER_TEST_WHEEL", "-2");
        ASSERT_TRUE(Show(pdf, [&](State& st) {
            EXPECT_EQ(st.controller->wheelNotches, -2);
            // Opening only records the notches; the scrolling waits for the timer. The sign turns
            // round on the way: -2 notches move the view down by 2 * 40 = 80.
            EXPECT_EQ(st.scrollY, 0);
            ASSERT_TRUE(fake_.FireTimer(0.7));
            EXPECT_EQ(st.scrollY, 80);
        }));
    }
    {
        const std::string shot = dir_.Path("shot.png");
        viewertest::ScopedEnv screenshot("ZORVA_VIEWER_TEST_SCREENSHOT", shot);
        bool closedByHook = false;
        ASSERT_TRUE(Show(pdf, [&](State&) {
            // The timer saves the picture and then closes the window. The flag is read inside the
            // callback, so it is the hook's own close that is seen and not the end of Show.
            ASSERT_TRUE(fake_.FireTimer(2.0));
            closedByHook = !fake_.windowShown;
        }));
        EXPECT_TRUE(closedByHook);
        EXPECT_EQ(fake_.pngPaths, std::vector<std::string>{shot});
    }
    {
        // Empty values do not count.
        viewertest::ScopedEnv page("ZORVA_VIEWER_TEST_GOTOPAGE", "");
        viewertest::ScopedEnv shot("ZORVA_VIEWER_TEST_SCREENSHOT", "");
        ASSERT_TRUE(Show(pdf, [&](State& st) {
            EXPECT_EQ(CurrentPage(st), 1);
            // No timer may be started at all, which is stronger than finding no picture
            // afterwards.
            EXPECT_EQ(st.controller->shotTimer, nullptr);
        }));
    }
}

TEST_F(ViewerWindowTest, PlatformDrawingHooksStayInertWhileTheWindowRuns) {
    const std::string pdf = File("inert.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(pdf, [&](State&) {
        // The outputs start with values other than zero, here and below, so the checks can tell a
        // hook that clears them from one that leaves them alone.
        int32_t w = 7, h = 7;
        EXPECT_FALSE(zorva::ViewerWindowClientSize(1, w, h));
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_FALSE(zorva::ViewerSetClipboardText(1, u"x"));
        EXPECT_FALSE(zorva::ViewerPaintToWindow(1, 1, 1, nullptr));
        EXPECT_EQ(zorva::ViewerGetWindowDC(1), 0);
        EXPECT_FALSE(zorva::ViewerSetStdCursor(1));
        EXPECT_FALSE(zorva::ViewerSetCurrentThreadPriority(1));
        int64_t device = 5, bitmap = 5;
        EXPECT_FALSE(zorva::ViewerCreateCanvas(10, 10, device, bitmap));
        EXPECT_EQ(device, 0);
        EXPECT_EQ(bitmap, 0);
        std::vector<uint8_t> bytes{1};
        EXPECT_FALSE(zorva::ViewerHBitmapToBMP(1, bytes));
        EXPECT_TRUE(bytes.empty());
    }));
}

// Draws the page view and reads single pixels back from the one frame it sends, which covers the
// full 985 x 765 view, background included. It then checks how drawing sets up the prefetch timer.
TEST_F(ViewerWindowTest, PageViewShowsTheFrameOnGrey) {
    const std::string pdf = File("colours.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        const auto ops = fake_.Draw(st.pageView);
        ASSERT_EQ(ops.size(), 1u);
        const auto& frame = ops[0];
        ASSERT_EQ(frame.what, "pixels");
        EXPECT_EQ(frame.layout, ZVT_PIXELS_RGB24);
        EXPECT_EQ(frame.pixelsW, 985);
        EXPECT_EQ(frame.pixelsH, 765);
        const auto at = [&](int x, int y) {
            // Rows are stepped by the stride, since it may be larger than the 985 * 3 = 2955 bytes
            // of pixels in a row. The widening to size_t comes before the multiplication, so the
            // offset is not computed in int.
            const size_t i = static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 3;
            return (uint32_t{frame.pixels[i]} << 16) | (uint32_t{frame.pixels[i + 1]} << 8) | frame.pixels[i + 2];
        };
        EXPECT_EQ(at(3, 300), 0x808080u) << "background left of the page";
        EXPECT_EQ(at(492, 300), 0xFF0000u) << "page 1 is red";
        // Each draw postpones the prefetch by 0.16 s.
        EXPECT_EQ(fake_.PendingTimers(), std::vector<double>{0.16});
        // A second draw must replace the waiting timer, not add another, so the list still holds a
        // single entry.
        fake_.Draw(st.pageView);
        EXPECT_EQ(fake_.PendingTimers(), std::vector<double>{0.16});
        EXPECT_TRUE(fake_.FireTimer(0.16));
        // The stored pointer is cleared when the timer fires, so nothing is left pointing at a
        // timer that has already run.
        EXPECT_EQ(st.prefetchTimer, nullptr);
    }));
}
