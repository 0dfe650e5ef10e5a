// The content texts of generated stamp, icon and free-text appearances:
// exact texts where they are fixed, geometry and structure where the
// drawing is free, a straightforward model of the wrapping rule for
// random texts, and pdftoppm/qpdf/mutool judging every text drawn on a page.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "annotations/annot.h"
#include "annotations/annotations.h"
#include "fonts/std14_fonts.h"
#include "foundation/byte_stream.h"
#include "foundation/number_text.h"
#include "foundation/pdf_object.h"
#include "save/prepare_save.h"
#include "serializer/appearance_gen.h"
#include "serializer/doc_serializer.h"
#include "support/imported_pool.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

using zorva::Annot;
using zorva::AppearanceBox;
using zorva::AppearanceContent;
using zorva::IPdfDict;
using zorva::IPtr;

// The colour comes before the origin, so a caller that sets an origin has to pass the colour too.
// Left out, they mean black at 0 0.
AppearanceBox Box(double w, double h, double r = 0, double g = 0, double b = 0, double ox = 0,
                  double oy = 0) {
    AppearanceBox box;
    box.ox = ox;
    box.oy = oy;
    box.w = w;
    box.h = h;
    box.r = r;
    box.g = g;
    box.b = b;
    return box;
}

// Splits at white space without regard to PDF strings: "(Hello world)" becomes "(Hello" and
// "world)". Callers that need the shown text have to join the parts again.
std::vector<std::string> Tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Tells operands from operators. The value is written only on success, so a caller's preset stays
// when the token is no number.
bool IsNumber(const std::string& t, double* v = nullptr) {
    double d = 0;
    if (!zorva::TryStrToFloatInv(t, d)) return false;
    if (v) *v = d;
    return true;
}

// Moves on by one character after a hit, so overlapping occurrences count as well.
size_t CountOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The strings shown with Tj, still escaped.
std::vector<std::string> ShownStrings(const std::string& content) {
    std::vector<std::string> out;
    // Works backwards from the end of each string to the nearest bracket that starts a line.
    // Searching for a bare bracket would stop at an escaped one inside the text, as in "A\(B\)".
    // The generators must therefore begin a shown string on its own line.
    for (size_t at = content.find(") Tj"); at != std::string::npos; at = content.find(") Tj", at + 1)) {
        const size_t open = content.rfind("\n(", at);
        out.push_back(content.substr(open + 2, at - open - 2));
    }
    return out;
}

// ---------------------------------------------------------------- stamps

TEST(StampAppearance, RoundRectPathIsTheFixedText) {
    // k = 0.5523 * 10.
    EXPECT_EQ(zorva::StampRoundRectPath(0, 0, 100, 50, 10),
              "10 0 m 90 0 l 95.523 0 100 4.477 100 10 c 100 40 l 100 45.523 95.523 50 90 50 c 10 50 l "
              "4.477 50 0 45.523 0 40 c 0 10 l 0 4.477 4.477 0 10 0 c s\n");
}

// Three names have German and French texts, and the language is compared without regard to case.
// Otherwise the name itself is split before its capitals and put in upper case, so "TopSecret"
// with "fr" stays English. An empty name counts as Draft but is not translated.
TEST(StampAppearance, TextComesFromNameAndLanguage) {
    struct Case {
        const char* name;
        const char* language;
        const char* text;
    };
    const Case cases[] = {
        {"Approved", "", "APPROVED"},
        {"Approved", "de", "GENEHMIGT"},
        {"Approved", "fr", "APPROUV\xC9"},
        {"Draft", "FR", "BROUILLON"},
        {"Draft", "De", "ENTWURF"},
        {"Confidential", "DE", "VERTRAULICH"},
        {"Confidential", "fR", "CONFIDENTIEL"},
        {"approved", "de", "APPROVED"},  // the table compares the name case-sensitively
        {"Draft", "en", "DRAFT"},
        {"TopSecret", "fr", "TOP SECRET"},
        {"NotApproved", "", "NOT APPROVED"},
        {"ForPublicRelease", "", "FOR PUBLIC RELEASE"},
        {"", "de", "DRAFT"},
        {"a(b)", "", "A\\(B\\)"},
    };
    // The stamp's text comes from the record here, so an empty dictionary does for all cases.
    const IPtr<IPdfDict> dict = zorva::PdfDict();
    for (const Case& c : cases) {
        Annot a;
        a.kind = 10;
        a.stampName = c.name;
        a.stampLanguage = c.language;
        const AppearanceContent out = zorva::StampAppearance(a, *dict, Box(200, 50));
        // The text is expected twice because a stamp draws it once as shadow and once on top, both
        // escaped the same way.
        EXPECT_EQ(ShownStrings(out.text), (std::vector<std::string>{c.text, c.text}))
            << c.name << " / " << c.language;
        EXPECT_TRUE(out.usesTiBo);
        EXPECT_FALSE(out.usesHelv);
        EXPECT_FALSE(out.multiply);
    }
}

TEST(StampAppearance, SizesFollowTheBox) {
    // 200 x 50: bw = 4.25, rr = 9, iw = 0.35 bw, fs = 23, est = 132.48 fits into
    // 166, tx = 33.76, ty = 16.26, shadow 1.265.
    Annot a;
    a.kind = 10;
    a.stampName = "Approved";
    const IPtr<IPdfDict> dict = zorva::PdfDict();
    const std::string black = zorva::StampAppearance(a, *dict, Box(200, 50)).text;
    // Searching backwards from position 0 can only hit at the very start, so this is a test for a
    // prefix. The same form is used throughout these tests.
    EXPECT_EQ(black.rfind("q\n0 0 0 RG 0 0 0 rg\n4.25 w 1 j\n13.25 4.25 m 186.75 4.25 l ", 0), 0u) << black;
    EXPECT_NE(black.find(" c s\n1.4875 w\n13.9 8.5 m 186.1 8.5 l "), std::string::npos) << black;
    // The shadow is drawn first so that the main text covers it. It is shifted right and down by
    // 1.265: 33.76 + 1.265 = 35.025 and 16.26 - 1.265 = 14.995.
    const std::string text =
        "BT\n/TiBo 23 Tf\n0.75 g\n35.025 14.995 Td\n(APPROVED) Tj\nET\n"
        "BT\n/TiBo 23 Tf\n0 0 0 rg\n33.76 16.26 Td\n(APPROVED) Tj\nET\nQ\n";
    // Sizes are unsigned, so without this check a shorter content would make the start position
    // below wrap around.
    ASSERT_GE(black.size(), text.size());
    EXPECT_EQ(black.substr(black.size() - text.size()), text);
    // One closed path for each of the two frames.
    EXPECT_EQ(CountOf(black, " c s\n"), 2u);

    // Frames and main text take the colour; the shadow stays grey.
    const std::string red = zorva::StampAppearance(a, *dict, Box(200, 50, 1, 0, 0)).text;
    EXPECT_EQ(red.rfind("q\n1 0 0 RG 1 0 0 rg\n", 0), 0u);
    EXPECT_NE(red.find("0.75 g\n"), std::string::npos);
    EXPECT_NE(red.find("1 0 0 rg\n33.76 16.26 Td"), std::string::npos);

    // A long name in a small box shrinks until its estimate fills w - 8 bw:
    // 100 x 40 gives bw = 3.4 and 72.8 points for 18 characters.
    a.stampName = "ForPublicRelease";
    // The width available is 100 - 8 x 3.4 = 72.8, and a character is estimated at 0.72 of the
    // font size.
    const std::string small = zorva::StampAppearance(a, *dict, Box(100, 40)).text;
    const std::vector<std::string> t = Tokens(small);
    double fs = 0;
    double tx = 0;
    // The size follows the font name. The position is recognised as two numbers between "rg" and
    // "Td", which finds the main text only: the shadow sets its grey with "g", and the frame's
    // "rg" is followed by a line width.
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] == "/TiBo") IsNumber(t[i + 1], &fs);
        if (t[i + 1] == "rg" && i + 4 < t.size() && t[i + 4] == "Td") IsNumber(t[i + 2], &tx);
    }
    // About 5.62 points, compared with a tolerance since the printed number is a rounded quotient.
    EXPECT_NEAR(fs, 72.8 / (18 * 0.72), 1e-9);
    EXPECT_NEAR(tx, 13.6, 1e-9);  // (100 - 72.8) / 2, more than 2 bw
}

