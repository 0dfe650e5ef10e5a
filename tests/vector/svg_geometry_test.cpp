#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "vector/svg/svg_converter.h"

namespace zorva {
namespace {

constexpr double kPi = 3.14159265358979323846;

int CountOps(const std::string& content, const std::string& op) {
    std::istringstream in(content);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line == op || (line.size() > op.size() &&
                           line.compare(line.size() - op.size() - 1, std::string::npos, " " + op) == 0))
            ++n;
    }
    return n;
}

std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> out;
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::vector<double> Numbers(const std::string& line) {
    std::vector<double> out;
    std::istringstream in(line);
    double v = 0;
    while (in >> v) out.push_back(v);
    return out;
}

// Path data to content text, with the box of the end points. Expected texts
// follow the path grammar by hand: relative commands add the current point,
// pairs after a move are lines, and what breaks the grammar ends the path
// with the segments before it standing.
TEST(SvgGeometry, PathDataBecomesContentText) {
    struct Case {
        const char* d;
        const char* text;
        std::array<double, 4> box;
    } cases[] = {
        {"M10 20", "10.000 20.000 m\n", {10, 20, 10, 20}},
        {"M0 0 10 0 10 10 z", "0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\nh\n", {0, 0, 10, 10}},
        {"m5 5 l10 0", "5.000 5.000 m\n15.000 5.000 l\n", {5, 5, 15, 5}},
        {"m5 5 10 0 0 10", "5.000 5.000 m\n15.000 5.000 l\n15.000 15.000 l\n", {5, 5, 15, 15}},
        {"M0 0 L10", "0.000 0.000 m\n", {0, 0, 0, 0}},
        {"M10 L30 40", "", {0, 0, 0, 0}},
        // T after anything but a quadratic takes the current point as control.
        {"M0 0 T10 10 L20 20", "0.000 0.000 m\n0.000 0.000 3.333 3.333 10.000 10.000 c\n20.000 20.000 l\n",
         {0, 0, 20, 20}},
        // An arc flag other than 0 or 1 ends the path.
        {"M0 0 L5 0 A5 5 0 2 1 10 10 L20 20", "0.000 0.000 m\n5.000 0.000 l\n", {0, 0, 5, 0}},
        {"M1 2 h3 v4 H0 V0",
         "1.000 2.000 m\n4.000 2.000 l\n4.000 6.000 l\n0.000 6.000 l\n0.000 0.000 l\n",
         {0, 0, 4, 6}},
        {"M10 10 l5 0 z l0 5", "10.000 10.000 m\n15.000 10.000 l\nh\n10.000 15.000 l\n", {10, 10, 15, 15}},
        // A number after Z has no command to repeat: the path ends.
        {"M0 0 L5 5 z 3 L9 9", "0.000 0.000 m\n5.000 5.000 l\nh\n", {0, 0, 5, 5}},
        {"M0 0 C1 2 3 4 5 6 c1 1 2 2 3 3",
         "0.000 0.000 m\n1.000 2.000 3.000 4.000 5.000 6.000 c\n6.000 7.000 7.000 8.000 8.000 9.000 c\n",
         {0, 0, 8, 9}},
        // Q becomes a cubic with control points two thirds of the way to the
        // quadratic one; S after a quadratic reflects nothing: its first
        // control point is the current point (20, 0).
        {"M0 0 Q10 10 20 0 S30 -10 40 0",
         "0.000 0.000 m\n6.667 6.667 13.333 6.667 20.000 0.000 c\n"
         "20.000 0.000 30.000 -10.000 40.000 0.000 c\n",
         {0, 0, 40, 0}},
        // S after a cubic reflects its second control point (3, 4) about (5, 6).
        {"M0 0 C1 2 3 4 5 6 S9 9 10 10",
         "0.000 0.000 m\n1.000 2.000 3.000 4.000 5.000 6.000 c\n7.000 8.000 9.000 9.000 10.000 10.000 c\n",
         {0, 0, 10, 10}},
        {"M10 10 S20 20 30 10",
         "10.000 10.000 m\n10.000 10.000 20.000 20.000 30.000 10.000 c\n",
         {10, 10, 30, 10}},
        {"M0 0 A0 5 0 0 1 10 10", "0.000 0.000 m\n10.000 10.000 l\n", {0, 0, 10, 10}},
        {"M5 5 A5 5 0 0 1 5 5", "5.000 5.000 m\n5.000 5.000 l\n", {5, 5, 5, 5}},
        {"M0 0 L1e-4 -4e-4", "0.000 0.000 m\n0.000 0.000 l\n", {0, -4e-4, 1e-4, 0}},
        {"", "", {0, 0, 0, 0}},
        {"10 20 L30 40", "", {0, 0, 0, 0}},
        {"M", "", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SvgConverter conv;
        std::array<double, 4> box{-1, -1, -1, -1};
        conv.EmitPath(kSvgIdentity, c.d, box[0], box[1], box[2], box[3]);
        EXPECT_EQ(conv.outContent, c.text) << c.d;
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(box[i], c.box[i]) << c.d << " box " << i;
    }
}

TEST(SvgGeometry, PointsAreMappedAndMeasured) {
    SvgConverter conv;
    conv.measureOn = true;
    conv.measuredMinX = conv.measuredMinY = 1e18;
    conv.measuredMaxX = conv.measuredMaxY = -1e18;
    const SvgMatrix flip{2, 0, 0, -2, 10, 320};
    double x0, y0, x1, y1;
    conv.EmitPath(flip, "M1 2 C0 -5 4 0 3 3", x0, y0, x1, y1);
    EXPECT_EQ(conv.outContent, "12.000 316.000 m\n10.000 330.000 18.000 320.000 16.000 314.000 c\n");
    // The box is in user space and holds end points only; the measurement is
    // in output space and holds control points too.
    EXPECT_DOUBLE_EQ(x0, 1);
    EXPECT_DOUBLE_EQ(y0, 2);
    EXPECT_DOUBLE_EQ(x1, 3);
    EXPECT_DOUBLE_EQ(y1, 3);
    EXPECT_DOUBLE_EQ(conv.measuredMinX, 10);
    EXPECT_DOUBLE_EQ(conv.measuredMaxX, 18);
    EXPECT_DOUBLE_EQ(conv.measuredMinY, 314);
    EXPECT_DOUBLE_EQ(conv.measuredMaxY, 330);
}

// Arcs of a circle of radius 10 about the origin, starting at (10, 0): the
// number of cubic segments follows the sweep (a quarter turn at most each),
// every segment end lies on the circle and the last one is the end point.
TEST(SvgGeometry, ArcsBecomeQuarterTurnCubics) {
    struct Case {
        double degrees;
        int largeArc;
        int curves;
    } cases[] = {{30, 0, 1}, {100, 0, 2}, {200, 1, 3}, {350, 1, 4}};
    for (const auto& c : cases) {
        const double a = c.degrees * kPi / 180;
        const double ex = 10 * std::cos(a), ey = 10 * std::sin(a);
        std::ostringstream d;
        d.precision(17);
        d << "M10 0 A10 10 0 " << c.largeArc << " 1 " << ex << " " << ey;
        SvgConverter conv;
        double x0, y0, x1, y1;
        conv.EmitPath(kSvgIdentity, d.str(), x0, y0, x1, y1);
        EXPECT_EQ(CountOps(conv.outContent, "c"), c.curves) << d.str();
        const auto lines = Lines(conv.outContent);
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.curves) + 1) << conv.outContent;
        for (size_t i = 1; i < lines.size(); ++i) {
            const auto n = Numbers(lines[i]);
            ASSERT_EQ(n.size(), 6u) << lines[i];
            EXPECT_NEAR(std::hypot(n[4], n[5]), 10, 2e-3) << lines[i];
        }
        const auto last = Numbers(lines.back());
        EXPECT_NEAR(last[4], ex, 1e-3) << d.str();
        EXPECT_NEAR(last[5], ey, 1e-3) << d.str();
    }

    // The sweep flag picks the side: with y pointing down in SVG, a positive
    // sweep from (0, 0) to (20, 0) passes through (10, -10), a negative one
    // through (10, 10).
    for (int sweep = 0; sweep <= 1; ++sweep) {
        SvgConverter conv;
        double x0, y0, x1, y1;
        conv.EmitPath(kSvgIdentity, std::string("M0 0 A10 10 0 0 ") + char('0' + sweep) + " 20 0", x0, y0, x1,
                      y1);
        const auto lines = Lines(conv.outContent);
        ASSERT_EQ(lines.size(), 3u) << conv.outContent;
        const auto mid = Numbers(lines[1]);
        EXPECT_NEAR(mid[4], 10, 1e-3);
        EXPECT_NEAR(mid[5], sweep ? -10 : 10, 1e-3);
        EXPECT_DOUBLE_EQ(x1, 20) << "arc bulges stay out of the box";
        EXPECT_DOUBLE_EQ(y0, 0);
        EXPECT_DOUBLE_EQ(y1, 0);
    }

    // Radii too small for the end points grow until they reach: a half
    // circle of radius 10. Relative arcs take the end point from the
    // current point.
    SvgConverter conv;
    double x0, y0, x1, y1;
    conv.EmitPath(kSvgIdentity, "M0 0 a1 1 0 0 1 20 0 l0 5", x0, y0, x1, y1);
    const auto lines = Lines(conv.outContent);
    ASSERT_EQ(lines.size(), 4u) << conv.outContent;
    EXPECT_NEAR(Numbers(lines[1])[5], -10, 1e-3);
    EXPECT_EQ(lines[3], "20.000 5.000 l");

    // Numbers beyond what the arithmetic holds leave a line, never NaN.
    SvgConverter huge;
    huge.EmitPath(kSvgIdentity, "M0 0 A1e300 1e300 0 0 1 1e300 1e300", x0, y0, x1, y1);
    EXPECT_EQ(huge.outContent.find("nan"), std::string::npos) << huge.outContent;
    EXPECT_EQ(huge.outContent.find("NAN"), std::string::npos) << huge.outContent;
}

