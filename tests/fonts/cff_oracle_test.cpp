// The CFF parser and the Type 2 interpreter against FreeType and fontTools
// over real OpenType programs with CFF outlines: every glyph's advance and
// outline box.

#include <freetype/ftoutln.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/cff_parser.h"
#include "fonts/freetype_oracle.h"
#include "fonts/tt_font.h"
#include "fonts/type2_charstring.h"
#include "support/oracle.h"

namespace {

using namespace zorva;
using testsupport::FtFace;
using testsupport::RunTool;

// Compares the CFF parser and charstring interpreter with two independent readers of the same font
// file. One list of glyph ids drives a run: it goes to a fontTools script for the advances, then
// each id is interpreted, loaded through FreeType and compared by advance and bounding box. Both
// sides end up in the same Box type, one from the points of the interpreted contours, the other
// from the curves of FreeType's outline. A font file that is absent skips its case.
const char kNimbusSans[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char kCantarell[] = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
const char kNotoCJK[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Advances of the first face's hmtx table as fontTools reads them, by glyph id.
std::map<int, long> FontToolsAdvances(const std::string& path, const std::vector<int>& glyphs) {
    // The ids travel as one argument, which Linux caps at 128 KiB: 2000 ids of up to five digits
    // and a space need at most 12,000 bytes, while the ids of a 65,535-glyph face would not fit.
    std::ostringstream ids;
    for (int g : glyphs) ids << g << ' ';
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1], fontNumber=0, lazy=True)\n"
        "order = f.getGlyphOrder()\n"
        "m = f['hmtx'].metrics\n"
        "for g in sys.argv[2].split():\n"
        "    print(g, m[order[int(g)]][0])\n";
    // Parsing stops at the first token that is not a number, so a Python error leaves the map
    // short or empty; the caller detects that by its size.
    const auto r = RunTool({"/usr/bin/python3", "-c", script, path, ids.str()});
    std::map<int, long> out;
    std::istringstream in(r.output);
    int g = 0;
    long advance = 0;
    while (in >> g >> advance) out[g] = advance;
    return out;
}

struct Box {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // Tells a glyph without points from one whose box is really 0, 0, 0, 0.
    bool empty = true;
};

Box ContourBox(const std::vector<CFFContour>& contours) {
    Box b;
    for (const CFFContour& c : contours)
        for (const CFFPointF& p : c) {
            // The first point sets all four sides. Starting from zeros would pull the origin into
            // the box: points from x 50 to 400 would give xMin 0.
            if (b.empty) b = {p.x, p.y, p.x, p.y, false};
            b.xMin = std::min<double>(b.xMin, p.x);
            b.yMin = std::min<double>(b.yMin, p.y);
            b.xMax = std::max<double>(b.xMax, p.x);
            b.yMax = std::max<double>(b.yMax, p.y);
        }
    return b;
}

// The box of FreeType's unscaled outline, curve extrema included. Computed
// here in floating point: FT_Outline_Get_BBox works on integer positions,
// which for font units loses up to a unit at a curve's extremum.
class CurveBox {
public:
    static bool Of(const FT_Outline& outline, Box& box) {
        CurveBox walk;
        // Zeroed funcs also set shift and delta to 0, so FreeType passes the coordinates on
        // unchanged. The lambdas capture nothing, as C callbacks require; their state comes
        // through the user pointer, and returning 0 keeps the walk going.
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* u) { return static_cast<CurveBox*>(u)->Point(to), 0; };
        funcs.line_to = funcs.move_to;
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
            auto* w = static_cast<CurveBox*>(u);
            // Raises the quadratic to the same curve as a cubic, each control point lying two
            // thirds of the way from an end to c. From 0 over 30 to 60 the controls become 20 and
            // 40.
            w->Cubic({w->x_ + 2.0 / 3 * (c->x - w->x_), w->y_ + 2.0 / 3 * (c->y - w->y_)},
                     {to->x + 2.0 / 3 * (c->x - to->x), to->y + 2.0 / 3 * (c->y - to->y)}, to);
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
            static_cast<CurveBox*>(u)->Cubic({double(c1->x), double(c1->y)}, {double(c2->x), double(c2->y)},
                                             to);
            return 0;
        };
        if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &walk) != 0) return false;
        box = walk.box_;
        return true;
    }

