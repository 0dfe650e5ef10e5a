// Property setters of annotation records: the entry each one appends (key
// and object), the typed fields and change ids of the field setters, the
// index tables with their fallbacks, the calls that refuse, quadrilateral
// points, and the geometry that follows a moved imported annotation.

#include "annotations/annot_setters.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/imported_objects.h"
#include "foundation/byte_stream.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using namespace zorva;

// The object as the writer puts it in a file, on one line (blanks inside
// strings kept).
std::string Text(const IPtr<IPdfObj>& obj) {
    // A missing object becomes a word, so a failed comparison prints something instead of calling
    // through a null pointer.
    if (!obj) return "(none)";
    std::string out;
    obj->WritePdf(NewAppendStream(out));
    // Only line breaks are changed. Other bytes pass through, zero bytes included, which the
    // UTF-16 case needs.
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

IPtr<IPdfArray> Numbers(const std::vector<double>& values) {
    IPtr<IPdfArray> out = PdfArray();
    // Values are added as reals even when whole, so 3 is written as "3."; expected texts have to
    // follow that form.
    for (double v : values) out->Add(PdfReal(v));
    return out;
}

// A comma-decimal locale for the scope, so that number text shows it ignores it.
class CommaLocale {
public:
    // The name of the present locale is copied into a string before the change, because a later
    // setlocale call may overwrite the text it returned. If the German locale is not installed,
    // the second call changes nothing and the test runs in the locale it found.
    CommaLocale() : old_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
    // Put back in the destructor, so a failed ASSERT that leaves the test early cannot pass the
    // comma locale on to other tests.
    ~CommaLocale() { std::setlocale(LC_ALL, old_.c_str()); }

private:
    std::string old_;
};

using Call = std::function<bool(TRuzuvAduDoc&, uint32_t)>;

class AnnotSetters : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    Annotations& Table() { return Doc().Part<Annotations>(); }
    // A record on the open page as a creator of that kind leaves it.
    uint32_t Make(uint32_t kind, const std::string& subtype) {
        Annot a;
        a.kind = kind;
        a.subtype = subtype;
        // An index from 0, taken from the open page, so a page must be open when a record is made.
        a.page = Doc().content.currentPage;
        // Returns the handle through which tests reach the record from here on, since the local
        // one has been moved from.
        return Table().AddCreated(std::move(a));
    }
    // Dereferenced without a check; it may only be asked for a handle that Make or another
    // creating call returned.
    Annot& Record(uint32_t handle) { return *Table().FindAnnotH(handle); }
};

