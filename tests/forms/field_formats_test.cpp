// The form-field format scripts.

#include "forms/field_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/pdf_object.h"

namespace {

using namespace zorva;

// The script arguments come in a different order from the function's: decimals, grouping, negative
// style, a fixed 0, currency, prepend. Out-of-range styles fall back to 0, so grouping 7 and
// negative -1 both print 0, while 3 is still accepted for either. Quotes and backslashes in the
// currency are escaped to keep the script's string literal whole.
TEST(FieldFormats, Scripts) {
    struct Case {
        int32_t grouping;
        uint32_t decimals;
        int32_t negative;
        const char* currency;
        bool prepend;
        const char* args;
    };
    const Case cases[] = {
        {0, 2, 0, "$", true, "2,0,0,0,\"$\",true"},
        {7, 3, -1, "", false, "3,0,0,0,\"\",false"},
        {3, 0, 3, "EUR", false, "0,3,3,0,\"EUR\",false"},
        {1, 2, 2, "a\"b\\c", true, "2,1,2,0,\"a\\\"b\\\\c\",true"},
    };
    for (const Case& c : cases) {
        const FormatScripts s =
            NumberFormatScripts(c.grouping, c.decimals, c.negative, c.currency, c.prepend);
        EXPECT_EQ(s.format, std::string("AFNumber_Format(") + c.args + ");");
        EXPECT_EQ(s.keystroke, std::string("AFNumber_Keystroke(") + c.args + ");");
    }
    EXPECT_EQ(DateFormatScripts(1).format, "AFDate_FormatEx(\"mm/dd/yyyy\");");
    EXPECT_EQ(DateFormatScripts(1).keystroke, "AFDate_KeystrokeEx(\"mm/dd/yyyy\");");
    EXPECT_EQ(DateFormatPicture(2), "yyyy-mm-dd");
    // Codes 0 and 3 share the picture with the time.
    EXPECT_EQ(DateFormatPicture(0), "yyyy-mm-dd HH:MM:ss");
    EXPECT_EQ(DateFormatPicture(3), "yyyy-mm-dd HH:MM:ss");
}

TEST(FieldFormats, ActionsJoinTheFieldsTriggers) {
    IPtr<IPdfDict> field = PdfDict();
    IPtr<IPdfDict> aa = PdfDict();
    aa->Put("Bl", PdfNameObj("Keep"));
    field->Put("AA", aa);
    SetFieldFormatActions(*field, DateFormatScripts(1));
    // Setting a second format must overwrite the first one's F and K without touching other
    // triggers, so the total is Bl, F and K.
    SetFieldFormatActions(*field, DateFormatScripts(2));
    const IPtr<IPdfDict> got = DynamicIPtrCast<IPdfDict>(field->Get("AA"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Count(), 3) << "Bl kept, F and K replaced";
    const IPtr<IPdfDict> f = DynamicIPtrCast<IPdfDict>(got->Get("F"));
    ASSERT_TRUE(f);
    EXPECT_EQ(PdfGetName(f->Get("S")), "JavaScript");
    EXPECT_EQ(PdfGetStr(f->Get("JS")), "AFDate_FormatEx(\"yyyy-mm-dd\");");
    EXPECT_EQ(f->KeyAt(0), "Type");

    IPtr<IPdfDict> other = PdfDict();
    // A reference is not followed to its target: a new dictionary takes its place, holding just F
    // and K.
    other->Put("AA", PdfRef(9, 0));
    SetFieldFormatActions(*other, DateFormatScripts(1));
    EXPECT_EQ(DynamicIPtrCast<IPdfDict>(other->Get("AA"))->Count(), 2) << "a reference is replaced";
}

TEST(FieldFormats, CheckBoxDefaultState) {
    struct Case {
        const char* dv;
        const char* v;
        bool on;
    };
    const Case cases[] = {
        {"Off", "Yes", false},   {nullptr, "Yes", true},    {"Yes", nullptr, true},
        {nullptr, "Off", false}, {nullptr, nullptr, false}, {"", "On", true},
    };
    // A null entry leaves the key out of the dictionary. A DV name is decisive, so "Off" beats a V
    // of "Yes"; without DV the V is used, and with neither the box is off.
    for (const Case& c : cases) {
        IPtr<IPdfDict> field = PdfDict();
        if (c.dv) field->Put("DV", PdfNameObj(c.dv));
        if (c.v) field->Put("V", PdfNameObj(c.v));
        EXPECT_EQ(CheckBoxDefaultOn(*field), c.on) << (c.dv ? c.dv : "-") << " " << (c.v ? c.v : "-");
    }
    IPtr<IPdfDict> stringValue = PdfDict();
    // Were the string accepted, "Yes" would turn the box on; the expected off therefore comes from
    // V.
    stringValue->Put("DV", PdfLitStr("Yes"));
    stringValue->Put("V", PdfNameObj("Off"));
    EXPECT_FALSE(CheckBoxDefaultOn(*stringValue)) << "a string DV is no name: V decides";
}

}  // namespace