TEST(SvgGeometry, EllipseIsFourCurvesFromTheRightmostPoint) {
    SvgConverter conv;
    conv.EmitEllipse(kSvgIdentity, 0, 0, 10, 10);
    EXPECT_EQ(conv.outContent,
              "10.000 0.000 m\n"
              "10.000 5.523 5.523 10.000 0.000 10.000 c\n"
              "-5.523 10.000 -10.000 5.523 -10.000 0.000 c\n"
              "-10.000 -5.523 -5.523 -10.000 0.000 -10.000 c\n"
              "5.523 -10.000 10.000 -5.523 10.000 0.000 c\n");

    SvgConverter flat;
    flat.EmitEllipse(kSvgIdentity, 5, 5, 0, 2);
    EXPECT_EQ(CountOps(flat.outContent, "c"), 4) << "a zero radius still draws";
    EXPECT_EQ(CountOps(flat.outContent, "h"), 0);
}

// Vertices and directions recorded while tracking is on.
TEST(SvgGeometry, TrackingRecordsVerticesAndDirections) {
    SvgConverter conv;
    conv.LineTo(kSvgIdentity, 3, 3);  // off: only the tracking point moves
    EXPECT_TRUE(conv.markerVertices.empty());
    EXPECT_EQ(conv.trackX, 3);

    conv.markerTrackingOn = true;
    conv.MoveTo(kSvgIdentity, 0, 0);
    conv.LineTo(kSvgIdentity, 10, 0);
    conv.LineTo(kSvgIdentity, 10, 0);                   // degenerate: a vertex without directions
    conv.CurveTo(kSvgIdentity, 10, 0, 20, 10, 20, 10);  // tangents fall back to other points
    ASSERT_EQ(conv.markerVertices.size(), 4u);
    const auto& v = conv.markerVertices;
    EXPECT_FALSE(v[0].hasInDir);
    EXPECT_TRUE(v[0].hasOutDir);
    EXPECT_EQ(v[0].outDx, 10);
    EXPECT_EQ(v[0].outDy, 0);
    EXPECT_TRUE(v[1].hasInDir);
    EXPECT_EQ(v[1].inDx, 10);
    EXPECT_FALSE(v[1].hasOutDir);
    EXPECT_FALSE(v[2].hasInDir);
    EXPECT_TRUE(v[2].hasOutDir);  // the curve's start tangent P2 - P0
    EXPECT_EQ(v[2].outDx, 10);
    EXPECT_EQ(v[2].outDy, 10);
    EXPECT_TRUE(v[3].hasInDir);  // the end tangent P3 - P1
    EXPECT_EQ(v[3].inDx, 10);
    EXPECT_EQ(v[3].inDy, 10);
    EXPECT_FALSE(v[0].isStart) << "only PlaceMarkers marks the ends";

    // Z records the way back to the subpath start.
    SvgConverter path;
    path.markerTrackingOn = true;
    double x0, y0, x1, y1;
    path.EmitPath(kSvgIdentity, "M0 0 L10 0 L10 10 z", x0, y0, x1, y1);
    ASSERT_EQ(path.markerVertices.size(), 4u);
    EXPECT_EQ(path.markerVertices[3].x, 0);
    EXPECT_EQ(path.markerVertices[3].inDx, -10);
    EXPECT_EQ(path.markerVertices[3].inDy, -10);
}

