// Rebuilt appearances of changed imported text and choice fields: the
// content text against the numbers the layout rules give, the pool numbers
// kept across saves, the shared font, and a filled form read back by qpdf
// and pdftoppm.

#include "forms/field_regen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "forms/form_fields.h"
#include "forms/form_reader.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;

// Builds an array of real numbers for entries such as /Rect, /BG and /BC. A braced integer such as
// 10 arrives as a double, so whole numbers are stored as reals too.
IPtr<IPdfArray> Nums(std::initializer_list<double> values) {
    IPtr<IPdfArray> a = PdfArray();
    for (double v : values) a->Add(PdfReal(v));
    return a;
}

// Builds one array of literal strings, used either as a flat /Opt list or as one [export, display]
// pair inside /Opt. The tests rely on that order: in {"2", "Two"} the value "2" selects and "Two"
// is drawn.
IPtr<IPdfArray> Strings(std::initializer_list<const char*> values) {
    IPtr<IPdfArray> a = PdfArray();
    for (const char* v : values) a->Add(PdfLitStr(v));
    return a;
}

// Content text compared token by token, numbers by value.
bool SameContent(const std::string& got, const std::string& want, std::string& why) {
    // Tokens are split at white space only, so the two texts may differ in blanks and line breaks
    // but not in the order of their operators. A string operand such as (Hello) stays one token
    // with its parentheses, and why is written only when the texts differ.
    std::istringstream g(got), w(want);
    std::string a, b;
    int index = 0;
    while (true) {
        // Both streams are read before either result is looked at. If one text is a prefix of the
        // other, exactly one read fails and the index of the first surplus token is reported. If
        // both end together the texts are equal.
        const bool moreA = static_cast<bool>(g >> a);
        const bool moreB = static_cast<bool>(w >> b);
        if (!moreA || !moreB) {
            if (moreA != moreB) why = "lengths differ at token " + std::to_string(index);
            return moreA == moreB;
        }
        // strtod leaves its end pointer on the first character it can't use, so a token is a
        // number only when that pointer has reached the terminator. "11.52" qualifies, while "Tm"
        // and "(Hi)" don't and are compared as text.
        char* endA = nullptr;
        char* endB = nullptr;
        const double x = std::strtod(a.c_str(), &endA);
        const double y = std::strtod(b.c_str(), &endB);
        const bool numbers = *endA == 0 && *endB == 0 && !a.empty() && !b.empty();
        // The tolerance lets the writer choose its own number format: "3", "3.0" and "3.0000001"
        // all match, while 5.68 against 5.8528 fails. A number against a word falls to the text
        // comparison and fails there.
        if (numbers ? std::fabs(x - y) > 1e-6 : a != b) {
            why = "token " + std::to_string(index) + ": " + a + " against " + b;
            return false;
        }
        ++index;
    }
}

// Fixture for tests that work on the document's parts directly, without saving a file. A test
// builds a widget dictionary, registers it as an imported field, sets its mark, runs
// RegenerateImportedFieldAPs, and then follows the field record's object number into the pool to
// read the result.
class Regen : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    // F and Pool return references to parts held by the document, the same ones the rebuild works
    // on. Calling them again after a rebuild therefore shows its results, including
    // regenFontObjNum.
    FormFields& F() { return Doc().Part<FormFields>(); }
    ImportedObjects& Pool() { return Doc().Part<ImportedObjects>(); }

    // A pooled object, referenced as imported content references it.
    IPtr<IPdfObj> Pooled(const IPtr<IPdfObj>& obj) {
        // The number is allocated first and the object stored under it. Callers get only a
        // reference of generation 0, so code that reads the entry has to go through the pool to
        // see the object.
        const uint32_t n = Pool().AllocObjNum();
        Pool().StoreObject(n, obj);
        return PdfRef(n, 0);
    }

    // Makes a dictionary that is both field and widget. The rectangle starts at 10,10 rather than
    // at the origin, so the expected content, which is drawn from 0,0, also proves that the size
    // comes from the difference of the corners. A null da or value and a zero ff leave their entry
    // out, whereas an empty da still writes /DA.
    static IPtr<IPdfDict> Widget(const char* ft, double w, double h, const char* da, int64_t ff, const char* value) {
        IPtr<IPdfDict> d = PdfDict();
        d->Put("Type", PdfNameObj("Annot"));
        d->Put("Subtype", PdfNameObj("Widget"));
        d->Put("FT", PdfNameObj(ft));
        d->Put("Rect", Nums({10, 10, 10 + w, 10 + h}));
        if (da) d->Put("DA", PdfLitStr(da));
        if (ff) d->Put("Ff", PdfInt(ff));
        if (value) d->Put("V", PdfLitStr(value));
        return d;
    }

    // Registers a widget that is its own field, marked as changed.
    uint32_t Marked(const IPtr<IPdfDict>& d) {
        // The third argument registers the dictionary as a widget; with false there the rebuild
        // draws nothing for it. The caller keeps its own pointer to the dictionary and later finds
        // /AP in it.
        const uint32_t h = F().RegisterImportedField(d, 0, true, false, 0, -1);
        // The rebuild looks at this mark, not at the value. A test that changes /V has to set the
        // mark again before the next rebuild.
        F().FindImportedField(h)->apDirty = true;
        return h;
    }

    // The rebuilt normal appearance of a record, or null.
    IPtr<IPdfStreamObj> Appearance(uint32_t h) {
        // Object number 0 means that no appearance has been made for the record. A pool entry that
        // isn't a stream also gives null, so callers assert on the result before reading from it.
        const AcroField* rec = F().FindImportedField(h);
        if (!rec || rec->apObjNum == 0) return nullptr;
        const IPtr<IPdfObj> obj = Pool().PoolAt(rec->apObjNum);
        return obj && obj->Kind() == PdfObjKind::Stream ? IPtr<IPdfStreamObj>(dynamic_cast<IPdfStreamObj*>(obj.get()))
                                                        : nullptr;
    }

    // The length is passed along with the pointer because stream data isn't a terminated string. A
    // null stream or one without data gives an empty string, which then fails the comparison with
    // an ordinary message instead of crashing.
    static std::string Data(const IPtr<IPdfStreamObj>& s) {
        return s && s->DataPtr() ? std::string(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize())
                                 : std::string();
    }

    // A stream is accepted as well, since its dictionary is reached through the same interface. A
    // reference isn't followed and gives null, so a referenced object has to be fetched from the
    // pool first.
    static IPtr<IPdfDict> DictAt(const IPtr<IPdfObj>& obj) {
        return obj && (obj->Kind() == PdfObjKind::Dict || obj->Kind() == PdfObjKind::Stream)
                   ? IPtr<IPdfDict>(dynamic_cast<IPdfDict*>(obj.get()))
                   : nullptr;
    }

    // The pool number /Resources /Font /Helv of an appearance names.
    static uint32_t HelvOf(const IPtr<IPdfStreamObj>& s) {
        // The stream must not be null. /Resources and /Font are expected to sit directly in the
        // appearance, and only /Helv is a reference. If either dictionary is missing the result is
        // 0, which no test accepts as a font number.
        const IPtr<IPdfDict> res = DictAt(s->Get("Resources"));
        const IPtr<IPdfDict> fonts = res ? DictAt(res->Get("Font")) : nullptr;
        return fonts ? PdfGetRefNum(fonts->Get("Helv")) : 0;
    }
};

