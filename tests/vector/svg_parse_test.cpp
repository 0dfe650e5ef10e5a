// The SVG converter's own reader: element tree, attribute lookup, number
// tokens, and the colour, length and transform readers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vector/svg/svg_colours.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_parse.h"
#include "vector/svg/svg_values.h"

namespace zorva {
namespace {

TEST(SvgTree, NestingParentsAndChildren) {
    const std::string text = "<svg><g><rect/></g><circle r='1'/></svg><path/>";
    // The second argument is the position just after the root's '<', which is 1 when the text
    // opens with the root.
    const std::vector<SvgNode> nodes = ParseSvgTree(text, 1);
    ASSERT_EQ(nodes.size(), 4u);  // the path after the root is never read
    EXPECT_EQ(nodes[0].tagName, "svg");
    EXPECT_EQ(nodes[0].parentIndex, -1);
    // Nodes lie in the order of their opening tags and refer to each other by index. The rect at 2
    // belongs to the g, so the root's children are 1 and 3.
    EXPECT_EQ(nodes[0].childIndexes, (std::vector<int>{1, 3}));
    EXPECT_EQ(nodes[1].tagName, "g");
    EXPECT_EQ(nodes[1].parentIndex, 0);
    EXPECT_EQ(nodes[1].childIndexes, (std::vector<int>{2}));
    EXPECT_EQ(nodes[2].tagName, "rect");
    EXPECT_EQ(nodes[2].parentIndex, 1);
    EXPECT_TRUE(nodes[2].childIndexes.empty());
    EXPECT_EQ(nodes[3].tagName, "circle");
    EXPECT_EQ(nodes[3].parentIndex, 0);
    // The start tag is kept raw, brackets and quotes included, which is the form GetAttr is given
    // in the tests below.
    EXPECT_EQ(nodes[3].startTag, "<circle r='1'/>");
}

TEST(SvgTree, StartsAtTheGivenPositionAndSkipsDeclarations) {
    const std::string text = "<?xml version='1.0'?><!DOCTYPE svg><svg><!-- c --><g/></svg>";
    // Searching with the bracket avoids the "svg" inside the DOCTYPE, and the + 1 steps past that
    // bracket. The prolog is thus skipped by the start position, while the comment inside the root
    // is skipped by the reader itself.
    const size_t at = text.find("<svg") + 1;
    const std::vector<SvgNode> nodes = ParseSvgTree(text, at);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].tagName, "svg");
    EXPECT_EQ(nodes[1].tagName, "g");
    EXPECT_EQ(nodes[0].charData, "");  // the comment is no character data
}

// Only the part up to the first colon is taken off, so "a:b:c" keeps "b:c". A tab or line break
// ends the name just as a space does.
TEST(SvgTree, NamesLoseCaseAndPrefix) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"<svg><SVG:Rect/></svg>", "rect"},
        {"<svg><linearGradient id='a'></linearGradient></svg>", "lineargradient"},
        {"<svg><a:b:c/></svg>", "b:c"},
        {"<svg><g\tid='x'/></svg>", "g"},
        {"<svg><use\nhref='#a'/></svg>", "use"},
    };
    for (const Case& c : cases) {
        const std::vector<SvgNode> nodes = ParseSvgTree(c.text, 1);
        ASSERT_EQ(nodes.size(), 2u) << c.text;
        EXPECT_EQ(nodes[1].tagName, c.name) << c.text;
    }
}

// Text on both sides of a child joins up in the parent, "a" and "c &amp;" giving "ac &amp;", while
// the child's own text stays with the child. Entities are not decoded at this stage.
TEST(SvgTree, CharacterDataStaysRawPerElement) {
    const std::string text = "<svg><text>a<tspan>b</tspan>c &amp;</text></svg>";
    const std::vector<SvgNode> nodes = ParseSvgTree(text, 1);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].tagName, "text");
    EXPECT_EQ(nodes[1].charData, "ac &amp;");
    EXPECT_EQ(nodes[2].tagName, "tspan");
    EXPECT_EQ(nodes[2].charData, "b");
}

