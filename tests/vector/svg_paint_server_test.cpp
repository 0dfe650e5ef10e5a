#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vector/svg/svg_converter.h"

// Gradients and patterns as the converter hands them to the shading and
// tiling services. Every drawing here has the viewBox 0 0 100 100 (or
// 0 0 1000 1000) drawn into a target of the same size, so a user point
// (x, y) reaches the services as (x, size - y). Expected numbers are worked
// out by hand beside each case.

namespace zorva {
namespace {

constexpr uint32_t kRed = 0x0000FF;   // R + 256 G + 65536 B
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kBlack = 0;

struct ShadingCall {
    bool radial = false;
    std::vector<double> coords;
    std::array<double, 6> matrix{};
    uint32_t color1 = 0, color2 = 0;
    bool extendStart = false, extendEnd = false;
};

struct TilingCall {
    std::string content;
    double width = 0, height = 0;
};

struct GStateCall {
    double fill = 0, stroke = 0;
    int32_t blend = 0;
};

// Records every call and names the resources SH1, SH2 ... and TP1, TP2 ...
struct Recorder {
    std::vector<ShadingCall> shadings;
    std::vector<TilingCall> tilings;
    std::vector<GStateCall> gstates;

    SvgResourceCallbacks Services() {
        SvgResourceCallbacks s;
        s.shadingService = [this](bool radial, const std::vector<double>& coords, const std::array<double, 6>& m,
                                  uint32_t c1, uint32_t c2, bool e1, bool e2) {
            shadings.push_back({radial, coords, m, c1, c2, e1, e2});
            return "SH" + std::to_string(shadings.size());
        };
        s.tilingService = [this](const std::string& content, double w, double h) {
            tilings.push_back({content, w, h});
            return "TP" + std::to_string(tilings.size());
        };
        s.extGStateService = [this](double fill, double stroke, int32_t blend) {
            gstates.push_back({fill, stroke, blend});
            return "GS" + std::to_string(gstates.size());
        };
        return s;
    }

