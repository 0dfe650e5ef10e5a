// Questions about annotation records: type codes, rectangle and colours,
// the flags of the current annotation, the whole record with its extra
// entries, the n-th annotation of the current page, web-link addresses,
// UTF-16 slots, and the sound of imported Sound annotations.

#include "annotations/annot_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "annotations/annot_setters.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "reader/stream_decode.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;

// Records go straight into the annotation table, so a test can choose kind, subtype, link target
// and page freely. The usual course is Make, then changes through Record, then a query with the
// returned handle.
class AnnotQueries : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    Annotations& Table() { return Doc().Part<Annotations>(); }
    // A record as a creator of that kind leaves it, on the open page unless
    // another page is named.
    uint32_t Make(uint32_t kind, const std::string& subtype, int32_t linkKind = 0, int32_t page = -2) {
        Annot a;
        a.kind = kind;
        a.subtype = subtype;
        a.linkKind = linkKind;
        // Page -2 stands for the open page because -1 already has a meaning here: a record on no
        // page. These pages are indexes from 0, whereas the queries report page numbers from 1, so
        // index 1 comes back as page 2.
        a.page = page == -2 ? Doc().content.currentPage : page;
        // The new record also becomes the current annotation, which the tests of the current flags
        // depend on. The local record is moved from here on; later changes have to go through its
        // handle.
        return Table().AddCreated(std::move(a));
    }
    // The lookup result is used without a check, so the handle must name a record in the table.
    // The tests fetch the reference anew after each Make, so they do not depend on records staying
    // in place while the table grows.
    Annot& Record(uint32_t handle) { return *Table().FindAnnotH(handle); }
};

// Links get their code from the target and other records from the subtype, matched whole and with
// case; a subtype that is not known gives 24. An imported "Link" with target 2 gives 17, while an
// imported "Square" with the same target stays 11.
TEST_F(AnnotQueries, TypeCodesFollowSubtypesAndLinkTargets) {
    const struct {
        uint32_t kind;
        const char* subtype;
        // Only 2 (web, code 17) and 3 (file, code 2) change the code of a link. The other values
        // tried, the out-of-range 9 among them, give the plain link code 7.
        int32_t linkKind;
        int32_t code;
    } cases[] = {
        // Created links: by target.
        {kAnnotLink, "", 0, 7},
        {kAnnotLink, "", 1, 7},  // named destination
        {kAnnotLink, "", 2, 17},
        {kAnnotLink, "", 3, 2},
        {kAnnotLink, "", 9, 7},
        // Imported links likewise.
        {kAnnotImported, "Link", 0, 7},
        {kAnnotImported, "Link", 2, 17},
        {kAnnotImported, "Link", 3, 2},
        {kAnnotCaret, "Caret", 0, 0},
        {kAnnotCircle, "Circle", 0, 1},
        {kAnnotFreeText, "FreeText", 0, 3},
        {kAnnotTextMarkup, "Highlight", 0, 4},
        {kAnnotInk, "Ink", 0, 5},
        {kAnnotLine, "Line", 0, 6},
        {kAnnotPolygon, "Polygon", 0, 8},
        {kAnnotPolyLine, "PolyLine", 0, 9},
        {kAnnotImported, "Popup", 0, 10},
        {kAnnotSquare, "Square", 0, 11},
        {kAnnotTextMarkup, "Squiggly", 0, 12},
        {kAnnotStamp, "Stamp", 0, 13},
        {kAnnotTextMarkup, "StrikeOut", 0, 14},
        {kAnnotText, "Text", 0, 15},
        {kAnnotTextMarkup, "Underline", 0, 16},
        {kAnnotImported, "Widget", 0, 18},
        {kAnnot3D, "3D", 0, 19},
        {kAnnotImported, "Sound", 0, 20},
        {kAnnotFileAttachment, "FileAttachment", 0, 21},
        {kAnnotImported, "Redact", 0, 22},
        {kAnnotWatermark, "Watermark", 0, 23},
        {kAnnotImported, "Movie", 0, 25},
        {kAnnotImported, "PrinterMark", 0, 26},
        {kAnnotImported, "Projection", 0, 27},
        {kAnnotRichMedia, "RichMedia", 0, 28},
        {kAnnotScreen, "Screen", 0, 29},
        {kAnnotImported, "TrapNet", 0, 30},
        // The drawn-from-SVG square and the review reply by their subtypes.
        {kAnnotSvgSquare, "Square", 0, 11},
        {kAnnotReviewState, "Text", 0, 15},
        // Unknown: misspelt, wrong case, empty.
        {kAnnotImported, "Redaction", 0, 24},
        {kAnnotImported, "text", 0, 24},
        {kAnnotImported, "", 0, 24},
        // A link kind on a record that is no link means nothing.
        {kAnnotImported, "Square", 2, 11},
    };
    for (const auto& c : cases) {
        const uint32_t h = Make(c.kind, c.subtype, c.linkKind);
        EXPECT_EQ(GetAnnotTypeH(Doc(), h), c.code)
            << c.subtype << " kind " << c.kind << " link " << c.linkKind;
        // The same code is asked for by handle and from the record itself, so the two ways cannot
        // drift apart.
        EXPECT_EQ(AnnotTypeOf(Record(h)), c.code) << c.subtype;
    }
    EXPECT_EQ(GetAnnotTypeH(Doc(), 0), -1);
    // The next handle to be given out belongs to no record yet, which makes it a sure miss however
    // many cases were added above. The answer -1 is no type code, so a miss cannot be taken for a
    // caret, whose code is 0.
    EXPECT_EQ(GetAnnotTypeH(Doc(), Table().nextHandle), -1);
}

