// Layers: content filtering, handles and aliases, configurations, the
// panel tree and marked sections that stay on their own surface.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"

namespace {

using zorva::FilterOptionalContent;
using zorva::TRuzuvAduDoc;

struct FilterCase {
    const char* name;
    std::string source;
    std::string expected;
};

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

class LayerDoc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.ResetNewDocument(""));
        ASSERT_NE(doc.AppendPage(), 0u);
    }
    std::string PageText(int index) {
        const zorva::RuzuvAduContent* w = doc.content.pages[index]->Content();
        return w ? w->Buffer() : std::string();
    }
    TRuzuvAduDoc doc;
};

TEST_F(LayerDoc, HandlesAndAliasesFollowCreationOrder) {
    EXPECT_EQ(doc.CreateOCG("a", true), 1);
    EXPECT_EQ(doc.CreateOCG("b", false), 2);
    EXPECT_EQ(doc.content.optionalContent.groups[0].alias, "OC1");
    // Membership dictionaries hold groups only.
    EXPECT_EQ(doc.CreateOCMD(1, {5, 1000001}), 0);
    EXPECT_EQ(doc.CreateOCMD(3, {1, 7, 2}), 1000001);
    EXPECT_EQ(doc.content.optionalContent.memberships[0].members, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(doc.content.optionalContent.memberships[0].alias, "OM1");
}

TEST_F(LayerDoc, SectionsWriteTheirMarksAndAliasesOnce) {
    const int32_t g = doc.CreateOCG("a", true);
    EXPECT_FALSE(doc.BeginLayer(0));
    EXPECT_FALSE(doc.BeginLayer(1000000));
    EXPECT_FALSE(doc.EndLayer());
    ASSERT_TRUE(doc.BeginLayer(g));
    ASSERT_TRUE(doc.BeginLayer(g));
    EXPECT_TRUE(doc.EndLayer());
    EXPECT_TRUE(doc.EndLayer());
    EXPECT_FALSE(doc.EndLayer());
    EXPECT_EQ(PageText(0), "/OC /OC1 BDC\n/OC /OC1 BDC\nEMC\nEMC\n");
    EXPECT_EQ(doc.content.pages[0]->ocgAliases, std::vector<std::string>{"OC1"});
}

TEST_F(LayerDoc, SectionsStayOnTheirPageAndCloseWithIt) {
    const int32_t g = doc.CreateOCG("a", true);
    ASSERT_TRUE(doc.BeginLayer(g));
    // Another page has no open section: its EndLayer must not write an EMC.
    ASSERT_NE(doc.AppendPage(), 0u);
    EXPECT_FALSE(doc.EndLayer());
    EXPECT_EQ(PageText(1).find("EMC"), std::string::npos);
    // Ending the first page closes what it left open.
    ASSERT_TRUE(doc.EditPageH(1));
    ASSERT_TRUE(doc.EndPage());
    EXPECT_EQ(PageText(0), "/OC /OC1 BDC\nEMC\n");
}

TEST_F(LayerDoc, FilteredPageContentDropsHiddenGroups) {
    const int32_t a = doc.CreateOCG("a", true);
    const int32_t b = doc.CreateOCG("b", true);
    doc.BeginLayer(a);
    doc.content.pages[0]->Content()->WriteRaw("(A) Tj");
    doc.EndLayer();
    doc.BeginLayer(b);
    doc.content.pages[0]->Content()->WriteRaw("(B) Tj");
    doc.EndLayer();
    std::string out;
    ASSERT_TRUE(doc.GetPageContentFiltered(0, {a}, out));
    EXPECT_EQ(out, "\n/OC /OC2 BDC\n(B) Tj\nEMC\n");
    ASSERT_TRUE(doc.GetPageContentFiltered(0, {}, out));
    EXPECT_EQ(out, PageText(0));
    EXPECT_FALSE(doc.GetPageContentFiltered(1, {a}, out));
}

TEST_F(LayerDoc, ConfigurationsKeepEntriesWhenGroupsAreAdded) {
    doc.CreateOCG("a", true);
    const int32_t config = doc.CreateOCLayerConfigH("print", "", 0, true);
    EXPECT_EQ(doc.content.optionalContent.configs[0].intent, 4u);
    ASSERT_TRUE(doc.SetOCGConfigStateH(config, 1, true));
    doc.CreateOCG("b", true);
    doc.CreateOCG("c", true);
    ASSERT_TRUE(doc.SetOCGConfigStateH(config, 2, false));
    const auto& c = doc.content.optionalContent.configs[0];
    EXPECT_EQ(c.on, (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_EQ(c.off, (std::vector<uint8_t>{0, 1, 0}));
    ASSERT_TRUE(doc.LoadLayerConfig(config));
    const auto& groups = doc.content.optionalContent.groups;
    EXPECT_TRUE(groups[0].state);   // listed ON
    EXPECT_FALSE(groups[1].state);  // listed OFF
    EXPECT_FALSE(groups[2].state);  // base state OFF
}

TEST_F(LayerDoc, ShortConfigurationListsStillApply) {
    doc.CreateOCG("a", false);
    const int32_t config = doc.CreateOCLayerConfigH("", "", 2, false);
    ASSERT_TRUE(doc.SetOCGConfigStateH(config, 1, false));
    doc.CreateOCG("b", false);
    ASSERT_TRUE(doc.LoadLayerConfig(config));
    EXPECT_FALSE(doc.content.optionalContent.groups[0].state);
    EXPECT_TRUE(doc.content.optionalContent.groups[1].state);
    ASSERT_TRUE(doc.LoadLayerConfig(0));
    EXPECT_FALSE(doc.content.optionalContent.groups[1].state);
    EXPECT_FALSE(doc.LoadLayerConfig(2));
}

TEST_F(LayerDoc, PanelTreeNodesAndDeletion) {
    const int32_t g = doc.CreateOCG("a", true);
    EXPECT_EQ(doc.AddLayerToDisplayTree(0, 0, "Maps"), 1);
    EXPECT_EQ(doc.AddLayerToDisplayTree(1, g, "Roads"), 2);
    std::string label;
    int32_t group = -1, child = -1, next = -1;
    ASSERT_TRUE(doc.GetOCUINodeInfo(1, label, group, child, next));
    EXPECT_EQ(label, "Maps");
    EXPECT_EQ(group, 0);
    EXPECT_EQ(child, 2);
    ASSERT_TRUE(doc.GetOCUINodeInfo(2, label, group, child, next));
    EXPECT_EQ(group, g);
    EXPECT_EQ(child, 0);
    EXPECT_EQ(next, 0);
    EXPECT_TRUE(doc.DeleteOCUINode(2));
    EXPECT_FALSE(doc.DeleteOCUINode(2));
    EXPECT_FALSE(doc.GetOCUINodeInfo(2, label, group, child, next));
}

TEST_F(LayerDoc, ResetStartsWithoutLayers) {
    doc.CreateOCG("a", true);
    doc.BeginLayer(1);
    ASSERT_TRUE(doc.ResetNewDocument(""));
    EXPECT_TRUE(doc.content.optionalContent.groups.empty());
    EXPECT_TRUE(doc.content.optionalContent.openLayers.empty());
    EXPECT_EQ(doc.LayerConfigCount(), 0);
}

}  // namespace
