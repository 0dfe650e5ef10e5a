// Options of combo and list boxes on created and imported fields: adding,
// removing, selecting, reading, decoding and copying them, and the
// refusals of bad input.

#include "forms/field_choices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/doc.h"
#include "forms/form_fields.h"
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

// Drives the option calls of choice fields and compares what they leave behind as short strings.
// The helpers turn a field's options into "export|text|selected" items and its value into
// "value|default", so a table row can state the whole expected state. Created fields come from a
// small fixture with a combo and a list box; imported ones come from a form looked up by field
// name. The step tables run in order on one document, so a row's expectations build on the calls
// before it. Calls answer -1 for success in most places, while counts and removals answer numbers
// of their own.
std::vector<uint16_t> Wide(std::u16string_view text) {
    std::vector<uint16_t> out(text.begin(), text.end());
    // The W calls get a bare pointer and no length, so the text has to end with a zero unit.
    out.push_back(0);
    return out;
}

// Option index as "export|text|selected", or "<failed>".
std::string Option(void* pdf, uint32_t field, uint32_t index) {
    const char* text = nullptr;
    const char* exp = nullptr;
    // 5 is neither of the two expected states, -1 for selected and 0 for not, so a call that
    // succeeds without writing the flag shows up in the string.
    int32_t selected = 5;
    if (pdfGetFieldExpValueEx(pdf, field, index, &text, &exp, &selected) != -1) return "<failed>";
    // Both texts are read as C strings and end at the first zero byte. Text stored as UTF-16 would
    // be cut here, which is why TextsKeepTheirCharacters reads the stored bytes with their lengths
    // instead.
    return std::string(exp) + "|" + text + "|" + std::to_string(selected);
}

// Every option of a field, separated by blanks.
std::string Options(void* pdf, uint32_t field) {
    std::string out;
    const int32_t count = pdfGetFieldExpValCount(pdf, field);
    // The blank goes before each option except the first. A count of 0 gives an empty string, and
    // an invalid handle also counts as 0, so an empty result alone doesn't prove that the field
    // exists.
    for (int32_t i = 0; i < count; ++i) out += (i ? " " : "") + Option(pdf, field, static_cast<uint32_t>(i));
    return out;
}

// Gives "value|default": "Apple|" means that the value is set and the default is empty,
// "Pear|Pear" that both are set.
std::string Value(void* pdf, uint32_t field) {
    const char* value = nullptr;
    const char* def = nullptr;
    if (pdfGetTextFieldValue(pdf, field, &value, nullptr, &def, nullptr) != -1) return "<failed>";
    return std::string(value) + "|" + def;
}

// The option decoded, as "export|text" in UTF-16 units, with the record's lengths checked.
std::u16string Decoded(void* pdf, uint32_t field, uint32_t index) {
    TChoiceValueRec rec;
    // Filled with a nonzero pattern so that the checks below prove the call writes structSize and
    // clears the reserved pointers itself, rather than finding them already right.
    std::memset(&rec, 0x5A, sizeof rec);
    if (pdfGetFieldChoiceValue(pdf, field, index, &rec) != -1) return u"<failed>";
    EXPECT_EQ(rec.structSize, 56u);
    EXPECT_EQ(rec.reserved8, nullptr);
    EXPECT_EQ(rec.reserved32, nullptr);
    // The string is built up to the terminating zero, which gives a length that doesn't depend on
    // the record and can be held against the one it reports.
    const std::u16string exp(reinterpret_cast<const char16_t*>(rec.expValue));
    const std::u16string text(reinterpret_cast<const char16_t*>(rec.text));
    // The reported lengths count UTF-16 units without the terminating zero: "Ab" has the length 2.
    EXPECT_EQ(rec.expValueLength, static_cast<int32_t>(exp.size()));
    EXPECT_EQ(rec.textLength, static_cast<int32_t>(text.size()));
    return exp + u"|" + text;
}