// The rectangle comes from the record's own field even when a Rect entry is among the extras. A
// colour is given only if its "has" flag is set; the value stored beside the flag does not count.
TEST_F(AnnotQueries, RectangleAndColoursAsStored) {
    const uint32_t h = Make(kAnnotSquare, "Square");
    Record(h).rect = {1, 2, 3, 4};
    // Extra Rect entries are for the writer, not for this answer.
    Record(h).extras.emplace_back("Rect", PdfArray());
    std::array<double, 4> rect{};
    ASSERT_TRUE(GetAnnotBBoxH(Doc(), h, rect));
    EXPECT_EQ(rect, (std::array<double, 4>{1, 2, 3, 4}));
    // This is the only record made so far, so the handle after it names nothing.
    EXPECT_FALSE(GetAnnotBBoxH(Doc(), h + 1, rect));

    const struct {
        const char* what;
        bool hasColor, hasInterior;
        // 0 asks for the interior colour and any other value for the colour itself, which is why
        // -7 gives 0x111111.
        int32_t type;
        bool ok;
        PackedColor out;
    } cases[] = {
        {"colour", true, true, 1, true, 0x111111},
        {"any nonzero type is the colour", true, false, -7, true, 0x111111},
        {"interior", true, true, 0, true, 0x222222},
        {"colour not set", false, true, 1, false, 0xDEAD},
        {"interior not set", true, false, 0, false, 0xDEAD},
    };
    for (const auto& c : cases) {
        Annot& a = Record(h);
        // The cases share one record, so both flags and both values are written anew each time.
        // The two colours differ so that an answer taken from the wrong field shows.
        a.hasColor = c.hasColor;
        a.color = 0x111111;
        a.hasInteriorColor = c.hasInterior;
        a.interiorColor = 0x222222;
        PackedColor out = 0xDEAD;  // untouched on failure
        EXPECT_EQ(GetAnnotColorTypeH(Doc(), h, c.type, out), c.ok) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
    }
    PackedColor out = 0xDEAD;
    EXPECT_FALSE(GetAnnotColorTypeH(Doc(), h + 1, 1, out));
    // An unknown handle behaves like a colour never set: the call fails and the caller's variable
    // keeps its value.
    EXPECT_EQ(out, 0xDEADu);
}

