// Generated appearances of created fields, asserted on the content text:
// sizes, positions and line breaks as the field's dictionary asks for them.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "forms/check_marks.h"
#include "foundation/pdf_object.h"
#include "serializer/field_appearances.h"

namespace {

using namespace zorva;

// Corners are given lower left first, so w and h double as the upper right corner and the box
// always starts at the origin.
IPtr<IPdfArray> Rect(double w, double h) {
    IPtr<IPdfArray> r = PdfArray();
    for (double v : {0.0, 0.0, w, h}) r->Add(PdfReal(v));
    return r;
}

// Builds the choice list in either of its two forms, in the order given, which is also the row
// order a list box draws.
IPtr<IPdfArray> Options(const std::vector<std::vector<std::string>>& options) {
    IPtr<IPdfArray> opt = PdfArray();
    for (const auto& o : options) {
        // A single string is both export value and display text. Two strings become a nested array
        // with the export value first, so {"2", "Two"} shows Two and exports 2.
        if (o.size() == 1) {
            opt->Add(PdfLitStr(o[0]));
            continue;
        }
        IPtr<IPdfArray> pair = PdfArray();
        for (const std::string& s : o) pair->Add(PdfLitStr(s));
        opt->Add(pair);
    }
    return opt;
}

// A field of 100 by 20 with automatic size unless a setter says otherwise.
struct Field {
    std::string ft = "Tx";
    // Field flags as in the PDF standard: 0x1000 is multi-line, 0x2000 password and 0x20000 combo
    // box, so 0x3000 is a multi-line password. A Ch field without the combo flag is drawn as a
    // list box.
    int64_t ff = 0;
    // Size 0 in the Tf operator asks for automatic sizing.
    std::string da = "/Helv 0 Tf 0 g";
    std::string value;
    std::vector<std::vector<std::string>> options;
    double w = 100;
    double h = 20;
    Field& Ft(std::string v) { return ft = std::move(v), *this; }
    Field& Ff(int64_t v) { return ff = v, *this; }
    Field& Da(std::string v) { return da = std::move(v), *this; }
    Field& Value(std::string v) { return value = std::move(v), *this; }
    Field& Options(std::vector<std::vector<std::string>> v) { return options = std::move(v), *this; }
    Field& W(double v) { return w = v, *this; }
    Field& H(double v) { return h = v, *this; }
};

// Writes the described field into a dictionary and returns the content text generated from it. The
// one dictionary serves as both dictionary arguments, and the size is read back from its /Rect
// rather than taken from f.
std::string Draw(const Field& f) {
    IPtr<IPdfDict> d = PdfDict();
    d->Put("FT", PdfNameObj(f.ft));
    d->Put("Rect", Rect(f.w, f.h));
    // Empty strings, zero flags and empty option lists leave their key out altogether, so those
    // cases exercise the absent entry and not an empty one.
    if (!f.da.empty()) d->Put("DA", PdfLitStr(f.da));
    if (f.ff != 0) d->Put("Ff", PdfInt(f.ff));
    if (!f.value.empty()) d->Put("V", PdfLitStr(f.value));
    if (!f.options.empty()) d->Put("Opt", Options(f.options));
    double w = 0;
    double h = 0;
    WidgetSize(*d, w, h);
    return TextFieldAppearance(*d, *d, w, h);
}

// A single line is centred by its font size: (20 - 11.52) / 2 gives the baseline 4.24, and size 12
// gives 4. Automatic sizes stay at 4 for a height of 6 and at 40 for a height of 100. Multi-line
// baselines start one font size below the top, 40 - 12 = 28, and step down by 12; at height 30
// they are 18 and 6, and a third at -6 is dropped. A list row's highlight begins 3 below its
// baseline, so baseline 16 gives 13.
TEST(FieldAppearances, TextAndChoiceFields) {
    const struct {
        const char* what;
        Field field;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"automatic size", Field().Value("Hi"), {"BT\n/Helv 11.52 Tf\n0 g\n2 4.24 Td\n(Hi) Tj\nET\n"}, {}},
        {"size 12", Field().Da("/Helv 12 Tf 0 g").Value("Hi"), {"/Helv 12 Tf\n0 g\n2 4 Td\n(Hi) Tj"}, {}},
        {"automatic size of a low field", Field().Value("x").H(6), {"/Helv 4 Tf"}, {}},
        {"automatic size of a high field", Field().Value("x").H(100), {"/Helv 40 Tf"}, {}},
        {"multi-line wraps at the last blank of 16",
         Field().Ff(0x1000).Da("/Helv 12 Tf 0 g").Value("The quick brown fox jumps").H(40),
         {"1 0 0 1 2 28 Tm\n(The quick brown ) Tj\n1 0 0 1 2 16 Tm\n(fox jumps) Tj\nET\n"},
         {}},
        {"multi-line cuts a long word at 16",
         Field().Ff(0x1000).Da("/Helv 12 Tf 0 g").Value("abcdefghijklmnopqrstu").H(40),
         {"(abcdefghijklmnop) Tj", "(qrstu) Tj"},
         {}},
        {"multi-line lines stop at the bottom",
         Field().Ff(0x1000).Da("/Helv 12 Tf 0 g").Value("one two three four five six seven").W(40).H(30),
         {"1 0 0 1 2 18 Tm\n(one ) Tj\n1 0 0 1 2 6 Tm\n(two ) Tj\nET\n"},
         {"(three"}},
        {"a line feed breaks a multi-line value",
         Field().Ff(0x1000).Da("/Helv 12 Tf 0 g").Value("ab\ncd").H(40),
         {"(ab) Tj\n1 0 0 1 2 16 Tm\n(cd) Tj"},
         {"\\n"}},
        {"empty value",
         Field(),
         {"0 G 1 w 10 M .5 .5 99 19 re s\n/Tx BMC\nq\n1 1 98 18 re W n\nQ\nEMC\n"},
         {"BT"}},
        {"password", Field().Ff(0x2000).Value("secret"), {"(******) Tj"}, {"secret"}},
        {"multi-line password", Field().Ff(0x3000).Value("pin"), {"(***) Tj"}, {"pin"}},
        {"combo box shows its value on one line",
         Field().Ft("Ch").Ff(0x20000).Da("/Helv 12 Tf 0 g").Value("Two").Options({{"One"}, {"Two"}}),
         {"2 4 Td\n(Two) Tj\nET\n"},
         {"(One)", "Tm"}},
        {"list box highlights the selected row by its display",
         Field().Ft("Ch").Da("/Helv 12 Tf 0 g").Value("Two").Options({{"1", "One"}, {"2", "Two"}}).H(40),
         {"0.6 0.75 0.85 rg 1 13 98 12 re f\nBT\n/Helv 12 Tf\n0 g\n1 0 0 1 2 28 Tm\n(One) Tj\n1 0 0 1 2 16 Tm\n(Two) "
          "Tj\nET\n"},
         {"rg 1 25"}},
        {"list box highlights by the export value",
         Field().Ft("Ch").Da("/Helv 12 Tf 0 g").Value("1").Options({{"1", "One"}, {"2", "Two"}}).H(40),
         {"0.6 0.75 0.85 rg 1 25 98 12 re f\n"},
         {"rg 1 13"}},
    };
    for (const auto& c : cases) {
        const std::string text = Draw(c.field);
        // The fragments are searched for independently, so their order is checked only within one
        // string.
        for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << c.what << "\n" << text;
        for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.what << "\n" << text;
        // The text must close the clipped state and the marked content. These are its last six
        // characters, and a shorter text would make substr throw.
        EXPECT_EQ(text.substr(text.size() - 6), "Q\nEMC\n") << c.what;
    }
}

