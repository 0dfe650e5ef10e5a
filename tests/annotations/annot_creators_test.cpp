// The annotation creators: the records they leave in the table (geometry,
// names, colours, flags), the edits of free texts, lines and ink, and the
// refusals that must leave the table and the handle counter alone.

#include "annotations/annot_creators.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "annotations/annot_setters.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using namespace zorva;
using Rect = std::array<double, 4>;

// Refusals come back in two forms, 0 and this value, and the creators differ in which they use.
// Where a handle must be valid, the tests therefore check it against both or against the expected
// next handle. Testing for 0 alone would let a refusal pass as a handle.
constexpr uint32_t kMinusOne = 0xFFFFFFFFu;
// NaN compares unequal to everything, itself included, so a number that reads back as NaN can
// never match an expected value. The free text test also uses it as a width that must be refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Texts of one extra entry: a name, or numbers of an array or a scalar.
std::string NameOf(const IPtr<IPdfObj>& obj) { return PdfGetName(obj); }

// An array gives its elements in order, and anything else gives one element. A null object fails
// the cast as well and takes the second path, so a missing entry yields a vector of size one, not
// an empty one. A scalar and an array of one number look the same here.
std::vector<double> NumbersOf(const IPtr<IPdfObj>& obj) {
    std::vector<double> out;
    if (const auto* items = dynamic_cast<const IPdfArray*>(obj.get())) {
        for (int32_t i = 0; i < items->Count(); ++i) out.push_back(PdfGetReal(items->Items(i), kNaN));
    } else {
        out.push_back(PdfGetReal(obj, kNaN));
    }
    return out;
}

// Keeps order and repeats, so comparing the result with a list also checks the order in which
// entries were appended, and its size counts an entry again for each time it was added.
std::vector<std::string> KeysOf(const Annot& a) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : a.extras) keys.push_back(key);
    return keys;
}

// The value of the last extra entry with the key.
IPtr<IPdfObj> LastExtra(const Annot& a, const std::string& key) {
    IPtr<IPdfObj> found;
    // There is no early exit on a match, because a later entry has to replace an earlier one with
    // the same key. Without a match the result stays null.
    for (const auto& [k, value] : a.extras)
        if (k == key) found = value;
    return found;
}

// Both rectangles are corner pairs (left, bottom, right, top), not a corner with a size. The
// tolerance absorbs rounding in the derived boxes, and a NaN in either side fails the check, since
// its difference is never within a tolerance.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " [" << i << "]";
}

// A new document with an A4 page (595 x 842) open.
class Creators : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    Annotations& Table() { return Doc().Part<Annotations>(); }
    // A missing record ends the test by exception. The fatal gtest assertions can't be used here
    // because they need a function returning void, and going on would dereference null.
    const Annot& Rec(uint32_t handle) {
        const Annot* a = Table().FindAnnotH(handle);
        if (!a) throw std::runtime_error("no record " + std::to_string(handle));
        return *a;
    }
    // The last two of the four numbers are a size, so the box is {10, 10, 60, 60}; the review
    // state test expects its replies to carry exactly that box. Elsewhere this serves as the
    // annotation of the wrong kind.
    uint32_t Square() { return AddShapeAnnotH(Doc(), false, 10, 10, 50, 50, 1, 0, 0, "", "", ""); }
    // The width is fixed at 1, and the expected boxes of the line tests rest on it. The two
    // colours differ so that swapping fill and stroke would show: the first is stored as the
    // interior colour, the second as the colour.
    uint32_t Line(double x1, double y1, double x2, double y2, int32_t start = 0, int32_t end = 0) {
        return AddLineAnnotH(Doc(), x1, y1, x2, y2, 1, start, end, 0x0000FF, 0xFF0000, "a", "s", "c");
    }
    uint32_t FreeText() { return AddFreeTextAnnotH(Doc(), 100, 200, 150, 50, "a", "c", 0); }
};

TEST_F(Creators, NoteIconsGiveNameAndBoxAnchoredAtTheUpperLeft) {
    // Name and box fall back separately. Index 5 is "Note" with a box of 18 x 20, while 7 and -1
    // are also called "Note" but get 20 x 20, so the fallback must not simply reuse row 5.
    const struct {
        int32_t icon;
        const char* name;
        double w, h;
    } cases[] = {
        {0, "Comment", 18, 18},
        {1, "Help", 21, 21},
        {2, "Insert", 17, 20},
        {3, "Key", 13, 18},
        {4, "NewParagraph", 13, 20},
        {5, "Note", 18, 20},
        {6, "Paragraph", 20, 20},  // past the size table:
                                   // the fallback box
        {7, "Note", 20, 20},
        {-1, "Note", 20, 20},
    };
    // The given y is the top edge and the icon hangs below it. "Help" at (100, 700) measures 21 x
    // 21 and so fills {100, 679, 121, 700}.
    for (const auto& c : cases) {
        // The width and height arguments play no part.
        const uint32_t h = TextAnnotH(Doc(), 100, 700, 300, 300, "me", "hi", c.icon, c.icon == 2);
        ASSERT_NE(h, 0u) << c.icon;
        const Annot& a = Rec(h);
        EXPECT_EQ(a.iconName, c.name) << c.icon;
        ExpectRect(a.rect, {100, 700 - c.h, 100 + c.w, 700}, "icon " + std::to_string(c.icon));
        EXPECT_EQ(a.textOpen, c.icon == 2) << c.icon;
    }
    // The last row, icon -1, is the current annotation now. The checks from here on cover what
    // does not depend on the icon, such as the colour, which the creator sets by itself as it
    // takes no colour argument.
    const Annot& a = Rec(Table().currentAnnot);
    EXPECT_EQ(a.kind, kAnnotText);
    EXPECT_EQ(a.subtype, "Text");
    EXPECT_EQ(a.page, 0);
    EXPECT_TRUE(a.hasColor);
    EXPECT_EQ(a.color, 0x99FFFFu);
    EXPECT_EQ(a.author, "me");
    EXPECT_EQ(a.contents, "hi");
    EXPECT_TRUE(a.wantsPopup);
    EXPECT_TRUE(a.wantsDefaultAP);
    EXPECT_FALSE(a.hasInteriorColor);
}