// The answer falls back to 4 in three situations: no current annotation, a current one whose flags
// were never set, and a current handle without a record. The query has no failure value, so a
// caller cannot tell these from flags really set to 4.
TEST_F(AnnotQueries, FlagsOfTheCurrentAnnotationDefaultToPrint) {
    EXPECT_EQ(GetAnnotFlagsCur(Doc()), 4);  // nothing created
    const uint32_t h = Make(kAnnotSquare, "Square");
    EXPECT_EQ(GetAnnotFlagsCur(Doc()), 4);  // flags never set
    ASSERT_TRUE(SetAnnotFlagsH(Doc(), h, 0));
    // A zero that was set is an answer of its own. The fallback depends on whether flags were set,
    // not on their value.
    EXPECT_EQ(GetAnnotFlagsCur(Doc()), 0);
    ASSERT_TRUE(SetAnnotFlagsH(Doc(), h, 0x22));
    EXPECT_EQ(GetAnnotFlagsCur(Doc()), 0x22);
    // An older annotation's flags are not the current one's.
    Make(kAnnotCircle, "Circle");
    EXPECT_EQ(GetAnnotFlagsCur(Doc()), 4);
    // The current handle is overwritten directly to get one with no record behind it; the query
    // then gives the default.
    Table().currentAnnot = 77;
    EXPECT_EQ(GetAnnotFlagsCur(Doc()), 4);
}

// For each text the last extra with its key wins if it is a string with content; otherwise the
// record's own field is used, and an empty result becomes null. With the extras "x" and then ""
// the contents are "abc" from the record, not "x". The record's own name counts only for imported
// and 3D kinds, while an NM extra counts for a created note as well.
TEST_F(AnnotQueries, TheWholeRecordPrefersNonEmptyExtraTexts) {
    const auto str = [](const char* s) { return PdfLitStr(s); };
    const struct {
        const char* what;
        uint32_t kind;
        const char* contents;
        const char* author;
        const char* subject;
        const char* nm;
        // Order matters, since of several entries with one key only the last is considered.
        std::vector<std::pair<std::string, IPtr<IPdfObj>>> extras;
        const char* wantContents;  // null: no text
        const char* wantAuthor;
        const char* wantName;
        const char* wantSubject;
    } cases[] = {
        {"the record's texts", kAnnotText, "abc", "me", "sub", "", {}, "abc", "me", nullptr, "sub"},
        {"nothing at all", kAnnotText, "", "", "", "", {}, nullptr, nullptr, nullptr, nullptr},
        {"contents set twice: the second",
         kAnnotText,
         "abc",
         "",
         "",
         "",
         {{"Contents", str("one")}, {"Contents", str("two")}},
         "two",
         nullptr,
         nullptr,
         nullptr},
        {"only an extra",
         kAnnotText,
         "",
         "",
         "",
         "",
         {{"Contents", str("x")}},
         "x",
         nullptr,
         nullptr,
         nullptr},
        {"a last extra that is empty keeps the record's",
         kAnnotText,
         "abc",
         "",
         "",
         "",
         {{"Contents", str("x")}, {"Contents", str("")}},
         "abc",
         nullptr,
         nullptr,
         nullptr},
        {"a last extra that is no string keeps the record's",
         kAnnotText,
         "abc",
         "",
         "",
         "",
         {{"Contents", str("x")}, {"Contents", PdfInt(1)}},
         "abc",
         nullptr,
         nullptr,
         nullptr},
        {"author and subject from extras",
         kAnnotSquare,
         "",
         "me",
         "sub",
         "",
         {{"T", str("you")}, {"Subj", PdfHexStr("hx")}},
         nullptr,
         "you",
         nullptr,
         "hx"},
        {"a created note's name field is not its name",
         kAnnotText,
         "",
         "",
         "",
         "n1",
         {},
         nullptr,
         nullptr,
         nullptr,
         nullptr},
        {"an imported record's name", kAnnotImported, "", "", "", "n1", {}, nullptr, nullptr, "n1", nullptr},
        {"a 3D record's name", kAnnot3D, "", "", "", "n3", {}, nullptr, nullptr, "n3", nullptr},
        {"a name from an extra",
         kAnnotText,
         "",
         "",
         "",
         "n1",
         {{"NM", str("n2")}},
         nullptr,
         nullptr,
         "n2",
         nullptr},
        {"an imported name replaced",
         kAnnotImported,
         "",
         "",
         "",
         "n1",
         {{"NM", str("n2")}},
         nullptr,
         nullptr,
         "n2",
         nullptr},
    };
    // Null becomes a visible word, so a missing text can be compared and printed without reading
    // through a null pointer, and it stays distinct from an empty string.
    const auto text = [](const char* p) { return std::string(p ? p : "(null)"); };
    for (const auto& c : cases) {
        // All kinds except the imported one get the subtype "Text", the 3D record included. That
        // its name is still reported shows that the name rule goes by kind and not by subtype.
        const uint32_t h = Make(c.kind, c.kind == kAnnotImported ? "Square" : "Text");
        Annot& a = Record(h);
        a.contents = c.contents;
        a.author = c.author;
        a.subject = c.subject;
        a.nm = c.nm;
        a.extras = c.extras;
        AnnotFull full;
        ASSERT_TRUE(GetAnnotFullH(Doc(), h, full)) << c.what;
        // The texts in the result are plain pointers, so they are compared before the next case
        // adds or changes a record.
        EXPECT_EQ(text(full.contents), text(c.wantContents)) << c.what;
        EXPECT_EQ(text(full.author), text(c.wantAuthor)) << c.what;
        EXPECT_EQ(text(full.name), text(c.wantName)) << c.what;
        EXPECT_EQ(text(full.subject), text(c.wantSubject)) << c.what;
    }
}

