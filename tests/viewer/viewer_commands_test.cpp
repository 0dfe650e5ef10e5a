// Every command of the preview window, and its mouse, wheel and keyboard
// handling, over the fake toolkit.

#include <cmath>
#include <fstream>
#include <iterator>

#include "viewer/viewer_commands.h"
#include "viewer/viewer_panels.h"
#include "viewer/viewer_toolbar.h"
#include "viewer/viewer_views.h"
#include "viewer_window_fixture.h"

using namespace zorva::viewerwin;
using namespace zorva::viewerwin::cocoa;
using testsupport::FakeViewerToolkit;
using viewertest::ViewerWindowTest;

namespace {

using State = ViewerState;

// One row of the command table. The commands in before and then command run through Do in the same
// open window, and expect looks at the live state before that window closes.
struct CommandCase {
    const char* name;
    std::vector<int> before;  // commands that make the starting state
    int command;
    std::function<void(State&, FakeViewerToolkit&)> expect;
};

// Reads in binary mode, so the bytes can be compared exactly. A file that cannot be opened reads
// as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The largest vertical scroll position: the range's maximum less one visible page, since the
// position names the top edge of the view. Axis 1 is the vertical one, the same that
// rasGetScrollPos is asked for when it is compared with scrollY.
int ScrollBottom(State& st) {
    int32_t max = 0, line = 0, page = 0;
    rasGetScrollRange(st.doc.cache, 1, &max, &line, &page);
    return max - page;
}

}  // namespace