// An open page with an empty combo box and an empty list box, the second serving as the target
// when options are copied. The base constructor runs first, so the document handle exists before
// the fields are created.
struct Combo : PdfHandle {
    Combo() : PdfHandle(Start::kPage) {
        field = static_cast<uint32_t>(pdfCreateComboBox(h, "c", 0, 10, 10, 100, 20));
        other = static_cast<uint32_t>(pdfCreateListBox(h, "l", 0, 10, 40, 100, 60));
    }
    uint32_t field = 0;
    uint32_t other = 0;
};

// The rows are one sequence on a single combo box. Moving, adding or dropping a row changes the
// expected options and value of the rows after it.
TEST(FieldChoices, CreatedFieldSteps) {
    Combo f;
    void* pdf = f.h;
    const uint32_t c = f.field;
    struct Row {
        const char* what;
        // A lambda, so that building the table calls nothing; the loop makes the calls one by one
        // and checks the state after each.
        std::function<int32_t()> call;
        int32_t result;
        std::string options;
        std::string value;
    } rows[] = {
        {"add selected", [&] { return pdfAddValToChoiceFieldA(pdf, c, "e1", "Apple", 1); }, -1, "e1|Apple|-1",
         "Apple|"},
        {"add the same again", [&] { return pdfAddValToChoiceFieldA(pdf, c, "e1", "Apple", 0); }, -1,
         "e1|Apple|-1 e1|Apple|-1", "Apple|"},
        {"index plays no part", [&] { return pdfSetFieldExpValue(pdf, c, 7, "Pear", "e2", 0); }, -1,
         "e1|Apple|-1 e1|Apple|-1 e2|Pear|0", "Apple|"},
        {"select by index", [&] { return pdfSetFieldExpValueEx(pdf, c, 2, 1, 1); }, -1,
         "e1|Apple|0 e1|Apple|0 e2|Pear|-1", "Pear|Pear"},
        {"index beyond", [&] { return pdfSetFieldExpValueEx(pdf, c, 3, 1, 1); }, 0,
         "e1|Apple|0 e1|Apple|0 e2|Pear|-1", "Pear|Pear"},
        {"remove both duplicates", [&] { return pdfRemoveFormFieldChoiceSubA(pdf, c, "e1"); }, 1,
         "e2|Pear|-1", "Pear|Pear"},
        {"remove what is gone", [&] { return pdfRemoveFormFieldChoiceSub(pdf, c, "e1"); }, 0, "e2|Pear|-1",
         "Pear|Pear"},
        {"remove W", [&] { return pdfRemoveFormFieldChoiceSubW(pdf, c, Wide(u"e2").data()); }, 1, "",
         "Pear|Pear"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.call(), row.result) << LastLoggedMessage(pdf);
        // The selected flag follows the field's value, not a single entry: with the value "Apple"
        // both equal options read -1, and selecting index 2 turns both to 0. Removing the two
        // duplicates answers 1 and removing nothing answers 0, so the result isn't a count of
        // removed options.
        EXPECT_EQ(Options(pdf, c), row.options);
        // Removing an option leaves the value alone: it is still "Pear|Pear" after the last option
        // is gone.
        EXPECT_EQ(Value(pdf, c), row.value);
    }
}

TEST(FieldChoices, CreatedValueNamesTheDisplayText) {
    Combo f;
    ASSERT_EQ(pdfAddValToChoiceFieldA(f.h, f.field, "e1", "Apple", 0), -1);
    // The value is set to the export value "e1" on purpose. The option's display text is "Apple",
    // so nothing matches and the flag stays 0.
    ASSERT_EQ(pdfSetTextFieldValueExA(f.h, f.field, "e1"), -1);
    EXPECT_EQ(Option(f.h, f.field, 0), "e1|Apple|0") << "a created field selects by display text";
}