TEST_F(Creators, RectanglesFollowCoordinateModeVisibleCoordinatesAndCanvases) {
    // Each creator that maps a box, under each setting; the note maps its
    // icon box (18 x 18) with (x, y) as its upper-left corner.
    enum Setting { kBottomUp, kTopDown, kTopDownCrop, kBottomUpCrop, kTopDownCropInTemplate };
    // The page is 842 high and the crop box runs from (10, 20) to (500, 700). Top-down, a box 50
    // high at y 0 spans 792 to 842. With visible coordinates it hangs from the crop's top instead,
    // 650 to 700, and moves right by 10. Bottom-up with the crop just adds (10, 20). A note at y 0
    // lies below that point, hence -18 to 0, or 2 to 20 with the crop.
    const struct {
        Setting setting;
        const char* creator;
        Rect expected;
    } cases[] = {
        {kBottomUp, "caret", {0, 0, 100, 50}},
        {kTopDown, "caret", {0, 792, 100, 842}},
        {kTopDownCrop, "caret", {10, 650, 110, 700}},
        {kBottomUpCrop, "caret", {10, 20, 110, 70}},
        {kTopDownCropInTemplate, "caret", {0, 792, 100, 842}},
        {kTopDownCrop, "watermark", {10, 650, 110, 700}},
        {kTopDownCrop, "markup", {10, 650, 110, 700}},
        {kTopDownCrop, "square", {10, 650, 110, 700}},
        {kTopDownCrop, "freetext", {10, 650, 110, 700}},
        {kBottomUp, "note", {0, -18, 18, 0}},
        {kTopDown, "note", {0, 824, 18, 842}},
        {kTopDownCrop, "note", {10, 682, 28, 700}},
        {kBottomUpCrop, "note", {10, 2, 28, 20}},
        // 0.27 x 100 = 27 is below 50: the height stays.
        {kTopDownCrop, "stamp", {10, 650, 110, 700}},
    };
    // Both modes are set again in each row because they carry over from the row before. The crop
    // box also stays on the page once set; the later rows without a crop setting rely on visible
    // coordinates being off, not on the box being gone.
    for (const auto& c : cases) {
        const std::string what = std::string(c.creator) + " setting " + std::to_string(c.setting);
        const bool topDown =
            c.setting == kTopDown || c.setting == kTopDownCrop || c.setting == kTopDownCropInTemplate;
        // This relies on the order of the enumerators: those from kTopDownCrop onwards use the
        // crop box. A new setting without a crop has to go before it.
        const bool crop = c.setting >= kTopDownCrop;
        ASSERT_EQ(pdfSetPageCoords(pdf, topDown ? 1 : 0), -1);
        ASSERT_EQ(pdfSetUseVisibleCoords(pdf, crop ? 1 : 0), -1);
        if (crop) {
            ASSERT_EQ(pdfSetBBox(pdf, ZORVA_BOX_CROP, 10, 20, 500, 700), -1);
        }
        if (c.setting == kTopDownCropInTemplate) {
            // The template is 200 x 200, yet the expected box is {0, 792, 100, 842}, the same as
            // plain top-down on the page. The row thus rules out a flip on the template's height
            // (150 to 200) and one on the crop's top (650 to 700).
            ASSERT_GT(pdfBeginTemplate(pdf, 200, 200), 0);
        }
        const std::string creator = c.creator;
        // A creator name that matches no branch below leaves this at 0, which the check for a
        // valid handle then reports, so a misspelt row can't pass unnoticed.
        uint32_t h = 0;
        if (creator == "caret")
            h = AddCaretAnnotH(Doc(), 0, 0, 100, 50, 0, "", "", "");
        else if (creator == "watermark")
            h = AddWatermarkAnnotH(Doc(), 0, 0, 100, 50);
        else if (creator == "markup")
            h = AddMarkupAnnotH(Doc(), "Underline", 0, 0, 100, 50, 0, "", "", "");
        else if (creator == "square")
            h = AddShapeAnnotH(Doc(), false, 0, 0, 100, 50, 1, 0, 0, "", "", "");
        else if (creator == "freetext")
            h = AddFreeTextAnnotH(Doc(), 0, 0, 100, 50, "", "", 0);
        else if (creator == "note")
            h = TextAnnotH(Doc(), 0, 0, 100, 50, "", "", 0, false);
        else if (creator == "stamp")
            h = StampAnnotH(Doc(), "Final", 0, 0, 100, 50, "", "", "");
        if (c.setting == kTopDownCropInTemplate) {
            ASSERT_EQ(pdfEndTemplate(pdf), -1);
        }
        ASSERT_NE(h, 0u) << what;
        ASSERT_NE(h, kMinusOne) << what;
        ExpectRect(Rec(h).rect, c.expected, what);
    }
}

TEST_F(Creators, AttachmentIconsGiveNameAndBox) {
    const struct {
        int32_t icon;
        const char* name;
        double w, h;
    } cases[] = {
        {0, "Graph", 20, 20},   {1, "Paperclip", 7, 17}, {2, "PushPin", 14, 20},  {3, "Tag", 20, 16},
        {4, "PushPin", 14, 20}, {9, "PushPin", 14, 20},  {-1, "PushPin", 14, 20},
    };
    // Unlike a note, an attachment has its lower-left corner at the given point: the paperclip, 7
    // x 17 at (50, 60), fills {50, 60, 57, 77}. An unknown index takes both the name and the size
    // of "PushPin".
    for (const auto& c : cases) {
        const uint32_t h = AddFileAttachAnnotH(Doc(), 50, 60, c.icon, "a.txt", "me", "about", "data");
        ASSERT_NE(h, 0u) << c.icon;
        ASSERT_NE(h, kMinusOne) << c.icon;
        const Annot& a = Rec(h);
        EXPECT_EQ(a.iconName, c.name) << c.icon;
        ExpectRect(a.rect, {50, 60, 50 + c.w, 60 + c.h}, "icon " + std::to_string(c.icon));
    }
    const Annot& a = Rec(Table().currentAnnot);
    EXPECT_EQ(a.kind, kAnnotFileAttachment);
    EXPECT_EQ(a.subtype, "FileAttachment");
    EXPECT_EQ(a.color, 0x99FFFFu);
    EXPECT_TRUE(a.hasColor);
    EXPECT_EQ(a.filePath, "a.txt");
    EXPECT_EQ(a.author, "me");
    EXPECT_EQ(a.contents, "about");
    EXPECT_TRUE(a.wantsDefaultAP);
    EXPECT_FALSE(a.wantsPopup);
    EXPECT_EQ(a.embFileHandle, 0);  // the exports embed the data, not the creator
}

