// Widget looks of created and imported fields: border, rotation,
// highlighting, alignment, rectangle and captions as the exports read and
// write them, sub-dictionaries an imported file holds by reference, and
// the mark that gives a changed imported field a new appearance at save.

#include "forms/field_appearance_chars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "document/doc.h"
#include "forms/field_font.h"
#include "forms/form_fields.h"
#include "support/doc_access.h"
#include "support/pdf_bytes.h"
#include "support/written_text.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::WrittenText;

std::u16string Units(const uint16_t* text) {
    std::u16string out;
    for (; text && *text; ++text) out += static_cast<char16_t>(*text);
    return out;
}

class WidgetLooks : public testsupport::WithDoc<testsupport::PageTest> {
public:
    uint32_t Field() {
        const std::string name = "f" + std::to_string(++made_);
        const int32_t h = pdfCreateTextField(pdf, name.c_str(), 0, 0, 0, 10, 10, 100, 20);
        EXPECT_GT(h, 0);
        return static_cast<uint32_t>(h);
    }
    IPtr<IPdfDict> Dict(uint32_t h) { return FieldLookOf(Doc(), h).dict; }
    IPtr<IPdfDict> Sub(uint32_t h, const char* key) { return LookSubDict(Doc(), FieldLookOf(Doc(), h), key); }

private:
    int made_ = 0;
};

