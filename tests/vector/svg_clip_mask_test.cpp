#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "vector/svg/svg_converter.h"

// Clip paths and masks in the converter's content text. Unless a case says
// otherwise the drawing's viewBox is 0 0 100 100 drawn into a 100 x 100
// target, so a user point (x, y) is written as "x 100-y"; expected numbers
// are worked out by hand beside each case.

namespace {

using zorva::SvgConverter;
using zorva::SvgResourceCallbacks;

std::string F(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string Svg(const std::string& body, const char* viewBox = "0 0 100 100") {
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewBox + "\">" + body +
           "</svg>";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Each text found after the previous one.
::testing::AssertionResult HasInOrder(const std::string& out, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = out.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order) \"" << part << "\" in\n" << out;
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

// A soft-mask service that names each mask after its call number and keeps
// what it was given.
struct MaskCall {
    std::string content;
    double x0, y0, x1, y1;
};

struct Recorder {
    std::shared_ptr<std::vector<MaskCall>> calls = std::make_shared<std::vector<MaskCall>>();
    bool decline = false;

    SvgResourceCallbacks Services() const {
        SvgResourceCallbacks s;
        auto list = calls;
        const bool no = decline;
        s.softMaskService = [list, no](const std::string& content, double x0, double y0, double x1,
                                       double y1) {
            list->push_back({content, x0, y0, x1, y1});
            return no ? std::string() : "SM" + std::to_string(list->size());
        };
        s.tilingService = [](const std::string&, double, double) { return std::string("P1"); };
        s.groupService = [](const std::string& content, double x0, double y0, double x1, double y1, double,
                            int32_t) {
            return "GROUP " + F(x0) + " " + F(y0) + " " + F(x1) + " " + F(y1) + "\n" + content + "ENDGROUP\n";
        };
        return s;
    }
};

std::string Convert(const std::string& svg, const SvgResourceCallbacks& services = {}, double size = 100) {
    std::string out;
    EXPECT_TRUE(zorva::SVGToPDF(svg, 0, 0, size, size, "F1", services, out));
    return out;
}

// The four lines of an unrounded rect child or shape from its output corners.
std::string RectPath(double x0, double y0, double x1, double y1) {
    return F(x0) + " " + F(y0) + " m\n" + F(x1) + " " + F(y0) + " l\n" + F(x1) + " " + F(y1) + " l\n" +
           F(x0) + " " + F(y1) + " l\n";
}

const char kFill[] = "h\n0.000 0.000 0.000 rg\nf\n";

// ---------------------------------------------------------------- clip paths

TEST(SvgClip, ElementWithoutClipOrMaskIsOnlyBracketed) {
    // Preamble, the root's bracket, the rectangle's bracket around its path
    // and default black fill.
    const std::string out = Convert(Svg("<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>"));
    EXPECT_EQ(out, "q\n0 j 0 J\nq\nq\n" + RectPath(10, 90, 30, 70) + kFill + "Q\nQ\nQ\n");
}

struct ClipCase {
    const char* name;
    std::string svg;
    std::vector<std::string> has;    // in order
    std::vector<std::string> lacks;  // anywhere
    std::string counted = {};
    size_t count = 0;
};

TEST(SvgClip, ClipOutlines) {
    const std::string rect = "<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" clip-path=\"url(#c)\"/>";
    // The rectangle's own outline: (10, 20)-(40, 60) becomes x 10..40, y 80..40.
    const std::string own = RectPath(10, 80, 40, 40) + kFill;
    const std::vector<ClipCase> cases = {
        // The measured box is x 10..40, y 40..80; the unit square covers it.
        {"bounding-box clip of the unit square is the element's box",
         Svg("<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect width=\"1\" "
             "height=\"1\"/></clipPath>" +
             rect),
         {"q\nq\n" + RectPath(10, 80, 40, 40) + "W n\n" + own + "Q\n"},
         {}},
        // Units are read case-blind and trimmed.
        {"clipPathUnits compare without case",
         Svg("<clipPath id=\"c\" clipPathUnits=\" OBJECTBOUNDINGBOX \"><rect width=\"1\" height=\"1\"/>"
             "</clipPath>" +
             rect),
         {RectPath(10, 80, 40, 40) + "W n\n" + own},
         {}},
        // The top half of the object's box (y 0..0.5) is its upper half on
        // the page: user y 20..40, written y 80..60.
        {"bounding-box clip keeps the object's top on top",
         Svg("<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect width=\"1\" height=\"0.5\"/>"
             "</clipPath>" +
             rect),
         {RectPath(10, 80, 40, 60) + "W n\n" + own},
         {}},
        // User space: the clip child's numbers go through the element's matrix.
        {"user-space clip",
         Svg("<clipPath id=\"c\"><rect x=\"15\" y=\"25\" width=\"5\" height=\"5\"/></clipPath>" + rect),
         {"q\n" + RectPath(15, 75, 20, 70) + "W n\n" + own + "Q\n"},
         {"W* n"}},
        // The group's transform places the clip; the clipPath's own transform
        // acts before it: (1, 1) -> scale 2 -> (2, 2) -> translate -> (12, 2).
        {"clipPath transform before the element's matrix",
         Svg("<g transform=\"translate(10 0)\" clip-path=\"url(#c)\"><rect width=\"50\" height=\"50\"/></g>"
             "<clipPath id=\"c\" transform=\"scale(2)\"><rect x=\"1\" y=\"1\" width=\"1\" "
             "height=\"1\"/></clipPath>"),
         {RectPath(12, 98, 14, 96) + "W n\nq\n" + RectPath(10, 100, 60, 50)},
         {}},
        {"rect and circle give both outlines and one W n",
         Svg("<clipPath id=\"c\"><rect width=\"10\" height=\"10\"/><circle cx=\"50\" cy=\"50\" "
             "r=\"10\"/></clipPath>" +
             rect),
         {RectPath(0, 100, 10, 90), "60.000 50.000 m\n60.000 44.477 55.523 40.000 50.000 40.000 c\n",
          "60.000 50.000 c\nW n\n" + own},
         {"W* n"},
         "W n\n",
         1},
        {"clip-rule evenodd in style makes the whole clip W*",
         Svg("<clipPath id=\"c\"><rect width=\"10\" height=\"10\"/>"
             "<rect x=\"20\" width=\"10\" height=\"10\" style=\"fill: red ; clip-rule : "
             "evenodd\"/></clipPath>" +
             rect),
         {RectPath(0, 100, 10, 90) + RectPath(20, 100, 30, 90) + "W* n\n" + own},
         {"W n"}},
        {"clip-rule attribute without case",
         Svg("<clipPath id=\"c\"><rect width=\"10\" height=\"10\" clip-rule=\" EvenOdd\"/></clipPath>" +
             rect),
         {"W* n\n"},
         {"W n"}},
        // Neither fill-rule nor a later nonzero child turns it back.
        {"fill-rule is no clip rule, nonzero does not reset",
         Svg("<clipPath id=\"c\"><rect width=\"1\" height=\"1\" clip-rule=\"evenodd\"/>"
             "<rect width=\"1\" height=\"1\" clip-rule=\"nonzero\"/></clipPath>"
             "<clipPath id=\"d\"><rect width=\"1\" height=\"1\" fill-rule=\"evenodd\"/></clipPath>"
             "<rect width=\"5\" height=\"5\" clip-path=\"url(#c)\"/><rect width=\"6\" height=\"6\" "
             "clip-path=\"url(#d)\"/>"),
         {"W* n\n", "W n\n"},
         {}},
        // The use's x and y translate inside its own transform:
        // (10, 10) -> (15, 10) -> scale 2 -> (30, 20).
        {"use child with x 5",
         Svg("<defs><rect id=\"r\" x=\"10\" y=\"10\" width=\"10\" height=\"10\"/></defs>"
             "<clipPath id=\"c\"><use href=\"#r\" x=\"5\"/><use xlink:href=\" #r\" x=\"5\" "
             "transform=\"scale(2)\"/></clipPath>" +
             rect),
         {RectPath(15, 90, 25, 80), RectPath(30, 80, 50, 60), "W n\n"},
         {}},
        {"g child with its transform",
         Svg("<clipPath id=\"c\"><g transform=\"translate(5 5)\"><rect width=\"1\" height=\"1\"/>"
             "<g><polygon points=\"0 0 2 0 2 2 7\"/></g></g></clipPath>" +
             rect),
         // The polygon's odd last number is dropped; no "h".
         {RectPath(5, 95, 6, 94), "5.000 95.000 m\n7.000 95.000 l\n7.000 93.000 l\nW n\n"},
         {"h\nW n"}},
        {"ellipse, polyline and path children",
         Svg("<clipPath id=\"c\"><ellipse cx=\"50\" cy=\"50\" rx=\"20\" ry=\"10\"/>"
             "<polyline points=\"1,2 3,4\"/><path d=\"M 5 5 L 6 6 Z\"/></clipPath>" +
             rect),
         {"70.000 50.000 m\n", "1.000 98.000 m\n3.000 96.000 l\n", "5.000 95.000 m\n6.000 94.000 l\n",
          "W n\n"},
         {}},
        // Text, lines, nested viewports, "a" and "switch", definitions and
        // unusable shapes add no clip area; an empty clip still clips.
        {"children that add nothing",
         Svg("<clipPath id=\"c\"><text x=\"1\" y=\"1\">A</text><line x2=\"50\" y2=\"50\"/>"
             "<svg><rect width=\"3\" height=\"3\"/></svg><a><rect width=\"3\" height=\"3\"/></a>"
             "<switch><rect width=\"3\" height=\"3\"/></switch><defs><rect width=\"3\" height=\"3\"/></defs>"
             "<rect width=\"0\" height=\"3\"/><circle r=\"0\"/><ellipse rx=\"3\"/><polygon points=\"1 2 3\"/>"
             "<use href=\"#missing\"/><use href=\"r\"/><path/></clipPath>" +
             rect),
         {"q\nq\nW n\n" + own},
         {" l\nW n"}},
        {"a reference to another kind of element is ignored",
         Svg("<mask id=\"c\"><rect width=\"1\" height=\"1\"/></mask>" + rect),
         {"q\nq\n" + own},
         {"W n"}},
        {"references in style, quoted ones ignored",
         Svg("<clipPath id=\"c\"><rect width=\"2\" height=\"2\"/></clipPath>"
             "<rect width=\"5\" height=\"5\" style=\"clip-path: url(#c)\"/>"
             "<rect width=\"6\" height=\"6\" clip-path=\"url('#c')\"/>"),
         {RectPath(0, 100, 2, 98) + "W n\n" + RectPath(0, 100, 5, 95)},
         {},
         "W n\n",
         1},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Convert(c.svg);
        EXPECT_TRUE(HasInOrder(out, c.has));
        for (const std::string& no : c.lacks) EXPECT_EQ(out.find(no), std::string::npos) << no << "\n" << out;
        if (!c.counted.empty()) {
            EXPECT_EQ(Count(out, c.counted), c.count) << out;
        }
    }
}

TEST(SvgClip, BoundingBoxClipOfNothingWritesNoClip) {
    // The zero-width rectangle writes no points: its bracket stays empty.
    const std::string svg = Svg(
        "<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect width=\"1\" height=\"1\"/></clipPath>"
        "<rect width=\"0\" height=\"10\" clip-path=\"url(#c)\"/><g clip-path=\"url(#c)\"/>");
    EXPECT_EQ(Convert(svg), "q\n0 j 0 J\nq\nq\nQ\nq\nQ\nQ\nQ\n");
}

// A clipPath of two groups whose "use" children lead back to each other:
// the groups stand at the even depths 0..32 and each writes its square at
// the next odd depth, so the squares of the 16 groups at depths 0..30 are
// written (8 each) and the walk stops when depth 33 is reached.
TEST(SvgClip, MutuallyReferencingUsesEndAtDepth33) {
    const std::string svg =
        Svg("<defs><g id=\"g2\"><rect x=\"5\" width=\"1\" height=\"1\"/><use href=\"#g1\"/></g>"
            "<use id=\"u1\" href=\"#u2\"/><use id=\"u2\" href=\"#u1\"/></defs>"
            "<clipPath id=\"c\"><g id=\"g1\"><rect x=\"1\" width=\"1\" height=\"1\"/><use href=\"#g2\"/></g>"
            "<use href=\"#u1\"/></clipPath>"
            "<rect width=\"50\" height=\"50\" clip-path=\"url(#c)\"/>");
    SvgConverter conv;
    std::string out;
    ASSERT_TRUE(conv.Run(svg, 0, 0, 100, 100, out));
    EXPECT_EQ(Count(out, "1.000 100.000 m\n"), 8u);
    EXPECT_EQ(Count(out, "5.000 100.000 m\n"), 8u);
    EXPECT_TRUE(HasInOrder(out, {"W n\n", RectPath(0, 100, 50, 50)}));
    EXPECT_FALSE(conv.elementBudgetCut);
}

TEST(SvgClip, ClipRectCornersAgreeWithPaintedRect) {
    struct Case {
        const char* name;
        const char* radii;
        std::string outline;  // of the 40 x 20 rectangle at the origin
    };
    // rx 10 alone: ry takes 10 (half the height); k = 0.5523 x 10 = 5.523.
    const std::string rounded =
        "10.000 100.000 m\n30.000 100.000 l\n35.523 100.000 40.000 95.523 40.000 90.000 c\n"
        "40.000 90.000 l\n40.000 84.477 35.523 80.000 30.000 80.000 c\n10.000 80.000 l\n"
        "4.477 80.000 0.000 84.477 0.000 90.000 c\n0.000 90.000 l\n0.000 95.523 4.477 100.000 10.000 100.000 "
        "c\n";
    const Case cases[] = {
        {"rx alone", "rx=\"10\"", rounded},
        {"ry alone", "ry=\"10\"", rounded},
        {"a radius above half its side is capped", "rx=\"10\" ry=\"25\"", rounded},
        {"a zero radius keeps the corners square", "rx=\"10\" ry=\"0\"", RectPath(0, 100, 40, 80)},
        {"no radius", "", RectPath(0, 100, 40, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shape = std::string("<rect width=\"40\" height=\"20\" ") + c.radii + "/>";
        const std::string out = Convert(Svg("<clipPath id=\"c\">" + shape + "</clipPath>" + shape +
                                            "<rect width=\"1\" height=\"1\" clip-path=\"url(#c)\"/>"));
        // Once painted, once as the clip.
        EXPECT_TRUE(HasInOrder(out, {"q\n" + c.outline + kFill, "q\n" + c.outline + "W n\n"}));
    }
}

// ---------------------------------------------------------------- references

TEST(SvgClip, UrlReferences) {
    struct Case {
        const char* tag;
        const char* id;  // empty: none found
    };
    const Case cases[] = {
        {"<rect mask=\"url(#a)\">", "a"},
        {"<rect mask=\"  url(  #a b )  \">", "a b"},
        {"<rect mask=\"url(#a\">", "a"},
        {"<rect mask=\"url(#)\">", ""},
        {"<rect mask=\"URL(#a)\">", ""},
        {"<rect mask=\"url('#a')\">", ""},
        {"<rect mask=\"url(&quot;#a&quot;)\">", ""},
        {"<rect mask=\"#a\">", ""},
        {"<rect mask=\"none\">", ""},
        {"<rect style=\"mask: url(#s)\">", "s"},
        {"<rect style=\"mask:url(#s1);fill:red;mask:url(#s2)\">", "s2"},
        {"<rect style=\"mask:url(#s1);mask:none\">", "s1"},
        {"<rect style=\"Mask: url(#s)\">", ""},
        {"<rect style=\"mask-type: url(#s)\">", ""},
        {"<rect style=\"mask: url(#s): x\">", ""},
        // The attribute wins when it names an id, the style otherwise.
        {"<rect mask=\"url(#a)\" style=\"mask: url(#s)\">", "a"},
        {"<rect mask=\"none\" style=\"mask: url(#s)\">", "s"},
    };
    SvgConverter conv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        std::string id = "stale";
        EXPECT_EQ(conv.GetUrlRefAttr(c.tag, "mask", id), *c.id != '\0');
        EXPECT_EQ(id, c.id);
    }
}

// ---------------------------------------------------------------- masks

// A viewBox of 0 0 200 200 into a 200 x 200 target: (x, y) is written as
// "x 200-y"; the rectangle (10, 130)-(110, 180) has the output box
// (10, 20)-(110, 70), 100 x 50.
const char kMaskedRect[] =
    "<rect x=\"10\" y=\"130\" width=\"100\" height=\"50\" fill=\"red\" mask=\"url(#m)\"/>";

TEST(SvgMask, BoundingBoxRegionIsClippedToTheBox) {
    // Region (0, 15) to (120, 75): x 10 - 0.1 x 100, y 20 - 0.1 x 50, sides
    // 1.2 x 100 and 1.2 x 50; within the box it is (10, 20) to (110, 70).
    // Content in bounding-box units: the unit square's top half is the
    // upper half of the rectangle, user y 130..155, written y 70..45.
    Recorder rec;
    const std::string out = Convert(
        Svg(std::string(
                "<mask id=\"m\" maskUnits=\"objectBoundingBox\" maskContentUnits=\"objectBoundingBox\">"
                "<rect width=\"1\" height=\"0.5\"/></mask>") +
                kMaskedRect,
            "0 0 200 200"),
        rec.Services(), 200);
    ASSERT_EQ(rec.calls->size(), 1u);
    const MaskCall& call = rec.calls->front();
    EXPECT_EQ(F(call.x0) + " " + F(call.y0) + " " + F(call.x1) + " " + F(call.y1),
              "10.000 20.000 110.000 70.000");
    // The content starts from the root style: black, not the element's red.
    EXPECT_EQ(call.content, "q\n" + RectPath(10, 70, 110, 45) + kFill + "Q\n");
    // The element is painted as one group over its box under the mask.
    EXPECT_TRUE(
        HasInOrder(out, {"q\n/SM1 gs\nGROUP 10.000 20.000 110.000 70.000\nq\n" + RectPath(10, 70, 110, 20) +
                         "h\n1.000 0.000 0.000 rg\nf\nQ\nENDGROUP\nQ\nQ\n"}));
}

TEST(SvgMask, UserSpaceRegionAndContent) {
    // The default region, -10 % to 110 % of the reference length 200 in user
    // space, covers the box: the box is passed. Content keeps user space.
    Recorder rec;
    const std::string out =
        Convert(Svg(std::string("<mask id=\"m\" maskUnits=\" userSpaceOnUse\">"
                                "<rect x=\"20\" y=\"140\" width=\"10\" height=\"10\" fill=\"white\"/>"
                                "</mask>") +
                        kMaskedRect,
                    "0 0 200 200"),
                rec.Services(), 200);
    ASSERT_EQ(rec.calls->size(), 1u);
    const MaskCall& call = rec.calls->front();
    EXPECT_EQ(F(call.x0) + " " + F(call.y0) + " " + F(call.x1) + " " + F(call.y1),
              "10.000 20.000 110.000 70.000");
    EXPECT_EQ(call.content, "q\n" + RectPath(20, 60, 30, 50) + "h\n1.000 1.000 1.000 rg\nf\nQ\n");
    EXPECT_TRUE(HasInOrder(out, {"q\n/SM1 gs\nGROUP 10.000 20.000 110.000 70.000\nq\n", "Q\nENDGROUP\nQ\n"}));
}

TEST(SvgMask, FoundThroughStyle) {
    Recorder rec;
    const std::string out = Convert(
        Svg("<mask id=\"m\"><rect width=\"100\" height=\"100\" fill=\"white\"/></mask>"
            "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" style=\"fill:blue; mask : url(#m) \"/>"),
        rec.Services());
    EXPECT_EQ(rec.calls->size(), 1u);
    EXPECT_TRUE(
        HasInOrder(out, {"q\n/SM1 gs\nGROUP 10.000 70.000 30.000 90.000\nq\n" + RectPath(10, 90, 30, 70)}));
}

// Each of these leaves the rectangle drawn exactly as without a mask.
TEST(SvgMask, UnusableMasksLeaveTheElementUnmasked) {
    const std::string plain = "q\n" + RectPath(10, 90, 30, 70) + kFill + "Q\n";
    const std::string rect = "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" mask=\"url(#m)\"/>";
    struct Case {
        const char* name;
        std::string defs;
        size_t calls;  // of the soft-mask service
        bool decline = false;
        bool noService = false;
    };
    const Case cases[] = {
        {"no children", "<mask id=\"m\"/>", 0},
        // Every drawn element writes at least its bracket, so only children
        // that are never drawn leave the content empty.
        {"children that are never drawn",
         "<mask id=\"m\"><defs><rect width=\"5\" height=\"5\"/></defs><title>t</title>"
         "<clipPath><rect width=\"5\" height=\"5\"/></clipPath></mask>",
         0},
        {"the service declines", "<mask id=\"m\"><rect width=\"5\" height=\"5\"/></mask>", 1, true},
        {"no service", "<mask id=\"m\"><rect width=\"5\" height=\"5\"/></mask>", 0, false, true},
        {"not a mask", "<clipPath id=\"m\"><rect width=\"5\" height=\"5\"/></clipPath>", 0},
        {"no such id", "<mask id=\"n\"><rect width=\"5\" height=\"5\"/></mask>", 0},
        // The user-space region 150..160 lies right of the element (10..30).
        {"region outside the element",
         "<mask id=\"m\" maskUnits=\"userSpaceOnUse\" x=\"150\" width=\"10\"><rect width=\"5\" "
         "height=\"5\"/></mask>",
         0},
        {"region of width 0",
         "<mask id=\"m\" maskUnits=\"objectBoundingBox\" width=\"0\"><rect width=\"5\" height=\"5\"/></mask>",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        rec.decline = c.decline;
        SvgResourceCallbacks services = rec.Services();
        if (c.noService) services.softMaskService = nullptr;
        const std::string out = Convert(Svg(c.defs + rect), services);
        EXPECT_EQ(out, "q\n0 j 0 J\nq\n" + plain + "Q\nQ\n");
        EXPECT_EQ(rec.calls->size(), c.calls);
    }
}

TEST(SvgMask, ElementWithoutAreaIsUnmasked) {
    // A horizontal line's points have no height: there is no box to mask.
    Recorder rec;
    const std::string out =
        Convert(Svg("<mask id=\"m\"><rect width=\"100\" height=\"100\" fill=\"white\"/></mask>"
                    "<line x1=\"10\" y1=\"50\" x2=\"90\" y2=\"50\" mask=\"url(#m)\"/>"),
                rec.Services());
    EXPECT_TRUE(rec.calls->empty());
    EXPECT_TRUE(HasInOrder(out, {"q\n10.000 50.000 m\n90.000 50.000 l\n"}));
    EXPECT_EQ(out.find(" gs\n"), std::string::npos);
}

TEST(SvgMask, ClipInsideTheMask) {
    // The clip step runs inside the masked capture: the mask measures the
    // box-clipped element, and the clip sits inside the mask's bracket.
    Recorder rec;
    const std::string out = Convert(
        Svg("<mask id=\"m\"><rect width=\"100\" height=\"100\" fill=\"white\"/></mask>"
            "<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect width=\"1\" "
            "height=\"1\"/></clipPath>"
            "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" mask=\"url(#m)\" clip-path=\"url(#c)\"/>"),
        rec.Services());
    ASSERT_EQ(rec.calls->size(), 1u);
    EXPECT_EQ(F(rec.calls->front().x0) + " " + F(rec.calls->front().y1), "10.000 90.000");
    EXPECT_TRUE(
        HasInOrder(out, {"q\n/SM1 gs\nGROUP 10.000 70.000 30.000 90.000\nq\n" + RectPath(10, 90, 30, 70) +
                         "W n\n" + RectPath(10, 90, 30, 70) + kFill + "Q\nENDGROUP\nQ\n"}));
}

TEST(SvgMask, StrokesAreMaskedWhole) {
    // A stroke 4 wide reaches 2 beyond the points' box (10, 70)-(30, 90):
    // the region and the group cover (8, 68)-(32, 92). Without a group
    // service the element is written as it is under the mask.
    for (const bool withGroups : {true, false}) {
        SCOPED_TRACE(withGroups ? "with groups" : "without groups");
        Recorder rec;
        SvgResourceCallbacks services = rec.Services();
        if (!withGroups) services.groupService = nullptr;
        const std::string out = Convert(
            Svg("<mask id=\"m\"><rect width=\"100\" height=\"100\" fill=\"white\"/></mask>"
                "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" stroke=\"blue\" stroke-width=\"4\" "
                "mask=\"url(#m)\"/>"),
            services);
        ASSERT_EQ(rec.calls->size(), 1u);
        const MaskCall& call = rec.calls->front();
        EXPECT_EQ(F(call.x0) + " " + F(call.y0) + " " + F(call.x1) + " " + F(call.y1),
                  "8.000 68.000 32.000 92.000");
        EXPECT_TRUE(HasInOrder(out, {withGroups ? "q\n/SM1 gs\nGROUP 8.000 68.000 32.000 92.000\nq\n"
                                                : "q\n/SM1 gs\nq\n" + RectPath(10, 90, 30, 70)}));
    }
}

TEST(SvgMask, GroupsHoldMaskedAndBoxClippedElements) {
    // A composited group's box must hold its masked or box-clipped child, or
    // the group's box would cut it away.
    Recorder rec;
    const std::string out = Convert(
        Svg("<mask id=\"m\"><rect width=\"100\" height=\"100\" fill=\"white\"/></mask>"
            "<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect width=\"1\" "
            "height=\"1\"/></clipPath>"
            "<g opacity=\"0.5\"><rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" mask=\"url(#m)\"/></g>"
            "<g opacity=\"0.5\"><rect x=\"40\" y=\"10\" width=\"20\" height=\"20\" "
            "clip-path=\"url(#c)\"/></g>"),
        rec.Services());
    EXPECT_TRUE(
        HasInOrder(out, {"GROUP 10.000 70.000 30.000 90.000\n", "GROUP 40.000 70.000 60.000 90.000\n"}));
}

// ---------------------------------------------------------------- mended cases

TEST(SvgMask, MasksReachedFromTheirOwnContentAreLeftOff) {
    struct Case {
        const char* name;
        std::string svg;
        size_t calls;                  // of the soft-mask service; 0: once per pattern tile
        const char* inside = " gs\n";  // in no mask content: the resource left off
    };
    const Case cases[] = {
        // The inner rectangle is drawn unmasked inside the one mask.
        {"directly",
         Svg("<mask id=\"m\"><rect width=\"50\" height=\"50\" mask=\"url(#m)\"/></mask>"
             "<rect width=\"20\" height=\"20\" mask=\"url(#m)\"/>"),
         1},
        // m1's content uses m2, whose content reaches m1 again: two masks.
        {"through another mask",
         Svg("<mask id=\"m1\"><rect width=\"50\" height=\"50\" mask=\"url(#m2)\"/></mask>"
             "<mask id=\"m2\"><g mask=\"url(#m1)\"><rect width=\"40\" height=\"40\"/></g></mask>"
             "<rect width=\"20\" height=\"20\" mask=\"url(#m1)\"/>"),
         2},
        // The mask's content fills with a pattern whose tile is masked by
        // the same mask.
        {"through a pattern",
         Svg("<pattern id=\"p\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
             "<rect width=\"5\" height=\"5\" mask=\"url(#m)\"/></pattern>"
             "<mask id=\"m\"><rect width=\"50\" height=\"50\" fill=\"url(#p)\"/></mask>"
             "<rect width=\"20\" height=\"20\" mask=\"url(#m)\"/>"),
         1},
        // The other way in: the pattern's tile is masked by a mask whose
        // content fills with the pattern.
        {"through a pattern, entered at the pattern",
         Svg("<pattern id=\"p\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
             "<rect width=\"5\" height=\"5\" mask=\"url(#m)\"/></pattern>"
             "<mask id=\"m\"><rect width=\"50\" height=\"50\" fill=\"url(#p)\"/></mask>"
             "<rect width=\"20\" height=\"20\" fill=\"url(#p)\"/>"),
         0, "scn"},
        {"through a use",
         Svg("<mask id=\"m\"><use href=\"#r\"/></mask>"
             "<rect id=\"r\" width=\"50\" height=\"50\" mask=\"url(#m)\"/>"),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        SvgConverter conv;
        conv.services = rec.Services();
        std::string out;
        ASSERT_TRUE(conv.Run(c.svg, 0, 0, 100, 100, out));
        if (c.calls > 0) {
            EXPECT_EQ(rec.calls->size(), c.calls);
        }
        EXPECT_TRUE(conv.serverChain.empty());
        EXPECT_FALSE(conv.elementBudgetCut);
        // The innermost mask content is drawn without the mask or pattern
        // that led back to it.
        ASSERT_FALSE(rec.calls->empty());
        EXPECT_EQ(rec.calls->front().content.find(c.inside), std::string::npos);
        if (c.calls == 0) {
            for (const MaskCall& call : *rec.calls) EXPECT_EQ(call.content.find(c.inside), std::string::npos);
        }
    }
}

// A clipPath holding a "g" of ten "use" of a "g" of ten "use" ... would
// write 10^15 squares within the depth limit (the squares stand at depth
// 31); the element budget stops it.
std::string ClipFanOut() {
    std::string defs = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= 15; ++level) {
        defs += "<g id=\"l" + std::to_string(level) + "\">";
        for (int i = 0; i < 10; ++i) defs += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
        defs += "</g>";
    }
    defs += "</defs>";
    return Svg(defs +
               "<clipPath id=\"c\"><use href=\"#l15\"/></clipPath>"
               "<rect width=\"50\" height=\"50\" clip-path=\"url(#c)\"/>"
               "<rect x=\"60\" width=\"5\" height=\"5\" clip-path=\"url(#c)\"/>");
}

TEST(SvgClip, ClipFanOutStopsAtTheReuseBudget) {
    SvgConverter conv;
    std::string out;
    ASSERT_TRUE(conv.Run(ClipFanOut(), 0, 0, 100, 100, out));
    EXPECT_TRUE(conv.elementBudgetCut);
    EXPECT_EQ(conv.cutReason, zorva::SvgCut::Reuse);
    const size_t squares = Count(out, "0.000 100.000 m\n1.000 100.000 l\n");
    EXPECT_GT(squares, 10000u);
    EXPECT_LT(squares, static_cast<size_t>(zorva::kMaxSvgElements));
    // The clip is still closed and the drawing ends; nothing after the cut.
    EXPECT_TRUE(HasInOrder(out, {"W n\n", RectPath(0, 100, 50, 50)}));
    EXPECT_EQ(out.find("60.000 100.000 m\n"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 4), "Q\nQ\n");
}

// Drawings built to exhaust the recursion, run in a child on a thread
// whose stack is as small as a host's: a result, never a crash.
int ConvertOnSmallStack(const std::string& svg) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr size_t kStack = size_t{8} << 20;
#else
    constexpr size_t kStack = size_t{1} << 20;
#endif
    return testsupport::RunInChild(
        [&] {
            struct Job {
                const std::string* svg;
                bool ok = false;
            } job{&svg};
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstacksize(&attr, kStack);
            pthread_t thread;
            const auto run = [](void* arg) -> void* {
                auto* j = static_cast<Job*>(arg);
                Recorder rec;
                std::string out;
                j->ok = zorva::SVGToPDF(*j->svg, 0, 0, 100, 100, "F1", rec.Services(), out) &&
                        out.compare(out.size() - 2, 2, "Q\n") == 0;
                return nullptr;
            };
            if (pthread_create(&thread, &attr, run, &job) != 0) return 2;
            pthread_join(thread, nullptr);
            return job.ok ? 0 : 1;
        },
        [] { testsupport::LimitAddressSpaceAbove(rlim_t{2} << 30); });
}

TEST(SvgClip, DeepAndFannedOutClipsAndMasksEndInAChild) {
    const int kDeep = 1000;
    std::string nestedClips, useChain = "<defs>", clipPaths, maskChain;
    for (int i = 0; i < kDeep; ++i) {
        nestedClips += "<g clip-path=\"url(#c)\" mask=\"url(#m0)\">";
        // Chains of distinct ids: no cycle stops them, only the limits do.
        useChain += "<g id=\"u" + std::to_string(i) + "\"><rect width=\"1\" height=\"1\"/><use href=\"#u" +
                    std::to_string(i + 1) + "\"/></g>";
        clipPaths += "<clipPath id=\"k" + std::to_string(i) + "\" clip-path=\"url(#k" +
                     std::to_string(i + 1) + ")\"><rect width=\"9\" height=\"9\" clip-path=\"url(#k" +
                     std::to_string(i + 1) + ")\"/></clipPath>";
        maskChain += "<mask id=\"m" + std::to_string(i) + "\"><rect width=\"9\" height=\"9\" mask=\"url(#m" +
                     std::to_string(i + 1) + ")\" clip-path=\"url(#c)\"/></mask>";
    }
    nestedClips += "<rect width=\"5\" height=\"5\"/>";
    for (int i = 0; i < kDeep; ++i) nestedClips += "</g>";
    useChain += "</defs>";
    const std::string clip =
        "<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect width=\"1\" height=\"1\"/></clipPath>";
    const struct {
        const char* name;
        std::string svg;
    } cases[] = {
        {"1,000 nested clipped and masked groups", Svg(clip + maskChain + nestedClips)},
        {"a clip path through a 1,000-long use chain",
         Svg(useChain + "<clipPath id=\"c\"><use href=\"#u0\"/></clipPath><rect width=\"5\" height=\"5\" "
                        "clip-path=\"url(#c)\"/>")},
        {"1,000 clip paths naming the next",
         Svg(clipPaths + "<rect width=\"5\" height=\"5\" clip-path=\"url(#k0)\"/>")},
        {"1,000 masks whose content uses the next", Svg(clip + maskChain +
                                                        "<rect width=\"5\" height=\"5\" "
                                                        "mask=\"url(#m0)\"/>")},
        {"clip fan-out", ClipFanOut()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertOnSmallStack(c.svg), 0);
    }
}

}  // namespace