TEST_F(Creators, StampNamesByIndex) {
    const char* const names[] = {"Approved",     "AsIs",
                                 "Confidential", "Departmental",
                                 "Draft",        "Experimental",
                                 "Expired",      "Final",
                                 "ForComment",   "ForPublicRelease",
                                 "NotApproved",  "NotForPublicRelease",
                                 "Sold",         "TopSecret",
                                 "Draft",        "Draft"};
    // The names proper end at index 13. Indices 14 and 15 check that the first values past the end
    // give "Draft", which is also the regular name at index 4.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(StampNameOf(i), names[i]) << i;
    EXPECT_EQ(StampNameOf(0xFFFFFFFFu), "Draft");  // -1 as the host passes it
}

TEST_F(Creators, StampsAreNeverFlatterThanAQuarterOfTheirWidth) {
    ASSERT_EQ(pdfSetLanguage(pdf, "fr-FR"), -1);
    // The least height is 0.27 of the width, slightly more than the quarter in the test's name:
    // 200 x 0.27 = 54. A height of 20 is raised to 54, while 54 and 80 stay. A width of 0 gives a
    // least height of 0, so 5 stays.
    const struct {
        double w, h, expectedHeight;
    } cases[] = {{200, 20, 54}, {200, 80, 80}, {200, 54, 54}, {0, 5, 5}};
    // The lower-left corner holds still and a raised stamp grows upwards: 200 x 20 at (30, 40)
    // becomes {30, 40, 230, 94}.
    for (const auto& c : cases) {
        const uint32_t h = StampAnnotH(Doc(), "Sold", 30, 40, c.w, c.h, "me", "subj", "text");
        const Annot& a = Rec(h);
        ExpectRect(a.rect, {30, 40, 30 + c.w, 40 + c.expectedHeight}, "stamp " + std::to_string(c.h));
    }
    const Annot& a = Rec(Table().currentAnnot);
    EXPECT_EQ(a.kind, kAnnotStamp);
    EXPECT_EQ(a.stampName, "Sold");
    EXPECT_EQ(a.stampLanguage, "fr-FR");
    EXPECT_EQ(a.subject, "subj");
    EXPECT_TRUE(a.wantsPopup);
    EXPECT_TRUE(a.wantsDefaultAP);
    // The language is copied at creation: a later change leaves the stamp as it was.
    ASSERT_EQ(pdfSetLanguage(pdf, "de"), -1);
    EXPECT_EQ(Rec(Table().currentAnnot).stampLanguage, "fr-FR");
}

TEST_F(Creators, FreeTextSizeAndAlignment) {
    // The smallest side accepted is 4, and each side is tested by itself. The NaN row matters
    // because a plain "less than 4" is false for NaN and would let it through. Alignments 0 to 2
    // are stored as given; others do not refuse the text but are stored as -1, neither clamped nor
    // turned into 0.
    const struct {
        double w, h;
        int32_t align;
        bool created;
        int32_t quadding;
    } cases[] = {
        {3.9, 50, 0, false, 0}, {50, 3.9, 0, false, 0}, {kNaN, 50, 0, false, 0}, {4, 4, 1, true, 1},
        {50, 50, 0, true, 0},   {50, 50, 2, true, 2},   {50, 50, 3, true, -1},   {50, 50, -1, true, -1},
    };
    for (const auto& c : cases) {
        // Taken before the call, since a refusal must leave both numbers as they were, and a
        // success must return exactly this next handle.
        const uint32_t next = Table().nextHandle;
        const size_t records = Table().table.size();
        const uint32_t h = AddFreeTextAnnotH(Doc(), 10, 20, c.w, c.h, "me", "text", c.align);
        const std::string what =
            std::to_string(c.w) + "x" + std::to_string(c.h) + " align " + std::to_string(c.align);
        if (!c.created) {
            EXPECT_EQ(h, kMinusOne) << what;
            EXPECT_EQ(Table().nextHandle, next) << what;
            EXPECT_EQ(Table().table.size(), records) << what;
            continue;
        }
        ASSERT_EQ(h, next) << what;
        const Annot& a = Rec(h);
        EXPECT_EQ(a.quadding, c.quadding) << what;
        EXPECT_EQ(a.kind, kAnnotFreeText);
        EXPECT_EQ(a.subtype, "FreeText");
        EXPECT_TRUE(a.wantsDefaultAP);
        EXPECT_FALSE(a.wantsPopup);
        EXPECT_FALSE(a.hasColor);
    }
}

TEST_F(Creators, CalloutAppendsLineBoxAndEndingWithTheCloudMargin) {
    // The free text spans (100, 200) - (250, 250); the callout points at
    // (40, 300) with a knee of 20, so CL is 40 300 80 225 100 225.
    enum Border { kNone, kCloudy, kCloudyWidth2, kPlainWidth2, kCloudyThenPlain, kCloudyLinkWidth3 };
    // The margin widens the text box on all four sides, but the entry's Rect must also hold the
    // callout line. With margin 5 the left is the smaller of 95 and 40, and the top the larger of
    // 255 and 300, so it shows only at the bottom (195) and the right (255). From the rows, each
    // unit of border width adds half a unit of margin: 5 without a width entry, 5.5 for width 2, 6
    // for width 3.
    const struct {
        Border border;
        double margin;
    } cases[] = {
        {kNone, 0},
        {kCloudy, 5},
        {kCloudyWidth2, 5.5},
        {kPlainWidth2, 0},
        {kCloudyThenPlain, 0},  // the last BE decides
        {kCloudyLinkWidth3, 6},
    };
    for (const auto& c : cases) {
        const std::string what = "border " + std::to_string(c.border);
        const uint32_t h = FreeText();
        if (c.border == kCloudy || c.border == kCloudyWidth2 || c.border == kCloudyThenPlain ||
            c.border == kCloudyLinkWidth3) {
            ASSERT_TRUE(SetAnnotBorderEffectH(Doc(), h, 2));
        }
        if (c.border == kCloudyWidth2 || c.border == kPlainWidth2) {
            ASSERT_TRUE(SetAnnotBorderWidthH(Doc(), h, 2));
        }
        if (c.border == kCloudyThenPlain) {
            ASSERT_TRUE(SetAnnotBorderEffectH(Doc(), h, 0));
        }
        if (c.border == kCloudyLinkWidth3) {
            // A width in the link form of the entry counts as well.
            Annot& a = *Table().FindAnnotH(h);
            // In a PDF Border array the two corner radii come first and the width third, so this
            // one means a width of 3.
            IPtr<IPdfArray> border = PdfArray();
            for (double v : {0.0, 0.0, 3.0}) border->Add(PdfReal(v));
            a.extras.emplace_back("Border", border);
        }
        // The border calls above leave a different number of entries in each case, so the
        // callout's four entries are found by counting from here, not from fixed positions.
        const size_t before = Rec(h).extras.size();
        ASSERT_TRUE(ConvToFreeTextCalloutH(Doc(), h, 40, 300, 20, 3)) << what;
        const Annot& a = Rec(h);
        ASSERT_EQ(a.extras.size(), before + 4) << what;
        EXPECT_EQ(a.extras[before].first, "IT");
        EXPECT_EQ(NameOf(a.extras[before].second), "FreeTextCallout");
        EXPECT_EQ(a.extras[before + 1].first, "CL");
        // The line starts at the point, bends at the knee 20 to the left of the box (100 - 20 =
        // 80) and meets the left edge at half height, (200 + 250) / 2 = 225. Exact comparison
        // works because these values have exact binary forms.
        EXPECT_EQ(NumbersOf(a.extras[before + 1].second), (std::vector<double>{40, 300, 80, 225, 100, 225}));
        EXPECT_EQ(a.extras[before + 2].first, "Rect");
        const double d = c.margin;
        EXPECT_EQ(NumbersOf(a.extras[before + 2].second), (std::vector<double>{40, 200 - d, 250 + d, 300}))
            << what;
        EXPECT_EQ(a.extras[before + 3].first, "LE");
        EXPECT_EQ(NameOf(a.extras[before + 3].second), "ClosedArrow");
        // Three boxes now exist side by side: the text's own box, the unchanged box of the record,
        // and the enlarged one in the appended Rect, which is what EffectiveAnnotRect returns.
        // Code that needs the full area must ask for the last.
        EXPECT_TRUE(a.hasTextRect);
        ExpectRect(a.textRect, {100, 200, 250, 250}, what);
        ExpectRect(a.rect, {100, 200, 250, 250}, what);  // the record keeps its box
        ExpectRect(EffectiveAnnotRect(a), {40, 200 - d, 250 + d, 300}, what);
    }
}