// Sizes, clip, positions, wrapping, asterisks, list rows and the /MK frame,
// with the numbers the layout rules give (Helvetica widths from its metrics:
// H 722, i 222, e 556, l 222, o 556, W 944, r 333, d 556, space 278).
TEST_F(Regen, ContentFollowsTheLayoutRules) {
    // One option array serves several cases below. Its entries are [export, display] pairs, so
    // both "Two" and "2" as a field value must lead to the second option.
    const IPtr<IPdfArray> pairs = PdfArray();
    pairs->Add(Strings({"1", "One"}));
    pairs->Add(Strings({"2", "Two"}));
    // Sets a yellow background and a red border of width 3. In a box of 100 x 20 the fill covers
    // the whole box, while the stroke is inset by half its width: 3 / 2 = 1.5 for the corner, and
    // 100 - 3 = 97 by 20 - 3 = 17 for the size, so the line stays inside the box.
    const auto frame = [](IPdfDict& d) {
        IPtr<IPdfDict> mk = PdfDict();
        mk->Put("BG", Nums({1, 1, 0}));
        mk->Put("BC", Nums({1, 0, 0}));
        d.Put("MK", mk);
        IPtr<IPdfDict> bs = PdfDict();
        bs->Put("W", PdfInt(3));
        d.Put("BS", bs);
    };
    // Rows at size 10 in a box 40 high: the first baseline is 40 - 2 - 10 = 28, and the next lies
    // one line of 1.15 x 10 = 11.5 lower, at 16.5. The bar of the chosen row starts 2.5 below its
    // baseline, at 14, is one line high, and is painted before the text so that it doesn't cover
    // it.
    const std::string listRows =
        "/Tx BMC q 2 2 96 36 re W n "
        "BT /Helv 10 Tf 0 g 1 0 0 1 3 28 Tm (One) Tj ET "
        "0.6 0.75 0.85 rg 2 14 96 11.5 re f "
        "BT /Helv 10 Tf 0 g 1 0 0 1 3 16.5 Tm (Two) Tj ET Q EMC";
    // The clip is inset by the border width plus 1: 2 for the default width of 1, giving 100 - 4 =
    // 96 by 20 - 4 = 16, and 4 for width 3, giving 92 by 12. Left-aligned text starts 1 further
    // in, at 3. Without /Rect the box counts as 1 x 1, hence 1 - 4 = -3 for the clip size.
    struct Case {
        const char* name;
        const char* ft;
        double w, h;
        // Font size 0 asks for a size made from the height: 0.72 x (20 - 4) = 11.52. The result is
        // held between 4 and 40, so height 5 gives 0.72 and is raised to 4, and height 100 gives
        // 69.12 and is lowered to 40. An empty /DA takes the same path and draws in black.
        const char* da;
        // 0x1000 is the multi-line flag and 0x2000 the password flag of a text field; 0x20000
        // makes a choice field a combo box. A choice field without that flag is drawn as a list of
        // all its options if it has /Opt.
        int64_t ff;
        // /Q of 0, 1 or 2 sets left, centre or right. "Hi" at size 12 is (722 + 222) x 0.012 =
        // 11.328 wide, so centred text starts at (100 - 11.328) / 2 = 44.336 and right-aligned
        // text at 100 - 3 - 11.328 = 85.672.
        int64_t q;
        // A single line has its baseline at (height - size) / 2 + 0.14 x size: 4 + 1.68 = 5.68 for
        // size 12 in height 20. It never drops below the clip, so size 4 in height 5 gives 2
        // instead of 1.06. A null value leaves /V out, and the text then comes from /DV or from
        // what extra puts in.
        const char* value;
        // Runs after the common entries are set and so may replace or drop them. The /DV case
        // passes a length of 6 because its UTF-16 text contains a zero byte. It holds a
        // parenthesis, which comes out escaped, and U+0410, which WinAnsi lacks and which becomes
        // a question mark.
        std::function<void(IPdfDict&)> extra;
        // Wrapping uses the width less 3 on both sides. In a box of 60 that leaves 54, and "Hello
        // World" at size 12 needs about 62, so it breaks at the blank. In a box of 20 it leaves
        // 14: one w at size 10 takes 7.22 and two take 14.44, so every w gets its own line. Empty
        // lines between newlines take no space.
        std::string want;
    } const cases[] = {
        {"size 0 in 100 x 20 gives 11.52, left at 3", "Tx", 100, 20, "/Helv 0 Tf 0 g", 0, 0, "Hi", nullptr,
         "/Tx BMC q 2 2 96 16 re W n BT /Helv 11.52 Tf 0 g 1 0 0 1 3 5.8528 Tm (Hi) Tj ET Q EMC"},
        {"height 5 gives 4", "Tx", 100, 5, "", 0, 0, "x", nullptr,
         "/Tx BMC q 2 2 96 1 re W n BT /Helv 4 Tf 0 g 1 0 0 1 3 2 Tm (x) Tj ET Q EMC"},
        {"300 x 100 gives 40, DA colour", "Tx", 300, 100, "/Helv 0 Tf 0 0 1 rg", 0, 0, "Big", nullptr,
         "/Tx BMC q 2 2 296 96 re W n BT /Helv 40 Tf 0 0 1 rg 1 0 0 1 3 35.6 Tm (Big) Tj ET Q EMC"},
        {"centred", "Tx", 100, 20, "/Helv 12 Tf 0 g", 0, 1, "Hi", nullptr,
         "/Tx BMC q 2 2 96 16 re W n BT /Helv 12 Tf 0 g 1 0 0 1 44.336 5.68 Tm (Hi) Tj ET Q EMC"},
        {"right-aligned", "Tx", 100, 20, "/Helv 12 Tf 0 g", 0, 2, "Hi", nullptr,
         "/Tx BMC q 2 2 96 16 re W n BT /Helv 12 Tf 0 g 1 0 0 1 85.672 5.68 Tm (Hi) Tj ET Q EMC"},
        {"wraps at the blank", "Tx", 60, 40, "/Helv 12 Tf 0 g", 0x1000, 0, "Hello World", nullptr,
         "/Tx BMC q 2 2 56 36 re W n BT /Helv 12 Tf 0 g 1 0 0 1 3 26 Tm (Hello) Tj ET "
         "BT /Helv 12 Tf 0 g 1 0 0 1 3 12.2 Tm (World) Tj ET Q EMC"},
        {"a, two newlines, b: two lines", "Tx", 100, 40, "/Helv 12 Tf 0 g", 0x1000, 0, "a\n\nb", nullptr,
         "/Tx BMC q 2 2 96 36 re W n BT /Helv 12 Tf 0 g 1 0 0 1 3 26 Tm (a) Tj ET "
         "BT /Helv 12 Tf 0 g 1 0 0 1 3 12.2 Tm (b) Tj ET Q EMC"},
        {"a long word is cut byte by byte", "Tx", 20, 40, "/Helv 10 Tf 0 g", 0x1000, 0, "www", nullptr,
         "/Tx BMC q 2 2 16 36 re W n BT /Helv 10 Tf 0 g 1 0 0 1 3 28 Tm (w) Tj ET "
         "BT /Helv 10 Tf 0 g 1 0 0 1 3 16.5 Tm (w) Tj ET BT /Helv 10 Tf 0 g 1 0 0 1 3 5 Tm (w) Tj ET Q EMC"},
        {"password draws asterisks", "Tx", 100, 20, "/Helv 12 Tf 0 g", 0x2000, 0, "secret", nullptr,
         "/Tx BMC q 2 2 96 16 re W n BT /Helv 12 Tf 0 g 1 0 0 1 3 5.68 Tm (******) Tj ET Q EMC"},
        {"list row by display value", "Ch", 100, 40, "/Helv 10 Tf 0 g", 0, 0, "Two",
         [&](IPdfDict& d) { d.Put("Opt", pairs); }, listRows},
        {"list row by export value", "Ch", 100, 40, "/Helv 10 Tf 0 g", 0, 0, "2",
         [&](IPdfDict& d) { d.Put("Opt", pairs); }, listRows},
        {"combo box shows its value on one line", "Ch", 100, 20, "/Helv 12 Tf 0 g", 0x20000, 0, "B",
         [](IPdfDict& d) { d.Put("Opt", Strings({"A", "B"})); },
         "/Tx BMC q 2 2 96 16 re W n BT /Helv 12 Tf 0 g 1 0 0 1 3 5.68 Tm (B) Tj ET Q EMC"},
        {"combo box holding an export value shows its option's display", "Ch", 100, 20, "/Helv 12 Tf 0 g",
         0x20000, 0, "2", [&](IPdfDict& d) { d.Put("Opt", pairs); },
         "/Tx BMC q 2 2 96 16 re W n BT /Helv 12 Tf 0 g 1 0 0 1 3 5.68 Tm (Two) Tj ET Q EMC"},
        {"background, border of width 3, no value", "Tx", 100, 20, "/Helv 12 Tf 0 g", 0, 0, nullptr, frame,
         "1 1 0 rg 0 0 100 20 re f 1 0 0 RG 3 w 1.5 1.5 97 17 re S /Tx BMC q 4 4 92 12 re W n Q EMC"},
        {"first of an array value", "Ch", 100, 20, "/Helv 12 Tf 0 g", 0, 0, nullptr,
         [](IPdfDict& d) { d.Put("V", Strings({"First", "Second"})); },
         "/Tx BMC q 2 2 96 16 re W n BT /Helv 12 Tf 0 g 1 0 0 1 3 5.68 Tm (First) Tj ET Q EMC"},
        {"default value without a value, UTF-16 to WinAnsi, escaped", "Tx", 100, 20, "/Helv 12 Tf 0 g", 0, 0,
         nullptr, [](IPdfDict& d) { d.Put("DV", PdfLitStr(std::string("\xFE\xFF\x00(\x04\x10", 6))); },
         "/Tx BMC q 2 2 96 16 re W n BT /Helv 12 Tf 0 g 1 0 0 1 3 5.68 Tm (\\(?) Tj ET Q EMC"},
        {"no Rect, malformed DA", "Tx", 0, 0, "/Helv Tf", 0, 0, nullptr, [](IPdfDict& d) { d.Drop("Rect"); },
         "/Tx BMC q 2 2 -3 -3 re W n Q EMC"},
    };
    // All cases share one document, so the fields of earlier cases are still registered when a
    // later one runs. They were rebuilt and unmarked in their own round, which is why each round
    // only has to check its own field.
    for (const Case& c : cases) {
        const IPtr<IPdfDict> d = Widget(c.ft, c.w, c.h, c.da, c.ff, c.value);
        if (c.q) d->Put("Q", PdfInt(c.q));
        if (c.extra) c.extra(*d);
        const uint32_t h = Marked(d);
        RegenerateImportedFieldAPs(Doc());
        const IPtr<IPdfStreamObj> ap = Appearance(h);
        ASSERT_TRUE(ap) << c.name;
        std::string why;
        EXPECT_TRUE(SameContent(Data(ap), c.want, why)) << c.name << ": " << why << "\n" << Data(ap);
        // The widget names it as its one normal appearance.
        const IPtr<IPdfDict> apDict = DictAt(d->Get("AP"));
        ASSERT_TRUE(apDict) << c.name;
        // One entry means that /AP holds /N and no rollover or down appearance that could still
        // show an old value.
        EXPECT_EQ(apDict->Count(), 1) << c.name;
        EXPECT_EQ(PdfGetRefNum(apDict->Get("N")), F().FindImportedField(h)->apObjNum) << c.name;
        EXPECT_FALSE(F().FindImportedField(h)->apDirty) << c.name;
    }
}

