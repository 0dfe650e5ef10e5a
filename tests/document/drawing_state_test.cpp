// Drawing state of the document: the colour-space table, dash parsing and
// the path flags across surfaces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/color_space_table.h"
#include "document/dash_pattern.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "foundation/content_writer.h"

namespace zorva {
namespace {

// Starts from a reset document that has no page yet, so tests that draw call AppendPage
// themselves. Content() reads whichever surface is current and answers an empty string when there
// is no surface or no content, so a test can compare it without a null check.
struct OpenDoc {
    OpenDoc() { doc.ResetNewDocument(""); }
    std::string Content() {
        TRuzuvAduPage* page = doc.CurrentSurface();
        return page && page->Content() ? page->Content()->Buffer() : std::string();
    }
    TRuzuvAduDoc doc;
};

TEST(ColourSpaceTable, HandlesAliasesAndInfo) {
    OpenDoc d;
    const float range[] = {-50, 50, -20, 20};
    // Handles in a fresh table start at 3 while entries are indexed from 0: handle 3 is entries[0]
    // with alias CS3, handle 4 is entries[1]. That is why handle 2 is refused further down.
    EXPECT_EQ(d.doc.Part<GraphicsResources>().CreateCIEColorSpaceH(5, nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(d.doc.Part<GraphicsResources>().CreateCIEColorSpaceH(5, nullptr, nullptr, nullptr, range), 4);
    // A reference to the container and not to an element, so it also sees the entries added later
    // in the test.
    const auto& e = d.doc.Part<GraphicsResources>().colorSpaces.entries;
    EXPECT_EQ(e[0].alias, "CS3");
    EXPECT_EQ(e[1].alias, "CS4");
    // A null range becomes -100 to 100 on both axes. A given range is kept in its order: minimum
    // and maximum of the first axis, then of the second.
    EXPECT_EQ(e[0].labRange, (std::array<double, 4>{-100, 100, -100, 100}));
    EXPECT_EQ(e[1].labRange, (std::array<double, 4>{-50, 50, -20, 20}));

    const int32_t n =
        d.doc.Part<GraphicsResources>().CreateDeviceNColorSpaceH({"a", "b", "c", "d", "e"}, 0, "{}");
    int32_t family = -1, device = -1, comps = -1;
    ASSERT_TRUE(d.doc.Part<GraphicsResources>().GetColorSpaceInfoH(n, family, device, comps));
    EXPECT_EQ(family, 10);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(comps, 5);
    // A failed lookup clears its outputs: family held 10 from the call before and must now be 0.
    EXPECT_FALSE(d.doc.Part<GraphicsResources>().GetColorSpaceInfoH(2, family, device, comps));
    EXPECT_EQ(family, 0);

    // 768 bytes are 256 colours of three bytes each, so the highest index is 255.
    std::vector<uint8_t> table(768, 9);
    const int32_t indexed =
        d.doc.Part<GraphicsResources>().CreateIndexedColorSpaceH(0, 99, table.data(), 768, 256);
    // FindCSByHandle turns a handle into a position in entries; indexing with the handle itself
    // would hit the wrong entry.
    const ColorSpaceEntry& entry = e[d.doc.Part<GraphicsResources>().FindCSByHandle(indexed)];
    EXPECT_EQ(entry.lookup.size(), 768u);
    EXPECT_EQ(entry.highestIndex, 255);
    EXPECT_EQ(entry.indexedBaseHandle, -1) << "a device base ignores the handle";
}

// A white point that is missing, all zero or has a negative component is replaced, tried here once
// on each of the kinds 3, 4 and 5.
TEST(ColourSpaceTable, UnusableWhitePointsBecomeD65) {
    OpenDoc d;
    const float zero[] = {0, 0, 0};
    const float negative[] = {-1, 1, 1};
    const float d50[] = {0.9642f, 1, 0.8249f};
    const float black[] = {0.1f, 0.1f, 0.1f};
    const std::array<double, 3> d65{0.95047, 1.0, 1.08883};
    // Returns a copy, because a plain auto return type drops the reference. The value stays good
    // when a later call adds entries.
    auto white = [&](int32_t h) {
        return d.doc.Part<GraphicsResources>()
            .colorSpaces.entries[d.doc.Part<GraphicsResources>().FindCSByHandle(h)]
            .whitePoint;
    };
    EXPECT_EQ(
        white(d.doc.Part<GraphicsResources>().CreateCIEColorSpaceH(3, nullptr, nullptr, nullptr, nullptr)),
        d65);
    EXPECT_EQ(white(d.doc.Part<GraphicsResources>().CreateCIEColorSpaceH(4, zero, nullptr, nullptr, nullptr)),
              d65);
    EXPECT_EQ(
        white(d.doc.Part<GraphicsResources>().CreateCIEColorSpaceH(5, negative, nullptr, nullptr, nullptr)),
        d65);
    const int32_t given =
        d.doc.Part<GraphicsResources>().CreateCIEColorSpaceH(3, d50, black, nullptr, nullptr);
    // Compared with a tolerance because the input was a float: 0.9642f widened to double is not
    // exactly 0.9642. The fallback above can be compared exactly.
    EXPECT_NEAR(white(given)[0], 0.9642, 1e-6);
    EXPECT_NEAR(white(given)[2], 0.8249, 1e-6);
    EXPECT_TRUE(d.doc.Part<GraphicsResources>()
                    .colorSpaces.entries[d.doc.Part<GraphicsResources>().FindCSByHandle(given)]
                    .hasBlackPoint);
}

TEST(ColourSpaceTable, ResetStartsAnEmptyTable) {
    OpenDoc d;
    d.doc.Part<GraphicsResources>().CreateCIEColorSpaceH(3, nullptr, nullptr, nullptr, nullptr);
    d.doc.ResetNewDocument("");
    EXPECT_TRUE(d.doc.Part<GraphicsResources>().colorSpaces.entries.empty());
    // Numbering starts again at 3 after a reset, so a handle kept from before it would name a
    // different colour space.
    EXPECT_EQ(d.doc.Part<GraphicsResources>().CreateCIEColorSpaceH(3, nullptr, nullptr, nullptr, nullptr), 3);
}

struct DashCase {
    const char* text;
    bool ok;
    std::vector<double> values;
};

// Commas, spaces and tabs separate numbers, and repeated commas add nothing. Empty text is a valid
// empty list. In 1.5.2 the number ends at the second point and the rest is dropped. Lists holding
// only zeros, negative values, brackets and line feeds are refused.
const DashCase kDashCases[] = {
    {"3, 2", true, {3, 2}}, {"3,,2", true, {3, 2}}, {" 4\t1 ", true, {4, 1}},
    {"", true, {}},         {"+5 .", true, {5}},  // "." alone holds no number
    {"1.5.2", true, {1.5}}, {"0 0", false, {}},     {"0", false, {}},
    {"3 -2", false, {}},    {"3 2]", false, {}},  // brackets are not part of the numbers
    {"3\n2", false, {}},
};

TEST(DashPattern, TextBecomesNumbers) {
    for (const DashCase& c : kDashCases) {
        // The 99 shows both outcomes: success must replace it, even with an empty list, and
        // failure must leave it.
        std::vector<double> out{99};
        EXPECT_EQ(ParseDashText(c.text, out), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(out, c.values) << c.text;
        else
            EXPECT_EQ(out, std::vector<double>{99}) << "untouched on failure: " << c.text;
    }
}

TEST(PathFlags, DropWhenTheSurfaceChanges) {
    OpenDoc d;
    d.doc.AppendPage();
    ASSERT_TRUE(d.doc.Part<Drawing>().MoveTo(1, 1));
    TRuzuvAduPage canvas(100, 100);
    d.doc.content.currentCanvas = &canvas;
    // Asking on another surface already reports no open path, and going back to the page does not
    // bring the path back.
    EXPECT_FALSE(d.doc.Part<Drawing>().HavePathOpen());
    EXPECT_FALSE(d.doc.Part<Drawing>().LineTo(2, 2));
    // The document holds a plain pointer to a local canvas, which is destroyed before d, so it is
    // cleared before the test ends.
    d.doc.content.currentCanvas = nullptr;
    EXPECT_FALSE(d.doc.Part<Drawing>().LineTo(2, 2)) << "the flag was dropped on the way";
}

TEST(PathFlags, DropWhenTheContentIsReplaced) {
    OpenDoc d;
    d.doc.AppendPage();
    ASSERT_TRUE(d.doc.Part<Drawing>().MoveTo(1, 1));
    ASSERT_TRUE(d.doc.Part<Drawing>().Ellipse(0, 0, 2, 2, 10));
    const std::string replaced = "q\n";
    d.doc.SetPageContent(reinterpret_cast<const uint8_t*>(replaced.data()), 2);
    EXPECT_FALSE(d.doc.Part<Drawing>().LineTo(2, 2)) << "the path went with the old content";
    EXPECT_TRUE(d.doc.Part<Drawing>().SetLineWidth(2));
    EXPECT_EQ(d.Content(), "q\n2 w\n") << "no n for a path that is gone";
}

TEST(Colours, ComponentsChooseTheDeviceOperator) {
    OpenDoc d;
    d.doc.AppendPage();
    RuzuvAduContent* writer = d.doc.EnsureCurrentContent();
    // With 0 or a negative third argument the number of values picks the operator: four give k,
    // one gives G. The flag picks lower case for filling and upper case for stroking.
    EXPECT_TRUE(d.doc.Part<Drawing>().EmitColorComps(writer, true, 0, {0, 0.5, 0, 1}));
    EXPECT_TRUE(d.doc.Part<Drawing>().EmitColorComps(writer, false, -3, {0.25}));
    // PDF has no device operator for two components. Both refused calls write nothing, as the
    // content below shows.
    EXPECT_FALSE(d.doc.Part<Drawing>().EmitColorComps(writer, true, 2, {0.25, 0.5}));
    EXPECT_FALSE(d.doc.Part<Drawing>().EmitColorComps(writer, true, 5, {0.25}));
    EXPECT_EQ(d.Content(), "0 0.5 0 1 k\n0.25 G\n");
}

}  // namespace
}  // namespace zorva