// ----------------------------------------------------------------- icons

AppearanceContent Icon(bool attachment, const std::string& name, const AppearanceBox& box) {
    // Builds the smallest record for either family of icons and calls the matching generator. The
    // name is passed on as it is, so unknown and empty names reach the fallback.
    Annot a;
    a.kind = attachment ? 13 : 1;
    a.subtype = attachment ? "FileAttachment" : "Text";
    a.iconName = name;
    const IPtr<IPdfDict> dict = zorva::PdfDict();
    return attachment ? zorva::FileAttachmentIconAppearance(a, *dict, box)
                      : zorva::NoteIconAppearance(a, *dict, box);
}

// In these two drawings only the colour operator at the start varies; the rest is compared byte by
// byte.
TEST(IconAppearance, InsertAndNoteAreTheFixedTexts) {
    EXPECT_EQ(Icon(false, "Insert", Box(20, 20, 1, 0, 0)).text,
              "1 0 0 rg 0 G .59 w 10 M 8.54 19.85 m .15 .14 l 16.93 .14 l b");
    const std::string note =
        "0 0 0 rg 0 G .61 w 10 M 16.959 1.3672 m 16.959 .9332 16.607 .5822 16.175 .5822 c 2.05 .58 l 1.614 "
        ".5822 1.263 .9332 1.263 1.3672 c 1.26 18.63 l 1.263 19.0662 1.614 19.4182 2.048 19.4182 c 16.17 "
        "19.42 "
        "l 16.607 19.4182 16.959 19.0662 16.959 18.6332 c b 4.4 13.92 m 13.82 13.92 l 4.4 11.22 m 13.82 "
        "11.22 l "
        "4.4 8.52 m 13.82 8.52 l 4.4 5.81 m 13.82 5.81 l S";
    // An empty name on a text annotation draws the Note icon.
    EXPECT_EQ(Icon(false, "", Box(20, 20)).text, note);
    // The fixed texts are 347 and 55 bytes with their three-byte placeholder.
    EXPECT_EQ(note.size(), 347u - 3 + 8);
    // Black is written as "0 0 0 rg", eight bytes in place of the three, so this text is 60 bytes
    // long and the note 352.
    EXPECT_EQ(Icon(false, "Insert", Box(20, 20)).text.size(), 55u - 3 + 8);
}

// The pieces between the listed ones are free, so a path may be redrawn without touching the table
// as long as its painting operators and settings keep their order.
struct IconCase {
    bool attachment;
    const char* name;
    // Fixed pieces in their order; "C" stands for the colour operator.
    std::vector<std::string> pieces;
};

// Built once and shared by three tests. The first eleven rows have to stay the distinct icons,
// because the page test below draws just those; fallback cases belong after them.
const std::vector<IconCase>& IconCases() {
    // The setup several icons have in common: black stroke, round caps and joins, and a width of
    // .59.
    const std::string bold = " 0 G 1 J 1 j .59 w 10 M ";
    static const std::vector<IconCase> cases{
        {false, "Note", {"C 0 G .61 w 10 M ", " b ", " S"}},
        {false, "Comment", {"1 g ", " f ", "C" + bold, " b"}},
        {false, "Help", {"1 g ", " f ", "C" + bold, " b"}},
        {false, "Insert", {"C 0 G .59 w 10 M ", " b"}},
        {false, "Key", {"1 g ", " f ", "C" + bold, " b"}},
        {false, "NewParagraph", {"C" + bold, " b ", " f ", " h f"}},
        {false, "Paragraph", {"1 g ", " f 0 G 1 J 1 j .59 w 10 M ", " S C ", " b"}},
        {true, "PushPin", {"C 0 G 1 J 1 j .61 w 10 M ", " b ", " b .2 w ", " S"}},
        {true, "Graph", {"1 g 0 G 1 J 1 j .39 w 10 M ", " b 0 g ", " b C ", " b"}},
        {true, "Paperclip", {"C" + bold, " b"}},
        {true, "Tag", {"C ", " f 0 G 1 J 1 j .59 w 10 M ", " S 0 g ", " f ", " f ", " f ", " S"}},
        // Names are compared exactly; unknown ones fall back.
        {false, "comment", {"C 0 G .61 w 10 M 16.959", " S"}},
        {false, "PushPin", {"C 0 G .61 w 10 M 16.959", " S"}},
        {true, "Pushpin", {"C 0 G 1 J 1 j .61 w 10 M ", " .2 w ", " S"}},
        {true, "", {"C 0 G 1 J 1 j .61 w 10 M ", " .2 w ", " S"}},
        {true, "Note", {"C 0 G 1 J 1 j .61 w 10 M ", " .2 w ", " S"}},
    };
    return cases;
}

