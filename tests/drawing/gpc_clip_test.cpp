// The polygon clipper through its exports: the listed contours of small
// square cases, areas of random star pairs judged by shapely, and refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using Contour = std::vector<ZorvaGpcVertex>;
using Polygon = std::vector<Contour>;

// A host polygon built with gpcAddVertex and freed as the host must.
class HostPolygon {
public:
    HostPolygon() = default;
    explicit HostPolygon(const Polygon& contours) {
        for (const Contour& c : contours) {
            // The const_cast is needed only because the vertex list holds a non-const pointer.
            // gpcAddVertex copies the points, so the contour passed in can go away afterwards. An
            // empty contour would fail the expectation here, since a vertex count of zero is
            // refused.
            ZorvaGpcVertexList list{static_cast<int32_t>(c.size()), 0, const_cast<ZorvaGpcVertex*>(c.data())};
            EXPECT_EQ(gpcAddVertex(nullptr, &poly, &list), 0);
        }
    }
    ~HostPolygon() { Free(poly); }
    // Copying is deleted because two objects holding the same arrays would both free them in their
    // destructors.
    HostPolygon(const HostPolygon&) = delete;
    HostPolygon& operator=(const HostPolygon&) = delete;

    // Releases the vertex array of each contour before the contour array that holds the pointers
    // to them. The reset to an empty polygon at the end makes a second call harmless. A null
    // contour array is left alone whatever the count says.
    static void Free(ZorvaGpcPolygon& p) {
        if (p.contours) {
            for (int32_t i = 0; i < p.numContours; ++i) std::free(p.contours[i].vertices);
            std::free(p.contours);
        }
        p = ZorvaGpcPolygon{};
    }
    // Copies the points into vectors, so the result stays valid after the destructor has freed the
    // host arrays. A polygon with no contours gives an empty vector without its pointer being
    // read.
    Polygon Contours() const {
        Polygon out;
        for (int32_t i = 0; i < poly.numContours; ++i)
            out.emplace_back(poly.contours[i].vertices,
                             poly.contours[i].vertices + poly.contours[i].numVertices);
        return out;
    }

    // Starts with no contours and a null array, the state from which gpcAddVertex grows a polygon
    // and in which Clip hands over its result.
    ZorvaGpcPolygon poly{};
};

// Turns a polygon into text for comparison, so a mismatch prints readable contours. Order of
// contours, starting vertex and direction all count. Numbers print with the stream's default six
// significant digits, which hides rounding noise: 0.1 + 0.2 shows as 0.3. No contours give an
// empty string.
std::string Show(const Polygon& p) {
    std::ostringstream out;
    for (const Contour& c : p) {
        out << "[";
        for (const ZorvaGpcVertex& v : c) out << " (" << v.x << "," << v.y << ")";
        out << " ]";
    }
    return out.str();
}

// Runs from the lowest corner along x first and does not repeat it at the end: Square(1, 1, 2) is
// (1,1) (3,1) (3,3) (1,3). The listed cases depend on this order.
Contour Square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// Runs one operation on freshly built host polygons and passes the return code through. The
// contours are copied to out before the three host polygons are destroyed on return, so callers
// own nothing that must be freed.
int32_t Clip(int32_t op, const Polygon& subject, const Polygon& clip, Polygon& out) {
    HostPolygon s(subject), c(clip), result;
    const int32_t rc = gpcClipPoly(nullptr, op, &s.poly, &c.poly, &result.poly);
    out = result.Contours();
    return rc;
}