// Two different kinds of field, one of them without /DA, are rebuilt in a single pass to show that
// the font is made once and named by both.
TEST_F(Regen, StreamDictionaryAndSharedFont) {
    const uint32_t a = Marked(Widget("Tx", 100, 20, "/Helv 12 Tf 0 g", 0, "one"));
    const uint32_t b = Marked(Widget("Ch", 50, 30, nullptr, 0x20000, "two"));
    RegenerateImportedFieldAPs(Doc());
    const IPtr<IPdfStreamObj> s = Appearance(a);
    ASSERT_TRUE(s);
    std::vector<std::string> keys;
    // The keys are collected in stored order, so the comparison fixes their order as well as their
    // names. A key added to the appearance dictionary has to be added to this list too.
    for (int32_t k = 0; k < s->Count(); ++k) keys.push_back(s->KeyAt(k));
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "BBox", "Resources", "Length"}));
    EXPECT_EQ(PdfGetName(s->Get("Subtype")), "Form");
    const IPtr<IPdfObj> bboxObj = s->Get("BBox");
    const auto* bbox = dynamic_cast<const IPdfArray*>(bboxObj.get());
    ASSERT_TRUE(bbox);
    ASSERT_EQ(bbox->Count(), 4);
    // The third and fourth numbers of the box are the width and height of /Rect, 110 - 10 = 100
    // and 30 - 10 = 20, and not its upper right corner on the page.
    EXPECT_EQ(PdfGetReal(bbox->Items(2), 0), 100);
    EXPECT_EQ(PdfGetReal(bbox->Items(3), 0), 20);
    const uint32_t font = F().regenFontObjNum;
    ASSERT_NE(font, 0u);
    EXPECT_EQ(HelvOf(s), font);
    EXPECT_EQ(HelvOf(Appearance(b)), font);
    // The font number is looked up in the pool because the appearances hold only a reference to
    // it. Exactly four entries are expected: without a conformance target the font is a plain
    // standard one, with neither widths nor a descriptor.
    const IPtr<IPdfDict> dict = DictAt(Pool().PoolAt(font));
    ASSERT_TRUE(dict);
    std::vector<std::string> fontKeys;
    for (int32_t k = 0; k < dict->Count(); ++k) fontKeys.push_back(dict->KeyAt(k) + "=" + PdfGetName(dict->ValAt(k)));
    EXPECT_EQ(fontKeys, (std::vector<std::string>{"Type=Font", "Subtype=Type1", "BaseFont=Helvetica",
                                                  "Encoding=WinAnsiEncoding"}));
}

