// Pure rules of the viewer: page navigation, scrolling arithmetic, zoom and
// rotation steps, panel flags, window layout, page-box text, the toolbar
// table and the thumbnail strip geometry. Expected values are the viewer's
// documented behaviour, worked out by hand.

#include "viewer/viewer_rules.h"

#include <gtest/gtest.h>

#include <climits>

#include "viewer/viewer_document.h"
#include "viewer/viewer_thumbs.h"
#include "viewer/viewer_toolbar.h"

namespace {

using namespace zorva::viewerwin;

// The result is held to 1..count, so first, previous, next and last need no bounds check by the
// caller. 110 is no page command and leaves page 4 as it was. The INT_MAX and INT_MIN rows show
// that a step at either end of int must not overflow.
TEST(ViewerPageRules, NavigationCommandsStayWithinTheDocument) {
    struct Case {
        int command, current, count, expected;
    } cases[] = {
        {101, 3, 5, 1},       {102, 3, 5, 2}, {102, 1, 5, 1}, {103, 3, 5, 4},
        {103, 5, 5, 5},       {104, 2, 5, 5}, {110, 4, 5, 4}, {103, INT_MAX, INT_MAX, INT_MAX},
        {102, INT_MIN, 5, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NavClamped(c.command, c.current, c.count), c.expected)
            << c.command << " from " << c.current << " of " << c.count;
    // The count wins over the lower bound: an empty document gives 0.
    EXPECT_EQ(ClampPage(3, 0), 0);
    EXPECT_EQ(ClampPage(0, 5), 1);
    EXPECT_EQ(ClampPage(9, 5), 5);
}

// 0 stands for "no such page": empty text, stray characters, zero, negatives and numbers beyond
// int end there. Blanks around the number are dropped, and $, 0x or a bare X marks hexadecimal, so
// "$1F" is 31 and "X0a" is 10. A prefix without digits gives 0.
TEST(ViewerPageRules, PageBoxTextBecomesAPageNumber) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"7", 7},
        {"  12\t\n", 12},
        {"+3", 3},
        {"$1F", 31},
        {"0x10", 16},
        {"X0a", 10},
        {"-0x2", 0},
        {"0", 0},
        {"-4", 0},
        {"", 0},
        {"   ", 0},
        {"4a", 0},
        {"1 2", 0},
        {"2147483647", INT_MAX},
        {"2147483648", 0},
        {"0x", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PageEditTarget(c.text), c.expected) << '"' << c.text << '"';
    // The view needs its explicit length of 2, or the text would end at the NUL. The literal is in
    // two pieces because "\05" would be read as one octal escape. A leading NUL is skipped,
    // leaving 5.
    EXPECT_EQ(PageEditTarget(std::string_view("\0"
                                              "5",
                                              2)),
              5);
}

TEST(ViewerScrollRules, WheelAndKeysMoveByTheDocumentedSteps) {
    // One wheel notch (120) is 40 pixels; smaller deltas accumulate.
    EXPECT_EQ(WheelAccum(0, 120), std::make_pair(40, 0));
    // The second value is a remainder in 120ths of a pixel, to be passed back in with the next
    // delta. A delta of 1 adds 40: too little for a pixel from 0, but exactly one pixel on top of
    // a stored 80.
    EXPECT_EQ(WheelAccum(0, 1), std::make_pair(0, 40));
    EXPECT_EQ(WheelAccum(80, 1), std::make_pair(1, 0));
    // -4 x 40 = -160, which is one pixel back with -40 left: the division cuts toward zero, so the
    // remainder keeps the sign of the movement.
    EXPECT_EQ(WheelAccum(0, -4), std::make_pair(-1, -40));
    EXPECT_EQ(SinglePageWheelStep(1), -1);
    // A zero delta takes the same branch as a positive one and steps back a page.
    EXPECT_EQ(SinglePageWheelStep(0), -1);
    EXPECT_EQ(SinglePageWheelStep(-1), 1);

    // The result is a target position, not a distance. From 1000, keys 33 and 34 move 600 and keys
    // 38 and 40 move 40. Key 35 returns the largest int, so the caller must still clamp it to the
    // content; an unknown key returns the start position.
    struct Key {
        int key;
        int64_t expected;
    } keys[] = {{33, 400}, {34, 1600}, {35, 2147483647}, {36, 0}, {38, 960}, {40, 1040}, {65, 1000}};
    for (const Key& k : keys) EXPECT_EQ(KeyScrollDelta(k.key, 1000), k.expected) << "key " << k.key;

    // The content follows the pointer, so the scroll moves against the drag: 20 to the right gives
    // 100 - 20 = 80, and 40 upward gives 200 + 40 = 240.
    EXPECT_EQ(PanScrollPos(100, 200, 50, 60, 70, 20), std::make_pair(80, 240));
    // Two pixels on both axes still count as a click; three on either axis, in either direction,
    // start a drag.
    EXPECT_FALSE(DragPastThreshold(10, 10, 12, 8));
    EXPECT_TRUE(DragPastThreshold(10, 10, 13, 10));
    EXPECT_TRUE(DragPastThreshold(10, 10, 10, 7));
    // The comparison fixes the order as well: the following page comes before the preceding one.
    EXPECT_EQ(PrefetchNeighbors(4), (std::vector<int>{5, 3}));
}