// Each of these setters adds one key with its object to the extras and leaves typed fields and
// change ids alone. Links, created or imported, take their border width under Border, other
// records under BS. SetAnnotStringH2 and SetAnnotStrPropH number their keys differently: 0 is T in
// the first and Contents in the second.
TEST_F(AnnotSetters, EntrySettersAppendOneEntryAndTouchNoField) {
    // In force for all cases: a width of 2.5 must be written with a point even where the C library
    // would print "2,5".
    CommaLocale locale;
    // Captured by reference in the dash case, so it has to live as long as the table of cases.
    const float dash[] = {3, 1.5f};
    const struct {
        const char* what;
        uint32_t kind;
        const char* subtype;
        // Index setters replace a bad index with a default: highlight 5 gives /I, icon 7 /Comment,
        // line ending 10 /None and string 6 Contents. The date setter writes any key other than 0
        // and 1 as Date.
        Call call;
        const char* key;
        // Held as std::string because the UTF-16 row contains a zero byte. Colours have red in the
        // lowest byte: 0x0000FF gives "1 0 0 rg", and 0x99FFFF gives "1 1 0.6 rg", since 0x99 is
        // 153 and 153 / 255 is 0.6.
        std::string object;
    } cases[] = {
        {"border effect 0: solid", kAnnotSquare, "Square",
         [](auto& d, auto h) { return SetAnnotBorderEffectH(d, h, 0); }, "BE", "<< /S /S >>"},
        {"border effect negative", kAnnotSquare, "Square",
         [](auto& d, auto h) { return SetAnnotBorderEffectH(d, h, -3); }, "BE", "<< /S /S >>"},
        {"border effect 1: cloudy", kAnnotSquare, "Square",
         [](auto& d, auto h) { return SetAnnotBorderEffectH(d, h, 1); }, "BE", "<< /S /C /I 1 >>"},
        {"border effect 2", kAnnotSquare, "Square",
         [](auto& d, auto h) { return SetAnnotBorderEffectH(d, h, 2); }, "BE", "<< /S /C /I 2 >>"},
        {"border width on a square", kAnnotSquare, "Square",
         [](auto& d, auto h) { return SetAnnotBorderWidthH(d, h, 2); }, "BS", "<< /W 2. >>"},
        {"border width on a created link", kAnnotLink, "",
         [](auto& d, auto h) { return SetAnnotBorderWidthH(d, h, 2.5); }, "Border", "[0 0 2.5]"},
        {"border width on an imported link", kAnnotImported, "Link",
         [](auto& d, auto h) { return SetAnnotBorderWidthH(d, h, 3); }, "Border", "[0 0 3.]"},
        {"border width on an imported square", kAnnotImported, "Square",
         [](auto& d, auto h) { return SetAnnotBorderWidthH(d, h, 3); }, "BS", "<< /W 3. >>"},
        {"highlight 0", kAnnotLink, "", [](auto& d, auto h) { return SetAnnotHighlightModeH(d, h, 0); }, "H",
         "/N"},
        {"highlight 1", kAnnotLink, "", [](auto& d, auto h) { return SetAnnotHighlightModeH(d, h, 1); }, "H",
         "/I"},
        {"highlight 2", kAnnotLink, "", [](auto& d, auto h) { return SetAnnotHighlightModeH(d, h, 2); }, "H",
         "/O"},
        {"highlight 3", kAnnotLink, "", [](auto& d, auto h) { return SetAnnotHighlightModeH(d, h, 3); }, "H",
         "/P"},
        {"highlight 4", kAnnotLink, "", [](auto& d, auto h) { return SetAnnotHighlightModeH(d, h, 4); }, "H",
         "/T"},
        {"highlight 5 falls back", kAnnotLink, "",
         [](auto& d, auto h) { return SetAnnotHighlightModeH(d, h, 5); }, "H", "/I"},
        {"highlight -1 falls back", kAnnotLink, "",
         [](auto& d, auto h) { return SetAnnotHighlightModeH(d, h, -1); }, "H", "/I"},
        {"icon 0", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotIconH(d, h, 0); }, "Name",
         "/Comment"},
        {"icon 4", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotIconH(d, h, 4); }, "Name",
         "/NewParagraph"},
        {"icon 6", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotIconH(d, h, 6); }, "Name",
         "/Paragraph"},
        {"icon 7 falls back", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotIconH(d, h, 7); },
         "Name", "/Comment"},
        {"icon -1 falls back", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotIconH(d, h, -1); },
         "Name", "/Comment"},
        {"line endings 3 and 9", kAnnotLine, "Line",
         [](auto& d, auto h) { return SetAnnotLineEndStyleH(d, h, 3, 9); }, "LE", "[/ClosedArrow /Square]"},
        {"line endings 1 and 6", kAnnotLine, "Line",
         [](auto& d, auto h) { return SetAnnotLineEndStyleH(d, h, 1, 6); }, "LE", "[/Butt /RClosedArrow]"},
        {"line endings out of range", kAnnotLine, "Line",
         [](auto& d, auto h) { return SetAnnotLineEndStyleH(d, h, 10, -1); }, "LE", "[/None /None]"},
        {"opacity", kAnnotSquare, "Square", [](auto& d, auto h) { return SetAnnotOpacityH(d, h, 0.5); }, "CA",
         "0.5"},
        // Right-aligned in ten places after "D:".
        {"date key 0", kAnnotText, "Text",
         [](auto& d, auto h) { return SetAnnotOrFieldDateH(d, h, false, 0, 12345); }, "CreationDate",
         "(D:     12345)"},
        {"date key 1", kAnnotText, "Text",
         [](auto& d, auto h) { return SetAnnotOrFieldDateH(d, h, false, 1, 0); }, "ModDate",
         "(D:         0)"},
        {"date other key", kAnnotText, "Text",
         [](auto& d, auto h) { return SetAnnotOrFieldDateH(d, h, false, 2, 4294967295u); }, "Date",
         "(D:4294967295)"},
        {"date negative key", kAnnotText, "Text",
         [](auto& d, auto h) { return SetAnnotOrFieldDateH(d, h, false, -1, 20240102u); }, "Date",
         "(D:  20240102)"},
        {"dash", kAnnotSquare, "Square", [&](auto& d, auto h) { return SetAnnotLineDashH(d, h, dash, 2); },
         "BS", "<< /S /D /D [3. 1.5] >>"},
        {"dash without values", kAnnotSquare, "Square",
         [](auto& d, auto h) { return SetAnnotLineDashH(d, h, nullptr, 0); }, "BS", "<< /S /D /D [] >>"},
        {"string 0", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStringH2(d, h, 0, "s"); }, "T",
         "(s)"},
        {"string 1", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStringH2(d, h, 1, "s"); },
         "Contents", "(s)"},
        {"string 2", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStringH2(d, h, 2, "s"); }, "NM",
         "(s)"},
        {"string 3", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStringH2(d, h, 3, "s"); },
         "Subj", "(s)"},
        {"string 4", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStringH2(d, h, 4, "s"); }, "DS",
         "(s)"},
        {"string 5", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStringH2(d, h, 5, "s"); }, "RC",
         "(s)"},
        {"string 6 falls back", kAnnotText, "Text",
         [](auto& d, auto h) { return SetAnnotStringH2(d, h, 6, "s"); }, "Contents", "(s)"},
        {"string -1 falls back", kAnnotText, "Text",
         [](auto& d, auto h) { return SetAnnotStringH2(d, h, -1, "s"); }, "Contents", "(s)"},
        // A UTF-16 text as the W export prepares it keeps its bytes.
        {"string UTF-16", kAnnotText, "Text",
         [](auto& d, auto h) { return SetAnnotStringH2(d, h, 0, std::string("\xFE\xFF\x00\x41", 4)); }, "T",
         std::string("(\xFE\xFF\x00\x41)", 6)},
        {"subject", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotSubjectH(d, h, "sub"); }, "Subj",
         "(sub)"},
        {"int 0", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotIntPropH(d, h, 0, 4); }, "F", "4"},
        {"int 1", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotIntPropH(d, h, 1, 7); },
         "StructParent", "7"},
        {"int 2", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotIntPropH(d, h, 2, -90); },
         "Rotate", "-90"},
        {"double 0", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotDblPropH(d, h, 0, 0.25); },
         "CA", "0.25"},
        {"double 1", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotDblPropH(d, h, 1, 0.75); },
         "ca", "0.75"},
        {"str 0", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStrPropH(d, h, 0, "x"); },
         "Contents", "(x)"},
        {"str 1", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStrPropH(d, h, 1, "x"); }, "T",
         "(x)"},
        {"str 2", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStrPropH(d, h, 2, "x"); }, "NM",
         "(x)"},
        {"str 3", kAnnotText, "Text", [](auto& d, auto h) { return SetAnnotStrPropH(d, h, 3, "x"); }, "Subj",
         "(x)"},
        {"name", kAnnotSquare, "Square", [](auto& d, auto h) { return ChangeAnnotNameH(d, h, "n1"); }, "NM",
         "(n1)"},
        // Any kind of record takes a web action.
        {"link address on a square", kAnnotSquare, "Square",
         [](auto& d, auto h) { return ChangeLinkAnnotH(d, h, "http://example.org/a(b)"); }, "A",
         "<< /Type /Action /S /URI /URI (http://example.org/a\\(b\\)) >>"},
        // A free text shows its colour through its appearance string only.
        {"free-text colour", kAnnotFreeText, "FreeText",
         [](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 1, 0x0000FF); }, "DA",
         "(/Helv 12 Tf 1 0 0 rg)"},
        {"free-text colour type 0", kAnnotFreeText, "FreeText",
         [](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 0, 0x99FFFF); }, "DA",
         "(/Helv 12 Tf 1 1 0.6 rg)"},
    };
    for (const auto& c : cases) {
        // A fresh record for each case, so the one entry found below can only come from the call
        // under test.
        const uint32_t h = Make(c.kind, c.subtype);
        ASSERT_TRUE(c.call(Doc(), h)) << c.what;
        const Annot& a = Record(h);
        // ASSERT rather than EXPECT, because the next lines index the first entry.
        ASSERT_EQ(a.extras.size(), 1u) << c.what;
        EXPECT_EQ(a.extras[0].first, c.key) << c.what;
        EXPECT_EQ(Text(a.extras[0].second), c.object) << c.what;
        EXPECT_TRUE(a.changes.empty()) << c.what;
        // Entry setters and field setters are kept apart. For the free text this means that its
        // colour appears in the DA string while hasColor stays false.
        EXPECT_FALSE(a.hasColor || a.hasInteriorColor || a.hasFlags || a.hasOpenState) << c.what;
    }
}

