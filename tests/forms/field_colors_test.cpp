// Field colours and the font part of the default appearance: what is read
// from /MK and /DA, what the setters write there, and the colours kept for
// the field created last.

#include "forms/field_colors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "document/doc.h"
#include "forms/field_appearance_chars.h"
#include "forms/field_font.h"
#include "support/doc_access.h"
#include "support/written_text.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::WrittenText;

// Checks how field colours and the default appearance string are read and rewritten. Each case
// takes a fresh text field stripped of /DA and /MK, puts in just the entry under test, makes one
// call and compares the returned numbers or the written PDF text. Kind 0 stands for the background
// in /BG, 1 for the border in /BC and 2 for the text colour in /DA. Colour numbers hold red in the
// lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
IPtr<IPdfArray> Numbers(std::initializer_list<double> values) {
    IPtr<IPdfArray> out = PdfArray();
    for (double v : values) out->Add(PdfReal(v));
    return out;
}

class FieldColors : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    // A created text field with no /DA and no /MK, and its dictionary.
    uint32_t Bare() {
        // Each field needs a name of its own, since text fields created with one name become
        // widgets of one field and would share its entries.
        const std::string name = "t" + std::to_string(++made_);
        const int32_t h = pdfCreateTextField(pdf, name.c_str(), 0, 0, 0, 10, 10, 100, 20);
        EXPECT_GT(h, 0);
        // Both entries are dropped so that a case sees only what it puts there itself, not what
        // creating the field wrote.
        Dict(h)->Drop("DA");
        Dict(h)->Drop("MK");
        return static_cast<uint32_t>(h);
    }
    IPtr<IPdfDict> Dict(int32_t h) { return FieldLookOf(Doc(), static_cast<uint32_t>(h)).dict; }
    IPtr<IPdfDict> MK(uint32_t h) { return LookSubDict(Doc(), FieldLookOf(Doc(), h), "MK"); }

private:
    int made_ = 0;
};

// What each kind reads from the dictionary; colours converted to RGB,
// space 3 whenever one was read.
TEST_F(FieldColors, ReadsColoursFromMKAndDA) {
    struct Case {
        const char* da;       // null: no /DA
        const char* key;      // /MK entry set to array, null none
        IPtr<IPdfArray> array;
        // The kind picks the entry that is read: a field with only /BC answers kind 1, but gives 0
        // for kind 0.
        int32_t kind;
        int32_t result;
        uint32_t color;
    };
    // Components are clamped to 0..1 and a trailing letter is ignored: "2 -1 0.5x rg" gives red
    // 255, green 0 and blue 128, so 0x8000FF. Text without a colour operator, or without a
    // complete font setting, reads as black with success. Only a stroking colour or too few
    // operands give 0, as does an array of no or two numbers.
    const Case cases[] = {
        {"/Helv 12 Tf 0 g", nullptr, nullptr, 2, -1, 0},
        {"/Helv 0 Tf 1 0 0 rg", nullptr, nullptr, 2, -1, 0x0000FF},
        {"/Helv 0 Tf 0 0 1 rg", nullptr, nullptr, 2, -1, 0xFF0000},
        {"/Helv 12 Tf", nullptr, nullptr, 2, -1, 0},
        {"/Helv 12 Tf 0 0 1 RG", nullptr, nullptr, 2, 0, 0},
        {"/Helv 12 Tf 0.5 G", nullptr, nullptr, 2, 0, 0},
        {"/F1 10 Tf 0 0 0 1 k", nullptr, nullptr, 2, -1, 0},
        {"/F1 10 Tf 0 0 0 0 k", nullptr, nullptr, 2, -1, 0xFFFFFF},
        {"/F1 10 Tf 0.5 g", nullptr, nullptr, 2, -1, 0x808080},
        {"/F1 10 Tf 2 -1 0.5x rg", nullptr, nullptr, 2, -1, 0x8000FF},
        {"/F1 10 Tf 1 0 rg", nullptr, nullptr, 2, 0, 0},
        {"0.5 g", nullptr, nullptr, 2, -1, 0},
        {"/Helv Tf", nullptr, nullptr, 2, -1, 0},
        {nullptr, nullptr, nullptr, 2, -1, 0},
        {nullptr, "BG", Numbers({1, 0, 0}), 0, -1, 0x0000FF},
        {nullptr, "BG", Numbers({0.5}), 0, -1, 0x808080},
        {nullptr, "BG", Numbers({}), 0, 0, 0},
        {nullptr, "BG", Numbers({0, 1}), 0, 0, 0},
        {nullptr, "BG", Numbers({0, 0, 0, 1}), 0, -1, 0},
        {nullptr, "BC", Numbers({0, 0, 1}), 1, -1, 0xFF0000},
        {nullptr, "BC", Numbers({0, 0, 1}), 0, 0, 0},
        {nullptr, nullptr, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.da ? c.da : "") + (c.key ? c.key : "") + " kind " + std::to_string(c.kind));
        const uint32_t h = Bare();
        if (c.da) Dict(h)->Put("DA", PdfLitStr(c.da));
        if (c.key) {
            IPtr<IPdfDict> mk = PdfDict();
            mk->Put(c.key, c.array);
            Dict(h)->Put("MK", mk);
        }
        // Both outputs start at 7, a value no case expects, so the checks prove that they are
        // written even when no colour is found; both are then 0.
        int32_t space = 7;
        uint32_t color = 7;
        EXPECT_EQ(pdfGetFieldColor(pdf, h, c.kind, &space, &color), c.result);
        EXPECT_EQ(color, c.color);
        EXPECT_EQ(space, c.result ? 3 : 0);
        EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0) << "no readable colour is no refusal";
    }
}