// Each setter's value as stored and as its getter reads it back.
TEST_F(WidgetLooks, SettersAndGettersRoundTrip) {
    struct Case {
        const char* what;
        std::function<int32_t(void*, uint32_t)> set;
        std::function<double(void*, uint32_t)> get;
        double read;
        std::function<IPtr<IPdfObj>(WidgetLooks&, uint32_t)> stored;
        std::string want;
    };
    auto bs = [](const char* key) {
        return [key](WidgetLooks& t, uint32_t h) { return t.Sub(h, "BS") ? t.Sub(h, "BS")->Get(key) : nullptr; };
    };
    auto own = [](const char* key) { return [key](WidgetLooks& t, uint32_t h) { return t.Dict(h)->Get(key); }; };
    auto style = [](void* p, uint32_t h) { return static_cast<double>(pdfGetFieldBorderStyle(p, h)); };
    auto highlight = [](void* p, uint32_t h) { return static_cast<double>(pdfGetFieldHighlightMode(p, h)); };
    auto align = [](void* p, uint32_t h) { return static_cast<double>(pdfGetFieldTextAlign(p, h)); };
    const Case cases[] = {
        {"style 4 is dashed", [](void* p, uint32_t h) { return pdfSetFieldBorderStyle(p, h, 4); }, style, 4,
         bs("S"), "/D"},
        {"style 1 is beveled", [](void* p, uint32_t h) { return pdfSetFieldBorderStyle(p, h, 1); }, style, 1,
         bs("S"), "/B"},
        {"style 0 is solid", [](void* p, uint32_t h) { return pdfSetFieldBorderStyle(p, h, 0); }, style, 0, bs("S"),
         "/S"},
        {"style 5 writes solid", [](void* p, uint32_t h) { return pdfSetFieldBorderStyle(p, h, 5); }, style, 0,
         bs("S"), "/S"},
        {"style -1 writes solid", [](void* p, uint32_t h) { return pdfSetFieldBorderStyle(p, h, -1); }, style, 0,
         bs("S"), "/S"},
        {"border width", [](void* p, uint32_t h) { return pdfSetFieldBorderWidth(p, h, 2.5); },
         [](void* p, uint32_t h) { return pdfGetFieldBorderWidth(p, h); }, 2.5, bs("W"), "2.5"},
        {"orientation as given", [](void* p, uint32_t h) { return pdfSetFieldOrientation(p, h, 45); },
         [](void* p, uint32_t h) { return static_cast<double>(pdfGetFieldOrientation(p, h)); }, 45,
         [](WidgetLooks& t, uint32_t h) { return t.Sub(h, "MK")->Get("R"); }, "45"},
        {"highlight 7 writes invert", [](void* p, uint32_t h) { return pdfSetFieldHighlightMode(p, h, 7); },
         highlight, 1, own("H"), "/I"},
        {"highlight -2 writes invert", [](void* p, uint32_t h) { return pdfSetFieldHighlightMode(p, h, -2); },
         highlight, 1, own("H"), "/I"},
        {"highlight push", [](void* p, uint32_t h) { return pdfSetFieldHighlightMode(p, h, 3); }, highlight, 3,
         own("H"), "/P"},
        {"alignment right", [](void* p, uint32_t h) { return pdfSetFieldTextAlign(p, h, 2); }, align, 2, own("Q"),
         "2"},
        {"alignment 3 writes 0", [](void* p, uint32_t h) { return pdfSetFieldTextAlign(p, h, 3); }, align, 0,
         own("Q"), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t h = Field();
        EXPECT_EQ(c.set(pdf, h), -1);
        EXPECT_EQ(c.get(pdf, h), c.read);
        EXPECT_EQ(WrittenText(c.stored(*this, h)), c.want);
    }
    // A new border style dictionary holds the style alone: no dash array.
    const uint32_t h = Field();
    Dict(h)->Drop("BS");
    EXPECT_EQ(pdfGetFieldBorderStyle(pdf, h), 0);
    EXPECT_EQ(pdfGetFieldBorderWidth(pdf, h), 0) << "no default width";
    ASSERT_EQ(pdfSetFieldBorderStyle(pdf, h, 4), -1);
    EXPECT_EQ(WrittenText(Dict(h)->Get("BS")), "<< /S /D >>");
}

// Values a file may hold that the getters read as 0.
TEST_F(WidgetLooks, UnreadableValuesReadAsZero) {
    const uint32_t h = Field();
    IPtr<IPdfDict> bs = PdfDict();
    bs->Put("S", PdfNameObj("Dashed"));
    bs->Put("W", PdfNameObj("thick"));
    Dict(h)->Put("BS", bs);
    Dict(h)->Put("H", PdfNameObj("Push"));
    Dict(h)->Put("Q", PdfReal(1.5));
    EXPECT_EQ(pdfGetFieldBorderStyle(pdf, h), 0);
    EXPECT_EQ(pdfGetFieldBorderWidth(pdf, h), 0);
    EXPECT_EQ(pdfGetFieldHighlightMode(pdf, h), 0);
    EXPECT_EQ(pdfGetFieldTextAlign(pdf, h), 0);
    Dict(h)->Drop("H");
    EXPECT_EQ(pdfGetFieldHighlightMode(pdf, h), 0) << "no /H reads none";
}

// The rectangle is stored as given, in the page's PDF space, and read
// back only from an array of four entries.
TEST_F(WidgetLooks, Rectangle) {
    const uint32_t h = Field();
    const double box[] = {110, 40, 10, 20};
    ASSERT_EQ(pdfSetFieldBBox(pdf, h, box), -1);
    EXPECT_EQ(WrittenText(Dict(h)->Get("Rect")), "[110 40 10 20]");
    double r[4] = {9, 9, 9, 9};
    EXPECT_TRUE(GetFieldRectOut(Doc(), h, r[0], r[1], r[2], r[3]));
    EXPECT_EQ((std::vector<double>(r, r + 4)), (std::vector<double>{110, 40, 10, 20}));
    IPtr<IPdfArray> three = PdfArray();
    for (int v : {1, 2, 3}) three->Add(PdfInt(v));
    Dict(h)->Put("Rect", three);
    EXPECT_FALSE(GetFieldRectOut(Doc(), h, r[0], r[1], r[2], r[3]));
    EXPECT_EQ((std::vector<double>(r, r + 4)), (std::vector<double>{0, 0, 0, 0}));
}

// Captions: the 8-bit form hands out the stored bytes, the UTF-16 form the
// decoded text; kinds beyond 2 read /CA.
TEST_F(WidgetLooks, Captions) {
    struct Case {
        const char* what;
        const char* key;
        std::string stored;
        int32_t kind;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"UTF-16BE with its mark", "CA", std::string("\xFE\xFF\0O\0K", 6), 0, "\xFE\xFF", u"OK"},
        {"PDFDocEncoding bullet", "CA", "\x80", 0, "\x80", u"\u2022"},
        {"rollover", "RC", "over", 1, "over", u"over"},
        {"alternate", "AC", "down", 2, "down", u"down"},
        {"kind 5 reads the normal caption", "CA", "plain", 5, "plain", u"plain"},
        {"kind 1 without RC", "CA", "plain", 1, "", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t h = Field();
        IPtr<IPdfDict> mk = PdfDict();
        mk->Put(c.key, PdfLitStr(c.stored));
        Dict(h)->Put("MK", mk);
        const char* bytes = pdfGetFormFieldCaptionExA(pdf, h, c.kind);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes), c.bytes);  // stops at the first zero byte
        EXPECT_EQ(Units(pdfGetFormFieldCaptionExW(pdf, h, c.kind)), c.text);
        if (c.kind == 0) {
            EXPECT_EQ(Units(pdfGetFormFieldCaptionW(pdf, h)), c.text);
            EXPECT_EQ(std::string(pdfGetFormFieldCaption(pdf, h)), c.bytes);
        }
    }
}