// The arguments are the scroll position, the page's old top and next top, then its new top and
// next top. The first case is (400 - 300) / 200 = 0.5 of the page, so 600 + 0.5 x 400 = 800.
TEST(ViewerScrollRules, ReanchoringKeepsThePlaceWithinThePage) {
    // Halfway down a page of 200 rows stays halfway down its 400 rows.
    EXPECT_EQ(ReanchorScrollY(400, 300, 500, 600, 1000), 800);
    // Above the page's top: the new top; past its end: the new next top.
    EXPECT_EQ(ReanchorScrollY(250, 300, 500, 600, 1000), 600);
    EXPECT_EQ(ReanchorScrollY(900, 300, 500, 600, 1000), 1000);
    // Without a page height the place cannot be kept: the new top.
    EXPECT_EQ(ReanchorScrollY(400, 300, 300, 600, 1000), 600);
    // Ties round to even: a quarter of 2 rows is 0.5.
    EXPECT_EQ(ReanchorScrollY(1, 0, 4, 0, 2), 0);
    // Three quarters of 2 rows is 1.5, which goes up to 2. Together the two ties rule out both
    // always rounding up and always rounding down.
    EXPECT_EQ(ReanchorScrollY(3, 0, 4, 0, 2), 2);
}

TEST(ViewerViewRules, ZoomAndRotationSteps) {
    // Zoom is held to 0.1..8: 7 x 1.25 = 8.75 is cut to 8, and 0.11 x 0.8 = 0.088 is raised to
    // 0.1. A zero or negative zoom counts as 1 before the factor is applied.
    EXPECT_DOUBLE_EQ(ZoomBy(7.0, 1.25), 8.0);
    EXPECT_DOUBLE_EQ(ZoomBy(0.11, 0.8), 0.1);
    EXPECT_DOUBLE_EQ(ZoomBy(0.0, 1.25), 1.25);
    EXPECT_DOUBLE_EQ(ZoomBy(-3.0, 0.8), 0.8);
    EXPECT_DOUBLE_EQ(WheelZoomFactor(1), 1.25);
    EXPECT_DOUBLE_EQ(WheelZoomFactor(0), 0.8);

    // Results are brought into 0..359, also from negative angles: -450 + 720 = 270. INT_MAX + 90
    // would overflow int, so the angle has to be reduced first or summed in a wider type: INT_MAX
    // leaves 127 after division by 360, and 127 + 90 = 217.
    struct Turn {
        int rotation, delta, expected;
    } turns[] = {{0, -90, 270}, {270, 90, 0}, {-450, 0, 270}, {90, 90, 180}, {720, 0, 0}, {INT_MAX, 90, 217}};
    for (const Turn& t : turns) EXPECT_EQ(RotateDeg(t.rotation, t.delta), t.expected) << t.rotation;
    EXPECT_EQ(RotateDegForCmd(140), -90);
    EXPECT_EQ(RotateDegForCmd(141), 90);
    EXPECT_EQ(RotateDegForCmd(142), 0);
    EXPECT_EQ(PageScaleForCmd(120), 0);
    EXPECT_EQ(PageScaleForCmd(121), 1);
    EXPECT_EQ(PageScaleForCmd(122), 2);
    // -1 marks a command that sets no fit mode, since 0 is already taken by fit width.
    EXPECT_EQ(PageScaleForCmd(112), -1);
    EXPECT_EQ(PageLayoutValue(true), 0);
    EXPECT_EQ(PageLayoutValue(false), 1);
}