// A covers 0 to 2 and B covers 1 to 3 on both axes. Their boundaries cross at (2,1) and (1,2) and
// they share the unit square between (1,1) and (2,2).
const Contour kA = Square(0, 0, 2);
const Contour kB = Square(1, 1, 2);
// The same square as kA with its first vertex repeated, which must not change what the clipper
// lists.
const Contour kAClosed = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
const Contour kAInt = {{2, 1}, {2, 2}, {1, 2}, {1, 1}, {2, 1}};
// From (2,1) the walk goes round A's outer corners to the other crossing at (1,2), then round B's
// outer corners back to the start. The area is 4 + 4 - 1 = 7.
const Contour kAUnion = {{2, 1}, {2, 0}, {0, 0}, {0, 2}, {1, 2}, {1, 3}, {3, 3}, {3, 1}, {2, 1}};
// Takes the same way round A as the union, but returns from (1,2) through B's corner (1,1) inside
// A, leaving 4 - 1 = 3.
const Contour kADiff = {{2, 1}, {2, 0}, {0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}};
// What B keeps outside A, again of area 3. Exclusive-or lists it after kADiff, 6 in all.
const Contour kBDiff = {{2, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 2}, {2, 2}, {2, 1}};
const Contour kFar = Square(5, 5, 2);
// Lies wholly inside A without touching an edge, for the cases where one contour contains the
// other.
const Contour kInner = Square(0.5, 0.5, 1);
const Contour kRight = Square(2, 0, 2);   // shares A's right edge
const Contour kCorner = Square(2, 2, 2);  // touches A at (2,2)
// Clear of both kA and kFar, so in the case with two clip contours each pair is disjoint and the
// subject is listed once per pair.
const Contour kFar2 = Square(-6, -6, 2);
// Lies inside kA and reaches into kB, yet must leave no trace in either, as two points enclose no
// area.
const Contour kTwoPoints = {{0.5, 0.5}, {1.5, 1.5}};

// Expected contours as the clipper's rules list them: the crossing pieces
// walk from the first crossing found and repeat it at the end; pairs that
// do not cross come out as given, less a closing repeat.
TEST(GpcClipCases, ListedContours) {
    struct Case {
        const char* name;
        int32_t op;
        // A hole is listed as one more contour, with nothing to mark it: A less the inner square
        // is expected as kA followed by kInner, and the even-odd rule gives the area 4 - 1 = 3.
        Polygon subject, clip, expected;
    } cases[] = {
        {"offset squares, intersection", ZORVA_GPC_INT, {kA}, {kB}, {kAInt}},
        {"offset squares, union", ZORVA_GPC_UNION, {kA}, {kB}, {kAUnion}},
        {"offset squares, difference", ZORVA_GPC_DIFF, {kA}, {kB}, {kADiff}},
        {"offset squares, exclusive-or", ZORVA_GPC_XOR, {kA}, {kB}, {kADiff, kBDiff}},
        {"closing vertex, intersection", ZORVA_GPC_INT, {kAClosed}, {kB}, {kAInt}},
        {"closing vertex, union", ZORVA_GPC_UNION, {kAClosed}, {kB}, {kAUnion}},
        {"closing vertex, difference", ZORVA_GPC_DIFF, {kAClosed}, {kB}, {kADiff}},
        {"closing vertex, exclusive-or", ZORVA_GPC_XOR, {kAClosed}, {kB}, {kADiff, kBDiff}},
        {"unknown operation is a difference", 7, {kA}, {kB}, {kADiff}},
        {"disjoint, intersection", ZORVA_GPC_INT, {kA}, {kFar}, {}},
        {"disjoint, union", ZORVA_GPC_UNION, {kA}, {kFar}, {kA, kFar}},
        {"disjoint, difference", ZORVA_GPC_DIFF, {kA}, {kFar}, {kA}},
        {"inside, intersection", ZORVA_GPC_INT, {kInner}, {kA}, {kInner}},
        {"inside, union", ZORVA_GPC_UNION, {kInner}, {kA}, {kA}},
        {"inside, difference", ZORVA_GPC_DIFF, {kInner}, {kA}, {}},
        {"containing, difference", ZORVA_GPC_DIFF, {kA}, {kInner}, {kA, kInner}},
        {"shared edge, intersection", ZORVA_GPC_INT, {kA}, {kRight}, {}},
        {"shared edge, union", ZORVA_GPC_UNION, {kA}, {kRight}, {kA, kRight}},
        {"shared edge, difference", ZORVA_GPC_DIFF, {kA}, {kRight}, {kA}},
        {"shared corner, intersection", ZORVA_GPC_INT, {kA}, {kCorner}, {}},
        {"shared corner, union", ZORVA_GPC_UNION, {kA}, {kCorner}, {kA, kCorner}},
        {"empty clip, intersection", ZORVA_GPC_INT, {kAClosed}, {}, {}},
        {"empty clip, difference", ZORVA_GPC_DIFF, {kAClosed}, {}, {kA}},
        {"empty clip, union", ZORVA_GPC_UNION, {kAClosed}, {}, {kA}},
        {"empty clip, exclusive-or", ZORVA_GPC_XOR, {kAClosed, kB}, {}, {kA, kB}},
        {"empty subject, union", ZORVA_GPC_UNION, {}, {kB}, {}},
        {"empty subject, exclusive-or", ZORVA_GPC_XOR, {}, {kB}, {}},
        {"two clip contours, union pair by pair",
         ZORVA_GPC_UNION,
         {kA},
         {kFar, kFar2},
         {kA, kFar, kA, kFar2}},
        // A contour of two vertices encloses nothing: the pair keeps the
        // other contour wherever the operation keeps its area.
        {"short subject, intersection", ZORVA_GPC_INT, {kTwoPoints}, {kB}, {}},
        {"short subject, union", ZORVA_GPC_UNION, {kTwoPoints}, {kB}, {kB}},
        {"short subject, difference", ZORVA_GPC_DIFF, {kTwoPoints}, {kB}, {}},
        {"short subject, exclusive-or", ZORVA_GPC_XOR, {kTwoPoints}, {kB}, {kB}},
        {"short clip, union", ZORVA_GPC_UNION, {kA}, {kTwoPoints}, {kA}},
        {"short clip, difference", ZORVA_GPC_DIFF, {kA}, {kTwoPoints}, {kA}},
        {"short clip, exclusive-or", ZORVA_GPC_XOR, {kA}, {kTwoPoints}, {kA}},
        {"closing repeat makes it short", ZORVA_GPC_UNION, {{{0, 0}, {1, 1}, {0, 0}}}, {kB}, {kB}},
    };
    for (const Case& c : cases) {
        Polygon got;
        // An empty result still counts as success, so 0 is expected for the disjoint and empty
        // inputs too.
        EXPECT_EQ(Clip(c.op, c.subject, c.clip, got), 0) << c.name;
        EXPECT_EQ(Show(got), Show(c.expected)) << c.name;
    }
}