// Each search begins behind the piece found before, so the pieces must occur in their order and
// cannot overlap.
TEST(IconAppearance, ChoiceAndStructureByName) {
    const std::string colour = "0.2 0.4 0.6 rg";
    for (const IconCase& c : IconCases()) {
        const std::string text = Icon(c.attachment, c.name, Box(20, 20, 0.2, 0.4, 0.6)).text;
        size_t at = 0;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            std::string piece = c.pieces[i];
            // Puts the real colour operator in place of a leading "C".
            if (piece.rfind("C", 0) == 0) piece = colour + piece.substr(1);
            // The same for a "C" in the middle. The blanks around it are kept, so " b C " becomes
            // " b 0.2 0.4 0.6 rg ".
            const size_t c_at = piece.find(" C ");
            if (c_at != std::string::npos)
                piece = piece.substr(0, c_at + 1) + colour + piece.substr(c_at + 2);
            const size_t found = text.find(piece, at);
            // Fatal because the next search position is computed from this one.
            ASSERT_NE(found, std::string::npos)
                << c.name << ": piece " << i << " '" << piece << "' in " << text;
            if (i == 0) {
                EXPECT_EQ(found, 0u) << c.name << " starts with its first piece";
            }
            at = found + piece.size();
        }
        // Checked separately, since the search above takes the first match, and a short piece like
        // " S" may occur again later.
        EXPECT_TRUE(text.ends_with(c.pieces.back())) << c.name;
    }
}

TEST(IconAppearance, EveryIconIsOneColouredDrawingInTheDesignBox) {
    const std::string colour = "0.2 0.4 0.6 rg";
    // An icon may use no other operators than these. It thus cannot set fonts, show text or refer
    // to resources.
    const std::vector<std::string> operators{"m", "l", "c", "h", "f", "b", "S",
                                             "g", "G", "w", "M", "J", "j", "rg"};
    for (const IconCase& c : IconCases()) {
        std::string text = Icon(c.attachment, c.name, Box(20, 20, 0.2, 0.4, 0.6)).text;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountOf(text, colour), 1u);
        // The colour is taken out before the numbers are checked: it is written with a leading
        // zero, as in "0.2", which the rule for coordinates below forbids.
        text.replace(text.find(colour), colour.size(), "");
        // No placeholder for the colour may be left in the finished text.
        EXPECT_EQ(CountOf(text, "%C%"), 0u);
        EXPECT_EQ(CountOf(text, " q"), CountOf(text, " Q"));
        // Coordinates: numbers before m, l and c, inside about 20 x 20.
        std::vector<double> pending;
        const std::vector<std::string> tokens = Tokens(text);
        // Numbers pile up until an operator comes and consumes them. For m and l there must be
        // two, for c six, the two control points and the end.
        for (const std::string& t : tokens) {
            double v = 0;
            if (IsNumber(t, &v)) {
                pending.push_back(v);
                // Short numbers: at most four decimals, no zero before the point.
                const size_t dot = t.find('.');
                if (dot != std::string::npos) {
                    EXPECT_LE(t.size() - dot - 1, 4u) << t;
                }
                // A fraction is written as ".59", not "0.59".
                EXPECT_FALSE(t.starts_with("0.") || t.starts_with("-0.")) << t;
                continue;
            }
            EXPECT_NE(std::find(operators.begin(), operators.end(), t), operators.end()) << t;
            if (t == "m" || t == "l" || t == "c") {
                EXPECT_EQ(pending.size(), t == "c" ? 6u : 2u);
                for (double v2 : pending) {
                    // The range is a little wider than the 20 x 20 box, as a few points may lie
                    // slightly outside it.
                    EXPECT_GE(v2, -0.5);
                    EXPECT_LE(v2, 21);
                }
            }
            // Emptied after other operators too, so a line width or grey value is not mistaken for
            // part of the next point.
            pending.clear();
        }
        // A number left over here would be an operand without its operator at the end of the text.
        EXPECT_TRUE(pending.empty());
    }
}

// -------------------------------------------------------------- free text

struct FreeTextSetup {
    // The members stand for entries of the annotation's dictionary, and their initial values
    // describe a plain box without text.
    std::string da = "/Helv 12 Tf 0 g";
    std::string contents;
    int q = -1;  // no /Q
    IPtr<zorva::IPdfObj> bs;
    IPtr<zorva::IPdfObj> border;
    bool cloudy = false;
    std::vector<double> cl;
};

// Puts an entry into the dictionary only if the setup has a value for it, so that the generator's
// handling of absent entries is exercised as well. A caller passes its own record when it needs a
// text box; the contents still come from the dictionary.
AppearanceContent FreeText(const FreeTextSetup& s, const AppearanceBox& box, const Annot* record = nullptr) {
    const IPtr<IPdfDict> dict = zorva::PdfDict();
    dict->Put("DA", zorva::PdfLitStr(s.da));
    if (!s.contents.empty()) dict->Put("Contents", zorva::PdfLitStr(s.contents));
    // Zero is a real alignment value and is written, while -1 leaves the entry out.
    if (s.q >= 0) dict->Put("Q", zorva::PdfInt(s.q));
    if (s.bs) dict->Put("BS", s.bs);
    if (s.border) dict->Put("Border", s.border);
    if (s.cloudy) {
        const IPtr<IPdfDict> be = zorva::PdfDict();
        be->Put("S", zorva::PdfNameObj("C"));
        be->Put("I", zorva::PdfInt(1));
        dict->Put("BE", be);
    }
    if (!s.cl.empty()) {
        const IPtr<zorva::IPdfArray> cl = zorva::PdfArray();
        for (double v : s.cl) cl->Add(zorva::PdfReal(v));
        dict->Put("CL", cl);
    }
    Annot a;
    a.kind = 9;
    a.subtype = "FreeText";
    return zorva::FreeTextAppearance(record ? *record : a, *dict, box);
}

// The text starts at x 3, border width 1 plus 2 points of padding. The first baseline is 30 - 1 -
// 12 = 17. The blue of the box must not show up, since free text takes its colour from DA.
TEST(FreeTextAppearance, HelloInASmallBox) {
    FreeTextSetup s;
    s.contents = "Hello";
    const AppearanceContent out = FreeText(s, Box(100, 30, 0, 0, 1));  // the annotation colour is not used
    EXPECT_EQ(out.text,
              "q\n0 0 0 RG 1 w 10 M\n0.5 0.5 99 29 re S\nBT\n0 Tc 0 Tw 100 Tz\n0 0 0 rg 0 Tr\n/Helv 12 Tf\n"
              "1 0 0 1 3 17 Tm\n(Hello) Tj\nET\nQ\n");
    EXPECT_TRUE(out.usesHelv);
    EXPECT_FALSE(out.usesTiBo);

    // Without contents there is no text block at all, and so no need for the font.
    s.contents.clear();
    const AppearanceContent empty = FreeText(s, Box(100, 30));
    EXPECT_EQ(empty.text, "q\n0 0 0 RG 1 w 10 M\n0.5 0.5 99 29 re S\nQ\n");
    EXPECT_FALSE(empty.usesHelv);
}