// Setting a property again adds another entry behind the first, so readers of the extras must let
// the last one count. Border width and dash both write BS, each with a dictionary of its own; the
// second is not merged into the first.
TEST_F(AnnotSetters, EntriesAccumulateAndAreNeverReplaced) {
    const uint32_t h = Make(kAnnotSquare, "Square");
    ASSERT_TRUE(SetAnnotOpacityH(Doc(), h, 0.2));
    ASSERT_TRUE(SetAnnotBorderWidthH(Doc(), h, 2));
    // The temporary vector lives until the end of the full statement, so its data is valid for the
    // whole call.
    ASSERT_TRUE(SetAnnotLineDashH(Doc(), h, std::vector<float>{3}.data(), 1));
    ASSERT_TRUE(SetAnnotOpacityH(Doc(), h, 0.8));
    std::vector<std::string> got;
    for (const auto& [key, value] : Record(h).extras) got.push_back(key + " " + Text(value));
    // The order of the calls is part of the expectation: the second CA stands at the end, not in
    // the place of the first.
    EXPECT_EQ(got,
              (std::vector<std::string>{"CA 0.2", "BS << /W 2. >>", "BS << /S /D /D [3.] >>", "CA 0.8"}));
}

// Two sorts of refusal are covered: handles without a record, for every setter listed, and bad
// arguments on a record that exists. Neither may leave a partial change, which the checks at the
// end look for on the single record.
TEST_F(AnnotSetters, RefusalsChangeNothing) {
    const float values[] = {1, 2, 3, 4};
    const struct {
        const char* what;
        // The handle is a parameter, so one row serves both the unused handle and handle 0.
        Call call;
    } cases[] = {
        {"border style", [](auto& d, auto h) { return SetAnnotBorderStyleH(d, h, 1); }},
        {"flags", [](auto& d, auto h) { return SetAnnotFlagsH(d, h, 2); }},
        {"open state", [](auto& d, auto h) { return SetAnnotOpenStateH(d, h, true); }},
        {"colour", [](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 1, 0xFF); }},
        {"border effect", [](auto& d, auto h) { return SetAnnotBorderEffectH(d, h, 1); }},
        {"border width", [](auto& d, auto h) { return SetAnnotBorderWidthH(d, h, 1); }},
        {"highlight", [](auto& d, auto h) { return SetAnnotHighlightModeH(d, h, 1); }},
        {"icon", [](auto& d, auto h) { return SetAnnotIconH(d, h, 1); }},
        {"line endings", [](auto& d, auto h) { return SetAnnotLineEndStyleH(d, h, 1, 1); }},
        {"opacity", [](auto& d, auto h) { return SetAnnotOpacityH(d, h, 1); }},
        {"date", [](auto& d, auto h) { return SetAnnotOrFieldDateH(d, h, false, 0, 1); }},
        {"dash", [&](auto& d, auto h) { return SetAnnotLineDashH(d, h, values, 2); }},
        {"quad points", [&](auto& d, auto h) { return SetAnnotQuadPointsH(d, h, values, 2); }},
        {"string", [](auto& d, auto h) { return SetAnnotStringH2(d, h, 0, "s"); }},
        {"subject", [](auto& d, auto h) { return SetAnnotSubjectH(d, h, "s"); }},
        {"int", [](auto& d, auto h) { return SetAnnotIntPropH(d, h, 0, 1); }},
        {"double", [](auto& d, auto h) { return SetAnnotDblPropH(d, h, 0, 1); }},
        {"str", [](auto& d, auto h) { return SetAnnotStrPropH(d, h, 0, "s"); }},
        {"name", [](auto& d, auto h) { return ChangeAnnotNameH(d, h, "s"); }},
        {"link", [](auto& d, auto h) { return ChangeLinkAnnotH(d, h, "s"); }},
        {"position", [](auto& d, auto h) { return ChangeAnnotPosH(d, h, 1, 2, 3, 4); }},
    };
    // Made once, before the loop, so h + 1 stays unused throughout.
    const uint32_t h = Make(kAnnotSquare, "Square");
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call(Doc(), h + 1)) << c.what << ": unknown handle";
        EXPECT_FALSE(c.call(Doc(), 0)) << c.what << ": handle 0";
    }
    // Refusals on a record that exists.
    const struct {
        const char* what;
        // Unlike the index setters, the int, double and str setters refuse a key outside their
        // range instead of falling back. A null dash array is refused only together with a count
        // above 0; with count 0 it is a valid empty dash.
        Call call;
    } known[] = {
        {"date of a field", [](auto& d, auto h) { return SetAnnotOrFieldDateH(d, h, true, 0, 1); }},
        {"int key 3", [](auto& d, auto h) { return SetAnnotIntPropH(d, h, 3, 1); }},
        {"int key -1", [](auto& d, auto h) { return SetAnnotIntPropH(d, h, -1, 1); }},
        {"double key 2", [](auto& d, auto h) { return SetAnnotDblPropH(d, h, 2, 1); }},
        {"double key -1", [](auto& d, auto h) { return SetAnnotDblPropH(d, h, -1, 1); }},
        {"str key 4", [](auto& d, auto h) { return SetAnnotStrPropH(d, h, 4, "s"); }},
        {"str key -1", [](auto& d, auto h) { return SetAnnotStrPropH(d, h, -1, "s"); }},
        {"quad points without values", [](auto& d, auto h) { return SetAnnotQuadPointsH(d, h, nullptr, 2); }},
        {"quad points, none", [&](auto& d, auto h) { return SetAnnotQuadPointsH(d, h, values, 0); }},
        {"dash count without values", [](auto& d, auto h) { return SetAnnotLineDashH(d, h, nullptr, 3); }},
    };
    for (const auto& c : known) EXPECT_FALSE(c.call(Doc(), h)) << c.what;
    // Looked at after both loops, so a trace left by any of the refused calls would show here.
    const Annot& a = Record(h);
    EXPECT_TRUE(a.extras.empty());
    EXPECT_TRUE(a.changes.empty());
    EXPECT_FALSE(a.hasColor || a.hasInteriorColor || a.hasFlags || a.hasOpenState);
    EXPECT_EQ(a.rect, (std::array<double, 4>{0, 0, 0, 0}));
}

