#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/metafile_writer.h"
#include "vector/emf/emf_conv.h"
#include "vector/emf/emf_converter.h"

// The content text of the EMF pen, brush and figure writers, driven on a
// converter with hand-set state. Expected operator lines are worked out from
// the documented rules (derivations beside the rows): device coordinates are
// written as they are, three decimals, and the dash unit P is the larger of
// 0.01 and 1.5 / scaleX.

namespace {

using testsupport::ColorRef;
using testsupport::EmfWriter;
using testsupport::MfPoint;
namespace mf = testsupport::mf;
using zorva::EmfConv;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A converter over metafile bytes, with empty callbacks and the resources it
// keeps references to.
struct Harness {
    explicit Harness(std::string b, double patternDist = 4)
        : bytes(std::move(b)), conv(bytes, font, imageCb, fontCb, glyphCb, 0, patternDist) {}
    std::string bytes;
    std::string font = "F0";
    zorva::MetafileImageCallback imageCb;
    zorva::MetafileFontCallback fontCb;
    zorva::MetafileGlyphCallback glyphCb;
    EmfConv conv;
};

uint32_t U32At(const std::string& s, size_t at) { return testsupport::mfbytes::GetU32(s, at); }

// Runs the poly record at `pos` as the record loop does: its end bounds
// every read, and the type picks the figure's form.
void RunPoly(Harness& h, size_t pos) {
    struct Form {
        uint32_t type;
        bool points16, close, bezier, fill, fromCurrent;
    };
    static const Form kForms[] = {
        {mf::EMR_POLYBEZIER, false, false, true, false, false},
        {mf::EMR_POLYGON, false, true, false, true, false},
        {mf::EMR_POLYLINE, false, false, false, false, false},
        {mf::EMR_POLYBEZIERTO, false, false, true, false, true},
        {mf::EMR_POLYLINETO, false, false, false, false, true},
        {mf::EMR_POLYBEZIER16, true, false, true, false, false},
        {mf::EMR_POLYGON16, true, true, false, true, false},
        {mf::EMR_POLYLINE16, true, false, false, false, false},
        {mf::EMR_POLYBEZIERTO16, true, false, true, false, true},
        {mf::EMR_POLYLINETO16, true, false, false, false, true},
    };
    const uint32_t type = U32At(h.bytes, pos);
    h.conv.recEnd = static_cast<int64_t>(pos + U32At(h.bytes, pos + 4));
    for (const Form& f : kForms) {
        if (f.type != type) continue;
        h.conv.EmitPoly(static_cast<int64_t>(pos) + 28, U32At(h.bytes, pos + 24), f.points16, f.close,
                        f.bezier, f.fill, f.fromCurrent);
        return;
    }
    FAIL() << "not a poly record: type " << type;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The default pen: black, one unit wide, solid.
const std::string kPen = "0.000 0.000 0.000 RG\n1.000 w\n[] 0 d\n";
const std::string kRedFill = "1.000 0.000 0.000 rg\n";
const std::string kBlueFill = "0.000 0.000 1.000 rg\n";
const std::string kBlueStroke = "0.000 0.000 1.000 RG\n";

TEST(EmfPen, WidthAndDashFollowTheStyleTransformAndScale) {
    struct Row {
        const char* name;
        int32_t style;
        double width;               // logical units, 0 for a cosmetic pen
        std::vector<double> xform;  // m11 m12 m21 m22, empty for none
        double scaleX;
        const char* expected;                       // after the black RG line
        double winExt = 0, vpExtX = 0, vpExtY = 0;  // a mapping when winExt is set
        uint32_t colour = 0;
    };
    const Row rows[] = {
        // A cosmetic pen is one device unit, untransformed.
        {"cosmetic under scale 10", 0, 0, {10, 0, 0, 10}, 1, "1.000 w\n[] 0 d\n"},
        // 3 x (2 + 4) / 2.
        {"3 units under x2 y4", 0, 3, {2, 0, 0, 4}, 1, "9.000 w\n[] 0 d\n"},
        // The same scales from the window-to-viewport mapping: 20 / 10 and 40 / 10.
        {"3 units under a mapping", 0, 3, {}, 1, "9.000 w\n[] 0 d\n", 10, 20, 40},
        // Rotation keeps the length: sqrt(0.6^2 + 0.8^2) = 1 on both axes.
        {"rotated", 0, 2, {0.6, 0.8, -0.8, 0.6}, 1, "2.000 w\n[] 0 d\n"},
        // w = 1 > P / 2 = 0.75: round dots w wide, 2w apart.
        {"cosmetic dot", 2, 0, {}, 1, "1.000 w\n[0.001 2.000] 0 d\n"},
        // w = 0.5 <= 0.75: [P/2 1.5P].
        {"thin dot", 2, 1, {0.5, 0, 0, 0.5}, 1, "0.500 w\n[0.750 2.250] 0 d\n"},
        // 1.5 / 200 = 0.0075 < 0.01: [3P 2P] with P = 0.01.
        {"dash at scale 200", 1, 0, {}, 200, "1.000 w\n[0.030 0.020] 0 d\n"},
        {"dash", 1, 0, {}, 1, "1.000 w\n[4.500 3.000] 0 d\n"},
        // [3P 1.5P P/2 1.5P], P = 1.5.
        {"dash-dot", 3, 0, {}, 1, "1.000 w\n[4.500 2.250 0.750 2.250] 0 d\n"},
        // P = 1.5 / 0.5 = 3.
        {"dash-dot-dot", 4, 0, {}, 0.5, "1.000 w\n[9.000 4.500 1.500 4.500 1.500 4.500] 0 d\n"},
        {"null style", 5, 0, {}, 1, "1.000 w\n[] 0 d\n"},
        {"inside frame", 6, 2, {}, 1, "2.000 w\n[] 0 d\n"},
        {"user style", 7, 0, {}, 1, "1.000 w\n[] 0 d\n"},
        // A scale that is not a number counts as 1: 3 x (1 + 1) / 2.
        {"NaN transform", 0, 3, {kNaN, 0, 0, 1}, 1, "3.000 w\n[] 0 d\n"},
        // 2e9 x 1e30 is beyond the content range and is clamped to it.
        {"huge width", 0, 2e9, {1e30, 0, 0, 1e30}, 1, "2147483647.000 w\n[] 0 d\n"},
    };
    for (const Row& row : rows) {
        Harness h("");
        h.conv.pen.style = row.style;
        h.conv.pen.width = row.width;
        if (!row.xform.empty()) {
            h.conv.hasXform = true;
            h.conv.m11 = row.xform[0];
            h.conv.m12 = row.xform[1];
            h.conv.m21 = row.xform[2];
            h.conv.m22 = row.xform[3];
        }
        if (row.winExt != 0) {
            h.conv.hasMapping = true;
            h.conv.winExtX = h.conv.winExtY = row.winExt;
            h.conv.vpExtX = row.vpExtX;
            h.conv.vpExtY = row.vpExtY;
        }
        h.conv.scaleX = row.scaleX;
        h.conv.ApplyPen();
        EXPECT_EQ(h.conv.content, "0.000 0.000 0.000 RG\n" + std::string(row.expected)) << row.name;
    }
}

TEST(EmfPen, ColourIsTheStrokeColourAndABrushFillsUnlessHollow) {
    Harness h("");
    EmfConv::ColFromRef(ColorRef(255, 0, 128), h.conv.pen.r, h.conv.pen.g, h.conv.pen.b);
    h.conv.ApplyPen();
    EXPECT_EQ(h.conv.content, "1.000 0.000 0.502 RG\n1.000 w\n[] 0 d\n");

    h.conv.content.clear();
    h.conv.ApplyBrush();  // the starting brush is hollow
    EXPECT_EQ(h.conv.content, "");
    h.conv.brush.isNull = false;
    EmfConv::ColFromRef(ColorRef(0, 128, 255), h.conv.brush.r, h.conv.brush.g, h.conv.brush.b);
    h.conv.ApplyBrush();
    EXPECT_EQ(h.conv.content, "0.000 0.502 1.000 rg\n");
}

// How a row sets the converter up before the poly record runs.
using Prepare = std::function<void(EmfConv&)>;

void RedBrush(EmfConv& c) {
    c.brush.isNull = false;
    c.brush.r = 1;
}
void BlueHatch(EmfConv& c, int32_t hatch) {
    c.brush.isNull = false;
    c.brush.b = 1;
    c.brush.hatch = hatch;
}
void Transparent(EmfConv& c) { c.bkMode = 1; }
void NullPen(EmfConv& c) { c.pen.isNull = true; }

struct PolyRow {
    const char* name;
    // Writes the records; returns the offset of the poly record to run.
    std::function<size_t(EmfWriter&)> write;
    Prepare setup;
    std::string content;  // expected exactly, unless `lines` is set
    std::string pathText = "";
    double patternDist = 4;
    // Hatch rows over many lines: the number of stroked lines, and texts
    // that must appear in this order.
    int64_t lines = -1;
    std::vector<std::string> has = {};
};

template <typename Fn>
std::function<size_t(EmfWriter&)> One(Fn fn) {
    return [fn](EmfWriter& w) {
        fn(w);
        return w.LastRecordOffset();
    };
}

const std::vector<MfPoint> kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
// The construction text of kSquare.
const std::string kSquareText = "0.000 0.000 m\n4.000 0.000 l\n4.000 4.000 l\n0.000 4.000 l\nh\n";

void RunRows(const std::vector<PolyRow>& rows) {
    for (const PolyRow& row : rows) {
        EmfWriter w(0, 0, 100, 100);
        const size_t pos = row.write(w);
        Harness h(w.Finish(), row.patternDist);
        if (row.setup) row.setup(h.conv);
        RunPoly(h, pos);
        if (row.lines < 0) {
            EXPECT_EQ(h.conv.content, row.content) << row.name;
        } else {
            EXPECT_EQ(static_cast<int64_t>(Count(h.conv.content, " l S\n")), row.lines) << row.name;
        }
        size_t at = 0;
        for (const std::string& part : row.has) {
            const size_t found = h.conv.content.find(part, at);
            EXPECT_NE(found, std::string::npos) << row.name << ": missing (in order) " << part;
            if (found != std::string::npos) at = found + part.size();
        }
        EXPECT_EQ(h.conv.pathText, row.pathText) << row.name;
    }
}

TEST(EmfPoly, RecordsWriteTheirFiguresAndPaintingOperators) {
    const std::vector<PolyRow> rows = {
        {"polyline of one point", One([](EmfWriter& w) {
             w.Polyline({{10, 20}});
         }),
         nullptr, kPen + "10.000 20.000 m\nS\n"},
        // Open figures are stroked only, but the brush line is written.
        {"polyline with a solid brush", One([](EmfWriter& w) {
             w.Polyline({{10, 20}});
         }),
         RedBrush, kPen + kRedFill + "10.000 20.000 m\nS\n"},
        {"polybezier of five points", One([](EmfWriter& w) {
             w.PolyBezier({{0, 0}, {1, 2}, {3, 4}, {5, 6}, {7, 8}});
         }),
         nullptr, kPen + "0.000 0.000 m\n1.000 2.000 3.000 4.000 5.000 6.000 c\n7.000 8.000 l\nS\n"},
        {"polygon, hollow brush", One([](EmfWriter& w) {
             w.Polygon({{0, 0}, {10, 0}, {10, 10}});
         }),
         nullptr, kPen + "0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\nh\nS\n"},
        {"polygon, null pen", One([](EmfWriter& w) {
             w.Polygon({{0, 0}, {10, 0}, {10, 10}});
         }),
         [](EmfConv& c) {
             RedBrush(c);
             NullPen(c);
         },
         kPen + kRedFill + "0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\nh\nf\n"},
        {"polygon, pen and brush", One([](EmfWriter& w) {
             w.Polygon({{0, 0}, {10, 0}, {10, 10}});
         }),
         RedBrush, kPen + kRedFill + "0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\nh\nB\n"},
        {"16-bit polygon", One([](EmfWriter& w) {
             w.Polygon({{-5, 7}, {3, -2}}, true);
         }),
         RedBrush, kPen + kRedFill + "-5.000 7.000 m\n3.000 -2.000 l\nh\nB\n"},
        {"16-bit polyline", One([](EmfWriter& w) {
             w.Polyline({{-32768, 32767}, {1, 1}}, true);
         }),
         nullptr, kPen + "-32768.000 32767.000 m\n1.000 1.000 l\nS\n"},
        // From the current position (5, 6): drawing directly starts there.
        {"polylineto outside a bracket", One([](EmfWriter& w) {
             w.PolylineTo({{7, 8}, {9, 10}});
         }),
         [](EmfConv& c) {
             c.curX = 5;
             c.curY = 6;
         },
         kPen + "5.000 6.000 m\n7.000 8.000 l\n9.000 10.000 l\nS\n"},
        // Inside a bracket the figure continues the open subpath: no "m", no pen.
        {"polylineto inside a bracket", One([](EmfWriter& w) {
             w.PolylineTo({{7, 8}, {9, 10}});
         }),
         [](EmfConv& c) {
             c.inPath = true;
             c.pathText = "5.000 6.000 m\n";  // as EMR_MOVETOEX writes it
             c.curX = 5;
             c.curY = 6;
         },
         "", "5.000 6.000 m\n7.000 8.000 l\n9.000 10.000 l\n"},
        // The first figure of a bracket, or one after a closed figure, has
        // no open subpath to continue: it starts at the current position.
        {"polylineto first in a bracket", One([](EmfWriter& w) {
             w.PolylineTo({{7, 8}});
         }),
         [](EmfConv& c) {
             c.inPath = true;
             c.curX = 5;
             c.curY = 6;
         },
         "", "5.000 6.000 m\n7.000 8.000 l\n"},
        {"polylineto after a closed figure", One([](EmfWriter& w) {
             w.PolylineTo({{7, 8}});
         }),
         [](EmfConv& c) {
             c.inPath = true;
             c.pathText = "1.000 1.000 m\n2.000 2.000 l\nh\n";
             c.curX = 2;
             c.curY = 2;
         },
         "", "1.000 1.000 m\n2.000 2.000 l\nh\n2.000 2.000 m\n7.000 8.000 l\n"},
        {"16-bit polybezierto inside a bracket", One([](EmfWriter& w) {
             w.PolyBezierTo({{1, 2}, {3, 4}, {5, 6}}, true);
         }),
         [](EmfConv& c) {
             c.inPath = true;
             c.pathText = "0.000 0.000 m\n";
         },
         "", "0.000 0.000 m\n1.000 2.000 3.000 4.000 5.000 6.000 c\n"},
        {"polygon inside a bracket is closed, not painted", One([](EmfWriter& w) {
             w.Polygon({{1, 1}, {2, 2}});
         }),
         [](EmfConv& c) {
             c.inPath = true;
             RedBrush(c);
         },
         "", "1.000 1.000 m\n2.000 2.000 l\nh\n"},
        // x' = 2x + 1, y' = 3y - 1; the pen is 1 x (2 + 3) / 2 wide.
        {"world transform", One([](EmfWriter& w) {
             w.Polyline({{1, 2}, {3, 4}});
         }),
         [](EmfConv& c) {
             c.hasXform = true;
             c.m11 = 2;
             c.m22 = 3;
             c.dx = 1;
             c.dy = -1;
         },
         "0.000 0.000 0.000 RG\n2.500 w\n[] 0 d\n3.000 5.000 m\n7.000 11.000 l\nS\n"},
        {"no points", One([](EmfWriter& w) {
             w.PolyCounted(mf::EMR_POLYLINE, 0, {{1, 2}});
         }),
         nullptr, ""},
        // A count far beyond the record is cut to the two points it holds.
        {"two billion points claimed", One([](EmfWriter& w) {
             w.PolyCounted(mf::EMR_POLYLINE, 2000000000u, {{1, 2}, {3, 4}});
         }),
         nullptr, kPen + "1.000 2.000 m\n3.000 4.000 l\nS\n"},
        // The record holds two points; the next record's bytes are not a third.
        {"count beyond the record, more records after",
         [](EmfWriter& w) {
             w.PolyCounted(mf::EMR_POLYLINE16, 3, {{1, 2}, {3, 4}}, true);
             const size_t at = w.LastRecordOffset();
             w.Polyline({{99, 99}});
             return at;
         },
         nullptr, kPen + "1.000 2.000 m\n3.000 4.000 l\nS\n"},
        // A coordinate that is not a number is written as 0.
        {"NaN transform", One([](EmfWriter& w) {
             w.Polyline({{1, 2}, {3, 4}});
         }),
         [](EmfConv& c) {
             c.hasXform = true;
             c.m11 = kNaN;
         },
         kPen + "0.000 2.000 m\n0.000 4.000 l\nS\n"},
    };
    RunRows(rows);
}

TEST(EmfPoly, HatchedBrushesAreLinesClippedToTheFigure) {
    const auto square = One([](EmfWriter& w) { w.Polygon(kSquare); });
    // Fill and clip of the square, the hatch pen at scaleX 1.
    const std::string clip = "q\n" + kSquareText + "W n\n" + kBlueStroke + "0.500 w\n";
    const std::vector<PolyRow> rows = {
        // Spacing 4 over y 0..4: lines at y 0 and y 4; no background, no outline.
        {"horizontal, null pen, transparent", square,
         [](EmfConv& c) {
             BlueHatch(c, 0);
             NullPen(c);
             Transparent(c);
         },
         kPen + kBlueFill + clip + "0.000 0.000 m\n4.000 0.000 l S\n0.000 4.000 m\n4.000 4.000 l S\n" +
             "Q\n"},
        // OPAQUE: the background colour (white) fills the figure first; the
        // pen strokes the outline over the lines.
        {"vertical, opaque, outlined", square, [](EmfConv& c) { BlueHatch(c, 1); },
         kPen + kBlueFill + "q\n1.000 1.000 1.000 rg\n" + kSquareText + "f\n" + kSquareText + "W n\n" +
             kBlueStroke + "0.500 w\n" + "0.000 0.000 m\n0.000 4.000 l S\n4.000 0.000 m\n4.000 4.000 l S\n" +
             "Q\n" + kSquareText + "S\n"},
        // Horizontal lines first, then vertical.
        {"cross", square,
         [](EmfConv& c) {
             BlueHatch(c, 4);
             NullPen(c);
             Transparent(c);
         },
         kPen + kBlueFill + clip +
             "0.000 0.000 m\n4.000 0.000 l S\n0.000 4.000 m\n4.000 4.000 l S\n"
             "0.000 0.000 m\n0.000 4.000 l S\n4.000 0.000 m\n4.000 4.000 l S\n" +
             "Q\n"},
        // d from y0 - x1 = -4 by 1.41 x 4 = 5.64 while d <= y1 - x0 = 4: -4, 1.64.
        {"forward diagonal", square,
         [](EmfConv& c) {
             BlueHatch(c, 2);
             NullPen(c);
             Transparent(c);
         },
         kPen + kBlueFill + clip + "0.000 -4.000 m\n4.000 0.000 l S\n0.000 1.640 m\n4.000 5.640 l S\n" +
             "Q\n"},
        // c from y0 + x0 = 0 by 5.64 while c <= y1 + x1 = 8: 0, 5.64.
        {"backward diagonal", square,
         [](EmfConv& c) {
             BlueHatch(c, 3);
             NullPen(c);
             Transparent(c);
         },
         kPen + kBlueFill + clip + "0.000 0.000 m\n4.000 -4.000 l S\n0.000 5.640 m\n4.000 1.640 l S\n" +
             "Q\n"},
        // A pattern brush in TRANSPARENT mode still fills with its own
        // background. At scaleX 2 the spacing is 2 (step 2.82) and the lines
        // 0.25 wide: forward d = -4, -1.18, 1.64; backward c = 0, 2.82, 5.64.
        {"diagonal cross with its own background at scale 2", square,
         [](EmfConv& c) {
             BlueHatch(c, 5);
             c.brush.ownBg = true;
             c.brush.bgG = 1;
             Transparent(c);
             c.scaleX = 2;
         },
         kPen + kBlueFill + "q\n0.000 1.000 0.000 rg\n" + kSquareText + "f\n" + kSquareText + "W n\n" +
             kBlueStroke + "0.250 w\n" +
             "0.000 -4.000 m\n4.000 0.000 l S\n0.000 -1.180 m\n4.000 2.820 l S\n"
             "0.000 1.640 m\n4.000 5.640 l S\n"
             "0.000 0.000 m\n4.000 -4.000 l S\n0.000 2.820 m\n4.000 -1.180 l S\n"
             "0.000 5.640 m\n4.000 1.640 l S\n" +
             "Q\n" + kSquareText + "S\n"},
        // OPAQUE: the brush's own background (green) wins over the background
        // colour (red); forward lines as in the row above, then backward.
        {"own background in OPAQUE mode", square,
         [](EmfConv& c) {
             BlueHatch(c, 2);
             c.brush.ownBg = true;
             c.brush.bgG = 1;
             c.bkR = 1;
             c.bkG = c.bkB = 0;
             NullPen(c);
         },
         kPen + kBlueFill + "q\n0.000 1.000 0.000 rg\n" + kSquareText + "f\n" + kSquareText + "W n\n" +
             kBlueStroke + "0.500 w\n0.000 -4.000 m\n4.000 0.000 l S\n0.000 1.640 m\n4.000 5.640 l S\nQ\n"},
        {"hatch above 5 draws no lines", square,
         [](EmfConv& c) {
             BlueHatch(c, 6);
             Transparent(c);
         },
         kPen + kBlueFill + clip + "Q\n" + kSquareText + "S\n"},
        // Distance 0: spacing 0.01, 4 / 0.01 + 1 lines.
        {"pattern distance 0",
         square,
         [](EmfConv& c) {
             BlueHatch(c, 0);
             Transparent(c);
         },
         "",
         "",
         0,
         401,
         {clip, "0.000 0.000 m\n4.000 0.000 l S\n0.000 0.010 m\n", "0.000 4.000 m\n4.000 4.000 l S\nQ\n"}},
        {"pattern distance not a number",
         square,
         [](EmfConv& c) {
             BlueHatch(c, 0);
             Transparent(c);
         },
         "",
         "",
         kNaN,
         401,
         {clip, "0.000 4.000 m\n4.000 4.000 l S\nQ\n"}},
        // 1000 / 0.01 + 1 lines would be 100,001: 10,000 spread from edge to edge.
        {"pattern distance 0 over a larger figure",
         One([](EmfWriter& w) {
             w.Polygon({{0, 0}, {1000, 0}, {1000, 1000}});
         }),
         [](EmfConv& c) {
             BlueHatch(c, 0);
             Transparent(c);
         },
         "",
         "",
         0,
         10000,
         {"W n\n", "0.000 0.000 m\n1000.000 0.000 l S\n", "0.000 1000.000 m\n1000.000 1000.000 l S\nQ\n"}},
        {"cross over a huge figure",
         One([](EmfWriter& w) {
             w.Polygon({{0, 0}, {2000000000, 0}, {2000000000, 2000000000}, {0, 2000000000}});
         }),
         [](EmfConv& c) {
             BlueHatch(c, 4);
             Transparent(c);
         },
         "",
         "",
         4,
         20000,
         {"W n\n", "0.000 0.000 m\n2000000000.000 0.000 l S\n",
          "0.000 2000000000.000 m\n2000000000.000 2000000000.000 l S\n0.000 0.000 m\n0.000 2000000000.000 l "
          "S\n",
          "2000000000.000 0.000 m\n2000000000.000 2000000000.000 l S\nQ\n"}},
        // Every x is not a number and maps to 0: the box is the segment
        // x 0, y 0..4, hatched by lines at y 0 and 4 and one at x 0.
        {"figure under a NaN transform", square,
         [](EmfConv& c) {
             BlueHatch(c, 4);
             Transparent(c);
             NullPen(c);
             c.hasXform = true;
             c.m11 = kNaN;
         },
         kPen + kBlueFill + "q\n0.000 0.000 m\n0.000 0.000 l\n0.000 4.000 l\n0.000 4.000 l\nh\nW n\n" +
             kBlueStroke +
             "0.500 w\n0.000 0.000 m\n0.000 0.000 l S\n0.000 4.000 m\n0.000 4.000 l S\n"
             "0.000 0.000 m\n0.000 4.000 l S\nQ\n"},
    };
    RunRows(rows);
}

TEST(EmfPoly, StrokeAndFillEndTheFigureFromTheHandSetState) {
    struct Row {
        const char* name;
        bool close, fill;
        Prepare setup;
        std::string expected;  // the content after "X\n", the figure text
    };
    const Row rows[] = {
        {"stroke only", false, false, nullptr, "X\nS\n"},
        {"closed, hollow brush", true, true, nullptr, "X\nh\nS\n"},
        {"no hatch", false, true, RedBrush, "X\nB\n"},
        {"no hatch, null pen", false, true,
         [](EmfConv& c) {
             RedBrush(c);
             NullPen(c);
         },
         "X\nf\n"},
        {"hatched without a figure start", false, true,
         [](EmfConv& c) {
             BlueHatch(c, 0);
             c.figStart = -1;
         },
         "X\nB\n"},
        {"hatched with the figure start at the end", true, true,
         [](EmfConv& c) {
             BlueHatch(c, 0);
             c.figStart = 4;  // the length after "h\n"
         },
         "X\nh\nB\n"},
        // An empty box loses the fill and keeps the outline.
        {"hatched with an empty box", false, true,
         [](EmfConv& c) {
             BlueHatch(c, 0);
             c.bboxValid = false;
         },
         "X\nS\n"},
        {"hatched with an empty box and a null pen", false, true,
         [](EmfConv& c) {
             BlueHatch(c, 0);
             c.bboxValid = false;
             NullPen(c);
         },
         ""},
        {"hatched over an infinite box", false, true,
         [](EmfConv& c) {
             BlueHatch(c, 4);
             Transparent(c);
             c.maxX = kInf;
         },
         "q\nX\nW n\n" + kBlueStroke + "0.500 w\nQ\nX\nS\n"},
        {"hatched over a box that is not a number", false, true,
         [](EmfConv& c) {
             BlueHatch(c, 5);
             Transparent(c);
             c.minY = kNaN;
         },
         "q\nX\nW n\n" + kBlueStroke + "0.500 w\nQ\nX\nS\n"},
    };
    for (const Row& row : rows) {
        Harness h("");
        h.conv.content = "X\n";
        h.conv.figStart = 0;
        h.conv.bboxValid = true;
        h.conv.maxX = h.conv.maxY = 1;
        if (row.setup) row.setup(h.conv);
        h.conv.EmitStrokeFill(row.close, row.fill);
        EXPECT_EQ(h.conv.content, row.expected) << row.name;
    }
}

// Whole metafiles through the converter: the record loop hands the pens,
// brushes and figures over, and the fitting gives scaleX.
TEST(EmfPoly, ThroughTheRecordLoop) {
    struct Row {
        const char* name;
        std::function<void(EmfWriter&)> write;
        std::vector<std::string> has;  // in this order
        double width = 0;              // of the target; 0 for one point per unit
        double patternDist = 4;
        int64_t lines = -1;  // stroked hatch lines, when set
    };
    const Row rows[] = {
        {"hatched polygon, null pen, transparent",
         [](EmfWriter& w) {
             w.CreateBrushIndirect(1, mf::BS_HATCHED, ColorRef(0, 0, 255), mf::HS_HORIZONTAL);
             w.SelectObject(1);
             w.SelectObject(mf::STOCK | mf::NULL_PEN);
             w.SetBkMode(mf::TRANSPARENT);
             w.Polygon(kSquare);
         },
         {kBlueFill + "q\n" + kSquareText + "W n\n" + kBlueStroke +
          "0.500 w\n0.000 0.000 m\n4.000 0.000 l S\n0.000 4.000 m\n4.000 4.000 l S\nQ\nQ"}},
        // Bounds 0..1000 drawn 100 wide: scaleX 0.1, so P = 15 device units.
        {"dash pen at the fitted scale",
         [](EmfWriter& w) {
             w.CreatePen(1, mf::PS_DASH, 0, ColorRef(0, 0, 0));
             w.SelectObject(1);
             w.Polyline({{0, 0}, {500, 0}});
         },
         {"[45.000 30.000] 0 d\n0.000 0.000 m\n500.000 0.000 l\nS\n"},
         100},
        {"two billion points claimed",
         [](EmfWriter& w) {
             w.PolyCounted(mf::EMR_POLYLINE, 2000000000u, {{1, 2}, {3, 4}});
         },
         {"[] 0 d\n1.000 2.000 m\n3.000 4.000 l\nS\nQ"}},
        {"cross hatch at distance 0 over a huge figure",
         [](EmfWriter& w) {
             w.CreateBrushIndirect(1, mf::BS_HATCHED, ColorRef(0, 0, 255), mf::HS_CROSS);
             w.SelectObject(1);
             w.Polygon({{0, 0}, {2000000000, 0}, {2000000000, 2000000000}});
         },
         {"W n\n", "0.000 2000000000.000 m\n2000000000.000 2000000000.000 l S\n0.000 0.000 m\n"},
         0,
         0,
         20000},
    };
    for (const Row& row : rows) {
        EmfWriter w(0, 0, 1000, 1000);
        row.write(w);
        const std::string bytes = w.Finish();
        const std::string font = "F0";
        std::string out;
        ASSERT_TRUE(zorva::EMFToPDF(bytes, 0, 0, row.width, 0, font, nullptr, 0, out, nullptr, nullptr,
                                    row.patternDist))
            << row.name;
        size_t at = 0;
        for (const std::string& part : row.has) {
            const size_t found = out.find(part, at);
            EXPECT_NE(found, std::string::npos) << row.name << ": missing (in order) " << part << "\nin\n"
                                                << out.substr(0, 2000);
            if (found != std::string::npos) at = found + part.size();
        }
        if (row.lines >= 0) {
            EXPECT_EQ(static_cast<int64_t>(Count(out, " l S\n")), row.lines) << row.name;
        }
    }
}

}  // namespace