// Marks are centred by glyph width: at size 6.77 the check glyph is 0.845 em wide, so x is (12 -
// 6.77 * 0.845) / 2 = 3.139675, while the dot at 0.791 em starts at 3.322465. The last argument
// selects the conformance form, which draws the marks as paths and needs no font.
TEST(FieldAppearances, ButtonsAndCheckMarks) {
    // With no caption entry the text is empty and has no width, so it starts at the middle, x =
    // 30.
    IPtr<IPdfDict> button = PdfDict();
    button->Put("Rect", Rect(60, 20));
    const struct {
        const char* what;
        std::string text;
        std::string expected;  // a piece of the text, or all of it with a leading '='
    } cases[] = {
        {"push button without a caption is centred",
         PushButtonAppearance(*button, 60, 20), "/Helv 10 Tf\n1 0 0 1 30 6.4 Tm\n() Tj\nET\nQ\n"},
        {"push button face", PushButtonAppearance(*button, 60, 20), ".75294 .75294 .75294 rg 0 0 60 20 re f\n"},
        {"check box on, 12 by 12", CheckOnAppearance(false, "4", 12, 12, false),
         "/ZaDb 6.77 Tf\n1 0 0 1 3.139675 3.71174 Tm\n[(4)]TJ\nET\nQ\nEMC\n"},
        {"check box off", CheckOffAppearance(false, 12, 12, false),
         "=0 G 1 w 10 M .5 .5 11 11 re s\nq 1 1 10 10 re W n Q\n"},
        {"radio on uses the dot's width", CheckOnAppearance(true, "l", 12, 12, false),
         "1 0 0 1 3.322465 3.71174 Tm\n[(l)]TJ"},
        {"conformance: check box off", CheckOffAppearance(false, 12, 12, true), "=/Tx BMC\nEMC\n"},
        {"conformance: check box on is a tick", CheckOnAppearance(false, "4", 10, 10, true),
         "=/Tx BMC\nq 0 G 1.2 w 1 J 1 j\n2 5.2 m\n4.2 2.8 l\n8 7.4 l S Q\nEMC\n"},
        {"conformance: radio on is a dot", CheckOnAppearance(true, "l", 10, 10, true), "/Tx BMC\nq 0 g\n8 5 m\n"},
    };
    for (const auto& c : cases) {
        // The leading '=' is stripped before comparing. Whole-text cases also prove that nothing
        // extra is drawn, which a search for a piece cannot show.
        if (!c.expected.empty() && c.expected[0] == '=')
            EXPECT_EQ(c.text, c.expected.substr(1)) << c.what;
        else
            EXPECT_NE(c.text.find(c.expected), std::string::npos) << c.what << "\n" << c.text;
    }
}

}  // namespace