// Broken markup raises no error; the reader returns the nodes it could build, and these cases fix
// which ones those are.
TEST(SvgTree, MalformedInputShrinksTheTree) {
    {
        SCOPED_TRACE("self-closing root ends the parse");
        const std::vector<SvgNode> nodes = ParseSvgTree("<svg viewBox='0 0 1 1'/><rect/>", 1);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_TRUE(nodes[0].childIndexes.empty());
    }
    {
        SCOPED_TRACE("a closing tag with a wrong name pops one level");
        // "</circle>" closes the rect, so the path lands under the g at index 1. "</g>" then
        // closes the g, and the line goes to the root. Matching by name would have left the path
        // inside the rect.
        const std::vector<SvgNode> nodes = ParseSvgTree("<svg><g><rect></circle><path/></g><line/></svg>", 1);
        ASSERT_EQ(nodes.size(), 5u);
        EXPECT_EQ(nodes[3].tagName, "path");
        EXPECT_EQ(nodes[3].parentIndex, 1);
        EXPECT_EQ(nodes[4].tagName, "line");
        EXPECT_EQ(nodes[4].parentIndex, 0);
    }
    {
        SCOPED_TRACE("a comment ends at its first '>'");
        // The '>' between a and b already ends the comment, so the rest, " b -->", turns up as
        // character data of the root.
        const std::vector<SvgNode> nodes = ParseSvgTree("<svg><!-- a > b --><g/></svg>", 1);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0].charData, " b -->");
    }
    {
        SCOPED_TRACE("a '<' without '>' ends the tree");
        // The rect never reaches its '>' and gets no node, but the svg and g read before it are
        // kept.
        const std::vector<SvgNode> nodes = ParseSvgTree("<svg><g><rect width='1'", 1);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[1].tagName, "g");
    }
    {
        SCOPED_TRACE("elements left open stay in the list");
        // Parents are linked when a tag opens, so the rect finds the inner g at index 2 although
        // nothing is ever closed.
        const std::vector<SvgNode> nodes = ParseSvgTree("<svg><g><g><rect/>", 1);
        ASSERT_EQ(nodes.size(), 4u);
        EXPECT_EQ(nodes[3].parentIndex, 2);
    }
    {
        SCOPED_TRACE("empty text and a start beyond the end");
        EXPECT_TRUE(ParseSvgTree("", 1).empty());
        EXPECT_TRUE(ParseSvgTree("<svg/>", 99).empty());
    }
}

TEST(SvgTree, DeepNestingCostsNoStack) {
    // Far deeper than any call stack would allow for a recursive reader.
    const int depth = 200000;
    std::string text = "<svg>";
    for (int i = 0; i < depth; ++i) text += "<g>";
    text += "<rect/>";
    const std::vector<SvgNode> nodes = ParseSvgTree(text, 1);
    // The svg is node 0, the g elements are 1 to depth and the rect is depth + 1. That makes depth
    // + 2 nodes, with the innermost g, at index depth, as the rect's parent.
    ASSERT_EQ(nodes.size(), static_cast<size_t>(depth) + 2);
    EXPECT_EQ(nodes.back().tagName, "rect");
    EXPECT_EQ(nodes.back().parentIndex, depth);
}