// The query still answers for records that sit on no page: type, rectangle and colour are given as
// usual and only the page becomes 0.
TEST_F(AnnotQueries, TheWholeRecordTellsTypeRectColourAndPage) {
    ASSERT_TRUE(pdfEndPage(pdf));
    ASSERT_TRUE(pdfAppend(pdf));  // page 2 current
    const struct {
        const char* what;
        // An index from 0, with -1 for no page. The expected number is one higher: 1 gives 2, 0
        // gives 1, and -1 gives 0.
        int32_t page;
        bool deleted;
        bool hasColor;
        uint32_t wantPage;
        PackedColor wantColor;
    } cases[] = {
        {"on page 2 with a colour", 1, false, true, 2, 0x345678},
        {"on page 1, colour not set", 0, false, false, 1, 0},
        {"detached", -1, false, true, 0, 0x345678},
        {"deleted", 0, true, true, 0, 0x345678},
    };
    for (const auto& c : cases) {
        const uint32_t h = Make(kAnnotCircle, "Circle", 0, c.page);
        Annot& a = Record(h);
        a.rect = {5, 6, 7, 8};
        a.hasColor = c.hasColor;
        // The value is stored in every case, even where the flag says it is not set. The expected
        // 0 therefore shows that the flag is consulted.
        a.color = 0x345678;
        if (c.deleted) {
            // Deleting comes after the fields are filled, and the handle has to stay valid for the
            // query below. The record was on index 0, yet its page is now reported as 0, meaning
            // none.
            ASSERT_TRUE(Table().DeleteAnnotH(h));
        }
        AnnotFull full;
        ASSERT_TRUE(GetAnnotFullH(Doc(), h, full)) << c.what;
        EXPECT_EQ(full.type, 1) << c.what;
        EXPECT_EQ(full.rect, (std::array<double, 4>{5, 6, 7, 8})) << c.what;
        EXPECT_EQ(full.color, c.wantColor) << c.what;
        EXPECT_EQ(full.page, c.wantPage) << c.what;
    }
    AnnotFull full;
    EXPECT_FALSE(GetAnnotFullH(Doc(), 0, full));
}