// Simple star-shaped polygons: vertices at rising angles around a centre,
// each at its own radius, so the contour never crosses itself.
struct Lcg {
    uint64_t state;
    // Advances the state modulo 2^64, then drops the low 11 bits, which are the weakest in such a
    // generator. The 53 bits left fit a double exactly, and dividing by 2^53 gives a value from 0
    // up to but not including 1.
    double Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

Contour Star(Lcg& rng, int vertices, double cx, double cy) {
    Contour c;
    const double turn = rng.Next() * 6.283185307179586;
    for (int i = 0; i < vertices; ++i) {
        // Vertex i stays between 0.2 and 0.8 of its own slot of the circle, so neighbours are at
        // least 0.4 and at most 1.6 slots apart. With four vertices that is 36 to 144 degrees,
        // short of a half turn; a triangle may exceed a half turn but cannot cross itself anyway.
        const double angle = turn + 6.283185307179586 * (i + 0.2 + 0.6 * rng.Next()) / vertices;
        // Keeping the radius at 0.3 or more holds the vertices off the centre, where edges would
        // bunch together.
        const double radius = 0.3 + 0.7 * rng.Next();
        c.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return c;
}

// For each line "op subject | clip | piece | piece ...": the area of
// shapely's result, the even-odd area of the pieces, the number of pieces
// that are not valid rings, and the area where the two regions differ.
constexpr const char* kAreaScript = R"(
import sys
from functools import reduce
from shapely.geometry import Polygon
def ring(text):
    nums = [float(v) for v in text.split()]
    return Polygon(list(zip(nums[0::2], nums[1::2])))
for line in open(sys.argv[1]):
    parts = line.rstrip("\n").split("|")
    op = int(parts[0])
    a, b = ring(parts[1]), ring(parts[2])
    want = {0: a.difference, 1: a.intersection, 2: a.symmetric_difference, 3: a.union}[op](b)
    pieces = [ring(p) for p in parts[3:]]
    bad = sum(1 for p in pieces if not p.is_valid)
    region = reduce(lambda x, y: x.symmetric_difference(y), [p.buffer(0) for p in pieces]) if pieces else Polygon()
    print(repr(want.area), repr(region.area), bad, repr(region.symmetric_difference(want).area))
)";

// All results go into one text file that a single Python process judges, instead of one process
// for each of the 900 operations. Line i of its answers belongs to label i.
TEST(GpcClipAreas, StarPairsMatchShapely) {
    if (testsupport::RunTool({"/usr/bin/python3", "-c", "import shapely"}).status != 0) {
        // On a build server a missing shapely must fail, because a skip there would quietly drop
        // the check. FAIL returns from the test, so the skip below is reached only elsewhere.
        if (std::getenv("CI")) FAIL() << "python3-shapely is missing";
        GTEST_SKIP() << "python3-shapely is missing";
    }
    // The seed is fixed so that runs repeat. The pairs all draw from this one generator, so an
    // added or removed draw changes every later pair.
    Lcg rng{20240611};
    std::ostringstream lines;
    // Seventeen significant digits let Python read back exactly the doubles the clipper saw and
    // returned.
    lines.precision(17);
    std::vector<std::string> labels;
    const int32_t ops[] = {ZORVA_GPC_INT, ZORVA_GPC_UNION, ZORVA_GPC_DIFF};
    for (int pair = 0; pair < 300; ++pair) {
        // The last pairs are large enough for the clipper's edge index.
        const int most = pair < 290 ? 14 : 400;
        // Next stays below 1, so the counts run from 3 to 16 for the first 290 pairs and from 3 to
        // 402 for the last ten.
        const int n = 3 + static_cast<int>(rng.Next() * most), m = 3 + static_cast<int>(rng.Next() * most);
        // Offsets from overlapping to apart, and now and then one star
        // well inside the other.
        const double spread = pair % 10 == 0 ? 0.05 : 2.2 * rng.Next();
        const Contour a = Star(rng, n, 0, 0);
        // Each coordinate of the centre lies within half of spread from zero, so at most 1.1 away,
        // while both stars have radii below 1.
        Contour b = Star(rng, m, spread * (rng.Next() - 0.5), spread * (rng.Next() - 0.5));
        // Scaling about the origin shrinks the offset with the star: radii drop below 0.2 and the
        // centre lies within 0.005 on each axis, while the vertices of the other star are at least
        // 0.3 out.
        if (pair % 10 == 0)
            for (ZorvaGpcVertex& v : b) v = {v.x * 0.2, v.y * 0.2};
        for (const int32_t op : ops) {
            Polygon got;
            ASSERT_EQ(Clip(op, {a}, {b}, got), 0);
            lines << op;
            // The cast gives both list elements the same pointer type, which a braced list in a
            // range-for needs; b is not const because it may have been scaled above.
            for (const Contour* c : {&a, static_cast<const Contour*>(&b)}) {
                lines << "|";
                for (const ZorvaGpcVertex& v : *c) lines << " " << v.x << " " << v.y;
            }
            // With no pieces the line ends after the clip contour, and the script then measures an
            // empty region of area 0.
            for (const Contour& piece : got) {
                lines << "|";
                for (const ZorvaGpcVertex& v : piece) lines << " " << v.x << " " << v.y;
            }
            lines << "\n";
            labels.push_back("pair " + std::to_string(pair) + " op " + std::to_string(op));
        }
    }
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("pairs.txt"), lines.str());
    const std::vector<std::string> answers =
        testsupport::SplitLines(testsupport::RunPython(kAreaScript, {dir.Path("pairs.txt")}));
    // Must hold before the loop indexes labels by answer. It also stops here if the script broke
    // off partway.
    ASSERT_EQ(answers.size(), labels.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream in(answers[i]);
        double want = -1, got = -1;
        // The start value of -1 makes an empty answer line fail: nothing is read then, want and
        // got would agree at -1, and only this count betrays it. The script's fourth number, the
        // area of disagreement, is not read in this test.
        int invalid = -1;
        in >> want >> got >> invalid;
        // The tolerance is a millionth of the expected area. For an expected area of 0 the floor
        // gives 1e-15, so practically nothing may be left over.
        EXPECT_NEAR(got, want, 1e-6 * std::max(want, 1e-9)) << labels[i];
        EXPECT_EQ(invalid, 0) << labels[i] << ": a piece crosses itself";
    }
}

