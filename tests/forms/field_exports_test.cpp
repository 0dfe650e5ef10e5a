// The field exports on documents kept in memory: handles, refusals, groups
// and the counts. What a saved form looks like to other readers is judged
// in form_oracle_test.cpp.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using testsupport::LastLoggedMessage;

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

// The errFlags values that the refusal table compares with the last log record: kArgument goes
// with calls refused over what they were given, kState with the call made while no page is open.
constexpr int32_t kArgument = 0x08000000;
constexpr int32_t kState = 0x04000000;

// Each 16-bit unit is cut down to a char, so the result is faithful only for plain ASCII names,
// which is what these tests use. If the call leaves text null, or the length is zero or less, the
// loop does not run and the answer is an empty string.
std::string FullName(void* pdf, uint32_t field) {
    const uint16_t* text = nullptr;
    const int32_t length = pdfGetFullyQualifiedFieldName(pdf, field, &text);
    std::string out;
    for (int32_t i = 0; text && i < length; ++i) out += static_cast<char>(text[i]);
    return out;
}

// A document with one page open: a link (handle 1), text field "t" (2)
// and check box "c" (3).
struct Form : PdfHandle {
    // The base class opens a page before this body runs, which the creation calls need. Their
    // order fixes the handles, so a call put in front of one of them would shift the numbers the
    // tests expect.
    Form() : PdfHandle(Start::kPage) {
        link = pdfWebLinkA(h, "http://example.org/", 10, 10, 50, 20);
        text = pdfCreateTextField(h, "t", 0, 0, 0, 10, 40, 100, 20);
        check = pdfCreateCheckBox(h, "c", "", 0, 0, 10, 70, 12, 12);
    }
    int32_t link = 0;
    int32_t text = 0;
    int32_t check = 0;
};

// The link takes handle 1 although it is no field, so after three creations the last handle is 3
// while the field count is 2. A handle can therefore not be used as a position among the fields.
TEST(FieldExports, HandlesShareTheAnnotationCounter) {
    Form f;
    EXPECT_EQ(f.link, 1);
    EXPECT_EQ(f.text, 2);
    EXPECT_EQ(f.check, 3);
    EXPECT_EQ(pdfGetFieldCount(f.h), 2);
    // Exactly 4 units is enough; below is -1, with a reason and no record.
    EXPECT_GT(pdfCreateTextField(f.h, "w4", 0, 0, 0, 0, 100, 4, 4), 0);
    // Emptying the log first ties the message read below to the call under test rather than to an
    // earlier one.
    pdfClearErrorLog(f.h);
    // One short side is enough for a refusal: the width is 3.99 while the height of 20 would do.
    EXPECT_EQ(pdfCreateTextField(f.h, "small", 0, 0, 0, 0, 100, 3.99, 20), -1);
    EXPECT_EQ(LastLoggedMessage(f.h), "CreateTextField: A field must be at least 4 units wide and high!");
    // The three are "t", "c" and "w4"; the refused "small" added nothing.
    EXPECT_EQ(pdfGetFieldCount(f.h), 3);
    EXPECT_EQ(pdfFindFieldA(f.h, "small"), 0u);
    // No open page: 0 and nothing made.
    ASSERT_EQ(pdfEndPage(f.h), -1);
    pdfClearErrorLog(f.h);
    // At 40 x 20 the size is acceptable, so the closed page is the reason. Callers can tell the
    // two refusals apart by the result: -1 for a field that is too small, 0 for a missing page.
    EXPECT_EQ(pdfCreateTextField(f.h, "late", 0, 0, 0, 0, 100, 40, 20), 0);
    EXPECT_EQ(LastLoggedMessage(f.h), "CreateTextField: No open page!");
    // The count covers the whole document, so closing the page does not lower it.
    EXPECT_EQ(pdfGetFieldCount(f.h), 3);
}