TEST(ViewerViewRules, CurrentPageIsTheLastTopAboveAThirdOfTheView) {
    const std::vector<int> tops = {14, 328, 542};
    const std::vector<int> heights = {300, 200, 300};
    // View of 600 rows: the probe lies 200 rows below the view's top.
    EXPECT_EQ(CurrPageAtScrollH(0, 1, tops, heights, 600, 1), 1);
    // 128 + 200 = 328 is exactly page 2's top, and reaching a top is enough; one row less still
    // gives page 1.
    EXPECT_EQ(CurrPageAtScrollH(128, 1, tops, heights, 600, 1), 2);
    EXPECT_EQ(CurrPageAtScrollH(127, 1, tops, heights, 600, 1), 1);
    EXPECT_EQ(CurrPageAtScrollH(342, 1, tops, heights, 600, 1), 3);
    // With no pages, or with the probe above the first top, the current page passed in comes back
    // unchanged.
    EXPECT_EQ(CurrPageAtScrollH(0, 7, {}, {}, 600, 1), 7);
    EXPECT_EQ(CurrPageAtScrollH(0, 5, {50}, {10}, 0, 1), 5);
    EXPECT_EQ(CurrPageAtScroll(328, 1, tops, heights, 9), 2);
    // Row 327 lies past page 1's end at 314 and before page 2's top at 328. No page matches, so
    // the passed page 4 is kept.
    EXPECT_EQ(CurrPageAtScroll(327, 4, tops, heights, 9), 4);
}

// Rectangles are x, y, width, height. The top 40 rows are kept free, and a panel takes its width
// from the left of the page area: 1000 - 260 = 740. When both panels are asked for, bookmarks win.
// The find field lies over the page area without shrinking it.
TEST(ViewerLayoutRules, PanelsPageAreaAndFindField) {
    struct Case {
        bool bookmarks, thumbnails, find;
        int kind;
        Rect pageArea, panel;
    } cases[] = {
        {true, false, false, 1, {260, 40, 740, 780}, {0, 40, 260, 780}},
        {false, true, false, 2, {172, 40, 828, 780}, {0, 40, 172, 780}},
        {false, false, true, 0, {0, 40, 1000, 780}, {0, 0, 0, 0}},
        {true, true, true, 1, {260, 40, 740, 780}, {0, 40, 260, 780}},
    };
    for (const Case& c : cases) {
        const MainLayout l = ComputeMainLayout(1000, 820, c.bookmarks, c.thumbnails, c.find);
        EXPECT_EQ(l.panelKind, c.kind);
        EXPECT_EQ(l.pageArea, c.pageArea);
        EXPECT_EQ(l.panel, c.panel);
        EXPECT_EQ(l.findVisible, c.find);
        EXPECT_EQ(l.find, c.find ? (Rect{752, 44, 224, 22}) : Rect{});
    }
    EXPECT_EQ(FindEditRect(1000), (Rect{752, 44, 224, 22}));
    EXPECT_EQ(PageBoxY(0, 40), 9);
    EXPECT_EQ(PageBoxY(0, 10), 1);
}