// Markers set up by hand: node 0 is the "marker", its clip rectangle shows
// the matrix it is drawn with (corners (0,0), (w,0), (w,h), (0,h)).
struct MarkerScene {
    SvgConverter conv;
    TSt state;
    explicit MarkerScene(const std::string& markerTag) {
        SvgNode marker;
        marker.tagName = "marker";
        marker.startTag = markerTag;
        conv.nodes.push_back(marker);
        SvgNode rect;
        rect.tagName = "rect";
        rect.startTag = "<rect width=\"1\" height=\"1\"/>";
        conv.nodes.push_back(rect);
        conv.nodes[0].childIndexes.push_back(1);
        conv.nodes[1].parentIndex = 0;
        conv.idIndex["m"] = 0;
        state.markerStart = state.markerMid = state.markerEnd = "m";
    }
    std::vector<std::string> ClipLines() const {
        std::vector<std::string> out;
        for (const auto& line : Lines(conv.outContent))
            if (line.size() > 2 && (line.back() == 'm' || line.back() == 'l') && out.size() < 4)
                out.push_back(line);
        return out;
    }
};

MarkerVert Vert(double x, double y, double inDx, double inDy, double outDx, double outDy) {
    MarkerVert v;
    v.x = x;
    v.y = y;
    v.hasInDir = inDx != 0 || inDy != 0;
    v.inDx = inDx;
    v.inDy = inDy;
    v.hasOutDir = outDx != 0 || outDy != 0;
    v.outDx = outDx;
    v.outDy = outDy;
    return v;
}