// These setters write a typed field and note a change id: 0 interior colour, 1 colour, 2 border
// style, 3 flags, 4 open state. An id is noted at the first change only, though the value follows
// each call: flags 2, then flags 6, then an interior colour leave flags 6 and the ids 3, 0.
TEST_F(AnnotSetters, FieldSettersSetFieldsAndRecordEachChangeOnce) {
    const struct {
        const char* what;
        const char* subtype;
        // Run in order on the same record, so a row can show what a repeated call does.
        std::vector<Call> calls;
        // Compared with their order, which is that of the first change. Colour, interior, colour
        // again gives 1, 0.
        std::vector<int32_t> changes;
        // The styles 0 to 4 give S, B, I, U and D, and anything else gives S. An empty string
        // means the style was never set.
        std::string borderStyle;
        // Because -1 marks "not set", a row cannot expect flags with all 32 bits on; the sign bit
        // together with others is fine.
        int32_t flags;            // -1: not set
        int32_t open;             // -1: not set
        // Wider than the colour itself, so no 32-bit colour can be mistaken for the -1 that means
        // "not set".
        int64_t color, interior;  // -1: not set
    } cases[] = {
        {"border style 0",
         "Square",
         {[](auto& d, auto h) { return SetAnnotBorderStyleH(d, h, 0); }},
         {2},
         "S",
         -1,
         -1,
         -1,
         -1},
        {"border style 1",
         "Square",
         {[](auto& d, auto h) { return SetAnnotBorderStyleH(d, h, 1); }},
         {2},
         "B",
         -1,
         -1,
         -1,
         -1},
        {"border style 2",
         "Square",
         {[](auto& d, auto h) { return SetAnnotBorderStyleH(d, h, 2); }},
         {2},
         "I",
         -1,
         -1,
         -1,
         -1},
        {"border style 3",
         "Square",
         {[](auto& d, auto h) { return SetAnnotBorderStyleH(d, h, 3); }},
         {2},
         "U",
         -1,
         -1,
         -1,
         -1},
        {"border style 4",
         "Square",
         {[](auto& d, auto h) { return SetAnnotBorderStyleH(d, h, 4); }},
         {2},
         "D",
         -1,
         -1,
         -1,
         -1},
        {"border style 5 falls back",
         "Square",
         {[](auto& d, auto h) { return SetAnnotBorderStyleH(d, h, 5); }},
         {2},
         "S",
         -1,
         -1,
         -1,
         -1},
        {"border style -1 falls back",
         "Square",
         {[](auto& d, auto h) { return SetAnnotBorderStyleH(d, h, -1); }},
         {2},
         "S",
         -1,
         -1,
         -1,
         -1},
        {"flags twice, then interior colour",
         "Square",
         {[](auto& d, auto h) { return SetAnnotFlagsH(d, h, 2); },
          [](auto& d, auto h) { return SetAnnotFlagsH(d, h, 6); },
          [](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 0, 0x00FF00); }},
         {3, 0},
         "",
         6,
         -1,
         -1,
         0x00FF00},
        {"open state",
         "Text",
         {[](auto& d, auto h) { return SetAnnotOpenStateH(d, h, true); }},
         {4},
         "",
         -1,
         1,
         -1,
         -1},
        {"closed state",
         "Text",
         {[](auto& d, auto h) { return SetAnnotOpenStateH(d, h, false); }},
         {4},
         "",
         -1,
         0,
         -1,
         -1},
        {"colour of a square",
         "Square",
         {[](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 1, 0x123456); }},
         {1},
         "",
         -1,
         -1,
         0x123456,
         -1},
        {"colour type -1 is the colour",
         "Square",
         {[](auto& d, auto h) { return SetAnnotColorTypeH(d, h, -1, 0x10); }},
         {1},
         "",
         -1,
         -1,
         0x10,
         -1},
        // Notes and attachments have no interior: type 0 sets C too.
        {"note, type 0",
         "Text",
         {[](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 0, 0x99FFFF); }},
         {1},
         "",
         -1,
         -1,
         0x99FFFF,
         -1},
        {"attachment, type 0",
         "FileAttachment",
         {[](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 0, 0x20); }},
         {1},
         "",
         -1,
         -1,
         0x20,
         -1},
        {"both colours, then the colour again",
         "Circle",
         {[](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 1, 1); },
          [](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 0, 2); },
          [](auto& d, auto h) { return SetAnnotColorTypeH(d, h, 1, 3); }},
         {1, 0},
         "",
         -1,
         -1,
         3,
         2},
        // Flags given as a negative number keep their bits.
        {"flags with the sign bit",
         "Square",
         {[](auto& d, auto h) { return SetAnnotFlagsH(d, h, static_cast<int32_t>(0x80000004u)); }},
         {3},
         "",
         static_cast<int32_t>(0x80000004u),
         -1,
         -1,
         -1},
    };
    for (const auto& c : cases) {
        // The kind is always that of a square and only the subtype varies. Notes and attachments
        // still turn colour type 0 into the plain colour, so that rule goes by subtype.
        const uint32_t h = Make(kAnnotSquare, c.subtype);
        for (const Call& call : c.calls) ASSERT_TRUE(call(Doc(), h)) << c.what;
        const Annot& a = Record(h);
        EXPECT_EQ(a.changes, c.changes) << c.what;
        EXPECT_EQ(a.borderStyle, c.borderStyle) << c.what;
        // -1 stands for a value never set.
        EXPECT_EQ(a.hasFlags ? static_cast<int32_t>(a.flags) : -1, c.flags) << c.what;
        // Widened to a number, so that closed (0) and never set (-1) stay different.
        EXPECT_EQ(a.hasOpenState ? int32_t{a.openState} : -1, c.open) << c.what;
        EXPECT_EQ(a.hasColor ? int64_t{a.color} : -1, c.color) << c.what;
        EXPECT_EQ(a.hasInteriorColor ? int64_t{a.interiorColor} : -1, c.interior) << c.what;
        // The counterpart of the entry setters' test: a field setter leaves no entry among the
        // extras.
        EXPECT_TRUE(a.extras.empty()) << c.what;
    }
}