// Having both flags set is not a state to keep, but toggling must still cope with it: the named
// panel is switched off and the other stays. Command 152 is no panel command and returns even that
// state untouched.
TEST(ViewerLayoutRules, PanelTogglesShowAtMostOnePanel) {
    const PanelFlags none{false, false}, book{true, false}, thumbs{false, true}, both{true, true};
    struct Case {
        int command;
        PanelFlags from, expected;
    } cases[] = {
        {151, none, thumbs}, {151, book, thumbs},   {151, thumbs, none}, {151, both, book},
        {150, none, book},   {150, thumbs, book},   {150, book, none},   {150, both, thumbs},
        {152, both, book},   {152, thumbs, thumbs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TogglePanel(c.command, c.from), c.expected)
            << c.command << " from " << c.from.bookmarks << c.from.thumbnails;
    EXPECT_EQ(NormalizePanels(both), book);
    // True brings up bookmarks in place of the thumbnails. False closes the bookmarks panel but
    // leaves thumbnails showing.
    EXPECT_EQ(OpenDocPanels(true, thumbs), book);
    EXPECT_EQ(OpenDocPanels(false, thumbs), thumbs);
    EXPECT_EQ(OpenDocPanels(false, book), none);
}

// Slots number the entries between separators in table order. The page box 106 uses up slot 3
// although it has no icon, so an entry added in the middle shifts each later slot.
TEST(ViewerToolbar, TableOrderIconsAndCommands) {
    struct Row {
        int id;
        const char* icon;
        const char* tip;
        bool toggle;
        int slot;
    } rows[] = {
        {160, "open", "Open", false, 0},
        {0, "", "", false, -1},
        {101, "first", "First page", false, 1},
        {102, "prev", "Previous page", false, 2},
        {106, "", "Current page", false, 3},
        {103, "next", "Next page", false, 4},
        {104, "last", "Last page", false, 5},
        {0, "", "", false, -1},
        {110, "zoomout", "Zoom out", false, 6},
        {111, "zoomin", "Zoom in", false, 7},
        {112, "actual", "Actual size", false, 8},
        {0, "", "", false, -1},
        {120, "fitwidth", "Fit width", false, 9},
        {121, "fitheight", "Fit height", false, 10},
        {122, "fitpage", "Fit page", false, 11},
        {0, "", "", false, -1},
        {140, "rotateleft", "Rotate left", false, 12},
        {141, "rotateright", "Rotate right", false, 13},
        {0, "", "", false, -1},
        {142, "hand", "Hand tool (pan)", true, 14},
        {143, "pagelayout", "Single / continuous page", true, 15},
        {0, "", "", false, -1},
        {150, "bookmarks", "Bookmarks", false, 16},
        {151, "thumbnails", "Thumbnails", false, 17},
        {153, "layers", "Layers", false, 18},
        {152, "find", "Find", false, 19},
        {0, "", "", false, -1},
        {161, "print", "Print", false, 20},
        {162, "save", "Save", false, 21},
        {163, "pdf", "Export PDF", false, 22},
    };
    const auto& table = zorva::viewercore::ToolbarTable();
    ASSERT_EQ(table.size(), std::size(rows));
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(table[i].id, rows[i].id);
        EXPECT_EQ(table[i].separator, rows[i].id == 0);
        EXPECT_EQ(table[i].iconKey, rows[i].icon);
        EXPECT_EQ(table[i].tooltip, rows[i].tip);
        EXPECT_EQ(table[i].toggle, rows[i].toggle);
        EXPECT_EQ(table[i].iconIndex, rows[i].slot);
        EXPECT_EQ(zorva::viewercore::ToolbarEntryHasIcon(table[i]), rows[i].id != 0 && rows[i].id != 106);
    }
    // Each call must return the same table object, not a fresh copy.
    EXPECT_EQ(&table, &zorva::viewercore::ToolbarTable());
    EXPECT_EQ(IconIdxForCmd(142, table), 14);
    EXPECT_EQ(IconIdxForCmd(106, table), 3);
    EXPECT_EQ(IconIdxForCmd(999, table), -1);
    // 0 is the id of the separators, so looking it up must not yield a usable slot.
    EXPECT_EQ(IconIdxForCmd(0, table), -1);
    EXPECT_FALSE(IsToolbarCmd(100));
    EXPECT_TRUE(IsToolbarCmd(101));
    EXPECT_TRUE(IsToolbarCmd(163));
    EXPECT_FALSE(IsToolbarCmd(164));

    // Action numbers do not follow command order: 153 comes before 150. Commands 162 and 163 share
    // action 21, and 0 means nothing to do, as for the page box.
    const std::pair<int, int> actions[] = {
        {101, 1},  {102, 2},  {103, 3},  {104, 4},  {110, 5},  {111, 6},  {112, 7},  {120, 8},  {121, 9},
        {122, 10}, {140, 11}, {141, 12}, {142, 13}, {143, 14}, {153, 15}, {160, 16}, {150, 17}, {151, 18},
        {152, 19}, {161, 20}, {162, 21}, {163, 21}, {106, 0},  {105, 0},  {0, 0},
    };
    for (auto [command, action] : actions) EXPECT_EQ(CommandAction(command), action) << command;
}

// The third column uses the toolbar's command ids: open, find, print, save, zoom in and zoom out.
// The order of entries is checked too.
TEST(ViewerToolbar, ControlKeyAccelerators) {
    const std::vector<Accel> accels = AcceleratorTable();
    const uint16_t expected[][3] = {{9, 0x4F, 160}, {9, 0x46, 152}, {9, 0x50, 161},
                                    {9, 0x53, 162}, {9, 0x6B, 111}, {9, 0x6D, 110}};
    ASSERT_EQ(accels.size(), std::size(expected));
    for (size_t i = 0; i < accels.size(); ++i) {
        EXPECT_EQ(accels[i].flags, expected[i][0]);
        EXPECT_EQ(accels[i].key, expected[i][1]);
        EXPECT_EQ(accels[i].command, expected[i][2]);
    }
}