// What the setters write: text colour and font rewrite /DA and keep what
// they do not change; background and border go to /MK as reals.
TEST_F(FieldColors, SettersRewriteDAAndMK) {
    struct Case {
        const char* what;
        const char* da;  // null: no /DA
        std::function<int32_t(void*, uint32_t)> set;
        int32_t result;
        const char* key;
        std::string want;
    };
    // Each byte is divided by 255: 0x80FF00 has blue 128, and 128 / 255 is written as
    // 0.501960784313725. The highest byte has no effect, so 0xFF000000 is black. Missing parts of
    // /DA are filled with /Helv, 12 and "0 g", while an existing size keeps its spelling, such as
    // 08.50. In the font call an empty name keeps the font and a size of 0 keeps the size.
    const Case cases[] = {
        {"text colour", "/Helv 10 Tf 0 g", [](void* p, uint32_t h) { return pdfSetFieldColor(p, h, 2, 0, 255); },
         -1, "DA", "(/Helv 10 Tf 1 0 0 rg)"},
        {"text colour without DA", nullptr, [](void* p, uint32_t h) { return pdfSetFieldColor(p, h, 2, 9, 255); },
         -1, "DA", "(/Helv 12 Tf 1 0 0 rg)"},
        {"text colour drops stroking and CMYK", "/F2 7 Tf 0 0 1 RG 0 0 0 1 k",
         [](void* p, uint32_t h) { return pdfSetFieldColor(p, h, 2, 0, 0x80FF00u); }, -1, "DA",
         "(/F2 7 Tf 0 1 0.501960784313725 rg)"},
        {"size kept as text", "/Helv 08.50 Tf 0 g",
         [](void* p, uint32_t h) { return pdfSetFieldColor(p, h, 2, 0, 0xFF000000u); }, -1, "DA",
         "(/Helv 08.50 Tf 0 0 0 rg)"},
        {"font size", "/Helv 12 Tf 0 0 1 rg", [](void* p, uint32_t h) { return pdfSetFieldFontSize(p, h, 9.5); },
         -1, "DA", "(/Helv 9.5 Tf 0 0 1 rg)"},
        {"font size without DA", nullptr, [](void* p, uint32_t h) { return pdfSetFieldFontEx(p, h, 9.5); }, -1,
         "DA", "(/Helv 9.5 Tf 0 g)"},
        {"font size of a DA without size", "/Helv Tf",
         [](void* p, uint32_t h) { return pdfSetFieldFontSize(p, h, 20); }, -1, "DA", "(/Helv 20 Tf 0 g)"},
        {"font name keeps the size", "/Helv 12 Tf 0 g",
         [](void* p, uint32_t h) { return pdfSetFieldFontA(p, static_cast<int32_t>(h), "Cour", 0); }, 1, "DA",
         "(/Cour 12 Tf 0 g)"},
        {"empty font name keeps the font", "/Helv 12 Tf 0 g",
         [](void* p, uint32_t h) { return pdfSetFieldFontA(p, static_cast<int32_t>(h), "", 8); }, 1, "DA",
         "(/Helv 8 Tf 0 g)"},
        {"background", nullptr, [](void* p, uint32_t h) { return pdfSetFieldColor(p, h, 0, 0, 0x00FF00); }, -1,
         "BG", "[0 1 0]"},
        {"border", nullptr, [](void* p, uint32_t h) { return pdfSetFieldColor(p, h, 1, 0, 0x0000FF); }, -1, "BC",
         "[1 0 0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t h = Bare();
        if (c.da) Dict(h)->Put("DA", PdfLitStr(c.da));
        EXPECT_EQ(c.set(pdf, h), c.result);
        // /DA lies in the field's own dictionary, while the two colour arrays lie one level down
        // in /MK, which the setter has to create because Bare dropped it.
        const IPtr<IPdfObj> got = std::string(c.key) == "DA" ? Dict(h)->Get("DA") : MK(h)->Get(c.key);
        EXPECT_EQ(WrittenText(got), c.want);
    }
}

TEST_F(FieldColors, DAFontSize) {
    // An empty /DA gives the default 12, but one that has Tf without a number gives 0. Otherwise
    // the leading number counts: "7.5pt" gives 7.5 and "1e1" gives 10.
    const struct {
        const char* da;
        double size;
    } cases[] = {{"/Helv 9 Tf 0 g", 9}, {"", 12}, {"/Helv Tf", 0}, {"/Helv 7.5pt Tf", 7.5}, {"/Helv 1e1 Tf", 10}};
    for (const auto& c : cases) {
        const uint32_t h = Bare();
        Dict(h)->Put("DA", PdfLitStr(c.da));
        EXPECT_EQ(GetFieldDAFontSize(Doc(), h), c.size) << c.da;
    }
    // An unknown handle gives 0 as well, so 0 doesn't tell a missing field from a missing size.
    EXPECT_EQ(GetFieldDAFontSize(Doc(), 999), 0);
}

// The colours for the field created last are remembered even without a
// field, and a new document on the same handle keeps them.
TEST_F(FieldColors, CurrentFieldColours) {
    // No field exists yet. The call still succeeds and logs nothing, because the colour is kept
    // for later.
    EXPECT_EQ(pdfSetFieldBackColor(pdf, 0x123456), -1);
    EXPECT_EQ(pdfGetFieldBackColor(pdf), 0x123456u);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0);
    // Bare drops /MK after creation. The border setter below then makes a new one with /BC alone,
    // so a remembered background isn't added along with it.
    const uint32_t h = Bare();
    EXPECT_EQ(pdfSetFieldBorderColor(pdf, 0x0000FF), -1);
    EXPECT_EQ(pdfSetFieldTextColor(pdf, 0xFF0000), -1);
    EXPECT_EQ(WrittenText(MK(h)->Get("BC")), "[1 0 0]");
    EXPECT_FALSE(MK(h)->HasKey("BG")) << "set before the field was made";
    // The font part is the default one, as Bare removed /DA before the text colour was set.
    EXPECT_EQ(WrittenText(Dict(h)->Get("DA")), "(/Helv 12 Tf 0 0 1 rg)");
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    EXPECT_EQ(pdfGetFieldBackColor(pdf), 0x123456u);
    EXPECT_EQ(pdfGetFieldBorderColor(pdf), 0x0000FFu);
    EXPECT_EQ(pdfGetFieldTextColor(pdf), 0xFF0000u);
    // A null handle reads as 0, the same number as black.
    EXPECT_EQ(pdfGetFieldBackColor(nullptr), 0u);
}

}  // namespace