// One page of another file: text fields a and b share a border-colour
// dictionary held by reference, a also holds its border style by
// reference; field p keeps its alignment and default appearance for its
// two widget kids; c is a check box.
const std::vector<std::string> kImported = {
    "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 8 0 R 10 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 9 0 R 10 0 R 11 0 R] >>",
    "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [10 10 110 30] /MK 6 0 R /BS 7 0 R"
    " /DA (/Helv 12 Tf 0 0 1 rg) /P 3 0 R >>",
    "<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /Rect [10 40 110 60] /MK 6 0 R /P 3 0 R >>",
    "<< /BG [1 1 0] /CA (x) >>",
    "<< /W 3 /S /D >>",
    "<< /FT /Tx /T (p) /Q 2 /DA (/Helv 9 Tf 0 g) /Kids [9 0 R 11 0 R] >>",
    "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [10 70 110 90] /P 3 0 R >>",
    "<< /Type /Annot /Subtype /Widget /FT /Btn /T (c) /Rect [10 100 22 112] /P 3 0 R >>",
    "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [150 70 250 90] /P 3 0 R >>",
};

class ImportedLooks : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    void SetUp() override {
        testsupport::WithDoc<testsupport::DocTest>::SetUp();
        form_ = testsupport::BuildPdf(kImported);
        pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
        ASSERT_EQ(pdfOpenImportBuffer(pdf, form_.data(), static_cast<uint32_t>(form_.size())), 0);
        ASSERT_GT(pdfImportPage(pdf, 1), 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        for (const char* name : {"a", "b", "p", "c"}) {
            handles_[name] = pdfFindFieldA(pdf, name);
            ASSERT_NE(handles_[name], 0u) << name;
        }
    }
    uint32_t H(const char* name) { return handles_[name]; }
    IPtr<IPdfDict> Dict(uint32_t h) { return Doc().Part<FormFields>().ResolveFieldDictH(h); }
    bool Marked(uint32_t h) {
        const AcroField* f = Doc().Part<FormFields>().FindImportedField(h);
        return f && f->apDirty;
    }
    uint32_t Kid() {
        const AcroField* p = Doc().Part<FormFields>().FindImportedField(H("p"));
        return p && !p->kidHandles.empty() ? static_cast<uint32_t>(p->kidHandles[0]) : 0;
    }

private:
    std::string form_;
    std::map<std::string, uint32_t> handles_;
};