// A match needs a blank before the name, so "width" does not hit "stroke-width" and "href" does
// not hit "xlink:href". Blanks around '=' are allowed, but the value must be quoted. Without a
// closing quote it runs to the end of the tag. Case matters, and the value comes back raw, with
// its blanks and entities.
TEST(SvgAttr, PlainSearchInTheStartTag) {
    struct Case {
        const char* tag;
        const char* name;
        bool found;
        const char* value;
    } cases[] = {
        {"<rect stroke-width=\"3\" width=\"10\"/>", "width", true, "10"},
        {"<rect width = '7' />", "width", true, "7"},
        {"<rect width=\t\"7\"/>", "width", true, "7"},
        {"<rect width=7 />", "width", false, ""},
        {"<rect width/>", "width", false, ""},
        {"<rect width=\"5/>", "width", true, "5/>"},
        {"<rect width=\"\"/>", "width", true, ""},
        {"<rect width=\" 5 \"/>", "width", true, " 5 "},
        {"<rect WIDTH=\"5\"/>", "width", false, ""},
        {"<use xlink:href=\"#a\"/>", "href", false, ""},
        {"<use xlink:href=\"#a\"/>", "xlink:href", true, "#a"},
        {"<use href=\"#b\" xlink:href=\"#a\"/>", "href", true, "#b"},
        // The search knows nothing of quoting: a name after a blank inside
        // another value is found first.
        {"<g class=\"x width='1'\" width=\"2\"/>", "width", true, "1"},
        {"<g a=\"1&amp;2\"/>", "a", true, "1&amp;2"},
        {"<g id=\"a\"/>", "", false, ""},
        {"<g width", "width", false, ""},
        {"<g width=", "width", false, ""},
        {"<g width= ", "width", false, ""},
    };
    for (const Case& c : cases) {
        // The old content shows that a failed lookup empties the value instead of leaving it
        // alone.
        std::string value = "stale";
        EXPECT_EQ(GetAttr(c.tag, c.name, value), c.found) << c.tag << " / " << c.name;
        EXPECT_EQ(value, c.value) << c.tag << " / " << c.name;
    }
}

// A sign starts a new number, so "10-5" gives 10 and -5, except right after an e, where it belongs
// to the exponent. A malformed token such as "1e" or ".5.5" still counts as one number, with value
// 0, so later numbers keep their places. Brackets, '#' and '%' only separate.
TEST(SvgNums, TokensAndCommands) {
    struct Case {
        const char* text;
        std::vector<double> numbers;
        // One character per token in reading order: the letter for a command, NUL for a number.
        // "M10,20L30 40z" gives seven. The expected strings need an explicit length because a
        // plain literal would end at its first NUL.
        std::string commands;
    } cases[] = {
        {"1e-3,2E+2", {0.001, 200}, std::string(2, '\0')},
        {"1e", {0}, std::string(1, '\0')},
        {".5.5", {0}, std::string(1, '\0')},
        {"M10,20L30 40z", {10, 20, 30, 40}, std::string("M\0\0L\0\0z", 7)},
        {"10-5", {10, -5}, std::string(2, '\0')},
        {"+3.5-.5", {3.5, -0.5}, std::string(2, '\0')},
        {"1.5e2x", {150}, std::string("\0x", 2)},
        {"(1) #2 %3", {1, 2, 3}, std::string(3, '\0')},
        {"-", {0}, std::string(1, '\0')},
        {"", {}, ""},
        {"  ,, ", {}, ""},
    };
    for (const Case& c : cases) {
        // Both outputs start filled, which proves that ParseNums replaces their content and does
        // not append to it.
        std::vector<double> numbers{99};
        std::string commands = "stale";
        ParseNums(c.text, numbers, commands);
        EXPECT_EQ(numbers, c.numbers) << c.text;
        EXPECT_EQ(commands, c.commands) << c.text;
    }
}

// Overflow keeps its sign as an infinity and underflow becomes 0, so each token still yields a
// number.
TEST(SvgNums, HugeExponentGivesAnInfinityNotACrash) {
    std::vector<double> numbers;
    std::string commands;
    ParseNums("1e999999 -1e999999 1e-999999", numbers, commands);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_TRUE(std::isinf(numbers[0]) && numbers[0] > 0);
    EXPECT_TRUE(std::isinf(numbers[1]) && numbers[1] < 0);
    EXPECT_EQ(numbers[2], 0);
}