TEST(SvgMarkers, PlacementFollowsSizeOrientAndScale) {
    struct Case {
        const char* what;
        const char* tag;
        SvgMatrix ctm;
        double strokeWidth;
        bool nonScaling;
        std::vector<std::string> clip;
    } cases[] = {
        {"fixed size at the vertex (10, 20)",
         "<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\">",
         kSvgIdentity,
         1,
         false,
         {"10.000 20.000 m", "14.000 20.000 l", "14.000 22.000 l", "10.000 22.000 l"}},
        {"default size 3 by 3",
         "<marker id=\"m\">",
         kSvgIdentity,
         1,
         false,
         {"10.000 20.000 m", "13.000 20.000 l", "13.000 23.000 l", "10.000 23.000 l"}},
        // 4 by 2 turned by 45 degrees: (4 cos 45, 4 sin 45), then (-2 sin 45, 2 cos 45).
        {"orient in degrees with its unit",
         "<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\" orient=\"45deg\">",
         kSvgIdentity,
         1,
         false,
         {"10.000 20.000 m", "12.828 22.828 l", "11.414 24.243 l", "8.586 21.414 l"}},
        {"orient in turns",
         "<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\" orient=\"0.125turn\">",
         kSvgIdentity,
         1,
         false,
         {"10.000 20.000 m", "12.828 22.828 l", "11.414 24.243 l", "8.586 21.414 l"}},
        {"numeric orient 90",
         "<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\" orient=\"90\">",
         kSvgIdentity,
         1,
         false,
         {"10.000 20.000 m", "10.000 24.000 l", "8.000 24.000 l", "8.000 20.000 l"}},
        // A lone vertex is a start vertex leaving along (0, 1): auto turns
        // the marker's x axis down.
        {"auto follows the outgoing direction",
         "<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\" orient=\" AUTO \">",
         kSvgIdentity,
         1,
         false,
         {"10.000 20.000 m", "10.000 24.000 l", "8.000 24.000 l", "8.000 20.000 l"}},
        // Stroke width 2 under a scale of 3 scales the marker by 6.
        {"stroke width scale",
         "<marker id=\"m\" markerWidth=\"1\" markerHeight=\"1\">",
         {3, 0, 0, 3, 0, 0},
         2,
         false,
         {"30.000 60.000 m", "36.000 60.000 l", "36.000 66.000 l", "30.000 66.000 l"}},
        // The element's user space, scaled by its matrix, but not by the stroke.
        {"user space units ignore the stroke width",
         "<marker id=\"m\" markerWidth=\"1\" markerHeight=\"1\" markerUnits=\"userspaceonuse\">",
         {3, 0, 0, 3, 0, 0},
         2,
         false,
         {"30.000 60.000 m", "33.000 60.000 l", "33.000 63.000 l", "30.000 63.000 l"}},
        {"non-scaling stroke does not scale",
         "<marker id=\"m\" markerWidth=\"1\" markerHeight=\"1\">",
         {3, 0, 0, 3, 0, 0},
         2,
         true,
         {"30.000 60.000 m", "31.000 60.000 l", "31.000 61.000 l", "30.000 61.000 l"}},
        // With a viewBox the reference point is in content units: (10, 0)
        // of a 10 by 10 box in a 5 by 5 viewport is (5, 0) there.
        {"reference point through the viewBox",
         "<marker id=\"m\" markerWidth=\"5\" markerHeight=\"5\" viewBox=\"0 0 10 10\" refX=\"10\" "
         "refY=\"0\">",
         kSvgIdentity,
         1,
         false,
         {"5.000 20.000 m", "10.000 20.000 l", "10.000 25.000 l", "5.000 25.000 l"}},
        // The reference point (2, 1) lands on the vertex.
        {"reference point",
         "<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\" refX=\"2\" refY=\"1\">",
         kSvgIdentity,
         1,
         false,
         {"8.000 19.000 m", "12.000 19.000 l", "12.000 21.000 l", "8.000 21.000 l"}},
    };
    for (const auto& c : cases) {
        MarkerScene scene(c.tag);
        scene.state.ctm = c.ctm;
        scene.state.strokeWidth = c.strokeWidth;
        scene.state.nonScalingStroke = c.nonScaling;
        scene.conv.PlaceMarkers(scene.state, {Vert(10, 20, 0, 1, 0, 1)});
        EXPECT_EQ(scene.ClipLines(), c.clip) << c.what << "\n" << scene.conv.outContent;
        const std::string& out = scene.conv.outContent;
        EXPECT_EQ(out.rfind("q\n", 0), 0u) << c.what;
        EXPECT_NE(out.find("l\nh W n\n"), std::string::npos) << c.what;
        EXPECT_EQ(out.substr(out.size() - 2), "Q\n") << c.what;
    }
}