// Fields the rebuild leaves alone still lose their mark; nothing is made
// while no field is marked.
TEST_F(Regen, SkipsWhatItCannotDrawAndMakesNothingUnmarked) {
    // The first half registers a drawable text field but doesn't mark it. An unchanged pool size
    // and a font number still at 0 show that the shared font is made on demand and not at the
    // start of every rebuild.
    const IPtr<IPdfDict> text = Widget("Tx", 100, 20, nullptr, 0, "kept");
    F().RegisterImportedField(text, 0, true, false, 0, -1);
    const uint32_t before = Pool().PoolSize();
    RegenerateImportedFieldAPs(Doc());
    EXPECT_EQ(Pool().PoolSize(), before);
    EXPECT_EQ(F().regenFontObjNum, 0u);
    EXPECT_FALSE(text->HasKey("AP"));

    // The widget flag is handed to the registration. The last case is a text field with a value
    // that could be drawn if it weren't registered as something other than a widget.
    struct Case {
        const char* name;
        IPtr<IPdfDict> dict;
        bool widget;
    } const cases[] = {
        {"button", Widget("Btn", 20, 20, nullptr, 0, nullptr), true},
        {"signature", Widget("Sig", 20, 20, nullptr, 0, nullptr), true},
        {"no field type", Widget("", 20, 20, nullptr, 0, "v"), true},
        {"no widget", Widget("Tx", 20, 20, nullptr, 0, "v"), false},
    };
    for (const Case& c : cases) {
        c.dict->Drop("AP");
        const uint32_t h = F().RegisterImportedField(c.dict, 0, c.widget, false, 0, -1);
        F().FindImportedField(h)->apDirty = true;
        RegenerateImportedFieldAPs(Doc());
        const AcroField* rec = F().FindImportedField(h);
        // The mark has to go even though nothing was drawn; otherwise the field would be looked at
        // again in every later rebuild.
        EXPECT_FALSE(rec->apDirty) << c.name;
        EXPECT_EQ(rec->apObjNum, 0u) << c.name;
        EXPECT_FALSE(c.dict->HasKey("AP")) << c.name;
    }
}