TEST(FreeTextAppearance, ColourFromTheDefaultAppearanceString) {
    struct Case {
        const char* da;
        const char* rgb;
    };
    // The string is read from left to right and each colour operator with enough operands replaces
    // the colour before it. Grey is spread over the three components. The size in DA has no
    // effect: the first case asks for 9 points and still gets 12.
    const Case cases[] = {
        {"/Helv 9 Tf 1 0 0 rg", "1 0 0"},
        {"/Helv 12 Tf", "0 0 0"},
        {"", "0 0 0"},
        {".5 g /Helv 12 Tf", "0.5 0.5 0.5"},
        {"1 0 0 rg 0.25 g", "0.25 0.25 0.25"},  // the last operator wins
        {"0.1 g 0 0 1 rg", "0 0 1"},
        {"x 1 y rg", "0 1 0"},  // operands that do not parse count as 0
        {"rg 1 g", "1 1 1"},
        {"1 rg", "0 0 0"},  // too few operands: ignored
        {"/Helv 12 Tf\n0 1 0 rg", "0 1 0"},
    };
    for (const Case& c : cases) {
        FreeTextSetup s;
        s.da = c.da;
        s.contents = "Hi";
        const std::string text = FreeText(s, Box(100, 30)).text;
        const std::string rgb = c.rgb;
        // The same colour is expected twice, for the border's stroke and for filling the text.
        EXPECT_EQ(text.rfind("q\n" + rgb + " RG 1 w 10 M\n", 0), 0u) << c.da << "\n" << text;
        EXPECT_NE(text.find("\n" + rgb + " rg 0 Tr\n/Helv 12 Tf\n"), std::string::npos) << c.da << "\n"
                                                                                        << text;
    }
}

// The width comes from W in BS, or from the third number of Border when there is no BS. Zero,
// negative and missing values give 1.
TEST(FreeTextAppearance, BorderWidthAndTextBox) {
    // A null argument gives a dictionary without W, which differs from having no BS.
    auto bs = [](IPtr<zorva::IPdfObj> w) {
        const IPtr<IPdfDict> d = zorva::PdfDict();
        if (w) d->Put("W", w);
        return IPtr<zorva::IPdfObj>(d);
    };
    auto border = [](std::vector<double> v) {
        const IPtr<zorva::IPdfArray> a = zorva::PdfArray();
        for (double x : v) a->Add(zorva::PdfReal(x));
        return IPtr<zorva::IPdfObj>(a);
    };
    struct Case {
        IPtr<zorva::IPdfObj> bs;
        IPtr<zorva::IPdfObj> border;
        const char* start;
    };
    // The box is inset by half the width: 3 gives 1.5 1.5 and 97 x 27 inside 100 x 30. In the
    // third case the 4 in Border is ignored although BS has no width of its own.
    const Case cases[] = {
        {bs(zorva::PdfInt(3)), nullptr, "q\n0 0 0 RG 3 w 10 M\n1.5 1.5 97 27 re S\n"},
        {bs(zorva::PdfReal(0)), nullptr, "q\n0 0 0 RG 1 w 10 M\n0.5 0.5 99 29 re S\n"},
        {bs(nullptr), border({0, 0, 4}), "q\n0 0 0 RG 1 w 10 M\n"},  // BS decides once it is a dictionary
        {nullptr, border({0, 0, 2}), "q\n0 0 0 RG 2 w 10 M\n1 1 98 28 re S\n"},
        {nullptr, border({0, 0, -2}), "q\n0 0 0 RG 1 w 10 M\n"},
        {nullptr, border({0, 2}), "q\n0 0 0 RG 1 w 10 M\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        FreeTextSetup s;
        s.bs = cases[i].bs;
        s.border = cases[i].border;
        const std::string text = FreeText(s, Box(100, 30)).text;
        EXPECT_EQ(text.rfind(cases[i].start, 0), 0u) << i << "\n" << text;
    }

    // A text box (page space) is taken relative to the form's origin.
    Annot a;
    a.kind = 9;
    a.hasTextRect = true;
    // Less the origin 50 500 this is 20 20 to 80 50. The inset border then starts at 20.5 20.5
    // with 59 x 29, and the text at x 20 + 3 = 23 and y 50 - 1 - 12 = 37.
    a.textRect = {70, 520, 130, 550};
    FreeTextSetup s;
    s.contents = "Hello";
    const std::string text = FreeText(s, Box(100, 60, 0, 0, 0, 50, 500), &a).text;
    EXPECT_NE(text.find("\n20.5 20.5 59 29 re S\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1 0 0 1 23 37 Tm\n"), std::string::npos) << text;
}

TEST(FreeTextAppearance, LinesWrapAndAlign) {
    // Helvetica widths: "Hello" 2278, "world" 2389, "again" 2446, blank 278.
    // In 80 points with W = 1 the measure is 74: "Hello world" (59.34) fits,
    // with " again" (92.03) it does not.
    struct Case {
        double w, h;
        int q;
        const char* contents;
        std::vector<std::string> lines;  // "x y (text)"
    };
    // Lines are 12 points apart, starting at height - 13. Centred, "Hello world" begins at (80 -
    // 59.34) / 2 = 10.33; right aligned it ends at 77, border and padding before the edge, and
    // begins at 77 - 59.34 = 17.66. Widths are measured without the blanks dropped at the break.
    const Case cases[] = {
        {80, 30, 0, "Hello world again", {"3 17 (Hello world)", "3 5 (again)"}},
        {80, 30, 1, "Hello world again", {"10.33 17 (Hello world)", "25.324 5 (again)"}},
        {80, 30, 2, "Hello world again", {"17.66 17 (Hello world)", "47.648 5 (again)"}},
        {100, 30, 1, "Hello", {"36.332 17 (Hello)"}},
        {100, 30, 2, "Hello", {"69.664 17 (Hello)"}},
        // A third line would fall below the bottom (5 - 12 < 0.99): dropped.
        {80, 30, 0, "Hello world again Hello", {"3 17 (Hello world)", "3 5 (again Hello)"}},
        {80, 29, 0, "Hello world again", {"3 16 (Hello world)", "3 4 (again)"}},
        // Blanks at the break and at the start of the rest are dropped.
        {80, 30, 0, "Hello world    again", {"3 17 (Hello world)", "3 5 (again)"}},
        // A word longer than the box keeps all but its last byte.
        {40, 30, 0, "HelloHello", {"3 17 (HelloHell)", "3 5 (o)"}},
        // A narrow box still measures 12 points: one "H" (8.664) per line.
        {10, 42, 0, "H H H", {"3 29 (H)", "3 17 (H)", "3 5 (H)"}},
        // Escaped text.
        {100, 30, 0, "a(b)\\", {"3 17 (a\\(b\\)\\\\)"}},
    };
    for (const Case& c : cases) {
        FreeTextSetup s;
        s.contents = c.contents;
        s.q = c.q;
        const std::string text = FreeText(s, Box(c.w, c.h)).text;
        std::vector<std::string> got;
        const std::vector<std::string> t = Tokens(text);
        // A line's matrix is six numbers before "Tm", the last two being the position.
        for (size_t i = 0; i + 7 < t.size(); ++i)
            if (t[i + 6] == "Tm") {
                // A text with blanks was split into several tokens, which are joined again up to
                // "Tj". Runs of blanks inside a line would shrink to one here, so the cases have
                // none.
                std::string shown = t[i + 7];
                for (size_t j = i + 8; j < t.size() && t[j] != "Tj"; ++j) shown += " " + t[j];
                got.push_back(t[i + 4] + " " + t[i + 5] + " " + shown);
            }
        EXPECT_EQ(got, c.lines) << c.contents << " q=" << c.q << "\n" << text;
    }
}

// The wrapping rule in its plainest form, measuring again and again; the
// generator must break exactly the same lines without that cost.
std::string ModelText(const std::string& text, double w, double h, int q) {
    auto width = [](const std::string& s) {
        return static_cast<double>(zorva::Std14TextWidth1000(2, s)) * 12 / 1000;
    };
    // The measure leaves out border and padding on both sides but does not go below one font size:
    // width 80 gives 74, width 10 gives 12 rather than 4.
    const double avail = std::max(12.0, w - 2 * (1 + 2));
    std::string c = "BT\n0 Tc 0 Tw 100 Tz\n0 0 0 rg 0 Tr\n/Helv 12 Tf\n";
    double y = h - 1;
    std::string rem = text;
    while (!rem.empty()) {
        // Moved down before the test, so even the first line is dropped when the box is too low. A
        // height of 14 puts it at 1, which just passes; 13 shows nothing.
        y -= 12;
        // The small allowance keeps a baseline that sits on the border's inner edge in spite of
        // rounding.
        if (y < 1 - 0.01) break;
        size_t n = rem.size();
        // Starts with the whole rest and cuts back one blank at a time until the line fits, or
        // until no blank is left to break at.
        for (;;) {
            if (width(rem.substr(0, n)) <= avail) break;
            size_t blank = 0;
            // A blank at index 0 is not a place to break, since the line would be empty. Stopping
            // at 1 also keeps the unsigned index from wrapping.
            for (size_t p = n >= 2 ? n - 2 : 0; p >= 1; --p)
                if (rem[p] == ' ') {
                    blank = p;
                    break;
                }
            if (blank == 0) {
                // The shortened word is not measured again, so this line may still be wider than
                // the box.
                n = n - 1;
                break;
            }
            n = blank;
        }
        // At least one byte is used up per line, which is what makes the outer loop end.
        if (n < 2) n = 1;
        std::string line = rem.substr(0, n);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Measured after the trailing blanks are gone, so they do not shift centred or right
        // aligned lines.
        const double lw = width(line);
        const double x = q == 2 ? (w - 1 - 2) - lw : q == 1 ? (w - lw) / 2 : 3;
        c += "1 0 0 1 " + zorva::ContentNum(x) + " " + zorva::ContentNum(y) + " Tm\n(" +
             zorva::EscapePdfLiteral(line) + ") Tj\n";
        // The used part goes first, then the blanks that follow it, so the next line starts with a
        // visible character. A text of blanks only still gives one line, with an empty string.
        rem.erase(0, n);
        size_t lead = 0;
        while (lead < rem.size() && rem[lead] == ' ') ++lead;
        rem.erase(0, lead);
    }
    return c + "ET\n";
}

TEST(FreeTextAppearance, WrappingMatchesTheRuleForRandomTexts) {
    // A fixed seed, so that a failing round comes up again in the next run. The xorshift step
    // needs a state other than zero and keeps it so.
    uint64_t seed = 0x2545F4914F6CDD1DULL;
    auto next = [&](uint64_t n) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed % n;
    };
    // A mix of narrow and wide letters, so that breaks fall at varied lengths. The brackets make
    // escaping part of the comparison.
    const std::string letters = "iIlWwmMa.,()x1";
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const size_t len = 1 + next(120);
        while (text.size() < len) {
            // Three in ten draws append blanks, in runs of up to six or up to two. One in ten
            // appends a word of 5 to 44 equal letters, which often exceeds the box. The last
            // append may take the text past the chosen length.
            const uint64_t kind = next(10);
            if (kind < 3)
                text.append(1 + next(kind == 0 ? 6 : 2), ' ');
            else if (kind == 3)
                text.append(5 + next(40), letters[next(letters.size())]);  // a long word
            else
                text.push_back(letters[next(letters.size())]);
        }
        // Widths run from 4 to 163 and heights from 10 to 209. This covers boxes narrower than the
        // smallest measure and boxes too low for a single line.
        const double w = 4 + static_cast<double>(next(160));
        const double h = 10 + static_cast<double>(next(200));
        const int q = static_cast<int>(next(3));
        FreeTextSetup s;
        s.contents = text;
        s.q = q;
        const std::string got = FreeText(s, Box(w, h)).text;
        const std::string head = "q\n0 0 0 RG 1 w 10 M\n" + zorva::FloatToStrInv(0.5) + " 0.5 " +
                                 zorva::FloatToStrInv(w - 1) + " " + zorva::FloatToStrInv(h - 1) + " re S\n";
        // The whole content is compared, so positions and escaping have to agree too, not just the
        // breaks. It stops at the first difference and prints what is needed to repeat it.
        ASSERT_EQ(got, head + ModelText(text, w, h, q) + "Q\n") << "'" << text << "' w=" << w << " h=" << h;
    }
}

