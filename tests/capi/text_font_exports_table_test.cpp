// The stored font switches, the form-field font exports, the right-to-left
// test and the PostScript XObject placement, each against its table row:
// the success value, the documented failure values with the reason the
// error channel gets, and the failure value (with nothing to report to) for
// a handle that names no document.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

constexpr int32_t kArgument = 0x08000000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

struct Row {
    const char* what;
    std::function<void(void*)> setup;  // may be empty; must not report anything
    std::function<int64_t(void*)> call;
    int64_t result;
    std::string message;  // empty: the call reports nothing
    int32_t code = 0;
    int32_t flags = 0;
};

void Check(const Row& row) {
    SCOPED_TRACE(row.what);
    PdfHandle pdf(Start::kPage);
    if (row.setup) row.setup(pdf.h);
    pdfClearErrorLog(pdf.h);
    EXPECT_EQ(row.call(pdf.h), row.result);
    if (row.message.empty()) {
        EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);
        return;
    }
    testsupport::ExpectOnlyReport(pdf.h, row.message, row.code, row.flags);
}

TEST(TextFontExportsTable, AnswerAsTheirRows) {
    const Row rows[] = {
        // Stored switches: setters -1, getters -1 when on and 0 when off.
        {"standard fonts on by default", {}, [](void* p) { return pdfGetUseStdFonts(p); }, -1, ""},
        {"standard fonts switched off", {}, [](void* p) { return pdfSetUseStdFonts(p, 0); }, -1, ""},
        {"standard fonts read back off", [](void* p) { pdfSetUseStdFonts(p, 0); },
         [](void* p) { return pdfGetUseStdFonts(p); }, 0, ""},
        {"any non-zero flag is on", [](void* p) {
             pdfSetUseStdFonts(p, 0);
             pdfSetUseStdFonts(p, 7);
         },
         [](void* p) { return pdfGetUseStdFonts(p); }, -1, ""},
        {"host fonts on by default", {}, [](void* p) { return pdfGetUseSystemFonts(p); }, -1, ""},
        {"host fonts switched off", {}, [](void* p) { return pdfSetUseSystemFonts(p, 0); }, -1, ""},
        {"host fonts read back off", [](void* p) { pdfSetUseSystemFonts(p, 0); },
         [](void* p) { return pdfGetUseSystemFonts(p); }, 0, ""},
        {"host fonts back on", [](void* p) {
             pdfSetUseSystemFonts(p, 0);
             pdfSetUseSystemFonts(p, -1);
         },
         [](void* p) { return pdfGetUseSystemFonts(p); }, -1, ""},
        {"the two switches are apart", [](void* p) { pdfSetUseStdFonts(p, 0); },
         [](void* p) { return pdfGetUseSystemFonts(p); }, -1, ""},
        {"font origin 0 by default", {}, [](void* p) { return pdfGetFontOrigin(p); }, 0, ""},
        {"font origin stored", {}, [](void* p) { return pdfSetFontOrigin(p, 3); }, -1, ""},
        {"font origin read back as given", [](void* p) { pdfSetFontOrigin(p, -12); },
         [](void* p) { return pdfGetFontOrigin(p); }, -12, ""},
        {"clearing host fonts is a stored request", {}, [](void* p) { return pdfClearHostFonts(p); }, -1, ""},
        {"the request changes no switch", [](void* p) { pdfClearHostFonts(p); },
         [](void* p) { return pdfGetUseSystemFonts(p); }, -1, ""},

        // Form-field fonts: no field exists, so every field handle fails.
        {"field font of no field", {}, [](void* p) { return pdfSetFieldFontA(p, 1, "Helvetica", 10); }, 0,
         "SetFieldFont: Invalid handle!", 40, kArgument},
        {"field font of no field (UTF-16)", {},
         [](void* p) { return pdfSetFieldFontW(p, 0, U16(u"Helvetica"), 10); }, 0, "SetFieldFont: Invalid handle!",
         40, kArgument},
        {"field font size of no field", {}, [](void* p) { return pdfSetFieldFontEx(p, 1, 10); }, 0,
         "SetFieldFontEx: Invalid handle!", 40, kArgument},
        {"field font size of no field (Size)", {}, [](void* p) { return pdfSetFieldFontSize(p, -1, 10); }, 0,
         "SetFieldFontSize: Invalid handle!", 40, kArgument},
        {"field font with a size no file holds", {},
         [](void* p) { return pdfSetFieldFontA(p, 1, "Helvetica", kNaN); }, 0, "SetFieldFont: Invalid value!", 15,
         kArgument},
        {"field font size beyond the bound", {}, [](void* p) { return pdfSetFieldFontSize(p, 1, 2e8); }, 0,
         "SetFieldFontSize: Invalid value!", 15, kArgument},

        // PostScript XObjects: only numbers handed out name one, and this
        // document was given none.
        {"PostScript XObject 1 of none", {}, [](void* p) { return pdfDrawPostScriptXObject(p, 1); }, 0,
         "DrawPostScriptXObject: Invalid handle!", 40, kArgument},
        {"PostScript XObject 0", {}, [](void* p) { return pdfDrawPostScriptXObject(p, 0); }, 0,
         "DrawPostScriptXObject: Invalid handle!", 40, kArgument},
        {"PostScript XObject -1", {}, [](void* p) { return pdfDrawPostScriptXObject(p, -1); }, 0,
         "DrawPostScriptXObject: Invalid handle!", 40, kArgument},

        // The right-to-left test answers without a report either way.
        {"null text is not right-to-left", {}, [](void* p) { return pdfIsBidiText(p, nullptr); }, -1, ""},
        {"Hebrew text", {}, [](void* p) { return pdfIsBidiText(p, U16(u"\u05E9\u05DC\u05D5\u05DD")); }, 1, ""},
    };
    for (const Row& row : rows) Check(row);
}