TEST_F(Creators, CalloutEdges) {
    const uint32_t text = FreeText();
    // Line endings outside 0..9 are "None".
    const struct {
        int32_t index;
        const char* name;
    } endings[] = {{0, "None"}, {9, "Square"}, {10, "None"}, {-1, "None"}};
    for (const auto& e : endings) {
        // The same text is converted in each round, and nothing is removed first. Four rounds of
        // four entries make the 16 counted below, and LastExtra reads the ending of the newest
        // round.
        ASSERT_TRUE(ConvToFreeTextCalloutH(Doc(), text, 40, 300, 20, e.index));
        EXPECT_EQ(NameOf(LastExtra(Rec(text), "LE")), e.name) << e.index;
    }
    // Converted again: a second set follows the first and wins.
    EXPECT_EQ(KeysOf(Rec(text)).size(), 16u);
    // Top-down: the point's y is measured from the top of the page (842);
    // the box is the record's, already in page space.
    ASSERT_EQ(pdfSetPageCoords(pdf, 1), -1);
    ASSERT_TRUE(ConvToFreeTextCalloutH(Doc(), text, 40, 300, 20, 1));
    // 842 - 300 = 542 for the point alone. The text box keeps 200 to 250, so the line still meets
    // it at 225, and the Rect now reaches up to 542. Flipping the box too would move the text away
    // from where the record has it.
    EXPECT_EQ(NumbersOf(LastExtra(Rec(text), "CL")), (std::vector<double>{40, 542, 80, 225, 100, 225}));
    EXPECT_EQ(NumbersOf(LastExtra(Rec(text), "Rect")), (std::vector<double>{40, 200, 250, 542}));
    // Only free texts convert; nothing is appended to anything else.
    const uint32_t square = Square();
    EXPECT_FALSE(ConvToFreeTextCalloutH(Doc(), square, 40, 300, 20, 1));
    EXPECT_TRUE(Rec(square).extras.empty());
    // Handle 0 can stand for no annotation because handles start at 1; 999 is simply not in the
    // table.
    EXPECT_FALSE(ConvToFreeTextCalloutH(Doc(), 0, 40, 300, 20, 1));
    EXPECT_FALSE(ConvToFreeTextCalloutH(Doc(), 999, 40, 300, 20, 1));
}

TEST_F(Creators, CaretWatermarkAndMarkupRecords) {
    const uint32_t caret = AddCaretAnnotH(Doc(), 1, 2, 3, 4, 0x112233, "me", "s", "c");
    const uint32_t mark = AddWatermarkAnnotH(Doc(), 1, 2, 3, 4);
    // The subtype is taken as passed, without a check against the known markup names, so any
    // string lands in the record.
    const uint32_t markup = AddMarkupAnnotH(Doc(), "AnyName", 50, 50, 100, 20, 0x00FF00, "me", "s", "c");
    // The three records differ in what they ask for later: a markup wants a pop-up and a default
    // appearance, a caret wants neither even though it has an author and contents, and a watermark
    // has no colour at all.
    const struct {
        uint32_t handle;
        AnnotKind kind;
        const char* subtype;
        bool hasColor;
        PackedColor color;
        bool popup, ap;
    } cases[] = {
        {caret, kAnnotCaret, "Caret", true, 0x112233, false, false},
        {mark, kAnnotWatermark, "Watermark", false, 0, false, false},
        {markup, kAnnotTextMarkup, "AnyName", true, 0x00FF00, true, true},
    };
    for (const auto& c : cases) {
        const Annot& a = Rec(c.handle);
        EXPECT_EQ(a.kind, c.kind) << c.subtype;
        EXPECT_EQ(a.subtype, c.subtype);
        EXPECT_EQ(a.hasColor, c.hasColor) << c.subtype;
        EXPECT_EQ(a.color, c.color) << c.subtype;
        EXPECT_EQ(a.wantsPopup, c.popup) << c.subtype;
        EXPECT_EQ(a.wantsDefaultAP, c.ap) << c.subtype;
        EXPECT_EQ(a.page, 0);
    }
    ExpectRect(Rec(markup).rect, {50, 50, 150, 70}, "markup");
    EXPECT_TRUE(Rec(markup).points.empty());  // the writer derives QuadPoints
    EXPECT_EQ(Rec(caret).subject, "s");
    EXPECT_TRUE(Rec(mark).author.empty());
}

