/*
 * Checks page sizes, boxes, tab order, viewer settings and file names as the DocSetup part handles
 * them. Much of what it sets lands in state of the document: a page size goes to the pending size
 * while there is no page, and to the current page once AppendPage has run. Some setters refuse a
 * bad value with false, others return true and leave the old value or store 0, so the tests read
 * the state back as well as the result.
 */
#include "document/doc_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/doc.h"
#include "document/page.h"

namespace zorva {
namespace {

TEST(DocSettings, PageFormats) {
    struct Case {
        int32_t code;
        double width, height;
    };
    const Case cases[] = {{0, 841.89, 1190.55}, {1, 595.28, 841.89},    {11, 311.81, 623.62}, {18, 612, 1008},
                          {19, 612, 792},       {20, 2383.94, 3370.39}, {27, 73.7, 104.88}};
    for (const Case& c : cases) {
        double w = 0;
        double h = 0;
        ASSERT_TRUE(PageFormatSize(c.code, w, h)) << c.code;
        EXPECT_EQ(w, c.width) << c.code;
        EXPECT_EQ(h, c.height) << c.code;
    }
    // Codes run from 0 to 27, and these two lie just outside.
    double w = 0;
    double h = 0;
    EXPECT_FALSE(PageFormatSize(-1, w, h));
    EXPECT_FALSE(PageFormatSize(28, w, h));

    TRuzuvAduDoc doc;
    DocSetup& setup = doc.Part<DocSetup>();
    doc.ResetNewDocument("");
    // A refused code leaves the default width of 595, which differs from the 595.28 of format 1
    // set next.
    EXPECT_FALSE(setup.SetPageFormat(28));
    EXPECT_EQ(doc.output.pendingPageWidth, 595);
    EXPECT_TRUE(setup.SetPageFormat(1));
    EXPECT_EQ(doc.output.pendingPageWidth, 595.28);
    doc.AppendPage();
    EXPECT_TRUE(setup.SetPageFormat(19));
    EXPECT_EQ(doc.CurrentPagePtr()->width, 612);
    EXPECT_EQ(doc.CurrentPagePtr()->height, 792);
}

// The whole word has to match, after blanks, tabs and line ends around it are dropped and without
// regard to case. So "rows" gives no letter although it starts with "row".
TEST(DocSettings, TabOrderWords) {
    struct Case {
        const char* text;
        const char* letter;
    };
    const Case cases[] = {{"R", "R"},
                          {"row", "R"},
                          {"Column", "C"},
                          {" structure\t", "S"},
                          {"\r\nwidgets ", "W"},
                          {"Widget", "W"},
                          {"annots", "A"},
                          {"ANNOTATION", "A"},
                          {"a", "A"},
                          {"rows", ""},
                          {"", ""},
                          {"R W", ""}};
    for (const Case& c : cases) EXPECT_EQ(TabOrderLetter(c.text), c.letter) << '"' << c.text << '"';

    TRuzuvAduDoc doc;
    DocSetup& setup = doc.Part<DocSetup>();
    // Null means that no tab order was set. The refused "rows" below leaves the earlier W in
    // place.
    EXPECT_EQ(setup.GetTabOrderModeA(), nullptr);
    EXPECT_TRUE(setup.SetTabsMode(" widgets "));
    EXPECT_FALSE(setup.SetTabsMode("rows"));
    EXPECT_STREQ(setup.GetTabOrderModeA(), "W");
    EXPECT_EQ(std::u16string(setup.GetTabOrderModeW()), u"W");
}

TEST(DocSettings, OrientationAndBoxes) {
    TRuzuvAduDoc doc;
    DocSetup& setup = doc.Part<DocSetup>();
    doc.ResetNewDocument("");
    EXPECT_FALSE(setup.SetPageBBox(1, 0, 0, 10, 10)) << "no page for a crop box";
    // Without a page, box 0 sets the pending size from its corners: 110 - 10 = 100 wide and 220 -
    // 20 = 200 high.
    EXPECT_TRUE(setup.SetPageBBox(0, 10, 20, 110, 220));
    EXPECT_EQ(doc.output.pendingPageWidth, 100);
    EXPECT_EQ(doc.output.pendingPageHeight, 200);

    doc.AppendPage();
    EXPECT_TRUE(setup.SetPageBBox(1, 0.1, 0.1, 100.1, 100.1));
    double box[4] = {};
    ASSERT_TRUE(setup.GetCurrentPageBBox(1, &box[0], &box[1], &box[2], &box[3]));
    // The double nearest to 0.1 is a different number, so this exact comparison fails if the box
    // is ever kept at double precision.
    EXPECT_EQ(box[0], 0.10000000149011612) << "kept at single precision";
    EXPECT_FALSE(setup.GetCurrentPageBBox(3, &box[0], &box[1], &box[2], &box[3]));
    EXPECT_FALSE(setup.SetPageBBox(5, 0, 0, 1, 1));
    EXPECT_FALSE(setup.SetPageBBox(-1, 0, 0, 1, 1));
    // The setter refuses a negative index, but the getter answers it. The 100 is the width of the
    // page, not the right edge 100.1 of box 1.
    ASSERT_TRUE(setup.GetCurrentPageBBox(-3, &box[0], &box[1], &box[2], &box[3]));
    EXPECT_EQ(box[2], 100);

    struct Case {
        int32_t angle, stored;
    };
    // Each angle is accepted, but 45, -90 and 360 are stored as 0. As 360 follows 90, its 0 shows
    // that the old angle is overwritten and not just left alone.
    for (const Case& c : {Case{45, 0}, Case{-90, 0}, Case{270, 270}, Case{90, 90}, Case{360, 0}}) {
        EXPECT_TRUE(setup.SetPageOrient(c.angle));
        EXPECT_EQ(doc.settings.defaultOrientation, c.stored) << c.angle;
        EXPECT_EQ(doc.CurrentPagePtr()->rotation, c.stored) << c.angle;
    }
}

TEST(DocSettings, LayoutModeAndPreferences) {
    TRuzuvAduDoc doc;
    DocSetup& setup = doc.Part<DocSetup>();
    EXPECT_TRUE(setup.SetPageLayout(2));
    // An unknown layout is reported as success yet changes nothing, and so is the page mode of -1
    // below.
    EXPECT_TRUE(setup.SetPageLayout(7));
    EXPECT_EQ(doc.settings.pageLayout, 2);
    EXPECT_TRUE(setup.SetPageMode(5));
    EXPECT_TRUE(setup.SetPageMode(-1));
    EXPECT_EQ(doc.settings.pageMode, 5);
    setup.SetViewerPreferences(1);
    setup.SetViewerPreferences(8);
    int32_t flags = 0;
    // Starts at 7 so that the 0 expected below must have been written by the call.
    int32_t second = 7;
    EXPECT_TRUE(setup.GetViewerPreferences(&flags, &second));
    EXPECT_EQ(flags, 9) << "flags are only ever added";
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(setup.GetViewerPreferences(nullptr, nullptr));
}

TEST(DocSettings, FileNames) {
    TRuzuvAduDoc doc;
    DocSetup& setup = doc.Part<DocSetup>();
    doc.ResetNewDocument("caf\xE9.pdf");
    EXPECT_STREQ(setup.GetDocFileNameA(), "caf\xE9.pdf");
    EXPECT_EQ(std::u16string(setup.GetDocFileNameW()), u"caf\u00E9.pdf") << "widened byte by byte";
    doc.ResetNewDocumentW(u"\u65E5.pdf");
    EXPECT_EQ(std::u16string(setup.GetDocFileNameW()), u"\u65E5.pdf");
    EXPECT_EQ(setup.GetBaseURLA(), nullptr);
    setup.hostSettings.baseURL = u"http://x/\u0141";
    // U+0141 has no place in Windows-1252 and becomes a question mark. The 8-bit output path
    // instead keeps the low byte of such a character.
    EXPECT_STREQ(setup.GetBaseURLA(), "http://x/?") << "read back as Windows-1252";
    // An unset name is an empty string here, whereas the base URL above is null until it is set.
    EXPECT_STREQ(setup.GetCairoFileNameA(), "");
}

TEST(DocSettings, HostSettingsOutliveAReset) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    // This reference stays usable through both resets below, because a document keeps its parts
    // and only tells them to reset.
    DocSetup& setup = doc.Part<DocSetup>();
    ASSERT_TRUE(setup.SetTabsMode("S"));
    setup.hostSettings.baseURL = u"http://x/";
    doc.FreePDFReset();
    doc.ResetNewDocument("");
    EXPECT_STREQ(setup.GetTabOrderModeA(), "S");
    EXPECT_STREQ(setup.GetBaseURLA(), "http://x/");
}

}  // namespace
}  // namespace zorva
