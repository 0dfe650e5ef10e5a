// Numbers a content stream cannot hold are refused by every drawing and
// graphics export before anything is written or changed, and every other
// failure of these exports tells the host why.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// These are the values the log must report in errCode. kNoOpenPage covers more than pages: the
// rows for a missing document, an unopened template and an unopened pattern expect 19 too.
constexpr int32_t kInvalidValue = 15, kNoOpenPage = 19, kNoOpenPath = 20, kInvalidHandle = 40;
// The tests compare the whole errFlags word with one of these, so an additional bit set in it
// fails the check. Codes 15 and 40 are expected with the argument class, 19 and 20 with the state
// class.
constexpr int32_t kArgumentClass = 0x08000000, kStateClass = 0x04000000;

// NaN compares false with every bound, so a check of the form v < min || v > max lets it through.
// It therefore needs its own place among the refused values.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// NaN and the infinities are no numbers at all; 1e300 and -1e19 print as
// integers qpdf cannot read; 3e9 is beyond 2^31 - 1, the largest integer a
// PDF reader must accept.
const std::vector<double> kNoNumber = {kNaN, kInf, -kInf};
// Kept apart from kNoNumber because a finiteOnly slot is tested with that list but not with this
// one. Where the argument is a float, ToFloat turns 1e300 into infinity, while -1e19 and 3e9 stay
// finite and must be refused for their size.
const std::vector<double> kTooLarge = {1e300, -1e19, 3e9};

// The defaults stand for "nothing was logged": an accepted call is recognised by the empty
// message.
struct Report {
    std::string message;
    int32_t code = 0;
    int32_t flags = 0;
};

// Reads the entry with the highest index: with three messages in the log it asks for index 2. An
// empty log, a negative count or a failed read all give the default Report.
Report LastReport(void* pdf) {
    Report r;
    const int32_t n = pdfGetErrLogMessageCount(pdf);
    ZorvaErrLogRecord record{};
    // The getter signals success with -1, so any other result counts as a failed read. The count
    // is tested first, which keeps n - 1 from becoming a negative index.
    if (n <= 0 || pdfGetErrLogMessage(pdf, n - 1, &record) != -1) return r;
    // Building a std::string from a null pointer is undefined, hence the fallback to an empty
    // text. The string holds its own copy of the characters, so the Report does not depend on the
    // record's pointer.
    r.message = record.message ? record.message : "";
    r.code = record.errCode;
    r.flags = record.errFlags;
    return r;
}

// Everything a refused call must leave as it was, read through the exports.
std::string Snapshot(void* pdf) {
    // The content comes first, so an operator written by a refused call shows up even if no getter
    // reveals it.
    std::string s = testsupport::ContentOf(pdf);
    // std::to_string prints six decimals, so a change smaller than that goes unnoticed. A matrix
    // wrongly scaled by 1e-7 is still caught, because 1.000000 would become 0.000000. The bar
    // keeps neighbours apart: without it 1 and 12 would read the same as 11 and 2.
    for (double v :
         {pdfGetLineWidth(pdf), pdfGetMiterLimit(pdf), pdfGetCharacterSpacing(pdf), pdfGetWordSpacing(pdf),
          pdfGetTextRise(pdf), pdfGetLeading(pdf), pdfGetTextScaling(pdf), pdfGetOpacity(pdf)})
        s += "|" + std::to_string(v);
    // Zeroed first, because the result of pdfGetMatrix is not checked. The call needs an open
    // page, as the "matrix" row of kWhy shows, so Snapshot is meant for documents started with
    // kPage.
    ZorvaMatrix m{};
    pdfGetMatrix(pdf, &m);
    for (double v : {m.a, m.b, m.c, m.d, m.x, m.y}) s += "|" + std::to_string(v);
    // A braced list in a range-for needs one element type, so each result is widened to int64_t.
    // The inner braces make the compiler reject a conversion that could lose bits.
    for (int64_t v : {int64_t{pdfGetLineCapStyle(pdf)}, int64_t{pdfGetLineJoinStyle(pdf)},
                      int64_t{pdfGetTextDrawMode(pdf)}, int64_t{pdfHaveOpenPath(pdf)},
                      int64_t{pdfGetTemplHandle(pdf)}, int64_t{pdfGetFillColor(pdf)}})
        s += "|" + std::to_string(v);
    return s;
}