TEST_F(Creators, ReviewStatesReplyToTheirTarget) {
    const uint32_t target = Square();
    // A new square already wants a pop-up. Clearing the flag makes the check after the loop
    // meaningful, as it is then the replies that turn it on.
    Table().FindAnnotH(target)->wantsPopup = false;
    // Index 5 is the only one that makes a plain reply, with an empty state and the reply flag
    // set. Values past it or below 0 are not refused but become the state "None".
    const struct {
        int32_t state;
        const char* name;  // "" for a plain reply
        bool reply;
    } cases[] = {{0, "None", false},      {1, "Accepted", false},  {2, "Rejected", false},
                 {3, "Cancelled", false}, {4, "Completed", false}, {5, "", true},
                 {9, "None", false},      {-1, "None", false}};
    for (const auto& c : cases) {
        const uint32_t h = SetAnnotMigrationStateH(Doc(), target, c.state, "rev");
        ASSERT_NE(h, kMinusOne) << c.state;
        const Annot& a = Rec(h);
        EXPECT_EQ(a.state, c.name) << c.state;
        EXPECT_EQ(a.isReply, c.reply) << c.state;
        EXPECT_EQ(a.kind, kAnnotReviewState);
        EXPECT_EQ(a.subtype, "Text");
        EXPECT_TRUE(a.hasInReplyTo);
        EXPECT_EQ(a.inReplyTo, target);
        EXPECT_EQ(a.author, "rev");
        EXPECT_TRUE(a.wantsPopup);
        ExpectRect(a.rect, {10, 10, 60, 60}, "reply");
        EXPECT_EQ(a.page, 0);
        EXPECT_EQ(Table().currentAnnot, h);
    }
    EXPECT_TRUE(Rec(target).wantsPopup);  // the thread shows in the target's pop-up

    // Measured after the successful replies, so that only the two calls with unknown targets lie
    // between these values and the checks.
    const size_t records = Table().table.size();
    const uint32_t next = Table().nextHandle;
    EXPECT_EQ(SetAnnotMigrationStateH(Doc(), 999, 1, "rev"), kMinusOne);
    EXPECT_EQ(SetAnnotMigrationStateH(Doc(), 0, 1, "rev"), kMinusOne);
    EXPECT_EQ(Table().table.size(), records);
    EXPECT_EQ(Table().nextHandle, next);
}

TEST_F(Creators, ReviewStateOnACopiedAnnotationAndWithoutACurrentPage) {
    // A second page, then none current: the reply goes to the first page.
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    const uint32_t own = Square();
    ASSERT_EQ(Rec(own).page, 1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    // Built by hand in place of an import: the handle is preset, and wantsPopup is left at its
    // default so that the check below can tell whether the reply touched it.
    Annot copied;
    copied.kind = kAnnotImported;
    copied.subtype = "Text";
    copied.handle = 500;
    copied.page = 1;
    copied.rect = {1, 2, 3, 4};
    Table().Append(std::move(copied));
    const uint32_t h = SetAnnotMigrationStateH(Doc(), 500, 1, "rev");
    ASSERT_NE(h, kMinusOne);
    // The target lies on page 1, so this also shows that the reply does not follow its target's
    // page, although it does take over its box.
    EXPECT_EQ(Rec(h).page, 0);
    ExpectRect(Rec(h).rect, {1, 2, 3, 4}, "reply to a copy");
    EXPECT_FALSE(Rec(500).wantsPopup);  // a copied annotation keeps its own pop-up
    const uint32_t h2 = SetAnnotMigrationStateH(Doc(), own, 5, "rev");
    EXPECT_EQ(Rec(h2).page, 0);
}

TEST_F(Creators, ShapesKeepBothColoursAndTheLineWidth) {
    const uint32_t circle =
        AddShapeAnnotH(Doc(), true, 10, 20, 30, 40, 2.5, 0x0000FF, 0xFF0000, "a", "s", "c");
    const uint32_t square =
        AddShapeAnnotH(Doc(), false, 10, 20, 30, 40, 2.5, 0x0000FF, 0xFF0000, "a", "s", "c");
    const struct {
        uint32_t handle;
        AnnotKind kind;
        const char* subtype;
    } cases[] = {{circle, kAnnotCircle, "Circle"}, {square, kAnnotSquare, "Square"}};
    // The first colour argument is the fill and the second the stroke: 0x0000FF must arrive as the
    // interior colour and 0xFF0000 as the colour. Shapes want a pop-up but no default appearance,
    // while lines want both.
    for (const auto& c : cases) {
        const Annot& a = Rec(c.handle);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.subtype, c.subtype);
        ExpectRect(a.rect, {10, 20, 40, 60}, c.subtype);
        EXPECT_TRUE(a.hasColor && a.hasInteriorColor && a.hasBorderWidth) << c.subtype;
        EXPECT_EQ(a.color, 0xFF0000u);
        EXPECT_EQ(a.interiorColor, 0x0000FFu);
        EXPECT_EQ(a.borderWidth, 2.5);
        EXPECT_TRUE(a.wantsPopup);
        EXPECT_FALSE(a.wantsDefaultAP);
        EXPECT_EQ(a.subject, "s");
    }
}