TEST(FieldChoices, TextsKeepTheirCharacters) {
    Combo f;
    void* pdf = f.h;
    const std::vector<uint16_t> ab = Wide(u"Ab");
    const std::vector<uint16_t> zhe = Wide(u"\u0416");
    ASSERT_EQ(pdfAddValToChoiceFieldW(pdf, f.field, "w", ab.data(), 0), -1);
    // The index is 0 in all three calls, yet the options land at 1, 2 and 3 behind the first one,
    // because these calls append.
    ASSERT_EQ(pdfSetFieldExpValueW(pdf, f.field, 0, ab.data(), "n", 0), -1);
    ASSERT_EQ(pdfSetFieldExpValueW(pdf, f.field, 0, zhe.data(), "z", 0), -1);
    // A single byte above ASCII is stored as it is. Decoding reads it by PDFDocEncoding, where
    // 0x80 is the bullet U+2022.
    ASSERT_EQ(pdfSetFieldExpValueA(pdf, f.field, 0, "\x80", "d", 0), -1);
    struct Row {
        uint32_t index;
        // The same text "Ab" is stored in two ways: the Add call writes a byte order mark and
        // big-endian UTF-16, six bytes, while the Set call writes two plain bytes. The rows give
        // explicit lengths because a std::string made from a bare literal would stop at the first
        // zero byte.
        std::string stored;  // export value and display text as stored
        std::u16string decoded;
    } rows[] = {
        {0, "w|" + std::string("\xFE\xFF\0A\0b", 6), u"w|Ab"},
        {1, "n|Ab", u"n|Ab"},
        {2, "z|" + std::string("\xFE\xFF\x04\x16", 4), u"z|\u0416"},
        {3, "d|\x80", u"d|\u2022"},
    };
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        zorva::ChoiceOption option;
        zorva::FieldRefusal why;
        // Reads the option inside the document, where each text comes with its length, so zero
        // bytes within UTF-16 text are compared too.
        ASSERT_TRUE(zorva::GetFieldOptPairH(doc, f.field, row.index, option, why));
        EXPECT_EQ(std::string(option.expValue, option.expLength) + "|" +
                      std::string(option.text, option.textLength),
                  row.stored);
        EXPECT_EQ(Decoded(pdf, f.field, row.index), row.decoded);
    }
}

TEST(FieldChoices, CopiedOptionsShareWhenAsked) {
    Combo f;
    void* pdf = f.h;
    ASSERT_EQ(pdfAddValToChoiceFieldA(pdf, f.field, "e1", "Apple", 1), -1);
    // With a last argument of 1 the target gets the same list, not a copy, and it takes over the
    // value as well, as the next check shows.
    ASSERT_EQ(pdfCopyChoiceValues(pdf, f.field, f.other, 1), -1);
    EXPECT_EQ(Value(pdf, f.other), "Apple|");
    ASSERT_EQ(pdfAddValToChoiceFieldA(pdf, f.other, "e2", "Pear", 0), -1);
    EXPECT_EQ(pdfGetFieldExpValCount(pdf, f.field), 2) << "one list in both fields";

    const uint32_t third = static_cast<uint32_t>(pdfCreateListBox(pdf, "m", 0, 10, 150, 100, 60));
    // With 0 the target gets its own list: it starts with the two options of the source and grows
    // to three, while the source stays at two.
    ASSERT_EQ(pdfCopyChoiceValues(pdf, f.field, third, 0), -1);
    ASSERT_EQ(pdfAddValToChoiceFieldA(pdf, third, "e3", "Plum", 0), -1);
    EXPECT_EQ(pdfGetFieldExpValCount(pdf, f.field), 2) << "a copy is a list of its own";
    EXPECT_EQ(pdfGetFieldExpValCount(pdf, third), 3);

    EXPECT_EQ(pdfCopyChoiceValues(pdf, f.field, f.field, 1), 0);
    EXPECT_EQ(LastLoggedMessage(pdf), "CopyChoiceValues: The source and the target are the same field!");
}

// ---- Imported fields ----

using ImportedChoices = ValueForm;

