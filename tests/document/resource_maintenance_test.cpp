// Resource tidying, the small content helpers and the form-field format
// scripts.

#include <gtest/gtest.h>

#include <string>

#include "document/content_query.h"
#include "document/doc.h"
#include "document/field_formats.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/pdf_object.h"

namespace {

using namespace zorva;

TEST(ResourceMaintenance, RepairsDanglingFontReferences) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    EXPECT_EQ(doc.CheckAndRepairFonts(), 0);
    // A reference into the document, so the checks after the repair see the changed entries.
    auto& fonts = doc.content.fontTables.fonts;
    FontEntry noName;
    noName.alias = "F1";
    FontEntry badProgram;
    badProgram.name = "Prog";
    badProgram.isTrueType = true;
    // No font program was loaded into this document, so these indexes, and even the 0 of the Type
    // 1 entry below, refer to nothing.
    badProgram.ttIndex = 4;
    badProgram.isCID = true;
    badProgram.cidIndex = 2;
    FontEntry badType1;
    badType1.name = "T1";
    badType1.type1Index = 0;
    FontEntry sound;
    sound.name = "Courier";
    fonts = {noName, badProgram, badType1, sound};
    // Repairs are counted, not fonts: one for the missing name, two for badProgram with its
    // TrueType and CID indexes, and one for the Type 1 index. The sound entry adds nothing.
    EXPECT_EQ(doc.CheckAndRepairFonts(), 4);
    EXPECT_EQ(fonts[0].name, "Helvetica");
    EXPECT_FALSE(fonts[1].isTrueType);
    EXPECT_EQ(fonts[1].ttIndex, -1);
    EXPECT_FALSE(fonts[1].isCID);
    EXPECT_EQ(fonts[1].cidIndex, -1);
    EXPECT_EQ(fonts[2].type1Index, -1);
    EXPECT_EQ(fonts[3].name, "Courier");
}

TEST(ResourceMaintenance, OptimizeKeepsFontsOfTemplatesAndPatterns) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    // The fonts get the aliases F1 to F4 in this order, at indexes 0 to 3. No page is opened, so a
    // font can only be kept because of the template or the pattern below.
    for (const char* name : {"Helvetica", "Courier", "Times-Roman", "Symbol"})
        doc.LoadFont(name, 0, 10, false);
    ASSERT_EQ(doc.content.fontTables.fonts.size(), 4u);
    const int32_t tpl = doc.Part<GraphicsResources>().BeginTemplate(50, 50);
    ASSERT_GT(tpl, 0);
    // UseFont records the alias on the canvas without drawing, which is enough to make Courier
    // count as used.
    doc.Part<GraphicsResources>().graphics.templates[0].canvas->UseFont("F2");
    // The template capture is ended before the pattern capture begins, and the pattern's own
    // capture is ended before optimizing.
    doc.Part<GraphicsResources>().EndCaptureH();
    ASSERT_GT(doc.Part<GraphicsResources>().BeginCapturedPatternH(1, 1, 10, 10), 0);
    doc.Part<GraphicsResources>().graphics.patterns[0].canvas->UseFont("F4");
    doc.Part<GraphicsResources>().EndCaptureH();
    // Symbol (F4) is active; the width override of Courier (F2) must follow it.
    doc.content.currentFont = 1;
    // The override is stored for the current font, so index 1 is selected first; the next line
    // then makes Symbol at index 3 the active font.
    ASSERT_TRUE(doc.SetCharWidthOverride('A', 900));
    doc.content.currentFont = 3;
    EXPECT_TRUE(doc.OptimizeDoc(0));
    const auto& fonts = doc.content.fontTables.fonts;
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].alias, "F2");
    EXPECT_EQ(fonts[0].handle, 2) << "handles are kept";
    EXPECT_EQ(fonts[1].alias, "F4");
    // Helvetica and Times-Roman are removed, so Symbol moves from index 3 to 1 and the current
    // font index has to move with it.
    EXPECT_EQ(doc.content.currentFont, 1);
    ASSERT_EQ(doc.content.fontTables.charWidthOverrides.size(), 1u);
    // The key depends on the font's index as well as the character. With Courier moved from index
    // 1 to 0, the bare character code is left.
    EXPECT_EQ(doc.content.fontTables.charWidthOverrides.begin()->first, uint64_t{'A'})
        << "Courier is now first";

    TRuzuvAduDoc empty;
    empty.ResetNewDocument("");
    // Being the active font does not count as use. The font is removed, and the current index
    // becomes -1 instead of pointing into an empty table.
    empty.LoadFont("Helvetica", 0, 10, false);
    EXPECT_TRUE(empty.OptimizeDoc(0));
    EXPECT_TRUE(empty.content.fontTables.fonts.empty());
    EXPECT_EQ(empty.content.currentFont, -1);
}