// A kid takes type, value and default appearance from its parent field.
TEST_F(Regen, KidsInheritFromTheirField) {
    // The parent is registered as no widget and has no /Rect, while the kid has nothing but a
    // /Rect. Everything drawn for the kid, including the red from /DA, must therefore come through
    // the parent link made by RegisterImportedKid.
    IPtr<IPdfDict> parent = PdfDict();
    parent->Put("FT", PdfNameObj("Tx"));
    parent->Put("V", PdfLitStr("Up"));
    parent->Put("DA", PdfLitStr("/Helv 12 Tf 1 0 0 rg"));
    const uint32_t p = F().RegisterImportedField(parent, -1, false, false, 0, -1);
    IPtr<IPdfDict> kid = PdfDict();
    kid->Put("Rect", Nums({0, 0, 100, 20}));
    const uint32_t k = F().RegisterImportedKid(kid, 0, 0, p);
    // Both records are marked, so the missing /AP on the parent shows that it was passed over for
    // not being a widget and not for lack of a mark.
    F().FindImportedField(p)->apDirty = true;
    F().FindImportedField(k)->apDirty = true;
    RegenerateImportedFieldAPs(Doc());
    std::string why;
    EXPECT_TRUE(SameContent(Data(Appearance(k)),
                            "/Tx BMC q 2 2 96 16 re W n BT /Helv 12 Tf 1 0 0 rg 1 0 0 1 3 5.68 Tm (Up) Tj ET Q EMC",
                            why))
        << why;
    EXPECT_FALSE(parent->HasKey("AP"));
}

// /MK, /BS, /Opt, its entries and /Rect held as references are read through
// the pool, never replaced.
TEST_F(Regen, ReferencedEntriesAreFollowedThroughThePool) {
    // References are nested here: /MK is one and so is the /BG inside it, and /Opt is one whose
    // entries are again references. Following only the outer level would lose the background and
    // the rows.
    IPtr<IPdfDict> mk = PdfDict();
    mk->Put("BG", Pooled(Nums({0, 0, 1})));
    // The number of components picks the colour operator: one gives grey, "0.5 G", and three give
    // RGB, "0 0 1 rg".
    mk->Put("BC", Nums({0.5}));
    IPtr<IPdfDict> bs = PdfDict();
    bs->Put("W", PdfInt(2));
    IPtr<IPdfArray> opt = PdfArray();
    opt->Add(Pooled(Strings({"1", "One"})));
    opt->Add(Pooled(Strings({"2", "Two"})));
    const IPtr<IPdfDict> d = Widget("Ch", 100, 40, "/Helv 10 Tf 0 g", 0, "Two");
    const IPtr<IPdfObj> mkRef = Pooled(mk), bsRef = Pooled(bs), optRef = Pooled(opt);
    d->Put("MK", mkRef);
    d->Put("BS", bsRef);
    d->Put("Opt", optRef);
    d->Put("Rect", Pooled(Nums({0, 0, 100, 40})));
    const uint32_t h = Marked(d);
    RegenerateImportedFieldAPs(Doc());
    std::string why;
    // With border width 2 everything moves by one compared with the default: the stroke starts at
    // 1, the clip at 3 with 100 - 6 = 94 by 34, the text at 4, and the first baseline is 40 - 3 -
    // 10 = 27.
    EXPECT_TRUE(SameContent(Data(Appearance(h)),
                            "0 0 1 rg 0 0 100 40 re f 0.5 G 2 w 1 1 98 38 re S /Tx BMC q 3 3 94 34 re W n "
                            "BT /Helv 10 Tf 0 g 1 0 0 1 4 27 Tm (One) Tj ET "
                            "0.6 0.75 0.85 rg 3 13 94 11.5 re f "
                            "BT /Helv 10 Tf 0 g 1 0 0 1 4 15.5 Tm (Two) Tj ET Q EMC",
                            why))
        << why << "\n"
        << Data(Appearance(h));
    // Putting the resolved object in place of the reference would draw the same picture but change
    // the imported field, so the object numbers are compared after the rebuild.
    EXPECT_EQ(PdfGetRefNum(d->Get("MK")), PdfGetRefNum(mkRef));
    EXPECT_EQ(PdfGetRefNum(d->Get("BS")), PdfGetRefNum(bsRef));
    EXPECT_EQ(PdfGetRefNum(d->Get("Opt")), PdfGetRefNum(optRef));
}