std::vector<std::vector<double>> Subpaths(const std::string& content, const std::string& from,
                                          const std::string& to) {
    // Numbers of each "... m ... c ... S" subpath of the cloud, between from and to.
    const size_t a = content.find(from);
    // Searched from the first marker on, so an earlier occurrence of the end marker does not
    // count.
    const size_t b = content.find(to, a);
    std::vector<std::vector<double>> out;
    std::vector<double> cur;
    std::vector<double> nums;
    for (const std::string& t : Tokens(content.substr(a + from.size(), b - a - from.size()))) {
        double v = 0;
        if (IsNumber(t, &v)) {
            EXPECT_EQ(t.find_first_of("eE"), std::string::npos) << "content numbers have no exponent: " << t;
            nums.push_back(v);
        } else if (t == "m" || t == "c") {
            // Operands are added when their operator arrives. A result is the start point followed
            // by six numbers per curve, which is the layout the checks below index into.
            cur.insert(cur.end(), nums.begin(), nums.end());
            nums.clear();
        } else if (t == "S") {
            out.push_back(cur);
            cur.clear();
        }
    }
    return out;
}

// Arcs of radius 4.45 are strung along the box, anticlockwise from the lower left corner, and
// replace the rectangle. The test recomputes centre, start and end of each arc from the box alone.
TEST(FreeTextAppearance, CloudyBorderArcsAlongTheTextBox) {
    FreeTextSetup s;
    s.cloudy = true;
    const std::string text = FreeText(s, Box(100, 30)).text;
    ASSERT_EQ(text.find("re S"), std::string::npos);
    const auto arcs = Subpaths(text, "10 M\n", "Q\n");
    // Bottom and top: 100 / 7.5 rounds to 13 arcs; the sides: 30 / 7.5 = 4.
    const size_t perSide[] = {13, 4, 13, 4};
    // 13 + 4 + 13 + 4.
    ASSERT_EQ(arcs.size(), 34u);
    size_t index = 0;
    const double pi = std::numbers::pi;
    // The angle between the side and the point where two circles of radius 4.45 meet when their
    // centres are 7.5 apart: half the distance, 3.75, over the radius. It is about 32.6 degrees.
    const double a0 = std::acos(3.75 / 4.45);
    for (int side = 0; side < 4; ++side) {
        const double len = side % 2 == 0 ? 100 : 30;
        // The nominal 7.5 is stretched so that the arcs fill the side evenly: 100 / 13 is about
        // 7.69, while 30 / 4 is 7.5 exactly.
        const double step = len / static_cast<double>(perSide[side]);
        // Direction of each side, and below its starting corner: bottom to the right, right side
        // up, top to the left, left side down.
        const double dx[] = {1, 0, -1, 0};
        const double dy[] = {0, 1, 0, -1};
        const double sx[] = {0, 100, 100, 0};
        const double sy[] = {0, 0, 30, 30};
        for (size_t k = 0; k < perSide[side]; ++k, ++index) {
            const std::vector<double>& v = arcs[index];
            // A start point and three numbers pairs per piece: the first arc of a
            // side sweeps 234.9 degrees in three pieces, the others 144.9 in two.
            ASSERT_EQ(v.size(), 2 + 6 * (k == 0 ? 3u : 2u)) << side << " " << k;
            // The centres lie on the side itself, the first one on the corner.
            const double cx = sx[side] + static_cast<double>(k) * step * dx[side];
            const double cy = sy[side] + static_cast<double>(k) * step * dy[side];
            // Looks at the start point, then at the last pair of every six numbers. For 14 numbers
            // these are the pairs at 0, 6 and 12. Control points are skipped because they do not
            // lie on the circle.
            for (size_t p = 0; p < v.size(); p += (p == 0 ? 2 : 6)) {
                const size_t at = p == 0 ? 0 : p + 4;  // the start and each piece's end point
                EXPECT_NEAR(std::hypot(v[at] - cx, v[at + 1] - cy), 4.45, 1e-9) << side << " " << k;
            }
            const double theta = std::atan2(dy[side], dx[side]);
            // Measured from the side's direction, an ordinary arc begins where it meets its
            // predecessor, at 180 + 32.6 degrees. The first one begins a quarter turn earlier, as
            // its predecessor belongs to the side before the corner.
            const double sa = theta + a0 + (k == 0 ? pi / 2 : pi);
            EXPECT_NEAR(v[0], cx + 4.45 * std::cos(sa), 1e-9);
            EXPECT_NEAR(v[1], cy + 4.45 * std::sin(sa), 1e-9);
            // The end is the meeting point with the next circle, the same for first and later
            // arcs.
            const double ea = theta + 2 * pi - a0;
            EXPECT_NEAR(v[v.size() - 2], cx + 4.45 * std::cos(ea), 1e-9);
            EXPECT_NEAR(v[v.size() - 1], cy + 4.45 * std::sin(ea), 1e-9);
        }
    }

    // With the text box 5.5 inside the annotation (the callout's margin for a
    // border of width 2), the cloud and its control points stay in the form.
    Annot a;
    a.kind = 9;
    a.hasTextRect = true;
    a.textRect = {105.5, 205.5, 194.5, 244.5};
    // The setup from above is used again with a width added; it is still cloudy. In form space the
    // text box is now 5.5 5.5 to 94.5 44.5.
    s.bs = zorva::PdfDict();
    dynamic_cast<IPdfDict*>(s.bs.get())->Put("W", zorva::PdfInt(2));
    const std::string inset = FreeText(s, Box(100, 50, 0, 0, 0, 100, 200), &a).text;
    for (const auto& arc : Subpaths(inset, "10 M\n", "Q\n"))
        for (size_t i = 0; i < arc.size(); i += 2) {
            // Even positions are x and odd ones y, control points included, so this bounds the
            // curves themselves.
            EXPECT_GE(arc[i], 0);
            EXPECT_LE(arc[i], 100);
            EXPECT_GE(arc[i + 1], 0);
            EXPECT_LE(arc[i + 1], 50);
        }
}

