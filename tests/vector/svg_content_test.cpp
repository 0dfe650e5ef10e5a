#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vector/svg/svg_converter.h"

// The content text the converter writes for small drawings. Expected
// numbers are worked out by hand from the drawing (derivations beside the
// rows); most rows draw into a 100 x 100 target whose viewBox is 0 0 100 100,
// so a point (x, y) is written as x, 100 - y.

namespace {

using zorva::SvgResourceCallbacks;

// Writes a number with three decimals, the form the expected coordinates and colours in the table
// have too. Rounding hides floating-point noise: an opacity computed as 0.5 x 0.8 / 0.8 still
// reads 0.500, so a row can name it exactly.
std::string F(double v) {
    char buf[64];
    // The size argument bounds the write, so a number too long for the buffer is cut and still
    // terminated. The values the rows expect to see here, opacities and box corners, take only a
    // few characters.
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Which callbacks a row hands to the converter. The choice decides what the output can show:
// without callbacks no row expects a "gs" or a GROUP, so rows about opacity or blending that look
// for either must pick one of the other two.
enum class Services {
    kNone,          // empty callbacks
    kRecord,        // graphics states and groups named after their arguments
    // A group service that is present but returns an empty string is a different case from having
    // none. Here the row expects the group's opacity to come back as a graphics state, 0.4 giving
    // /GS0.400_0.400_0 gs around the child.
    kGroupDeclines  // graphics states named, the group service returns nothing
};

// Builds a fresh set of callbacks for one row. The lambdas capture nothing, so the returned object
// does not depend on anything local to this function and one row cannot influence the next.
SvgResourceCallbacks MakeServices(Services kind) {
    SvgResourceCallbacks s;
    if (kind == Services::kNone) return s;
    // The name carries all three arguments: fill opacity, stroke opacity, blend. An opacity of 0.5
    // with a fill-opacity declaration of 0.8 gives GS0.800_0.500_0. The converter adds the leading
    // slash and the gs operator, so rows look for "/GS0.800_0.500_0 gs". Changing this format
    // means changing every row that names a state.
    s.extGStateService = [](double fa, double sa, int32_t blend) {
        return "GS" + F(fa) + "_" + F(sa) + "_" + std::to_string(blend);
    };
    // kNone has already returned above, so the else branch stands for kGroupDeclines alone. A new
    // enumerator would land there too unless it gets a branch of its own.
    if (kind == Services::kRecord) {
        // Returns the group's content between two marker lines. The rows find this text in the
        // converter's output, so a test can tell that a graphics state was set inside the group:
        // it must appear after GROUP and before ENDGROUP.
        s.groupService = [](const std::string& content, double x0, double y0, double x1, double y1,
                            double opacity, int32_t blend) {
            // The order is opacity, blend, then the box as x0 y0 x1 y1. The box is in page units
            // with y upwards, so y0 is the lower edge: "GROUP 0.500 0 9.000 69.000 31.000 91.000".
            // The blend is written as a plain integer; rows that search for "GROUP 1.000 12 " keep
            // the blank at the end so that a longer number could not match.
            return "GROUP " + F(opacity) + " " + std::to_string(blend) + " " + F(x0) + " " + F(y0) + " " +
                   F(x1) + " " + F(y1) + "\n" + content + "ENDGROUP\n";
        };
    } else {
        // The parameters are unnamed because the answer is the same empty string for every group.
        s.groupService = [](const std::string&, double, double, double, double, double, int32_t) {
            return std::string();
        };
    }
    return s;
}

// Wraps a body in a root whose viewBox matches the default target of a Row. The scale is then 1
// with no offsets, which keeps expected numbers easy to derive. The body goes in verbatim, so it
// must be well-formed markup with its quotes in place. Rows that test the root viewport itself
// write their own svg element instead.
std::string Svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>";
}

// Counts occurrences that do not overlap: "aa" occurs once in "aaa". The searched text must not be
// empty, because a step of length 0 would find the same position again and the loop would never
// end.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Resuming behind the match is what moves the search forward. At the very end of the text the
    // start equals its size, which find accepts and answers with npos.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// One drawing and what its output must look like. Rows are filled by position, so the order of
// these members is part of the table: moving or inserting one shifts the values of existing rows.
// A row that sets a late member has to spell out those before it, which is why rows with a count
// pass empty lists and Services::kNone first.
struct Row {
    const char* name;
    std::string svg;
    // Lines joined in one string must be adjacent in the output, while anything may stand between
    // two strings. The nested svg row relies on the order: its clip path and its rect have the
    // same four corners, and the second string can only match the rect because the search goes on
    // behind "h W n".
    std::vector<std::string> has = {};    // each found after the previous one
    // Searched in the whole output, callback text included. Short operators keep their line end or
    // a leading blank, as in " d\n", so that they match an operator and not a letter inside
    // something else.
    std::vector<std::string> lacks = {};  // none of these anywhere
    Services services = Services::kNone;
    // Must be non-empty whenever the count is 0 or more, since Count cannot handle an empty text.
    std::string counted = {};  // with `count`: how often it occurs
    // A negative value switches the check off. 0 is a real expectation, meaning that the text must
    // not occur at all.
    int count = -1;
    // The target rectangle on the page, with (x, y) its lower left corner. With a target of 400 x
    // 400 at (10, 20) and slice scale 4, SVG's y = 0 lands on the top edge at 20 + 400 = 420, and
    // y = 100 on 420 - 4 x 100 = 20.
    double x = 0, y = 0, w = 100, h = 100;
    // When set, the whole output must equal this text. It comes on top of the other checks and
    // does not replace them.
    const char* exact = nullptr;
};

// Makes a chain in which square k appears only if k "use" elements in a row are followed, so the
// number of squares drawn shows how deep the converter goes. With 33 levels the row expects
// squares 1 to 32 and no square at x = 33. Needs at least one level, because the drawing always
// refers to l1.
std::string ChainedUses(int levels) {
    // Level k is a group holding a 1 x 1 square at x = k and a "use" of
    // level k + 1; the drawing uses level 1.
    std::string defs = "<defs>";
    // Each level has its own x, so its square can be recognised by its start point: level 32
    // begins with "32.000 100.000 m".
    for (int k = 1; k <= levels; ++k) {
        defs += "<g id=\"l" + std::to_string(k) + "\"><rect x=\"" + std::to_string(k) +
                "\" y=\"0\" width=\"1\" height=\"1\"/>";
        // The last level refers to nothing, so every reference in the chain has a target. A
        // missing square therefore comes from the depth limit and not from an unknown id. Each
        // reference also points to a group that comes later in the text, so ids must be found
        // regardless of document order.
        if (k < levels) defs += "<use href=\"#l" + std::to_string(k + 1) + "\"/>";
        defs += "</g>";
    }
    // Everything sits in defs, which draws nothing by itself. This one "use" starts the chain, so
    // no square is counted twice.
    return Svg(defs + "</defs><use href=\"#l1\"/>");
}

// Puts one rect inside the given number of groups to probe the nesting limit. The rows place the
// limit somewhere between 250 groups, where the rect still appears, and 300, where it is skipped
// while the root's own lines are still written and the conversion still succeeds. A depth of 0
// gives the bare rect.
std::string NestedGroups(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<g>";
    // The rect starts at (1, 2), which is written as "1.000 98.000 m". It is the only shape, so
    // the absence of any " m" proves that it was skipped.
    s += "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>";
    for (int i = 0; i < depth; ++i) s += "</g>";
    return Svg(s);
}

// Returns the table of cases. In the expected text m, l and c are moves, lines and curves, h
// closes a path, rg and RG set the fill and stroke colour, and f, S and B fill, stroke or do both.
// A lone n ends a path without painting, which is how rows check that nothing was painted; a star
// marks the even-odd rule.
const std::vector<Row>& Rows() {
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. Row names are only used in failure messages, but they should be distinct, as
    // they are the only hint to which drawing failed.
    static const std::vector<Row> rows = {
        // ---- root viewport
        // viewBox 200 x 100 into 400 x 400 at (10, 20): meet s = 2, ty = (400 - 200) / 2 = 100,
        // matrix 2 0 0 -2 10 320. The root's drawing is bracketed like every drawn element's.
        {"root meet, self-closing",
         "<svg viewBox=\"0 0 200 100\"/>",
         {},
         {},
         Services::kNone,
         {},
         -1,
         10,
         20,
         400,
         400,
         "q\n0 j 0 J\nq\nQ\nQ\n"},
        {"root meet matrix 2 0 0 -2 10 320",
         "<svg viewBox=\"0 0 200 100\"><path d=\"M0 0 L200 100\"/></svg>",
         {"q\n0 j 0 J\n", "10.000 320.000 m\n410.000 120.000 l\n"},
         {" re W n"},
         Services::kNone,
         {},
         -1,
         10,
         20,
         400,
         400},
        // xMinYMin slice: s = 4, no offsets, matrix 4 0 0 -4 10 420, clipped to the target.
        {"root slice matrix 4 0 0 -4 10 420 and clip",
         "<svg viewBox=\"0 0 200 100\" preserveAspectRatio=\"xMinYMin slice\"><path d=\"M0 0 L200 "
         "100\"/></svg>",
         {"q\n0 j 0 J\n10.000 20.000 400.000 400.000 re W n\n", "10.000 420.000 m\n810.000 20.000 l\n"},
         {},
         Services::kNone,
         {},
         -1,
         10,
         20,
         400,
         400},

        // ---- arcs on a circle of radius 10 from angle 0
        {"arc of 30 degrees, one curve",
         Svg("<path d=\"M10 0 A10 10 0 0 1 8.660254 5\"/>"),
         {"10.000 100.000 m\n"},
         {},
         Services::kNone,
         " c\n",
         1},
        {"arc of 100 degrees, two curves",
         Svg("<path d=\"M10 0 A10 10 0 0 1 -1.736482 9.848078\"/>"),
         {},
         {},
         Services::kNone,
         " c\n",
         2},
        {"arc of 350 degrees, four curves",
         Svg("<path d=\"M10 0 A10 10 0 1 1 9.848078 -1.736482\"/>"),
         {},
         {},
         Services::kNone,
         " c\n",
         4},
        {"arc with rx 0 is a line",
         Svg("<path d=\"M0 0 A0 5 0 0 1 10 0\"/>"),
         {"0.000 100.000 m\n10.000 100.000 l\n"},
         {" c\n"}},

        // ---- transforms
        {"translate(10)", Svg("<path transform=\"translate(10)\" d=\"M0 0\"/>"), {"10.000 100.000 m\n"}},
        // (10, 0) about (10, 10) by 90 degrees: (20, 10).
        {"rotate(90 10 10)",
         Svg("<path transform=\"rotate(90 10 10)\" d=\"M10 0\"/>"),
         {"20.000 90.000 m\n"}},
        // (1, 1) skews to (1 + tan 30, 1) = (1.577, 1) and scales to (3.155, 2).
        {"scale(2) skewX(30) skews, then scales",
         Svg("<path transform=\"scale(2) skewX(30)\" d=\"M1 1\"/>"),
         {"3.155 98.000 m\n"}},
        {"matrix(1 2 3) is the identity",
         Svg("<path transform=\"matrix(1 2 3)\" d=\"M5 5\"/>"),
         {"5.000 95.000 m\n"}},
        {"Translate(5,5) in capitals",
         Svg("<path transform=\"Translate(5,5)\" d=\"M0 0\"/>"),
         {"5.000 95.000 m\n"}},
        {"unclosed translate is the identity",
         Svg("<path transform=\"translate(5\" d=\"M1 1\"/>"),
         {"1.000 99.000 m\n"}},
        // The element's scale acts first, the group's translation after it.
        {"element transform inside group transform",
         Svg("<g transform=\"translate(10 0)\"><path transform=\"scale(2)\" d=\"M1 1\"/></g>"),
         {"12.000 98.000 m\n"}},

        // ---- colours
        {"#F80", Svg("<rect width=\"1\" height=\"1\" fill=\"#F80\"/>"), {"1.000 0.533 0.000 rg\n"}},
        {"#ff8000", Svg("<rect width=\"1\" height=\"1\" fill=\"#ff8000\"/>"), {"1.000 0.502 0.000 rg\n"}},
        {"rgb() with blanks",
         Svg("<rect width=\"1\" height=\"1\" fill=\"rgb(255, 128, 0)\"/>"),
         {"1.000 0.502 0.000 rg\n"}},
        {"rgb() percentages of 255",
         Svg("<rect width=\"1\" height=\"1\" fill=\"rgb(100%,0%,0%)\"/>"),
         {"1.000 0.000 0.000 rg\n"}},
        {"Grey", Svg("<rect width=\"1\" height=\"1\" fill=\"Grey\"/>"), {"0.502 0.502 0.502 rg\n"}},
        {"#gg0000 reads non-hex as 0",
         Svg("<rect width=\"1\" height=\"1\" fill=\"#gg0000\"/>"),
         {"0.000 0.000 0.000 rg\n"}},
        {"stroke colour, and the default black fill",
         Svg("<rect width=\"1\" height=\"1\" stroke=\"rgb(0,0,255)\"/>"),
         {"0.000 0.000 0.000 rg\n", "0.000 0.000 1.000 RG\n", "B\n"}},
        {"currentColor takes color, black when none is given",
         Svg("<g fill=\"#0000ff\"><rect width=\"1\" height=\"1\" fill=\"currentColor\"/></g>"),
         {"0.000 0.000 0.000 rg\n"}},
        {"#12345 keeps the parent's fill",
         Svg("<g fill=\"#0000ff\"><rect width=\"1\" height=\"1\" fill=\"#12345\"/></g>"),
         {"0.000 0.000 1.000 rg\n"}},
        {"style overrides the attribute",
         Svg("<rect width=\"1\" height=\"1\" fill=\"red\" style=\"fill: #00ff00; stroke:blue\"/>"),
         {"0.000 1.000 0.000 rg\n", "0.000 0.000 1.000 RG\n", "B\n"}},
        {"url to nothing with a fallback colour",
         Svg("<rect width=\"1\" height=\"1\" fill=\"url(#nothing) red\"/>"),
         {"1.000 0.000 0.000 rg\n"}},
        {"url to a rect switches the fill off",
         Svg("<rect id=\"r\" width=\"1\" height=\"1\" fill=\"url(#r)\"/>"),
         {"h\nn\n"},
         {"f\n", "rg\n"}},

        // ---- path data
        {"pairs after M are lines",
         Svg("<path d=\"M0 0 10 0 10 10 z\"/>"),
         {"0.000 100.000 m\n10.000 100.000 l\n10.000 90.000 l\nh\n"}},
        {"relative move from the origin",
         Svg("<path d=\"m5 5 l10 0\"/>"),
         {"5.000 95.000 m\n15.000 95.000 l\n"}},
        {"a missing number ends the path", Svg("<path d=\"M0 0 L10\"/>"), {"0.000 100.000 m\n"}, {" l\n"}},
        {"a command short of numbers draws nothing", Svg("<path d=\"M10 L30 40\"/>"), {}, {" m\n", " l\n"}},
        // Q as cubic: (0,0) + 2/3 (10,10) and (20,0) + 2/3 (-10,10); S after a
        // quadratic starts at the current point (20,0).
        {"Q then S does not reflect",
         Svg("<path d=\"M0 0 Q10 10 20 0 S30 -10 40 0\"/>"),
         {"0.000 100.000 m\n6.667 93.333 13.333 93.333 20.000 100.000 c\n"
          "20.000 100.000 30.000 110.000 40.000 100.000 c\n"}},
        {"circle of radius 10",
         Svg("<circle r=\"10\"/>"),
         {"10.000 100.000 m\n10.000 94.477 5.523 90.000 0.000 90.000 c\n"}},
        {"ellipse with rx 0 still draws",
         Svg("<ellipse rx=\"0\" ry=\"5\"/>"),
         {},
         {},
         Services::kNone,
         " c\n",
         4},
        {"rect with a unit in width", Svg("<rect width=\"10px\" height=\"10\"/>"), {"10.000 100.000 l\n"}},
        {"polyline of five numbers draws one segment",
         Svg("<polyline points=\"0 0 10 0 7\"/>"),
         {"0.000 100.000 m\n10.000 100.000 l\n"},
         {},
         Services::kNone,
         " l\n",
         1},
        {"polyline of three numbers draws nothing", Svg("<polyline points=\"0 0 10\"/>"), {}, {" m\n"}},
        {"circle radius with a unit", Svg("<circle r=\"5px\"/>"), {"5.000 100.000 m\n"}},
        {"line end with a unit",
         Svg("<line x1=\"5\" x2=\"10px\"/>"),
         {"5.000 100.000 m\n10.000 100.000 l\n"}},
        {"fill inherit keeps the parent's fill",
         Svg("<g fill=\"#00ff00\"><rect width=\"1\" height=\"1\" fill=\"inherit\"/></g>"),
         {"0.000 1.000 0.000 rg\n"}},

        // ---- reuse
        // The group, then the group once more inside its own "use"; the cycle stops there.
        {"use cycle draws the group twice",
         Svg("<g id=\"a\"><rect x=\"1\" y=\"1\" width=\"2\" height=\"2\"/><use href=\"#a\"/></g>"),
         {},
         {},
         Services::kNone,
         "1.000 99.000 m\n",
         2},
        {"33 chained use draw 32 levels",
         ChainedUses(33),
         {"32.000 100.000 m\n"},
         {"33.000 100.000 m\n"},
         Services::kNone,
         " m\n",
         32},
        {"use x and y translate the target",
         Svg("<defs><rect id=\"r\" width=\"1\" height=\"1\"/></defs><use href=\"#r\" x=\"10\" y=\"5\"/>"),
         {"10.000 95.000 m\n"}},
        {"xlink:href when href is absent",
         Svg("<defs><rect id=\"r\" width=\"1\" height=\"1\"/></defs><use xlink:href=\"#r\" x=\"7\"/>"),
         {"7.000 100.000 m\n"}},
        // A symbol with viewBox 0 0 10 10 in the default 100 x 100 viewport: scale 10.
        {"use of a symbol without size: 100 x 100",
         Svg("<defs><symbol id=\"s\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\"/></symbol></defs>"
             "<use href=\"#s\"/>"),
         {"0.000 100.000 m\n100.000 100.000 l\n100.000 0.000 l\n"}},
        {"use without #",
         Svg("<defs><rect id=\"r\" width=\"1\" height=\"1\"/></defs><use href=\"r\"/>"),
         {},
         {" m\n"}},

        // ---- nested viewports
        // At (10, 10), 20 x 20, viewBox 0 0 10 10: scale 2; the clip is the 20 x 20 square.
        {"nested svg clips and scales",
         Svg("<svg x=\"10\" y=\"10\" width=\"20\" height=\"20\" viewBox=\"0 0 10 10\">"
             "<rect width=\"10\" height=\"10\"/></svg>"),
         {"10.000 90.000 m\n30.000 90.000 l\n30.000 70.000 l\n10.000 70.000 l\nh W n\n",
          "10.000 90.000 m\n30.000 90.000 l\n30.000 70.000 l\n10.000 70.000 l\n"}},
        {"nested svg overflow VISIBLE writes no clip",
         Svg("<svg width=\"20\" height=\"20\" overflow=\"VISIBLE\"><rect width=\"10\" height=\"10\"/></svg>"),
         {},
         {"W n"}},
        {"nested svg overflow auto writes no clip",
         Svg("<svg width=\"20\" height=\"20\" overflow=\"auto\"><rect width=\"10\" height=\"10\"/></svg>"),
         {},
         {"W n"}},
        {"nested svg overflow hidden in style clips",
         Svg("<svg width=\"20\" height=\"20\" overflow=\"visible\" style=\"overflow: hidden\">"
             "<rect width=\"10\" height=\"10\"/></svg>"),
         {"h W n\n"}},
        // 50% of the root viewport's 100 units.
        {"nested svg percentage width is of the parent",
         Svg("<svg width=\"50%\" height=\"20\"><rect width=\"1\" height=\"1\"/></svg>"),
         {"0.000 100.000 m\n50.000 100.000 l\n50.000 80.000 l\n0.000 80.000 l\nh W n\n"}},

        // ---- groups
        {"unknown element shows its children, ignoring its transform",
         Svg("<foo transform=\"translate(50)\"><rect x=\"1\" width=\"1\" height=\"1\"/></foo>"),
         {"1.000 100.000 m\n"},
         {"51.000"}},
        {"switch draws every child",
         Svg("<switch><rect x=\"1\" width=\"1\" height=\"1\"/><rect x=\"2\" width=\"1\" "
             "height=\"1\"/></switch>"),
         {"1.000 100.000 m\n", "2.000 100.000 m\n"}},
        {"defs draw nothing", Svg("<defs><rect width=\"1\" height=\"1\"/></defs>"), {}, {" m\n"}},
        // Box 10..30 x 70..90 widened by half the 2-unit stroke; the rect keeps its own 0.5.
        {"group opacity goes to the group service",
         Svg("<g opacity=\"0.5\"><rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" opacity=\"0.5\" "
             "stroke=\"black\" stroke-width=\"2\"/></g>"),
         {"GROUP 0.500 0 9.000 69.000 31.000 91.000\n", "/GS0.500_0.500_0 gs\n", "ENDGROUP\n"},
         {},
         Services::kRecord},
        {"group opacity is lost without a group service",
         Svg("<g opacity=\"0.4\"><rect width=\"1\" height=\"1\"/></g>"),
         {"0.000 100.000 m\n"},
         {"GROUP", " gs"}},
        {"a declining group service falls back to a graphics state",
         Svg("<g opacity=\"0.4\"><rect width=\"1\" height=\"1\"/></g>"),
         {"q\n/GS0.400_0.400_0 gs\nq\n0.000 100.000 m\n"},
         {"/GS1.000"},
         Services::kGroupDeclines},
        {"group opacity 0 is not divided out",
         Svg("<g opacity=\"0\"><rect width=\"1\" height=\"1\"/></g>"),
         {"GROUP 0.000 0 ", "/GS0.000_0.000_0 gs\n"},
         {},
         Services::kRecord},
        {"group opacity 1.5 clamps to 1",
         Svg("<g opacity=\"1.5\"><rect width=\"1\" height=\"1\"/></g>"),
         {},
         {"GROUP", " gs"},
         Services::kRecord},
        // State: 0.5 x 0.8 = 0.4, divided by the group's 0.8.
        {"group uses the style declaration's opacity",
         Svg("<g opacity=\"0.5\" style=\"opacity:0.8\"><rect width=\"1\" height=\"1\"/></g>"),
         {"GROUP 0.800 0 ", "/GS0.500_0.500_0 gs\n"},
         {},
         Services::kRecord},
        // The group composites with the blend; its children do not blend again inside it.
        {"mix-blend-mode Multiply with a trailing blank",
         Svg("<g mix-blend-mode=\"Multiply \"><rect width=\"1\" height=\"1\"/></g>"),
         {"GROUP 1.000 12 "},
         {" gs\n"},
         Services::kRecord},
        {"unknown blend keyword is none",
         Svg("<g mix-blend-mode=\"plus-lighter\"><rect width=\"1\" height=\"1\"/></g>"),
         {},
         {"GROUP", " gs"},
         Services::kRecord},
        {"normal blend is a group",
         Svg("<g style=\"mix-blend-mode: normal\"><rect width=\"1\" height=\"1\"/></g>"),
         {"GROUP 1.000 1 "},
         {},
         Services::kRecord},
        // The outer box holds the inner group's box (widened by its 2-unit stroke), which a
        // form's bounding box would otherwise clip: x 10..71, y 69..91.
        {"outer group's box holds an inner group",
         Svg("<g opacity=\"0.5\"><rect x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>"
             "<g opacity=\"0.5\"><rect x=\"50\" y=\"10\" width=\"20\" height=\"20\" stroke=\"black\" "
             "stroke-width=\"2\"/></g></g>"),
         {"GROUP 0.500 0 10.000 69.000 71.000 91.000\n", "GROUP 0.500 0 49.000 69.000 71.000 91.000\n"},
         {},
         Services::kRecord},
        {"opacity attribute and fill-opacity declaration",
         Svg("<rect width=\"1\" height=\"1\" opacity=\"0.5\" style=\"fill-opacity:0.8\"/>"),
         {"/GS0.800_0.500_0 gs\n"},
         {},
         Services::kRecord},
        {"fill-opacity is set, not multiplied",
         Svg("<g fill-opacity=\"0.5\"><rect width=\"1\" height=\"1\" fill-opacity=\"0.5\"/></g>"),
         {"/GS0.500_1.000_0 gs\n"},
         {},
         Services::kRecord},

        // ---- stroke geometry
        {"width 6.000 under a scale of 3",
         Svg("<rect transform=\"scale(3)\" width=\"10\" height=\"10\" stroke=\"black\" stroke-width=\"2\"/>"),
         {"6.000 w\n"}},
        {"non-scaling stroke keeps its width",
         Svg("<rect transform=\"scale(3)\" width=\"10\" height=\"10\" stroke=\"black\" stroke-width=\"2\" "
             "vector-effect=\"NON-SCALING-STROKE\"/>"),
         {"2.000 w\n"}},
        {"dash 3 1.5 at scale 2",
         Svg("<path transform=\"scale(2)\" stroke=\"black\" stroke-dasharray=\"3,1.5\" "
             "d=\"M0 0 L10 0\"/>"),
         {"[6 3] 0 d\n"}},
        {"caps and joins",
         Svg("<path stroke=\"black\" stroke-linecap=\"round\" stroke-linejoin=\"bevel\" "
             "d=\"M0 0 L10 0\"/>"),
         {"1 J\n", "2 j\n"}},
        {"Round in capitals changes nothing",
         Svg("<path stroke=\"black\" stroke-linecap=\"Round\" d=\"M0 0 L10 0\"/>"),
         {},
         {"1 J\n"}},
        // Percentages of sqrt((100^2 + 100^2) / 2) = 100.
        {"stroke width and dashes in percent",
         Svg("<path stroke=\"black\" stroke-width=\"10%\" stroke-dasharray=\"4% 2%\" d=\"M0 0 L10 0\"/>"),
         {"10.000 w\n", "[4 2] 0 d\n"}},
        {"dasharray none clears the inherited dashes",
         Svg("<g stroke=\"black\" stroke-dasharray=\"4 2\"><path stroke-dasharray=\"none\" d=\"M0 0 L10 "
             "0\"/></g>"),
         {"B\n"},
         {" d\n"}},
        {"opacity in percent",
         Svg("<rect width=\"1\" height=\"1\" fill-opacity=\"50%\"/>"),
         {" gs", "f\n"},
         {},
         Services::kRecord},

        // ---- none versus not set
        {"rect with fill none and no stroke paints nothing",
         Svg("<rect width=\"1\" height=\"1\" fill=\"none\"/>"),
         {"h\nn\n"},
         {"f\n", "rg\n"}},
        {"path with an empty fill declaration paints nothing",
         Svg("<path style=\"fill:\" d=\"M0 0 L1 0 L1 1\"/>"),
         {"n\n"},
         {"f\n", "rg\n"}},
        {"inherited fill none", Svg("<g fill=\"none\"><circle r=\"5\"/></g>"), {"n\n"}, {"f\n"}},
        {"a colour clears an inherited none",
         Svg("<g fill=\"none\"><rect width=\"1\" height=\"1\" fill=\"red\"/></g>"),
         {"1.000 0.000 0.000 rg\n", "f\n"}},
        {"line without stroke is stroked black, never filled",
         Svg("<line x2=\"10\"/>"),
         {"0.000 100.000 m\n10.000 100.000 l\n", "0.000 0.000 0.000 RG\n", "S\n"},
         {"f\n", "rg\n"}},
        {"line with stroke none paints nothing",
         Svg("<line x2=\"10\" stroke=\"none\"/>"),
         {"n\n"},
         {"S\n", "RG\n"}},
        {"polyline with inherited stroke none paints nothing",
         Svg("<g stroke=\"none\"><polyline points=\"0 0 10 0 10 10\"/></g>"),
         {"n\n"},
         {"S\n", "RG\n", "f\n"}},
        {"polygon without paint is filled black",
         Svg("<polygon points=\"0 0 10 0 10 10\"/>"),
         {"0.000 0.000 0.000 rg\n", "f\n"},
         {"S\n"}},

        // ---- rounded rectangles (corner curves with 0.5523)
        // rx 10, ry taken from rx: first corner from (30, 0) to (40, 10), controls 10 x 0.5523 inside.
        {"rect rx alone rounds both ways",
         Svg("<rect width=\"40\" height=\"30\" rx=\"10\"/>"),
         {"10.000 100.000 m\n30.000 100.000 l\n35.523 100.000 40.000 95.523 40.000 90.000 c\n"
          "40.000 80.000 l\n40.000 74.477 35.523 70.000 30.000 70.000 c\n"
          "10.000 70.000 l\n4.477 70.000 0.000 74.477 0.000 80.000 c\n"
          "0.000 90.000 l\n0.000 95.523 4.477 100.000 10.000 100.000 c\n"}},
        {"rect ry alone rounds both ways",
         Svg("<rect width=\"40\" height=\"30\" ry=\"10\"/>"),
         {"10.000 100.000 m\n30.000 100.000 l\n35.523 100.000 40.000 95.523 40.000 90.000 c\n"}},
        {"rect radius at most half its side",
         Svg("<rect width=\"40\" height=\"20\" rx=\"30\" ry=\"30\"/>"),
         {"20.000 100.000 m\n20.000 100.000 l\n31.046 100.000 40.000 95.523 40.000 90.000 c\n40.000 90.000 "
          "l\n"}},
        {"rect with rx 0 is square",
         Svg("<rect width=\"40\" height=\"30\" rx=\"0\" ry=\"5\"/>"),
         {"0.000 100.000 m\n40.000 100.000 l\n40.000 70.000 l\n0.000 70.000 l\n"},
         {" c\n"}},
        {"rect with negative rx is square",
         Svg("<rect width=\"40\" height=\"30\" rx=\"-4\"/>"),
         {"0.000 100.000 m\n40.000 100.000 l\n"},
         {" c\n"}},

        // ---- fill rule
        {"evenodd fill", Svg("<path fill-rule=\"evenodd\" d=\"M0 0 L10 0 L10 10 z\"/>"), {"f*\n"}},
        {"evenodd fill and stroke",
         Svg("<path style=\"fill-rule: evenodd\" fill=\"black\" stroke=\"black\" d=\"M0 0 L10 0 L10 10 "
             "z\"/>"),
         {"B*\n"}},
        {"evenodd is inherited",
         Svg("<g fill-rule=\"evenodd\"><rect width=\"1\" height=\"1\"/></g>"),
         {"f*\n"}},
        {"nonzero clears an inherited evenodd",
         Svg("<g fill-rule=\"evenodd\"><rect width=\"1\" height=\"1\" fill-rule=\"nonzero\"/></g>"),
         {"f\n"},
         {"f*"}},
        {"an unknown rule changes nothing",
         Svg("<g fill-rule=\"evenodd\"><rect width=\"1\" height=\"1\" fill-rule=\"odd\"/></g>"),
         {"f*\n"}},
        {"default rule is nonzero", Svg("<rect width=\"1\" height=\"1\"/>"), {"f\n"}, {"f*"}},

        // ---- values PDF cannot take
        {"negative dash length is solid",
         Svg("<path stroke=\"black\" stroke-dasharray=\"5 -1\" d=\"M0 0 L10 0\"/>"),
         {"B\n"},
         {" d\n"}},
        {"negative stroke-width keeps the inherited width",
         Svg("<g stroke=\"black\" stroke-width=\"2\"><path stroke-width=\"-3\" d=\"M0 0 L10 0\"/></g>"),
         {"2.000 w\n"},
         {"-3"}},
        {"NaN in a transform",
         Svg("<path transform=\"translate(NaN 5) scale(nan)\" d=\"M1 1 L2 2\"/>"),
         {" m\n"},
         {"nan", "NAN", "inf", "INF"}},
        {"huge scale is clamped",
         Svg("<path transform=\"scale(1e300)\" stroke=\"black\" d=\"M1 1 L2 2\"/>"),
         {"2147483647.000 -2147483647.000 m\n"},
         {"nan", "NAN", "inf", "INF", "e+"}},
        {"overflowing scale writes no infinity",
         Svg("<path transform=\"scale(1e300) scale(1e300)\" stroke=\"black\" d=\"M1 1 L2 2\"/>"),
         {" m\n"},
         {"nan", "NAN", "inf", "INF", "e+"}},

        // ---- markers: end marker at (50, 10), unrotated, user-space units; its
        // content keeps SVG's downward y, so under the root's flip the rect
        // runs from page y 90 down to 88.
        {"end marker attribute draws the marker",
         Svg("<defs><marker id=\"m\" markerWidth=\"10\" markerHeight=\"10\" markerUnits=\"userSpaceOnUse\" "
             "overflow=\"visible\"><rect width=\"2\" height=\"2\"/></marker></defs>"
             "<line x1=\"10\" y1=\"10\" x2=\"50\" y2=\"10\" stroke=\"black\" marker-end=\"url(#m)\"/>"),
         {"10.000 90.000 m\n50.000 90.000 l\n", "S\n",
          "50.000 90.000 m\n52.000 90.000 l\n52.000 88.000 l\n"}},
        {"end marker as a style declaration draws nothing",
         Svg("<defs><marker id=\"m\" markerWidth=\"10\" markerHeight=\"10\" markerUnits=\"userSpaceOnUse\" "
             "overflow=\"visible\"><rect width=\"2\" height=\"2\"/></marker></defs>"
             "<line x1=\"10\" y1=\"10\" x2=\"50\" y2=\"10\" stroke=\"black\" style=\"marker-end:url(#m)\"/>"),
         {},
         {},
         Services::kNone,
         " m\n",
         1},
        // A marker whose content has markers of its own: the outer line still gets both of its
        // markers (start at 10, end at 50), each drawing the inner line and its end marker.
        {"markers inside markers keep the outer vertices",
         Svg("<defs><marker id=\"dot\" markerWidth=\"10\" markerHeight=\"10\" markerUnits=\"userSpaceOnUse\" "
             "overflow=\"visible\"><rect width=\"1\" height=\"1\"/></marker>"
             "<marker id=\"m\" markerWidth=\"10\" markerHeight=\"10\" markerUnits=\"userSpaceOnUse\" "
             "overflow=\"visible\"><line x2=\"3\" stroke=\"black\" marker-end=\"url(#dot)\"/></marker></defs>"
             "<line x1=\"10\" y1=\"10\" x2=\"50\" y2=\"10\" stroke=\"black\" marker-start=\"url(#m)\" "
             "marker-end=\"url(#m)\"/>"),
         {"10.000 90.000 m\n13.000 90.000 l\n", "13.000 90.000 m\n14.000 90.000 l\n",
          "50.000 90.000 m\n53.000 90.000 l\n", "53.000 90.000 m\n54.000 90.000 l\n"}},

        // ---- depth
        {"250 nested groups still draw", NestedGroups(250), {"1.000 98.000 m\n"}},
        {"300 nested groups skip what lies too deep", NestedGroups(300), {"q\n0 j 0 J\n"}, {" m\n"}},
    };
    // Some numbers follow from short sums. Colours are bytes over 255: #F80 doubles its digits, so
    // 0x88 = 136 gives 0.533, while 0x80 = 128 gives 0.502. Arcs take one curve per started
    // quarter turn: 30 degrees need 1, 100 need 2, 350 need 4. A 40 x 20 rect with radii 30 is
    // limited to 20 and 10, so its first corner starts at x = 20 with a control point at 20 + 20 x
    // 0.5523 = 31.046.
    return rows;
}

// Converts every row and applies the checks the row asks for. Failed EXPECT checks let the loop go
// on, so one run reports all rows with wrong text. A failed ASSERT leaves the test at once, and
// the remaining rows are not run.
TEST(SvgContent, Table) {
    for (const Row& row : Rows()) {
        // Adds the row's name to each failure reported until the end of this pass through the
        // loop. Without it a failure would only point at the shared check.
        SCOPED_TRACE(row.name);
        std::string out;
        // Starts as true, the opposite of what is expected, so the check below also fails if the
        // converter never writes the flag.
        bool cut = true;
        // The name "F1" is the same for all rows, and none of them contains a text element.
        const bool ok =
            zorva::SVGToPDF(row.svg, row.x, row.y, row.w, row.h, "F1", MakeServices(row.services), out, &cut);
        // Stops here because the text checks would only add noise after a failed conversion.
        ASSERT_TRUE(ok);
        // Holds for every row, including those where a "use" chain, a cycle or deep nesting ends
        // early: stopping at those limits must not set the flag.
        EXPECT_FALSE(cut);
        // Null means that the row has no exact text. The comparison with the std::string is by
        // characters, not by address.
        if (row.exact) {
            EXPECT_EQ(out, row.exact);
        }
        // End of the last match. It only grows, which is what enforces the order of the parts.
        // Taking the earliest match each time is enough: if the parts occur in order at all, this
        // finds them.
        size_t from = 0;
        for (const std::string& part : row.has) {
            // A match may begin in the middle of a number: "1.000 100.000 m" is also found in
            // "51.000 100.000 m". The row with the unknown element therefore forbids "51.000" as
            // well.
            const size_t at = out.find(part, from);
            EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << part << "\nin:\n" << out;
            // After a miss the position stays where it was, so the following parts are still
            // checked from the last good match. Adding to npos would wrap around to a small offset
            // and lose the order.
            if (at != std::string::npos) from = at + part.size();
        }
        // Starts from the beginning each time, so a forbidden text counts wherever it stands, also
        // before the parts matched above.
        for (const std::string& part : row.lacks) {
            EXPECT_EQ(out.find(part), std::string::npos) << part << "\n" << out;
        }
        if (row.count >= 0) {
            // The cast is sound because the count is known to be 0 or more here, and it makes both
            // sides unsigned. The whole output is printed on failure, as the number alone would
            // not show what was drawn.
            EXPECT_EQ(Count(out, row.counted), static_cast<size_t>(row.count)) << out;
        }
        // Every operator line is ended.
        ASSERT_FALSE(out.empty());
        // Calling back() on an empty string is undefined, so the emptiness check before it has to
        // be an ASSERT that leaves the test and not an EXPECT that carries on.
        EXPECT_EQ(out.back(), '\n');
    }
}

}  // namespace
