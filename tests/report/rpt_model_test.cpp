// The report model's defaults and lookups, and the laid-out report's pages
// and nodes.
#include "report/rpt_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/rpt_lir.h"

namespace zorva {
namespace {

TEST(ReportModel, NewReportIsAnEmptyA4PortraitReport) {
    const TRptReport report;
    EXPECT_EQ(report.name, "Report");
    EXPECT_EQ(report.tagLangVersion, 1);
    ASSERT_NE(report.page, nullptr);
    const TRptPageDef& page = *report.page;
    // Lengths are in millimetres. With 10 taken off each side, 190 by 277 remain for the content.
    EXPECT_EQ(page.width, 210);
    EXPECT_EQ(page.height, 297);
    EXPECT_EQ(page.marginLeft, 10);
    EXPECT_EQ(page.marginTop, 10);
    EXPECT_EQ(page.marginRight, 10);
    EXPECT_EQ(page.marginBottom, 10);
    EXPECT_EQ(page.columns, 1);
    EXPECT_EQ(page.columnGap, 5);
    EXPECT_TRUE(report.datasources.empty());
    EXPECT_TRUE(report.params.empty());
    EXPECT_TRUE(report.variables.empty());
    EXPECT_TRUE(report.styles.empty());
    EXPECT_TRUE(report.bands.empty());
}

TEST(ReportModel, NewStyleIsBlackHelveticaTenPointWithoutFillOrBorder) {
    const TRptStyle style;
    EXPECT_EQ(style.name, "Default");
    EXPECT_EQ(style.fontName, "Helvetica");
    EXPECT_EQ(style.fontSize, 10);
    EXPECT_FALSE(style.bold || style.italic || style.underline);
    EXPECT_EQ(style.textColor, 0u);
    // All bits set means no fill. Zero could not serve for that, since it is black, as the text
    // colour above shows.
    EXPECT_EQ(style.backColor, 0xFFFFFFFFu);
    EXPECT_EQ(style.borderColor, 0u);
    EXPECT_EQ(style.borderWidth, 0);
    EXPECT_EQ(style.hAlign, kRptHAlignLeft);
    EXPECT_EQ(style.vAlign, kRptVAlignTop);
    // The padding reduces the room for text: a box 30 wide leaves 29 for a line.
    EXPECT_EQ(style.padLeft, 0.5);
    EXPECT_EQ(style.padTop, 0.5);
    EXPECT_EQ(style.padRight, 0.5);
    EXPECT_EQ(style.padBottom, 0.5);
}

TEST(ReportModel, NewElementIsThirtyByFiveAtTheOriginAndWraps) {
    const TRptElement element(kRptElemLine);
    EXPECT_EQ(element.kind, kRptElemLine);
    EXPECT_EQ(element.x, 0);
    EXPECT_EQ(element.y, 0);
    EXPECT_EQ(element.w, 30);
    EXPECT_EQ(element.h, 5);
    EXPECT_TRUE(element.wordWrap);
    // Everything else starts empty, zero or false: equal to a hand-cleared one.
    TRptElement cleared(kRptElemLine);
    cleared.w = 30;
    cleared.h = 5;
    cleared.wordWrap = true;
    EXPECT_EQ(element, cleared);
    EXPECT_FALSE(element.hasColor);
    EXPECT_EQ(element.orient, 0);
    EXPECT_TRUE(element.style.empty() && element.text.empty() && element.ref.empty());
}

TEST(ReportModel, BandKindNamesMatchInAnyAsciiCase) {
    struct Case {
        const char* name;
        bool found;
        TRptBandKind kind;
    };
    // The last four names are near misses: a part of a name, an empty one, a leading blank and a
    // plural. The whole string has to match, and a failed lookup reports detail as the kind.
    const Case cases[] = {
        {"reportheader", true, kRptBandReportHeader},
        {"pageheader", true, kRptBandPageHeader},
        {"groupheader", true, kRptBandGroupHeader},
        {"detail", true, kRptBandDetail},
        {"child", true, kRptBandChild},
        {"groupfooter", true, kRptBandGroupFooter},
        {"pagefooter", true, kRptBandPageFooter},
        {"summary", true, kRptBandSummary},
        {"overlay", true, kRptBandOverlay},
        {"background", true, kRptBandBackground},
        {"PageFooter", true, kRptBandPageFooter},
        {"SUMMARY", true, kRptBandSummary},
        {"footer", false, kRptBandDetail},
        {"", false, kRptBandDetail},
        {" detail", false, kRptBandDetail},
        {"pageheaders", false, kRptBandDetail},
    };
    for (const Case& c : cases) {
        // Starts as overlay, a kind that no failed lookup should leave behind. This shows that the
        // output is overwritten with detail even when the function returns false.
        TRptBandKind kind = kRptBandOverlay;
        EXPECT_EQ(RptBandKindFromName(c.name, kind), c.found) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

TEST(ReportModel, KindNamesComeFromTheTables) {
    // The position in this list is the numeric value of the enum, so detail has to be 3 and child
    // 4. A new or moved kind needs the same change here and in the loop bound.
    const char* bandNames[] = {"reportheader", "pageheader", "groupheader", "detail",  "child",
                               "groupfooter",  "pagefooter", "summary",     "overlay", "background"};
    for (int kind = 0; kind < 10; ++kind)
        EXPECT_EQ(RptBandKindName(static_cast<TRptBandKind>(kind)), bandNames[kind]);
    const char* elemNames[] = {"text", "line", "shape", "image", "barcode", "subreport"};
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(RptElementKindName(static_cast<TRptElementKind>(kind)), elemNames[kind]);
}

// The font size serves as a mark: it tells the tests which of several styles with equal names a
// lookup returned.
std::unique_ptr<TRptStyle> NamedStyle(const char* name, double fontSize) {
    auto style = std::make_unique<TRptStyle>();
    style->name = name;
    style->fontSize = fontSize;
    return style;
}

TEST(ReportModel, FindStyleFoldsAsciiOnlyAndTheFirstOfEqualNamesWins) {
    TRptReport report;
    report.AddStyle(NamedStyle("Default", 8));
    report.AddStyle(NamedStyle("DEFAULT", 9));
    // The letter is written as its two UTF-8 bytes. The escape \x84 ends at the r because r is no
    // hex digit; a following letter from a to f would be read as part of the escape.
    report.AddStyle(NamedStyle("\xC3\x84rger", 11));  // "Ärger"
    // An assertion that stops the test, because the next line dereferences the result.
    ASSERT_NE(report.FindStyle("default"), nullptr);
    EXPECT_EQ(report.FindStyle("default")->fontSize, 8);
    EXPECT_EQ(report.FindStyle("\xC3\xA4rger"), nullptr);  // "ärger": only A to Z fold
    // The bytes of the first letter are the same as in the stored name, and the rest differs in
    // ASCII case alone, so this one is found.
    EXPECT_EQ(report.FindStyle("\xC3\x84RGER")->fontSize, 11);
    EXPECT_EQ(report.FindStyle("Defaul"), nullptr);
}

TEST(ReportModel, BandsAreFoundByNameAndListedByKindInDefinitionOrder) {
    TRptReport report;
    // The report takes ownership of the band, and the raw pointer that AddBand returns is what the
    // checks below compare with.
    const auto addBand = [&](TRptBandKind kind, const char* name) {
        auto band = std::make_unique<TRptBand>();
        band->kind = kind;
        band->name = name;
        return report.AddBand(std::move(band));
    };
    TRptBand* first = addBand(kRptBandDetail, "Body");
    TRptBand* header = addBand(kRptBandPageHeader, "Top");
    TRptBand* second = addBand(kRptBandDetail, "body");
    // "Body" and "body" are equal once case is folded, so a lookup by name gives the band added
    // first. The second can still be reached through the list by kind.
    EXPECT_EQ(report.FindBand("BODY"), first);
    EXPECT_EQ(report.FindBand("top"), header);
    EXPECT_EQ(report.FindBand("Bottom"), nullptr);
    EXPECT_EQ(report.BandsOf(kRptBandDetail), (std::vector<TRptBand*>{first, second}));
    EXPECT_TRUE(report.BandsOf(kRptBandSummary).empty());
}

TEST(ReportModel, DefinitionsAreStoredAsCopies) {
    TRptReport report;
    TRptDataSourceDef source;
    source.alias = "orders";
    report.AddDataSource(source);
    report.AddDataSource(source);  // no duplicate check
    // Changed after both calls: the stored entries must keep "orders", which shows that they do
    // not refer to this variable.
    source.alias = "changed";
    ASSERT_EQ(report.datasources.size(), 2u);
    EXPECT_EQ(report.datasources[0].alias, "orders");
    report.AddParam(TRptParamDef{"Year", "2024"});
    report.AddVariable(TRptVariableDef{"Total", ""});
    EXPECT_EQ(report.params.at(0).defaultExpr, "2024");
    EXPECT_EQ(report.variables.at(0).name, "Total");
}

TEST(LaidOutReport, PagesAreNumberedFromOne) {
    TRptLirDoc doc;
    EXPECT_EQ(doc.PageCount(), 0);
    TRptLirPage* first = doc.NewPage();
    TRptLirPage* second = doc.NewPage();
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(second->number, 2);
    EXPECT_EQ(doc.PageCount(), 2);
    // The index counts from zero and the page number from one, so Page(0) carries number 1. After
    // the forty further pages below, Page(41) is the last and carries 42.
    EXPECT_EQ(doc.Page(0), first);
    EXPECT_EQ(doc.Page(1), second);
    EXPECT_THROW(doc.Page(2), std::out_of_range);
    // Growing the page array keeps the pages handed out.
    for (int i = 0; i < 40; ++i) doc.NewPage();
    EXPECT_EQ(doc.Page(0), first);
    EXPECT_EQ(doc.Page(41)->number, 42);
}

TEST(LaidOutReport, APageKeepsEveryNodeInOrderBeyondItsFirstSlots) {
    TRptLirDoc doc;
    TRptLirPage& page = *doc.NewPage();
    // The index goes into both the text and x, so a lost, doubled or swapped node shows up in the
    // loop below.
    for (int i = 0; i < 33; ++i) page.Add(RptLirTextNode(i, 0, 10, 5, std::to_string(i), nullptr, true));
    ASSERT_EQ(page.Count(), 33);
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(page.Node(i).text, std::to_string(i));
        EXPECT_EQ(page.Node(i).x, i);
    }
    EXPECT_THROW(page.Node(33), std::out_of_range);
    // The index is signed, so a negative one has to be refused as well and not merely one past the
    // end.
    EXPECT_THROW(page.Node(-1), std::out_of_range);
}

TEST(LaidOutReport, SetTextClearsThePlaceholderFlag) {
    TRptLirPage page;
    TRptLirNode node =
        RptLirTextNode(0, 0, 10, 5, "Page 1 of " + std::string(RPT_PH_TOTALPAGES), nullptr, false);
    // Raised by hand, so the test does not depend on whether the builder looks for the placeholder
    // in the text.
    node.hasPh = true;
    page.Add(node);
    // The new text no longer contains the placeholder, so text and flag have to change together; a
    // flag left raised would announce a replacement that is already done.
    page.SetText(0, "Page 1 of 3");
    EXPECT_EQ(page.Node(0).text, "Page 1 of 3");
    EXPECT_FALSE(page.Node(0).hasPh);
}

TEST(LaidOutReport, NodeBuildersFillOnlyTheirFields) {
    const TRptLirNode blank = RptLirBlankNode();
    EXPECT_EQ(blank.kind, 0);
    EXPECT_TRUE(blank.text.empty() && blank.source.empty() && blank.elemName.empty());
    EXPECT_EQ(blank.style, nullptr);
    EXPECT_EQ(blank.w, 0);
    EXPECT_FALSE(blank.wordWrap);

    const TRptStyle style;
    const TRptLirNode text = RptLirTextNode(1, 2, 3, 4, "Hi", &style, true);
    EXPECT_EQ(text.kind, 0);
    // The node holds the address of the style and no copy, so the style must outlive the node. A
    // style made during layout can be handed to the document with AdoptOwned.
    EXPECT_EQ(text.style, &style);
    EXPECT_TRUE(text.wordWrap);
    EXPECT_EQ(text.h, 4);

    const TRptLirNode rect = RptLirRectNode(1, 2, 3, 4, &style, kRptShapeEllipse);
    EXPECT_EQ(rect.kind, 1);
    EXPECT_EQ(rect.shapeKind, kRptShapeEllipse);
    EXPECT_TRUE(rect.text.empty());

    const TRptLirNode line = RptLirLineNode(1, 2, 30, 40, nullptr);
    EXPECT_EQ(line.kind, 2);
    EXPECT_EQ(line.x, 1);
    EXPECT_EQ(line.y, 2);
    // The last two numbers are the end point and not a size: 30 and 40 are stored as given, not
    // added to the start, and w and h stay zero.
    EXPECT_EQ(line.x2, 30);
    EXPECT_EQ(line.y2, 40);
    EXPECT_EQ(line.w, 0);
    EXPECT_EQ(line.h, 0);
}

TEST(LaidOutReport, TotalPagesPlaceholderIsFourBytes) {
    // The length 4 is given explicitly: the byte 1, the letters T and P, and the byte 1 again. A
    // control byte at both ends makes a clash with ordinary report text unlikely.
    EXPECT_EQ(std::string(RPT_PH_TOTALPAGES), std::string("\x01TP\x01", 4));
}

// Records its destruction, so the order in which the document frees what it
// keeps can be seen.
struct Tracked {
    // The log is kept as a reference and written to by the destructor, so it has to outlive the
    // document that owns these objects.
    Tracked(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    ~Tracked() { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

TEST(LaidOutReport, OwnedObjectsAreDeletedAsTheirTypeInListOrder) {
    std::vector<std::string> log;
    {
        TRptLirDoc doc;
        // Adopting nothing gives null back and adds no entry; the sizes checked below, one style
        // and two objects, would be larger otherwise.
        EXPECT_EQ(doc.AdoptOwnedAny(std::unique_ptr<Tracked>()), nullptr);
        EXPECT_EQ(doc.AdoptOwned(nullptr), nullptr);
        doc.AdoptOwnedAny(std::make_unique<Tracked>(log, "first"));
        doc.AdoptOwnedAny(std::make_unique<Tracked>(log, "second"));
        TRptStyle* adopted = doc.AdoptOwned(std::make_unique<TRptStyle>());
        EXPECT_EQ(doc.ownedStyles.size(), 1u);
        EXPECT_EQ(doc.ownedStyles[0].get(), adopted);
        EXPECT_EQ(doc.ownedObjects.size(), 2u);
    }
    // Deletion follows the order of adoption, whereas local variables would go in reverse. The
    // entries also prove that the destructor of Tracked itself ran, although the document keeps
    // objects of different types in one list.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace zorva
