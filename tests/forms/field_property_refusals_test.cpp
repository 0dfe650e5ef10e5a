// Field property exports given what they cannot use: handles that name no
// field, null pointers, kinds outside their list and numbers no file can
// hold. Each answers its failure value and tells the error channel why;
// a handle that names no document answers without a report.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

// Feeds unusable arguments to the field property exports and checks both the returned value and
// the error report. The main test is a table: each row wraps one call, which runs against a new
// document holding a single text field, and the log is then compared with the row's message and
// code. Two further tests cover what the table can't show, namely what happens to output
// parameters. They differ on purpose: a failed colour query on a real document zeroes its outputs,
// while a null document leaves them as they were.
constexpr int32_t kArgument = 0x08000000;
constexpr int32_t kBadHandle = 40;
constexpr int32_t kBadValue = 15;
// NaN compares false with every number, so a check written only as "below the minimum or above the
// maximum" would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Used where the handle should be the one thing wrong with a call; the orientation and font size
// rows use 0 instead, so both forms of bad handle are covered.
constexpr uint32_t kNoField = 999;

struct Row {
    const char* what;
    // A std::function and not a plain function pointer, because the rectangle rows capture local
    // arrays.
    std::function<int64_t(void*, uint32_t)> call;  // gets a text field's handle
    // Wide enough for signed, unsigned and pointer-derived results in one column; the row that
    // reads a border width casts its double to fit.
    int64_t result;
    std::string message;  // empty: nothing reported
    int32_t code;
};

TEST(FieldPropertyRefusals, AnswerAndReport) {
    // One bad coordinate is enough to refuse a rectangle. These arrays are captured by reference,
    // so they must outlive the loop that runs the rows.
    const double nanBox[] = {0, 0, kNaN, 10};
    const double farBox[] = {0, 0, 1e9, 10};
    // A usable rectangle, so that the row passing it with an unknown handle can fail only because
    // of the handle.
    const double box[] = {0, 0, 100, 10};
    // Each row has a single fault: bad values go with the real field's handle, and bad handles go
    // with acceptable values. The caption rows dereference the result, so with a valid document a
    // failed lookup must return a pointer to an empty string and not null; the 0 they expect is
    // its terminator.
    const Row rows[] = {
        {"colour of no field", [](void* p, uint32_t) { return pdfGetFieldColor(p, kNoField, 0, nullptr, nullptr); },
         0, "GetFieldColor: Invalid handle!", kBadHandle},
        {"colour kind 3", [](void* p, uint32_t h) { return pdfGetFieldColor(p, h, 3, nullptr, nullptr); }, 0,
         "GetFieldColor: Invalid value!", kBadValue},
        {"set colour of no field", [](void* p, uint32_t) { return pdfSetFieldColor(p, kNoField, 0, 0, 1); }, 0,
         "SetFieldColor: Invalid handle!", kBadHandle},
        {"set colour kind -1", [](void* p, uint32_t h) { return pdfSetFieldColor(p, h, -1, 0, 1); }, 0,
         "SetFieldColor: Invalid value!", kBadValue},
        {"border style of no field", [](void* p, uint32_t) { return pdfGetFieldBorderStyle(p, kNoField); }, 0,
         "GetFieldBorderStyle: Invalid handle!", kBadHandle},
        {"set border style of no field", [](void* p, uint32_t) { return pdfSetFieldBorderStyle(p, kNoField, 1); },
         0, "SetFieldBorderStyle: Invalid handle!", kBadHandle},
        {"border width of no field",
         [](void* p, uint32_t) { return static_cast<int64_t>(pdfGetFieldBorderWidth(p, kNoField)); }, 0,
         "GetFieldBorderWidth: Invalid handle!", kBadHandle},
        {"border width NaN", [](void* p, uint32_t h) { return pdfSetFieldBorderWidth(p, h, kNaN); }, 0,
         "SetFieldBorderWidth: Invalid value!", kBadValue},
        {"border width 1e9", [](void* p, uint32_t h) { return pdfSetFieldBorderWidth(p, h, 1e9); }, 0,
         "SetFieldBorderWidth: Invalid value!", kBadValue},
        {"border width of no field", [](void* p, uint32_t) { return pdfSetFieldBorderWidth(p, kNoField, 1); }, 0,
         "SetFieldBorderWidth: Invalid handle!", kBadHandle},
        {"orientation of no field", [](void* p, uint32_t) { return pdfSetFieldOrientation(p, 0, 90); }, 0,
         "SetFieldOrientation: Invalid handle!", kBadHandle},
        {"highlight of no field", [](void* p, uint32_t) { return pdfGetFieldHighlightMode(p, kNoField); }, 0,
         "GetFieldHighlightMode: Invalid handle!", kBadHandle},
        {"alignment of no field", [](void* p, uint32_t) { return pdfSetFieldTextAlign(p, kNoField, 1); }, 0,
         "SetFieldTextAlign: Invalid handle!", kBadHandle},
        {"rectangle from null", [](void* p, uint32_t h) { return pdfSetFieldBBox(p, h, nullptr); }, 0,
         "SetFieldBBox: Invalid value!", kBadValue},
        {"rectangle with NaN", [&](void* p, uint32_t h) { return pdfSetFieldBBox(p, h, nanBox); }, 0,
         "SetFieldBBox: Invalid value!", kBadValue},
        {"rectangle with 1e9", [&](void* p, uint32_t h) { return pdfSetFieldBBox(p, h, farBox); }, 0,
         "SetFieldBBox: Invalid value!", kBadValue},
        {"rectangle of no field", [&](void* p, uint32_t) { return pdfSetFieldBBox(p, kNoField, box); }, 0,
         "SetFieldBBox: Invalid handle!", kBadHandle},
        {"caption of no field",
         [](void* p, uint32_t) { return static_cast<int64_t>(*pdfGetFormFieldCaptionA(p, kNoField)); }, 0,
         "GetFormFieldCaption: Invalid handle!", kBadHandle},
        {"UTF-16 caption of no field",
         [](void* p, uint32_t) { return static_cast<int64_t>(*pdfGetFormFieldCaptionExW(p, kNoField, 1)); }, 0,
         "GetFormFieldCaptionEx: Invalid handle!", kBadHandle},
        {"font size of no field", [](void* p, uint32_t) { return pdfSetFieldFontSize(p, 0, 10); }, 0,
         "SetFieldFontSize: Invalid handle!", kBadHandle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new document for each row keeps one row's report out of the next row's log.
        PdfHandle doc(Start::kPage);
        const int32_t field = pdfCreateTextField(doc.h, "t", 0, 0, 0, 10, 10, 100, 20);
        ASSERT_GT(field, 0);
        // Anything logged while the field was being made is dropped, since the check below expects
        // the call's report to be the only one.
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(row.call(doc.h, static_cast<uint32_t>(field)), row.result);
        if (row.message.empty())
            EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), 0);
        else
            testsupport::ExpectOnlyReport(doc.h, row.message, row.code, kArgument);
    }
}

