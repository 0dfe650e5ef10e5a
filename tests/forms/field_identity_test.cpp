// Names, tooltips, flags, positions, pages, free text entries, values and
// action field lists of created and imported fields, through the exports;
// saved files are judged by qpdf.

#include "forms/field_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "annotations/actions.h"
#include "forms/form_reader.h"
#include "forms/value_form.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::LastLoggedMessage;

namespace {

using formtest::ValueForm;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

// Takes the length the call returned instead of looking for a terminator, so texts with zero bytes
// inside compare whole, as with the six bytes of a UTF-16BE "OK". A null pointer becomes "<null>",
// which keeps a text that was never delivered apart from an empty one.
std::string Bytes(const char* text, int32_t length) { return text ? std::string(text, length) : "<null>"; }

// Copies up to the first zero unit, so the text must be zero-terminated. Null gives an empty
// string, which means a comparison with u"" can't tell null from empty.
std::u16string Units(const uint16_t* text) {
    std::u16string out;
    for (; text && *text; ++text) out += static_cast<char16_t>(*text);
    return out;
}

// Appends the terminator the W calls need. An empty text gives a vector of one zero, so data()
// still points to a readable unit. The vector owns the units: a temporary such as
// Wide(u"a.b").data() lasts until the end of the full expression, long enough for the call it is
// passed to but not for storing the pointer.
std::vector<uint16_t> Wide(std::u16string_view text) {
    std::vector<uint16_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// The pointer starts as null, so a call that fails without setting it shows up as "<null>" in the
// comparison.
std::string FieldName(void* pdf, uint32_t field) {
    const char* text = nullptr;
    const int32_t length = pdfGetFieldName(pdf, field, &text);
    return Bytes(text, length);
}

// The flag starts at 7, a value the call is not expected to give, so finding 0 proves that it was
// written. It is 0 for UTF-16BE tooltips too: the text comes back as the stored bytes, mark
// included, and the caller has to decode it.
std::string ToolTip(void* pdf, uint32_t field) {
    const char* text = nullptr;
    int32_t unicode = 7;
    const int32_t length = pdfGetFieldToolTip(pdf, field, &text, &unicode);
    EXPECT_EQ(unicode, 0);
    return Bytes(text, length);
}

std::string MapName(void* pdf, uint32_t field) {
    const char* text = nullptr;
    const int32_t length = pdfGetFieldMapName(pdf, field, &text, nullptr);
    return Bytes(text, length);
}

std::string ExpValue(void* pdf, uint32_t field) {
    const char* text = nullptr;
    const int32_t length = pdfGetFieldExpValue(pdf, field, &text);
    return Bytes(text, length);
}

// Joins value and default with a bar, so one comparison covers both: "now|before" has both,
// "Oslo|" has no default text. No lengths are asked for, so each text ends at its first zero byte,
// and both pointers must be set when the call returns -1.
std::string Value(void* pdf, uint32_t field) {
    const char* value = nullptr;
    const char* def = nullptr;
    if (pdfGetTextFieldValue(pdf, field, &value, nullptr, &def, nullptr) != -1) return "<failed>";
    return std::string(value) + "|" + def;
}

// A page with a text field "t", a check box "c" and a list box "l".
struct Created : PdfHandle {
    // The fields are made on the page that is already open and get one-letter root names, which
    // the tests rely on: renaming the text field to "c" has to clash with the check box, and "t"
    // has a length of 1.
    Created() : PdfHandle(Start::kPage) {
        text = static_cast<uint32_t>(pdfCreateTextField(h, "t", 0, 0, 0, 10, 40, 100, 20));
        check = static_cast<uint32_t>(pdfCreateCheckBox(h, "c", "", 1, 0, 10, 70, 12, 12));
        list = static_cast<uint32_t>(pdfCreateListBox(h, "l", 0, 10, 100, 100, 60));
    }
    uint32_t text = 0;
    uint32_t check = 0;
    uint32_t list = 0;
};

TEST(FieldIdentity, TextsRoundTrip) {
    Created f;
    // Both vectors must outlive the loop below, as the lambdas capture by reference and run there,
    // not where the table is built.
    const std::vector<uint16_t> ok = Wide(u"OK");
    const std::vector<uint16_t> empty = Wide(u"");
    // The rows run in order on one field, each storing over the row before it, so the expected
    // text must differ from the previous one for a setter that does nothing to be caught. The W
    // name reads back as plain "OK", while the W tooltip and mapping name read back as the bytes
    // FE FF 00 4F 00 4B; the explicit length 6 keeps the zeros in the expected string.
    struct Row {
        const char* what;
        std::function<int32_t()> set;
        std::function<std::string()> get;
        std::string stored;
    } rows[] = {
        {"name", [&] { return pdfSetFieldNameA(f.h, f.text, "first"); },
         [&] { return FieldName(f.h, f.text); }, "first"},
        {"name, plain twin", [&] { return pdfSetFieldName(f.h, f.text, "second"); },
         [&] { return FieldName(f.h, f.text); }, "second"},
        // Stored as PDF text, read back as the A forms' text.
        {"name as PDF text", [&] { return pdfSetFieldNameW(f.h, f.text, ok.data()); },
         [&] { return FieldName(f.h, f.text); }, "OK"},
        {"empty W name has no mark", [&] { return pdfSetFieldNameW(f.h, f.text, empty.data()); },
         [&] { return FieldName(f.h, f.text); }, ""},
        {"tooltip", [&] { return pdfSetFieldToolTipA(f.h, f.text, "Your name"); },
         [&] { return ToolTip(f.h, f.text); }, "Your name"},
        {"tooltip W", [&] { return pdfSetFieldToolTipW(f.h, f.text, ok.data()); },
         [&] { return ToolTip(f.h, f.text); }, std::string("\xFE\xFF\0O\0K", 6)},
        {"mapping name", [&] { return pdfSetFieldMapNameA(f.h, f.text, "NAME"); },
         [&] { return MapName(f.h, f.text); }, "NAME"},
        {"mapping name W", [&] { return pdfSetFieldMapNameW(f.h, f.text, ok.data()); },
         [&] { return MapName(f.h, f.text); }, std::string("\xFE\xFF\0O\0K", 6)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.set(), -1) << LastLoggedMessage(f.h);
        EXPECT_EQ(row.get(), row.stored);
    }
}

TEST(FieldIdentity, FlagsAddOrReplace) {
    Created f;
    // Each result depends on the rows before it, so their order matters. With replace 0 the bits
    // are added: 2 and then 4096 give 4098. With replace 1 the old bits go: 4096 alone remains,
    // adding 1 gives 4097, and replacing with 0 clears the flags.
    struct Row {
        int32_t flags;
        int32_t replace;
        int32_t result;
    } rows[] = {{2, 1, 2}, {4096, 0, 4098}, {4096, 1, 4096}, {1, 0, 4097}, {0, 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        EXPECT_EQ(pdfSetFieldFlags(f.h, f.text, row.flags, row.replace), -1);
        EXPECT_EQ(pdfGetFieldFlags(f.h, f.text), row.result);
    }
}

TEST(FieldIdentity, PositionCountsFieldsWithSmallerHandles) {
    PdfHandle doc(Start::kPage);
    void* pdf = doc.h;
    // Links take the handles between the fields: fields 3, 7 and 9.
    std::vector<int32_t> fields;
    // Links and fields draw their handles from one sequence, so links fill 1, 2, 4, 5, 6 and 8.
    // The assertion on each link's handle stops the test at once if that numbering shifts, since
    // the positions expected below would then mean nothing.
    for (int32_t handle = 1; handle <= 9; ++handle) {
        if (handle == 3 || handle == 7 || handle == 9)
            fields.push_back(pdfCreateTextField(pdf, ("f" + std::to_string(handle)).c_str(), 0, 0, 0, 10,
                                                10.0 * handle, 50, 8));
        else
            ASSERT_EQ(pdfWebLinkA(pdf, "http://example.org/", 10, 10, 5, 5), handle);
    }
    ASSERT_EQ(fields, (std::vector<int32_t>{3, 7, 9}));
    EXPECT_EQ(pdfGetFieldIndex(pdf, 3), 0);
    EXPECT_EQ(pdfGetFieldIndex(pdf, 7), 1);
    EXPECT_EQ(pdfGetFieldIndex(pdf, 9), 2);
    // Handle 8 exists but belongs to a link. The failure answer is -1 because 0 is a valid
    // position, that of the first field.
    EXPECT_EQ(pdfGetFieldIndex(pdf, 8), -1);
    EXPECT_EQ(LastLoggedMessage(pdf), "GetFieldIndex: Invalid handle!");
    // The top index of a list box is no position.
    EXPECT_EQ(pdfSetFieldIndex(pdf, 9, 4), -1);
    // The value 4 set just before is accepted, yet the position stays 2: pdfSetFieldIndex and
    // pdfGetFieldIndex are not a setter and getter of the same thing.
    EXPECT_EQ(pdfGetFieldIndex(pdf, 9), 2);
    // The address belongs to no document, so the call has to turn it down without reading through
    // it.
    EXPECT_EQ(pdfGetFieldIndex(reinterpret_cast<void*>(0x1234), 3), -1);
}

TEST(FieldIdentity, FreeTextEntries) {
    Created f;
    const std::vector<uint16_t> zhe = Wide(u"\u0416a");
    const std::vector<uint16_t> ds = Wide(u"DS");
    // These setters report success with 1, unlike the name, flag and tooltip setters, which return
    // -1.
    EXPECT_EQ(pdfSetFormFieldRichTextStringA(f.h, f.text, "RV", "<p>rich</p>"), 1);
    EXPECT_EQ(std::string(pdfGetFormFieldRichTextStringA(f.h, f.text, "RV")), "<p>rich</p>");
    EXPECT_EQ(pdfSetFormFieldRichTextString(f.h, f.text, "TU", "tip"), 1);
    // Key TU and the tooltip are one entry: what is written through the key is read back by the
    // tooltip query.
    EXPECT_EQ(ToolTip(f.h, f.text), "tip");
    // A character beyond Latin-1 survives as UTF-16BE, read back decoded.
    EXPECT_EQ(pdfSetFormFieldRichTextStringW(f.h, f.text, ds.data(), zhe.data()), 1);
    // Looks at the stored bytes below the exports, where nothing has been decoded yet: FE FF is
    // the mark, 04 16 is U+0416 and 00 61 is "a". Reading back through the W getter alone could
    // not show how the text was stored.
    EXPECT_EQ(zorva::GetFieldStringKey(testsupport::DocOf(f.h), f.text, "DS"),
              std::string("\xFE\xFF\x04\x16\0a", 6));
    EXPECT_EQ(Units(pdfGetFormFieldRichTextStringW(f.h, f.text, ds.data())), u"\u0416a");
    // Text PDFDocEncoding holds stays one byte per character.
    const std::vector<uint16_t> plain = Wide(u"plain \u00E9");
    // Replaces the UTF-16 text in the same DS entry. U+00E9 is the single byte E9 in
    // PDFDocEncoding, so the A getter below returns it without a mark or zero bytes.
    EXPECT_EQ(pdfSetFormFieldRichTextStringW(f.h, f.text, ds.data(), plain.data()), 1);
    EXPECT_EQ(std::string(pdfGetFormFieldRichTextStringA(f.h, f.text, "DS")), "plain \xE9");
    // Absent entries and empty keys read as empty text.
    EXPECT_EQ(std::string(pdfGetFormFieldRichTextStringA(f.h, f.text, "TM")), "");
    EXPECT_EQ(std::string(pdfGetFormFieldRichTextStringA(f.h, f.text, "")), "");
    // A null result means the document was refused. An absent entry of a real document gives an
    // empty string instead, so callers can tell the two apart.
    EXPECT_EQ(pdfGetFormFieldRichTextStringA(reinterpret_cast<void*>(0x1234), f.text, "RV"), nullptr);
}

TEST(FieldIdentity, CreatedValuesAndExportValues) {
    Created f;
    EXPECT_EQ(pdfSetTextFieldValueA(f.h, f.text, "now", "before", 0), -1);
    EXPECT_EQ(Value(f.h, f.text), "now|before");
    EXPECT_EQ(ExpValue(f.h, f.text), "now");
    // A check box's value is a name, so its export value as text is empty.
    EXPECT_EQ(ExpValue(f.h, f.check), "");
    // The call succeeds with two empty texts; a refused call would have given "<failed>".
    EXPECT_EQ(Value(f.h, f.check), "|");
    // Starts from a non-null marker so that the null found afterwards proves that the failed call
    // cleared the pointer. pdfGetTextFieldValue behaves differently and leaves its pointer alone
    // on failure.
    const char* text = reinterpret_cast<const char*>(1);
    EXPECT_EQ(pdfGetFieldExpValue(reinterpret_cast<void*>(0x1234), f.text, &text), 0);
    EXPECT_EQ(text, nullptr);
}

TEST(FieldIdentity, QueryTextStaysUntilTheNextCallOfTheSameQuery) {
    Created f;
    // Gives the two fields names of different lengths, 1 and 3, so the returned lengths also show
    // which name was read.
    ASSERT_EQ(pdfSetFieldNameA(f.h, f.check, "box"), -1);
    const char* first = nullptr;
    // This pointer is kept across the calls below without copying the text. It stays good while
    // other queries run, even for another field, because they do not reuse the text of the name
    // query.
    ASSERT_EQ(pdfGetFieldName(f.h, f.text, &first), 1);
    const char* tip = nullptr;
    pdfGetFieldToolTip(f.h, f.check, &tip, nullptr);
    pdfGetFieldExpValue(f.h, f.text, &tip);
    EXPECT_STREQ(first, "t") << "other queries leave the name alone";
    const char* second = nullptr;
    // The same query again, so from here on the pointer in first may no longer be read. The test
    // therefore compares first before this call and not after it.
    ASSERT_EQ(pdfGetFieldName(f.h, f.check, &second), 3);
    EXPECT_STREQ(second, "box");
}

TEST(FieldIdentity, NamesFollowTheFormsRules) {
    Created f;
    // A dot separates the parts of a full name, so "a.b" as one field's own name would read like a
    // field "b" under "a".
    EXPECT_EQ(pdfSetFieldNameA(f.h, f.text, "a.b"), 0);
    EXPECT_EQ(LastLoggedMessage(f.h), "SetFieldName: A field name must not contain a dot!");
    EXPECT_EQ(pdfSetFieldNameA(f.h, f.text, "c"), 0);
    EXPECT_EQ(LastLoggedMessage(f.h), "SetFieldName: The name \"c\" is taken by another field!");
    // Both refused renames left the old name in place.
    EXPECT_EQ(FieldName(f.h, f.text), "t");
    EXPECT_EQ(pdfSetFieldNameA(f.h, f.text, "t"), -1) << "its own name is no clash";
    // Under a group field only the group's other kids count.
    const int32_t group = pdfCreateGroupField(f.h, "g", 0);
    const int32_t inner = pdfCreateTextField(f.h, "x", group, 0, 0, 10, 200, 50, 20);
    ASSERT_GT(inner, 0);
    // The root already has a check box "c", but this field's full name becomes "g.c", so the two
    // do not collide.
    EXPECT_EQ(pdfSetFieldNameA(f.h, static_cast<uint32_t>(inner), "c"), -1) << LastLoggedMessage(f.h);
    EXPECT_EQ(pdfFindFieldA(f.h, "t"), f.text);
}

TEST(FieldIdentity, ActionsListTheirFields) {
    PdfHandle doc(Start::kPage);
    void* pdf = doc.h;
    const int32_t field = pdfCreateTextField(pdf, "t", 0, 0, 0, 10, 10, 50, 20);
    const int32_t reset = pdfCreateResetAction(pdf);
    const int32_t submit = pdfCreateSubmitAction(pdf, 0, "http://example.org/");
    const int32_t hide = pdfCreateHideAction(pdf, field, 1);
    // The actions get 1, 2 and 3 although a field was made before them: action handles have a
    // numbering of their own, apart from the field's.
    ASSERT_EQ(std::vector<int32_t>({reset, submit, hide}), std::vector<int32_t>({1, 2, 3}));
    // The result is the new length of the action's list, not a success flag. The next call adds
    // the same field to the same action through the Hide export and gets 2, so repeated fields are
    // kept and both exports share one list.
    EXPECT_EQ(pdfAddFieldToFormAction(pdf, submit, static_cast<uint32_t>(field)), 1);
    EXPECT_EQ(pdfAddFieldToHideAction(pdf, submit, static_cast<uint32_t>(field)), 2) << "one list for both";
    EXPECT_EQ(testsupport::DocOf(pdf).Part<zorva::Actions>().actionFieldLists.size(), 3u);
    // The first added field makes the length 1, although the action was created with a target
    // field: that one is not counted in this list. No field 77 exists here, so a caller has to
    // check its handles itself.
    EXPECT_EQ(pdfAddFieldToHideAction(pdf, hide, 77), 1) << "handles are not checked";
    EXPECT_EQ(pdfAddFieldToFormAction(pdf, reset, static_cast<uint32_t>(field)), 1);
    ZorvaResetAction info{};
    // Set before the call so that the library can see which size of structure it was given. The
    // other members start at zero, so the count of 1 below must come from the call.
    info.structSize = sizeof info;
    ASSERT_EQ(pdfGetResetAction(pdf, reset, &info), -1);
    EXPECT_EQ(info.fieldCount, 1);
    // Valid handles are 1 to 3 here, so 0 and 4 are the values just outside the range, and -1
    // covers negative input.
    for (int32_t action : {0, 4, -1}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(pdfAddFieldToFormAction(pdf, action, static_cast<uint32_t>(field)), 0);
        EXPECT_EQ(LastLoggedMessage(pdf), "AddFieldToFormAction: Invalid action handle!");
    }
}

TEST(FieldIdentity, FieldMovesToAnotherPage) {
    TempDir dir;
    const std::string path = dir.Path("moved.pdf");
    {
        // The inner block ends the document's life before qpdf opens the file, while the temporary
        // directory outside it lives on until the checks are done.
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ASSERT_EQ(pdfAppend(pdf), -1);
        const int32_t moved = pdfCreateTextField(pdf, "moved", 0, 0, 0, 10, 10, 100, 20);
        const int32_t stays = pdfCreateTextField(pdf, "stays", 0, 0, 0, 10, 40, 100, 20);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        // Pages count from 1 and there are two, so 0 and 3 lie just outside. These attempts come
        // before the real move, so they also show that a refusal does not stop a later valid call.
        for (int32_t page : {0, 3, -5}) {
            EXPECT_EQ(pdfSetFormFieldPage(pdf, static_cast<uint32_t>(moved), page), 0);
            EXPECT_EQ(LastLoggedMessage(pdf), "SetFormFieldPage: The page does not exist!");
        }
        // Both pages have been ended by now, so a field can move with neither its old nor its new
        // page open. Success is 1 here, not -1.
        EXPECT_EQ(pdfSetFormFieldPage(pdf, static_cast<uint32_t>(moved), 2), 1);
        // Returns the length of "stays", 5, without a place to put the text: the out pointer may
        // be null, and the field left behind still answers to its handle.
        EXPECT_EQ(pdfGetFieldName(pdf, static_cast<uint32_t>(stays), nullptr), 5);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << LastLoggedMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    std::vector<std::string> pages;
    for (const formtest::WidgetLine& w : formtest::Widgets(formtest::AcroFormLines(path)))
        pages.push_back(w.fullName + "@" + w.page);
    // Sorted because the order of widgets in the file is not what is tested, only which page each
    // one is on.
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::string>{"moved@2", "stays@1"}));
}

TEST(FieldIdentity, SettersReachTheSavedFile) {
    TempDir dir;
    const std::string path = dir.Path("props.pdf");
    std::string ref;
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ASSERT_EQ(pdfAppend(pdf), -1);
        const auto list = static_cast<uint32_t>(pdfCreateListBox(pdf, "l", 0, 10, 100, 100, 60));
        ASSERT_EQ(pdfSetFieldIndex(pdf, list, 4), -1);
        // The field is a list box, yet a maximum length is accepted and written: the setter does
        // not ask whether the field is a text field.
        ASSERT_EQ(pdfSetMaxFieldLen(pdf, list, 12), -1);
        ASSERT_EQ(pdfSetFieldToolTipA(pdf, list, "tip"), -1);
        ASSERT_EQ(pdfSetFieldMapNameA(pdf, list, "MAP"), -1);
        ASSERT_EQ(pdfSetFormFieldRichTextStringA(pdf, list, "RV", "rich"), 1);
        // Renamed after the other entries are set, so the checks below also show that a rename
        // keeps what the field already holds.
        ASSERT_EQ(pdfSetFieldNameA(pdf, list, "renamed"), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << LastLoggedMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<formtest::WidgetLine> widgets = formtest::Widgets(formtest::AcroFormLines(path));
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(widgets[0].fullName, "renamed");
    // The entries are looked up in the field's own object, found through the widget line. In
    // qpdf's JSON a text string carries the prefix "u:" and a number stands bare, hence "u:tip"
    // but 4 and 12 in the list below.
    const std::string dict = formtest::ObjectText(path, widgets[0].field);
    for (const char* entry :
         {"\"/TI\": 4", "\"/MaxLen\": 12", "\"/TU\": \"u:tip\"", "\"/TM\": \"u:MAP\"", "\"/RV\": \"u:rich\""})
        EXPECT_NE(dict.find(entry), std::string::npos) << entry << " in " << dict;
}

// ---- Imported fields ----

using ImportedIdentity = ValueForm;

TEST_F(ImportedIdentity, KidsAnswerForTheirField) {
    const uint32_t address = Find("address");
    // The two kids are widgets of one field and have handles of their own. The calls below use a
    // kid's handle to change the field and the field's handle to read the result, or the other way
    // round.
    const std::vector<uint32_t> kids = formtest::KidsOf(pdf, address);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(FieldName(pdf, kids[0]), "address") << "the kid inherits the name";
    EXPECT_EQ(pdfGetFieldFlags(pdf, kids[0]), 2);
    // Adds to the imported flags instead of replacing them: 2 with 4096 gives the 4098 read from
    // the parent.
    EXPECT_EQ(pdfSetFieldFlags(pdf, kids[0], 4096, 0), -1);
    EXPECT_EQ(pdfGetFieldFlags(pdf, address), 4098) << "the kid's flags are its field's";
    EXPECT_EQ(pdfGetFieldIndex(pdf, kids[0]), -1) << "a widget kid has no position";
    EXPECT_EQ(pdfSetMaxFieldLen(pdf, kids[0], 9), -1);
    EXPECT_EQ(pdfGetMaxFieldLen(pdf, address), 9);
    // The page number itself is fine, as the message shows: the refusal is about the field being
    // imported, not about the page.
    EXPECT_EQ(pdfSetFormFieldPage(pdf, address, 1), 0);
    EXPECT_EQ(LastLoggedMessage(pdf), "SetFormFieldPage: Only created fields can move to another page!");
}

TEST_F(ImportedIdentity, StoredTextsDecode) {
    const uint32_t city = Find("city");
    // The tooltip query hands out the mark and the zero bytes, while the W getter below drops the
    // mark and decodes the same entry to u"OK".
    EXPECT_EQ(ToolTip(pdf, city), std::string("\xFE\xFF\0O\0K", 6)) << "bytes as stored";
    const std::vector<uint16_t> tu = Wide(u"TU");
    const std::vector<uint16_t> rv = Wide(u"RV");
    EXPECT_EQ(Units(pdfGetFormFieldRichTextStringW(pdf, city, tu.data())), u"OK");
    // The bullet lies outside Latin-1, so widening stored bytes one by one would not produce
    // U+2022; the getter has to decode the text.
    EXPECT_EQ(Units(pdfGetFormFieldRichTextStringW(pdf, city, rv.data())), u"\u2022 dot");
    EXPECT_EQ(Value(pdf, city), "Oslo|");
}

TEST_F(ImportedIdentity, ValuesCheckedStatesAndExportValues) {
    const uint32_t radio = Find("choice");
    const std::vector<uint32_t> kids = formtest::KidsOf(pdf, radio);
    ASSERT_EQ(kids.size(), 2u);
    // The on state of a widget, whether or not it is on.
    EXPECT_EQ(ExpValue(pdf, kids[0]), "A");
    // This widget is off, as the table below confirms, and still reports "B". An export value
    // therefore says what a widget would select, not whether it is selected.
    EXPECT_EQ(ExpValue(pdf, kids[1]), "B");
    EXPECT_EQ(ExpValue(pdf, radio), "A") << "a parent answers with its value";
    EXPECT_EQ(Value(pdf, Find("colors")), "Red|") << "a multiple selection's first";
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf);
    // The radio parent counts as checked along with the kid whose state "A" is its value, and the
    // other kid does not. A text field such as "city" has a value but is not checked.
    struct Row {
        uint32_t field;
        bool checked;
    } rows[] = {{radio, true}, {kids[0], true}, {kids[1], false}, {Find("own"), true}, {Find("city"), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(zorva::GetFieldChecked(doc, row.field), row.checked);
    }
}

TEST_F(ImportedIdentity, RenamedFieldFreesItsName) {
    const uint32_t city = Find("city");
    // The refused rename must leave "city" as it was, so that the rename to "town" below starts
    // from the original name.
    EXPECT_EQ(pdfSetFieldNameA(pdf, city, "fruit"), 0);
    EXPECT_EQ(LastLoggedMessage(pdf), "SetFieldName: The name \"fruit\" is taken by another field!");
    ASSERT_EQ(pdfSetFieldNameA(pdf, city, "town"), -1);
    EXPECT_EQ(pdfFindFieldA(pdf, "town"), city);
    // The same form imported again keeps its name "city", now free.
    ASSERT_TRUE(formtest::ImportForm(pdf, Source())) << LastLoggedMessage(pdf);
    const uint32_t again = pdfFindFieldA(pdf, "city");
    EXPECT_NE(again, 0u);
    // A different handle shows that the lookup reached the new field and not the renamed one,
    // which a stale name entry could still have returned.
    EXPECT_NE(again, city);
    // A field "city_1" would mean that the import still took the old name as occupied.
    EXPECT_EQ(pdfFindFieldA(pdf, "city_1"), 0u);
}

// ---- Bad input ----

TEST(FieldIdentity, BadInputIsRefusedWithItsReason) {
    Created f;
    void* pdf = f.h;
    const uint32_t none = 999;
    // Results are widened to 64 bits so that one table can hold calls of different integer types
    // and compare them with both 0 and -1. The messages name the call without its A or W ending,
    // so both variants share one text. The last row is the one that succeeds: a null name is
    // accepted and logs nothing.
    struct Row {
        const char* what;
        std::function<int64_t()> call;
        int64_t result;
        std::string message;
    } rows[] = {
        {"name of nothing", [&] { return pdfSetFieldNameA(pdf, none, "x"); }, 0,
         "SetFieldName: Invalid handle!"},
        {"dotted W name", [&] { return pdfSetFieldNameW(pdf, f.text, Wide(u"a.b").data()); }, 0,
         "SetFieldName: A field name must not contain a dot!"},
        {"read name of nothing", [&] { return pdfGetFieldName(pdf, none, nullptr); }, 0,
         "GetFieldName: Invalid handle!"},
        {"tooltip of nothing", [&] { return pdfSetFieldToolTipA(pdf, none, "x"); }, 0,
         "SetFieldToolTip: Invalid handle!"},
        {"map name of nothing", [&] { return pdfGetFieldMapName(pdf, none, nullptr, nullptr); }, 0,
         "GetFieldMapName: Invalid handle!"},
        {"flags of nothing", [&] { return pdfSetFieldFlags(pdf, none, 1, 0); }, 0,
         "SetFieldFlags: Invalid handle!"},
        {"read flags of nothing", [&] { return pdfGetFieldFlags(pdf, none); }, 0,
         "GetFieldFlags: Invalid handle!"},
        {"top index of nothing", [&] { return pdfSetFieldIndex(pdf, none, 1); }, 0,
         "SetFieldIndex: Invalid handle!"},
        {"negative length", [&] { return pdfSetMaxFieldLen(pdf, f.text, -3); }, 0,
         "SetMaxFieldLen: Invalid value!"},
        {"page of nothing", [&] { return pdfSetFormFieldPage(pdf, none, 1); }, 0,
         "SetFormFieldPage: Invalid handle!"},
        {"key FT", [&] { return pdfSetFormFieldRichTextStringA(pdf, f.text, "FT", "Tx"); }, 0,
         "SetFormFieldRichTextString: The key must be RV, DS, TU or TM!"},
        {"key T",
         [&] { return pdfSetFormFieldRichTextStringW(pdf, f.text, Wide(u"T").data(), Wide(u"x").data()); }, 0,
         "SetFormFieldRichTextString: The key must be RV, DS, TU or TM!"},
        {"null key", [&] { return pdfSetFormFieldRichTextString(pdf, f.text, nullptr, "x"); }, 0,
         "SetFormFieldRichTextString: The key must be RV, DS, TU or TM!"},
        {"entry of nothing", [&] { return pdfSetFormFieldRichTextStringA(pdf, none, "RV", "x"); }, 0,
         "SetFormFieldRichTextString: Invalid handle!"},
        {"value of nothing",
         [&] { return pdfGetTextFieldValue(pdf, none, nullptr, nullptr, nullptr, nullptr); }, 0,
         "GetTextFieldValue: Invalid handle!"},
        {"export value of nothing", [&] { return pdfGetFieldExpValue(pdf, none, nullptr); }, 0,
         "GetFieldExpValue: Invalid handle!"},
        {"null name", [&] { return pdfSetFieldNameA(pdf, f.list, nullptr); }, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without clearing, a call that logs nothing would show the message of an earlier row, and
        // the empty message expected of the last row could not be checked.
        pdfClearErrorLog(pdf);
        EXPECT_EQ(row.call(), row.result);
        // The result alone is not enough: reading the flags of handle 999 gives 0, which is also a
        // valid set of flags, so the message tells failure from an empty answer.
        EXPECT_EQ(LastLoggedMessage(pdf), row.message);
    }
    EXPECT_EQ(std::string(pdfGetFormFieldRichTextStringA(pdf, f.text, "FT")), "") << "no FT was written";
    // Had the refused key FT been written, the field's type could have changed, so the type is
    // checked as well as the text.
    EXPECT_EQ(pdfGetFieldType(pdf, f.text), ZORVA_FIELD_TEXT);
    // The marker is still there after the failure, so callers of this query must look at the
    // result before using the pointer.
    const char* value = reinterpret_cast<const char*>(1);
    EXPECT_EQ(pdfGetTextFieldValue(pdf, none, &value, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(value, reinterpret_cast<const char*>(1)) << "nothing written on failure";
}

}  // namespace
