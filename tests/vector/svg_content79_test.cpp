#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vector/svg/svg_converter.h"

// Content text and service calls of SVGToPDF for gradients, patterns, clip
// paths, masks and text. Every service appends a line describing its call
// to a log (tile and mask content between markers), so one row checks the
// arguments the converter passed and the content it wrote: the checked
// text is the log, then "== content ==", then the content. Expected numbers
// are worked out by hand beside the rows; the drawings have the viewBox
// 0 0 N N drawn into an N x N target, so a user point (x, y) is written as
// x, N - y.

namespace {

using zorva::SvgResourceCallbacks;

std::string F(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string Hex6(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06x", static_cast<unsigned>(v));
    return buf;
}

struct Log {
    std::string text;
    int names = 0;

    std::string Name(const char* prefix) { return prefix + std::to_string(++names); }

    SvgResourceCallbacks Services() {
        SvgResourceCallbacks s;
        s.extGStateService = [this](double fa, double sa, int32_t blend) {
            text += "gs " + F(fa) + " " + F(sa) + " " + std::to_string(blend) + "\n";
            return Name("GS");
        };
        s.shadingService = [this](bool radial, const std::vector<double>& coords, const std::array<double, 6>& m,
                                  uint32_t c1, uint32_t c2, bool e1, bool e2) {
            text += std::string("shading ") + (radial ? "radial" : "axial");
            for (double c : coords) text += " " + F(c);
            if (m != std::array<double, 6>{1, 0, 0, 1, 0, 0}) {
                text += " matrix";
                for (double v : m) text += " " + F(v);
            }
            text += " colours " + Hex6(c1) + " " + Hex6(c2) + " extend " + (e1 ? "1" : "0") + (e2 ? "1" : "0") +
                    "\n";
            return Name("SH");
        };
        s.tilingService = [this](const std::string& content, double w, double h) {
            text += "tiling " + F(w) + " " + F(h) + "\n" + content + "end tiling\n";
            return Name("TP");
        };
        s.softMaskService = [this](const std::string& content, double x0, double y0, double x1, double y1) {
            text += "soft mask " + F(x0) + " " + F(y0) + " " + F(x1) + " " + F(y1) + "\n" + content +
                    "end soft mask\n";
            return Name("SM");
        };
        return s;
    }
};

std::string Svg(const std::string& body, int size = 100) {
    const std::string n = std::to_string(size);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 " +
           n + " " + n + "\">" + body + "</svg>";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

struct Row {
    const char* name;
    std::string svg;
    std::vector<std::string> has = {};    // each found after the previous one
    std::vector<std::string> lacks = {};  // none of these anywhere
    std::string counted = {};             // with `count`: how often it occurs
    size_t count = 0;
    double size = 100;
};

const char kRedGreenBlue[] =
    "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"0.5\" stop-color=\"lime\"/>"
    "<stop offset=\"1\" stop-color=\"blue\"/>";

// A "g" that clips with a group whose "use" leads to another group whose
// "use" leads back: a at depths 1, 5, ... 29, b at 3, 7, ... 31; the use at
// depth 32 reaches a at 33, where the walk ends.
const char kMutualClipUses[] =
    "<defs><g id=\"a\"><rect x=\"1\" width=\"1\" height=\"1\"/><use href=\"#b\"/></g>"
    "<g id=\"b\"><rect x=\"2\" width=\"1\" height=\"1\"/><use href=\"#a\"/></g>"
    "<clipPath id=\"c\"><use href=\"#a\"/></clipPath></defs>"
    "<rect width=\"50\" height=\"50\" fill=\"blue\" clip-path=\"url(#c)\"/>";

// Two clip paths told apart by their rectangle's x: 5 for c1, 7 for c2.
const char kTwoClips[] =
    "<defs><clipPath id=\"c1\"><rect x=\"5\" width=\"10\" height=\"10\"/></clipPath>"
    "<clipPath id=\"c2\"><rect x=\"7\" width=\"10\" height=\"10\"/></clipPath></defs>";
const char kClipC1[] = "5.000 100.000 m\n15.000 100.000 l\n15.000 90.000 l\n5.000 90.000 l\nW n\n";
const char kClipC2[] = "7.000 100.000 m\n17.000 100.000 l\n17.000 90.000 l\n7.000 90.000 l\nW n\n";
const char kWhiteMask[] = "<mask id=\"m\"><rect width=\"100\" height=\"100\" fill=\"white\"/></mask>";

std::string GreenTilePattern(int tile) {
    const std::string t = std::to_string(tile);
    return "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"" + t + "\" height=\"" + t +
           "\"><rect width=\"" + std::to_string(tile / 2.0) + "\" height=\"" + std::to_string(tile / 2.0) +
           "\" fill=\"green\"/></pattern>";
}

std::vector<Row> Rows() {
    return {
        // ---- gradients
        {"three stops make two ramps in one pattern cell",
         Svg(std::string("<defs><linearGradient id=\"g\">") + kRedGreenBlue +
             "</linearGradient></defs><rect x=\"10\" y=\"20\" width=\"50\" height=\"40\" fill=\"url(#g)\"/>"),
         // Box 10,20 .. 60,60; x1 0 -> 10, the middle stop 0.5 -> 35, x2 1 -> 60, y 20 -> 80.
         {"shading axial 10.000 80.000 35.000 80.000 colours 0000ff 00ff00 extend 10\n",
          "shading axial 35.000 80.000 60.000 80.000 colours 00ff00 ff0000 extend 01\n", "== content =="},
         {"gs "}},
        {"stop opacities 1 to 0 go to a soft mask of the same ramp in grey",
         Svg("<defs><linearGradient id=\"g\"><stop stop-color=\"red\" stop-opacity=\"1\"/>"
             "<stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"0\"/></linearGradient></defs>"
             "<rect width=\"50\" height=\"50\" fill=\"url(#g)\" fill-opacity=\"0.6\"/>"),
         // The box 0,0 .. 50,50 lands at y 100 .. 50; opacity 1 is white, 0 black.
         {"shading axial 0.000 100.000 50.000 100.000 colours ffffff 000000 extend 11\n", "soft mask",
          "shading axial 0.000 100.000 50.000 100.000 colours 0000ff ff0000 extend 11\n", "tiling",
          "gs 0.600 1.000 0\n", "== content =="}},
        {"mutually referencing gradients",
         Svg(std::string("<defs><linearGradient id=\"g\" xlink:href=\"#h\" x1=\"0.5\"/>"
                         "<linearGradient id=\"h\" xlink:href=\"#g\">") +
             kRedGreenBlue + "</linearGradient></defs><rect width=\"100\" height=\"100\" fill=\"url(#g)\"/>"),
         // Stops from h, x1 from g: 0.5 of the box is 50, the middle stop 75.
         {"shading axial 50.000 100.000 75.000 100.000 colours 0000ff 00ff00",
          "shading axial 75.000 100.000 100.000 100.000 colours 00ff00 ff0000", "== content ==",
          "/Pattern cs /TP3 scn\n"}},
        {"mutually referencing gradients without stops",
         Svg("<defs><linearGradient id=\"g\" href=\"#h\"/><linearGradient id=\"h\" href=\"#g\"/></defs>"
             "<rect width=\"100\" height=\"100\" fill=\"url(#g)\"/>"),
         {"== content ==", "h\nn\n"},
         {"shading", "scn"}},

        // ---- patterns
        {"10 x 10 tile over 0..100",
         Svg("<defs>" + GreenTilePattern(10) + "</defs><rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>"),
         // Tiles -1 .. 11 per axis; cell 100 + 10 square.
         {"tiling 110.000 110.000\n", "end tiling\n", "== content ==", "/Pattern cs /TP1 scn\nf\n"},
         {},
         "0.000 0.502 0.000 rg\nf\n",
         13 * 13},
        {"1 x 1 tile over 0..1000 is capped",
         Svg("<defs>" + GreenTilePattern(1) + "</defs><rect width=\"1000\" height=\"1000\" fill=\"url(#p)\"/>",
             1000),
         {"tiling 1001.000 1001.000\n", "== content ==", "/Pattern cs /TP1 scn\n"},
         {},
         "0.000 0.502 0.000 rg\nf\n",
         25 * 25,
         1000},

        // ---- clip paths
        {"clip uses that lead to each other end at depth 33",
         Svg(kMutualClipUses),
         {"== content ==", "q\n", "1.000 100.000 m\n", "2.000 100.000 m\n", "W n\n", "0.000 0.000 1.000 rg\n"},
         {},
         "m\n",
         16 + 1},  // the outlines and the painted square
        {"clip attribute wins over style",
         Svg(std::string(kTwoClips) +
             "<rect width=\"50\" height=\"50\" clip-path=\"url(#c1)\" style=\"clip-path: url(#c2)\"/>"),
         {"== content ==", kClipC1},
         {"7.000 100.000 m\n"}},
        {"quoted clip reference falls to the style",
         Svg(std::string(kTwoClips) +
             "<rect width=\"50\" height=\"50\" clip-path=\"url('#c1')\" style=\"clip-path:url(#c2)\"/>"),
         {"== content ==", kClipC2},
         {"5.000 100.000 m\n"}},
        {"quoted clip reference alone clips nothing",
         Svg(std::string(kTwoClips) + "<rect width=\"50\" height=\"50\" clip-path=\"url(&quot;#c1&quot;)\"/>"
                                      "<rect width=\"50\" height=\"50\" clip-path=\"url( '#c2' )\"/>"),
         {"== content =="},
         {"W n"}},
        {"last style declaration wins",
         Svg(std::string(kTwoClips) +
             "<rect width=\"50\" height=\"50\" style=\"clip-path:url(#c1); clip-path: url(#c2)\"/>"),
         {"== content ==", kClipC2},
         {"5.000 100.000 m\n"}},

        // ---- masks
        {"mask region in box units clipped to the element's box",
         // The rect's output box is (10, 20) to (110, 70); the region -0.1 ..
         // 1.1 of it is (0, 15) to (120, 75), clipped back to the box.
         Svg("<defs><mask id=\"m\" maskUnits=\"objectBoundingBox\"><rect width=\"200\" height=\"200\" "
             "fill=\"white\"/></mask></defs>"
             "<rect x=\"10\" y=\"130\" width=\"100\" height=\"50\" fill=\"red\" mask=\"url(#m)\"/>",
             200),
         {"soft mask 10.000 20.000 110.000 70.000\n", "1.000 1.000 1.000 rg\n", "end soft mask\n",
          "== content ==", "q\n/SM1 gs\n", "1.000 0.000 0.000 rg\n", "Q\n"},
         {},
         {},
         0,
         200},
        {"mask in a style declaration",
         Svg(std::string("<defs>") + kWhiteMask + "</defs><rect width=\"50\" height=\"50\" style=\"mask:url(#m)\"/>"),
         {"soft mask ", "== content ==", "/SM1 gs\n"}},
        {"quoted mask reference masks nothing",
         Svg(std::string("<defs>") + kWhiteMask + "</defs><rect width=\"50\" height=\"50\" mask=\"url('#m')\"/>"),
         {"== content =="},
         {"soft mask", " gs\n"}},

        // ---- references that lead back to themselves
        {"pattern whose content fills with itself",
         Svg("<defs><pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"50\" height=\"50\">"
             "<rect width=\"10\" height=\"10\" fill=\"url(#p)\"/></pattern></defs>"
             "<rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>"),
         // Tiles -1 .. 3 per axis, each square unpainted inside.
         {"tiling 150.000 150.000\n", "h\nn\n", "end tiling\n", "== content ==", "/Pattern cs /TP1 scn\n"},
         {"TP2"},
         "h\nn\n",
         25},
        {"mask whose content is masked by itself",
         Svg("<defs><mask id=\"m\"><rect width=\"100\" height=\"100\" fill=\"white\" mask=\"url(#m)\"/></mask>"
             "</defs><rect width=\"50\" height=\"50\" fill=\"red\" mask=\"url(#m)\"/>"),
         {"soft mask ", "1.000 1.000 1.000 rg\n", "end soft mask\n", "== content ==", "/SM1 gs\n"},
         {"SM2"},
         "soft mask ",
         1},
        {"pattern and mask that lead to each other",
         Svg(std::string("<defs><mask id=\"m\"><rect width=\"100\" height=\"100\" fill=\"url(#p)\"/></mask>") +
             "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"50\" height=\"50\">"
             "<rect width=\"10\" height=\"10\" fill=\"white\" mask=\"url(#m)\"/></pattern></defs>"
             "<rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>"),
         // The outer pattern's 25 squares are masked once each; inside each
         // mask the fill with the pattern is unusable.
         {"soft mask ", "h\nn\n", "end soft mask\n", "tiling 150.000 150.000\n", "== content ==",
          "/Pattern cs /TP26 scn\n"},
         {},
         "soft mask ",
         25},

        // ---- text
        {"text with fill none writes nothing",
         Svg("<text x=\"10\" y=\"20\" fill=\"none\">Hidden</text>"
             "<text x=\"10\" y=\"40\" style=\"fill:none\" stroke=\"red\">Hidden</text>"),
         {"== content =="},
         {"BT", "Hidden"}},
        {"text with a fill is written",
         Svg("<text x=\"10\" y=\"20\" fill=\"blue\">Shown</text>"),
         {"== content ==", "0.000 0.000 1.000 rg\nBT\n/F1 ", "(Shown) Tj\nET\n"}},
    };
}

TEST(SvgContent79, Rows) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        Log log;
        std::string out;
        ASSERT_TRUE(zorva::SVGToPDF(row.svg, 0, 0, row.size, row.size, "F1", log.Services(), out));
        const std::string text = log.text + "== content ==\n" + out;
        size_t from = 0;
        for (const std::string& want : row.has) {
            const size_t at = text.find(want, from);
            ASSERT_NE(at, std::string::npos) << "missing, in order: " << want << "\n" << text.substr(0, 4000);
            from = at + want.size();
        }
        for (const std::string& unwanted : row.lacks)
            EXPECT_EQ(text.find(unwanted), std::string::npos) << "unexpected: " << unwanted << "\n"
                                                              << text.substr(0, 4000);
        if (!row.counted.empty()) {
            EXPECT_EQ(Count(text, row.counted), row.count) << row.counted;
        }
    }
}

}  // namespace