TEST(SvgMarkers, WhatDrawsNothing) {
    struct Case {
        const char* what;
        const char* tag;
        const char* tagName;
        const char* id;
    } cases[] = {
        {"markerWidth 0", "<marker id=\"m\" markerWidth=\"0\">", "marker", "m"},
        {"negative markerHeight", "<marker id=\"m\" markerHeight=\"-2\">", "marker", "m"},
        {"a reference to no element", "<marker id=\"m\">", "marker", "other"},
        {"a reference to an element that is no marker", "<g id=\"m\">", "g", "m"},
        {"an empty id", "<marker id=\"m\">", "marker", ""},
    };
    for (const auto& c : cases) {
        MarkerScene scene(c.tag);
        scene.conv.nodes[0].tagName = c.tagName;
        scene.state.markerStart = scene.state.markerMid = scene.state.markerEnd = c.id;
        scene.conv.PlaceMarkers(scene.state, {Vert(0, 0, 0, 0, 1, 0), Vert(1, 0, 1, 0, 0, 0)});
        EXPECT_EQ(scene.conv.outContent, "") << c.what;
    }
    MarkerScene empty("<marker id=\"m\">");
    empty.conv.PlaceMarkers(empty.state, {});
    EXPECT_EQ(empty.conv.outContent, "");
}