// Returns the handle from pdfBeginTemplate after closing the canvas again, so the template can be
// placed or edited afterwards. Slots that run this as their before step ignore the result and pass
// the literal handle 1, which relies on this being the first template of a fresh document.
int32_t NewTemplate(void* p) {
    const int32_t t = pdfBeginTemplate(p, 10, 10);
    pdfRectangle(p, 0, 0, 0, 10, 10);
    pdfEndTemplate(p);
    return t;
}

// The struct is uninitialised until pdfInitExtGState fills it, so that call has to come first. The
// SetHalftone slots drop the returned handle and pass 1 instead, counting on a fresh document.
int32_t NewGState(void* p) {
    ZorvaExtGState gs;
    pdfInitExtGState(&gs);
    return pdfCreateExtGState(p, &gs);
}

// A double as the float a host passes: beyond the float range an infinity.
float ToFloat(double v) {
    // Converting a double outside the float range is undefined in C++, so both ends are handled
    // before the cast. 1e300 becomes infinity here; NaN fails both comparisons and reaches the
    // cast, which keeps it NaN.
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Everything but the fill alpha keeps its initial value, so a refusal can only be about that one
// member.
ZorvaExtGState GStateWithAlpha(double alpha) {
    ZorvaExtGState gs;
    pdfInitExtGState(&gs);
    gs.fillAlpha = ToFloat(alpha);
    return gs;
}

// One numeric argument of an export: the values it refuses besides those no
// stream can hold, and a value at the edge of what it accepts.
struct Slot {
    // Becomes the prefix of the expected message, so it must match the name the export writes to
    // the log. It need not be unique: DrawArc and ScaleCoords have two slots each, for different
    // arguments.
    const char* op;
    // Passes the value under test as one argument and holds the others at acceptable constants.
    std::function<int32_t(void*, double)> call;
    // Finite numbers of ordinary size that break the argument's own rule, such as a radius of -1
    // or a scaling of 0.
    std::vector<double> alsoRefused;
    // Tried after all the refused values on the same document, so it also shows that the refusals
    // left the export usable.
    double accepted;
    // What the export returns when it refuses. The shading and standard pattern slots set it to
    // -1; the others keep 0, CreateExtGState included.
    int32_t failure = 0;
    // Leaves out kTooLarge only; NaN and the infinities must still be refused.
    bool finiteOnly = false;  // values beyond the range are ignored, as documented, not refused
    // Runs before the first snapshot, so what it creates belongs to the state that must stay
    // unchanged. Calling an empty std::function throws, so the test checks this member and the
    // next before using them.
    std::function<void(void*)> before = nullptr;
    std::function<void(void*)> after = nullptr;  // closes what the accepted call opened
};

// LineTo and the Bezier exports need a current path. Without this step they would fail with
// kNoOpenPath instead of the kInvalidValue the slot expects.
void OpenPath(void* p) { pdfMoveTo(p, 1, 1); }
// Serves patterns and transparency groups as well as templates, so all of these slots rely on
// pdfEndTemplate closing whichever canvas they opened.
void CloseCanvas(void* p) { pdfEndTemplate(p); }

// Where an argument has a limit, the refused and accepted values sit on either side of it:
// SetMiterLimit refuses 0.5 and accepts 1, DrawCircle refuses a radius of -1 and accepts 0. Where
// it has none, the accepted value is mostly 1e8 or -1e8, large but still below 2^31 - 1. When
// adding a slot, mind that the members are positional: failure and finiteOnly must be spelled out
// before a before or after step can be given.
const Slot kSlots[] = {
    {"MoveTo", [](void* p, double v) { return pdfMoveTo(p, v, 0); }, {}, -1e8},
    {"LineTo", [](void* p, double v) { return pdfLineTo(p, 0, v); }, {}, 1e8, 0, false, OpenPath},
    {"Bezier_1_2_3",
     [](void* p, double v) { return pdfBezier_1_2_3(p, 0, 0, v, 0, 1, 1); },
     {},
     1e8,
     0,
     false,
     OpenPath},
    {"Bezier_1_3",
     [](void* p, double v) { return pdfBezier_1_3(p, 0, 0, 1, v); },
     {},
     1e8,
     0,
     false,
     OpenPath},
    {"Bezier_2_3",
     [](void* p, double v) { return pdfBezier_2_3(p, v, 0, 1, 1); },
     {},
     1e8,
     0,
     false,
     OpenPath},
    // A negative size is a rectangle extending the other way.
    {"Rectangle", [](void* p, double v) { return pdfRectangle(p, 1, 0, 0, v, 10); }, {}, -1e8},
    {"RoundRect", [](void* p, double v) { return pdfRoundRect(p, 1, 0, 0, 100, 50, v); }, {-1}, 0},
    {"RoundRectEx", [](void* p, double v) { return pdfRoundRectEx(p, 1, 0, 0, 100, 50, 5, v); }, {-0.5}, 1e8},
    {"Ellipse", [](void* p, double v) { return pdfEllipse(p, 1, 0, 0, 10, v); }, {}, -10},
    {"DrawCircle", [](void* p, double v) { return pdfDrawCircle(p, 1, 50, 50, v); }, {-1}, 0},
    {"DrawArc", [](void* p, double v) { return pdfDrawArc(p, 50, 50, v, 0, 90); }, {-0.5}, 1e8},
    {"DrawArc", [](void* p, double v) { return pdfDrawArc(p, 50, 50, 10, 0, v); }, {}, -1e8},
    {"DrawArcEx", [](void* p, double v) { return pdfDrawArcEx(p, 50, 50, 20, 20, v, 90); }, {}, 1e8},
    {"DrawPie", [](void* p, double v) { return pdfDrawPie(p, 0, 50, 50, v, 20, 0, 90); }, {}, 1e8},
    {"DrawChord", [](void* p, double v) { return pdfDrawChord(p, 0, 50, 50, 20, 20, 0, v); }, {}, 1e8},
    {"DrawNGon", [](void* p, double v) { return pdfDrawNGon(p, 5, 0, 50, 50, v, 0); }, {-1}, 1e8},
    {"Triangle", [](void* p, double v) { return pdfTriangle(p, 0, 0, 0, 10, 0, 5, v); }, {}, 1e8},
    {"SetLineWidth", [](void* p, double v) { return pdfSetLineWidth(p, v); }, {-1}, 0},
    {"SetMiterLimit", [](void* p, double v) { return pdfSetMiterLimit(p, v); }, {0.5, 0, -1}, 1},
    {"TranslateCoords", [](void* p, double v) { return pdfTranslateCoords(p, 0, v); }, {}, 1e8},
    // A factor of 0, or one that prints as 0, makes the matrix singular.
    {"ScaleCoords", [](void* p, double v) { return pdfScaleCoords(p, v, 1); }, {0, 1e-7}, 1e-6},
    {"ScaleCoords", [](void* p, double v) { return pdfScaleCoords(p, 2, v); }, {0, -0.0}, -1e8},
    {"RotateCoords", [](void* p, double v) { return pdfRotateCoords(p, v, 0, 0); }, {}, 1e8},
    // tan 90 degrees is 1.6e16; skewing both axes by 45 degrees is singular.
    {"SkewCoords", [](void* p, double v) { return pdfSkewCoords(p, v, 0, 0, 0); }, {90}, 30},
    {"SkewCoords", [](void* p, double v) { return pdfSkewCoords(p, 45, v, 0, 0); }, {45}, -45},
    {"SetMatrix",
     [](void* p, double v) {
         // With v = 0 the determinant is 0 * 1 - 0 * 0 = 0, a singular matrix, which is why the
         // slot also refuses 0.
         const ZorvaMatrix m{v, 0, 0, 1, 0, 0};
         return pdfSetMatrix(p, &m);
     },
     {0},
     1e8},
    {"SetCharacterSpacing", [](void* p, double v) { return pdfSetCharacterSpacing(p, v); }, {}, -1e8},
    {"SetWordSpacing", [](void* p, double v) { return pdfSetWordSpacing(p, v); }, {}, 1e8},
    {"SetTextRise", [](void* p, double v) { return pdfSetTextRise(p, v); }, {}, -1e8},
    {"SetTextScaling", [](void* p, double v) { return pdfSetTextScaling(p, v); }, {0}, 1e8},
    {"SetLeading", [](void* p, double v) { return pdfSetLeading(p, v); }, {}, 1e8},
    {"SetOpacity", [](void* p, double v) { return pdfSetOpacity(p, v); }, {}, 0, 0, true},
    {"SetLineDashPattern2",
     [](void* p, double v) {
         // The fixed 3 keeps the pattern from being all zeros, so the 0 in the second place can be
         // accepted on its own merits.
         const float dash[] = {3, ToFloat(v)};
         return pdfSetLineDashPattern2(p, dash, 2, 0);
     },
     {-1},
     0},
    {"SetLineDashPattern2",
     [](void* p, double v) {
         // Here the dash lengths are valid constants and v is the phase, which unlike a length has
         // no negative value in its refused list.
         const float dash[] = {3, 2};
         return pdfSetLineDashPattern2(p, dash, 2, ToFloat(v));
     },
     {},
     1e8},
    {"SetFillColorF",
     [](void* p, double v) {
         // Braces forbid a narrowing conversion from a double variable, so v has to pass through
         // ToFloat. The slot tests the middle component; the stroke colour slot tests the first.
         const float c[] = {0, ToFloat(v), 1};
         return pdfSetFillColorF(p, c, 3);
     },
     {},
     1},
    {"SetStrokeColorF",
     [](void* p, double v) {
         const float c[] = {ToFloat(v), 0, 0};
         return pdfSetStrokeColorF(p, c, 3);
     },
     {},
     0},
    {"BeginTemplate",
     [](void* p, double v) { return pdfBeginTemplate(p, v, 10); },
     {},
     1e8,
     0,
     false,
     nullptr,
     CloseCanvas},
    {"BeginTemplateEx",
     [](void* p, double v) {
         // The box stays fixed and v is the horizontal translation of the matrix, so this slot
         // covers the matrix numbers and not those of the box.
         const double box[] = {0, 0, 10, 10}, matrix[] = {1, 0, 0, 1, v, 0};
         return pdfBeginTemplateEx(p, box, matrix);
     },
     {},
     1e8,
     0,
     false,
     nullptr,
     CloseCanvas},
    {"SetTemplBBox",
     [](void* p, double v) {
         // v is the second box value, below the fixed 10 when it is -1e8, so the accepted box
         // remains properly ordered. The handle 1 is the template made by the before step.
         const double box[] = {0, v, 10, 10};
         return pdfSetTemplBBox(p, 1, 0, box);
     },
     {},
     -1e8,
     0,
     false,
     [](void* p) { NewTemplate(p); }},
    {"PlaceTemplate",
     [](void* p, double v) { return pdfPlaceTemplate(p, 1, v, 0, 10, 10); },
     {},
     1e8,
     0,
     false,
     [](void* p) { NewTemplate(p); }},
    {"PlaceTemplateEx",
     [](void* p, double v) { return pdfPlaceTemplateEx(p, 1, 0, 0, v, 10); },
     {},
     1e8,
     0,
     false,
     [](void* p) { NewTemplate(p); }},
    {"AutoTemplate",
     [](void* p, double v) { return pdfAutoTemplate(p, 1, 0, v, 10, 10); },
     {},
     1e8,
     0,
     false,
     [](void* p) { NewTemplate(p); }},
    {"CreateAxialShading",
     [](void* p, double v) { return pdfCreateAxialShading(p, 0, 0xFFFFFF, 0, 0, v, 0, 1, 1); },
     {},
     1e8,
     -1},
    {"CreateRadialShading",
     [](void* p, double v) { return pdfCreateRadialShading(p, 0, 0xFFFFFF, 0, 0, 0, 0, v, 0, 0, 10); },
     {-1},
     0,
     -1},
    {"BeginPattern",
     [](void* p, double v) { return pdfBeginPattern(p, 1, 0, 10, v); },
     {},
     1e8,
     0,
     false,
     nullptr,
     CloseCanvas},
    {"CreateStdPattern",
     [](void* p, double v) { return pdfCreateStdPattern(p, 0, 0, 0xFFFFFFFF, 1, v); },
     {},
     1e8,
     -1},
    {"CreateExtGState",
     [](void* p, double v) {
         // 3e9 still fits in a float, so the export itself must refuse it as too large; 1e300
         // arrives there as infinity.
         const ZorvaExtGState gs = GStateWithAlpha(v);
         return pdfCreateExtGState(p, &gs);
     },
     {},
     0.5},
    {"SetHalftone",
     [](void* p, double v) { return pdfSetHalftone(p, 1, 2, 60, v); },
     {},
     1e8,
     0,
     false,
     [](void* p) { NewGState(p); }},
    {"SetHalftone",
     [](void* p, double v) { return pdfSetHalftone(p, 1, 2, v, 45); },
     {0, -60},
     1e8,
     0,
     false,
     [](void* p) { NewGState(p); }},
    {"BeginTransparencyGroup",
     [](void* p, double v) { return pdfBeginTransparencyGroup(p, 0, 0, 0, 0, 0, v, 10); },
     {},
     1e8,
     0,
     false,
     nullptr,
     CloseCanvas},
};

// Each slot gets its own document and file. The refused values go first, each compared with the
// same starting snapshot; then the accepted value is drawn, the file is closed and qpdf reads it.
TEST(DrawingValues, NumbersNoStreamCanHoldAreRefusedAndChangeNothing) {
    testsupport::TempDir dir;
    int n = 0;
    for (const Slot& s : kSlots) {
        SCOPED_TRACE(std::string(s.op) + " slot " + std::to_string(n));
        // The number is raised only after it has been used, so the trace above and the file name
        // carry the same one and a failing slot can be matched to its PDF.
        const std::string path = dir.Path("slot" + std::to_string(n++) + ".pdf");
        testsupport::PdfHandle pdf(testsupport::Start::kPage, path);
        if (s.before) s.before(pdf.h);
        // Taken once and not renewed between values. A call that changes something therefore fails
        // its own check and usually those after it, so the first reported value is the one to look
        // at.
        const std::string before = Snapshot(pdf.h);
        const std::string expected = std::string(s.op) + ": Invalid value!";

        std::vector<double> refused = kNoNumber;
        // SetOpacity, the one finiteOnly slot, is thus tried with three values, while a slot such
        // as ScaleCoords with {0, 1e-7} is tried with 3 + 3 + 2 = 8.
        if (!s.finiteOnly) refused.insert(refused.end(), kTooLarge.begin(), kTooLarge.end());
        refused.insert(refused.end(), s.alsoRefused.begin(), s.alsoRefused.end());
        for (double v : refused) {
            SCOPED_TRACE(v);
            // All refusals in a slot produce the same message, so without clearing the log an old
            // entry would hide a call that failed silently.
            pdfClearErrorLog(pdf.h);
            EXPECT_EQ(s.call(pdf.h, v), s.failure);
            // Read before Snapshot runs, so that nothing its getters might log can take the place
            // of this report.
            const Report r = LastReport(pdf.h);
            EXPECT_EQ(r.message, expected);
            EXPECT_EQ(r.code, kInvalidValue);
            EXPECT_EQ(r.flags, kArgumentClass);
            EXPECT_EQ(Snapshot(pdf.h), before);
        }

        // The last refusal is still in the log and would make the check for an empty message fail.
        pdfClearErrorLog(pdf.h);
        const int32_t accepted = s.call(pdf.h, s.accepted);
        EXPECT_NE(accepted, s.failure) << "accepted value " << s.accepted;
        // For slots whose failure is -1 this also rules out 0, so a shading or pattern handle must
        // be neither. For the others it repeats the check above, and a success value of -1 passes
        // both.
        EXPECT_NE(accepted, 0) << "accepted value " << s.accepted;
        EXPECT_EQ(LastReport(pdf.h).message, "");
        // Has to come before pdfEndPage, since the canvas the accepted call opened would otherwise
        // still be open when the page ends.
        if (s.after) s.after(pdf.h);

        // These two are fatal because qpdf needs a finished file. A failure here leaves the whole
        // test, so the remaining slots do not run.
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
        std::string report;
        // Shows that the accepted value gave a file qpdf can read. The report is printed only when
        // the check fails.
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }
}

// A failure that is not about a number: what the host did wrong, and the
// code and class the error mode filters by.
struct WhyCase {
    // Only labels the trace. Names such as "line" and "shading" occur in more than one group, so
    // the expected message tells which row failed.
    const char* what;
    // Decides which failure is reached: pdfLineTo reports a missing page when started with kDoc
    // and a missing path when started with kPage.
    testsupport::Start start;
    // May prepare its own state first, as the colour space and self placement rows do, but must
    // return the result of the call that is expected to fail.
    std::function<int32_t(void*)> call;
    int32_t failure;
    // Compared in full, including the export's name and the punctuation, so a change of wording in
    // the library has to be made here too.
    const char* message;
    int32_t code;
    int32_t flags;
};

// A handle on which no document has been started. The one row using it expects "No open document!"
// with the same code as a missing page.
constexpr auto kNoDoc = testsupport::Start::kHandle;
constexpr auto kDoc = testsupport::Start::kDocument;
constexpr auto kPage = testsupport::Start::kPage;

// Rows that call the same export in different states also pin the order of its checks.
// pdfStrokePath without a page has no path either, yet must name the page.
const WhyCase kWhy[] = {
    // Drawing without a page.
    {"move", kDoc, [](void* p) { return pdfMoveTo(p, 1, 1); }, 0, "MoveTo: No open page!", kNoOpenPage,
     kStateClass},
    {"line", kDoc, [](void* p) { return pdfLineTo(p, 1, 1); }, 0, "LineTo: No open page!", kNoOpenPage,
     kStateClass},
    {"rectangle", kDoc, [](void* p) { return pdfRectangle(p, 0, 0, 0, 1, 1); }, 0, "Rectangle: No open page!",
     kNoOpenPage, kStateClass},
    {"circle", kDoc, [](void* p) { return pdfDrawCircle(p, 0, 0, 0, 1); }, 0, "DrawCircle: No open page!",
     kNoOpenPage, kStateClass},
    {"clip", kDoc, [](void* p) { return pdfClipPath(p, 0, 0); }, 0, "ClipPath: No open page!", kNoOpenPage,
     kStateClass},
    {"begin clip", kDoc, [](void* p) { return pdfBeginClipPath(p); }, 0, "BeginClipPath: No open page!",
     kNoOpenPage, kStateClass},
    {"stroke", kDoc, [](void* p) { return pdfStrokePath(p); }, 0, "StrokePath: No open page!", kNoOpenPage,
     kStateClass},
    {"line width", kDoc, [](void* p) { return pdfSetLineWidth(p, 1); }, 0, "SetLineWidth: No open page!",
     kNoOpenPage, kStateClass},
    {"save", kDoc, [](void* p) { return pdfSaveGraphicState(p); }, 0, "SaveGraphicState: No open page!",
     kNoOpenPage, kStateClass},
    {"restore", kDoc, [](void* p) { return pdfRestoreGraphicState(p); }, 0,
     "RestoreGraphicState: No open page!", kNoOpenPage, kStateClass},
    {"translate", kDoc, [](void* p) { return pdfTranslateCoords(p, 1, 1); }, 0,
     "TranslateCoords: No open page!", kNoOpenPage, kStateClass},
    {"dash text", kDoc, [](void* p) { return pdfSetLineDashPattern(p, "3 2", 0); }, 0,
     "SetLineDashPattern: No open page!", kNoOpenPage, kStateClass},
    {"dash reset", kDoc, [](void* p) { return pdfResetLineDashPattern(p); }, 0,
     "ResetLineDashPattern: No open page!", kNoOpenPage, kStateClass},
    {"fill colour", kDoc, [](void* p) { return pdfSetFillColor(p, 0); }, 0, "SetFillColor: No open page!",
     kNoOpenPage, kStateClass},
    {"colours", kDoc, [](void* p) { return pdfSetColors(p, 0); }, 0, "SetColors: No open page!", kNoOpenPage,
     kStateClass},
    {"text rise", kDoc, [](void* p) { return pdfSetTextRise(p, 1); }, 0, "SetTextRise: No open page!",
     kNoOpenPage, kStateClass},
    {"matrix", kDoc,
     [](void* p) {
         // A valid output pointer, so that the missing page is the only thing wrong. The "null
         // matrix out" row tests the opposite case, with a page but no pointer.
         ZorvaMatrix m{};
         return pdfGetMatrix(p, &m);
     },
     0, "GetMatrix: No open page!", kNoOpenPage, kStateClass},
    {"shading", kDoc,
     [](void* p) { return pdfApplyShading(p, pdfCreateAxialShading(p, 0, 0, 0, 0, 0, 0, 1, 1)); }, 0,
     "ApplyShading: No open page!", kNoOpenPage, kStateClass},
    {"graphics state", kDoc, [](void* p) { return pdfSetExtGState(p, NewGState(p)); }, 0,
     "SetExtGState: No open page!", kNoOpenPage, kStateClass},
    {"place", kDoc, [](void* p) { return pdfPlaceTemplate(p, NewTemplate(p), 0, 0, 0, 0); }, 0,
     "PlaceTemplate: No open page!", kNoOpenPage, kStateClass},
    {"page template", kDoc, [](void* p) { return pdfBeginPageTemplate(p, "T"); }, 0,
     "BeginPageTemplate: No open page!", kNoOpenPage, kStateClass},
    {"spacing without a document", kNoDoc, [](void* p) { return pdfSetCharacterSpacing(p, 1); }, 0,
     "SetCharacterSpacing: No open document!", kNoOpenPage, kStateClass},

    // Continuing a path that is not open.
    {"line", kPage, [](void* p) { return pdfLineTo(p, 1, 1); }, 0, "LineTo: No open path found!", kNoOpenPath,
     kStateClass},
    {"curve", kPage, [](void* p) { return pdfBezier_1_2_3(p, 1, 1, 2, 2, 3, 3); }, 0,
     "Bezier_1_2_3: No open path found!", kNoOpenPath, kStateClass},
    {"close", kPage, [](void* p) { return pdfClosePath(p, 0); }, 0, "ClosePath: No open path found!",
     kNoOpenPath, kStateClass},
    {"stroke", kPage, [](void* p) { return pdfStrokePath(p); }, 0, "StrokePath: No open path found!",
     kNoOpenPath, kStateClass},

    // Codes outside their enumeration and other bad arguments.
    {"cap 3", kPage, [](void* p) { return pdfSetLineCapStyle(p, 3); }, 0, "SetLineCapStyle: Invalid value!",
     kInvalidValue, kArgumentClass},
    {"join -1", kPage, [](void* p) { return pdfSetLineJoinStyle(p, -1); }, 0,
     "SetLineJoinStyle: Invalid value!", kInvalidValue, kArgumentClass},
    {"render mode 8", kPage, [](void* p) { return pdfSetTextDrawMode(p, 8); }, 0,
     "SetTextDrawMode: Invalid value!", kInvalidValue, kArgumentClass},
    {"two sides", kPage, [](void* p) { return pdfDrawNGon(p, 2, 0, 0, 0, 10, 0); }, 0,
     "DrawNGon: Invalid value!", kInvalidValue, kArgumentClass},
    {"hatch style 6", kPage, [](void* p) { return pdfCreateStdPattern(p, 6, 0, 0, 1, 8); }, -1,
     "CreateStdPattern: Invalid value!", kInvalidValue, kArgumentClass},
    {"null matrix", kPage, [](void* p) { return pdfSetMatrix(p, nullptr); }, 0, "SetMatrix: Invalid value!",
     kInvalidValue, kArgumentClass},
    {"null matrix out", kPage, [](void* p) { return pdfGetMatrix(p, nullptr); }, 0,
     "GetMatrix: Invalid value!", kInvalidValue, kArgumentClass},
    {"null box", kPage, [](void* p) { return pdfBeginTemplateEx(p, nullptr, nullptr); }, 0,
     "BeginTemplateEx: Invalid value!", kInvalidValue, kArgumentClass},
    {"null components", kPage, [](void* p) { return pdfSetFillColorF(p, nullptr, 3); }, 0,
     "SetFillColorF: Invalid value!", kInvalidValue, kArgumentClass},
    {"null samples", kPage, [](void* p) { return pdfSetTransferFunction(p, NewGState(p), nullptr, 4); }, 0,
     "SetTransferFunction: Invalid value!", kInvalidValue, kArgumentClass},
    {"template index", kPage, [](void* p) { return pdfEditTemplate(p, 5); }, 0,
     "EditTemplate: Invalid value!", kInvalidValue, kArgumentClass},
    {"three bytes for CMYK", kPage,
     [](void* p) {
         const uint8_t rgb[] = {1, 2, 3};
         // Must come before the colour call, because the byte count is judged against the current
         // colour space: CMYK has four components and the row passes three.
         pdfSetColorSpace(p, 1);
         return pdfSetFillColorEx(p, rgb, 3);
     },
     0, "SetFillColorEx: The number of color components does not match the color space!", kInvalidValue,
     kArgumentClass},
    {"colour space 7", kPage, [](void* p) { return pdfSetColorSpace(p, 7); }, 0,
     "SetColorSpace: Invalid color space handle!", kInvalidValue, kArgumentClass},
    {"self placement", kPage,
     [](void* p) {
         // Deliberately not ended, unlike in NewTemplate: the template is still the open canvas
         // when it is placed, which is what makes the placement recursive.
         const int32_t t = pdfBeginTemplate(p, 10, 10);
         return pdfPlaceTemplate(p, t, 0, 0, 0, 0);
     },
     0, "PlaceTemplate: A template cannot be placed inside itself!", kInvalidValue, kArgumentClass},

    // Handles of the document's tables that name nothing.
    {"shading", kPage, [](void* p) { return pdfApplyShading(p, 9); }, 0, "ApplyShading: Invalid handle!",
     kInvalidHandle, kArgumentClass},
    {"pattern", kPage, [](void* p) { return pdfApplyPattern(p, 9, 0, 0); }, 0,
     "ApplyPattern: Invalid handle!", kInvalidHandle, kArgumentClass},
    {"graphics state", kPage, [](void* p) { return pdfSetExtGState(p, 9); }, 0,
     "SetExtGState: Invalid handle!", kInvalidHandle, kArgumentClass},
    {"halftone", kPage, [](void* p) { return pdfSetHalftone(p, 9, 1, 60, 45); }, 0,
     "SetHalftone: Invalid handle!", kInvalidHandle, kArgumentClass},
    {"soft mask", kPage, [](void* p) { return pdfCreateSoftMask(p, 9, 1, 0); }, 0,
     "CreateSoftMask: Invalid handle!", kInvalidHandle, kArgumentClass},
    {"delete", kPage, [](void* p) { return pdfDeleteTemplate(p, 9); }, 0, "DeleteTemplate: Invalid handle!",
     kInvalidHandle, kArgumentClass},
    {"edit", kPage, [](void* p) { return pdfEditTemplate2(p, 9); }, 0, "EditTemplate2: Invalid handle!",
     kInvalidHandle, kArgumentClass},
    {"place", kPage, [](void* p) { return pdfPlaceTemplate(p, 9, 0, 0, 0, 0); }, 0,
     "PlaceTemplate: Invalid handle!", kInvalidHandle, kArgumentClass},
    {"width", kPage, [](void* p) { return static_cast<int32_t>(pdfGetTemplWidth(p, 9)); }, 0,
     "GetTemplWidth: Invalid handle!", kInvalidHandle, kArgumentClass},

    // Closing a canvas when none is open.
    {"end template", kPage, [](void* p) { return pdfEndTemplate(p); }, 0, "EndTemplate: No open template!",
     kNoOpenPage, kStateClass},
    {"end pattern", kPage, [](void* p) { return pdfEndPattern(p); }, 0, "EndPattern: No open pattern!",
     kNoOpenPage, kStateClass},
};

// Runs each row on a document of its own, so state left by one, such as an open template or a
// changed colour space, cannot affect the next.
TEST(DrawingValues, EveryFailureSaysWhy) {
    for (const WhyCase& c : kWhy) {
        SCOPED_TRACE(c.what);
        testsupport::PdfHandle pdf(c.start);
        EXPECT_EQ(c.call(pdf.h), c.failure);
        // The log is not cleared after the row's preparation, so the report of the failing call
        // has to be the last entry.
        const Report r = LastReport(pdf.h);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.flags, c.flags);
    }
}

}  // namespace