// Vertices stand 60 degrees apart, the first at turn radians. The sides are as long as the radius.
Contour Hexagon(double cx, double cy, double radius, double turn) {
    Contour c;
    for (int i = 0; i < 6; ++i)
        c.push_back({cx + radius * std::cos(turn + i * 1.0471975511965976),
                     cy + radius * std::sin(turn + i * 1.0471975511965976)});
    return c;
}

// Takes the contour by value, so the caller's own stays where it was.
Contour Moved(Contour c, double dx, double dy) {
    for (ZorvaGpcVertex& v : c) v = {v.x + dx, v.y + dy};
    return c;
}

// Pairs whose boundaries share vertices, run along each other or coincide,
// off the axes and on them: every operation, both ways round, must cover
// the region shapely computes.
TEST(GpcClipAreas, DegeneratePairsMatchShapely) {
    if (testsupport::RunTool({"/usr/bin/python3", "-c", "import shapely"}).status != 0) {
        if (std::getenv("CI")) FAIL() << "python3-shapely is missing";
        GTEST_SKIP() << "python3-shapely is missing";
    }
    // The turn of 0.3 radians keeps the edges off both axes, so coordinates along a shared edge
    // are rounded values. The squares below cover the exact, axis-parallel counterpart.
    const Contour hex = Hexagon(100, 100, 50, 0.3);
    const double edgeX = hex[1].x - hex[0].x, edgeY = hex[1].y - hex[0].y;
    const double edgeLength = std::hypot(edgeX, edgeY);
    Contour reversed(hex.rbegin(), hex.rend());
    // Begins two vertices later and repeats its first vertex, so the boundary is the same while
    // the indices and the count, 7 instead of 6, differ.
    Contour restarted = {hex[2], hex[3], hex[4], hex[5], hex[0], hex[1], hex[2]};
    // The neighbour across edge 0-1: the hexagon mirrored through that
    // edge's midpoint.
    Contour neighbour;
    // Mirroring swaps vertices 0 and 1, up to rounding, so the two hexagons run along the common
    // edge in opposite directions.
    const double mx = (hex[0].x + hex[1].x) / 2, my = (hex[0].y + hex[1].y) / 2;
    for (const ZorvaGpcVertex& v : hex) neighbour.push_back({2 * mx - v.x, 2 * my - v.y});
    // Three of its edges are the hexagon's own; the fourth, from vertex 3 back to 0, passes
    // through the centre and halves it.
    const Contour half = {hex[0], hex[1], hex[2], hex[3]};
    // One sixth of the hexagon, sharing only the edge between vertices 1 and 2; the other two
    // edges run inside.
    const Contour wedge = {{100, 100}, hex[1], hex[2]};
    struct Case {
        const char* name;
        Contour a, b;
    } cases[] = {
        {"hexagon with itself", hex, hex},
        {"hexagon moved a hundredth", hex, Moved(hex, 0.01, 0.01)},
        {"hexagon moved a hundredth along x", hex, Moved(hex, 0.01, 0)},
        {"hexagon moved a hundredth along an edge", hex,
         Moved(hex, 0.01 * edgeX / edgeLength, 0.01 * edgeY / edgeLength)},
        {"hexagon and its reversed copy", hex, reversed},
        {"hexagon restarted and closed", hex, restarted},
        {"hexagons sharing an edge", hex, neighbour},
        {"hexagons sharing a vertex", hex, Moved(hex, hex[3].x - hex[0].x, hex[3].y - hex[0].y)},
        {"half hexagon on three edges", hex, half},
        {"wedge from the centre on two vertices", hex, wedge},
        {"squares moved a hundredth along x", kA, Moved(kA, 0.01, 0)},
        {"squares sharing an edge", kA, kRight},
        {"squares sharing a corner", kA, kCorner},
        {"triangle leaving through a vertex on an edge", kA, {{1, 0}, {3, -1}, {3, 1}}},
        {"overlapping collinear edges", kA, {{1, 0}, {3, 0}, {3, 2}, {1, 2}}},
        {"inner square on the bottom edge", kA, {{0.5, 0}, {1.5, 0}, {1.5, 1}, {0.5, 1}}},
        {"edge through a corner", kA, {{1, 1}, {3, 3}, {0.5, 3}}},
    };
    std::ostringstream lines;
    lines.precision(17);
    std::vector<std::string> labels;
    std::vector<double> scales;
    for (const Case& c : cases) {
        for (const int32_t op : {ZORVA_GPC_DIFF, ZORVA_GPC_INT, ZORVA_GPC_XOR, ZORVA_GPC_UNION}) {
            // Swapping exchanges subject and clip. That changes the expected region for a
            // difference, and for the other operations checks that the order of the inputs does
            // not matter.
            for (const bool swapped : {false, true}) {
                const Contour& a = swapped ? c.b : c.a;
                const Contour& b = swapped ? c.a : c.b;
                Polygon got;
                ASSERT_EQ(Clip(op, {a}, {b}, got), 0) << c.name;
                lines << op;
                for (const Contour* contour : {&a, &b}) {
                    lines << "|";
                    for (const ZorvaGpcVertex& v : *contour) lines << " " << v.x << " " << v.y;
                }
                for (const Contour& piece : got) {
                    lines << "|";
                    for (const ZorvaGpcVertex& v : piece) lines << " " << v.x << " " << v.y;
                }
                lines << "\n";
                labels.push_back(std::string(c.name) + ", op " + std::to_string(op) +
                                 (swapped ? ", swapped" : ""));
                // Reads c.a rather than a, since the first contour of a case is always the hexagon
                // or kA, swapped or not. The six vertices tell them apart, and the scale makes the
                // tolerance about 0.0065 or 0.000004.
                scales.push_back(c.a.size() == 6 ? 6495.0 : 4.0);  // the hexagon's or the square's area
            }
        }
    }
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("pairs.txt"), lines.str());
    const std::vector<std::string> answers =
        testsupport::SplitLines(testsupport::RunPython(kAreaScript, {dir.Path("pairs.txt")}));
    ASSERT_EQ(answers.size(), labels.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream in(answers[i]);
        double want = -1, got = -1, apart = -1;
        int invalid = -1;
        in >> want >> got >> invalid >> apart;
        EXPECT_NEAR(got, want, 1e-6 * scales[i]) << labels[i];
        // Equal areas are not enough: for a square and its moved copy, the strips left on either
        // side have the same area but lie in different places. The area where the regions differ
        // exposes such a mix-up.
        EXPECT_LE(apart, 1e-6 * scales[i]) << labels[i] << ": the regions differ";
        EXPECT_EQ(invalid, 0) << labels[i] << ": a piece crosses itself";
    }
}

