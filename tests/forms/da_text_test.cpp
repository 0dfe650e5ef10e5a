// Readers of default-appearance text and /MK colour arrays.

#include "forms/da_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "forms/form_fields.h"
#include "support/doc_access.h"

namespace {

using namespace zorva;

// Tests how default-appearance strings are split into tokens, how colour operators and font size
// are found around Tf, and how /MK colour arrays become operators. Tokens hands B15Split a list
// that already has an entry, so each use also checks that old content is removed. The colour tests
// feed these tokens on, while the array tests need a document to look up references.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> t{"stale"};
    B15Split(text, t);
    return t;
}

TEST(DaText, SplitKeepsRunsAboveBlank) {
    EXPECT_EQ(Tokens("  /Helv\t12 Tf\r\n0 g "), (std::vector<std::string>{"/Helv", "12", "Tf", "0", "g"}));
    EXPECT_TRUE(Tokens("").empty());
    // Bytes above 127 are not white space.
    EXPECT_EQ(Tokens("a\xA0" "b"), (std::vector<std::string>{"a\xA0" "b"}));
}

TEST(DaText, ColourOperatorsFollowTheLastTf) {
    struct Case {
        const char* da;
        const char* ops;
    } cases[] = {
        {"/Helv 12 Tf 0 0 1 rg", "0 0 1 rg"},
        {"0 g /Helv 12 Tf", "0 g"},
        {"/A 1 Tf 1 g /B 2 Tf 0.5 G", "0.5 G"},
        {"", "0 g"},
        {"1 0 0 rg", "0 g"},
        {"/Helv 10 Tf 0 0 0 1 k", "0 0 0 1 k"},
    };
    // Only what follows the last Tf counts. With nothing after it, or no Tf at all, the result is
    // black, "0 g"; a colour set earlier is not used.
    for (const Case& c : cases) EXPECT_EQ(B15DAColorOps(Tokens(c.da)), c.ops) << c.da;
}

TEST(DaText, FontSizeBeforeTheFirstTf) {
    struct Case {
        const char* da;
        double size;
    } cases[] = {
        {"/Helv 0 Tf 0 g", 0},   {"/Helv 12 Tf 0 g", 12},     {"", 0},          {" Tf", 0},
        {"/Helv Tf", 0},         {"12 Tf", 12},               {"/F 9.5 Tf", 9.5}, {"/F 7x Tf", 7},
        {"/F 1e999 Tf", 0},      {"/F .5 Tf /G 3 Tf", 0.5},   {"0.5 g", 0},
    };
    // The size is the token before the first Tf, read as far as it is a number: "7x" gives 7. A
    // missing, non-numeric or overflowing size gives 0.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(DAFontSize0(c.da), c.size) << c.da;
}

class MkColours : public testsupport::WithDoc<testsupport::DocTest> {};

TEST_F(MkColours, OperatorByComponentCount) {
    const FormFields& fields = Doc().Part<FormFields>();
    auto arr = [](std::vector<double> v) {
        IPtr<IPdfArray> a = PdfArray();
        for (double x : v) a->Add(PdfReal(x));
        return IPtr<IPdfObj>(a);
    };
    // The flag picks the operator's case: true gives the fill forms g, rg and k, false the stroke
    // forms such as RG.
    EXPECT_EQ(MKColorOps(fields, arr({0.5}), true), "0.5 g");
    EXPECT_EQ(MKColorOps(fields, arr({1, 0, 0}), false), "1 0 0 RG");
    EXPECT_EQ(MKColorOps(fields, arr({0, 0, 0, 1}), true), "0 0 0 1 k");
    // Only 1, 3 or 4 components name a colour space; other counts, like values that are not
    // arrays, give an empty text.
    EXPECT_EQ(MKColorOps(fields, arr({0, 1}), true), "");
    EXPECT_EQ(MKColorOps(fields, arr({}), true), "");
    EXPECT_EQ(MKColorOps(fields, PdfInt(1), true), "");
    EXPECT_EQ(MKColorOps(fields, nullptr, true), "");
    // A non-number element reads as 0.
    IPtr<IPdfArray> mixed = PdfArray();
    mixed->Add(PdfNameObj("x"));
    EXPECT_EQ(MKColorOps(fields, mixed, true), "0 g");
}

TEST_F(MkColours, ArrayHeldInTheImportedPool) {
    ImportedObjects& pool = Doc().Part<ImportedObjects>();
    IPtr<IPdfArray> a = PdfArray();
    for (int i = 0; i < 3; ++i) a->Add(PdfReal(i == 2 ? 1 : 0));
    const uint32_t n = pool.AllocObjNum();
    pool.StoreObject(n, a);
    EXPECT_EQ(MKColorOps(Doc().Part<FormFields>(), PdfRef(n, 0), true), "0 0 1 rg");
    // Nothing was stored under n + 5, so the reference leads nowhere and counts as no colour.
    EXPECT_EQ(MKColorOps(Doc().Part<FormFields>(), PdfRef(n + 5, 0), true), "");
}

}  // namespace