// Getters follow references through the imported objects; a setter gives
// the field its own copy, so the other field sharing the dictionary keeps
// its look and nothing else of the dictionary is lost.
TEST_F(ImportedLooks, ReferencedSubDictionariesAreFollowed) {
    const uint32_t a = H("a"), b = H("b");
    uint32_t color = 0;
    int32_t space = 0;
    EXPECT_EQ(pdfGetFieldColor(pdf, a, 0, &space, &color), -1);
    EXPECT_EQ(color, 0x00FFFFu);
    EXPECT_EQ(pdfGetFieldBorderStyle(pdf, a), 4);
    EXPECT_EQ(pdfGetFieldBorderWidth(pdf, a), 3);
    EXPECT_EQ(std::string(pdfGetFormFieldCaptionA(pdf, b)), "x");

    ASSERT_EQ(pdfSetFieldColor(pdf, a, 0, 0, 0x0000FF), -1);
    ASSERT_EQ(pdfSetFieldBorderWidth(pdf, a, 2), -1);
    EXPECT_EQ(pdfGetFieldColor(pdf, a, 0, &space, &color), -1);
    EXPECT_EQ(color, 0x0000FFu);
    EXPECT_EQ(std::string(pdfGetFormFieldCaptionA(pdf, a)), "x") << "the copy keeps the caption";
    EXPECT_EQ(pdfGetFieldBorderStyle(pdf, a), 4) << "and the style";
    EXPECT_EQ(pdfGetFieldBorderWidth(pdf, a), 2);
    EXPECT_EQ(pdfGetFieldColor(pdf, b, 0, &space, &color), -1);
    EXPECT_EQ(color, 0x00FFFFu) << "the field sharing the old dictionary keeps it";
}

// The alignment and font size of a widget kid come from its parent field.
TEST_F(ImportedLooks, KidsInheritAlignmentAndFontSize) {
    const uint32_t kid = Kid();
    ASSERT_NE(kid, 0u);
    EXPECT_EQ(pdfGetFieldTextAlign(pdf, kid), 2);
    EXPECT_EQ(GetFieldDAFontSize(Doc(), kid), 9);
    EXPECT_EQ(GetFieldDAFontSize(Doc(), H("a")), 12);
}

// Changing the font, colours, border, alignment or rectangle of an
// imported text field marks it for a new appearance; highlighting and
// other kinds of field are left unmarked.
TEST_F(ImportedLooks, LookChangesMarkTextFields) {
    struct Case {
        const char* what;
        const char* field;
        std::function<int32_t(void*, uint32_t)> change;
        bool marked;
    };
    const double box[] = {10, 10, 150, 30};
    const Case cases[] = {
        {"highlight", "a", [](void* p, uint32_t h) { return pdfSetFieldHighlightMode(p, h, 2); }, false},
        {"font", "a", [](void* p, uint32_t h) { return pdfSetFieldFontA(p, static_cast<int32_t>(h), "Cour", 0); },
         true},
        {"font size", "b", [](void* p, uint32_t h) { return pdfSetFieldFontSize(p, static_cast<int32_t>(h), 20); },
         true},
        {"background", "p", [](void* p, uint32_t h) { return pdfSetFieldColor(p, h, 0, 0, 0xFF); }, true},
        {"check box border", "c", [](void* p, uint32_t h) { return pdfSetFieldBorderWidth(p, h, 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t h = H(c.field);
        EXPECT_FALSE(Marked(h));
        EXPECT_NE(c.change(pdf, h), 0);
        EXPECT_EQ(Marked(h), c.marked);
    }
    EXPECT_TRUE(Marked(Kid())) << "a parent's mark reaches its widget";
    EXPECT_EQ(PdfGetStr(Dict(H("a"))->Get("DA")), "/Cour 12 Tf 0 0 1 rg");
    EXPECT_EQ(PdfGetStr(Dict(H("b"))->Get("DA")), "/Helv 20 Tf 0 g");
    // Alignment and rectangle mark as well.
    for (auto change : {std::function<int32_t()>([&] { return pdfSetFieldTextAlign(pdf, H("b"), 1); }),
                        std::function<int32_t()>([&] { return pdfSetFieldBBox(pdf, H("b"), box); })}) {
        Doc().Part<FormFields>().FindImportedField(H("b"))->apDirty = false;
        EXPECT_EQ(change(), -1);
        EXPECT_TRUE(Marked(H("b")));
    }
}

}  // namespace