TEST(GpcClipRefusals, BadPolygonsFailWithAnEmptyResult) {
    ZorvaGpcVertex square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    ZorvaGpcVertexList good[] = {{4, 0, square}};
    // The first contour is good and the second bad, here and in the next array, so the check has
    // to go through the whole list.
    ZorvaGpcVertexList negative[] = {{4, 0, square}, {-1, 0, square}};
    ZorvaGpcVertexList noVertices[] = {{4, 0, square}, {3, 0, nullptr}};
    ZorvaGpcPolygon valid{1, 0, good};
    ZorvaGpcPolygon negativeCount{2, 0, negative};
    ZorvaGpcPolygon nullVertices{2, 0, noVertices};
    ZorvaGpcPolygon nullContours{1, 0, nullptr};
    // Lives on the stack, so the clipper must overwrite the old result without freeing it; passing
    // these pointers to free would be undefined behaviour.
    ZorvaGpcVertex stale{9, 9};
    ZorvaGpcVertexList staleList{1, 0, &stale};
    struct Case {
        const char* name;
        const ZorvaGpcPolygon* subject;
        const ZorvaGpcPolygon* clip;
        bool withResult;
    } cases[] = {
        {"null subject", nullptr, &valid, true},
        {"null clip", &valid, nullptr, true},
        {"null result", &valid, &valid, false},
        {"negative vertex count in the subject", &negativeCount, &valid, true},
        {"negative vertex count in the clip", &valid, &negativeCount, true},
        {"vertex count without vertices", &nullVertices, &valid, true},
        {"contour count without contours", &valid, &nullContours, true},
    };
    for (const Case& c : cases) {
        for (const int32_t op : {ZORVA_GPC_DIFF, ZORVA_GPC_INT, ZORVA_GPC_XOR, ZORVA_GPC_UNION}) {
            // Built anew for each call, so an empty result afterwards can only come from that call
            // and not from an earlier one.
            ZorvaGpcPolygon result{1, 0, &staleList};  // what an earlier result left, already freed
            EXPECT_EQ(gpcClipPoly(nullptr, op, c.subject, c.clip, c.withResult ? &result : nullptr), -1)
                << c.name << ", op " << op;
            if (c.withResult) {
                EXPECT_EQ(result.numContours, 0) << c.name;
                EXPECT_EQ(result.contours, nullptr) << c.name;
            }
        }
    }
}