TEST(FreeTextAppearance, CalloutArrowPointsAtTheFirstPoint) {
    struct Case {
        double width;
        std::vector<double> cl;
        double ox, oy;
        // Tip T = p0 + W d with d = (0.8, 0.6); wings 7.79 W along d and
        // 4.5 W across it.
        std::string expected;
    };
    // With d = (0.8, 0.6) and W = 1 the tip is 10.8 10.6. Going 7.79 along d gives 17.032 15.274,
    // and 4.5 across it gives the wings 14.332 18.874 and 19.732 11.674. The line through the
    // callout's points is drawn separately and still starts at the first point. The third case
    // shows that the origin is subtracted from page coordinates.
    const Case cases[] = {
        {1,
         {10, 10, 50, 40, 50, 60},
         0,
         0,
         "14.332 18.874 m 10.8 10.6 l 19.732 11.674 l S\n10 10 m\n50 40 l\n50 60 l\nS\n"},
        {2,
         {10, 10, 50, 40, 50, 60, 70},
         0,
         0,  // a trailing odd entry is ignored
         "18.664 27.748 m 11.6 11.2 l 29.464 13.348 l S\n10 10 m\n50 40 l\n50 60 l\nS\n"},
        {1,
         {110, 210, 150, 240},
         100,
         200,
         "14.332 18.874 m 10.8 10.6 l 19.732 11.674 l S\n10 10 m\n50 40 l\nS\n"},
    };
    for (const Case& c : cases) {
        FreeTextSetup s;
        s.cl = c.cl;
        s.bs = zorva::PdfDict();
        dynamic_cast<IPdfDict*>(s.bs.get())->Put("W", zorva::PdfReal(c.width));
        const std::string text = FreeText(s, Box(100, 80, 0, 0, 0, c.ox, c.oy)).text;
        const std::string head = "q\n0 0 0 RG " + zorva::FloatToStrInv(c.width) + " w 10 M\n";
        // The arrow has to follow directly after the border setup, and the cut below depends on
        // this prefix being there.
        ASSERT_EQ(text.rfind(head, 0), 0u) << text;
        // Compare numerically: the arrow's numbers are sums of products.
        const std::vector<std::string> got =
            Tokens(text.substr(head.size(), text.find(" re S") - head.size()));
        const std::vector<std::string> want = Tokens(c.expected);
        // The cut part also holds the first numbers of the box, so it may be longer than what is
        // expected.
        ASSERT_GE(got.size(), want.size()) << text;
        for (size_t i = 0; i < want.size(); ++i) {
            double g = 0, w = 0;
            // Numbers are compared with a tolerance, operators as text, so a point with the wrong
            // operator is still noticed.
            if (IsNumber(want[i], &w)) {
                ASSERT_TRUE(IsNumber(got[i], &g)) << got[i];
                EXPECT_NEAR(g, w, 1e-9) << i << "\n" << text;
            } else {
                EXPECT_EQ(got[i], want[i]) << i << "\n" << text;
            }
        }
    }
    FreeTextSetup three;
    // Three numbers do not make two points, so there is no callout and the content is that of the
    // plain box.
    three.cl = {1, 2, 3};
    EXPECT_EQ(FreeText(three, Box(100, 30)).text, "q\n0 0 0 RG 1 w 10 M\n0.5 0.5 99 29 re S\nQ\n");
}