TEST_F(Creators, LineGeometryEndingsAndMatrix) {
    enum Setting { kBottomUp, kTopDown, kTopDownTranslated, kBottomUpScaled, kTopDownVisibleCrop };
    // Only the identity matrix leads to the top-down flip, 842 - 100 = 742. A translation by (10,
    // 20) turns (100, 100) into (110, 120) although the page is top-down. The scaling by 2 and 3
    // turns (200, 50) into (400, 150). The box is the span of the mapped points plus 10 on each
    // side, added after the mapping and so not scaled: 200 - 10 = 190 and 400 + 10 = 410.
    const struct {
        Setting setting;
        double x1, y1, x2, y2;
        std::array<double, 4> points;
        Rect rect;
    } cases[] = {
        {kBottomUp, 100, 100, 200, 100, {100, 100, 200, 100}, {90, 90, 210, 110}},
        {kTopDown, 100, 100, 200, 100, {100, 742, 200, 742}, {90, 732, 210, 752}},
        // Another matrix maps the host's coordinates itself: no flip.
        {kTopDownTranslated, 100, 100, 200, 100, {110, 120, 210, 120}, {100, 110, 220, 130}},
        {kBottomUpScaled, 100, 100, 200, 50, {200, 300, 400, 150}, {190, 140, 410, 310}},
        // The crop box plays no part for lines.
        {kTopDownVisibleCrop, 100, 100, 200, 100, {100, 742, 200, 742}, {90, 732, 210, 752}},
    };
    for (const auto& c : cases) {
        const std::string what = "setting " + std::to_string(c.setting);
        ASSERT_EQ(pdfSaveGraphicState(pdf), -1);
        ASSERT_EQ(pdfSetPageCoords(pdf, c.setting == kBottomUp || c.setting == kBottomUpScaled ? 0 : 1), -1);
        ASSERT_EQ(pdfSetUseVisibleCoords(pdf, c.setting == kTopDownVisibleCrop ? 1 : 0), -1);
        if (c.setting == kTopDownVisibleCrop) {
            ASSERT_EQ(pdfSetBBox(pdf, ZORVA_BOX_CROP, 10, 20, 500, 700), -1);
        }
        // The tracked matrix, set directly: what a cm leaves behind.
        if (c.setting == kTopDownTranslated) Doc().Part<Drawing>().state.matrix = {1, 0, 0, 1, 10, 20};
        if (c.setting == kBottomUpScaled) Doc().Part<Drawing>().state.matrix = {2, 0, 0, 3, 0, 0};
        const uint32_t h = Line(c.x1, c.y1, c.x2, c.y2, 2, 9);
        // Set back by hand, as it was set by hand, before the restore: the next row and the lines
        // made after the loop need the identity to start from.
        Doc().Part<Drawing>().state.matrix = {1, 0, 0, 1, 0, 0};
        ASSERT_EQ(pdfRestoreGraphicState(pdf), -1);
        ASSERT_NE(h, 0u) << what;
        const Annot& a = Rec(h);
        EXPECT_EQ(a.points, (std::vector<double>{c.points[0], c.points[1], c.points[2], c.points[3]}))
            << what;
        // The same four coordinates are held twice, as a list and as a fixed array with its own
        // flag. Code that moves a line has to update both.
        EXPECT_TRUE(a.hasLinePoints);
        ExpectRect(a.linePoints, {c.points[0], c.points[1], c.points[2], c.points[3]}, what);
        ExpectRect(a.rect, c.rect, what);
    }
    const Annot& a = Rec(Table().currentAnnot);
    EXPECT_EQ(a.kind, kAnnotLine);
    EXPECT_EQ(a.subtype, "Line");
    EXPECT_EQ(a.color, 0xFF0000u);
    EXPECT_EQ(a.interiorColor, 0x0000FFu);
    EXPECT_TRUE(a.wantsPopup && a.wantsDefaultAP);

    // Endings 0 to 9 are kept, and anything else is stored as 0 without refusing the line.
    const struct { int32_t given, stored; } endings[] = {{0, 0}, {5, 5}, {9, 9}, {10, 0}, {12, 0}, {-1, 0}};
    for (const auto& e : endings) {
        const Annot& l = Rec(Line(0, 0, 10, 10, e.given, e.given));
        EXPECT_EQ(l.lineEndStart, e.stored) << e.given;
        EXPECT_EQ(l.lineEndEnd, e.stored) << e.given;
    }
}

