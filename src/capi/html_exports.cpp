// HTML rich text: drawing, measuring and the four HTML font slots.

#include <string>

#include "capi/export_frame.h"
#include "capi/text_checks.h"
#include "text/text_output.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// A drawing export: the number of lines, -1 for a bad handle, 0 when
// something throws or a number is refused. A size, width or height of 0
// or less keeps its meaning (12 points, no wrapping, no limit).
template <class C>
int32_t DrawHtml(void* pdf, std::string_view op, int32_t align, const C* text, double x, double y,
                 double width, double height, double fontSize, const Matrix6* matrix) {
    return WithDoc(pdf, 0, OnBadHandle{-1}, [&](TRuzuvAduDoc& doc) {
        // The numbers are checked before RenderHtml runs, so a refused one means nothing is drawn.
        if (!CheckTextNumbers(doc, op, x, y, width, height, fontSize)) return 0;
        // Null for the exports that draw at a position; with a matrix its six entries have to pass
        // the same check as the other numbers.
        if (matrix) {
            const Matrix6& m = *matrix;
            if (!CheckTextNumbers(doc, op, m[0], m[1], m[2], m[3], m[4], m[5])) return 0;
        }
        // The count is the result; the return value of RenderHtml is not used here, unlike in
        // MeasureHtml.
        int32_t lines = 0;
        // Needed because drawing and measuring share RenderHtml, and dropped here; the false in
        // the call selects drawing, where MeasureHtml passes true.
        double widest = 0, total = 0;
        doc.Part<TextOutput>().RenderHtml(WideText(text), x, y, width, fontSize, align, false, height, lines,
                                          widest, total, matrix);
        return lines;
    });
}

// Collects what one measuring pass yields; each export hands MeasureHtml a function that takes one
// of the three values from it.
struct HtmlMeasure {
    int32_t lines = 0;
    double widest = 0;
    double height = 0;
};

// R is the type the export returns and C the host's character type. R has to be named by the
// caller, as in MeasureHtml<double>, because no argument gives it, while C and Pick are deduced.
template <class R, class C, class Pick>
R MeasureHtml(void* pdf, std::string_view op, const C* text, double width, double fontSize, Pick&& pick) {
    // R{} is 0 for both result types in use, and it also answers a refused number or a failed
    // pass. A result of 0 thus does not by itself say that the text is empty.
    return WithDoc(pdf, R{}, [&](TRuzuvAduDoc& doc) {
        if (!CheckTextNumbers(doc, op, width, fontSize)) return R{};
        HtmlMeasure m;
        // Position, alignment and height are 0 and the matrix is null; by the rule given for
        // DrawHtml, a height of 0 means no limit, so the measure is not cut off at a box. The true
        // makes this a measuring pass.
        if (!doc.Part<TextOutput>().RenderHtml(WideText(text), 0, 0, width, fontSize, 0, true, 0, m.lines,
                                               m.widest, m.height, nullptr))
            return R{};
        return static_cast<R>(pick(m));
    });
}

// Wide and 8-bit names both go through NarrowText, so one template serves the two forms. Success
// is 1 here, not the -1 of the header and footer exports.
template <class C>
int32_t SetSlot(void* pdf, int32_t slot, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().SetHtmlFont(slot, NarrowText(name));
        return 1;
    });
}

}  // namespace

// Measuring.

ZORVA_API double pdfGetHTMLTextWidthW(void* pdf, const uint16_t* text, double fontSize) {
    // A width of 0 turns wrapping off, so the result is the widest line as the text itself breaks
    // it, not the width it would take inside a column.
    return MeasureHtml<double>(pdf, "GetHTMLTextWidth", text, 0, fontSize,
                               [](const HtmlMeasure& m) { return m.widest; });
}

// Uses the same operation name as the W form, so the name does not show which of the two was
// called.
ZORVA_API double pdfGetHTMLTextWidthA(void* pdf, const char* text, double fontSize) {
    return MeasureHtml<double>(pdf, "GetHTMLTextWidth", text, 0, fontSize,
                               [](const HtmlMeasure& m) { return m.widest; });
}