TEST(FreeTextAppearance, TextBeyondLatin1ShowsQuestionMarks) {
    FreeTextSetup s;
    // Big-endian UTF-16 for H, e with acute accent and a Cyrillic letter. The first two fit into
    // Latin-1 and come out as one byte each. The length is needed because of the zero bytes.
    s.contents = std::string("\xFE\xFF\x00H\x00\xE9\x04\x10", 8);
    EXPECT_EQ(ShownStrings(FreeText(s, Box(100, 30)).text), (std::vector<std::string>{"H\xE9?"}));
}

// ------------------------------------------------------ independent readers

// Each text as a form XObject on one page, with the two appearance fonts.
std::string PageOf(const std::vector<std::pair<AppearanceContent, std::array<double, 4>>>& forms, double pw,
                   double ph) {
    // The position in this list plus one is the object number: 1 catalog, 2 page tree, 3 page, 4
    // page content, 5 and 6 the fonts, forms from 7 on. The empty entries hold their numbers free
    // and are filled in after the forms are known.
    std::vector<std::string> bodies{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "",
        "",
        "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>"};
    std::string xobjects;
    std::string content;
    for (size_t i = 0; i < forms.size(); ++i) {
        // The place is x, y, width and height. The size goes into the form's bounding box, the
        // position into the page content.
        const auto& [out, place] = forms[i];
        // Taken before the object is appended, so it is the number the form is about to get.
        const std::string num = std::to_string(bodies.size() + 1);
        bodies.push_back(testsupport::StreamObj(
            "/Type /XObject /Subtype /Form /BBox [0 0 " + zorva::FloatToStrInv(place[2]) + " " +
                zorva::FloatToStrInv(place[3]) + "] /Resources << /Font << /Helv 5 0 R /TiBo 6 0 R >> >>",
            out.text));
        xobjects += " /F" + std::to_string(i) + " " + num + " 0 R";
        // Saved and restored around each form, otherwise the translations would add up.
        content += "q 1 0 0 1 " + zorva::FloatToStrInv(place[0]) + " " + zorva::FloatToStrInv(place[1]) +
                   " cm /F" + std::to_string(i) + " Do Q\n";
    }
    bodies[1] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + zorva::FloatToStrInv(pw) + " " +
                zorva::FloatToStrInv(ph) + "] /Resources << /XObject <<" + xobjects +
                " >> >> /Contents 4 0 R >>";
    bodies[3] = testsupport::StreamObj("", content);
    return testsupport::BuildPdf(bodies);
}

// A point on the page, measured from the bottom, and the colour expected there from 0 to 255.
struct Sample {
    double x, y;  // page points
    int r, g, b;
};

// Samples of page 1 rendered by pdftoppm at 144 dpi, two pixels per point.
void ExpectPixels(const std::string& path, const std::vector<Sample>& samples) {
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> px;
    // Fatal only within this helper: on failure it returns and the calling test goes on.
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 144, width, height, px));
    // The page height in points follows from the image, so samples need no page size.
    const double ph = height / 2.0;
    for (const Sample& s : samples) {
        // Two pixels per point with rows from the top: on a page 200 high, 154.5 41 is column 309
        // and row 318.
        const int x = static_cast<int>(s.x * 2);
        const int y = static_cast<int>((ph - s.y) * 2);
        // Guards the index below against samples outside the page.
        ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height);
        const testsupport::Rgb p =
            px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        // The tolerance of 40 allows for antialiasing at the edge of thin strokes.
        EXPECT_NEAR(p.r, s.r, 40) << "at " << s.x << "," << s.y;
        EXPECT_NEAR(p.g, s.g, 40) << "at " << s.x << "," << s.y;
        EXPECT_NEAR(p.b, s.b, 40) << "at " << s.x << "," << s.y;
    }
}

// A file passes if qpdf finds nothing and mutool draws it without a word. A zero status alone
// would not do, as the output is checked for messages as well.
void ExpectReadersAgree(const std::string& path) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const testsupport::ToolResult mu =
        testsupport::RunTool({"mutool", "draw", "-q", "-o", path + ".png", "-r", "72", path});
    EXPECT_EQ(mu.status, 0) << mu.output;
    // mutool built without colour management says so on every run; anything
    // else it says is about the file.
    std::string said = mu.output;
    const std::string icc = "warning: ICC support is not available\n";
    // Searches from the start again after each removal, since erasing shifts the rest of the text.
    for (size_t at = said.find(icc); at != std::string::npos; at = said.find(icc)) said.erase(at, icc.size());
    EXPECT_EQ(said, "");
}

TEST(GeneratedAppearancesOnAPage, ReadersDrawStampNoteAndFreeText) {
    Annot stamp;
    stamp.kind = 10;
    stamp.stampName = "Approved";
    const IPtr<IPdfDict> none = zorva::PdfDict();
    FreeTextSetup ft;
    ft.da = "/Helv 12 Tf 1 0 0 rg";
    ft.contents = "Hello";
    const double ph = 200;
    // Each pair is a generated content and its place. The sizes repeat those given to the
    // generators, so nothing is scaled and a sample is simply the place plus a point of the form.
    const std::string pdf = PageOf(
        {
            {zorva::StampAppearance(stamp, *none, Box(200, 50, 1, 0, 0)), {20, 130, 200, 50}},
            {Icon(false, "Note", Box(20, 20, 0, 0, 1)), {20, 20, 20, 20}},
            {Icon(false, "Insert", Box(20, 20, 0, 1, 0)), {60, 20, 20, 20}},
            {FreeText(ft, Box(100, 30)), {150, 20, 100, 30}},
        },
        300, ph);
    testsupport::TempDir dir;
    const std::string path = dir.Path("gens.pdf");
    testsupport::WriteFile(path, pdf);
    ExpectReadersAgree(path);
    // The stamp stands at y 130. Its frames run at 4.25 and 8.5 above that, at 134.25 and 138.5.
    // The outer one is 4.25 thick and ends at 136.375, the inner one begins near 137.76, so 137.2
    // is white. The text of the free text box starts at 150 + 3 with its baseline at 20 + 17,
    // which puts 154.5 41 on the H.
    ExpectPixels(path, {
                           {120, 134.25, 255, 0, 0},     // the stamp's outer frame along the bottom
                           {120, 137.2, 255, 255, 255},  // the gap between the two frames
                           {120, 138.5, 255, 0, 0},      // the inner frame
                           {28.5, 37, 0, 0, 255},        // the note's page, above its text lines
                           {68.5, 25, 0, 255, 0},        // the caret
                           {150.5, 35, 255, 0, 0},       // the free text's border
                           {154.5, 41, 255, 0, 0},       // the stem of its H
                           {200, 25, 255, 255, 255},     // empty part of the box
                       });
}