private:
    struct P {
        double x, y;
    };
    void Add(double x, double y) {
        if (box_.empty) box_ = {x, y, x, y, false};
        box_.xMin = std::min(box_.xMin, x);
        box_.yMin = std::min(box_.yMin, y);
        box_.xMax = std::max(box_.xMax, x);
        box_.yMax = std::max(box_.yMax, y);
    }
    void Point(const FT_Vector* to) {
        x_ = static_cast<double>(to->x);
        y_ = static_cast<double>(to->y);
        Add(x_, y_);
    }
    static double At(double a, double b, double c, double d, double t) {
        const double u = 1 - t;
        return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    }
    // Extrema of one coordinate: roots of the derivative inside (0, 1).
    static std::vector<double> Roots(double a, double b, double c, double d) {
        // The derivative divided by 3, as qa t^2 + qb t + qc. For 0, 100, 100, 0 this gives qa 0,
        // qb -200, qc 100, so t = 0.5, where the curve reaches 75 and not its control value 100.
        const double qa = -a + 3 * b - 3 * c + d, qb = 2 * (a - 2 * b + c), qc = b - a;
        std::vector<double> ts;
        // Without a quadratic term the formula below would divide by zero. If the linear term
        // vanishes too, the coordinate has no isolated extremum and no root is returned.
        if (std::fabs(qa) < 1e-12) {
            if (std::fabs(qb) > 1e-12) ts.push_back(-qc / qb);
        } else {
            const double disc = qb * qb - 4 * qa * qc;
            if (disc >= 0) {
                ts.push_back((-qb + std::sqrt(disc)) / (2 * qa));
                ts.push_back((-qb - std::sqrt(disc)) / (2 * qa));
            }
        }
        return ts;
    }
    void Cubic(P c1, P c2, const FT_Vector* to) {
        const P p0{x_, y_}, p3{double(to->x), double(to->y)};
        for (bool horizontal : {true, false}) {
            const auto pick = [&](const P& p) { return horizontal ? p.x : p.y; };
            // Roots outside (0, 1) lie beyond the segment, and the ends are added as points
            // anyway. The whole curve point is added for a root of either coordinate; being on the
            // curve, it cannot make the box too large.
            for (double t : Roots(pick(p0), pick(c1), pick(c2), pick(p3)))
                if (t > 0 && t < 1) Add(At(p0.x, c1.x, c2.x, p3.x, t), At(p0.y, c1.y, c2.y, p3.y, t));
        }
        Point(to);
    }
    double x_ = 0, y_ = 0;
    Box box_;
};

bool FreeTypeBox(const FtFace& face, int glyph, Box& box) {
    // FT_LOAD_NO_SCALE keeps the outline in font units, the units of the interpreted contours. The
    // next load on this face overwrites the glyph slot, so the box is taken right away.
    if (FT_Load_Glyph(face.get(), static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return false;
    return CurveBox::Of(face->glyph->outline, box);
}

struct OracleCase {
    const char* path;
    bool cid;
    int sample;  // 0: every glyph, else that many glyphs chosen with a fixed seed
};

class CffAgainstOracles : public ::testing::TestWithParam<OracleCase> {};

TEST_P(CffAgainstOracles, AdvancesAndOutlineBoxesAgree) {
    const OracleCase& c = GetParam();
    if (!std::filesystem::exists(c.path)) GTEST_SKIP() << "missing " << c.path;
    const std::string file = testsupport::ReadFile(c.path);
    ZorvaTTFont sfnt;
    ASSERT_TRUE(LoadTTFontFromMemory(file, sfnt));
    ASSERT_TRUE(sfnt.isCFF);
    // A view into file, which therefore has to outlive it.
    const std::string_view cff = std::string_view(file).substr(sfnt.cffOffset, sfnt.cffLength);
    CFFReadFont font;
    ASSERT_TRUE(c.cid ? CFFParseCIDFont(cff, font) : CFFParseFont(cff, font));
    EXPECT_EQ(font.charStrings.size(), sfnt.numGlyphs);

    std::vector<int> glyphs;
    const int n = static_cast<int>(font.charStrings.size());
    if (c.sample == 0) {
        for (int g = 0; g < n; ++g) glyphs.push_back(g);
    } else {
        // The fixed seed repeats the same choice with the same standard library; the standard does
        // not fix how the distribution maps the generator's numbers. Ids may repeat.
        std::mt19937 rng(20240611);
        std::uniform_int_distribution<int> pick(0, n - 1);
        while (static_cast<int>(glyphs.size()) < c.sample) glyphs.push_back(pick(rng));
    }
    const std::map<int, long> fontTools = FontToolsAdvances(c.path, glyphs);
    // The map holds one entry per distinct id, hence the set. Once the sizes match,
    // fontTools.at(g) below finds its glyph.
    ASSERT_EQ(fontTools.size(), std::set<int>(glyphs.begin(), glyphs.end()).size())
        << "fontTools did not answer";
    FtFace face(file);
    ASSERT_TRUE(face);

    int drawn = 0;
    for (int g : glyphs) {
        SCOPED_TRACE("glyph " + std::to_string(g));
        std::vector<CFFContour> contours;
        // An hmtx advance is unsigned, so an advance left at -1 cannot pass as equal.
        int32_t advance = -1;
        ASSERT_TRUE(CFFGlyphContours(font, g, contours, advance));
        EXPECT_EQ(advance, fontTools.at(g));
        EXPECT_EQ(advance, face.Advance(static_cast<FT_UInt>(g)));
        Box ft;
        ASSERT_TRUE(FreeTypeBox(face, g, ft));
        const Box ours = ContourBox(contours);
        // Blank glyphs such as a space must be blank on both sides; they have no box to compare.
        ASSERT_EQ(ours.empty, ft.empty);
        if (ours.empty) continue;
        ++drawn;
        // ContourBox looks at points and not at the curves between them, so it may fall slightly
        // short of a true extremum; one font unit is allowed.
        EXPECT_NEAR(ours.xMin, ft.xMin, 1.0);
        EXPECT_NEAR(ours.yMin, ft.yMin, 1.0);
        EXPECT_NEAR(ours.xMax, ft.xMax, 1.0);
        EXPECT_NEAR(ours.yMax, ft.yMax, 1.0);
    }
    // Keeps the test from passing on blanks: of 2000 glyphs at least 1001 must have had their
    // boxes compared.
    EXPECT_GT(drawn, static_cast<int>(glyphs.size()) / 2);
}

INSTANTIATE_TEST_SUITE_P(RealPrograms, CffAgainstOracles,
                         ::testing::Values(OracleCase{kNimbusSans, false, 0},
                                           OracleCase{kCantarell, false, 0},
                                           OracleCase{kNotoCJK, true, 2000}));

}  // namespace