TEST(ResourceMaintenance, GraphicsStateAliasesAvoidImportedNames) {
    // Without imported names the number asked for is taken as it is.
    EXPECT_EQ(NextFreeGSAliasAmong({}, {"GS1"}, 1), "GS1");
    // The search starts at 1 and passes over both lists: GS1 and GS3 are imported, GS2 is in the
    // own table, so GS4 is the first free name.
    EXPECT_EQ(NextFreeGSAliasAmong({"GS1", "GS3"}, {"GS2"}, 1), "GS4");
    EXPECT_EQ(NextFreeGSAliasAmong({"GS7"}, {}, 1), "GS1");

    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.Part<GraphicsResources>().CreateExtGStateH(0.5, 1, 0, false, false, -1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(doc.Part<GraphicsResources>().NextFreeGSAlias(1), "GS1")
        << "the own table counts only beside imported names";
}

TEST(ContentHelpers, BidiUnits) {
    EXPECT_EQ(TRuzuvAduDoc::IsBidiTextH(nullptr), -1);
    EXPECT_EQ(TRuzuvAduDoc::IsBidiTextH(u""), -1);
    EXPECT_EQ(TRuzuvAduDoc::IsBidiTextH(u"abc"), -1);
    // These units include the first and last of the accepted ranges, 0590 to 08FF, FB1D to FDFF
    // and FE70 to FEFF. The loop further down takes units just outside them.
    for (char16_t u : {u'\u05D0', u'\u0590', u'\u08FF', u'\uFB1D', u'\uFDFF', u'\uFE70', u'\uFEFF'}) {
        // The Latin letter in front shows that the scan goes on past the first unit.
        const char16_t text[] = {u'a', u, 0};
        EXPECT_EQ(TRuzuvAduDoc::IsBidiTextH(text), 1) << static_cast<int>(u);
    }
    for (char16_t u : {u'\u058F', u'\u0900', u'\uFB1C', u'\uFE00', u'\uFF00'}) {
        const char16_t text[] = {u, 0};
        EXPECT_EQ(TRuzuvAduDoc::IsBidiTextH(text), -1) << static_cast<int>(u);
    }
}

TEST(ContentHelpers, ColorTokensIncludeBracketsAndNames) {
    EXPECT_TRUE(ContentSetsColor("[1 0 0] rg", false)) << "brackets are skipped";
    EXPECT_FALSE(ContentSetsColor("/CS1 1 0 0 Tf rg", false)) << "an operator between empties the numbers";
    EXPECT_TRUE(ContentSetsColor("1.0.5 0 0 rg", false)) << "a number token reads its leading number";
    // With the second argument true, setting white does not count as setting a color. Here 1 -
    // 0.99995 = 0.00005, which is inside the tolerance.
    EXPECT_FALSE(ContentSetsColor("0.99995 g", true)) << "within 0.0001 of white";
}

TEST(ContinueText, Utf16AfterByteOrderMark) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.AppendPage();
    doc.LoadFont("Helvetica", 0, 10, false);
    EXPECT_FALSE(doc.AddContinueTextH("off")) << "continued text is off";
    doc.content.continueText = true;
    doc.content.continueX = 50;
    doc.content.continueY = 700;
    // The length is passed because the text holds zero bytes, at which a plain C string would end.
    // The seventh byte is half a unit and adds no character to the output.
    EXPECT_TRUE(doc.AddContinueTextH(std::string("\xFE\xFF\x00H\x00i\x00", 7)));
    EXPECT_TRUE(doc.AddContinueTextH(""));
    EXPECT_TRUE(doc.AddContinueTextH(std::string("\xFE\xFF", 2))) << "no units: nothing written";
    EXPECT_TRUE(doc.AddContinueTextH("plain"));
    // The four accepted calls move the line by 12 each, from 700 to 652, including the two that
    // had no text to write. The refused first call does not count.
    EXPECT_DOUBLE_EQ(doc.content.continueY, 700 - 4 * 12) << "each call moves one line of 1.2 x size";
    const std::string& text = doc.CurrentPagePtr()->Content()->Buffer();
    EXPECT_NE(text.find("(Hi)"), std::string::npos) << text;
    EXPECT_NE(text.find("(plain)"), std::string::npos) << text;
}