TEST_F(ViewerWindowTest, EveryCommandMovesTheStateAsItSays) {
    const std::string pdf = File("three.pdf", viewertest::ThreePages());
    // This helper and the three after it build a check for one expected value. The inner lambda
    // copies want, because it runs long after the helper has returned.
    const auto page = [](int want) {
        return [want](State& st, FakeViewerToolkit&) { EXPECT_EQ(CurrentPage(st), want); };
    };
    const auto zoom = [](float want) {
        return [want](State& st, FakeViewerToolkit&) { EXPECT_FLOAT_EQ(rasGetCurrZoom(st.doc.cache), want); };
    };
    const auto scale = [](int want) {
        return [want](State& st, FakeViewerToolkit&) { EXPECT_EQ(rasGetPageScale(st.doc.cache), want); };
    };
    // The rotation is held twice, in the window's document and in the raster cache, and both must
    // agree. One turn left from 0 gives 270, and four turns left come back to 0.
    const auto rotation = [](int want) {
        return [want](State& st, FakeViewerToolkit&) {
            EXPECT_EQ(st.doc.rotation, want);
            EXPECT_EQ(rasGetRotate(st.doc.cache), want);
        };
    };
    // The rows count on a window that starts on page 1, unrotated and at zoom 1.0. One zoom step
    // is a factor of 1.25, so zooming in gives 1.25 and zooming out gives 1 / 1.25 = 0.8.
    const CommandCase cases[] = {
        {"first page from the last", {kCmdLastPage}, kCmdFirstPage, page(1)},
        {"previous on page 1 stays", {}, kCmdPrevPage, page(1)},
        {"previous from page 3", {kCmdLastPage}, kCmdPrevPage, page(2)},
        {"next from page 1", {}, kCmdNextPage, page(2)},
        {"next on the last page stays", {kCmdLastPage}, kCmdNextPage, page(3)},
        {"last page", {}, kCmdLastPage, page(3)},
        {"zoom in", {}, kCmdZoomIn, zoom(1.25f)},
        {"zoom out", {}, kCmdZoomOut, zoom(0.8f)},
        {"actual size after zooming in", {kCmdZoomIn, kCmdZoomIn}, kCmdActualSize, zoom(1.0f)},
        {"fit width", {}, kCmdFitWidth, scale(0)},
        {"fit height", {}, kCmdFitHeight, scale(1)},
        {"fit page", {}, kCmdFitPage, scale(2)},
        {"rotate left", {}, kCmdRotateLeft, rotation(270)},
        {"rotate right", {}, kCmdRotateRight, rotation(90)},
        {"rotate left four times", {kCmdRotateLeft, kCmdRotateLeft, kCmdRotateLeft}, kCmdRotateLeft, rotation(0)},
        {"hand tool on", {}, kCmdHand,
         [](State& st, FakeViewerToolkit& fake) {
             EXPECT_TRUE(st.handTool);
             EXPECT_EQ(fake.Get(st.pageView)->cursor, ZVT_CURSOR_OPEN_HAND);
         }},
        {"hand tool off", {kCmdHand}, kCmdHand,
         [](State& st, FakeViewerToolkit& fake) {
             EXPECT_FALSE(st.handTool);
             EXPECT_EQ(fake.Get(st.pageView)->cursor, ZVT_CURSOR_IBEAM);
         }},
        {"single page", {kCmdNextPage}, kCmdPageLayout,
         [](State& st, FakeViewerToolkit&) {
             EXPECT_TRUE(st.doc.singlePage);
             EXPECT_EQ(CurrentPage(st), 2) << "the layout switch keeps the page";
         }},
        {"continuous again", {kCmdPageLayout}, kCmdPageLayout,
         [](State& st, FakeViewerToolkit&) { EXPECT_FALSE(st.doc.singlePage); }},
        {"bookmarks panel on", {}, kCmdBookmarks,
         [](State& st, FakeViewerToolkit& fake) {
             EXPECT_TRUE(st.showBookmarks);
             EXPECT_TRUE(st.panels->showBook());
             // The open panel pushes the page view to the right: it starts at x 260 beside the
             // bookmarks and at 172 beside the thumbnails. Checking x shows that the layout was
             // redone, not just the flag set.
             EXPECT_EQ(fake.Get(st.pageView)->x, 260);
         }},
        {"thumbnails replace bookmarks", {kCmdBookmarks}, kCmdThumbnails,
         [](State& st, FakeViewerToolkit& fake) {
             EXPECT_TRUE(st.showThumbs);
             EXPECT_FALSE(st.showBookmarks);
             EXPECT_FALSE(st.panels->showBook());
             EXPECT_EQ(fake.Get(st.pageView)->x, 172);
         }},
        {"bookmarks replace thumbnails", {kCmdThumbnails}, kCmdBookmarks,
         [](State& st, FakeViewerToolkit&) {
             EXPECT_TRUE(st.showBookmarks);
             EXPECT_FALSE(st.showThumbs);
             EXPECT_FALSE(st.panels->showThumbs());
         }},
        {"find on", {}, kCmdFind,
         [](State& st, FakeViewerToolkit& fake) {
             EXPECT_TRUE(st.showFind);
             EXPECT_FALSE(fake.Get(st.panels->findField())->hidden);
         }},
        {"find off", {kCmdFind}, kCmdFind,
         [](State& st, FakeViewerToolkit& fake) {
             EXPECT_FALSE(st.showFind);
             EXPECT_TRUE(fake.Get(st.panels->findField())->hidden);
         }},
        {"layers without optional content", {}, kCmdLayers,
         [](State&, FakeViewerToolkit& fake) {
             ASSERT_EQ(fake.alerts.size(), 1u);
             EXPECT_EQ(fake.alerts[0].message, "This document has no optional-content layers.");
             EXPECT_TRUE(fake.menus.empty());
         }},
        {"print hands the file to the default application", {}, kCmdPrint,
         [&](State&, FakeViewerToolkit& fake) { EXPECT_EQ(fake.openedWithDefault, std::vector<std::string>{pdf}); }},
        {"the page box is no command", {kCmdNextPage}, kCmdPageBox, page(2)},
        {"an unknown number does nothing", {kCmdNextPage}, 999, page(2)},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake toolkit is shared by all rows and keeps what it recorded, while the rows expect
        // exact contents such as one alert or one opened file. Clearing the lists keeps earlier
        // rows out of the count.
        fake_.alerts.clear();
        fake_.menus.clear();
        fake_.openedWithDefault.clear();
        // Each row shows the file anew, so pages, zoom, tools and panels left by one row do not
        // reach the next.
        ASSERT_TRUE(Show(pdf, [&](State& st) {
            for (int command : c.before) Do(st, command);
            Do(st, c.command);
            c.expect(st, fake_);
        }));
    }
}