TEST_F(ImportedChoices, OptionsAsTheFileHasThem) {
    struct Row {
        const char* field;
        // An entry that is neither a text nor a pair reads as two empty strings but keeps its
        // place, so "x" in "odd" has index 2. "colors" shows that several options can be selected
        // at once.
        std::string options;
    } rows[] = {
        {"colors", "Red|Red|-1 Green|Green|0 Blue|Blue|-1"},
        {"fruit", "e1|Apple|-1"},
        {"plain", "A|A|0 B|B|0"},
        {"odd", "||0 ||0 x|x|0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(Options(pdf, Find(row.field)), row.options);
    }
}

TEST_F(ImportedChoices, ChangesFollowTheConventionOfTheFile) {
    const uint32_t fruit = Find("fruit");
    const uint32_t plain = Find("plain");
    // Selecting while adding stores "e2", the export value. The same call on a created field
    // stores the display text, as CreatedFieldSteps shows with "Apple".
    EXPECT_EQ(pdfAddValToChoiceFieldA(pdf, fruit, "e2", "Pear", 1), -1);
    EXPECT_EQ(Value(pdf, fruit), "e2|") << "an imported value is the export value";
    EXPECT_EQ(pdfSetFieldExpValueEx(pdf, fruit, 0, 1, 1), -1);
    EXPECT_EQ(Value(pdf, fruit), "e1|e1");
    EXPECT_EQ(pdfRemoveFormFieldChoiceSubA(pdf, plain, "B"), 1);
    EXPECT_EQ(Options(pdf, plain), "A|A|0");
    zorva::FormFields& fields = testsupport::DocOf(pdf).Part<zorva::FormFields>();
    // Both changed fields have to be marked, whether an option was added, selected or removed;
    // "colors" was only looked up and must stay unmarked.
    for (uint32_t h : {fruit, plain}) EXPECT_TRUE(fields.FindImportedField(h)->apDirty) << h;
    EXPECT_FALSE(fields.FindImportedField(Find("colors"))->apDirty);
}

TEST_F(ImportedChoices, ReferencedOptionListIsFollowed) {
    const std::string path = OutPath();
    const uint32_t fruit = Find("fruit");
    ASSERT_EQ(pdfAddValToChoiceFieldA(pdf, fruit, "e2", "Pear", 0), -1);
    ASSERT_EQ(pdfAddValToChoiceFieldA(pdf, fruit, "e3", "Plum", 0), -1);
    ASSERT_EQ(pdfRemoveFormFieldChoiceSubA(pdf, fruit, "e2"), 1);
    EXPECT_EQ(Options(pdf, fruit), "e1|Apple|-1 e3|Plum|0");
    // The output is complete only once the document is closed, so the checks on the file have to
    // come after this call.
    ASSERT_EQ(pdfCloseFile(pdf), -1) << LastLoggedMessage(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    std::string widget;
    for (const formtest::WidgetLine& w : formtest::Widgets(formtest::AcroFormLines(path)))
        if (w.fullName == "fruit") widget = w.field;
    ASSERT_FALSE(widget.empty());
    const std::string dict = formtest::ObjectText(path, widget);
    // Looks for /Opt followed by an opening quote, which is how a reference appears in this text.
    // A list written in place would start with a bracket and not be found.
    const size_t at = dict.find("\"/Opt\": \"");
    ASSERT_NE(at, std::string::npos) << "the list stays a reference: " << dict;
    // The search text is 9 characters long, so the reference starts at at + 9 and runs to the next
    // quote. With at = 0 and "12 0 R" as the reference, the quote is at 15 and the length is 15 -
    // 0 - 9 = 6.
    const std::string ref = dict.substr(at + 9, dict.find('"', at + 9) - at - 9);
    // The "u:" before each text is how qpdf's JSON marks a Unicode string; it isn't part of the
    // option.
    EXPECT_EQ(formtest::ObjectText(path, ref), "[[\"u:e1\", \"u:Apple\"], [\"u:e3\", \"u:Plum\"]]");
}

TEST_F(ImportedChoices, SharedListBetweenImportedFields) {
    const uint32_t fruit = Find("fruit");
    const uint32_t plain = Find("plain");
    ASSERT_EQ(pdfCopyChoiceValues(pdf, fruit, plain, 1), -1);
    ASSERT_EQ(pdfAddValToChoiceFieldA(pdf, plain, "e2", "Pear", 0), -1);
    EXPECT_EQ(Options(pdf, fruit), "e1|Apple|-1 e2|Pear|0");
    EXPECT_EQ(Value(pdf, plain), "e1|");
}

// ---- Bad input ----

TEST_F(ImportedChoices, BadInputIsRefusedWithItsReason) {
    const uint32_t none = 999;
    const uint32_t odd = Find("odd");
    const uint32_t city = Find("city");
    // A marker address that is never read through. Two failing rows pass &text, and the check
    // after the loop proves that neither replaced it.
    const char* text = reinterpret_cast<const char*>(1);
    // "option beyond" asks for index 3 while the field has three options. It must stay ahead of
    // "null texts", which adds another one.
    struct Row {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
        std::string message;
    } rows[] = {
        {"add to nothing", [&] { return pdfAddValToChoiceFieldA(pdf, none, "a", "b", 0); }, 0,
         "AddValToChoiceField: Invalid handle!"},
        {"select in nothing", [&] { return pdfSetFieldExpValueEx(pdf, none, 0, 1, 0); }, 0,
         "SetFieldExpValueEx: Invalid handle!"},
        {"remove from nothing", [&] { return pdfRemoveFormFieldChoiceSubA(pdf, none, "a"); }, 0,
         "RemoveFormFieldChoiceSub: Invalid handle!"},
        {"count of nothing", [&] { return pdfGetFieldExpValCount(pdf, none); }, 0,
         "GetFieldExpValCount: Invalid handle!"},
        {"option of nothing", [&] { return pdfGetFieldExpValueEx(pdf, none, 0, &text, nullptr, nullptr); }, 0,
         "GetFieldExpValueEx: Invalid handle!"},
        {"copy from nothing", [&] { return pdfCopyChoiceValues(pdf, none, odd, 1); }, 0,
         "CopyChoiceValues: Invalid handle!"},
        {"null record", [&] { return pdfGetFieldChoiceValue(pdf, odd, 0, nullptr); }, 0,
         "GetFieldChoiceValue: Invalid value!"},
        {"record of nothing",
         [&] {
             TChoiceValueRec rec{};
             return pdfGetFieldChoiceValue(pdf, none, 0, &rec);
         },
         0, "GetFieldChoiceValue: Invalid handle!"},
        {"select a number", [&] { return pdfSetFieldExpValueEx(pdf, odd, 0, 1, 0); }, 0,
         "SetFieldExpValueEx: The option is neither a text nor a pair of texts!"},
        {"select a name", [&] { return pdfSetFieldExpValueEx(pdf, odd, 1, 1, 0); }, 0,
         "SetFieldExpValueEx: The option is neither a text nor a pair of texts!"},
        {"select the text", [&] { return pdfSetFieldExpValueEx(pdf, odd, 2, 1, 0); }, -1, ""},
        {"no options to select", [&] { return pdfSetFieldExpValueEx(pdf, city, 0, 1, 0); }, 0,
         "SetFieldExpValueEx: The field has no option list!"},
        {"no options to remove", [&] { return pdfRemoveFormFieldChoiceSubA(pdf, city, "a"); }, 0,
         "RemoveFormFieldChoiceSub: The field has no option list!"},
        {"option beyond", [&] { return pdfGetFieldExpValueEx(pdf, odd, 3, &text, nullptr, nullptr); }, 0,
         "GetFieldExpValueEx: No option has that index!"},
        {"null outputs", [&] { return pdfGetFieldExpValueEx(pdf, odd, 2, nullptr, nullptr, nullptr); }, -1,
         ""},
        {"null texts", [&] { return pdfAddValToChoiceFieldA(pdf, odd, nullptr, nullptr, 0); }, -1, ""},
        {"not a document",
         [&] { return pdfAddValToChoiceFieldA(reinterpret_cast<void*>(0x1234), odd, "a", "b", 1); }, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this, a row that expects no message would find the one left by the row before.
        pdfClearErrorLog(pdf);
        EXPECT_EQ(row.call(), row.result);
        EXPECT_EQ(LastLoggedMessage(pdf), row.message);
    }
    EXPECT_EQ(text, reinterpret_cast<const char*>(1)) << "nothing written on failure";
    // The value comes from the row "select the text", whose last two arguments 1 and 0 set the
    // value but not the default. The refused rows and the later additions leave it unchanged.
    EXPECT_EQ(Value(pdf, odd), "x|");
}

}  // namespace
