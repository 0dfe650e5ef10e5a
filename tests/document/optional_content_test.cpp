// Layers: content filtering, handles and aliases, configurations, the
// panel tree and marked sections that stay on their own surface.

#include "document/optional_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"

namespace {

using zorva::FilterOptionalContent;
using zorva::TRuzuvAduDoc;

// One run of the filter: content before, content expected after, and a name that is printed when
// they differ.
struct FilterCase {
    const char* name;
    std::string source;
    std::string expected;
};

// A hidden section runs from its "/OC /OC1 BDC" to the EMC that matches it. Nested marked sections
// have to be counted: in the Span case the first EMC closes the inner BMC and only the second ends
// the removal, which leaves "\nw". Text in parentheses has to be skipped with its nesting and
// escapes, or an EMC inside a string would end the section early.
TEST(OptionalContentFilter, RemovesOnlyHiddenSections) {
    const std::vector<std::string> hidden{"OC1"};
    const FilterCase cases[] = {
        {"hidden section removed, newline after EMC kept", "a\n/OC /OC1 BDC\nx\nEMC\nb\n", "a\n\nb\n"},
        {"nested BMC inside", "/OC /OC1 BDC\n/Span BMC\ny\nEMC\nz\nEMC\nw", "\nw"},
        {"EMC inside a literal string", "/OC /OC1 BDC\n(EMC) Tj\n(a\\)EMC) Tj\nEMC\nk", "\nk"},
        {"nested parentheses in a string", "/OC /OC1 BDC\n(a(EMC)b) Tj\nEMC\nk", "\nk"},
        {"other group kept", "/OC /OC2 BDC\nx\nEMC\n", "/OC /OC2 BDC\nx\nEMC\n"},
        {"longer name kept", "/OC /OC12 BDC\nx\nEMC\n", "/OC /OC12 BDC\nx\nEMC\n"},
        {"/OCx is no section", "/OCx /OC1 BDC\nx\nEMC\n", "/OCx /OC1 BDC\nx\nEMC\n"},
        {"/OC followed by a slash", "/OC/OC1 BDC\nx\nEMC\n", "/OC/OC1 BDC\nx\nEMC\n"},
        {"BMC is not an optional section", "/OC /OC1 BMC\nx\nEMC\n", "/OC /OC1 BMC\nx\nEMC\n"},
        {"unterminated section removed to the end", "k\n/OC /OC1 BDC\nx (", "k\n"},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(FilterOptionalContent(c.source, hidden), c.expected) << c.name;
}

// Gives each test a new document with one page already open, so layers can write to page 0
// straight away.
class LayerDoc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.ResetNewDocument(""));
        ASSERT_NE(doc.AppendPage(), 0u);
    }
    // Returns what has been written to a page so far, by index from 0, or an empty string if the
    // page has no content writer.
    std::string PageText(int index) {
        const zorva::RuzuvAduContent* w = doc.content.pages[index]->Content();
        return w ? w->Buffer() : std::string();
    }
    zorva::OptionalContent& layers() { return doc.Part<zorva::OptionalContent>(); }
    TRuzuvAduDoc doc;
};