// Choosing an entry flips the hidden flag of that layer in the window's state, and the next menu
// is built from those flags. The test therefore opens the menu twice and compares the check marks
// before and after.
TEST_F(ViewerWindowTest, LayersMenuShowsTheWindowsOwnHiddenFlags) {
    viewertest::FileSpec spec = viewertest::ThreePages();
    spec.layers = {"Red", "Green", "Blue"};
    const std::string pdf = File("layers.pdf", spec);
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        Do(st, kCmdLayers);
        ASSERT_EQ(fake_.menus.size(), 1u);
        const auto& menu = fake_.menus[0];
        EXPECT_EQ(menu.title, "Layers");
        // Below the layers button: its slot's x, the toolbar's height.
        int x = -1;
        // A slot holds an index into the toolbar table, not a command number, so the button is
        // found through the table's id.
        for (const ToolbarSlot& slot : st.slots)
            if (zorva::viewercore::ToolbarTable()[static_cast<size_t>(slot.button)].id == kCmdLayers) x = slot.x;
        EXPECT_EQ(menu.x, x);
        EXPECT_EQ(menu.y, 40);
        ASSERT_EQ(menu.items.size(), 3u);
        EXPECT_EQ(std::get<0>(menu.items[1]), "Green");
        // Each menu item is a tuple of label, tag and check mark. A checked layer is visible, and
        // at first all three are.
        for (const auto& item : menu.items) EXPECT_TRUE(std::get<2>(item));
        // The choice is made by the item's own tag, not by its position in the menu; this one
        // hides "Green".
        fake_.ChooseMenuItem(std::get<1>(menu.items[1]));
        Do(st, kCmdLayers);
        ASSERT_EQ(fake_.menus.size(), 2u);
        EXPECT_TRUE(std::get<2>(fake_.menus[1].items[0]));
        EXPECT_FALSE(std::get<2>(fake_.menus[1].items[1]));
        EXPECT_TRUE(std::get<2>(fake_.menus[1].items[2]));
        // A tag of 0 or less changes nothing.
        fake_.ChooseMenuItem(0);
        // One entry per layer in menu order, 1 meaning hidden, which is the reverse of the check
        // mark.
        EXPECT_EQ(st.layerHidden, (std::vector<uint8_t>{0, 1, 0}));
    }));
}

TEST_F(ViewerWindowTest, OpenReplacesTheDocumentInTheSameWindow) {
    const std::string first = File("first.pdf", viewertest::ThreePages());
    viewertest::FileSpec two;
    two.pages = {{0x00FFFF, "one"}, {0xFF00FF, "two"}};
    const std::string second = File("second.pdf", two);
    ASSERT_TRUE(Show(first, [&](State& st) {
        // An empty answer from the file dialog stands for cancelling; the path must then still be
        // the first file's.
        fake_.openAnswer = "";
        Do(st, kCmdOpen);
        EXPECT_EQ(st.path, first) << "cancelling changes nothing";
        fake_.openAnswer = second;
        Do(st, kCmdOpen);
        // Path, page count, window title and the label beside the page box all have to move to the
        // new document together. The title carries only the file name, not its folder.
        EXPECT_EQ(st.path, second);
        EXPECT_EQ(st.doc.pageCount, 2);
        EXPECT_EQ(fake_.windowTitle, "RuzuvADU Preview  -  second.pdf");
        EXPECT_EQ(V(st.pageCountLabel).text, "/ 2");
    }));
}