// The name without a suffix is the 8-bit form, here and in the groups below.
ZORVA_API double pdfGetHTMLTextWidth(void* pdf, const char* text, double fontSize) {
    return pdfGetHTMLTextWidthA(pdf, text, fontSize);
}

// The height depends on where lines wrap, so the caller's width goes in; 0 or less measures the
// text unwrapped.
ZORVA_API double pdfGetHTMLTextHeightW(void* pdf, const uint16_t* text, double width, double fontSize) {
    return MeasureHtml<double>(pdf, "GetHTMLTextHeight", text, width, fontSize,
                               [](const HtmlMeasure& m) { return m.height; });
}

ZORVA_API double pdfGetHTMLTextHeightA(void* pdf, const char* text, double width, double fontSize) {
    return MeasureHtml<double>(pdf, "GetHTMLTextHeight", text, width, fontSize,
                               [](const HtmlMeasure& m) { return m.height; });
}

ZORVA_API double pdfGetHTMLTextHeight(void* pdf, const char* text, double width, double fontSize) {
    return pdfGetHTMLTextHeightA(pdf, text, width, fontSize);
}

// With int32_t as R a failure comes back as integer 0; the drawing exports return -1 for a bad
// handle, so the two groups need different tests.
ZORVA_API int32_t pdfGetHTMLTextLineCountW(void* pdf, const uint16_t* text, double width, double fontSize) {
    return MeasureHtml<int32_t>(pdf, "GetHTMLTextLineCount", text, width, fontSize,
                                [](const HtmlMeasure& m) { return m.lines; });
}

ZORVA_API int32_t pdfGetHTMLTextLineCountA(void* pdf, const char* text, double width, double fontSize) {
    return MeasureHtml<int32_t>(pdf, "GetHTMLTextLineCount", text, width, fontSize,
                                [](const HtmlMeasure& m) { return m.lines; });
}

ZORVA_API int32_t pdfGetHTMLTextLineCount(void* pdf, const char* text, double width, double fontSize) {
    return pdfGetHTMLTextLineCountA(pdf, text, width, fontSize);
}

// Drawing at a position.

ZORVA_API int32_t pdfDrawHTMLTextA(void* pdf, int32_t align, const char* text, double x, double y,
                                   double width, double fontSize) {
    // The 0 between width and fontSize is the height, meaning no limit. These arguments are all
    // doubles, so a swap would still compile.
    return DrawHtml(pdf, "DrawHTMLText", align, text, x, y, width, 0, fontSize, nullptr);
}

ZORVA_API int32_t pdfDrawHTMLTextW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                   double width, double fontSize) {
    return DrawHtml(pdf, "DrawHTMLText", align, text, x, y, width, 0, fontSize, nullptr);
}

ZORVA_API int32_t pdfDrawHTMLText(void* pdf, int32_t align, const char* text, double x, double y,
                                  double width, double fontSize) {
    return pdfDrawHTMLTextA(pdf, align, text, x, y, width, fontSize);
}

// Differs from pdfDrawHTMLTextA in the height limit and the operation name; both run through
// DrawHtml.
ZORVA_API int32_t pdfDrawHTMLBoxA(void* pdf, int32_t align, const char* text, double x, double y,
                                  double width, double height, double fontSize) {
    return DrawHtml(pdf, "DrawHTMLBox", align, text, x, y, width, height, fontSize, nullptr);
}

ZORVA_API int32_t pdfDrawHTMLBoxW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                  double width, double height, double fontSize) {
    return DrawHtml(pdf, "DrawHTMLBox", align, text, x, y, width, height, fontSize, nullptr);
}

ZORVA_API int32_t pdfDrawHTMLBox(void* pdf, int32_t align, const char* text, double x, double y, double width,
                                 double height, double fontSize) {
    return pdfDrawHTMLBoxA(pdf, align, text, x, y, width, height, fontSize);
}