// Counting starts at 0 and takes only records that sit on the current page, in the order they were
// made. Of the five records here the circle sits on page 1, the note is merely listed here as
// well, and the line was detached, which leaves the square as 0 and the link as 1.
TEST_F(AnnotQueries, TheNthAnnotationOfTheCurrentPage) {
    ASSERT_TRUE(pdfEndPage(pdf));
    ASSERT_TRUE(pdfAppend(pdf));  // page 2 (index 1) current
    Make(kAnnotCircle, "Circle", 0, 0);
    const uint32_t first = Make(kAnnotSquare, "Square", 0, 1);
    const uint32_t alsoHere = Make(kAnnotText, "Text", 0, 0);
    Record(alsoHere).furtherPages = {1};  // listed here too, but sits on page 1
    const uint32_t detached = Make(kAnnotLine, "Line", 0, 1);
    // This call takes a page number from 1, so 2 is the page that Make knows as index 1.
    ASSERT_TRUE(Table().DeleteAnnotFromPageH(2, detached));
    const uint32_t second = Make(kAnnotLink, "", 2, 1);
    Record(first).rect = {1, 1, 2, 2};
    Record(second).rect = {3, 3, 4, 4};

    const struct {
        int32_t index;
        bool ok;
        int32_t type;
        std::array<double, 4> rect;
    } cases[] = {
        {0, true, 11, {1, 1, 2, 2}},
        {1, true, 17, {3, 3, 4, 4}},
        {2, false, 0, {}},
        {-1, false, 0, {}},
    };
    for (const auto& c : cases) {
        AnnotBrief brief;
        ASSERT_EQ(GetPageAnnotFullByIdx(Doc(), c.index, brief), c.ok) << c.index;
        // On a refusal there is no result to look at, so the expected type and rectangle in those
        // rows are only placeholders.
        if (!c.ok) continue;
        EXPECT_EQ(brief.type, c.type) << c.index;
        EXPECT_EQ(brief.rect, c.rect) << c.index;
        EXPECT_EQ(brief.page, 2u) << c.index;
    }
    // No current page: nothing to count.
    ASSERT_TRUE(pdfEndPage(pdf));
    AnnotBrief brief;
    EXPECT_FALSE(GetPageAnnotFullByIdx(Doc(), 0, brief));
}

// With no other record on the page, index 0 itself must fail; a detached record may not be handed
// out as a last resort.
TEST_F(AnnotQueries, APageWhoseOnlyAnnotationWasDetachedHasNone) {
    const uint32_t h = Make(kAnnotSquare, "Square");
    ASSERT_TRUE(Table().DeleteAnnotFromPageH(1, h));
    AnnotBrief brief;
    EXPECT_FALSE(GetPageAnnotFullByIdx(Doc(), 0, brief));
}

// Only links with a web target have an address, whether created or imported. Successful calls
// share one buffer, so each pointer is good only until the next call.
TEST_F(AnnotQueries, WebLinkAddresses) {
    const uint32_t web = Make(kAnnotLink, "", 2);
    Record(web).uri = "http://example.org/";
    const uint32_t file = Make(kAnnotLink, "", 3);
    // The address is filled in on purpose: a file link must be refused because of its target kind,
    // even though there is a text to return.
    Record(file).uri = "http://not.this/";
    Record(file).filePath = "a.pdf";
    const uint32_t empty = Make(kAnnotLink, "", 2);
    const uint32_t imported = Make(kAnnotImported, "Link", 2);
    Record(imported).uri = "https://imported/";

    const char* p = GetAnnotLinkURIPtr(Doc(), web);
    ASSERT_NE(p, nullptr);
    // This comparison has to come before the next query, which writes over the buffer that p
    // points to.
    EXPECT_STREQ(p, "http://example.org/");
    const char* q = GetAnnotLinkURIPtr(Doc(), imported);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "https://imported/");
    EXPECT_EQ(GetAnnotLinkURIPtr(Doc(), file), nullptr);
    // The buffer was emptied by the call that found nothing.
    EXPECT_STREQ(q, "");
    // A web link without an address gives null rather than an empty string, so callers need just
    // one test for "no address".
    EXPECT_EQ(GetAnnotLinkURIPtr(Doc(), empty), nullptr);
    EXPECT_EQ(GetAnnotLinkURIPtr(Doc(), 0), nullptr);
}

