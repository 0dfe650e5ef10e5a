// The converter's entry: finding the root, its viewBox, the intrinsic and
// target sizes, fitting the viewBox into the viewport, and SVGGetInfo.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vector/svg/svg_converter.h"

namespace zorva {
namespace {

// The six numbers are in PDF order: x' = m0 * x + m2 * y + m4 and y' = m1 * x + m3 * y + m5. The
// last two entries are thus the shift.
void ExpectMatrix(const SvgMatrix& got, const SvgMatrix& want, const std::string& what) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " [" << i << "]";
}

TEST(SvgViewport, FitViewportMatrices) {
    // The viewBox comes in as numbers; the tag supplies the preserveAspectRatio. Meet takes the
    // smaller ratio and slice the larger, here 400 / 100 = 4. With xMidYMin the width becomes 800,
    // so x shifts by (400 - 800) / 2 = -200. Without a flip, the origin (10, 20) at scale 1 gives
    // 50 - 10 = 40 and 0 - 20 = -20. A viewBox side of zero or less gives the identity, even when
    // a flip is asked for.
    struct Case {
        const char* tag;
        double vw, vh;
        double vbX, vbY, vbW, vbH;
        bool fit, flip;
        SvgMatrix matrix;
        bool clip;
    } cases[] = {
        // meet: s = 2, centred vertically (ty = 100)
        {"<svg viewBox='0 0 200 100'/>", 400, 400, 0, 0, 200, 100, true, true, {2, 0, 0, -2, 0, 300}, false},
        {"<svg preserveAspectRatio='xMinYMin slice'/>", 400, 400, 0, 0, 200, 100, true, true,
         {4, 0, 0, -4, 0, 400}, true},
        {"<svg preserveAspectRatio='defer none'/>", 400, 400, 0, 0, 200, 100, true, true,
         {2, 0, 0, -4, 0, 400}, false},
        {"<svg preserveAspectRatio='none slice'/>", 400, 400, 0, 0, 200, 100, true, true,
         {2, 0, 0, -4, 0, 400}, false},
        // an align word shorter than 8 characters keeps Mid Mid
        {"<svg preserveAspectRatio='xMax'/>", 400, 400, 0, 0, 200, 100, true, true, {2, 0, 0, -2, 0, 300},
         false},
        {"<svg preserveAspectRatio='xMaxYMax meet'/>", 400, 400, 0, 0, 200, 100, true, true,
         {2, 0, 0, -2, 0, 200}, false},
        {"<svg preserveAspectRatio=' DEFER  xmidymin  SLICE '/>", 400, 400, 0, 0, 200, 100, true, true,
         {4, 0, 0, -4, -200, 400}, true},
        // without a flip, the viewBox origin moves to the aligned corner
        {"<svg/>", 200, 100, 10, 20, 100, 100, true, false, {1, 0, 0, 1, 40, -20}, false},
        {"<svg preserveAspectRatio='XMINYMAX SLICE'/>", 100, 100, 0, 0, 50, 100, true, false,
         {2, 0, 0, 2, 0, -100}, true},
        {"<svg/>", 100, 100, 0, 0, 50, 50, true, false, {2, 0, 0, 2, 0, 0}, false},
        // nothing to fit
        {"<svg/>", 300, 150, 0, 0, 10, 10, false, true, {1, 0, 0, -1, 0, 150}, false},
        {"<svg/>", 300, 150, 0, 0, 10, 10, false, false, {1, 0, 0, 1, 0, 0}, false},
        {"<svg/>", 300, 150, 0, 0, 0, 10, true, true, {1, 0, 0, 1, 0, 0}, false},
        {"<svg/>", 300, 150, 0, 0, 10, -1, true, false, {1, 0, 0, 1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const SvgViewportFit f =
            SvgConverter::FitViewport(c.tag, c.vw, c.vh, c.vbX, c.vbY, c.vbW, c.vbH, c.fit, c.flip);
        ExpectMatrix(f.matrix, c.matrix, c.tag);
        // Slice alone asks for a clip, and "none slice" does not. The clip rectangle is filled in
        // either way and is the whole viewport, before any target offset.
        EXPECT_EQ(f.clip, c.clip) << c.tag;
        EXPECT_EQ(f.clipX, 0) << c.tag;
        EXPECT_EQ(f.clipY, 0) << c.tag;
        EXPECT_EQ(f.clipWidth, c.vw) << c.tag;
        EXPECT_EQ(f.clipHeight, c.vh) << c.tag;
    }
}

TEST(SvgViewport, RootMapsIntoTheTarget) {
    // The target's corner is added after the fit: 20 + 300 = 320 in the first row and 20 + 400 =
    // 420 in the second. A side of zero or less counts as not given, so with width -5 and height
    // 25 the width becomes 50 and the scale 0.25.
    struct Case {
        const char* svg;
        double x, y, w, h;
        SvgMatrix base;
        const char* clip;  // the clip line after the header, or ""
    } cases[] = {
        {"<svg viewBox='0 0 200 100'/>", 10, 20, 400, 400, {2, 0, 0, -2, 10, 320}, ""},
        {"<svg viewBox='0 0 200 100' preserveAspectRatio='xMinYMin slice'/>", 10, 20, 400, 400,
         {4, 0, 0, -4, 10, 420}, "10.000 20.000 400.000 400.000 re W n\n"},
        // 200px by 100px is the intrinsic size and, without a viewBox, the
        // user space too: scale 1
        {"<svg width='200px' height='100px'></svg>", 0, 0, 0, 0, {1, 0, 0, -1, 0, 100}, ""},
        // both sides below 72: the larger becomes 72
        {"<svg width='20' height='10'/>", 0, 0, 0, 0, {3.6, 0, 0, -3.6, 0, 36}, ""},
        // one side given: the other follows the intrinsic aspect
        {"<svg viewBox='0 0 200 100'/>", 0, 0, 100, 0, {0.5, 0, 0, -0.5, 0, 50}, ""},
        {"<svg viewBox='0 0 200 100'/>", 0, 0, -5, 25, {0.25, 0, 0, -0.25, 0, 25}, ""},
        // a viewBox of three numbers falls back to width and height
        {"<svg viewBox='0 0 50' width='30' height='60'/>", 0, 0, 60, 120, {2, 0, 0, -2, 0, 120}, ""},
    };
    for (const Case& c : cases) {
        SvgConverter conv;
        // The old text must be replaced, not appended to; the comparison of the first characters
        // below would show it.
        std::string out = "stale";
        ASSERT_TRUE(conv.Run(c.svg, c.x, c.y, c.w, c.h, out)) << c.svg;
        ExpectMatrix(conv.baseMatrix, c.base, c.svg);
        const std::string head = std::string("q\n0 j 0 J\n") + c.clip;
        EXPECT_EQ(out.compare(0, head.size(), head), 0) << c.svg << "\n" << out;
        // The sought text and its line feed are the last 8 characters of the header, hence the
        // offset. Without a clip line it must not occur at all.
        EXPECT_EQ(out.find(" re W n"), std::string(c.clip).empty() ? std::string::npos : head.size() - 8)
            << c.svg;
        // This guards the substr below, which would throw on a shorter string.
        ASSERT_GE(out.size(), 2u);
        // The closing Q pairs with the q at the start, so the drawing leaves the page's graphics
        // state as it was.
        EXPECT_EQ(out.substr(out.size() - 2), "Q\n") << c.svg;
        EXPECT_EQ(out, conv.outContent);
    }
}

TEST(SvgViewport, RootViewBoxAndPercentBase) {
    SvgConverter conv;
    std::string out;
    ASSERT_TRUE(conv.Run("<svg viewBox='0 0 50' width='30' height='40'/>", 0, 0, 30, 40, out));
    EXPECT_EQ(conv.rootViewBox, (std::array<double, 4>{0, 0, 30, 40}));
    // The base for percentages is the root mean square of the sides: the square root of (900 +
    // 1600) / 2 = 1250, about 35.36.
    EXPECT_NEAR(conv.percentRefLength, std::sqrt((30.0 * 30 + 40 * 40) / 2), 1e-12);

    SvgConverter conv2;
    // Commas and blanks may be mixed between the numbers, and a fifth number is ignored. A
    // complete viewBox wins over the width.
    ASSERT_TRUE(conv2.Run("<svg viewBox='-5,10 , 20 20 99' width='3in'/>", 0, 0, 10, 10, out));
    EXPECT_EQ(conv2.rootViewBox, (std::array<double, 4>{-5, 10, 20, 20}));
}

TEST(SvgViewport, RefusedDocumentsLeaveNoContent) {
    // The root's name must be in lower case, and its tag must be closed. A side of zero or less is
    // refused in the viewBox and in width or height, and 1e999 is too large for a double.
    const char* refused[] = {
        "",
        "<?xml version='1.0'?><rect/>",
        "<SVG viewBox='0 0 10 10'/>",
        "<svg viewBox='0 0 10 10'",
        "<svg viewBox='0 0 0 10'/>",
        "<svg viewBox='0 0 10 -1'/>",
        "<svg width='0' height='10'/>",
        "<svg width='-3'/>",
        "<svg viewBox='0 0 1e999 10'/>",
    };
    for (const char* svg : refused) {
        // All outputs start with values a refusal must clear, so a function that returned early
        // without touching them would fail here.
        std::string out = "stale";
        bool cut = true;
        EXPECT_FALSE(SVGToPDF(svg, 0, 0, 100, 100, "F1", SvgResourceCallbacks{}, out, &cut)) << svg;
        EXPECT_TRUE(out.empty()) << svg;
        EXPECT_FALSE(cut) << svg;
        double w = 1, h = 1;
        std::vector<std::string> ids{"stale"};
        EXPECT_FALSE(SVGGetInfo(svg, w, h, ids)) << svg;
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_TRUE(ids.empty());
    }
    // No size to be found: a target with NaN sides or one made infinite.
    std::string out = "stale";
    EXPECT_FALSE(SVGToPDF("<svg viewBox='0 0 10 10'/>", 0, 0, std::nan(""), 10, "", {}, out));
    EXPECT_TRUE(out.empty());
    // The infinite width matters because both target sides are zero, so the size has to come from
    // the document itself.
    EXPECT_FALSE(SVGToPDF("<svg viewBox='0 0 10 10' width='1e999' height='1'/>", 0, 0, 0, 0, "", {}, out));
    EXPECT_TRUE(out.empty());
}

TEST(SvgViewport, TextBeforeTheRootHasNoEffect) {
    const std::string plain = "<svg viewBox='0 0 10 10'><rect width='5' height='5'/></svg>";
    const std::string prefixed =
        "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE svg PUBLIC '-//x//DTD y//EN' 'z'>\n"
        "<!-- a drawing -->\n" +
        plain + "\n<!-- after -->";
    std::string a, b;
    ASSERT_TRUE(SVGToPDF(plain, 1, 2, 30, 40, "F1", {}, a));
    ASSERT_TRUE(SVGToPDF(prefixed, 1, 2, 30, 40, "F1", {}, b));
    // The two outputs must agree byte for byte, so the prologue and the trailing comment may not
    // leave even a blank behind.
    EXPECT_EQ(a, b);

    SvgConverter conv;
    std::string out;
    ASSERT_TRUE(conv.Run(prefixed, 0, 0, 10, 10, out));
    // The declaration, the doctype and the comments make no nodes, so the root is at index 0.
    ASSERT_EQ(conv.nodes.size(), 2u);
    EXPECT_EQ(conv.nodes[0].tagName, "svg");
    EXPECT_EQ(conv.nodes[1].tagName, "rect");
}

TEST(SvgViewport, FirstOfDuplicateIdsWins) {
    SvgConverter conv;
    std::string out;
    ASSERT_TRUE(conv.Run("<svg viewBox='0 0 10 10'><g id='a'><rect id='a'/><rect id=''/></g>"
                         "<circle id='b'/><path id='a'/></svg>",
                         0, 0, 10, 10, out));
    // Nodes are numbered in document order: svg 0, g 1, the two rects 2 and 3, circle 4, path 5.
    // The empty id is not indexed, and the later uses of 'a' do not displace the g.
    ASSERT_EQ(conv.nodes.size(), 6u);
    EXPECT_EQ(conv.idIndex.size(), 2u);
    EXPECT_EQ(conv.idIndex.at("a"), 1);
    EXPECT_EQ(conv.idIndex.at("b"), 4);
}

TEST(SvgViewport, IntrinsicSize) {
    // An inch is 96 units, so 12pt is 12 * 96 / 72 = 16. In the percentage row the sides are 40
    // and 30, both below 72, so both grow by 72 / 40 = 1.8 to 72 and 54. In the 3em row the height
    // of 80 keeps the width at 36. With no size and no viewBox the result is 100 x 100, whatever
    // numbers are passed in.
    struct Case {
        const char* tag;
        double vbW, vbH;
        bool hasViewBox;
        double w, h;
    } cases[] = {
        {"<svg width='200px' height='100px'>", 100, 100, false, 200, 100},
        {"<svg width='20' height='10'>", 20, 10, false, 72, 36},
        {"<svg width='10' height='20'>", 10, 20, false, 36, 72},
        {"<svg width='2in' height='1in'>", 0, 0, false, 192, 96},
        {"<svg width='12pt' height='200'>", 0, 0, false, 16, 200},
        // a percentage is ignored: the viewBox size stands in
        {"<svg width='50%' height='30' viewBox='0 0 40 20'>", 40, 20, true, 72, 54},
        {"<svg viewBox='0 0 300 150'>", 300, 150, true, 300, 150},
        {"<svg>", 300, 150, false, 100, 100},
        {"<svg width='0' height='-5' viewBox='0 0 80 90'>", 80, 90, true, 80, 90},
        {"<svg width='3em' height='80'>", 20, 20, false, 36, 80},  // 12 units to the em
        // only when both sides are below 72
        {"<svg width='10' height='72'>", 0, 0, false, 10, 72},
    };
    for (const Case& c : cases) {
        // Neither start value is a possible result, so a side left unset would show.
        double w = -1, h = -1;
        ResolveIntrinsicSize(c.tag, c.vbW, c.vbH, c.hasViewBox, w, h);
        EXPECT_NEAR(w, c.w, 1e-9) << c.tag;
        EXPECT_NEAR(h, c.h, 1e-9) << c.tag;
    }
}

TEST(SvgViewport, GetInfoSizeAndSymbols) {
    double w = 0, h = 0;
    std::vector<std::string> ids{"stale"};
    ASSERT_TRUE(SVGGetInfo("<?xml version='1.0'?><svg viewBox='0 0 64 32'><defs>"
                           "<symbol id='one'><rect/></symbol><symbol><circle/></symbol>"
                           "<SYMBOL id='two'/><g id='three'/><symbol id=''/><symbol id='one'/></defs></svg>"
                           "<symbol id='after'/>",
                           w, h, ids));
    EXPECT_DOUBLE_EQ(w, 72);
    EXPECT_DOUBLE_EQ(h, 36);
    // Ids come in document order and repeats are kept, unlike in the converter's index. The tag
    // name matches in either case, while symbols with no id or an empty one, and those behind the
    // root's end, are left out.
    EXPECT_EQ(ids, (std::vector<std::string>{"one", "two", "one"}));

    // The same list is passed again and must come back empty, not with the earlier ids. Width and
    // height win over the viewBox, so the size is 192 x 96.
    ASSERT_TRUE(SVGGetInfo("<svg width='2in' height='1in' viewBox='0 0 10 10'/>", w, h, ids));
    EXPECT_DOUBLE_EQ(w, 192);
    EXPECT_DOUBLE_EQ(h, 96);
    EXPECT_TRUE(ids.empty());
}

}  // namespace
}  // namespace zorva