TEST_F(ViewerWindowTest, SaveCopiesTheOpenFileByteForByte) {
    const std::string pdf = File("source.pdf", viewertest::ThreePages());
    // Read before any save, because one of the cases writes onto this very file and a later read
    // could no longer show a loss.
    const std::string original = ReadAll(pdf);
    const struct {
        const char* name;
        int command;
        std::string dest;
        bool fails;
    } cases[] = {
        {"save", kCmdSave, dir_.Path("copy.pdf"), false},
        {"export is a save", kCmdExportPdf, dir_.Path("export.pdf"), false},
        {"onto the open file itself", kCmdSave, pdf, false},
        {"into a missing folder", kCmdSave, dir_.Path("no/such/copy.pdf"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.alerts.clear();
        // Old bytes at the target show that a save replaces the content: an appended copy would
        // not match. The open file itself is left out, as this would destroy the source. For the
        // missing folder the stream fails to open and writes nothing. The block closes the stream,
        // so the bytes are on file before the save starts.
        if (c.dest != pdf) {
            std::ofstream stale(c.dest, std::ios::binary);
            stale << "stale bytes that are longer than nothing";
        }
        fake_.saveAnswer = c.dest;
        ASSERT_TRUE(Show(pdf, [&](State& st) { Do(st, c.command); }));
        // The suggested name is the open file's name without its folder, for both commands and
        // whether or not the write then succeeds.
        EXPECT_EQ(fake_.suggestedName, "source.pdf");
        if (c.fails) {
            ASSERT_EQ(fake_.alerts.size(), 1u);
            EXPECT_EQ(fake_.alerts[0].style, ZVT_ALERT_CRITICAL);
            EXPECT_EQ(fake_.alerts[0].message, "Could not write the file.");
        } else {
            EXPECT_TRUE(fake_.alerts.empty());
            EXPECT_EQ(ReadAll(c.dest), original);
        }
    }
    // Neither the save onto itself nor the failed one may have changed the source.
    EXPECT_EQ(ReadAll(pdf), original);
}

TEST_F(ViewerWindowTest, WheelScrollsZoomsOrTurnsPages) {
    const std::string pdf = File("wheel.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        // One line event is 40 pixels; up at the top stays at the top.
        fake_.Wheel(st.pageView, -1, false);
        EXPECT_EQ(st.scrollY, 40);
        fake_.Wheel(st.pageView, -3.5, true);
        // This event moves by 40 as well, from 40 to 80, although its delta is -3.5: the size of
        // the delta does not scale the step here.
        EXPECT_EQ(st.scrollY, 80);
        fake_.Wheel(st.pageView, 0, true);
        fake_.Wheel(st.pageView, std::nan(""), true);
        EXPECT_EQ(st.scrollY, 80) << "a zero or not-a-number delta moves nothing";
        // From 80 the three events give 40, 0 and 0; the third shows the clamp at the top.
        for (int i = 0; i < 3; ++i) fake_.Wheel(st.pageView, 1, false);
        EXPECT_EQ(st.scrollY, 0);
        // The window's scrollY and the cache's own position must stay equal, as the pages are
        // drawn from the cache.
        EXPECT_EQ(st.scrollY, rasGetScrollPos(st.doc.cache, 1, 0));
        // With Control or Command the wheel zooms.
        fake_.Wheel(st.pageView, 1, false, ZVT_MOD_CONTROL);
        // Wheel up zooms in by one step to 1.25 and wheel down undoes it, so the test goes on at
        // zoom 1.0.
        EXPECT_FLOAT_EQ(rasGetCurrZoom(st.doc.cache), 1.25f);
        fake_.Wheel(st.pageView, -1, false, ZVT_MOD_COMMAND);
        EXPECT_FLOAT_EQ(rasGetCurrZoom(st.doc.cache), 1.0f);
        // In single-page layout down is the next page, up the previous one.
        Do(st, kCmdPageLayout);
        fake_.Wheel(st.pageView, -1, false);
        EXPECT_EQ(CurrentPage(st), 2);
        fake_.Wheel(st.pageView, 1, true);
        EXPECT_EQ(CurrentPage(st), 1);
    }));
}