// A slot takes text only if it starts with the bytes FE FF; the rest is joined in pairs, high byte
// first, so 4E 2D becomes the unit 0x4E2D. Slots run from 0 to 3. A refusal gives null, while the
// mark alone is valid and gives an empty text.
TEST_F(AnnotQueries, Utf16SlotsTakeBigEndianTextAfterTheMark) {
    const struct {
        const char* what;
        int32_t slot;
        // Texts with zero bytes are built with an explicit length, since a plain literal would end
        // at the first of them: FE FF 00 41 would shrink to the mark alone.
        std::string text;
        bool ok;
        std::u16string units;
    } cases[] = {
        {"one letter", 0, std::string("\xFE\xFF\x00\x41", 4), true, u"A"},
        {"high byte first", 3, std::string("\xFE\xFF\x4E\x2D\x00\x42", 6), true, u"\u4E2DB"},
        {"a trailing odd byte is dropped", 1, std::string("\xFE\xFF\x00\x41\x00", 5), true, u"A"},
        {"the mark alone: empty text", 2, std::string("\xFE\xFF", 2), true, u""},
        {"a zero unit inside stays", 0, std::string("\xFE\xFF\x00\x00\x00\x43", 6), true,
         std::u16string(u"\0C", 2)},
        {"no mark", 0, "AB", false, u""},
        {"little-endian mark", 0, std::string("\xFF\xFE\x41\x00", 4), false, u""},
        {"one byte", 0, "\xFE", false, u""},
        {"slot 4", 4, std::string("\xFE\xFF\x00\x41", 4), false, u""},
        {"slot -1", -1, std::string("\xFE\xFF\x00\x41", 4), false, u""},
    };
    Annotations& table = Table();
    for (const auto& c : cases) {
        const uint16_t* p = AnnotTextToWSlot(Doc(), c.slot, c.text);
        EXPECT_EQ(p != nullptr, c.ok) << c.what;
        if (!p) continue;
        // The expected length decides how much is read. Looking for the terminator would cut the
        // text with a zero unit inside to nothing.
        std::u16string got(reinterpret_cast<const char16_t*>(p), c.units.size());
        EXPECT_EQ(got, c.units) << c.what;
        EXPECT_EQ(p[c.units.size()], 0) << c.what << ": zero-terminated";
    }
    // A refused text empties the slot it was meant for, and no other.
    ASSERT_NE(AnnotTextToWSlot(Doc(), 1, std::string("\xFE\xFF\x00\x41", 4)), nullptr);
    // Both slots are filled first, so the refusal below can show that it clears slot 1 and leaves
    // slot 2 as it was.
    ASSERT_NE(AnnotTextToWSlot(Doc(), 2, std::string("\xFE\xFF\x00\x42", 4)), nullptr);
    EXPECT_EQ(AnnotTextToWSlot(Doc(), 1, "plain"), nullptr);
    EXPECT_TRUE(table.wideSlots[1].empty());
    EXPECT_EQ(table.wideSlots[2], u"B");
}

// The last entry with the key decides before its type is looked at: a string "a" followed by a
// name gives an empty result, not "a". Missing, non-string and null entries all give the empty
// string, so a caller cannot tell them apart.
TEST(ExtraTexts, TheLastEntryWithTheKeyDecides) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, IPtr<IPdfObj>>> extras;
        std::string want;
    } cases[] = {
        {"none", {}, ""},
        {"other keys only", {{"T", PdfLitStr("a")}}, ""},
        {"literal", {{"RC", PdfLitStr("a")}}, "a"},
        {"hexadecimal", {{"RC", PdfHexStr(std::string("\x00\x01", 2))}}, std::string("\x00\x01", 2)},
        {"the last of two", {{"RC", PdfLitStr("a")}, {"T", PdfLitStr("t")}, {"RC", PdfLitStr("b")}}, "b"},
        {"a last name hides an earlier string", {{"RC", PdfLitStr("a")}, {"RC", PdfNameObj("b")}}, ""},
        {"an empty pointer", {{"RC", IPtr<IPdfObj>()}}, ""},
        {"keys match whole and with case", {{"rc", PdfLitStr("a")}, {"RCX", PdfLitStr("b")}}, ""},
    };
    for (const auto& c : cases) {
        Annot a;
        a.extras = c.extras;
        EXPECT_EQ(FindExtraPutStr(a, "RC"), c.want) << c.what;
    }
}