TEST(FieldExports, LookupAndTypes) {
    Form f;
    // The 1 after the parent handle asks for a multi-line field. The table expects the same type
    // for it as for a single-line one.
    const int32_t multi = pdfCreateTextField(f.h, "m", 0, 1, 0, 10, 100, 100, 40);
    const int32_t push = pdfCreateButtonA(f.h, "ok", "OK", 10, 150, 60, 20);
    const int32_t radio = pdfCreateRadioButton(f.h, "r", "A", 0, 0, 10, 180, 12, 12);
    const int32_t combo = pdfCreateComboBox(f.h, "cb", 0, 10, 200, 80, 20);
    const int32_t list = pdfCreateListBox(f.h, "lb", 1, 10, 230, 80, 40);
    const uint16_t wideM[] = {u'm', 0};
    // Cutting 0x0141 down to one byte would give 0x41; the wide lookup has to compare whole units.
    const uint16_t wideL[] = {0x0141, 0};  // the low byte is 'A'
    const struct {
        const char* what;
        // Handles are unsigned in some calls and signed in others, and some failures are -1, so
        // both columns are 64 bits wide to compare them without a sign change. The got values are
        // computed while the array is built, in row order and before the loop; the last row even
        // creates its field "ml" there.
        int64_t got, want;
    } cases[] = {
        {"find t", pdfFindFieldA(f.h, "t"), f.text},
        {"find m (W)", pdfFindFieldW(f.h, wideM), multi},
        {"find the low bytes", pdfFindFieldW(f.h, wideL), 0},
        {"find nothing", pdfFindFieldA(f.h, "none"), 0},
        {"null name finds no unnamed field", pdfFindFieldA(f.h, nullptr), 0},
        {"text", pdfGetFieldType(f.h, f.text), ZORVA_FIELD_TEXT},
        {"multi-line text", pdfGetFieldType(f.h, multi), ZORVA_FIELD_TEXT},
        {"check box", pdfGetFieldType(f.h, f.check), ZORVA_FIELD_CHECK_BOX},
        {"push button", pdfGetFieldType(f.h, push), ZORVA_FIELD_PUSH_BUTTON},
        {"radio button", pdfGetFieldType(f.h, radio), ZORVA_FIELD_RADIO},
        {"combo box", pdfGetFieldGroupType(f.h, combo), ZORVA_FIELD_COMBO_BOX},
        {"list box", pdfGetFieldGroupType(f.h, list), ZORVA_FIELD_LIST_BOX},
        {"the link is no field", pdfGetFieldType(f.h, f.link), -1},
        {"no document", pdfGetFieldType(nullptr, f.text), -1},
        {"no document, group type", pdfGetFieldGroupType(nullptr, f.text), 0},
        {"max length", pdfGetMaxFieldLen(f.h, pdfCreateTextField(f.h, "ml", 0, 0, 8, 10, 270, 60, 20)), 8},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(FullName(f.h, f.text), "t");
}

// Every refusal answers the export's failure value and says why.
TEST(FieldExports, BadInputIsRefusedWithItsReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ZorvaBarcodeField shortRecord{};
    // The size is written by hand instead of taken from sizeof, so the record announces 71 bytes
    // whatever the struct really measures.
    shortRecord.structSize = 71;
    shortRecord.captionA = "x";
    const struct {
        const char* what;
        // Calls are stored rather than run here, so that each can work on its own Form. The
        // lambdas that need nan or shortRecord capture them by reference, which holds because both
        // locals outlive the loop below.
        std::function<int64_t(Form&)> call;
        int64_t result;
        std::string message;  // empty: no message
        // Compared only when a message is expected; for the silent case the 0 is just a filler.
        int32_t flags;
    } cases[] = {
        {"find with a null name", [](Form& f) { return pdfFindFieldA(f.h, nullptr); }, 0, "", 0},
        {"value of an unknown field", [](Form& f) { return pdfSetTextFieldValueA(f.h, 999, "v", "", 0); }, 0,
         "SetTextFieldValue: Invalid handle!", kArgument},
        {"state of an unknown field", [](Form& f) { return pdfSetCheckBoxState(f.h, 999, 1); }, 0,
         "SetCheckBoxState: Invalid handle!", kArgument},
        {"type of an unknown field", [](Form& f) { return pdfGetFieldType(f.h, 999); }, -1,
         "GetFieldType: Invalid handle!", kArgument},
        {"full name of an unknown field",
         [](Form& f) {
             const uint16_t* name = nullptr;
             return pdfGetFullyQualifiedFieldName(f.h, 999, &name);
         },
         0, "GetFullyQualifiedFieldName: Invalid handle!", kArgument},
        {"full name into null", [](Form& f) { return pdfGetFullyQualifiedFieldName(f.h, f.text, nullptr); }, 0,
         "GetFullyQualifiedFieldName: Invalid value!", kArgument},
        {"barcode record of 71 bytes",
         [&](Form& f) { return pdfCreateBarcodeField(f.h, "b", 0, &shortRecord, 10, 10, 80, 30); }, 0,
         "CreateBarcodeField: Invalid value!", kArgument},
        {"no barcode record", [](Form& f) { return pdfCreateBarcodeField(f.h, "b", 0, nullptr, 10, 10, 80, 30); },
         0, "CreateBarcodeField: Invalid value!", kArgument},
        {"text field under an annotation",
         [](Form& f) { return pdfCreateTextField(f.h, "x", f.link, 0, 0, 10, 10, 80, 20); }, 0,
         "CreateTextField: Invalid handle!", kArgument},
        {"group field under an annotation", [](Form& f) { return pdfCreateGroupField(f.h, "g", f.link); }, 0,
         "CreateGroupField: Invalid handle!", kArgument},
        {"check box under a text field",
         [](Form& f) { return pdfCreateCheckBox(f.h, "x", "", 0, f.text, 10, 10, 12, 12); }, 0,
         "CreateCheckBox: The parent field is of another kind!", kArgument},
        {"NaN rectangle", [&](Form& f) { return pdfCreateTextField(f.h, "x", 0, 0, 0, nan, 10, 80, 20); }, 0,
         "CreateTextField: Invalid value!", kArgument},
        {"rectangle beyond 1e8", [](Form& f) { return pdfCreateComboBox(f.h, "x", 0, 10, 10, 1e9, 20); }, 0,
         "CreateComboBox: Invalid value!", kArgument},
        {"check state of a text field", [](Form& f) { return pdfSetCheckBoxState(f.h, f.text, 1); }, 0,
         "SetCheckBoxState: The field is not a check box or radio button!", kArgument},
        {"default state of a text field", [](Form& f) { return pdfSetCheckBoxDefState(f.h, f.text, 1); }, 0,
         "SetCheckBoxDefState: The field is not a check box or radio button!", kArgument},
        {"text value of a check box", [](Form& f) { return pdfSetTextFieldValueExA(f.h, f.check, "v"); }, 0,
         "SetTextFieldValueEx: The field is not a text or choice field!", kArgument},
        {"check box named like a text field",
         [](Form& f) { return pdfCreateCheckBox(f.h, "t", "", 0, 0, 10, 10, 12, 12); }, 0,
         "CreateCheckBox: The name \"t\" is taken by another field!", kArgument},
        {"radio button named like a check box",
         [](Form& f) { return pdfCreateRadioButton(f.h, "c", "A", 0, 0, 10, 10, 12, 12); }, 0,
         "CreateRadioButton: The name \"c\" is taken by another field!", kArgument},
        {"a second push button of a name",
         [](Form& f) {
             // The first button is accepted and stays in the document, which is why this case ends
             // with one field more than the others.
             pdfCreateButtonA(f.h, "p", "", 10, 10, 40, 20);
             return pdfCreateButtonA(f.h, "p", "", 10, 40, 40, 20);
         },
         0, "CreateButton: The name \"p\" is taken by another field!", kArgument},
        {"no page",
         [](Form& f) {
             // The page that Form opened has to be closed first; otherwise the list box would be
             // created.
             pdfEndPage(f.h);
             return pdfCreateListBox(f.h, "x", 0, 10, 10, 80, 40);
         },
         0, "CreateListBox: No open page!", kState},
    };
    for (const auto& c : cases) {
        // A fresh document for each case keeps the handles and names predictable: a leftover "p"
        // or a closed page would change the outcome of later rows.
        Form f;
        pdfClearErrorLog(f.h);
        EXPECT_EQ(c.call(f), c.result) << c.what;
        EXPECT_EQ(LastLoggedMessage(f.h), c.message) << c.what;
        // The silent lookup leaves no record to fetch, and asking for index count - 1 would mean
        // -1 on an empty log.
        if (c.message.empty()) continue;
        ZorvaErrLogRecord record{};
        // Records are indexed from 0, so count - 1 is the newest. The check is an ASSERT because
        // errFlags would mean nothing if the record had not been filled.
        ASSERT_EQ(pdfGetErrLogMessage(f.h, pdfGetErrLogMessageCount(f.h) - 1, &record), -1) << c.what;
        EXPECT_EQ(record.errFlags, c.flags) << c.what;
        // Nothing refused leaves a field behind.
        EXPECT_EQ(pdfGetFieldCount(f.h), c.what == std::string("a second push button of a name") ? 3 : 2)
            << c.what;
    }
}

TEST(FieldExports, AWidgetOfATakenNameJoinsItsField) {
    Form f;
    // This asks for a maximum length of 5, while the existing "t" was made with 0. The checks
    // below show that the field's own setting wins over that of the joining widget.
    const int32_t second = pdfCreateTextField(f.h, "t", 0, 1, 5, 10, 100, 100, 20);
    ASSERT_GT(second, 0);
    // The first field's entries moved to a group that answers for its handle.
    EXPECT_EQ(pdfFindFieldA(f.h, "t"), static_cast<uint32_t>(f.text));
    EXPECT_EQ(pdfGetFieldType(f.h, second), ZORVA_FIELD_TEXT) << "the group's type";
    EXPECT_EQ(pdfGetMaxFieldLen(f.h, second), 0) << "its call's maximum length is not applied";
    EXPECT_EQ(FullName(f.h, second), "t");
    // A value set through either widget is the one field's.
    EXPECT_EQ(pdfSetTextFieldValueExA(f.h, second, "late"), -1);
    // Both widgets answer "t", not something like "t.t": a widget that hangs under the group adds
    // no name part of its own.
    EXPECT_EQ(FullName(f.h, f.text), "t");
    // A radio button never joins check boxes.
    EXPECT_EQ(pdfCreateRadioButton(f.h, "c", "", 0, 0, 10, 10, 12, 12), 0);
}

// Field counts, the check character, default states, maximum length, the
// need-appearances switch and string lists.
TEST(FieldExports, CountsAndFormSettings) {
    PdfHandle doc(Start::kPage);
    void* pdf = doc.h;
    EXPECT_EQ(pdfGetFieldCount(pdf), 0);
    // With no fields at all the name check answers -1; in the table below, three distinct names
    // give 0.
    EXPECT_EQ(pdfCheckFieldNames(pdf), -1);
    // The code must be set before the box is created. The box made under code 2 gets the caption
    // "8", character 56, and keeps it after the code becomes 7 further down. The text field has no
    // caption, so the query falls back to the stored 7.
    EXPECT_EQ(pdfSetCheckBoxChar(pdf, 2), -1);
    const int32_t box = pdfCreateCheckBox(pdf, "box", "", 1, 0, 10, 10, 12, 12);
    const int32_t other = pdfCreateCheckBox(pdf, "other", "", 0, 0, 10, 40, 12, 12);
    const int32_t text = pdfCreateTextField(pdf, "text", 0, 0, 12, 10, 70, 80, 20);
    // The setters run before the table because its rows read the document's state as the array is
    // built; "other" was created unchecked, so its default of 1 comes from this call alone.
    ASSERT_EQ(pdfSetCheckBoxDefState(pdf, other, 1), -1);
    ASSERT_EQ(pdfSetNeedAppearance(pdf, 1), -1);
    ASSERT_EQ(pdfSetCheckBoxChar(pdf, 7), -1);
    const struct {
        const char* what;
        int64_t got, want;
    } cases[] = {
        {"field count", pdfGetFieldCount(pdf), 3},
        {"fields on the page", pdfGetPageFieldCount(pdf), 3},
        {"names checked", pdfCheckFieldNames(pdf), 0},
        {"caption \"8\" of the check box", pdfGetCheckBoxCharEx(pdf, box), 56},
        {"no caption: the stored code", pdfGetCheckBoxCharEx(pdf, text), 7},
        {"stored code", pdfGetCheckBoxChar(pdf), 7},
        {"checked box is on by default", pdfGetCheckBoxDefState(pdf, box), 1},
        {"default set on", pdfGetCheckBoxDefState(pdf, other), 1},
        {"text field", pdfGetCheckBoxDefState(pdf, text), 0},
        {"unknown field", pdfGetCheckBoxDefState(pdf, 999), 0},
        {"max length", pdfGetMaxFieldLen(pdf, text), 12},
        {"no max length", pdfGetMaxFieldLen(pdf, box), 0},
        {"need appearances", pdfGetNeedAppearance(pdf), -1},
        {"string list 0", pdfGetStringListCount(pdf, 0), 0},
        {"string list 1 of none", pdfGetStringListCount(pdf, 1), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Turning the default off again after the table leaves the value already read there untouched
    // and shows that the setting works both ways.
    EXPECT_EQ(pdfSetCheckBoxDefState(pdf, other, 0), -1);
    EXPECT_EQ(pdfGetCheckBoxDefState(pdf, other), 0);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    EXPECT_EQ(pdfGetPageFieldCount(pdf), 0) << "no open page";
}

// A page of another file with two text fields, imported with its
// annotations left pending until a field operation needs them.
TEST(FieldExports, CountsImportPendingFieldsFirst) {
    // The references rely on the order of these strings: the objects are numbered from 1, so the
    // catalog is 1, the page tree 2, the page 3 and the two widgets 4 and 5. Inserting one in
    // between means renumbering every reference after it.
    const std::string form = testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [10 10 110 30] /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /MaxLen 9 /Rect [10 40 110 60] /P 3 0 R >>",
    });
    PdfHandle doc(Start::kDocument);
    void* pdf = doc.h;
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
    // Queueing has to be switched on before the page is imported, or the counts below would not
    // start from pending annotations.
    pdfSetImportFlags2(pdf, ZORVA_IMPORT2_QUEUE_ANNOTS);
    // Opening the import buffer reports success with 0, unlike the page calls around it, which
    // answer -1.
    ASSERT_EQ(pdfOpenImportBuffer(pdf, form.data(), static_cast<uint32_t>(form.size())), 0);
    ASSERT_GT(pdfImportPage(pdf, 1), 0);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    EXPECT_EQ(pdfGetPageFieldCount(pdf), 0) << "no open page";
    // No page is open and nothing has edited the form yet, so this count must itself bring in the
    // pending widgets to reach 2.
    EXPECT_EQ(pdfGetFieldCount(pdf), 2);
    EXPECT_EQ(pdfCheckFieldNames(pdf), 0);
    const uint32_t b = pdfFindFieldA(pdf, "b");
    ASSERT_NE(b, 0u);
    // The 9 comes from the /MaxLen of the imported widget, so the field's entries arrive along
    // with its name.
    EXPECT_EQ(pdfGetMaxFieldLen(pdf, b), 9);
    // The page count needs an open page, so page 1 is reopened; the same call gave 0 above while
    // it was closed.
    ASSERT_EQ(pdfEditPage(pdf, 1), -1);
    EXPECT_EQ(pdfGetPageFieldCount(pdf), 2);
}

}  // namespace