// The numbers are noted after the first rebuild and must hold after the second. The stream under
// the old number is replaced, so whatever already refers to it shows the new text and the pool
// doesn't grow with every change.
TEST_F(Regen, ASecondRebuildReusesThePoolNumbers) {
    const IPtr<IPdfDict> d = Widget("Tx", 100, 20, "/Helv 12 Tf 0 g", 0, "first");
    const uint32_t h = Marked(d);
    RegenerateImportedFieldAPs(Doc());
    const uint32_t ap = F().FindImportedField(h)->apObjNum;
    const uint32_t font = F().regenFontObjNum;
    const uint32_t size = Pool().PoolSize();
    d->Put("V", PdfLitStr("second"));
    F().FindImportedField(h)->apDirty = true;
    RegenerateImportedFieldAPs(Doc());
    EXPECT_EQ(F().FindImportedField(h)->apObjNum, ap);
    EXPECT_EQ(F().regenFontObjNum, font);
    EXPECT_EQ(Pool().PoolSize(), size);
    EXPECT_NE(Data(Appearance(h)).find("(second) Tj"), std::string::npos);
    EXPECT_EQ(HelvOf(Appearance(h)), font);
}

// Under a conformance claim every font is embedded: the shared font is the
// Helvetica substitute with its TrueType program, in the pool once, and
// replaces a standard font an earlier rebuild left at the same number.
TEST_F(Regen, UnderAConformanceTargetTheSharedFontIsEmbedded) {
    // This first field is rebuilt before the target is set, which leaves a standard Helvetica
    // without a font program at the shared number.
    const IPtr<IPdfDict> first = Widget("Tx", 100, 20, "/Helv 12 Tf 0 g", 0, "plain");
    const uint32_t h0 = Marked(first);
    RegenerateImportedFieldAPs(Doc());
    const uint32_t font = F().regenFontObjNum;
    ASSERT_NE(font, 0u);

    Doc().content.conformanceTarget = ZORVA_CT_PDFA_2B;
    // The first field is marked again so that all three are drawn under the target. The font
    // number must stay the same, since appearances refer to the font by that number.
    F().FindImportedField(h0)->apDirty = true;
    const uint32_t h1 = Marked(Widget("Tx", 100, 20, "/Helv 12 Tf 0 g", 0, "one"));
    const uint32_t h2 = Marked(Widget("Ch", 100, 40, "/Helv 10 Tf 0 g", 0x20000, "two"));
    RegenerateImportedFieldAPs(Doc());
    EXPECT_EQ(F().regenFontObjNum, font);
    for (uint32_t h : {h0, h1, h2}) EXPECT_EQ(HelvOf(Appearance(h)), font);
    const IPtr<IPdfDict> dict = DictAt(Pool().PoolAt(font));
    ASSERT_TRUE(dict);
    EXPECT_EQ(PdfGetName(dict->Get("Subtype")), "TrueType");
    // In PDF a plus sign in the font name follows the tag that marks an embedded subset.
    EXPECT_NE(PdfGetName(dict->Get("BaseFont")).find('+'), std::string::npos);
    // Lookup is given the dictionary entry and finds the object behind it, whereas PoolAt takes a
    // bare object number. The descriptor and the font file are separate pool objects, which the
    // size check further down also covers.
    const IPtr<IPdfDict> descriptor = DictAt(Pool().Lookup(dict->Get("FontDescriptor")));
    ASSERT_TRUE(descriptor);
    const IPtr<IPdfObj> file = Pool().Lookup(descriptor->Get("FontFile2"));
    ASSERT_TRUE(file && file->Kind() == PdfObjKind::Stream);
    // The bound only tells a real font program from an empty or stub stream; the exact size
    // depends on the font and on the characters kept.
    EXPECT_GT(dynamic_cast<IPdfStreamObj*>(file.get())->DataSize(), 1000u);

    // Another rebuild adds no font objects.
    const uint32_t size = Pool().PoolSize();
    F().FindImportedField(h1)->apDirty = true;
    RegenerateImportedFieldAPs(Doc());
    EXPECT_EQ(Pool().PoolSize(), size);
    EXPECT_EQ(F().regenFontObjNum, font);
}

// The form of the filled-form tests, built by pikepdf: every widget's own
// appearance is empty, so the page is white where a field is. Also two
// one-line pages drawing "******" and "secret" in Helvetica 12, whose dark
// pixels tell asterisks from the text.
constexpr const char* kFormFixture = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(400, 400))
page = pdf.pages[0]
def empty(w, h):
    s = pikepdf.Stream(pdf, b"")
    s.Type = Name.XObject
    s.Subtype = Name.Form
    s.BBox = [0, 0, w, h]
    return s
def field(name, ft, rect, da, ff=0, **extra):
    d = Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name("/" + ft), T=String(name), Rect=rect,
                   DA=String(da), F=4, P=page.obj,
                   AP=Dictionary(N=empty(rect[2] - rect[0], rect[3] - rect[1])))
    if ff:
        d.Ff = ff
    for k, v in extra.items():
        d[Name("/" + k)] = v
    return pdf.make_indirect(d)
fields = [
    field("single", "Tx", [20, 340, 220, 364], "/Helv 12 Tf 0 0 1 rg"),
    field("multi", "Tx", [20, 260, 220, 320], "/Helv 10 Tf 0 g", 4096,
          MK=Dictionary(BG=[0.8, 1, 0.8], BC=[0, 0.5, 0])),
    field("pass", "Tx", [20, 200, 220, 224], "/Helv 12 Tf 0 g", 8192,
          BS=Dictionary(W=3), MK=Dictionary(BC=[1, 0, 0])),
    field("combo", "Ch", [240, 340, 380, 364], "/Helv 12 Tf 0 g", 131072,
          Opt=Array([String("Apple"), String("Pear")])),
    field("list", "Ch", [240, 260, 380, 320], "/Helv 12 Tf 0 g", 0,
          Opt=Array([Array([String("1"), String("One")]), Array([String("2"), String("Two")])])),
]
page.obj.Annots = Array(fields)
helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                    Encoding=Name.WinAnsiEncoding))
pdf.Root.AcroForm = Dictionary(Fields=Array(fields), DA=String("/Helv 0 Tf 0 g"),
                               DR=Dictionary(Font=Dictionary(Helv=helv)))