TEST(GpcClipRefusals, AddVertexRefusesEmptyContoursAndKeepsThePolygon) {
    ZorvaGpcVertex square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    ZorvaGpcVertexList good{4, 0, square};
    // The vertex pointer is valid here and in the next list, so the count alone must cause the
    // refusal.
    ZorvaGpcVertexList zero{0, 0, square};
    ZorvaGpcVertexList negative{-3, 0, square};
    ZorvaGpcVertexList missing{4, 0, nullptr};
    HostPolygon polygon;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gpcAddVertex(nullptr, &polygon.poly, &good), 0);
    // Kept to show that refused calls leave the contour array in place; the count and the points
    // are checked further down.
    const ZorvaGpcVertexList* before = polygon.poly.contours;
    const ZorvaGpcVertexList* bads[] = {&zero, &negative, &missing, nullptr};
    for (const ZorvaGpcVertexList* bad : bads) EXPECT_EQ(gpcAddVertex(nullptr, &polygon.poly, bad), -1);
    EXPECT_EQ(gpcAddVertex(nullptr, nullptr, &good), -1);
    EXPECT_EQ(polygon.poly.contours, before);
    // Copies, not the host's array.
    square[0].x = 99;
    // Each of the three contours must still begin at (0,0) although the source now begins at
    // (99,0).
    const Polygon contours = polygon.Contours();
    ASSERT_EQ(contours.size(), 3u);
    for (const Contour& c : contours) EXPECT_EQ(Show({c}), Show({Square(0, 0, 2)}));
}

}  // namespace