TEST_F(AnnotSetters, FlagsOfTheCurrentAnnotation) {
    // Nothing created yet: nothing to set, and no failure.
    Annot loose;
    // The handle is written by hand because Append, unlike AddCreated, does not make the record
    // the current one.
    loose.handle = 5;
    Table().Append(std::move(loose));
    EXPECT_TRUE(SetAnnotFlagsCur(Doc(), 2));
    // The call above reported success, yet the only record in the table must not have been picked
    // in place of a current one.
    EXPECT_FALSE(Table().table[0].hasFlags);

    const uint32_t first = Make(kAnnotSquare, "Square");
    const uint32_t last = Make(kAnnotCircle, "Circle");
    // The top bit is set to show that the value passes through as unsigned, with no bit lost.
    ASSERT_TRUE(SetAnnotFlagsCur(Doc(), 0x80000002u));
    EXPECT_FALSE(Record(first).hasFlags);
    EXPECT_TRUE(Record(last).hasFlags);
    EXPECT_EQ(Record(last).flags, 0x80000002u);
    // The same change id as for setting flags by handle, so what reads the ids need not know which
    // call was used.
    EXPECT_EQ(Record(last).changes, std::vector<int32_t>{3});

    // A current handle that names no record.
    Table().currentAnnot = 99;
    // A current handle without a record is a failure, whereas having no current annotation counts
    // as success with nothing to do.
    EXPECT_FALSE(SetAnnotFlagsCur(Doc(), 2));
}