TEST(SvgMarkers, StartMidAndEndPickTheirMarkerAndDirection) {
    // Vertices of M0 0 L10 0 L10 10: start along +x, a corner, end along +y.
    const std::vector<MarkerVert> verts{Vert(0, 0, 0, 0, 10, 0), Vert(10, 0, 10, 0, 0, 10),
                                        Vert(10, 10, 0, 10, 0, 0)};
    {
        // auto-start-reverse turns only the start marker around: its x axis
        // points against the first segment, the end one along the last.
        MarkerScene scene(
            "<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\" orient=\"auto-start-reverse\">");
        scene.state.markerMid.clear();
        scene.conv.PlaceMarkers(scene.state, verts);
        const auto lines = Lines(scene.conv.outContent);
        std::vector<std::string> secondCorners;
        for (size_t i = 0; i + 4 < lines.size(); ++i)
            if (lines[i].back() == 'm' && lines[i + 4] == "h W n") secondCorners.push_back(lines[i + 1]);
        ASSERT_EQ(secondCorners.size(), 2u) << scene.conv.outContent;
        EXPECT_EQ(secondCorners[0], "-4.000 0.000 l");
        EXPECT_EQ(secondCorners[1], "10.000 14.000 l");
    }
    {
        // The inner vertex takes the bisector of (1, 0) and (0, 1): 45 degrees.
        MarkerScene scene("<marker id=\"m\" markerWidth=\"1\" markerHeight=\"1\" orient=\"auto\">");
        scene.state.markerStart.clear();
        scene.state.markerEnd.clear();
        scene.conv.PlaceMarkers(scene.state, verts);
        const auto clip = scene.ClipLines();
        ASSERT_EQ(clip.size(), 4u) << scene.conv.outContent;
        EXPECT_EQ(clip[0], "10.000 0.000 m");
        EXPECT_EQ(clip[1], "10.707 0.707 l");
    }
    {
        // Under the y flip of a drawing the marker is flipped with it: its y
        // axis points down the page, as the outline's does. The automatic
        // angle follows the mapped direction: the end vertex comes in along
        // (0, 10) in user space, which is down the page, and so does the
        // marker's x axis.
        MarkerScene scene("<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\" orient=\"auto\">");
        scene.state.ctm = {1, 0, 0, -1, 0, 100};
        scene.state.markerMid.clear();
        scene.conv.PlaceMarkers(scene.state, verts);
        const auto lines = Lines(scene.conv.outContent);
        std::vector<std::string> clips;
        for (size_t i = 0; i + 4 < lines.size(); ++i)
            if (lines[i].back() == 'm' && lines[i + 4] == "h W n")
                clips.insert(clips.end(), lines.begin() + static_cast<std::ptrdiff_t>(i),
                             lines.begin() + static_cast<std::ptrdiff_t>(i) + 4);
        EXPECT_EQ(clips, (std::vector<std::string>{"0.000 100.000 m", "4.000 100.000 l", "4.000 98.000 l",
                                                   "0.000 98.000 l", "10.000 90.000 m", "10.000 86.000 l",
                                                   "8.000 86.000 l", "8.000 90.000 l"}))
            << scene.conv.outContent;

        // A fixed angle of 90 turns the marker down the page as well.
        MarkerScene fixed("<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\" orient=\"90\">");
        fixed.state.ctm = {1, 0, 0, -1, 0, 100};
        fixed.conv.PlaceMarkers(fixed.state, {Vert(0, 0, 0, 0, 0, 0)});
        EXPECT_EQ(fixed.ClipLines(), (std::vector<std::string>{"0.000 100.000 m", "0.000 96.000 l",
                                                               "-2.000 96.000 l", "-2.000 100.000 l"}));
    }
    {
        // A single vertex uses the start marker.
        MarkerScene scene("<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\">");
        scene.state.markerMid.clear();
        scene.state.markerEnd.clear();
        scene.conv.PlaceMarkers(scene.state, {Vert(1, 1, 0, 0, 0, 0)});
        EXPECT_EQ(scene.ClipLines().size(), 4u);
    }
}