TEST_F(ViewerWindowTest, KeysScrollTurnPagesAndClose) {
    const std::string pdf = File("keys.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        // Taken before the keys, since End is expected to land exactly here. It must exceed 700 so
        // that the page steps to 640 are not cut off by the bottom clamp.
        const int bottom = ScrollBottom(st);
        ASSERT_GT(bottom, 700);
        const struct {
            uint32_t key;
            // Each position builds on the row before, so the order matters: 40, 80, back to 40,
            // then Space adds 600 for 640, Page Up returns to 40 and Page Down goes to 640 again.
            // Home and End jump to the two limits.
            int y;
        } scrolls[] = {
            {ZVT_KEY_DOWN, 40}, {ZVT_KEY_DOWN, 80}, {ZVT_KEY_UP, 40}, {ZVT_KEY_SPACE, 640},
            {ZVT_KEY_PAGE_UP, 40}, {ZVT_KEY_PAGE_DOWN, 640}, {ZVT_KEY_HOME, 0}, {ZVT_KEY_END, bottom},
        };
        for (const auto& s : scrolls) {
            EXPECT_TRUE(fake_.Key(s.key)) << s.key;
            EXPECT_EQ(st.scrollY, s.y) << s.key;
        }
        // End left the view at the bottom of the document, so Home brings it back to page 1 before
        // the arrow keys turn pages.
        fake_.Key(ZVT_KEY_HOME);
        EXPECT_TRUE(fake_.Key(ZVT_KEY_RIGHT));
        EXPECT_EQ(CurrentPage(st), 2);
        EXPECT_TRUE(fake_.Key(ZVT_KEY_LEFT));
        EXPECT_EQ(CurrentPage(st), 1);
        EXPECT_FALSE(fake_.Key('q')) << "a key nobody takes goes back to the toolkit";
        // Copy with nothing selected leaves the clipboard alone.
        EXPECT_TRUE(fake_.Key('c', ZVT_MOD_CONTROL));
        EXPECT_EQ(fake_.clipboardSets, 0);
        // Shortcuts run commands and give the page view the focus back.
        EXPECT_TRUE(fake_.Key('=', ZVT_MOD_CONTROL));
        EXPECT_FLOAT_EQ(rasGetCurrZoom(st.doc.cache), 1.25f);
        EXPECT_TRUE(fake_.Key('-', ZVT_MOD_CONTROL));
        EXPECT_FLOAT_EQ(rasGetCurrZoom(st.doc.cache), 1.0f);
        EXPECT_EQ(fake_.focus(), st.pageView);
        // Escape comes last because it hides the window that the other keys need.
        EXPECT_TRUE(fake_.Key(ZVT_KEY_ESCAPE));
        EXPECT_FALSE(fake_.windowShown) << "Escape closes the window";
    }));
}

// The field takes the leading number and ignores what follows it, so "  3xyz" is 3. Text without a
// number, zero and negative values leave the page as it is, and a number past the end goes to the
// last page.
TEST_F(ViewerWindowTest, PageFieldReadsItsNumberLikeAnInteger) {
    const std::string pdf = File("field.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        const struct {
            const char* text;
            // The pages carry over from row to row and the order makes them telling. "abc", "0"
            // and "-1" come while page 3 is shown, so a jump to page 1 would be noticed; "1" comes
            // before "77", so reaching page 3 is a real move and not an ignored entry.
            int page;
        } cases[] = {{"2", 2}, {"  3xyz", 3}, {"abc", 3}, {"0", 3}, {"-1", 3}, {"1", 1}, {"77", 3}};
        for (const auto& c : cases) {
            fake_.TypeText(st.pageField, c.text);
            fake_.Activate(st.pageField);
            EXPECT_EQ(CurrentPage(st), c.page) << c.text;
            // The focus goes back to the page view even when the entry was not usable, so the
            // scroll keys work again at once.
            EXPECT_EQ(fake_.focus(), st.pageView);
        }
    }));
}