// Each call appends QuadPoints and then a Rect that bounds the points. Links get points 2 and 3
// swapped if there are at least four, so the corners run round the box, and their Rect is one unit
// larger on each side: points over x 10 to 30 and y 5 to 20 give 9, 4, 31, 21. Other kinds keep
// the order and get no margin.
TEST_F(AnnotSetters, QuadPointsOrderLinksAndBoundTheRect) {
    // Taken from the open page, since the top-down row expects y as height minus the given value.
    const double height = CurrentPageHeight(Doc());
    // Five points as x and y in turn. The first four are the upper and then the lower corners,
    // each pair from left to right; a row uses as many as its point count says.
    const float square[] = {10, 20, 30, 20, 10, 5, 30, 5, 40, 50};
    const struct {
        const char* what;
        uint32_t kind;
        const char* subtype;
        uint32_t points;
        int coords;  // 1 top-down
        // Applied to each point before the bounds are taken. With scale 2 and 3 and an offset of
        // 100 and 200, the point (10, 20) becomes (120, 260).
        Matrix6 matrix;
        std::vector<double> quads;
        std::vector<double> rect;
    } cases[] = {
        {"link, four points: 0 1 3 2, Rect grown by 1",
         kAnnotLink,
         "",
         4,
         0,
         {1, 0, 0, 1, 0, 0},
         {10, 20, 30, 20, 30, 5, 10, 5},
         {9, 4, 31, 21}},
        {"imported link too",
         kAnnotImported,
         "Link",
         4,
         0,
         {1, 0, 0, 1, 0, 0},
         {10, 20, 30, 20, 30, 5, 10, 5},
         {9, 4, 31, 21}},
        {"link, three points: as given",
         kAnnotLink,
         "",
         3,
         0,
         {1, 0, 0, 1, 0, 0},
         {10, 20, 30, 20, 10, 5},
         {9, 4, 31, 21}},
        {"link, five points: the fifth as given",
         kAnnotLink,
         "",
         5,
         0,
         {1, 0, 0, 1, 0, 0},
         {10, 20, 30, 20, 30, 5, 10, 5, 40, 50},
         {9, 4, 41, 51}},
        {"highlight: as given, no margin",
         kAnnotTextMarkup,
         "Highlight",
         4,
         0,
         {1, 0, 0, 1, 0, 0},
         {10, 20, 30, 20, 10, 5, 30, 5},
         {10, 5, 30, 20}},
        {"top-down flips y",
         kAnnotTextMarkup,
         "Highlight",
         2,
         1,
         {1, 0, 0, 1, 0, 0},
         {10, height - 20, 30, height - 20},
         {10, height - 20, 30, height - 20}},
        {"a matrix maps the points",
         kAnnotTextMarkup,
         "Highlight",
         2,
         0,
         {2, 0, 0, 3, 100, 200},
         {120, 260, 160, 260},
         {120, 260, 160, 260}},
        // The matrix carries its own orientation: no flip on top.
        {"top-down with a matrix: no flip",
         kAnnotTextMarkup,
         "Highlight",
         2,
         1,
         {1, 0, 0, 1, 5, 0},
         {15, 20, 35, 20},
         {15, 20, 35, 20}},
    };
    DrawingState& state = Doc().Part<Drawing>().state;
    for (const auto& c : cases) {
        // The drawing state belongs to the document and outlasts a case, so each row sets both the
        // coordinate mode and the matrix.
        state.pageCoordMode = c.coords;
        state.matrix = c.matrix;
        const uint32_t h = Make(c.kind, c.subtype);
        ASSERT_TRUE(SetAnnotQuadPointsH(Doc(), h, square, c.points)) << c.what;
        const Annot& a = Record(h);
        ASSERT_EQ(a.extras.size(), 2u) << c.what;
        EXPECT_EQ(a.extras[0].first, "QuadPoints") << c.what;
        // Both sides go through the same writer, so the comparison does not depend on how a real
        // number is printed.
        EXPECT_EQ(Text(a.extras[0].second), Text(Numbers(c.quads))) << c.what;
        EXPECT_EQ(a.extras[1].first, "Rect") << c.what;
        EXPECT_EQ(Text(a.extras[1].second), Text(Numbers(c.rect))) << c.what;
        // The record's own rectangle stays; the writer takes the entry.
        EXPECT_EQ(a.rect, (std::array<double, 4>{0, 0, 0, 0})) << c.what;
        // Whoever needs the rectangle that will be written has to ask this function; the record's
        // field still holds zeros here, because the new bounds exist only as an entry.
        const std::array<double, 4> effective = EffectiveAnnotRect(a);
        EXPECT_EQ(std::vector<double>(effective.begin(), effective.end()), c.rect) << c.what;
    }
}