TEST(SvgMarkers, VisibleOverflowWritesNoClip) {
    MarkerScene scene("<marker id=\"m\" markerWidth=\"4\" markerHeight=\"2\" overflow=\" Visible\">");
    scene.conv.PlaceMarkers(scene.state, {Vert(10, 20, 0, 0, 0, 0)});
    const std::string& out = scene.conv.outContent;
    EXPECT_EQ(out.find("W n"), std::string::npos) << out;
    EXPECT_EQ(out.rfind("q\n", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "Q\n") << out;
}

TEST(SvgMarkers, TrackingIsOffWhileMarkerContentIsDrawnAndRestoredAfter) {
    MarkerScene scene("<marker id=\"m\">");
    scene.conv.markerTrackingOn = true;
    scene.conv.markerVertices = {Vert(5, 5, 0, 0, 0, 0)};
    scene.conv.PlaceMarkers(scene.state, {Vert(0, 0, 0, 0, 1, 0), Vert(1, 0, 1, 0, 0, 0)});
    EXPECT_TRUE(scene.conv.markerTrackingOn);
    ASSERT_EQ(scene.conv.markerVertices.size(), 1u) << "the converter's list is not the one walked";
    EXPECT_EQ(scene.conv.markerVertices[0].x, 5);
}

// Markers whose content has markers: each outer vertex still gets its
// marker. The outer outline has three vertices, the content of its marker an
// outline of two, each with a clipped inner marker: 3 x 2 clips. Were the
// outer walk to continue over the inner list, it would stop after 2 x 2.
TEST(SvgMarkers, MarkersInsideMarkersKeepTheOuterVertices) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
        "<defs>"
        "<marker id=\"inner\" markerWidth=\"2\" markerHeight=\"2\" markerUnits=\"userSpaceOnUse\">"
        "<rect width=\"1\" height=\"1\"/></marker>"
        "<marker id=\"outer\" markerWidth=\"4\" markerHeight=\"4\" markerUnits=\"userSpaceOnUse\" "
        "overflow=\"visible\">"
        "<path d=\"M0 0 L3 0\" stroke=\"black\" marker-start=\"url(#inner)\" marker-end=\"url(#inner)\"/>"
        "</marker></defs>"
        "<path d=\"M10 10 L50 10 L90 10\" stroke=\"black\" fill=\"none\" marker-start=\"url(#outer)\" "
        "marker-mid=\"url(#outer)\" marker-end=\"url(#outer)\"/>"
        "</svg>";
    std::string out;
    ASSERT_TRUE(SVGToPDF(svg, 0, 0, 100, 100, "", {}, out));
    EXPECT_EQ(CountOps(out, "n"), 6) << out;  // each clip ends in "h W n"
    // The outer outline draws lines, not moves, to its middle and last
    // vertices; moves there come from the markers placed at them.
    const auto lines = Lines(out);
    for (const char* move : {"50.000 90.000 m", "90.000 90.000 m"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), move), lines.end()) << move << "\n" << out;
}