// Each character's Unicode bidirectional class decides: R and AL are
// right-to-left; L, EN and WS are not. The blocks cover Hebrew, Arabic,
// Syriac, Thaana, NKo, Samaritan, Mandaic, Arabic Extended-A and the
// Hebrew and Arabic presentation forms.
TEST(TextFontExportsTable, RightToLeftTextFollowsBidiClasses) {
    struct Case {
        const char* what;
        std::u16string text;
        int32_t expected;
    };
    const Case cases[] = {
        {"empty", u"", -1},
        {"Latin (L)", u"Hello, world", -1},
        {"digits and blanks (EN, WS)", u"12 34", -1},
        {"Greek (L)", u"\u03B1\u03B2\u03B3", -1},
        {"Devanagari, just above the Arabic blocks (L)", u"\u0905\u0906", -1},
        {"Hebrew (R)", u"\u05E9\u05DC\u05D5\u05DD", 1},
        {"Arabic (AL)", u"\u0633\u0644\u0627\u0645", 1},
        {"Latin then Hebrew", u"abc \u05D0", 1},
        {"Arabic then Latin and digits", u"\u0644\u0627 abc 123", 1},
        {"Syriac (AL)", u"\u0710", 1},
        {"Thaana (AL)", u"\u0780", 1},
        {"NKo (R)", u"\u07C0", 1},
        {"Samaritan (R)", u"\u0800", 1},
        {"Mandaic (R)", u"\u0840", 1},
        {"Arabic Extended-A (AL)", u"\u08A0", 1},
        {"Hebrew presentation form (R)", u"x\uFB1D", 1},
        {"Arabic presentation form A (AL)", u"\uFB50", 1},
        {"Arabic presentation form B (AL)", u"\uFEFC", 1},
    };
    PdfHandle pdf(Start::kDocument);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pdfIsBidiText(pdf.h, U16(c.text.c_str())), c.expected);
    }
}

// A handle that names no document gives the failure value of each row, and
// there is no document to tell.
TEST(TextFontExportsTable, BadHandlesGiveTheFailureValue) {
    struct Call {
        const char* what;
        std::function<int64_t(void*)> call;
    };
    const Call calls[] = {
        {"SetUseStdFonts", [](void* p) { return pdfSetUseStdFonts(p, 1); }},
        {"GetUseStdFonts", [](void* p) { return pdfGetUseStdFonts(p); }},
        {"SetUseSystemFonts", [](void* p) { return pdfSetUseSystemFonts(p, 1); }},
        {"GetUseSystemFonts", [](void* p) { return pdfGetUseSystemFonts(p); }},
        {"SetFontOrigin", [](void* p) { return pdfSetFontOrigin(p, 1); }},
        {"GetFontOrigin", [](void* p) { return pdfGetFontOrigin(p); }},
        {"ClearHostFonts", [](void* p) { return pdfClearHostFonts(p); }},
        {"SetFieldFontA", [](void* p) { return pdfSetFieldFontA(p, 1, "Helvetica", 10); }},
        {"SetFieldFontW", [](void* p) { return pdfSetFieldFontW(p, 1, U16(u"Helvetica"), 10); }},
        {"SetFieldFontEx", [](void* p) { return pdfSetFieldFontEx(p, 1, 10); }},
        {"SetFieldFontSize", [](void* p) { return pdfSetFieldFontSize(p, 1, 10); }},
        {"DrawPostScriptXObject", [](void* p) { return pdfDrawPostScriptXObject(p, 1); }},
        {"IsBidiText", [](void* p) { return pdfIsBidiText(p, U16(u"\u05D0")); }},
    };
    int notADocument = 0;
    void* stale = pdfNewPDF();
    ASSERT_NE(stale, nullptr);
    pdfDeletePDF(stale);
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(&notADocument), stale}) {
        for (const Call& c : calls) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(c.call(handle), 0);
        }
    }
}

// A refused placement leaves the page as it was: the file stays clean and
// renders what was drawn, with no XObject painted that the file lacks.
TEST(TextFontExportsTable, RefusedPostScriptXObjectLeavesAPageThatRenders) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("postscript.pdf");
    {
        PdfHandle pdf(Start::kDocument, path);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        ASSERT_NE(pdfSetFillColor(pdf.h, 0x0000FF), 0);  // red
        ASSERT_EQ(pdfRectangle(pdf.h, ZORVA_FILL, 0, 0, 595, 842), -1);
        const std::string before = pdf.Content();
        EXPECT_EQ(pdfDrawPostScriptXObject(pdf.h, 1), 0);
        EXPECT_EQ(pdf.Content(), before);
        EXPECT_EQ(before.find("Do"), std::string::npos) << before;
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> pixels;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 18, width, height, pixels));
    ASSERT_FALSE(pixels.empty());
    const testsupport::Rgb middle = pixels[pixels.size() / 2];
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.g, 60);
    EXPECT_LT(middle.b, 60);
}

}  // namespace