// A second name for pdfDrawHTMLBoxA: the number checks run under DrawHTMLBox, not under the name
// the host called.
ZORVA_API int32_t pdfDrawHTMLTextBoxA(void* pdf, int32_t align, const char* text, double x, double y,
                                      double width, double height, double fontSize) {
    return pdfDrawHTMLBoxA(pdf, align, text, x, y, width, height, fontSize);
}

ZORVA_API int32_t pdfDrawHTMLTextBoxW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                      double width, double height, double fontSize) {
    return pdfDrawHTMLBoxW(pdf, align, text, x, y, width, height, fontSize);
}

// Goes through pdfDrawHTMLTextBoxA and pdfDrawHTMLBoxA to DrawHtml, so a change in either of those
// reaches this one too.
ZORVA_API int32_t pdfDrawHTMLTextBox(void* pdf, int32_t align, const char* text, double x, double y,
                                     double width, double height, double fontSize) {
    return pdfDrawHTMLTextBoxA(pdf, align, text, x, y, width, height, fontSize);
}

// Drawing under a matrix.

ZORVA_API int32_t pdfDrawHTMLBoxMatrixA(void* pdf, int32_t align, const char* text, double a, double b,
                                        double c, double d, double e, double f, double width, double height,
                                        double fontSize) {
    // The entries keep the order of the parameters. m is local and passed by address, so it has to
    // outlive the DrawHtml call, which it does because the line count is returned only when
    // drawing is over.
    const Matrix6 m{a, b, c, d, e, f};
    // x and y are 0, so the matrix alone places the box.
    return DrawHtml(pdf, "DrawHTMLBoxMatrix", align, text, 0, 0, width, height, fontSize, &m);
}

ZORVA_API int32_t pdfDrawHTMLBoxMatrixW(void* pdf, int32_t align, const uint16_t* text, double a, double b,
                                        double c, double d, double e, double f, double width, double height,
                                        double fontSize) {
    const Matrix6 m{a, b, c, d, e, f};
    return DrawHtml(pdf, "DrawHTMLBoxMatrix", align, text, 0, 0, width, height, fontSize, &m);
}

ZORVA_API int32_t pdfDrawHTMLBoxMatrix(void* pdf, int32_t align, const char* text, double a, double b,
                                       double c, double d, double e, double f, double width, double height,
                                       double fontSize) {
    return pdfDrawHTMLBoxMatrixA(pdf, align, text, a, b, c, d, e, f, width, height, fontSize);
}

ZORVA_API int32_t pdfDrawHTMLTextBoxMatrixA(void* pdf, int32_t align, const char* text, double a, double b,
                                            double c, double d, double e, double f, double width,
                                            double height, double fontSize) {
    return pdfDrawHTMLBoxMatrixA(pdf, align, text, a, b, c, d, e, f, width, height, fontSize);
}

ZORVA_API int32_t pdfDrawHTMLTextBoxMatrixW(void* pdf, int32_t align, const uint16_t* text, double a,
                                            double b, double c, double d, double e, double f, double width,
                                            double height, double fontSize) {
    return pdfDrawHTMLBoxMatrixW(pdf, align, text, a, b, c, d, e, f, width, height, fontSize);
}

ZORVA_API int32_t pdfDrawHTMLTextBoxMatrix(void* pdf, int32_t align, const char* text, double a, double b,
                                           double c, double d, double e, double f, double width,
                                           double height, double fontSize) {
    return pdfDrawHTMLTextBoxMatrixA(pdf, align, text, a, b, c, d, e, f, width, height, fontSize);
}

// No height limit: the 0 stands where the Box form takes its height, between width and fontSize.
// The operation name is DrawHTMLBoxMatrix here too.
ZORVA_API int32_t pdfDrawHTMLMatrixA(void* pdf, int32_t align, const char* text, double a, double b, double c,
                                     double d, double e, double f, double width, double fontSize) {
    return pdfDrawHTMLBoxMatrixA(pdf, align, text, a, b, c, d, e, f, width, 0, fontSize);
}