// Drawings of paths, arcs and markers judged against an independent SVG
// renderer: our content on a page and that renderer's own PDF are rendered
// by pdftoppm at one pixel per unit; ours must come as close to the
// renderer's picture as its own PDF does (within 2 dB, and 20 dB at least).
// The markers are asymmetric and large, so a marker drawn mirrored or
// turned the wrong way costs far more than the margin.
TEST(SvgGeometryOracle, PathsArcsAndMarkersDrawAsTheIndependentRendererDrawsThem) {
    const int w = 120, h = 120;
    const std::string head =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"120\" "
        "viewBox=\"0 0 120 120\">";
    const std::string marker =
        "<defs><marker id=\"L\" markerWidth=\"30\" markerHeight=\"30\" markerUnits=\"userSpaceOnUse\" "
        "orient=\"auto\" refX=\"0\" refY=\"0\"><path d=\"M0 0 L24 0 L24 6 L6 6 L6 24 L0 24 z\" "
        "fill=\"#c00000\"/></marker>"
        "<marker id=\"F\" markerWidth=\"30\" markerHeight=\"30\" markerUnits=\"userSpaceOnUse\" "
        "orient=\"60\"><path d=\"M0 0 L20 0 L20 8 L0 8 z\" fill=\"#0000c0\"/></marker></defs>";
    const struct {
        const char* name;
        std::string svg;
    } drawings[] = {
        {"paths and arcs",
         head + "<path d=\"M10 10 h40 v20 h-40 z\" fill=\"#2060c0\"/>"
                "<path d=\"M60 10 c10 0 20 10 20 20 s-10 20 -20 20 Q50 50 55 40 z\" fill=\"#20a040\"/>"
                "<path d=\"M10 70 a25 15 30 1 1 40 10 A12 12 0 0 0 30 110\" fill=\"none\" stroke=\"#000\" "
                "stroke-width=\"4\"/>"
                "<path d=\"M70 70 A20 20 0 0 1 110 70 A20 20 0 0 1 70 70\" fill=\"#e0a000\"/>"
                "</svg>"},
        {"automatic markers on a polyline", head + marker +
                                                "<polyline points=\"20,20 90,30 60,90 20,100\" fill=\"none\" "
                                                "stroke=\"#000\" stroke-width=\"2\" marker-start=\"url(#L)\" "
                                                "marker-mid=\"url(#L)\" marker-end=\"url(#L)\"/></svg>"},
        {"fixed-angle markers on a path", head + marker +
                                              "<path d=\"M20 30 L100 30 M20 80 L100 80\" stroke=\"#000\" "
                                              "marker-start=\"url(#F)\" marker-end=\"url(#F)\"/></svg>"},
    };
    testsupport::TempDir dir;
    for (const auto& d : drawings) {
        SCOPED_TRACE(d.name);
        std::string content;
        ASSERT_TRUE(SVGToPDF(d.svg, 0, 0, w, h, "", {}, content));
        const std::string ours = dir.Path("ours.pdf"), theirs = dir.Path("theirs.pdf");
        const std::string svgPath = dir.Path("d.svg"), png = dir.Path("d.png"), ppm = dir.Path("d.ppm");
        testsupport::WriteFile(ours, testsupport::OnePagePdf(w, h, "<< >>", content));
        testsupport::WriteFile(svgPath, d.svg);
        ASSERT_EQ(testsupport::RunTool({"rsvg-convert", "-b", "white", "-w", std::to_string(w), "-h",
                                        std::to_string(h), "-o", png, svgPath})
                      .status,
                  0);
        ASSERT_EQ(testsupport::RunTool({"rsvg-convert", "-f", "pdf", "-o", theirs, svgPath}).status, 0);
        testsupport::RunPython(
            "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).convert('RGB').save(sys.argv[2])",
            {png, ppm});
        testsupport::Picture reference, mine, theirsPic;
        ASSERT_TRUE(testsupport::ReadPpm(testsupport::ReadFile(ppm), reference));
        ASSERT_TRUE(testsupport::RenderPagePoppler(ours, 1, 72, mine));
        // The renderer sizes its page at 96 units per inch.
        ASSERT_TRUE(testsupport::RenderPagePoppler(theirs, 1, 96, theirsPic));
        ASSERT_EQ(theirsPic.width, w);
        const double ourPsnr = testsupport::Psnr(mine, reference);
        const double theirPsnr = testsupport::Psnr(theirsPic, reference);
        std::printf("%s: ours %.2f dB, the renderer's own PDF %.2f dB\n", d.name, ourPsnr, theirPsnr);
        EXPECT_GE(ourPsnr, theirPsnr - 2) << content;
        EXPECT_GE(ourPsnr, 20);
    }
}

// Every number is written with three decimals, rounded half away from zero
// from its 17-digit decimal form; zero never has a sign. Expected texts are
// the exact decimal arithmetic of Python's decimal module.
TEST(SvgGeometry, NumbersHaveThreeDecimals) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.500"},       {-0.25, "-0.250"},      {-0.0004, "0.000"},
        {-0.0006, "-0.001"},    {2, "2.000"},           {0.0005, "0.001"},
        {-0.0005, "-0.001"},    {1.0005, "1.000"},      {2.0005, "2.001"},
        {0.0015, "0.002"},      {999999.9995, "1000000.000"}, {1234567.8915, "1234567.891"},
        {-3.14159, "-3.142"},   {123.4565, "123.457"},  {1e-9, "0.000"},
    };
    for (const auto& c : cases) {
        SvgConverter conv;
        conv.AppendNum(c.value);
        EXPECT_EQ(conv.outContent, c.text) << c.value;
    }
}

}  // namespace
}  // namespace zorva