TEST_F(LayerDoc, HandlesAndAliasesFollowCreationOrder) {
    EXPECT_EQ(layers().CreateOCG("a", true), 1);
    EXPECT_EQ(layers().CreateOCG("b", false), 2);
    EXPECT_EQ(layers().tables.groups[0].alias, "OC1");
    // Membership dictionaries hold groups only.
    EXPECT_EQ(layers().CreateOCMD(1, {5, 1000001}), 0);
    // Unknown handles are dropped from the member list: 7 goes, and 1 and 2 are stored as the
    // group indexes 0 and 1. In the call above, 5 names no group and 1000001 is no group handle,
    // so nothing was left and the result was 0.
    EXPECT_EQ(layers().CreateOCMD(3, {1, 7, 2}), 1000001);
    EXPECT_EQ(layers().tables.memberships[0].members, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(layers().tables.memberships[0].alias, "OM1");
}

TEST_F(LayerDoc, SectionsWriteTheirMarksAndAliasesOnce) {
    const int32_t g = layers().CreateOCG("a", true);
    EXPECT_FALSE(layers().BeginLayer(0));
    // 1000000 lies between the two ranges: too high for the one group here and one below the first
    // membership.
    EXPECT_FALSE(layers().BeginLayer(1000000));
    EXPECT_FALSE(layers().EndLayer());
    ASSERT_TRUE(layers().BeginLayer(g));
    ASSERT_TRUE(layers().BeginLayer(g));
    EXPECT_TRUE(layers().EndLayer());
    EXPECT_TRUE(layers().EndLayer());
    // Two sections were opened and two closed. A third EMC would have no partner in the page
    // content, so the call is refused and writes nothing.
    EXPECT_FALSE(layers().EndLayer());
    EXPECT_EQ(PageText(0), "/OC /OC1 BDC\n/OC /OC1 BDC\nEMC\nEMC\n");
    // The page lists each alias it uses once, even though the content marks it twice.
    EXPECT_EQ(doc.content.pages[0]->ocgAliases, std::vector<std::string>{"OC1"});
}

TEST_F(LayerDoc, SectionsStayOnTheirPageAndCloseWithIt) {
    const int32_t g = layers().CreateOCG("a", true);
    ASSERT_TRUE(layers().BeginLayer(g));
    // Another page has no open section: its EndLayer must not write an EMC.
    ASSERT_NE(doc.AppendPage(), 0u);
    // Open sections belong to the surface they were begun on. The layer is still open on the first
    // page, but that does not let the second page close it.
    EXPECT_FALSE(layers().EndLayer());
    EXPECT_EQ(PageText(1).find("EMC"), std::string::npos);
    // Ending the first page closes what it left open.
    ASSERT_TRUE(doc.EditPageH(1));
    ASSERT_TRUE(doc.EndPage());
    // The EMC comes from EndPage, as EndLayer was never called on this page. Without it the marked
    // section would be left unbalanced.
    EXPECT_EQ(PageText(0), "/OC /OC1 BDC\nEMC\n");
}

TEST_F(LayerDoc, FilteredPageContentDropsHiddenGroups) {
    const int32_t a = layers().CreateOCG("a", true);
    const int32_t b = layers().CreateOCG("b", true);
    layers().BeginLayer(a);
    doc.content.pages[0]->Content()->WriteRaw("(A) Tj");
    layers().EndLayer();
    layers().BeginLayer(b);
    doc.content.pages[0]->Content()->WriteRaw("(B) Tj");
    layers().EndLayer();
    std::string out;
    // The hidden groups are given as handles, while the content names them by alias, so a, handle
    // 1, removes the OC1 section.
    ASSERT_TRUE(layers().GetPageContentFiltered(0, {a}, out));
    // The leading newline is the one that followed the removed EMC; the filter keeps it.
    EXPECT_EQ(out, "\n/OC /OC2 BDC\n(B) Tj\nEMC\n");
    ASSERT_TRUE(layers().GetPageContentFiltered(0, {}, out));
    EXPECT_EQ(out, PageText(0));
    // The document has one page, so index 1 does not exist and the call fails.
    EXPECT_FALSE(layers().GetPageContentFiltered(1, {a}, out));
}

// The on and off lists hold one byte per group, and groups can be added after a configuration was
// made. The lists must then grow without losing what was set before.
TEST_F(LayerDoc, ConfigurationsKeepEntriesWhenGroupsAreAdded) {
    layers().CreateOCG("a", true);
    const int32_t config = layers().CreateOCLayerConfigH("print", "", 0, true);
    // An intent of 0 is not stored as it is; the entry gets 4.
    EXPECT_EQ(layers().tables.configs[0].intent, 4u);
    ASSERT_TRUE(layers().SetOCGConfigStateH(config, 1, true));
    layers().CreateOCG("b", true);
    layers().CreateOCG("c", true);
    ASSERT_TRUE(layers().SetOCGConfigStateH(config, 2, false));
    const auto& c = layers().tables.configs[0];
    // Setting group 2 widened both lists to three entries. Group 1 keeps its ON mark, and group 3
    // is in neither list, so the base state decides for it when the configuration is loaded.
    EXPECT_EQ(c.on, (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_EQ(c.off, (std::vector<uint8_t>{0, 1, 0}));
    ASSERT_TRUE(layers().LoadLayerConfig(config));
    const auto& groups = layers().tables.groups;
    EXPECT_TRUE(groups[0].state);   // listed ON
    EXPECT_FALSE(groups[1].state);  // listed OFF
    EXPECT_FALSE(groups[2].state);  // base state OFF
}

// Nothing is set after group b is added, so the lists still cover only group a. Loading must not
// read past their end: b takes the base state, which is ON here and turns it from false to true.
TEST_F(LayerDoc, ShortConfigurationListsStillApply) {
    layers().CreateOCG("a", false);
    const int32_t config = layers().CreateOCLayerConfigH("", "", 2, false);
    ASSERT_TRUE(layers().SetOCGConfigStateH(config, 1, false));
    layers().CreateOCG("b", false);
    ASSERT_TRUE(layers().LoadLayerConfig(config));
    EXPECT_FALSE(layers().tables.groups[0].state);
    EXPECT_TRUE(layers().tables.groups[1].state);
    // Handle 0 belongs to no created configuration but is accepted, and b returns to the false it
    // was created with. Handle 2 fails, as only one configuration was made.
    ASSERT_TRUE(layers().LoadLayerConfig(0));
    EXPECT_FALSE(layers().tables.groups[1].state);
    EXPECT_FALSE(layers().LoadLayerConfig(2));
}

TEST_F(LayerDoc, PanelTreeNodesAndDeletion) {
    const int32_t g = layers().CreateOCG("a", true);
    // The first argument is the parent node, with 0 for the top level, and the second is the
    // group. A node with group 0 is a mere heading, such as "Maps".
    EXPECT_EQ(layers().AddLayerToDisplayTree(0, 0, "Maps"), 1);
    EXPECT_EQ(layers().AddLayerToDisplayTree(1, g, "Roads"), 2);
    std::string label;
    int32_t group = -1, child = -1, next = -1;
    ASSERT_TRUE(layers().GetOCUINodeInfo(1, label, group, child, next));
    EXPECT_EQ(label, "Maps");
    EXPECT_EQ(group, 0);
    // Child and next are node handles, and 0 means that there is none.
    EXPECT_EQ(child, 2);
    ASSERT_TRUE(layers().GetOCUINodeInfo(2, label, group, child, next));
    EXPECT_EQ(group, g);
    EXPECT_EQ(child, 0);
    EXPECT_EQ(next, 0);
    EXPECT_TRUE(layers().DeleteOCUINode(2));
    // A deleted node can be neither deleted again nor read.
    EXPECT_FALSE(layers().DeleteOCUINode(2));
    EXPECT_FALSE(layers().GetOCUINodeInfo(2, label, group, child, next));
}

TEST_F(LayerDoc, ResetStartsWithoutLayers) {
    layers().CreateOCG("a", true);
    // The layer is left open on purpose: the reset has to forget open sections too, because the
    // page they were begun on belongs to the old document.
    layers().BeginLayer(1);
    ASSERT_TRUE(doc.ResetNewDocument(""));
    EXPECT_TRUE(layers().tables.groups.empty());
    EXPECT_TRUE(layers().tables.openLayers.empty());
    EXPECT_EQ(layers().LayerConfigCount(), 0);
}

}  // namespace