// Edges belong to a link on each side, as (10, 10) and (60, 40) show. Where links overlap, the
// first in the list wins: (55, 35) lies in both and gives page 3. 0 means no link was hit.
TEST(ViewerDocumentRules, LinkRectanglesAndLayerMenu) {
    const std::vector<VLink> links = {{10, 10, 60, 40, 3}, {50, 30, 90, 80, 2}};
    struct Hit {
        double x, y;
        int page;
    } hits[] = {{10, 10, 3}, {60, 40, 3}, {55, 35, 3}, {70, 35, 2}, {90, 80, 2}, {9.99, 20, 0}, {95, 50, 0}};
    for (const Hit& h : hits) EXPECT_EQ(HitLinkInRects(links, h.x, h.y), h.page) << h.x << "," << h.y;
    EXPECT_EQ(HitLinkInRects({}, 1, 1), 0);

    EXPECT_EQ(LayerMenuId(1), 400);
    EXPECT_EQ(LayerMenuHandle(400), 1);
    EXPECT_EQ(LayerMenuHandle(399), 0);
    // The array is indexed by handle - 1, so handle 2 reads the 1 and is unchecked. A handle
    // outside 1..3 or a missing array counts as visible.
    const uint8_t hidden[] = {0, 1, 0};
    EXPECT_TRUE(LayerMenuChecked(1, hidden, 3));
    EXPECT_FALSE(LayerMenuChecked(2, hidden, 3));
    EXPECT_TRUE(LayerMenuChecked(4, hidden, 3));
    EXPECT_TRUE(LayerMenuChecked(0, hidden, 3));
    EXPECT_TRUE(LayerMenuChecked(2, nullptr, 3));
    EXPECT_TRUE(LayerToggleApplies(3, 3));
    EXPECT_FALSE(LayerToggleApplies(0, 3));
    EXPECT_FALSE(LayerToggleApplies(4, 3));
}

TEST(ViewerThumbRules, StripLayoutHitTestingAndLabels) {
    // Widths below 16 fall back to 172. The page is 12 narrower than the strip.
    EXPECT_EQ(ThumbStripWidth(15), 172);
    EXPECT_EQ(ThumbStripWidth(16), 16);
    EXPECT_EQ(ThumbPageWidth(172), 160);
    EXPECT_EQ(ThumbPageWidth(20), 8);
    // US letter in a 160-pixel thumbnail: 792 x 160 / 612 = 207.06.
    EXPECT_EQ(ThumbPageHeight(612, 792, 160), 207);
    // Sizes that are not positive are replaced by US letter, and a very flat page still gets one
    // row: 160 / 1000 would otherwise round to 0.
    EXPECT_EQ(ThumbPageHeight(0, -1, 160), 207);
    EXPECT_EQ(ThumbPageHeight(1000, 1, 160), 1);

    const panels::ThumbLayout l = ComputeThumbLayout(172, {{612, 792}, {792, 612}, {0, 0}});
    EXPECT_EQ(l.pageW, 160);
    // 160 x 612 / 792 = 123.6.
    EXPECT_EQ(l.heights, (std::vector<int>{207, 124, 207}));
    // Each top is the previous top plus that page's height plus a gap of 24: 24 + 207 + 24 = 255,
    // then 255 + 124 + 24 = 403. The content height adds a last gap: 403 + 207 + 24 = 634.
    EXPECT_EQ(l.tops, (std::vector<int>{24, 255, 403}));
    EXPECT_EQ(l.contentH, 634);

    // The gap below a thumbnail belongs to the page above it: page 1 ends at 231, yet rows up to
    // 254 still hit it. Rows above the first top also give page 1.
    struct Hit {
        int y, page;
    } hits[] = {{0, 1}, {23, 1}, {24, 1}, {254, 1}, {255, 2}, {402, 2}, {403, 3}, {INT_MAX, 3}};
    for (const Hit& h : hits) EXPECT_EQ(ThumbHitPage(h.y, l.tops), h.page) << h.y;
    EXPECT_EQ(ThumbHitPage(500, {}), 1);

    // The label's bottom is the next top less the scroll, 255 - 100 = 155, and it is 21 high.
    // Visibility goes by that bottom: 324 still passes in a view of 300, 325 does not, and neither
    // does -1.
    const ThumbNumber shown = ThumbNumberGeom(255, 100, 172, 300);
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.left, 0);
    EXPECT_EQ(shown.top, 134);
    EXPECT_EQ(shown.right, 172);
    EXPECT_EQ(shown.bottom, 155);
    EXPECT_TRUE(ThumbNumberGeom(424, 100, 172, 300).visible);
    EXPECT_FALSE(ThumbNumberGeom(425, 100, 172, 300).visible);
    EXPECT_FALSE(ThumbNumberGeom(99, 100, 172, 300).visible);

    EXPECT_EQ(ThumbWheelScrollY(500, 120), 440);
    EXPECT_EQ(ThumbWheelScrollY(500, -240), 620);
    // Only whole notches of 120 count, 60 pixels each; a smaller delta is dropped, as the function
    // has no remainder to carry.
    EXPECT_EQ(ThumbWheelScrollY(500, 119), 500);
}

}  // namespace