TEST(GeneratedAppearancesOnAPage, EveryIconDrawsItsColourAndOutline) {
    std::vector<std::pair<AppearanceContent, std::array<double, 4>>> forms;
    const std::vector<IconCase>& cases = IconCases();
    const size_t count = 11;  // the distinct icons lead the table
    for (size_t i = 0; i < count; ++i)
        forms.push_back({Icon(cases[i].attachment, cases[i].name, Box(22, 22, 0, 0.5, 1)),
                         {10 + 30 * static_cast<double>(i), 10, 22, 22}});
    const double ph = 42;
    // The icons stand 30 points apart and are 22 wide, which leaves 8 points between neighbours.
    // The page is 30 x 11 + 20 = 350 wide.
    const std::string pdf = PageOf(forms, 30 * count + 20, ph);
    testsupport::TempDir dir;
    const std::string path = dir.Path("icons.pdf");
    testsupport::WriteFile(path, pdf);
    ExpectReadersAgree(path);
    // 288 dpi: four pixels per point, so the thinnest outline covers whole pixels.
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> px;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 288, width, height, px));
    // Each icon is counted within its own columns over the full height. For the first one these
    // are pixels 40 to 127, four times 10 and 32.
    for (size_t i = 0; i < count; ++i) {
        int coloured = 0, dark = 0;
        for (int y = 0; y < height; ++y)
            for (int x = static_cast<int>(4 * (10 + 30 * i)); x < static_cast<int>(4 * (32 + 30 * i)); ++x) {
                const testsupport::Rgb p =
                    px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                // The colour 0 0.5 1 renders as about 0 128 255, and the outline is black.
                // Counting pixels instead of probing points keeps the test free of the shape of
                // each icon.
                if (p.r < 40 && std::abs(p.g - 128) < 30 && p.b > 215) ++coloured;
                if (p.r < 60 && p.g < 60 && p.b < 60) ++dark;
            }
        EXPECT_GT(coloured, 20) << cases[i].name;
        EXPECT_GT(dark, 20) << cases[i].name;
    }
}

// Through a whole save: the writer's frame wraps the generated texts into
// forms with their fonts, and both readers draw them where they belong.
TEST(GeneratedAppearancesOnAPage, SavedDocumentShowsStampNoteAndFreeTexts) {
    importedfixture::ImportedDoc d;
    // An empty page is enough, since the samples look only at annotations.
    ASSERT_NE(pdfAppend(d.pdf), 0);
    pdfEndPage(d.pdf);
    zorva::Annotations& annots = d.Doc().Part<zorva::Annotations>();
    // Appends to the document's annotation list directly and gives each record its own handle. The
    // record is taken by value, so one that has been added can still be copied, as the cloud below
    // does.
    auto add = [&](Annot a) {
        a.page = 0;
        a.wantsDefaultAP = true;
        a.handle = annots.nextHandle++;
        annots.Append(std::move(a));
    };
    Annot stamp;
    stamp.kind = zorva::kAnnotStamp;
    stamp.subtype = "Stamp";
    stamp.rect = {100, 600, 300, 650};
    stamp.stampName = "Approved";
    stamp.hasColor = true;
    stamp.color = 0x0000FF;  // red: the low byte
    add(stamp);
    Annot note;
    note.kind = zorva::kAnnotText;
    note.subtype = "Text";
    note.rect = {100, 500, 120, 520};
    note.iconName = "Insert";
    note.hasColor = true;
    note.color = 0x00FF00;
    add(note);
    Annot text;
    text.kind = zorva::kAnnotFreeText;
    text.subtype = "FreeText";
    text.rect = {300, 500, 400, 530};
    text.contents = "Hello";
    // Blue comes from this entry, because the free text sets no annotation colour.
    text.extras.emplace_back("DA", zorva::PdfLitStr("/Helv 12 Tf 0 0 1 rg"));
    add(text);
    // Starts from the other free text and keeps its contents, kind and flags, but gets a box,
    // border effect and entries of its own.
    Annot cloud = text;
    cloud.rect = {300, 300, 400, 360};
    cloud.hasTextRect = true;
    cloud.textRect = {305.5, 305.5, 394.5, 354.5};
    // Removes the copied DA, which is why the cloud is expected in black.
    cloud.extras.clear();
    const IPtr<IPdfDict> be = zorva::PdfDict();
    be->Put("S", zorva::PdfNameObj("C"));
    cloud.extras.emplace_back("BE", be);
    add(cloud);

    std::string bytes;
    zorva::PrepareSave(d.Doc());
    zorva::SerializeTo(d.Doc(), zorva::NewAppendStream(bytes));
    const std::string path = d.dir.Path("saved.pdf");
    testsupport::WriteFile(path, bytes);
    ExpectReadersAgree(path);
    // The cloud's box is 89 wide, which gives 12 arcs 7.417 apart. The second is centred at 305.5
    // + 7.417 = 312.92 and reaches down to 305.5 - 4.45 = 301.05, so its 1 point stroke covers
    // 301.2. The centre itself lies on the box edge, where a plain rectangle would have drawn its
    // line.
    ExpectPixels(path, {
                           {200, 604.25, 255, 0, 0},        // the stamp's outer frame
                           {200, 607.2, 255, 255, 255},     // between its frames
                           {200, 608.5, 255, 0, 0},         // its inner frame
                           {108.5, 505, 0, 255, 0},         // the caret of the note
                           {300.5, 515, 0, 0, 255},         // the free text's border
                           {304.5, 521, 0, 0, 255},         // the stem of its H
                           {350, 505, 255, 255, 255},       // empty part of the free text
                           {312.92, 301.2, 0, 0, 0},        // the lowest point of a cloud arc
                           {312.92, 305.5, 255, 255, 255},  // the text box edge the cloud replaces
                       });
    // The stamp's Times-Bold and the free texts' Helvetica, one object each.
    std::vector<std::string> fonts;
    for (const testsupport::FontRow& row : testsupport::PdfFonts(path)) fonts.push_back(row.name);
    // Sorted because the order in which the fonts are listed does not matter. Two rows for three
    // texts in the free text and stamp forms show that Helvetica is shared.
    std::sort(fonts.begin(), fonts.end());
    EXPECT_EQ(fonts, (std::vector<std::string>{"Helvetica", "Times-Bold"}));
}

}  // namespace