pdf.save(sys.argv[1])
for text, out in ((b"******", sys.argv[2]), (b"secret", sys.argv[3])):
    ref = pikepdf.new()
    ref.add_blank_page(page_size=(400, 400))
    p = ref.pages[0]
    p.obj.Resources = Dictionary(Font=Dictionary(F1=Dictionary(
        Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica, Encoding=Name.WinAnsiEncoding)))
    p.obj.Contents = ref.make_stream(b"BT /F1 12 Tf 24 206 Td (" + text + b") Tj ET")
    ref.save(out)
)PY";

using testsupport::Picture;

// Pixels of a 72 dpi rendering inside the page rectangle [x0 y0 x1 y1]
// (points, origin bottom left) that pass the test.
template <class Test>
int CountPixels(const Picture& pic, double x0, double y0, double x1, double y1, Test test) {
    // Expects a rendering at 72 dpi, where one pixel is one point. Another resolution would need
    // the rectangle scaled first.
    int count = 0;
    for (int row = 0; row < pic.height; ++row) {
        // Picture rows run from the top while page coordinates run from the bottom, so the row is
        // turned over and its pixel centre taken: in a picture 400 high, row 0 lies at y = 399.5
        // and row 399 at 0.5.
        const double y = pic.height - row - 0.5;
        if (y < y0 || y > y1) continue;
        for (int col = 0; col < pic.width; ++col) {
            const double x = col + 0.5;
            if (x < x0 || x > x1) continue;
            // Pixels are three bytes each, row after row without padding: row 1, column 2 of a
            // picture 400 wide starts at byte (400 + 2) x 3 = 1206. The cast keeps the product
            // from being computed as int.
            const unsigned char* p = &pic.rgb[(static_cast<size_t>(row) * pic.width + col) * 3];
            if (test(p[0], p[1], p[2])) ++count;
        }
    }
    return count;
}

// Allows for rounding in the renderer: a colour of 0.6 is 153 of 255, and 150 to 156 pass.
bool Near(int value, int want) { return std::abs(value - want) <= 3; }