ZORVA_API int32_t pdfDrawHTMLMatrixW(void* pdf, int32_t align, const uint16_t* text, double a, double b,
                                     double c, double d, double e, double f, double width, double fontSize) {
    return pdfDrawHTMLBoxMatrixW(pdf, align, text, a, b, c, d, e, f, width, 0, fontSize);
}

ZORVA_API int32_t pdfDrawHTMLMatrix(void* pdf, int32_t align, const char* text, double a, double b, double c,
                                    double d, double e, double f, double width, double fontSize) {
    return pdfDrawHTMLMatrixA(pdf, align, text, a, b, c, d, e, f, width, fontSize);
}

ZORVA_API int32_t pdfDrawHTMLTextMatrixA(void* pdf, int32_t align, const char* text, double a, double b,
                                         double c, double d, double e, double f, double width,
                                         double fontSize) {
    return pdfDrawHTMLMatrixA(pdf, align, text, a, b, c, d, e, f, width, fontSize);
}

ZORVA_API int32_t pdfDrawHTMLTextMatrixW(void* pdf, int32_t align, const uint16_t* text, double a, double b,
                                         double c, double d, double e, double f, double width,
                                         double fontSize) {
    return pdfDrawHTMLMatrixW(pdf, align, text, a, b, c, d, e, f, width, fontSize);
}

// Passes through pdfDrawHTMLTextMatrixA, pdfDrawHTMLMatrixA and pdfDrawHTMLBoxMatrixA before
// DrawHtml; the values stay unchanged on the way, and pdfDrawHTMLMatrixA adds the height of 0.
ZORVA_API int32_t pdfDrawHTMLTextMatrix(void* pdf, int32_t align, const char* text, double a, double b,
                                        double c, double d, double e, double f, double width,
                                        double fontSize) {
    return pdfDrawHTMLTextMatrixA(pdf, align, text, a, b, c, d, e, f, width, fontSize);
}

// Font slots.

ZORVA_API int32_t pdfSetHTMLNormalFontA(void* pdf, const char* name) { return SetSlot(pdf, 0, name); }
// The slot numbers are fixed by these exports, 0 for normal up to 3 for bold italic, so a host
// cannot pass SetSlot one out of range.
ZORVA_API int32_t pdfSetHTMLNormalFontW(void* pdf, const uint16_t* name) { return SetSlot(pdf, 0, name); }
ZORVA_API int32_t pdfSetHTMLNormalFont(void* pdf, const char* name) {
    return pdfSetHTMLNormalFontA(pdf, name);
}
ZORVA_API int32_t pdfSetHTMLBoldFontA(void* pdf, const char* name) { return SetSlot(pdf, 1, name); }
ZORVA_API int32_t pdfSetHTMLBoldFontW(void* pdf, const uint16_t* name) { return SetSlot(pdf, 1, name); }
ZORVA_API int32_t pdfSetHTMLBoldFont(void* pdf, const char* name) { return pdfSetHTMLBoldFontA(pdf, name); }
ZORVA_API int32_t pdfSetHTMLItalicFontA(void* pdf, const char* name) { return SetSlot(pdf, 2, name); }
ZORVA_API int32_t pdfSetHTMLItalicFontW(void* pdf, const uint16_t* name) { return SetSlot(pdf, 2, name); }
ZORVA_API int32_t pdfSetHTMLItalicFont(void* pdf, const char* name) {
    return pdfSetHTMLItalicFontA(pdf, name);
}
// Bold counts 1 and italic 2 in the slot number, which makes bold italic 1 + 2 = 3.
ZORVA_API int32_t pdfSetHTMLBoldItalicFontA(void* pdf, const char* name) { return SetSlot(pdf, 3, name); }
ZORVA_API int32_t pdfSetHTMLBoldItalicFontW(void* pdf, const uint16_t* name) { return SetSlot(pdf, 3, name); }
ZORVA_API int32_t pdfSetHTMLBoldItalicFont(void* pdf, const char* name) {
    return pdfSetHTMLBoldItalicFontA(pdf, name);
}