// The sound of Sound annotations on an imported page, from a file written
// by an independent generator.
class ImportedSound : public testsupport::ImportDocTest {
protected:
    static std::string Samples() {
        std::string s;
        // Every byte value occurs four times, in the same sequence as the data in the script
        // below. The zero bytes among them make any reading that stops at a terminator fail at
        // once.
        for (int i = 0; i < 1024; ++i) s.push_back(static_cast<char>(i % 256));
        return s;
    }
    // One page: a Sound annotation whose sound is hex-encoded Flate data,
    // one without a sound stream, one whose sound is raw, a note and a web link.
    static std::string SoundFile(const std::string& path) {
        // The data is compressed first and hex-encoded second, so the filter list names them in
        // decoding order, hex before Flate; the closing '>' ends the hex data. The order of the
        // Annots array fixes what h[0] to h[4] mean in the tests.
        static const char* script =
            "import sys, zlib, pikepdf\n"
            "from pikepdf import Name, Array, Dictionary\n"
            "pdf = pikepdf.new()\n"
            "pdf.add_blank_page(page_size=(200, 200))\n"
            "data = bytes(i % 256 for i in range(1024))\n"
            "coded = pikepdf.Stream(pdf, zlib.compress(data).hex().encode() + b'>')\n"
            "coded.Type = Name.Sound\n"
            "coded.R = 8000\n"
            "coded.Filter = Array([Name.ASCIIHexDecode, Name.FlateDecode])\n"
            "raw = pikepdf.Stream(pdf, b'raw\\x00sound')\n"
            "raw.R = 8000\n"
            "def annot(sub, **kw):\n"
            "    d = Dictionary(Type=Name.Annot, Subtype=Name('/' + sub), Rect=Array([0, 0, 10, 10]), **kw)\n"
            "    return pdf.make_indirect(d)\n"
            "pdf.pages[0].Annots = Array([\n"
            "    annot('Sound', Sound=coded),\n"
            "    annot('Sound'),\n"
            "    annot('Sound', Sound=raw),\n"
            "    annot('Text', Contents=pikepdf.String('n')),\n"
            "    annot('Link', A=Dictionary(S=Name.URI, URI=pikepdf.String('http://example.org/'))),\n"
            "])\n"
            "pdf.save(sys.argv[1], compress_streams=False)\n";
        const testsupport::ToolResult r = testsupport::RunTool({"/usr/bin/python3", "-c", script, path});
        // EXPECT is used because ASSERT can only stand in a function returning void. The tool's
        // output goes into the message, since a missing Python module would show up here first.
        EXPECT_EQ(r.status, 0) << r.output;
        return testsupport::ReadFile(path);
    }
    // Queues the page's annotations, as the page importer does on request.
    void ImportQueued(const std::string& bytes) {
        Open(bytes);
        Doc().settings.importFlags = static_cast<int>(0x8FFFFFFEu);  // pages, with annotations
        // With this flag the page import leaves its annotations waiting; the table stays empty
        // until a lookup takes them over. Both settings must be in place before the page is
        // imported.
        Doc().settings.importFlags2 = static_cast<int>(kImportQueueAnnots);
        ASSERT_GT(State().ImportPageH(1), 0u);
    }
    // Handles of the imported records in the page's order.
    std::vector<uint32_t> Handles() {
        std::vector<const Annot*> on;
        for (const Annot& a : Doc().Part<Annotations>().table) on.push_back(&a);
        // Sorting by position in the source page makes h[0] the first entry of the Annots array
        // whatever order the table has. Pointers are sorted, so the table itself is left alone.
        std::sort(on.begin(), on.end(),
                  [](auto* x, auto* y) { return x->sourcePosition < y->sourcePosition; });
        std::vector<uint32_t> out;
        for (const Annot* a : on) out.push_back(a->handle);
        return out;
    }
    testsupport::TempDir dir_;
};