// Imports page 1 of source, lets fill change the fields and saves to path.
void FillAndSave(const std::string& source, const std::string& path, const std::function<void(void*)>& fill) {
    // An ASSERT in here leaves only this helper, not the test that called it, so the test goes on
    // and its later checks may fail as well. Success is told differently by each call: 0 from
    // opening the import file, a positive number from importing the page, and -1 from the others.
    testsupport::PdfHandle doc(testsupport::Start::kDocument, path);
    void* pdf = doc.h;
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
    ASSERT_EQ(pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr), 0) << pdfGetErrorMessage(pdf);
    ASSERT_GT(pdfImportPage(pdf, 1), 0);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    // The fields are changed after the page is closed and before the file is, so the new values
    // are part of what gets written.
    fill(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. An unknown name is
// reported here with the name, and the 0 is passed on to the call that needed the handle.
uint32_t Field(void* pdf, const char* name) {
    const uint32_t h = pdfFindFieldA(pdf, name);
    EXPECT_NE(h, 0u) << name;
    return h;
}

TEST(FilledImportedForm, ReadersShowTheNewValues) {
    // The source is rendered as well as the result. Counts of zero in the source show that the
    // colours found later come from the filled values and weren't there before.
    testsupport::TempDir dir;
    const std::string source = dir.Path("form.pdf"), stars = dir.Path("stars.pdf"), secret = dir.Path("secret.pdf");
    const std::string path = dir.Path("filled.pdf");
    testsupport::RunPython(kFormFixture, {source, stars, secret});
    FillAndSave(source, path, [](void* pdf) {
        EXPECT_EQ(pdfSetTextFieldValueA(pdf, Field(pdf, "single"), "Hello there", nullptr, 0), -1);
        EXPECT_EQ(pdfSetTextFieldValueA(pdf, Field(pdf, "multi"), "Line one\nLine two", nullptr, 0), -1);
        EXPECT_EQ(pdfSetTextFieldValueA(pdf, Field(pdf, "pass"), "secret", nullptr, 0), -1);
        // A new option, selected; the second option of the list, by index.
        EXPECT_EQ(pdfAddValToChoiceFieldA(pdf, Field(pdf, "combo"), "Plum", "Plum", 1), -1);
        // Index 1 picks the pair ["2", "Two"]. The saved value is the export text, which is why
        // the check below expects "2" while the picture highlights the row that reads "Two".
        EXPECT_EQ(pdfSetFieldExpValueEx(pdf, Field(pdf, "list"), 1, 1, 0), -1);
    });

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    std::map<std::string, std::string> values;
    for (const formtest::WidgetLine& w : formtest::Widgets(formtest::AcroFormLines(path))) values[w.fullName] = w.value;
    EXPECT_EQ(values["single"], "u:Hello there");
    EXPECT_EQ(values["multi"], "u:Line one\\nLine two");
    EXPECT_EQ(values["pass"], "u:secret");
    EXPECT_EQ(values["combo"], "u:Plum");
    EXPECT_EQ(values["list"], "u:2");

    Picture before, after, starsPic, secretPic;
    ASSERT_TRUE(testsupport::RenderPagePoppler(source, 1, 72, before));
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, 72, after));
    ASSERT_TRUE(testsupport::RenderPagePoppler(stars, 1, 72, starsPic));
    ASSERT_TRUE(testsupport::RenderPagePoppler(secret, 1, 72, secretPic));
    // A page 400 points high has to come out 400 pixels high, or the rectangles passed to
    // CountPixels would cover the wrong places.
    ASSERT_EQ(after.height, 400);

    // The ranges are wide because the edges of letters are blended with the white page, and only
    // the nearly pure pixels inside the strokes count.
    const auto blue = [](int r, int g, int b) { return b >= 150 && r <= 100 && g <= 100; };
    EXPECT_EQ(CountPixels(before, 20, 340, 220, 364, blue), 0);
    EXPECT_GT(CountPixels(after, 20, 340, 220, 364, blue), 30);

    // The list row of "Two" (the second row) is highlighted, the first not.
    const auto highlight = [](int r, int g, int b) { return Near(r, 153) && Near(g, 191) && Near(b, 217); };
    // The second row's bar reaches from about 289 to 303 on the page. The strip from 290 to 302
    // lies inside it, and the next check starts at 304, just above it, so neither depends on
    // blended edges.
    EXPECT_GT(CountPixels(after, 243, 290, 377, 302, highlight), 500);
    EXPECT_EQ(CountPixels(after, 240, 304, 380, 320, highlight), 0);
    EXPECT_EQ(CountPixels(before, 240, 260, 380, 320, highlight), 0);

    // The /MK background fills the multi-line field.
    const auto background = [](int r, int g, int b) { return Near(r, 204) && Near(g, 255) && Near(b, 204); };
    EXPECT_EQ(CountPixels(before, 20, 260, 220, 320, background), 0);
    // The field covers 200 x 60 = 12000 pixels; the bound leaves room for the border and for two
    // lines of text.
    EXPECT_GT(CountPixels(after, 20, 260, 220, 320, background), 8000);

    // The password field shows asterisks: as many dark pixels as six of
    // them, not as its text.
    const auto dark = [](int r, int g, int b) { return r < 110 && g < 110 && b < 110; };
    // The strip leaves out the border of width 3. Its red wouldn't pass as dark anyway, since r
    // stays high. Only the number of dark pixels is compared, because the reference pages draw
    // their text at a slightly different spot.
    const int ours = CountPixels(after, 24, 204, 216, 220, dark);
    const int starsDark = CountPixels(starsPic, 0, 0, 400, 400, dark);
    const int secretDark = CountPixels(secretPic, 0, 0, 400, 400, dark);
    EXPECT_EQ(CountPixels(before, 20, 200, 220, 224, dark), 0);
    EXPECT_EQ(CountPixels(before, 240, 340, 380, 364, dark), 0);
    EXPECT_GT(CountPixels(after, 240, 340, 380, 364, dark), 20);  // the combo box's new value
    EXPECT_GT(starsDark, 0);
    // A quarter of the reference is allowed for the different position on the pixel grid. The next
    // check adds that the count must be nearer to the asterisks than to the plain word, so a loose
    // match can't hide a password drawn in clear.
    EXPECT_LE(std::abs(ours - starsDark), starsDark / 4) << ours << " against " << starsDark;
    EXPECT_LT(std::abs(ours - starsDark), std::abs(ours - secretDark));
}

// Under a conformance claim the rebuilt appearances name one font, the
// embedded Helvetica substitute: a TrueType font with /FontFile2.
TEST(FilledImportedForm, UnderAConformanceTargetTheFontIsEmbeddedAndShared) {
    testsupport::TempDir dir;
    const std::string source = dir.Path("form.pdf"), path = dir.Path("filled.pdf");
    // The script always writes its two reference pages, so it needs three paths even though only
    // the form is used here.
    testsupport::RunPython(kFormFixture, {source, dir.Path("s.pdf"), dir.Path("t.pdf")});
    FillAndSave(source, path, [](void* pdf) {
        // The target is set before the values are changed. The ASSERT leaves only the lambda, so
        // if it fails FillAndSave still closes the file and the font checks below run on it.
        ASSERT_GE(pdfCheckConformance(pdf, ZORVA_CT_PDFA_2B, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(pdfSetTextFieldValueA(pdf, Field(pdf, "single"), "One", nullptr, 0), -1);
        EXPECT_EQ(pdfSetTextFieldValueA(pdf, Field(pdf, "multi"), "Two", nullptr, 0), -1);
        EXPECT_EQ(pdfSetFieldExpValueEx(pdf, Field(pdf, "list"), 0, 1, 0), -1);
    });
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string fonts = testsupport::RunPython(R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for annot in pdf.pages[0].obj.Annots:
    if str(annot.get("/T", "")) not in ("single", "multi", "list"):
        continue
    font = annot.AP.N.Resources.Font.Helv
    fd = font.get("/FontDescriptor")
    print(str(annot.T), font.objgen[0], str(font.Subtype), fd is not None and "/FontFile2" in fd)
)PY",
                                                     {path});
    const std::vector<std::string> lines = testsupport::SplitLines(fonts);
    // The script prints one line for each of the three filled fields and skips the others, which
    // still have their imported appearances without this font.
    ASSERT_EQ(lines.size(), 3u) << fonts;
    std::string shared;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string name, num, subtype, embedded;
        in >> name >> num >> subtype >> embedded;
        EXPECT_EQ(subtype, "/TrueType") << line;
        EXPECT_EQ(embedded, "True") << line;
        // The first line sets the object number and the others are held against it, so the test
        // asks for one shared font object without fixing which number it gets in the saved file.
        if (shared.empty()) shared = num;
        EXPECT_EQ(num, shared) << line;
    }
}

}  // namespace