// pdfGetFieldColor writes 0 into both outputs whenever it fails.
TEST(FieldPropertyRefusals, FailedColourZeroesOutputs) {
    PdfHandle doc(Start::kPage);
    const int32_t field = pdfCreateTextField(doc.h, "t", 0, 0, 0, 10, 10, 100, 20);
    // Kind 7 is invalid for both handles, so the zeroing is checked for an unknown field and for a
    // real field with a bad kind.
    for (uint32_t h : {kNoField, static_cast<uint32_t>(field)}) {
        // Starting from 5 proves that the call wrote the zeros; variables that began at 0 would
        // pass even if it never touched them.
        int32_t space = 5;
        uint32_t color = 5;
        EXPECT_EQ(pdfGetFieldColor(doc.h, h, 7, &space, &color), 0);
        EXPECT_EQ(space, 0);
        EXPECT_EQ(color, 0u);
    }
}

// A handle that names no document: failure values, outputs untouched.
TEST(FieldPropertyRefusals, NoDocument) {
    // The same starting value serves the opposite purpose here: 5 has to survive the call.
    int32_t space = 5;
    uint32_t color = 5;
    // The rectangle is well formed, leaving the null document as the reason for the failure.
    const double box[] = {0, 0, 1, 1};
    EXPECT_EQ(pdfGetFieldColor(nullptr, 1, 0, &space, &color), 0);
    EXPECT_EQ(space, 5);
    EXPECT_EQ(color, 5u);
    EXPECT_EQ(pdfSetFieldBackColor(nullptr, 1), 0);
    EXPECT_EQ(pdfGetFieldTextColor(nullptr), 0u);
    EXPECT_EQ(pdfSetFieldBBox(nullptr, 1, box), 0);
    EXPECT_EQ(pdfGetFieldBorderWidth(nullptr, 1), 0);
    // Without a document the caption result is a null pointer, unlike the empty string returned
    // for an unknown field, so a caller must test the pointer before reading it.
    EXPECT_EQ(pdfGetFormFieldCaptionA(nullptr, 1), nullptr);
    EXPECT_EQ(pdfGetFormFieldCaptionW(nullptr, 1), nullptr);
}

}  // namespace