// The sound and link-address queries look only at records already in the table, so they find
// nothing until some other lookup has taken the queued ones over. Code that needs a sound right
// after an import has to make such a lookup first.
TEST_F(ImportedSound, SoundDataIsDecodedAndFoundOnlyAfterTakeOver) {
    ImportQueued(SoundFile(dir_.Path("sound.pdf")));
    // Queued records are not in the table yet, and these lookups take none over.
    ASSERT_TRUE(Doc().Part<Annotations>().table.empty());
    // Six handles are tried for five annotations, 0 included.
    for (uint32_t h = 0; h < 6; ++h) {
        EXPECT_EQ(FindSoundAnnot(Doc(), h), nullptr);
        EXPECT_EQ(GetAnnotSoundStringPtr(Doc(), h), nullptr);
        EXPECT_EQ(GetAnnotLinkURIPtr(Doc(), h), nullptr);
    }
    ASSERT_TRUE(Doc().Part<Annotations>().table.empty());

    // A lookup by handle takes the page's annotations over.
    GetAnnotTypeH(Doc(), 0);
    const std::vector<uint32_t> h = Handles();
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(GetAnnotTypeH(Doc(), h[0]), 20);

    const std::string samples = Samples();
    const char* p = GetAnnotSoundStringPtr(Doc(), h[0]);
    ASSERT_NE(p, nullptr);
    // The length comes from the expected samples, because the sound starts with a zero byte and
    // would look empty as a C string.
    EXPECT_EQ(std::string(p, samples.size()), samples);
    EXPECT_EQ(p[samples.size()], '\0');
    ASSERT_NE(FindSoundAnnot(Doc(), h[0]), nullptr);
    EXPECT_EQ(FindSoundAnnot(Doc(), h[0])->soundData, samples);

    EXPECT_EQ(GetAnnotSoundStringPtr(Doc(), h[1]), nullptr);  // no sound stream
    const char* raw = GetAnnotSoundStringPtr(Doc(), h[2]);
    ASSERT_NE(raw, nullptr);
    // Nine bytes of sound, with a zero in the middle, and the terminator make ten. A sound without
    // filters is passed on as it is.
    EXPECT_EQ(std::string(raw, 10), std::string("raw\0sound\0", 10));
    EXPECT_EQ(GetAnnotSoundStringPtr(Doc(), h[3]), nullptr);  // a note
    const char* uri = GetAnnotLinkURIPtr(Doc(), h[4]);
    ASSERT_NE(uri, nullptr);
    EXPECT_STREQ(uri, "http://example.org/");
}

// Decoding happens at take-over, so the cap must still be on when the first lookup by handle runs.
// A sound that does not fit is dropped whole: 1024 samples against a cap of 512 leave no sound,
// not half of one.
TEST_F(ImportedSound, ASoundCutAtTheDecodeCapIsNotKept) {
    const std::string bytes = SoundFile(dir_.Path("sound.pdf"));
    SetReaderDecodeCap(512);  // below the 1024 samples
    ImportQueued(bytes);
    GetAnnotTypeH(Doc(), 0);
    // The cap is set without naming a document, so it is taken back before the assertions; a
    // failing one would otherwise leave it on for the tests that follow.
    SetReaderDecodeCap(0);
    const std::vector<uint32_t> h = Handles();
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(GetAnnotSoundStringPtr(Doc(), h[0]), nullptr);
    // A short sound within the cap is kept.
    EXPECT_NE(GetAnnotSoundStringPtr(Doc(), h[2]), nullptr);
}

}  // namespace
