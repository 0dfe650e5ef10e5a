/*
 * Runs small form templates through the layout step and checks the boxes that come out, with and
 * without bound data. A template string is parsed to XML, turned into a node tree, laid out on a
 * 612 by 792 point page and flattened to text lines, so one comparison covers names, order,
 * positions, sizes, occurrences and texts. The template's XML is a temporary that dies before
 * layout starts, so the node tree has to stand without it. Further tests call the measuring
 * helpers directly, and the last two push nesting depth in the layout and in plain box trees.
 */
#include "xfa/xfa_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/xml_tree.h"
#include "xfa/xfa_bind.h"
#include "xfa/xfa_node.h"

namespace zorva {
namespace {

// One line per box in layout order: name, x, y, w, h, then the occurrence
// and the text when set.
std::vector<std::string> Flatten(const TXfaLayoutBox& root) {
    std::vector<std::string> lines;
    // An explicit stack replaces recursion, so a deep tree costs heap and not call frames. The
    // pointers stay valid because the tree is const here.
    std::vector<const TXfaLayoutBox*> pending{&root};
    while (!pending.empty()) {
        const TXfaLayoutBox* box = pending.back();
        pending.pop_back();
        // A long node name is cut to fit; snprintf does not write past the buffer.
        char line[256];
        // Six significant digits hide floating-point noise, so 22.23 compares as plain text. A box
        // without a node prints a dash.
        std::snprintf(line, sizeof line, "%s %.6g %.6g %.6g %.6g", box->node ? box->node->name.c_str() : "-",
                      box->x, box->y, box->w, box->h);
        std::string text = line;
        if (box->occurrence >= 0) text += " #" + std::to_string(box->occurrence);
        if (!box->text.empty()) text += " '" + box->text + "'";
        lines.push_back(text);
        // Children go on the stack last to first, so the first child is popped next. For children
        // a and b this lists a, then all below a, then b.
        for (auto it = box->children.rbegin(); it != box->children.rend(); ++it) pending.push_back(&*it);
    }
    return lines;
}

// Helvetica widths (1/1000 em) from its font metrics: T 611, o 556, t 278,
// a 556, l 222, so "Total" is 2223; c 500.
TEST(XfaLayout, FormsLayOutIntoBoxes) {
    // Sizes in the table: without expansion a missing w or h becomes 72 or 18. With expansion the
    // height follows the font, 10pt giving 18 and 20pt giving 28, and minH lifts a declared 10pt
    // to 15. A text draw without w gets its text width, 2223 / 1000 x 10 = 22.23. The field with a
    // left caption adds reserve, value and padding: 40 + 5 x 500 / 1000 x 20 + 4 = 94. A caption
    // on top takes no width, which leaves 54.
    struct Case {
        const char* what;
        const char* subform;  // the root subform
        int32_t expand;
        // Expected lines in the format of Flatten, parents before children. A hidden or inactive
        // field has no line at all, while an invisible one keeps its box.
        std::vector<std::string> boxes;
    } cases[] = {
        {"defaults",
         "<subform name='s'><field name='f' x='10pt' y='20pt'/><draw name='d'/></subform>",
         0,
         {"s 0 0 0 0", "f 10 20 72 18", "d 0 0 72 18"}},
        {"expand heights from the font and minH",
         "<subform name='s'>"
         "<field name='big' w='100pt'><font size='20pt'/></field>"
         "<field name='ten' w='100pt'/>"
         "<field name='clamped' w='100pt' h='10pt' minH='15pt'/>"
         "<field name='bare'/>"
         "</subform>",
         1,
         {"s 0 0 0 0", "big 0 0 100 28", "ten 0 0 100 18", "clamped 0 0 100 15", "bare 0 0 0 18"}},
        {"expand widths of text draws",
         "<subform name='s'>"
         "<draw name='total'><value><text>Total</text></value></draw>"
         "<draw name='wide' w='100pt'><value><text>Total</text></value></draw>"
         "<draw name='em'><font size='2em'/><value><text>Total</text></value></draw>"
         "<draw name='plain'><value><text>Total</text></value></draw>"
         "</subform>",
         1,
         {"s 0 0 0 0", "total 0 0 22.23 18 'Total'", "wide 0 0 100 18 'Total'", "em 0 0 0 18 'Total'",
          "plain 0 0 22.23 18 'Total'"}},
        {"expand widths of captioned fields",
         "<subform name='s'>"
         "<field name='left'><font size='20pt'/><caption reserve='40pt'><value><text>ccc</text></value>"
         "</caption><value><text>ccccc</text></value></field>"
         "<field name='top'><font size='20pt'/><caption reserve='40pt' placement='top'><value>"
         "<text>ccc</text></value></caption><value><text>ccccc</text></value></field>"
         "</subform>",
         1,
         {"s 0 0 0 0", "left 0 0 94 28 'ccccc'", "top 0 0 54 28 'ccccc'"}},
        {"hidden takes no space in tb, invisible does",
         "<subform name='s' layout='tb' x='5pt' y='7pt'>"
         "<field name='a'/><field name='h' presence='hidden'/><field name='i' presence='invisible' h='10pt'/>"
         "<field name='z' presence='inactive'/><draw name='d' x='300pt'/></subform>",
         0,
         {"s 5 7 0 0", "a 5 7 72 18", "i 5 25 72 10", "d 5 35 72 18"}},
        {"margins move children by left and top insets only",
         "<subform name='s' layout='tb'><margin leftInset='0.5in' topInset='10pt' rightInset='100pt'/>"
         "<field name='f'/></subform>",
         0,
         {"s 0 0 0 0", "f 36 10 72 18"}},
        {"lr-tb wraps on declared widths",
         "<subform name='s' layout='lr-tb' w='200pt' h='100pt'>"
         "<field name='a' w='80pt' h='30pt'/><field name='b' w='80pt' h='50pt'/><field name='c' w='80pt'/>"
         "</subform>",
         0,
         {"s 0 0 200 100", "a 0 0 80 30", "b 80 0 80 50", "c 0 50 80 18"}},
        {"rl-tb starts at the right edge",
         "<subform name='s' layout='rl-tb' w='200pt' x='10pt'>"
         "<field name='a' w='80pt'/><field name='b' w='80pt'/><field name='c' w='80pt'/></subform>",
         0,
         {"s 10 0 200 0", "a 130 0 80 18", "b 50 0 80 18", "c 130 18 80 18"}},
        {"a container without w wraps every child",
         "<subform name='s' layout='lr-tb'><field name='a'/><field name='b'/></subform>",
         0,
         {"s 0 0 0 0", "a 0 0 72 18", "b 0 18 72 18"}},
        {"positioned children add their own x and y",
         "<subform name='s' x='10pt' y='5pt'><subform name='in' x='3pt' y='4pt' anchorType='bottomRight'>"
         "<field name='f' x='1pt' y='1pt'/></subform></subform>",
         0,
         {"s 10 5 0 0", "in 13 9 0 0", "f 14 10 72 18"}},
        {"table columns and rows without h",
         "<subform name='s' layout='table' columnWidths='50pt 2in x 30'>"
         "<subform name='r1' layout='row'><field name='a'/><field name='b'/><field name='c'/>"
         "<field name='d' w='10pt'/></subform>"
         "<subform name='r2' layout='row'><field name='e'/></subform>"
         "<subform name='r3' layout='row' h='20pt' w='99pt'/>"
         "<subform name='r4' layout='row'/>"
         "</subform>",
         0,
         {"s 0 0 0 0", "r1 0 0 224 0", "a 0 0 50 18", "b 50 0 144 18", "c 194 0 30 18", "d 224 0 10 18",
          "r2 0 0 224 0", "e 0 0 50 18", "r3 0 0 99 20", "r4 0 20 224 0"}},
    };
    // Wrapping in the table: in lr-tb, a and b fill 160 of 200, so c would end at 240 and drops
    // below the taller of the two, to y 50. In rl-tb the right edge is 10 + 200, so a starts at
    // 130 and b at 50, and c wraps. Table columns are 50 + 144 + 30 = 224 because the bad entry x
    // is skipped; a fourth cell keeps its own w. Rows without h do not advance y, so only r3 moves
    // r4 down, by 20.
    const XfaRunSettings off;
    for (const Case& c : cases) {
        const auto tpl =
            XfaParseTemplate(XmlParse(std::string("<template>") + c.subform + "</template>").get());
        // A fresh copy for each case, so one row's expand mode cannot leak into the next.
        XfaRunSettings run = off;
        run.expandMode = c.expand;
        // No datasets are passed, so the texts come from the template alone.
        EXPECT_EQ(Flatten(XfaLayoutPositioned(tpl.get(), nullptr, 612, 792, run)), c.boxes) << c.what;
    }
}

// One item subform is made per item record because max is -1. The copies step by the declared h of
// 20, not by the field's 18, giving y 0, 20 and 40.
TEST(XfaLayout, RepeatedSubformsStackOnePerRecord) {
    // The name v occurs inside the items and again beside order, so a field bound in the wrong
    // scope would show the wrong text.
    const auto datasets = XmlParse(
        "<xfa:datasets xmlns:xfa='x'><xfa:data><form1><order>"
        "<item><v>1</v></item><item><v>2</v></item><item><v>3</v></item>"
        "</order><v>outer</v></form1></xfa:data></xfa:datasets>");
    const auto tpl = XfaParseTemplate(
        XmlParse(
            "<template><subform name='form1' layout='tb'>"
            "<subform name='order' layout='tb'>"
            "<subform name='item' layout='tb' h='20pt'><occur min='1' max='-1'/><field name='v'/></subform>"
            "</subform>"
            // Binds nothing: its field binds against the outer context.
            "<subform name='nothing' layout='tb'><field name='v'/></subform>"
            "</subform></template>")
            .get());
    const XfaRunSettings run;
    // Only the repeated subform carries an occurrence number, counted from 0. Since order has no h
    // it adds nothing to the flow, and the subform after it also starts at y 0.
    EXPECT_EQ(
        Flatten(XfaLayoutPositioned(tpl.get(), datasets.get(), 612, 792, run)),
        (std::vector<std::string>{"form1 0 0 0 0", "order 0 0 0 0", "item 0 0 0 20 #0", "v 0 0 72 18 '1'",
                                  "item 0 20 0 20 #1", "v 0 20 72 18 '2'", "item 0 40 0 20 #2",
                                  "v 0 40 72 18 '3'", "nothing 0 0 0 0", "v 0 0 72 18 'outer'"}));
}

TEST(XfaLayout, HelpersReadFontsWidthsAndInsets) {
    EXPECT_DOUBLE_EQ(XfaTextWidthPt("Helvetica", 10, "Total"), 22.23);
    // Courier is 600 wide for each character: 3 x 600 / 1000 x 10 = 18.
    EXPECT_DOUBLE_EQ(XfaTextWidthPt("Courier", 10, "abc"), 18);
    // An unknown typeface is measured as Helvetica, hence the same 22.23.
    EXPECT_DOUBLE_EQ(XfaTextWidthPt("No Such Face", 10, "Total"), 22.23);
    EXPECT_DOUBLE_EQ(XfaTextWidthPt("Helvetica", 0, "Total"), 0);
    EXPECT_DOUBLE_EQ(XfaTextWidthPt("Helvetica", 10, ""), 0);

    // Spaces, tabs and line ends all separate entries. The entry x is dropped and does not become
    // a zero column, so later columns move up one place.
    const std::vector<double> columns = XfaParseColumnWidths(" \n50pt 2in\tx 30\r");
    EXPECT_EQ(columns, (std::vector<double>{50, 144, 30}));
    EXPECT_TRUE(XfaParseColumnWidths(" \t").empty());

    // The root may be a bare field; no template element is needed around it.
    const auto tpl = XfaParseTemplate(
        XmlParse("<field><font typeface='Courier' size='12'/><caption reserve='1in'><value><text>ab</text>"
                 "</value></caption><margin leftInset='bogus' topInset='1cm'/></field>")
            .get());
    std::string typeface;
    double size = 0;
    XfaFontOf(tpl.get(), typeface, size);
    EXPECT_EQ(typeface, "Courier");
    EXPECT_EQ(size, 12);
    // Both outputs still hold Courier and 12, so this shows that a null node overwrites them with
    // the defaults.
    XfaFontOf(nullptr, typeface, size);
    EXPECT_EQ(typeface, "Helvetica");
    EXPECT_EQ(size, 10);
    EXPECT_DOUBLE_EQ(CaptionReserveOf(tpl.get()), 72);
    XfaRunSettings run;
    // Without expansion the declared reserve is returned as it is.
    EXPECT_DOUBLE_EQ(XfaEffectiveReserve(tpl.get(), run), 72);
    // Courier 12: "ab" is 2 x 600 / 1000 x 12 = 14.4, plus 4; the reserve is larger.
    run.expandMode = 1;
    EXPECT_DOUBLE_EQ(XfaEffectiveReserve(tpl.get(), run), 72);
    // An inset that does not parse counts as 0, as does a missing margin below.
    EXPECT_DOUBLE_EQ(MarginInset(tpl->margin, "leftInset"), 0);
    EXPECT_DOUBLE_EQ(MarginInsetTbl(tpl->margin, "topInset"), 72 / 2.54);
    EXPECT_DOUBLE_EQ(MarginInset(nullptr, "topInset"), 0);

    // The run still has expandMode 1 here, so the 5pt reserve gives way to the wider caption text.
    const auto narrow =
        XfaParseTemplate(XmlParse("<field><caption reserve='5pt'><value><text>ab</text></value></caption>"
                                  "</field>")
                             .get());
    // Helvetica 10: a 556 + b 556 = 11.12, plus 4.
    EXPECT_DOUBLE_EQ(XfaEffectiveReserve(narrow.get(), run), 15.12);

    const auto positioned = XfaParseTemplate(XmlParse("<subform layout='position'/>").get());
    // The flow routine refuses a container with positioned layout by throwing, instead of placing
    // its children.
    EXPECT_THROW(XfaLayoutFlowChildren(positioned.get(), 0, 0, 100, nullptr, nullptr, 0, run),
                 std::logic_error);
    EXPECT_TRUE(XfaIsPlaceableCls(TXfaClass::Area));
    EXPECT_FALSE(XfaIsPlaceableCls(TXfaClass::PageArea));
}

TEST(XfaLayout, DeepTemplatesFailCleanly) {
    // Builds the given number of nested subforms around one field.
    const auto nested = [](size_t depth) {
        std::string xml = "<template>";
        for (size_t i = 0; i < depth; ++i) xml += "<subform layout='tb'>";
        xml += "<field/>";
        for (size_t i = 0; i < depth; ++i) xml += "</subform>";
        return XfaParseTemplate(XmlParse(xml + "</template>").get());
    };
    const XfaRunSettings run;
    // The parser must accept this depth, so that the exception below is known to come from the
    // layout.
    const auto deep = nested(9990);
    ASSERT_NE(deep, nullptr);
    EXPECT_THROW(XfaLayoutPositioned(deep.get(), nullptr, 612, 792, run), EXfaLayoutLimit);
    // Just inside the limit: the field is the innermost box.
    const auto fits = nested(static_cast<size_t>(kXfaMaxLayoutDepth) - 1);
    const TXfaLayoutBox box = XfaLayoutPositioned(fits.get(), nullptr, 612, 792, run);
    // Each box on this path has one child, so following the first child ends at the innermost box.
    const TXfaLayoutBox* inner = &box;
    while (!inner->children.empty()) inner = &inner->children.front();
    EXPECT_EQ(inner->kind, kXfaBoxField);
}

// With 200000 levels, a copy or destructor that called itself once per level could exhaust the
// call stack.
TEST(XfaLayout, DeepBoxTreesCopyAndFreeWithoutRecursion) {
    TXfaLayoutBox root;
    TXfaLayoutBox* tip = &root;
    for (int i = 0; i < 200000; ++i) {
        tip->children.emplace_back();
        // The pointer stays valid because each children vector gets a single element and is not
        // grown again.
        tip = &tip->children.back();
        // y records the level: the root's child has 0 and the deepest box 199999.
        tip->y = i;
    }
    tip->text = "bottom";
    TXfaLayoutBox copy = root;
    const TXfaLayoutBox* walk = &copy;
    while (!walk->children.empty()) walk = &walk->children.front();
    EXPECT_EQ(walk->text, "bottom");
    EXPECT_EQ(walk->y, 199999);
    // Taking a descendant's place must not free it first.
    copy = std::move(copy.children.front().children.front());
    // The root's grandchild was the second box added, so its y is 1.
    EXPECT_EQ(copy.y, 1);
    // Replaces a tree that is still deep, so the old boxes are freed and the new ones copied in
    // one assignment.
    copy = root;
    EXPECT_EQ(copy.children.size(), 1u);
}

}  // namespace
}  // namespace zorva