TEST_F(Creators, LineParametersAppendEntriesAndMoveTheBox) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The box is rebuilt from the segment and its copy shifted by the leader, plus 0.5 sideways
    // and 0.25 up and down for this width of 1. A length of 20 moves the copy up, so the top is
    // 100 + 20 + 0.25 = 120.25. With -10, the extension 2 and the offset 3 add to the reach in the
    // same direction: 100 - 15 - 0.25 = 84.75. A value of 0 appends no entry, while CO appears as
    // soon as one of its two offsets is not 0.
    const struct {
        const char* what;
        bool caption;
        float offX, offY, length, extension, offset;
        std::vector<std::string> keys;
        Rect rect;
    } cases[] = {
        {"leader up", false, 0, 0, 20, 0, 0, {"LL"}, {99.5, 99.75, 200.5, 120.25}},
        {"leader down", false, 0, 0, -20, 0, 0, {"LL"}, {99.5, 79.75, 200.5, 100.25}},
        {"nothing but the box", false, 0, 0, 0, 0, 0, {}, {99.5, 99.75, 200.5, 100.25}},
        // Reach 10 + 3 + 2 = 15 downwards.
        {"all of them",
         true,
         1,
         0,
         -10,
         2,
         3,
         {"Cap", "IT", "LL", "LLE", "LLO", "CO"},
         {99.5, 84.75, 200.5, 100.25}},
        {"offset y alone", false, 0, 4, 0, 0, 0, {"CO"}, {99.5, 99.75, 200.5, 100.25}},
        // A NaN is no 0, so it is kept; the box must stay a box.
        {"NaN length", false, 0, 0, nan, 0, 0, {"LL"}, {99.5, 99.75, 200.5, 100.25}},
    };
    for (const auto& c : cases) {
        const uint32_t h = Line(100, 100, 200, 100);
        ASSERT_TRUE(
            SetLineAnnotParmsH(Doc(), h, 7, 0, c.caption, c.offX, c.offY, 8, c.length, c.extension, c.offset))
            << c.what;
        const Annot& a = Rec(h);
        EXPECT_EQ(KeysOf(a), c.keys) << c.what;
        ExpectRect(a.rect, c.rect, c.what);
        EXPECT_EQ(a.captionSize, 9) << c.what;  // 0 keeps the default
    }
    // "all of them" is followed by two more rows, each adding one line with the next handle, so
    // its line is two below the current one. A row added after it changes this offset.
    const Annot& all = Rec(Table().currentAnnot - 2);
    EXPECT_TRUE(PdfGetBool(LastExtra(all, "Cap"), false));
    EXPECT_EQ(NameOf(LastExtra(all, "IT")), "LineDimension");
    EXPECT_EQ(NumbersOf(LastExtra(all, "LL")), std::vector<double>{-10});
    EXPECT_EQ(NumbersOf(LastExtra(all, "LLE")), std::vector<double>{2});
    EXPECT_EQ(NumbersOf(LastExtra(all, "LLO")), std::vector<double>{3});
    EXPECT_EQ(NumbersOf(LastExtra(all, "CO")), (std::vector<double>{1, 0}));

    const uint32_t line = Line(0, 0, 0, 50);
    ASSERT_TRUE(SetLineAnnotParmsH(Doc(), line, 0, 12, false, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(Rec(line).captionSize, 12);
    // Neither 0 nor a negative caption size replaces the stored 12. The leader runs along the
    // line's direction turned a quarter counterclockwise: upwards for a line going right, to the
    // left for this one going up, so the box starts at -10 - 0.5 = -10.5.
    ASSERT_TRUE(SetLineAnnotParmsH(Doc(), line, 0, -3, false, 0, 0, 0, 10, 0, 0));
    EXPECT_EQ(Rec(line).captionSize, 12);
    // Leaders of a vertical line run to its left.
    ExpectRect(Rec(line).rect, {-10.5, -0.25, 0.5, 50.25}, "vertical");
    // A line whose two points coincide has no direction: no shift.
    const uint32_t dot = Line(5, 5, 5, 5);
    // Scaling the direction to unit length would divide by 0 here and put NaN into the box. What
    // is left is the point with its margins of 0.5 and 0.25.
    ASSERT_TRUE(SetLineAnnotParmsH(Doc(), dot, 0, 0, false, 0, 0, 0, 10, 0, 0));
    ExpectRect(Rec(dot).rect, {4.5, 4.75, 5.5, 5.25}, "dot");

    const uint32_t square = Square();
    // Every argument that could leave a trace is set, including a caption size other than the
    // default 9, so any write made before the kind is tested would be seen.
    EXPECT_FALSE(SetLineAnnotParmsH(Doc(), square, 0, 12, true, 1, 1, 0, 10, 0, 0));
    EXPECT_TRUE(Rec(square).extras.empty());
    EXPECT_EQ(Rec(square).captionSize, 9);
    EXPECT_FALSE(SetLineAnnotParmsH(Doc(), 999, 0, 12, true, 1, 1, 0, 10, 0, 0));
}

TEST_F(Creators, LinePointsAreStoredRaw) {
    ASSERT_EQ(pdfSetPageCoords(pdf, 1), -1);
    const uint32_t h = Line(100, 100, 200, 100);
    // The page is top-down, yet 50 and 80 are stored as they are; the creator would have turned 50
    // into 792. The points also run from right to left, so the box has to sort them before adding
    // 10: {250 - 10, 50 - 10, 300 + 10, 80 + 10}.
    ASSERT_TRUE(SetLineAnnotPtsH(Doc(), h, 300, 50, 250, 80));
    const Annot& a = Rec(h);
    EXPECT_EQ(a.points, (std::vector<double>{300, 50, 250, 80}));
    ExpectRect(a.linePoints, {300, 50, 250, 80}, "points");
    ExpectRect(a.rect, {240, 40, 310, 90}, "rect");
    // The parameters now shift the new segment: length 10 along the normal
    // of (-50, 30) / |58.31| gives (-30, -50) * 10 / 58.31.
    ASSERT_TRUE(SetLineAnnotParmsH(Doc(), h, 0, 0, false, 0, 0, 0, 10, 0, 0));
    const double len = std::hypot(50.0, 30.0);
    // With len about 58.31 the shift is about (-5.14, -8.57). The shifted copy sets the left and
    // bottom edges, from 250 and 50, while the original segment still sets the right and top ones,
    // 300.5 and 80.25.
    ExpectRect(Rec(h).rect, {250 - 300 / len - 0.5, 50 - 500 / len - 0.25, 300.5, 80.25}, "shifted");

    const uint32_t square = Square();
    EXPECT_FALSE(SetLineAnnotPtsH(Doc(), square, 1, 2, 3, 4));
    EXPECT_TRUE(Rec(square).points.empty());
    EXPECT_FALSE(SetLineAnnotPtsH(Doc(), 999, 1, 2, 3, 4));
}

TEST_F(Creators, PolygonsPolylinesAndInkTakeAtLeastTwoPoints) {
    // The points (10, 80), (50, 20) and (90, 60) neither rise nor fall throughout, so the box
    // can't be had from the first and last point alone. All three give {10, 20, 90, 80}, the first
    // two {10, 20, 50, 80}. No margin is added for the line width.
    const float pts[] = {10, 80, 50, 20, 90, 60};
    enum Creator { kPolygon, kPolyline, kInk };
    const struct {
        Creator creator;
        const float* points;
        uint32_t count;
        bool created;
    } cases[] = {
        {kPolygon, pts, 3, true},      {kPolygon, pts, 1, false}, {kPolygon, pts, 0, false},
        {kPolygon, nullptr, 3, false}, {kPolyline, pts, 2, true}, {kPolyline, pts, 1, false},
        {kInk, pts, 3, true},          {kInk, pts, 1, false},     {kInk, nullptr, 5, false},
    };
    for (const auto& c : cases) {
        const std::string what = "creator " + std::to_string(c.creator) + " count " + std::to_string(c.count);
        const uint32_t next = Table().nextHandle;
        const uint32_t h = c.creator == kInk
                               ? AddInkAnnotH(Doc(), c.points, c.count, 2, 0x00FF00, "a", "s", "c")
                               : AddPolyAnnotH(Doc(), c.creator == kPolyline, c.points, c.count, 2, 0x0000FF,
                                               0xFF0000, "a", "s", "c");
        if (!c.created) {
            // Too few points or a null list give 0 here, unlike a free text that is too small,
            // which gives -1 in unsigned form.
            EXPECT_EQ(h, 0u) << what;
            EXPECT_EQ(Table().nextHandle, next) << what;
            continue;
        }
        ASSERT_EQ(h, next) << what;
        const Annot& a = Rec(h);
        // The count is in points, each of two floats, hence the factor 2. The refused rows, some
        // with a null list, have left the loop before this.
        std::vector<double> expected(pts, pts + 2 * c.count);
        EXPECT_EQ(a.points, expected) << what;
        const Rect box = c.count == 3 ? Rect{10, 20, 90, 80} : Rect{10, 20, 50, 80};
        ExpectRect(a.rect, box, what);
        EXPECT_EQ(a.borderWidth, 2) << what;
        EXPECT_FALSE(a.wantsPopup || a.wantsDefaultAP) << what;
        // A polyline is handed the same fill colour as a polygon, but must drop it.
        EXPECT_EQ(a.hasInteriorColor, c.creator == kPolygon) << what;
        switch (c.creator) {
            case kPolygon:
                EXPECT_EQ(a.kind, kAnnotPolygon);
                EXPECT_EQ(a.subtype, "Polygon");
                EXPECT_EQ(a.interiorColor, 0x0000FFu);
                EXPECT_EQ(a.color, 0xFF0000u);
                break;
            case kPolyline:
                EXPECT_EQ(a.kind, kAnnotPolyLine);
                EXPECT_EQ(a.subtype, "PolyLine");
                break;
            case kInk:
                EXPECT_EQ(a.kind, kAnnotInk);
                EXPECT_EQ(a.subtype, "Ink");
                EXPECT_EQ(a.color, 0x00FF00u);
                break;
        }
    }
}

TEST_F(Creators, InkStrokesAreTheFirstPointsThenTheAddedLists) {
    const float first[] = {1, 2, 3, 4, 5, 6};
    const double second[] = {10, 20, 30, 40};
    const double third[] = {7, 8, 9, 10, 11, 12, 13, 14};
    // This list becomes stroke 0 and the lists added afterwards follow from index 1. The creator
    // takes floats and AddInkListH doubles, but all strokes read back as doubles.
    const uint32_t ink = AddInkAnnotH(Doc(), first, 3, 1, 0, "", "", "");
    ASSERT_TRUE(AddInkListH(Doc(), ink, second, 2));
    ASSERT_TRUE(AddInkListH(Doc(), ink, third, 4));
    EXPECT_EQ(GetInkStrokeCountH(Doc(), ink), 3u);
    // The added strokes reach as far as (30, 40) and beyond the first one's upper right corner (5,
    // 6). Adding a list does not enlarge the box.
    ExpectRect(Rec(ink).rect, {1, 2, 5, 6}, "the box stays the first stroke's");

    const struct {
        int32_t index;
        bool found;
        std::vector<double> stroke;
    } cases[] = {
        {0, true, {1, 2, 3, 4, 5, 6}},
        {1, true, {10, 20, 30, 40}},
        {2, true, {7, 8, 9, 10, 11, 12, 13, 14}},
        {3, false, {}},
        {-1, false, {}},
    };
    for (const auto& c : cases) {
        std::vector<double> out{99};  // emptied in every case
        EXPECT_EQ(GetInkStrokeH(Doc(), ink, c.index, out), c.found) << c.index;
        EXPECT_EQ(out, c.stroke) << c.index;
    }

    // Refusals change nothing.
    const uint32_t square = Square();
    EXPECT_FALSE(AddInkListH(Doc(), square, second, 2));
    EXPECT_FALSE(AddInkListH(Doc(), ink, second, 1));
    EXPECT_FALSE(AddInkListH(Doc(), ink, nullptr, 2));
    EXPECT_FALSE(AddInkListH(Doc(), 999, second, 2));
    EXPECT_EQ(GetInkStrokeCountH(Doc(), ink), 3u);
    EXPECT_TRUE(Rec(square).inkStrokes.empty());
    // A count of 0 is also the answer for the wrong kind and for an unknown handle, so it does not
    // tell these apart from an ink annotation without strokes.
    EXPECT_EQ(GetInkStrokeCountH(Doc(), square), 0u);
    EXPECT_EQ(GetInkStrokeCountH(Doc(), 999), 0u);
    std::vector<double> out{99};
    EXPECT_FALSE(GetInkStrokeH(Doc(), square, 0, out));
    EXPECT_TRUE(out.empty());

    // A copied ink annotation has its strokes in its own dictionary; added
    // lists are its strokes from 0.
    Annot copied;
    // The kind is kAnnotImported, not kAnnotInk, so for a copied annotation it is the subtype that
    // must admit it to AddInkListH.
    copied.kind = kAnnotImported;
    copied.subtype = "Ink";
    copied.handle = 700;
    Table().Append(std::move(copied));
    EXPECT_EQ(GetInkStrokeCountH(Doc(), 700), 0u);
    ASSERT_TRUE(AddInkListH(Doc(), 700, second, 2));
    // With no points in the record, the added list takes index 0 instead of following a first
    // stroke.
    EXPECT_EQ(GetInkStrokeCountH(Doc(), 700), 1u);
    EXPECT_TRUE(GetInkStrokeH(Doc(), 700, 0, out));
    EXPECT_EQ(out, (std::vector<double>{10, 20, 30, 40}));
}

// Without a current page no creator adds anything; the review state needs
// no page at all.
class CreatorsWithoutPage : public testsupport::WithDoc<testsupport::DocTest> {};

TEST_F(CreatorsWithoutPage, EveryCreatorRefusesAndLeavesTheTableAlone) {
    TRuzuvAduDoc& doc = Doc();
    // A page made and closed: the document is open, no page is current.
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    // Two points are enough for a polygon or an ink annotation, so their refusal below can only
    // come from the missing page.
    const float pts[] = {1, 2, 3, 4};
    // The calls run while this table is being built, before any result is looked at. The rows with
    // a second fault, a text too small and an attachment without data, still expect 0, which shows
    // that the page is tested first. The watermark is the one creator here that reports the
    // missing page as -1.
    const struct {
        const char* what;
        uint32_t result;
        uint32_t expected;
    } cases[] = {
        {"note", TextAnnotH(doc, 1, 2, 3, 4, "", "", 0, false), 0},
        {"free text", AddFreeTextAnnotH(doc, 1, 2, 30, 40, "", "", 0), 0},
        {"free text too small", AddFreeTextAnnotH(doc, 1, 2, 3, 4, "", "", 0), 0},
        {"stamp", StampAnnotH(doc, "Draft", 1, 2, 3, 4, "", "", ""), 0},
        {"caret", AddCaretAnnotH(doc, 1, 2, 3, 4, 0, "", "", ""), 0},
        {"watermark", AddWatermarkAnnotH(doc, 1, 2, 3, 4), kMinusOne},
        {"attachment", AddFileAttachAnnotH(doc, 1, 2, 0, "f", "", "", "data"), 0},
        {"attachment without data", AddFileAttachAnnotH(doc, 1, 2, 0, "f", "", "", ""), 0},
        {"circle", AddShapeAnnotH(doc, true, 1, 2, 3, 4, 1, 0, 0, "", "", ""), 0},
        {"line", AddLineAnnotH(doc, 1, 2, 3, 4, 1, 0, 0, 0, 0, "", "", ""), 0},
        {"polygon", AddPolyAnnotH(doc, false, pts, 2, 1, 0, 0, "", "", ""), 0},
        {"ink", AddInkAnnotH(doc, pts, 2, 1, 0, "", "", ""), 0},
        {"markup", AddMarkupAnnotH(doc, "Highlight", 1, 2, 3, 4, 0, "", "", ""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_TRUE(doc.Part<Annotations>().table.empty());
    // Still at its first value, so none of the calls above used up a handle, not even one that was
    // given back afterwards.
    EXPECT_EQ(doc.Part<Annotations>().nextHandle, 1u);
    EXPECT_EQ(doc.Part<Annotations>().currentAnnot, 0u);
}

TEST_F(Creators, AttachmentWithoutDataIsRefusedAfterThePageTest) {
    const uint32_t next = Table().nextHandle;
    // With a page open the missing data is reached and reported as -1; the same fault without a
    // page gives 0. Callers can thus tell the two refusals apart.
    EXPECT_EQ(AddFileAttachAnnotH(Doc(), 1, 2, 0, "f", "", "", ""), kMinusOne);
    EXPECT_EQ(Table().nextHandle, next);
    EXPECT_TRUE(Table().table.empty());
    // The first annotation of a new document takes handle 1.
    EXPECT_EQ(AddFileAttachAnnotH(Doc(), 1, 2, 0, "f", "", "", "x"), 1u);
}

}  // namespace