TEST_F(ViewerWindowTest, ClicksFollowLinksAndDragsSelectOrPan) {
    viewertest::FileSpec spec = viewertest::ThreePages();
    spec.linkFromPage1To = 3;
    const std::string pdf = File("link.pdf", spec);
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        // The 400-pixel page is centred in the 985-pixel view; its middle
        // is well inside the link.
        fake_.Mouse(st.pageView, ZVT_MOUSE_MOVE, 492, 200);
        // The only link in the file leads to page 3, and hovering alone already finds it: no
        // button has been pressed yet.
        EXPECT_EQ(st.hoverLink, 3);
        EXPECT_EQ(V(st.pageView).cursor, ZVT_CURSOR_POINTING_HAND);
        // A drag of 3 pixels is a selection, never a link.
        fake_.Mouse(st.pageView, ZVT_MOUSE_DOWN, 492, 200);
        fake_.Mouse(st.pageView, ZVT_MOUSE_DRAG, 495, 200);
        fake_.Mouse(st.pageView, ZVT_MOUSE_UP, 495, 200);
        EXPECT_TRUE(st.dragged);
        EXPECT_EQ(CurrentPage(st), 1);
        // A click within 2 pixels follows it.
        fake_.Mouse(st.pageView, ZVT_MOUSE_DOWN, 492, 200);
        // The pointer moves 2 pixels on both axes, about 2.8 along the diagonal, and this still
        // counts as a click.
        fake_.Mouse(st.pageView, ZVT_MOUSE_DRAG, 494, 202);
        fake_.Mouse(st.pageView, ZVT_MOUSE_UP, 494, 202);
        EXPECT_FALSE(st.dragged);
        EXPECT_EQ(CurrentPage(st), 3);
        int32_t rect[4] = {};
        EXPECT_LE(rasGetSelRect(st.doc.cache, rect), 0) << "a click leaves no selection";

        // The hand tool: the content follows the hand, clamped at the bottom.
        Do(st, kCmdFirstPage);
        Do(st, kCmdHand);
        const int start = st.scrollY;
        fake_.Mouse(st.pageView, ZVT_MOUSE_DOWN, 300, 400);
        // The hand moves up from 400 to 300, so the content moves up with it and scrollY grows by
        // 100.
        fake_.Mouse(st.pageView, ZVT_MOUSE_DRAG, 300, 300);
        EXPECT_EQ(st.scrollY, start + 100);
        // A pull far beyond the end stops at the bottom position instead of leaving the range.
        fake_.Mouse(st.pageView, ZVT_MOUSE_DRAG, 300, -100000);
        EXPECT_EQ(st.scrollY, ScrollBottom(st));
        fake_.Mouse(st.pageView, ZVT_MOUSE_UP, 300, -100000);
        EXPECT_FALSE(st.panning);
    }));
}

// The tool is switched in the middle of a drag, with no release sent before it. The unfinished
// selection has to end there, or the next mouse events would go on selecting while the hand tool
// is on.
TEST_F(ViewerWindowTest, HandToolEndsASelectionDrag) {
    const std::string pdf = File("select.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        fake_.Mouse(st.pageView, ZVT_MOUSE_DOWN, 300, 60);
        fake_.Mouse(st.pageView, ZVT_MOUSE_DRAG, 600, 120);
        // Asserted first, because without a running selection the checks after the switch would
        // pass for nothing.
        ASSERT_TRUE(st.selecting);
        Do(st, kCmdHand);
        EXPECT_FALSE(st.selecting);
        int32_t rect[4] = {};
        // The rectangle already drawn in the cache is dropped too, not just the flag.
        EXPECT_LE(rasGetSelRect(st.doc.cache, rect), 0);
    }));
}

TEST_F(ViewerWindowTest, ToolbarRunsAButtonOnlyWhenPressAndReleaseMeet) {
    const std::string pdf = File("toolbar.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        // Next page lies at 220..257, last page at 258..295, a separator at 296.
        const struct {
            const char* name;
            // The page carries over: the first row moves from page 1 to 2, the next three must
            // leave it there, and the last moves on to 3. The slots before 220 are a button 38
            // wide, a separator of 8, two buttons and the page box of 98, so x 150 falls in the
            // box, which runs from 122 to 219.
            int pressX, releaseX, page;
        } cases[] = {
            {"press and release on next", 230, 250, 2},
            {"press on next, release on last", 230, 270, 2},
            {"press on a separator", 298, 298, 2},
            {"press on the page box", 150, 150, 2},
            {"press and release on last", 260, 290, 3},
        };
        for (const auto& c : cases) {
            fake_.Mouse(st.toolbarView, ZVT_MOUSE_DOWN, c.pressX, 20);
            fake_.Mouse(st.toolbarView, ZVT_MOUSE_UP, c.releaseX, 20);
            EXPECT_EQ(CurrentPage(st), c.page) << c.name;
            // Every release clears the pressed slot, also when no command ran; a slot left over
            // could match a later release.
            EXPECT_EQ(st.pressedSlot, -1) << c.name;
        }
        fake_.Mouse(st.toolbarView, ZVT_MOUSE_MOVE, 230, 20);
        // The slot number counts separators and the page box as well: before next page come a
        // button, a separator, two buttons and the box, so it is 5.
        EXPECT_EQ(st.hotSlot, 5);
        fake_.Mouse(st.toolbarView, ZVT_MOUSE_LEAVE, 230, 20);
        // Leaving clears the highlight even though the event still carries the coordinates of the
        // button.
        EXPECT_EQ(st.hotSlot, -1);
        // Tool tips: one rectangle per button, the page box included.
        EXPECT_EQ(V(st.toolbarView).tooltips.size(), 23u);
        EXPECT_EQ(V(st.toolbarView).tooltips[0].first, "Open");
    }));
}

