// The argument readers of the inline command language and how a paragraph
// is split around page-break commands.

#include "text/flow_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zorva;

TEST(FlowCommands, IntegerArguments) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{" 12\t", 12}, {"12ab", 0}, {"", 0},    {"  ", 0},         {"-7", -7},
                 {"+7", 7},     {"+-7", 0},  {"1 2", 0}, {"99999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(FlowParseInt(c.text), c.value) << c.text;
}

TEST(FlowCommands, ColourArguments) {
    const struct {
        const char* text;
        std::optional<uint32_t> color;
    } cases[] = {
        {"255", 0x0000FFu},           {"FF0000", 0x0000FFu},  {"00FF00", 0x00FF00u},
        {"0000FF80", 0xFF0000u},      {"FFGG00", 0x0000FFu},  {"255,0,0", 0x0000FFu},
        {" 0 , 255 ,\t0", 0x00FF00u}, {"0,0,256", 0x000000u}, {"1,2,3,4", 0x030201u},
        {"255,0", std::nullopt},      {"red", std::nullopt},  {"", std::nullopt},
        {"x,y,z", 0x000000u},
    };
    for (const auto& c : cases) EXPECT_EQ(FlowParseColor(c.text), c.color) << c.text;
}

TEST(FlowCommands, PageBreaksCutTheParagraphWhereTheyStand) {
    const FlowParagraph p = ParseFlowParagraph("one \\np#two\\NP\\");
    EXPECT_EQ(p.pieces, (std::vector<std::string>{"one ", "two", ""}));
    // A colour before any text but blanks recolours the paragraph; the one
    // after text waits; the inserted dash is not text of the paragraph.
    const FlowParagraph before = ParseFlowParagraph("  \\li[]\\fc[1,2,3]x\\fc9\\");
    EXPECT_EQ(before.colorBefore, 0x030201u);
    EXPECT_EQ(before.colorAfter, 9u);
    EXPECT_EQ(before.pieces.front(), "  - x");
    // Commands run to the paragraph end when they are not closed.
    EXPECT_EQ(ParseFlowParagraph("a\\bm[title").bookmark, "title");
    EXPECT_EQ(ParseFlowParagraph("a\\bm[title").pieces.front(), "a");
    EXPECT_EQ(ParseFlowParagraph("a\\fs20").fontSize, 20.0);
    EXPECT_EQ(ParseFlowParagraph("end\\").pieces.front(), "end");
}

TEST(FlowCommands, ListMarkers) {
    const struct {
        const char* text;
        const char* marker;
        const char* rest;
    } cases[] = {{"* item", "-", "item"},    {"12. item", "12.", "item"}, {"*item", "", "*item"},
                 {"12.item", "", "12.item"}, {". item", "", ". item"},    {"1. ", "1.", ""}};
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(TakeListMarker(text), c.marker) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(FlowCommands, ParagraphsSplitAtEveryLineEnd) {
    std::string buffer;
    EXPECT_EQ(SplitFlowParagraphs("a\r\nb\rc\n", buffer), (std::vector<std::string_view>{"a", "b", "c", ""}));
    EXPECT_EQ(SplitFlowParagraphs("\n\n", buffer), (std::vector<std::string_view>{"", "", ""}));
}

}  // namespace