namespace {

// Inputs the crossing rules cannot make sense of must still come back:
// no crash, no endless walk, only pieces of at least three points.
TEST(GpcClipRefusals, AwkwardContoursComeBack) {
    // The comb crosses the edges at y = 0 and y = 4 eight times each: with its seven slanted
    // strokes and with its closing side at x = 0.5.
    const Contour spiky = {{0, 0}, {4, 0}, {1, 1}, {4, 2}, {1, 3}, {4, 4}, {0, 4}};
    // A zigzag closed above itself, so that it stays simple.
    const Contour comb = {{0.5, -1}, {0.7, 5},  {1.5, -1}, {1.7, 5}, {2.5, -1},
                          {2.7, 5},  {3.5, -1}, {3.7, 5},  {3.7, 6}, {0.5, 6}};
    struct Case {
        const char* name;
        Contour a, b;
    } cases[] = {
        {"identical squares", kA, kA},
        {"vertex on an edge", kA, {{1, 0}, {3, -1}, {3, 1}}},
        {"overlapping collinear edges", kA, {{1, 0}, {3, 0}, {3, 2}, {1, 2}}},
        {"many crossings on one edge", spiky, comb},
        {"huge coordinates", {{-1e308, -1e308}, {1e308, -1e308}, {1e308, 1e308}}, kB},
        {"all vertices in one point", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, kB},
    };
    // The huge triangle is finite and so must be accepted, although its width of 2e308 is beyond
    // the range of a double and overflows to infinity when computed.
    for (const Case& c : cases) {
        for (const int32_t op : {ZORVA_GPC_DIFF, ZORVA_GPC_INT, ZORVA_GPC_XOR, ZORVA_GPC_UNION}) {
            for (const bool swapped : {false, true}) {
                Polygon got;
                EXPECT_EQ(Clip(op, {swapped ? c.b : c.a}, {swapped ? c.a : c.b}, got), 0) << c.name;
                // Only the size of the pieces is checked, not their shape, and an empty result
                // passes as well.
                for (const Contour& piece : got) EXPECT_GE(piece.size(), 3u) << c.name << ", op " << op;
            }
        }
    }
}

// Coordinates that are not numbers and contours that cross themselves are
// refused whichever side they are on, with an empty result.
TEST(GpcClipRefusals, NonFiniteAndSelfCrossingContoursAreRefused) {
    const double inf = INFINITY, nan = NAN;
    // The edge from (0,0) to (2,2) and the one from (2,0) to (0,2) cross at (1,1).
    const Contour bowTie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    // The comb of the previous test without its two top vertices, so the closing edge from (3.7,5)
    // to (0.5,-1) cuts through the strokes between.
    const Contour zigzag = {{0.5, -1}, {0.7, 5}, {1.5, -1}, {1.7, 5},
                            {2.5, -1}, {2.7, 5}, {3.5, -1}, {3.7, 5}};
    // Random points in order: a contour that crosses itself everywhere,
    // whose pieces once grew with the square of its size.
    Lcg rng{77};
    Contour scribble;
    // Points fall in the square from -1 to 3 on both axes, which covers kA and kB, the partners it
    // is clipped against.
    for (int i = 0; i < 2000; ++i) scribble.push_back({4 * rng.Next() - 1, 4 * rng.Next() - 1});
    struct Case {
        const char* name;
        Contour bad;
    } cases[] = {
        {"self-crossing bow tie", bowTie},
        {"self-crossing zigzag", zigzag},
        {"2,000 random points", scribble},
        {"not-a-number x", {{0, 0}, {nan, 0}, {2, 2}, {0, 2}}},
        {"not-a-number y", {{0, 0}, {2, 0}, {2, nan}, {0, 2}}},
        {"infinite x", {{0, 0}, {inf, 0}, {2, 2}, {0, 2}}},
        {"minus infinite y", {{0, 0}, {2, 0}, {2, 2}, {0, -inf}}},
    };
    for (const Case& c : cases) {
        for (const int32_t op : {ZORVA_GPC_DIFF, ZORVA_GPC_INT, ZORVA_GPC_XOR, ZORVA_GPC_UNION}) {
            for (const bool badSubject : {true, false}) {
                // On the clip side the bad contour follows a good one that overlaps the subject,
                // so the refusal must also discard whatever the first pair could have produced.
                // The HostPolygon constructor expects gpcAddVertex to take these contours, which
                // places the refusal in gpcClipPoly.
                HostPolygon s(badSubject ? Polygon{c.bad} : Polygon{kB}),
                    k(badSubject ? Polygon{kB} : Polygon{kA, c.bad}), result;
                EXPECT_EQ(gpcClipPoly(nullptr, op, &s.poly, &k.poly, &result.poly), -1)
                    << c.name << ", op " << op << (badSubject ? ", subject" : ", clip");
                EXPECT_EQ(result.poly.numContours, 0) << c.name;
                EXPECT_EQ(result.poly.contours, nullptr) << c.name;
            }
        }
    }
}

}  // namespace