TEST_F(ViewerWindowTest, ToolbarDrawsPressedAndHotButtons) {
    const std::string pdf = File("draw.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        // The hand button is a toggle and is drawn as pressed for as long as its tool is on,
        // without the mouse being held on it. This gives a pressed and a hot button in the same
        // drawing.
        Do(st, kCmdHand);
        fake_.Mouse(st.toolbarView, ZVT_MOUSE_MOVE, 230, 20);  // next page hot
        const auto ops = fake_.Draw(st.toolbarView);
        ASSERT_FALSE(ops.empty());
        // The operations come back in drawing order; a background painted later would cover the
        // buttons.
        EXPECT_EQ(ops[0].what, "background");
        int handX = -1;
        for (const ToolbarSlot& slot : st.slots)
            if (zorva::viewercore::ToolbarTable()[static_cast<size_t>(slot.button)].id == kCmdHand) handX = slot.x;
        bool pressedHand = false, hotNext = false;
        int separators = 0;
        for (const auto& op : ops) {
            // The pressed fill has to cover the whole slot, 38 by 40. If the hand button was not
            // found, handX is still -1, no fill matches and the test fails.
            if (op.what == "fill" && op.rgb == kPressedFill && op.x == handX && op.w == 38 && op.h == 40)
                pressedHand = true;
            if (op.what == "fill" && op.rgb == kHotFill && op.x == 220) hotNext = true;
            if (op.what == "fill" && op.w == 1 && op.y == 6 && op.h == 28) ++separators;
        }
        EXPECT_TRUE(pressedHand);
        EXPECT_TRUE(hotNext);
        EXPECT_EQ(separators, 7);
    }));
}

TEST_F(ViewerWindowTest, ScrollBarsFollowAndMoveTheView) {
    const std::string pdf = File("bars.pdf", viewertest::ThreePages());
    ASSERT_TRUE(Show(pdf, [&](State& st) {
        EXPECT_TRUE(V(st.vScroller).enabled);
        EXPECT_FALSE(V(st.hScroller).enabled) << "the page fits across";
        // The knob is the share of the content that is visible, so 1.0 means that nothing is left
        // to scroll to.
        EXPECT_EQ(V(st.hScroller).knob, 1.0);
        const int bottom = ScrollBottom(st);
        const struct {
            int part;
            double value;
            // Each position follows from the row before. A page step of the bar is 765 pixels,
            // longer than the 600 of the page keys. The knob's value is a fraction of the bottom
            // position, rounded to the nearest pixel: a bottom of 1001 would give 500.5 and so
            // 501. The last row names no part, so its value of 0 must not move the view.
            int y;
        } cases[] = {
            {ZVT_PART_INC_LINE, 0, 40},
            {ZVT_PART_DEC_LINE, 0, 0},
            {ZVT_PART_INC_PAGE, 0, 765},
            {ZVT_PART_DEC_PAGE, 0, 0},
            {ZVT_PART_KNOB, 1.0, bottom},
            {ZVT_PART_KNOB, 0.5, static_cast<int>(bottom * 0.5 + 0.5)},
            {ZVT_PART_NONE, 0, static_cast<int>(bottom * 0.5 + 0.5)},
        };
        for (const auto& c : cases) {
            fake_.Scroller(st.vScroller, c.part, c.value);
            EXPECT_EQ(st.scrollY, c.y) << c.part;
        }
        // The bar is set back from the view's position, so after the last row it still stands near
        // the middle; the tolerance allows for rounding to whole pixels.
        EXPECT_NEAR(V(st.vScroller).value, 0.5, 0.01);
    }));
}