// A pure mapping between two boxes with no document involved: the result is a new array of reals,
// or null if anything but numbers and arrays is found. One bad element refuses the whole array,
// however deep it sits.
TEST(ImportedGeometry, MapsNumbersPerArrayAndRefusesAnythingElse) {
    // From a 100 x 100 box at the origin to a 50 x 200 box at (100, 100):
    // x = x / 2 + 100, y = 2 y + 100.
    const std::array<double, 4> from{0, 0, 100, 100};
    // Half as wide and twice as high as the old box. Different factors for x and y make a swapped
    // axis show: the pair 10, 20 gives 105, 140.
    const std::array<double, 4> to{100, 100, 150, 300};
    const auto arr = [](std::vector<IPtr<IPdfObj>> items) {
        IPtr<IPdfArray> out = PdfArray();
        for (auto& i : items) out->Add(i);
        return IPtr<IPdfObj>(out);
    };
    IPtr<IPdfObj> deep = arr({PdfInt(1)});
    // 200 arrays around the inner one. The input is well formed, so it is refused for its depth
    // alone.
    for (int i = 0; i < 200; ++i) deep = arr({deep});
    const struct {
        const char* what;
        IPtr<IPdfObj> in;
        // Given per row because one row has an old box without size. No factor can be taken from
        // that, so the points are only shifted: from 5 to 100, the pair 7, 9 becomes 102, 104.
        std::array<double, 4> from;
        // x and y take turns within each array, starting over with x. In [10 [0] 20] the inner 0
        // is an x and gives 100, and the array itself is not counted, so 20 is the y after 10 and
        // gives 140.
        const char* out;  // null: refused
    } cases[] = {
        {"flat, integers become reals", arr({PdfInt(10), PdfInt(20), PdfReal(30), PdfReal(40)}), from,
         "[105. 140. 115. 180.]"},
        {"nested: each array counts from x",
         arr({arr({PdfInt(0), PdfInt(0), PdfInt(100)}), arr({PdfInt(50)})}), from,
         "[[100. 100. 150.] [125.]]"},
        {"numbers around an array keep their count", arr({PdfInt(10), arr({PdfInt(0)}), PdfInt(20)}), from,
         "[105. [100.] 140.]"},
        {"empty", arr({}), from, "[]"},
        {"old box of no size: moved only", arr({PdfInt(7), PdfInt(9)}), {5, 5, 5, 5}, "[102. 104.]"},
        {"a name", arr({PdfInt(1), PdfNameObj("N")}), from, nullptr},
        {"a string deep inside", arr({arr({PdfInt(1), PdfLitStr("s")})}), from, nullptr},
        {"a null element", arr({PdfNull()}), from, nullptr},
        {"a reference element", arr({PdfRef(4, 0)}), from, nullptr},
        {"not an array", PdfInt(3), from, nullptr},
        {"nothing", IPtr<IPdfObj>(), from, nullptr},
        {"absurdly deep", deep, from, nullptr},
    };
    for (const auto& c : cases) {
        IPtr<IPdfObj> mapped = MapImportedAnnotGeometry(c.in, c.from, to);
        if (!c.out) {
            // A refusal must be a null pointer, not an empty array, because an empty array is the
            // proper result for empty input.
            EXPECT_FALSE(mapped) << c.what;
            continue;
        }
        ASSERT_TRUE(mapped) << c.what;
        EXPECT_EQ(Text(mapped), c.out) << c.what;
    }
}

// Adds an imported record whose source dictionary holds geometry of several shapes, flat and
// nested, direct and by reference. Moving it shows which of that geometry is carried along.
class MovedAnnot : public AnnotSetters {
protected:
    // An imported ink annotation over (0, 0, 100, 100) with every geometry
    // key; its InkList sits in the import pool as copies keep it.
    uint32_t ImportedInk() {
        IPtr<IPdfDict> dict = PdfDict();
        dict->Put("Subtype", PdfNameObj("Ink"));
        dict->Put("Rect", Numbers({0, 0, 100, 100}));
        IPtr<IPdfArray> ink = PdfArray();
        ink->Add(Numbers({0, 0, 50, 50, 100, 100}));
        // The second stroke is off the diagonal, so exchanging x and y, or skipping strokes after
        // the first, changes the result.
        ink->Add(Numbers({10, 90}));
        ImportedObjects& pool = Doc().Part<ImportedObjects>();
        const uint32_t n = pool.AllocObjNum();
        // The strokes are stored under their number and the dictionary gets only a reference. The
        // move therefore has to resolve it before mapping, since the mapping itself refuses
        // references.
        pool.StoreObject(n, ink);
        dict->Put("InkList", PdfRef(n, 0));
        dict->Put("CL", Numbers({0, 100}));
        dict->Put("QuadPoints", Numbers({0, 100, 100, 100}));
        dict->Put("Vertices", Numbers({50, 50}));
        dict->Put("L", Numbers({0, 0, 100, 100}));
        Annot a;
        a.kind = kAnnotImported;
        a.subtype = "Ink";
        a.imported = true;
        a.page = 0;
        // The same box as in the source dictionary, held separately. A move overwrites this field,
        // while the dictionary keeps the box as imported.
        a.rect = {0, 0, 100, 100};
        a.sourceDict = dict;
        return Table().AddCreated(std::move(a));
    }
    std::vector<std::string> Extras(uint32_t h) {
        std::vector<std::string> out;
        // Key and written object together, in the order in which they were added, so one
        // comparison covers names, values and sequence.
        for (const auto& [key, value] : Record(h).extras) out.push_back(key + " " + Text(value));
        return out;
    }
};