TEST(FieldFormats, Scripts) {
    struct Case {
        int32_t grouping;
        uint32_t decimals;
        int32_t negative;
        const char* currency;
        bool prepend;
        const char* args;
    };
    // The script arguments are the decimals, the grouping, the negative style, a 0, the quoted
    // currency and the prepend flag. Grouping 7 and negative style -1 are replaced by 0, while 3
    // is passed on for both. Quotes and backslashes in the currency are escaped so that the script
    // string stays whole.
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
    EXPECT_EQ(DateFormatPicture(0), "yyyy-mm-dd HH:MM:ss");
    // Number 3 gives the same picture with time as number 0.
    EXPECT_EQ(DateFormatPicture(3), "yyyy-mm-dd HH:MM:ss");
}

TEST(FieldFormats, ActionsJoinTheFieldsTriggers) {
    IPtr<IPdfDict> field = PdfDict();
    IPtr<IPdfDict> aa = PdfDict();
    aa->Put("Bl", PdfNameObj("Keep"));
    field->Put("AA", aa);
    SetFieldFormatActions(*field, DateFormatScripts(1));
    // The second call must overwrite the F and K entries of the first, so the count below is 3:
    // Bl, F and K.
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
    other->Put("AA", PdfRef(9, 0));
    // The function gets the field dictionary alone, with nothing to look up object 9 in. It puts a
    // new dictionary with just F and K in place of the reference.
    SetFieldFormatActions(*other, DateFormatScripts(1));
    EXPECT_EQ(DynamicIPtrCast<IPdfDict>(other->Get("AA"))->Count(), 2) << "a reference is replaced";
}

TEST(FieldFormats, CheckBoxDefaultState) {
    struct Case {
        const char* dv;
        const char* v;
        bool on;
    };
    // A name in DV decides before V, as in the first row, where Off wins over Yes. Without DV the
    // name in V decides, and with neither the box is off. Names other than Off mean on.
    const Case cases[] = {
        {"Off", "Yes", false},   {nullptr, "Yes", true},    {"Yes", nullptr, true},
        {nullptr, "Off", false}, {nullptr, nullptr, false}, {"", "On", true},
    };
    for (const Case& c : cases) {
        IPtr<IPdfDict> field = PdfDict();
        // A null pointer in the table leaves the key out altogether, so absence is tested and not
        // an empty name.
        if (c.dv) field->Put("DV", PdfNameObj(c.dv));
        if (c.v) field->Put("V", PdfNameObj(c.v));
        EXPECT_EQ(CheckBoxDefaultOn(*field), c.on) << (c.dv ? c.dv : "-") << " " << (c.v ? c.v : "-");
    }
    IPtr<IPdfDict> stringValue = PdfDict();
    stringValue->Put("DV", PdfLitStr("Yes"));
    stringValue->Put("V", PdfNameObj("Off"));
    EXPECT_FALSE(CheckBoxDefaultOn(*stringValue)) << "a string DV is no name: V decides";
}

}  // namespace