// The third argument of AttrF is returned when the attribute is missing, empty or not a length as
// a whole, as with "7 apples". Points convert at 96 units to 72 points: 6 * 96 / 72 = 8.
TEST(SvgAttrF, LengthsInUserUnits) {
    struct Case {
        const char* tag;
        double expected;
    } cases[] = {
        {"<rect x=\" 7 \"/>", 7},
        {"<rect x=\"6pt\"/>", 8},
        {"<rect x=\"50%\"/>", 50},  // of the default 100-unit viewport
        {"<rect x=\"7 apples\"/>", -1},
        {"<rect x=\"-2.5e1\"/>", -25},
        {"<rect x=\"\"/>", -1},
        {"<rect/>", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(AttrF(c.tag, "x", -1), c.expected) << c.tag;
}

// The comparison is exact, so "clipPath" and "Defs" fail. Callers must pass a lower-case name,
// which is what ParseSvgTree stores in tagName.
TEST(SvgDefTags, TheFifteenNames) {
    for (const char* name : {"defs", "symbol", "pattern", "marker", "clippath", "mask", "lineargradient",
                             "radialgradient", "title", "desc", "metadata", "style", "script", "filter", "font"})
        EXPECT_TRUE(IsSvgDefTag(name)) << name;
    for (const char* name : {"g", "svg", "use", "rect", "path", "text", "clipPath", "Defs", "", "fonts"})
        EXPECT_FALSE(IsSvgDefTag(name)) << name;
}

// Short hex digits are doubled, so 8 becomes 88 hex, which is 136 of 255. Values outside the range
// are clamped: 300 gives 1 and -5 gives 0. Alpha may be a fraction or a percentage, but it cannot
// stand in for a missing colour component.
TEST(SvgColor, FormsAndValues) {
    using K = SvgColorKind;
    struct Case {
        const char* text;
        // Blank text counts as None, like the word itself. "transparent" is a Color with alpha 0,
        // and currentColor has its own kind and brings no components with it. A url() reference is
        // Invalid here.
        K kind;
        double r, g, b, a;  // -1: untouched
    } cases[] = {
        {"#F80", K::Color, 1, 136.0 / 255, 0, 1},
        {"#ff8000", K::Color, 1, 128.0 / 255, 0, 1},
        {"  #0000FF\t", K::Color, 0, 0, 1, 1},
        {"#f008", K::Color, 1, 0, 0, 136.0 / 255},
        {"#00ff0080", K::Color, 0, 1, 0, 128.0 / 255},
        {"#12345", K::Invalid, -1, -1, -1, -1},
        {"#", K::Invalid, -1, -1, -1, -1},
        {"#gg0000", K::Invalid, -1, -1, -1, -1},
        {"rgb(255, 128, 0)", K::Color, 1, 128.0 / 255, 0, 1},
        {"rgb(300,0,-5)", K::Color, 1, 0, 0, 1},
        {"rgb(100%,0%,50%)", K::Color, 1, 0, 0.5, 1},
        {"rgb(1,2)", K::Invalid, -1, -1, -1, -1},
        {"rgb(", K::Invalid, -1, -1, -1, -1},
        {"rgb(51,102,153,1)", K::Color, 0.2, 0.4, 0.6, 1},
        {"RGB(51,102,153)", K::Color, 0.2, 0.4, 0.6, 1},
        {"rgba(51,102,153,0.25)", K::Color, 0.2, 0.4, 0.6, 0.25},
        {"rgb(51 102 153 / 40%)", K::Color, 0.2, 0.4, 0.6, 0.4},
        {"rgb(51 102 / 40%)", K::Invalid, -1, -1, -1, -1},
        // CSS Color 3: hsl(120, 100%, 25%) is #008000, hsl(0, 100%, 50%) red.
        {"hsl(120, 100%, 25%)", K::Color, 0, 0.5, 0, 1},
        {"hsla(360, 100%, 50%, 0.5)", K::Color, 1, 0, 0, 0.5},
        {"hsl(240deg 100% 50%)", K::Color, 0, 0, 1, 1},
        {"", K::None, -1, -1, -1, -1},
        {"   ", K::None, -1, -1, -1, -1},
        {"None", K::None, -1, -1, -1, -1},
        {"Grey", K::Color, 128.0 / 255, 128.0 / 255, 128.0 / 255, 1},
        {"GREY", K::Color, 128.0 / 255, 128.0 / 255, 128.0 / 255, 1},
        {"orange", K::Color, 1, 165.0 / 255, 0, 1},
        {"aliceblue", K::Color, 240.0 / 255, 248.0 / 255, 1, 1},
        {"yellowgreen", K::Color, 154.0 / 255, 205.0 / 255, 50.0 / 255, 1},
        {"rebeccapurplish", K::Invalid, -1, -1, -1, -1},
        {"currentColor", K::CurrentColor, -1, -1, -1, -1},
        {"transparent", K::Color, 0, 0, 0, 0},
        {"url(#g)", K::Invalid, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // No valid component is -1, so a -1 left afterwards proves that the parser wrote nothing.
        // That must hold for the kinds other than Color.
        SvgColor color{-1, -1, -1, -1};
        EXPECT_EQ(ParseSvgColor(c.text, color), c.kind) << "'" << c.text << "'";
        EXPECT_NEAR(color.r, c.r, 1e-12) << "'" << c.text << "'";
        EXPECT_NEAR(color.g, c.g, 1e-12) << "'" << c.text << "'";
        EXPECT_NEAR(color.b, c.b, 1e-12) << "'" << c.text << "'";
        EXPECT_NEAR(color.a, c.a, 1e-12) << "'" << c.text << "'";
    }
}

// Absolute units rest on 96 to the inch: 12pt is 12 * 96 / 72 = 16, and 2.54cm is 96. An ex is
// half an em, so 2ex is 12 at the default font size. Unit names are case-sensitive, and a blank is
// accepted before "px" but not before '%'.
TEST(SvgLength, UnitsAndPercentages) {
    struct Case {
        const char* text;
        // The length that 100% stands for; 50% of 200 is 100. With -1 there is nothing to refer to
        // and a percentage fails, while other units ignore it.
        double base;
        bool ok;
        double value;
    } cases[] = {
        {"12pt", -1, true, 16},
        {"1in", -1, true, 96},
        {"25.4mm", -1, true, 96},
        {"2.54cm", -1, true, 96},
        {"1pc", -1, true, 16},
        {"3px", -1, true, 3},
        {"3 px", -1, true, 3},
        {"10", -1, true, 10},
        {" -4.5 ", -1, true, -4.5},
        {"2em", -1, true, 24},  // the default font size is 12
        {"2ex", 100, true, 12},
        {"50%", 200, true, 100},
        {"50%", -1, false, 0},
        {"50 %", 200, false, 0},
        {"%", 200, false, 0},
        {"10PX", -1, false, 0},
        {"px", -1, false, 0},
        {"", -1, false, 0},
        {"abc", -1, false, 0},
    };
    for (const Case& c : cases) {
        // Starting at 123 shows that a failed parse sets the value to 0.
        double value = 123;
        EXPECT_EQ(TryParseLength(c.text, c.base, value), c.ok) << "'" << c.text << "'";
        EXPECT_NEAR(value, c.value, 1e-9) << "'" << c.text << "'";
    }
}

// The six entries map x to m[0]x + m[2]y + m[4] and y to m[1]x + m[3]y + m[5]. rotate(90 10 10)
// must leave its centre in place: x = -10 + 20 = 10 and y = 10 + 0 = 10. A function with too few
// numbers or no closing bracket adds nothing, but those before it still count, so "translate(1)
// scale(2" keeps the move by 1.
TEST(SvgTransform, ListsCompose) {
    struct Case {
        const char* text;
        SvgMatrix expected;
    } cases[] = {
        {"translate(10)", {1, 0, 0, 1, 10, 0}},
        {"translate(10, 20)", {1, 0, 0, 1, 10, 20}},
        {"Translate(5,5)", {1, 0, 0, 1, 5, 5}},
        {"rotate(90 10 10)", {0, 1, -1, 0, 20, 0}},
        {"rotate(90)", {0, 1, -1, 0, 0, 0}},
        {"scale(2)", {2, 0, 0, 2, 0, 0}},
        {"scale(2, 3)", {2, 0, 0, 3, 0, 0}},
        // tan 45 degrees is 1.
        {"scale(2) skewX(45)", {2, 0, 2, 2, 0, 0}},
        {"skewY(45)", {1, 1, 0, 1, 0, 0}},
        {"matrix(1 2 3)", {1, 0, 0, 1, 0, 0}},
        {"matrix(1,2,3,4,5,6)", {1, 2, 3, 4, 5, 6}},
        {"translate(5", {1, 0, 0, 1, 0, 0}},
        {"translate (7 8)", {1, 0, 0, 1, 7, 8}},
        // The rightmost function acts first: (1, 0) scales to (2, 0), then
        // moves to (12, 0).
        {"translate(10) scale(2)", {2, 0, 0, 2, 10, 0}},
        {"scale(2) translate(10)", {2, 0, 0, 2, 20, 0}},
        {"scale(2),translate(10) nonsense", {2, 0, 0, 2, 20, 0}},
        {"translate(1) scale(2", {1, 0, 0, 1, 1, 0}},
        {"translate()", {1, 0, 0, 1, 0, 0}},
        {"", {1, 0, 0, 1, 0, 0}},
        {"123 ()", {1, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const SvgMatrix m = SvgConverter::ParseTransform(c.text);
        // The tolerance is needed because the cosine of 90 degrees, computed from a rounded pi, is
        // not exactly 0.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-12) << "'" << c.text << "' [" << i << "]";
    }
}

TEST(SvgTransform, HugeAndNonFiniteNumbersNeverCrash) {
    // Overflowing numbers give infinities, and infinity times zero NaN; the
    // writers clamp them, the readers only have to come back.
    for (const char* text : {"scale(1e999)", "rotate(1e308)", "matrix(1e999 0 0 -1e999 1e999 0) scale(0)",
                             "translate(-1e999 1e999) rotate(45 1e999 1e999)"}) {
        // The entries are left unchecked, since the test only asks that the call returns.
        const SvgMatrix m = SvgConverter::ParseTransform(text);
        (void)m;
    }
    // Composing the two multiplies infinity by 0, which gives NaN, and this matrix is then used to
    // try the writing side.
    const SvgMatrix m = SvgConverter::ParseTransform("scale(1e999) scale(0)");
    EXPECT_TRUE(std::isnan(m[0]) || std::isinf(m[0]) || m[0] == 0);
    SvgConverter conv;
    // One NaN term makes the whole coordinate NaN, and it must not reach the output as text that
    // is no number.
    conv.AppendPoint(m, 1, 1);
    EXPECT_EQ(conv.outContent, "0.000 0.000 ");  // NaN is written as 0
}

// The moves add up to 100000 * 1 and 100000 * 2; whole numbers of this size are exact in a double.
// No time limit is asserted, so a reader that went over the remaining text again for each function
// would show only as a very slow run.
TEST(SvgTransform, LongListsAreLinear) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "translate(1 2) ";
    const SvgMatrix m = SvgConverter::ParseTransform(text);
    EXPECT_DOUBLE_EQ(m[4], 100000);
    EXPECT_DOUBLE_EQ(m[5], 200000);
}

}  // namespace
}  // namespace zorva