    std::string Convert(const std::string& body, int size = 100) {
        const std::string n = std::to_string(size);
        const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 " +
                                n + " " + n + "\">" + body + "</svg>";
        std::string out;
        EXPECT_TRUE(SVGToPDF(svg, 0, 0, size, size, "F1", Services(), out));
        return out;
    }
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

void ExpectCoords(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "coordinate " << i;
}

// A radial call's focus, 0, centre and radius as they land on the output,
// for maps that keep circles round.
std::vector<double> OutputCircles(const ShadingCall& s) {
    if (s.coords.size() != 6) return s.coords;
    const auto& m = s.matrix;
    auto map = [&m](double x, double y) { return std::array<double, 2>{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]}; };
    const auto f = map(s.coords[0], s.coords[1]);
    const auto c = map(s.coords[3], s.coords[4]);
    const double scale = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
    return {f[0], f[1], s.coords[2] * scale, c[0], c[1], s.coords[5] * scale};
}

const char kRedBlueStops[] = "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/>";

// ---- gradients

TEST(SvgPaintServer, ThreeStopLinearGradientMakesARampPerStopPair) {
    Recorder r;
    const std::string out = r.Convert(
        "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
        "<stop offset=\"0.5\" stop-color=\"blue\"/><stop offset=\"1\" stop-color=\"red\"/>"
        "</linearGradient></defs><rect x=\"10\" y=\"20\" width=\"50\" height=\"40\" fill=\"url(#g)\"/>");
    ASSERT_EQ(r.shadings.size(), 2u);
    // Bounding box 10,20 .. 60,60: (0,0) -> (10,20), (0.5,0) -> (35,20), (1,0) -> (60,20).
    ExpectCoords(r.shadings[0].coords, {10, 80, 35, 80});
    ExpectCoords(r.shadings[1].coords, {35, 80, 60, 80});
    EXPECT_EQ(r.shadings[0].color1, kRed);
    EXPECT_EQ(r.shadings[0].color2, kBlue);
    EXPECT_EQ(r.shadings[1].color1, kBlue);
    EXPECT_EQ(r.shadings[1].color2, kRed);
    EXPECT_TRUE(r.shadings[0].extendStart && !r.shadings[0].extendEnd);
    EXPECT_TRUE(!r.shadings[1].extendStart && r.shadings[1].extendEnd);
    ASSERT_EQ(r.tilings.size(), 1u);
    EXPECT_NE(r.tilings[0].content.find("/Pattern cs /SH1 scn\n"), std::string::npos);
    EXPECT_NE(r.tilings[0].content.find("/Pattern cs /SH2 scn\n"), std::string::npos);
    EXPECT_NE(out.find("/Pattern cs /TP1 scn\n"), std::string::npos) << out;
    EXPECT_NE(out.find("f\n"), std::string::npos);
    EXPECT_TRUE(r.gstates.empty()) << "opaque stops need no graphics state";
}

// Without a soft mask service, opacities that vary along the gradient are
// drawn at their mean.
TEST(SvgPaintServer, StopOpacitiesGiveAnAlphaFactor) {
    struct Case {
        const char* name;
        std::string stops;
        const char* shapeStyle;
        double fillAlpha, strokeAlpha;
    };
    const Case cases[] = {
        // Mean of 1 and 0 is 0.5, times the shape's fill-opacity 0.8.
        {"attributes",
         "<stop stop-color=\"red\" stop-opacity=\"1\"/><stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"0\"/>",
         "fill=\"url(#g)\" fill-opacity=\"0.8\"", 0.4, 1},
        // The style declaration replaces the attribute.
        {"style", "<stop stop-color=\"red\" stop-opacity=\"0.2\" style=\"stop-opacity: 1\"/>"
                  "<stop offset=\"1\" style=\"stop-color:blue;stop-opacity:0\"/>",
         "fill=\"url(#g)\"", 0.5, 1},
        // On a stroke the factor goes to the stroke alpha.
        {"stroke",
         "<stop stop-color=\"red\" stop-opacity=\"1\"/><stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"0\"/>",
         "fill=\"none\" stroke=\"url(#g)\"", 1, 0.5},
        // An unparsable opacity counts as 1; 3 is clamped to 1.
        {"clamped",
         "<stop stop-color=\"red\" stop-opacity=\"x\"/><stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"3\"/>",
         "fill=\"url(#g)\"", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        const std::string out = r.Convert("<defs><linearGradient id=\"g\">" + c.stops +
                                          "</linearGradient></defs><rect width=\"50\" height=\"50\" " +
                                          c.shapeStyle + "/>");
        ASSERT_EQ(r.shadings.size(), 1u);
        EXPECT_EQ(r.shadings[0].color1, kRed);
        EXPECT_EQ(r.shadings[0].color2, kBlue);
        if (c.fillAlpha == 1 && c.strokeAlpha == 1) {
            EXPECT_TRUE(r.gstates.empty());
            continue;
        }
        ASSERT_EQ(r.gstates.size(), 1u);
        EXPECT_NEAR(r.gstates[0].fill, c.fillAlpha, 1e-9);
        EXPECT_NEAR(r.gstates[0].stroke, c.strokeAlpha, 1e-9);
        EXPECT_NE(out.find("/GS1 gs\n"), std::string::npos) << out;
    }
}

TEST(SvgPaintServer, LinearGradientCoordinates) {
    struct Case {
        const char* name;
        std::string defs;
        std::vector<double> coords;
        uint32_t color1, color2;
    };
    const std::string stops = kRedBlueStops;
    const Case cases[] = {
        // Stops only in the referenced element; the own x1 wins over its x1,
        // the referenced x2 is inherited. Box 10,20 .. 60,60.
        {"href inheritance",
         "<linearGradient id=\"base\" x1=\"0\" x2=\"0.5\">" + stops +
             "</linearGradient><linearGradient id=\"g\" x1=\"0.2\" xlink:href=\"#base\"/>",
         {20, 80, 35, 80}, kRed, kBlue},
        // "href" is read before "xlink:href".
        {"href before xlink:href",
         "<linearGradient id=\"a\"><stop stop-color=\"lime\"/><stop stop-color=\"red\"/></linearGradient>"
         "<linearGradient id=\"b\">" + stops +
             "</linearGradient><linearGradient id=\"g\" href=\"#b\" xlink:href=\"#a\"/>",
         {10, 80, 60, 80}, kRed, kBlue},
        // Lower-case units still mean user space: x2 = 50 stays 50.
        {"userspaceonuse",
         "<linearGradient id=\"g\" gradientUnits=\"userspaceonuse\" x1=\"0\" x2=\"50\" y2=\"10\">" + stops +
             "</linearGradient>",
         {0, 100, 50, 90}, kRed, kBlue},
        // Percentages in user space are of the viewport's diagonal measure (100 here).
        {"user-space percentages",
         "<linearGradient id=\"g\" gradientUnits=\" userSpaceOnUse \" x1=\"10%\" x2=\"90%\">" + stops +
             "</linearGradient>",
         {10, 100, 90, 100}, kRed, kBlue},
        // The transform acts before the box: translate by half the box width.
        {"gradientTransform",
         "<linearGradient id=\"g\" gradientTransform=\"translate(0.5 0.25)\">" + stops + "</linearGradient>",
         {35, 70, 85, 70}, kRed, kBlue},
        // Mutual references: the chain holds both and stops; stops from the
        // second element, the first's own x1.
        {"mutual references",
         "<linearGradient id=\"g\" href=\"#h\" x1=\"0.4\"/><linearGradient id=\"h\" href=\"#g\">" + stops +
             "</linearGradient>",
         {30, 80, 60, 80}, kRed, kBlue},
        // A stop colour that does not parse, or none, is black.
        {"unparsable stop colour",
         "<linearGradient id=\"g\"><stop stop-color=\"bogus\"/><stop offset=\"1\" stop-color=\"none\"/></linearGradient>",
         {10, 80, 60, 80}, kBlack, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.Convert("<defs>" + c.defs +
                  "</defs><rect x=\"10\" y=\"20\" width=\"50\" height=\"40\" fill=\"url(#g)\"/>");
        ASSERT_EQ(r.shadings.size(), 1u);
        EXPECT_FALSE(r.shadings[0].radial);
        ExpectCoords(r.shadings[0].coords, c.coords);
        EXPECT_EQ(r.shadings[0].color1, c.color1);
        EXPECT_EQ(r.shadings[0].color2, c.color2);
    }
}

TEST(SvgPaintServer, BoxGradientOnAnUnevenBoxKeepsItsLinesOfEqualColour) {
    Recorder r;
    // The diagonal (0,0)-(1,1) of a 200 x 100 box. Colour position
    // t = (X / 200 + Y / 100) / 2 at user (X, Y): lines of equal colour run
    // along the box's other diagonal, not square to (200, 100). t reaches 1
    // at grad t / |grad t|^2 = (1/400, 1/200) / (5/160000) = (80, 160), which
    // the flip writes as (80, 40).
    r.Convert("<defs><linearGradient id=\"g\" x2=\"1\" y2=\"1\">" + std::string(kRedBlueStops) +
                  "</linearGradient></defs><rect width=\"200\" height=\"100\" fill=\"url(#g)\"/>",
              200);
    ASSERT_EQ(r.shadings.size(), 1u);
    ExpectCoords(r.shadings[0].coords, {0, 200, 80, 40});
}

TEST(SvgPaintServer, RadialGradientCoordinates) {
    const std::string stops = kRedBlueStops;
    struct Case {
        const char* name;
        std::string gradient;
        std::vector<double> coords;  // focus, 0, centre, radius
    };
    const Case cases[] = {
        // Box 0,0 .. 100,100: centre (50,50), radius 50; focus on the centre.
        {"defaults", "<radialGradient id=\"g\">" + stops + "</radialGradient>", {50, 50, 0, 50, 50, 50}},
        // r 0.25 of the box; the focus (0.25, 0.75) lies outside the circle
        // and moves onto it along the line from the centre:
        // (0.5, 0.5) + 0.25 (-1, 1) / sqrt 2 = (0.3232, 0.6768).
        {"focus", "<radialGradient id=\"g\" fx=\"0.25\" fy=\"0.75\" r=\"0.25\">" + stops + "</radialGradient>",
         {32.3223304703, 32.3223304703, 0, 50, 50, 25}},
        // An unparsable focus falls back to the centre.
        {"bad focus", "<radialGradient id=\"g\" cx=\"0.2\" fx=\"nope\">" + stops + "</radialGradient>",
         {20, 50, 0, 20, 50, 50}},
        // User space with a scale: radius 10 scaled by 2.
        {"user space", "<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" cx=\"20\" cy=\"30\" r=\"10\" "
                       "gradientTransform=\"scale(2)\">" + stops + "</radialGradient>",
         {40, 40, 0, 40, 40, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.Convert("<defs>" + c.gradient + "</defs><rect width=\"100\" height=\"100\" fill=\"url(#g)\"/>");
        ASSERT_EQ(r.shadings.size(), 1u);
        EXPECT_TRUE(r.shadings[0].radial);
        ExpectCoords(OutputCircles(r.shadings[0]), c.coords);
    }
}

TEST(SvgPaintServer, RadialGradientOverAnUnevenBoxIsAnEllipse) {
    Recorder r;
    r.Convert("<defs><radialGradient id=\"g\">" + std::string(kRedBlueStops) +
              "</radialGradient></defs><rect x=\"0\" y=\"25\" width=\"100\" height=\"50\" fill=\"url(#g)\"/>");
    ASSERT_EQ(r.shadings.size(), 1u);
    const ShadingCall& s = r.shadings[0];
    ASSERT_EQ(s.coords.size(), 6u);
    // The circle's centre and the ends of two perpendicular radii land on
    // the ellipse inscribed in the box (y up, page height 100).
    const double cx = s.coords[3], cy = s.coords[4], radius = s.coords[5];
    const double points[][4] = {{cx, cy, 50, 50}, {cx + radius, cy, 100, 50}, {cx, cy + radius, 50, 25}};
    for (const auto& p : points) {
        EXPECT_NEAR(s.matrix[0] * p[0] + s.matrix[2] * p[1] + s.matrix[4], p[2], 1e-6);
        EXPECT_NEAR(s.matrix[1] * p[0] + s.matrix[3] * p[1] + s.matrix[5], p[3], 1e-6);
    }
}

TEST(SvgPaintServer, FlatShapeStillGetsABoundingBoxGradient) {
    Recorder r;
    // A horizontal path: its box has height 0, taken as 1e-6.
    const std::string out = r.Convert("<defs><linearGradient id=\"g\">" + std::string(kRedBlueStops) +
                                      "</linearGradient></defs><path d=\"M0 50 H100\" fill=\"url(#g)\"/>");
    ASSERT_EQ(r.shadings.size(), 1u);
    ExpectCoords(r.shadings[0].coords, {0, 50, 100, 50});
    EXPECT_NE(out.find("/Pattern cs /SH1 scn\n"), std::string::npos) << out;
}

TEST(SvgPaintServer, UnusableGradientLeavesThePaintOff) {
    struct Case {
        const char* name;
        std::string defs;
        size_t shadingCalls;
    };
    const Case cases[] = {
        {"no stops", "<linearGradient id=\"g\" x2=\"1\"/>", 0},
        {"stops nowhere in a loop", "<linearGradient id=\"g\" href=\"#h\"/><linearGradient id=\"h\" href=\"#g\"/>",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        const std::string out =
            r.Convert("<defs>" + c.defs + "</defs><rect width=\"10\" height=\"10\" fill=\"url(#g)\"/>");
        EXPECT_EQ(r.shadings.size(), c.shadingCalls);
        EXPECT_NE(out.find("h\nn\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("scn"), std::string::npos);
        EXPECT_EQ(out.find(" rg\n"), std::string::npos) << "no fallback colour";
    }
}

TEST(SvgPaintServer, NoShadingServiceMeansNoPaint) {
    SvgResourceCallbacks none;
    std::string out;
    ASSERT_TRUE(SVGToPDF("<svg viewBox=\"0 0 10 10\"><linearGradient id=\"g\">" + std::string(kRedBlueStops) +
                             "</linearGradient><rect width=\"10\" height=\"10\" fill=\"url(#g)\"/></svg>",
                         0, 0, 10, 10, "F1", none, out));
    EXPECT_NE(out.find("h\nn\n"), std::string::npos) << out;
}

// ---- href chains, read directly from a parsed tree

std::unique_ptr<SvgConverter> Parsed(const std::string& svg) {
    auto conv = std::make_unique<SvgConverter>();
    conv->nodes = ParseSvgTree(svg, 1);
    std::string id;
    for (size_t i = 0; i < conv->nodes.size(); ++i)
        if (GetAttr(conv->nodes[i].startTag, "id", id) && !id.empty())
            conv->idIndex.emplace(id, static_cast<int>(i));
    return conv;
}

int IndexOf(const SvgConverter& conv, const std::string& id) {
    const auto it = conv.idIndex.find(id);
    return it == conv.idIndex.end() ? -1 : it->second;
}

TEST(SvgPaintServer, HrefChainStopsAtLoopsGapsAndLength) {
    std::string svg = "<svg>"
                      "<a id=\"a\" href=\"#b\" x=\"1\"/><b id=\"b\" xlink:href=\" #c \" x=\"2\" y=\"7\"/>"
                      "<c id=\"c\" href=\"#a\"/>"
                      "<d id=\"d\" href=\"e\"/><e id=\"e\" href=\"#missing\"/>";
    for (int k = 0; k < 40; ++k)
        svg += "<l id=\"l" + std::to_string(k) + "\" href=\"#l" + std::to_string(k + 1) + "\"/>";
    svg += "</svg>";
    const auto conv = Parsed(svg);
    const int a = IndexOf(*conv, "a"), b = IndexOf(*conv, "b"), c = IndexOf(*conv, "c");
    EXPECT_EQ(conv->ResolveHrefChain(a), (std::vector<int>{a, b, c}));
    EXPECT_EQ(conv->ResolveHrefChain(c), (std::vector<int>{c, a, b}));
    EXPECT_EQ(conv->ResolveHrefChain(IndexOf(*conv, "d")), (std::vector<int>{IndexOf(*conv, "d")}));
    EXPECT_EQ(conv->ResolveHrefChain(IndexOf(*conv, "e")), (std::vector<int>{IndexOf(*conv, "e")}));
    EXPECT_TRUE(conv->ResolveHrefChain(-1).empty());
    EXPECT_TRUE(conv->ResolveHrefChain(static_cast<int>(conv->nodes.size())).empty());
    const std::vector<int> longChain = conv->ResolveHrefChain(IndexOf(*conv, "l0"));
    ASSERT_EQ(longChain.size(), 32u);
    EXPECT_EQ(longChain.back(), IndexOf(*conv, "l31"));

    // The first element that has the attribute supplies it, whatever it says.
    const std::vector<int> chain = conv->ResolveHrefChain(a);
    std::string text;
    EXPECT_TRUE(conv->ChainAttr(chain, "y", text));
    EXPECT_EQ(text, "7");
    EXPECT_FALSE(conv->ChainAttr(chain, "z", text));
    EXPECT_EQ(text, "");
    EXPECT_DOUBLE_EQ(conv->GradLen(chain, "x", 9, 1), 1);
    EXPECT_DOUBLE_EQ(conv->GradLen(chain, "y", 9, 1), 7);
    EXPECT_DOUBLE_EQ(conv->GradLen(chain, "z", 9, 1), 9);
    const auto bad = Parsed("<svg><g id=\"g\" x=\"wide\"/><h id=\"h\" x=\"50%\"/></svg>");
    EXPECT_DOUBLE_EQ(bad->GradLen({IndexOf(*bad, "g")}, "x", 9, 1), 9);
    EXPECT_DOUBLE_EQ(bad->GradLen({IndexOf(*bad, "h")}, "x", 9, 200), 100);
}

// ---- patterns

// A pattern of tile size `tile` whose content is one small filled square.
std::string SquarePattern(const std::string& id, double tile, const std::string& extra = "",
                          const std::string& content = "") {
    const std::string t = std::to_string(tile);
    return "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" width=\"" + t + "\" height=\"" + t +
           "\" " + extra + ">" +
           (content.empty() ? "<rect width=\"" + std::to_string(tile / 2) + "\" height=\"" +
                                  std::to_string(tile / 2) + "\" fill=\"red\"/>"
                            : content) +
           "</pattern>";
}

TEST(SvgPaintServer, PatternTilesCoverTheShapeWithOneTileOfMargin) {
    struct Case {
        const char* name;
        std::string pattern;
        std::string shape;
        int size;
        size_t tiles;
        double cellWidth, cellHeight;
    };
    const Case cases[] = {
        // Tiles -1 .. 11 per axis over 0..100: 13 x 13; cell 100 + 10.
        {"10 x 10 over 0..100", SquarePattern("p", 10), "<rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>",
         100, 169, 110, 110},
        // 1 x 1 over 0..1000 would need 1003 per axis: 25 are drawn.
        {"1 x 1 over 0..1000", SquarePattern("p", 1), "<rect width=\"1000\" height=\"1000\" fill=\"url(#p)\"/>",
         1000, 625, 1001, 1001},
        // Bounding-box units: a quarter of the box, 25 x 25 over 0..100:
        // indexes 0 .. 4, drawn -1 .. 5, 7 x 7.
        {"bounding-box tile",
         "<pattern id=\"p\" width=\"0.25\" height=\"0.25\"><rect width=\"5\" height=\"5\" fill=\"red\"/></pattern>",
         "<rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>", 100, 49, 125, 125},
        // A stroke refers to the pattern just as a fill does; box 20..80,
        // indexes 1 .. 4, drawn 0 .. 5; cell 80 + 20.
        {"stroke", SquarePattern("p", 20), "<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"none\" "
                                           "stroke=\"url(#p)\"/>",
         100, 36, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        const std::string out = r.Convert("<defs>" + c.pattern + "</defs>" + c.shape, c.size);
        ASSERT_EQ(r.tilings.size(), 1u);
        EXPECT_EQ(Count(r.tilings[0].content, "f\n"), c.tiles);
        EXPECT_NEAR(r.tilings[0].width, c.cellWidth, 1e-9);
        EXPECT_NEAR(r.tilings[0].height, c.cellHeight, 1e-9);
        EXPECT_TRUE(out.find("/Pattern cs /TP1 scn\n") != std::string::npos ||
                    out.find("/Pattern CS /TP1 SCN\n") != std::string::npos)
            << out;
    }
}

TEST(SvgPaintServer, PatternTilesSitWhereTheLatticeSays) {
    Recorder r;
    // Tile 10 x 10 at offset (3, 4); the red square is 5 x 5 in each tile.
    // Tile (0, 0) covers user 3..8 x 4..9: output corner (3, 96).
    r.Convert("<defs>" + SquarePattern("p", 10, "x=\"3\" y=\"4\"") +
              "</defs><rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>");
    ASSERT_EQ(r.tilings.size(), 1u);
    const std::string& cell = r.tilings[0].content;
    EXPECT_NE(cell.find("3.000 96.000 m\n8.000 96.000 l\n8.000 91.000 l\n3.000 91.000 l\n"), std::string::npos)
        << cell.substr(0, 400);
    // The tile content starts from the root style: black would be the
    // default, the content asks for red, and the shape's own opacity and
    // colour do not leak in.
    EXPECT_NE(cell.find("1.000 0.000 0.000 rg\n"), std::string::npos);
}

TEST(SvgPaintServer, PatternContentUnitsAndViewBox) {
    struct Case {
        const char* name;
        std::string pattern;
        std::string firstTile;  // the square of tile (0, 0)
    };
    const Case cases[] = {
        // Content in box fractions: 0.1 of the 100-wide box is 10.
        {"objectBoundingBox content",
         "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"20\" height=\"20\" "
         "patternContentUnits=\"objectBoundingBox\"><rect width=\"0.1\" height=\"0.1\"/></pattern>",
         "0.000 100.000 m\n10.000 100.000 l\n10.000 90.000 l\n"},
        // viewBox 0 0 1 1 onto a 20 x 20 tile: scale 20; content units not read.
        {"viewBox",
         "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"20\" height=\"20\" viewBox=\"0 0 1 1\" "
         "patternContentUnits=\"objectBoundingBox\"><rect width=\"0.5\" height=\"0.5\"/></pattern>",
         "0.000 100.000 m\n10.000 100.000 l\n10.000 90.000 l\n"},
        // The pattern transform moves tiles and content together.
        {"patternTransform",
         "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"20\" height=\"20\" "
         "patternTransform=\"translate(5 0)\"><rect width=\"10\" height=\"10\"/></pattern>",
         "5.000 100.000 m\n15.000 100.000 l\n15.000 90.000 l\n"},
        // Bounding-box tile of a quarter of the box, user-space content.
        {"bounding-box tile",
         "<pattern id=\"p\" x=\"0\" y=\"0\" width=\"0.25\" height=\"0.25\"><rect width=\"10\" height=\"10\"/>"
         "</pattern>",
         "25.000 100.000 m\n35.000 100.000 l\n35.000 90.000 l\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.Convert("<defs>" + c.pattern + "</defs><rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>");
        ASSERT_EQ(r.tilings.size(), 1u);
        EXPECT_NE(r.tilings[0].content.find(c.firstTile), std::string::npos) << r.tilings[0].content.substr(0, 600);
    }
}

TEST(SvgPaintServer, UnusablePatternLeavesThePaintOff) {
    struct Case {
        const char* name;
        std::string pattern;
    };
    const Case cases[] = {
        {"zero width", "<pattern id=\"p\" width=\"0\" height=\"10\"><rect width=\"1\" height=\"1\"/></pattern>"},
        {"no content", "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\"/>"},
        {"tile below 0.001",
         "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"0.0001\" height=\"10\">"
         "<rect width=\"1\" height=\"1\"/></pattern>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        const std::string out =
            r.Convert("<defs>" + c.pattern + "</defs><rect width=\"10\" height=\"10\" fill=\"url(#p)\"/>");
        EXPECT_TRUE(r.tilings.empty());
        EXPECT_NE(out.find("h\nn\n"), std::string::npos) << out;
    }
}

TEST(SvgPaintServer, PatternContentInheritsFromTheChain) {
    Recorder r;
    // The tile size comes from "base", the content from "base" too, the
    // units from the referring pattern.
    r.Convert("<defs><pattern id=\"base\" width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></pattern>"
              "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" xlink:href=\"#base\"/></defs>"
              "<rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>");
    ASSERT_EQ(r.tilings.size(), 1u);
    EXPECT_EQ(Count(r.tilings[0].content, "f\n"), 169u);
}

TEST(SvgPaintServer, MarkersInsideTilesLeaveTheOutlinesMarkersAlone) {
    Recorder r;
    // The filled path has a start and an end marker (blue squares); the
    // tile content draws its own marked polylines (green squares), which must
    // neither take nor empty the outline's vertex list.
    const std::string out = r.Convert(
        "<defs><marker id=\"outer\" markerWidth=\"4\" markerHeight=\"4\"><rect width=\"2\" height=\"2\" "
        "fill=\"blue\"/></marker><marker id=\"inner\" markerWidth=\"4\" markerHeight=\"4\"><rect width=\"2\" "
        "height=\"2\" fill=\"lime\"/></marker>" +
        SquarePattern("p", 50, "",
                      "<polyline points=\"1 1 5 5 9 1\" stroke=\"black\" marker-start=\"url(#inner)\"/>") +
        "</defs><path d=\"M10 10 H90 V90\" fill=\"url(#p)\" marker-start=\"url(#outer)\" "
        "marker-end=\"url(#outer)\"/>");
    ASSERT_EQ(r.tilings.size(), 1u);
    EXPECT_EQ(Count(out, "0.000 0.000 1.000 rg\n"), 2u) << out;
    EXPECT_EQ(Count(out, "0.000 1.000 0.000 rg\n"), 0u);
    EXPECT_EQ(Count(r.tilings[0].content, "0.000 1.000 0.000 rg\n"), 25u);
    EXPECT_EQ(Count(r.tilings[0].content, "0.000 0.000 1.000 rg\n"), 0u);
}

TEST(SvgPaintServer, PatternThatFillsWithItselfIsUnusableInside) {
    struct Case {
        const char* name;
        std::string defs;
        size_t tilings;  // calls of the tiling service
    };
    const Case cases[] = {
        // Its own content: the inner squares paint nothing.
        {"direct", SquarePattern("p", 50, "", "<rect width=\"10\" height=\"10\" fill=\"url(#p)\"/>"), 1},
        // Through another pattern: p's 25 tiles (-1 .. 3 per axis on 0..100
        // with tile 50) each resolve q once (q's 16 tiles cover the 10 x 10
        // square), and q's content cannot use p.
        {"through another pattern",
         SquarePattern("p", 50, "", "<rect width=\"10\" height=\"10\" fill=\"url(#q)\"/>") +
             SquarePattern("q", 50, "", "<rect width=\"10\" height=\"10\" fill=\"url(#p)\"/>"),
         25 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        const std::string out =
            r.Convert("<defs>" + c.defs + "</defs><rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>");
        EXPECT_EQ(r.tilings.size(), c.tilings);
        // The innermost content paints nothing and names no pattern.
        EXPECT_EQ(Count(r.tilings.front().content, "/TP"), 0u);
        EXPECT_NE(r.tilings.front().content.find("h\nn\n"), std::string::npos);
        EXPECT_NE(out.find("/Pattern cs /TP" + std::to_string(r.tilings.size()) + " scn\n"), std::string::npos);
    }
}

TEST(SvgPaintServer, PatternsOfPatternsStopAtTheirBudget) {
    // Each level draws the one below once per tile: without a bound this
    // would make tiling patterns by the hundred thousand.
    std::string defs = SquarePattern("p0", 10, "", "<rect width=\"5\" height=\"5\" fill=\"red\"/>");
    for (int i = 1; i < 30; ++i)
        defs += SquarePattern("p" + std::to_string(i), 10, "",
                              "<rect width=\"5\" height=\"5\" fill=\"url(#p" + std::to_string(i - 1) + ")\"/>");
    Recorder r;
    r.Convert("<defs>" + defs + "</defs><rect width=\"100\" height=\"100\" fill=\"url(#p29)\"/>");
    // The tiles drawn again end it at the reuse budget, within the pattern one.
    EXPECT_LE(static_cast<int64_t>(r.tilings.size()), kMaxSvgPatterns);
    EXPECT_GT(r.tilings.size(), 100u);
}

}  // namespace
}  // namespace zorva