// The old box (0, 0, 100, 100) becomes (200, 300, 250, 500), so x turns into x / 2 + 200 and y
// into 2 y + 300. The point (50, 50) lands on (225, 400) and the second stroke's (10, 90) on (205,
// 480).
TEST_F(MovedAnnot, AnImportedInkScalesEveryStrokeFromTheImportedRect) {
    const uint32_t h = ImportedInk();
    // Bottom-up: (200, 300) is the lower left; x halves, y doubles.
    ASSERT_TRUE(ChangeAnnotPosH(Doc(), h, 200, 300, 50, 200));
    const Annot& a = Record(h);
    EXPECT_EQ(a.rect, (std::array<double, 4>{200, 300, 250, 500}));
    EXPECT_TRUE(a.moved);
    // Rect comes first and the mapped geometry follows in a fixed order that differs from the
    // order in the source dictionary.
    EXPECT_EQ(Extras(h), (std::vector<std::string>{
                             "Rect [200. 300. 250. 500.]",
                             "QuadPoints [200. 500. 250. 500.]",
                             "L [200. 300. 250. 500.]",
                             "Vertices [225. 400.]",
                             "InkList [[200. 300. 225. 400. 250. 500.] [205. 480.]]",
                             "CL [200. 500.]",
                         }));
    // A second move maps the geometry as imported again, not the first result.
    ASSERT_TRUE(ChangeAnnotPosH(Doc(), h, 0, 0, 200, 100));
    const std::vector<std::string> all = Extras(h);
    // Six entries from each move; the first six stay in place. The second move's Rect is therefore
    // at 6 and its InkList at 10.
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[6], "Rect [0. 0. 200. 100.]");
    // From the imported box the factors are 2 and 1, so (50, 50) gives (100, 50) and (10, 90)
    // gives (20, 90). Scaling the first result again would go wrong, because the old box is always
    // that of the source.
    EXPECT_EQ(all[10], "InkList [[0. 0. 100. 50. 200. 100.] [20. 90.]]");
}

// Without a Rect of four numbers in the source there is no box to map from, so only the new Rect
// is written, even though the record's own rectangle is complete. A single geometry key that
// cannot be mapped is left out by itself and does not stop the others.
TEST_F(MovedAnnot, WhatTheSourceLacksIsNotMapped) {
    const struct {
        const char* what;
        // Applied to the source dictionary after the record is made and before it is moved.
        std::function<void(IPdfDict&)> change;
        std::vector<std::string> keys;
    } cases[] = {
        {"a Rect of three numbers",
         [](IPdfDict& d) {
             d.Put("Rect", Numbers({0, 0, 100}));
         },
         {"Rect"}},
        {"no Rect", [](IPdfDict& d) { d.Drop("Rect"); }, {"Rect"}},
        {"geometry with a name is left out",
         [](IPdfDict& d) {
             IPtr<IPdfArray> cl = Numbers({1});
             // The number in front is valid; the name behind it is enough to have the whole CL
             // array refused.
             cl->Add(PdfNameObj("X"));
             d.Put("CL", cl);
             d.Drop("QuadPoints");
             d.Drop("Vertices");
         },
         {"Rect", "L", "InkList"}},
    };
    for (const auto& c : cases) {
        const uint32_t h = ImportedInk();
        // The cast gives access to the very dictionary the record holds, so the change is seen by
        // the move. Each case builds a new record and cannot be affected by the one before.
        c.change(*DynamicIPtrCast<IPdfDict>(Record(h).sourceDict));
        ASSERT_TRUE(ChangeAnnotPosH(Doc(), h, 10, 10, 10, 10)) << c.what;
        std::vector<std::string> keys;
        for (const auto& e : Record(h).extras) keys.push_back(e.first);
        EXPECT_EQ(keys, c.keys) << c.what;
        // The record counts as moved even when nothing but its Rect could be written.
        EXPECT_TRUE(Record(h).moved) << c.what;
    }
}

// A created record has no source geometry to map, so a move only sets its rectangle field: no
// entries are added and it is not marked as moved.
TEST_F(MovedAnnot, CreatedRecordsTakeTheMappedRectOnly) {
    Doc().Part<Drawing>().state.pageCoordMode = 1;
    // Needed because top-down input is turned over. With y 20 and height 40 the upper edge lies at
    // height - 20 and the lower at height - 60, while x runs from 10 to 10 + 30.
    const double height = CurrentPageHeight(Doc());
    const uint32_t h = Make(kAnnotSquare, "Square");
    ASSERT_TRUE(ChangeAnnotPosH(Doc(), h, 10, 20, 30, 40));
    const Annot& a = Record(h);
    // Top-down: y measures from the top to the upper edge.
    EXPECT_EQ(a.rect, (std::array<double, 4>{10, height - 60, 40, height - 20}));
    EXPECT_TRUE(a.extras.empty());
    EXPECT_FALSE(a.moved);
}

}  // namespace
