/*
 * Checks how names, length strings and XML elements become the typed nodes of a template tree.
 * Name lookups and length parsing are tested alone first, since the tree builder's results depend
 * on the same rules. The builder tests then parse XML, call XfaParseTemplate and read the nodes,
 * with Probe turning a chosen group of fields into text so that one table can cover them. The
 * returned tree owns its children, while parent links are plain pointers back up. The locale test
 * changes process-wide state and puts it back before its checks.
 */
#include "xfa/xfa_node.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "foundation/xml_tree.h"

namespace zorva {
namespace {

// A name that matches nothing gives a fixed fallback, not an error: Exclude for classes, Position
// for layouts, Visible for presence and Once for bind matches.
TEST(XfaNames, LookupsFoldAsciiCaseAndFallBack) {
    EXPECT_EQ(XfaClassOfLocalName("FIELD"), TXfaClass::Field);
    EXPECT_EQ(XfaClassOfLocalName("Field"), TXfaClass::Field);
    // The whole name has to match; a known name with an extra letter is unknown.
    EXPECT_EQ(XfaClassOfLocalName("fields"), TXfaClass::Exclude);
    EXPECT_EQ(XfaClassOfLocalName("toolTip"), TXfaClass::ToolTip);
    // The stand-in name of unknown elements is not itself an element name.
    EXPECT_EQ(XfaClassOfLocalName("<exclude>"), TXfaClass::Exclude);
    EXPECT_EQ(XfaClassOfLocalName(""), TXfaClass::Exclude);
    // The reverse lookup returns one fixed mixed-case spelling, whatever case the document used.
    EXPECT_EQ(XfaClassName(TXfaClass::DateTimeEdit), "dateTimeEdit");
    EXPECT_EQ(XfaClassName(TXfaClass::Exclude), "<exclude>");

    EXPECT_EQ(XfaLayoutKindFromName("TB"), TXfaLayoutKind::Tb);
    EXPECT_EQ(XfaLayoutKindFromName("rl-row"), TXfaLayoutKind::RlRow);
    EXPECT_EQ(XfaLayoutKindFromName("flow"), TXfaLayoutKind::Position);
    EXPECT_EQ(XfaPresenceFromName("HIDDEN"), TXfaPresence::Hidden);
    EXPECT_EQ(XfaPresenceFromName(""), TXfaPresence::Visible);
    EXPECT_EQ(XfaAnchorFromName("bottomright"), TXfaAnchor::BottomRight);
    EXPECT_EQ(XfaHAlignFromName("JustifyAll"), TXfaHAlign::JustifyAll);
    EXPECT_EQ(XfaVAlignFromName("middle"), TXfaVAlign::Middle);
    EXPECT_EQ(XfaBindMatchFromName("DATAREF"), TXfaBindMatch::DataRef);
    EXPECT_EQ(XfaBindMatchFromName("sometimes"), TXfaBindMatch::Once);
    // Folding is ASCII only: a dotless capital I does not make "ınactive".
    EXPECT_EQ(XfaPresenceFromName("\xC4\xB1nactive"), TXfaPresence::Visible);
    EXPECT_EQ(XfaLayoutKindName(TXfaLayoutKind::LrTb), "lr-tb");
    EXPECT_EQ(XfaAnchorName(TXfaAnchor::Center), "center");

    EXPECT_TRUE(EndsWithCI("10PT", "pt"));
    EXPECT_TRUE(EndsWithCI("", ""));
    // A suffix longer than the text is simply no match.
    EXPECT_FALSE(EndsWithCI("t", "pt"));
}

TEST(XfaMeasure, ParsesNumberAndUnitAndConvertsToPoints) {
    // The unit is split off the end and the rest must be one whole number. Blanks are allowed
    // around it and before the unit, so "50 %" parses, but "1 2in" does not. An unknown unit as in
    // 12px fails and is not taken as points, while a bare number is points.
    struct Case {
        const char* text;
        bool valid;
        double value;
        // Rows that fail expect points here, the unit a failed parse leaves behind.
        TXfaUnit unit;
        // Base for the relative units: 50% of 300 is 150 and 2em at 10 is 20. Absolute units
        // ignore it, and so does an invalid measure, which gives 0 even with a base of 100.
        double reference;
        double points;  // 72 points to the inch, 25.4 mm to the inch
    } cases[] = {
        {"2in", true, 2, TXfaUnit::In, 0, 144},
        {"1 IN", true, 1, TXfaUnit::In, 0, 72},
        {" \t25.4mm\n", true, 25.4, TXfaUnit::Mm, 0, 72},
        {"2.54cm", true, 2.54, TXfaUnit::Cm, 0, 72},
        {"50%", true, 50, TXfaUnit::Percent, 300, 150},
        {"50 %", true, 50, TXfaUnit::Percent, 300, 150},
        {"2em", true, 2, TXfaUnit::Em, 10, 20},
        {"12", true, 12, TXfaUnit::Pt, 0, 12},
        {"-3.5pt", true, -3.5, TXfaUnit::Pt, 0, -3.5},
        {".5in", true, 0.5, TXfaUnit::In, 0, 36},
        {"1e1pt", true, 10, TXfaUnit::Pt, 0, 10},
        {"7", true, 7, TXfaUnit::Pt, 0, 7},  // one character: no unit test
        {"abc", false, 0, TXfaUnit::Pt, 100, 0},
        {"12px", false, 0, TXfaUnit::Pt, 0, 0},
        {"pt", false, 0, TXfaUnit::Pt, 0, 0},
        {"%", false, 0, TXfaUnit::Pt, 0, 0},
        {"", false, 0, TXfaUnit::Pt, 0, 0},
        {"   ", false, 0, TXfaUnit::Pt, 0, 0},
        {"1,5mm", false, 0, TXfaUnit::Pt, 0, 0},
        {"1 2in", false, 0, TXfaUnit::Pt, 0, 0},
        // Not decimal lengths: no special values, no hexadecimal, no infinity.
        {"infin", false, 0, TXfaUnit::Pt, 0, 0},
        {"nan", false, 0, TXfaUnit::Pt, 0, 0},
        {"0x10pt", false, 0, TXfaUnit::Pt, 0, 0},
        {"1e999in", false, 0, TXfaUnit::Pt, 0, 0},
    };
    for (const Case& c : cases) {
        TXfaMeasure m;
        m.value = 99;  // a failed parse resets the output
        EXPECT_EQ(ParseMeasure(c.text, m), c.valid) << c.text;
        EXPECT_EQ(m.valid, c.valid) << c.text;
        EXPECT_DOUBLE_EQ(m.value, c.value) << c.text;
        EXPECT_EQ(m.unit, c.unit) << c.text;
        // Unit conversion divides and multiplies, so the points are compared with a small
        // tolerance.
        EXPECT_NEAR(m.ToPt(c.reference), c.points, 1e-9) << c.text;
    }
}

TEST(XfaMeasure, IgnoresTheHostsDecimalComma) {
    // A host that switched to a comma locale must not change what "1.5in" means.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = old ? old : "C";
    // The second locale is tried only if the first is missing. When both calls fail the locale is
    // unchanged, so skipping needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "no comma locale installed";
    }
    TXfaMeasure m;
    const bool ok = ParseMeasure("1.5in", m);
    // Restored before the checks, so later tests in this process run under the locale they started
    // with.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(ok);
    // 1.5 x 72 = 108; a parser that followed the locale would not take the point as a decimal
    // sign.
    EXPECT_DOUBLE_EQ(m.ToPt(0), 108);
}

// The fields a case looks at, written as text so one table holds them all.
std::string Probe(const XfaNode& n, const std::string& what) {
    // std::to_string prints six decimals, so 1in appears as 72.000000. The reference is 0, so a
    // relative unit would print as zero.
    auto measure = [](const TXfaMeasure& m) {
        return m.valid ? std::to_string(m.ToPt(0)) : std::string("invalid");
    };
    // Tells three states apart: the id of a linked node, a question mark for a linked node without
    // an id, and none for a null link.
    auto label = [](const XfaNode* p) { return p ? p->AttrOr("id", "?") : std::string("none"); };
    // Puts the fixed class name beside the name as written in the document, so <xfa:FIELD/> gives
    // "field FIELD", without the prefix.
    if (what == "cls") return std::string(XfaClassName(n.cls)) + " " + n.localName;
    if (what == "layout") return std::string(XfaLayoutKindName(n.layout));
    if (what == "presence") return std::string(XfaPresenceName(n.presence));
    if (what == "anchor") return std::string(XfaAnchorName(n.anchorType));
    if (what == "xywh") return measure(n.x) + " " + measure(n.y) + " " + measure(n.w) + " " + measure(n.h);
    if (what == "occur")
        return std::to_string(n.occurMin) + " " + std::to_string(n.occurMax) + " " +
               std::to_string(n.occurInitial);
    if (what == "bind") return std::string(XfaBindMatchName(n.bindMatch)) + " " + n.bindRef;
    if (what == "align")
        return std::string(XfaHAlignName(n.hAlign)) + " " + std::string(XfaVAlignName(n.vAlign));
    // Eight labels in a fixed order with no separator: font, border, margin, caption, value, para,
    // ui, items. One-letter ids therefore read as fbmcvpui whatever the order in the document.
    if (what == "shortcuts")
        return label(n.font) + label(n.border) + label(n.margin) + label(n.caption) + label(n.value) +
               label(n.para) + label(n.ui) + label(n.items);
    // A node without a script has empty text and the flag off, which prints as " fc".
    if (what == "calc") return n.calculateScript + (n.calculateIsJS ? " js" : " fc");
    if (what == "valid") return n.validateScript + (n.validateIsJS ? " js" : " fc");
    // The brackets make leading, trailing and missing text visible in a failure message.
    if (what == "text") return "[" + n.text + "]";
    if (what == "picture") return "[" + n.picture + "]";
    // The attribute count shows that attributes with no typed field are kept too.
    if (what == "name") return n.name + " " + std::to_string(n.attrs.size());
    return "?";
}

TEST(XfaTemplate, BuildsTypedFieldsFromElements) {
    // Occurrence rows: 0x10 is 16, $1F is 31 and -0X2 is -2, while "two" and " 3" fall back to 1.
    // 4294967298 is 2^32 + 2, so its low 32 bits give 2. A draw ignores occur altogether. With two
    // occur elements the last one counts as a whole: its missing min goes back to 1 and does not
    // keep the earlier 2.
    struct Case {
        const char* xml;  // the first child of <template> is probed
        // A key understood by Probe; an unknown key yields a question mark.
        const char* what;
        // Repeated children differ by kind: the last font wins, but the first format and the first
        // script do. A first format without a picture leaves the picture empty even if a second
        // one has it. Only the content type application/x-javascript, in any case, sets the JS
        // flag. Text joins the direct character data alone, so dropping <b>bold</b> leaves two
        // spaces between Hello and world.
        const char* expected;
    } cases[] = {
        {"<xfa:FIELD/>", "cls", "field FIELD"},
        {"<fields/>", "cls", "<exclude> fields"},
        {"<keep/>", "cls", "<exclude> keep"},
        {"<subform NAME='s' x='1'/>", "name", "s 2"},
        {"<subform layout='TB'/>", "layout", "tb"},
        {"<subform layout='flow'/>", "layout", "position"},
        {"<subform/>", "layout", "position"},
        {"<draw presence='HIDDEN' anchorType='center'/>", "presence", "hidden"},
        {"<draw presence='HIDDEN' anchorType='center'/>", "anchor", "center"},
        // contentArea gets its box but not presence, layout or anchor.
        {"<contentArea presence='hidden' layout='tb' x='1in' y='2pt' w='2in' h='10mm'/>", "presence",
         "visible"},
        {"<contentArea presence='hidden' layout='tb'/>", "layout", "position"},
        {"<contentArea x='1in' y='2pt' w='2in' h='25.4mm'/>", "xywh",
         "72.000000 2.000000 144.000000 72.000000"},
        {"<field x='abc' w='2in'/>", "xywh", "invalid invalid 144.000000 invalid"},
        // Classes outside the container set keep no box.
        {"<pageArea x='1in' w='2in' layout='tb'/>", "xywh", "invalid invalid invalid invalid"},
        {"<pageArea layout='tb'/>", "layout", "position"},
        {"<field><occur min='0' max='-1'/></field>", "occur", "0 -1 1"},
        {"<field><occur min='0x10'/></field>", "occur", "16 1 1"},
        {"<subform><occur min='$1F' initial='-0X2'/></subform>", "occur", "31 1 -2"},
        {"<field><occur min='two' max=' 3'/></field>", "occur", "1 1 1"},
        {"<field><occur min='4294967298'/></field>", "occur", "2 1 1"},  // low 32 bits
        {"<draw><occur min='0' max='5'/></draw>", "occur", "1 1 1"},
        {"<field><occur min='2'/><occur max='7'/></field>", "occur", "1 7 1"},
        {"<exclGroup><bind match='dataRef' ref='$.a'/></exclGroup>", "bind", "dataRef $.a"},
        {"<field><bind/></field>", "bind", "once "},
        {"<field><bind match='NONE'/></field>", "bind", "none "},
        {"<area><bind match='none' ref='x'/></area>", "bind", "once "},
        {"<field><font id='1'/><font id='2'/></field>", "shortcuts", "2nonenonenonenonenonenonenone"},
        {"<draw><border id='b'/><margin id='m'/><caption id='c'/><value id='v'/><para id='p'/>"
         "<ui id='u'/><items id='i'/><font id='f'/></draw>",
         "shortcuts", "fbmcvpui"},
        // The shortcut rules hold whatever the node's own class.
        {"<caption><font id='f'/><para hAlign='Right' vAlign='BOTTOM'/></caption>", "shortcuts",
         "fnonenonenonenone?nonenone"},
        {"<caption><para hAlign='Right' vAlign='BOTTOM'/></caption>", "align", "right bottom"},
        {"<field><para/></field>", "align", "left top"},
        {"<field><calculate><script contentType='Application/X-JavaScript'>a+1</script></calculate></field>",
         "calc", "a+1 js"},
        {"<field><calculate><script>Sum(a)</script></calculate></field>", "calc", "Sum(a) fc"},
        {"<field><calculate><script contentType='application/javascript'>x</script></calculate></field>",
         "calc", "x fc"},
        {"<field><calculate/></field>", "calc", " fc"},
        {"<field><calculate><event/><script>1</script><script contentType='application/x-javascript'>2"
         "</script></calculate></field>",
         "calc", "1 fc"},
        {"<field><validate><script contentType='application/x-javascript'>ok</script></validate></field>",
         "valid", "ok js"},
        // A script directly under the node is no calculation.
        {"<field><script>1</script></field>", "calc", " fc"},
        {"<text>Hello <b>bold</b> world</text>", "text", "[Hello  world]"},
        {"<subform>loose<field/></subform>", "text", "[]"},
        {"<value> 12 </value>", "text", "[ 12 ]"},
        {"<integer>1<x/>2</integer>", "text", "[12]"},
        {"<field><format><picture>num{z9}</picture></format></field>", "picture", "[num{z9}]"},
        {"<field><format><picture>a</picture></format><format><picture>b</picture></format></field>",
         "picture", "[a]"},
        {"<field><format/><format><picture>b</picture></format></field>", "picture", "[]"},
        {"<field><FORMAT><Picture>date{YYYY}</Picture></FORMAT></field>", "picture", "[date{YYYY}]"},
    };
    for (const Case& c : cases) {
        // The wrapper declares the xfa prefix for the row that uses it.
        const std::string xml = std::string("<template xmlns:xfa='urn:x'>") + c.xml + "</template>";
        std::unique_ptr<XmlNode> root = XmlParse(xml);
        // A fatal check, since the next steps read through this pointer.
        ASSERT_TRUE(root) << c.xml;
        std::unique_ptr<XfaNode> tree = XfaParseTemplate(root.get());
        // Exactly one child is required, so index 0 below is the element from the row.
        ASSERT_TRUE(tree && tree->children.size() == 1) << c.xml;
        const XfaNode& n = *tree->children[0];
        EXPECT_EQ(n.parent, tree.get()) << c.xml;
        EXPECT_EQ(Probe(n, c.what), c.expected) << c.xml << " " << c.what;
    }
}

TEST(XfaTemplate, KeepsStructureAndAttributesInDocumentOrder) {
    // The empty h still counts as an attribute, hence three in the list, but it gives no valid
    // measure.
    std::unique_ptr<XmlNode> root = XmlParse(
        "<template><subform name='a'><field name='f' w='1in' h=''/><draw/><field/></subform>"
        "</template>");
    ASSERT_TRUE(root);
    // Null in gives null out, so a failed XML parse can be passed straight on.
    EXPECT_EQ(XfaParseTemplate(nullptr), nullptr);
    std::unique_ptr<XfaNode> tree = XfaParseTemplate(root.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->cls, TXfaClass::Template);
    EXPECT_EQ(tree->parent, nullptr);
    ASSERT_EQ(tree->children.size(), 1u);
    const XfaNode& sub = *tree->children[0];
    ASSERT_EQ(sub.children.size(), 3u);
    EXPECT_EQ(sub.children[1]->cls, TXfaClass::Draw);
    // The first match in document order is returned although a second field follows, and null when
    // there is none.
    EXPECT_EQ(sub.FindChildCls(TXfaClass::Field), sub.children[0].get());
    EXPECT_EQ(sub.FindChildCls(TXfaClass::Font), nullptr);
    const XfaNode& f = *sub.children[0];
    EXPECT_EQ(f.parent, &sub);
    ASSERT_EQ(f.attrs.size(), 3u);
    EXPECT_EQ(f.attrs[1].name, "w");
    // Starts with old text to show that a failed lookup clears the output.
    std::string v = "stale";
    // Attribute names match without regard to case, but the list keeps them as written and in
    // document order.
    EXPECT_TRUE(f.AttrValue("W", v));
    EXPECT_EQ(v, "1in");
    EXPECT_FALSE(f.AttrValue("x", v));
    EXPECT_EQ(v, "");
    EXPECT_EQ(f.AttrOr("x", "dflt"), "dflt");
    EXPECT_FALSE(f.h.valid);
    // The free function searches a bare attribute list by the same folding rule and takes its
    // fallback as the last argument.
    EXPECT_EQ(XfaAttrOf(f.attrs, "NAME", ""), "f");
}

TEST(XfaTemplate, DeepNestingBuildsAndFreesWithoutRecursion) {
    // As deep as the XML reader goes: the builder must not use a stack frame per level.
    std::string xml;
    // One level is left for the field, so the deepest element sits exactly at kXmlMaxDepth.
    const size_t depth = kXmlMaxDepth - 1;
    // Each subform ends up with two children, the occur and the next level. The loop below relies
    // on this to find its way down and to stop at the field, which has none.
    for (size_t i = 0; i < depth; ++i) xml += "<subform><occur min='2'/>";
    xml += "<field/>";
    for (size_t i = 0; i < depth; ++i) xml += "</subform>";
    std::unique_ptr<XmlNode> root = XmlParse(xml);
    ASSERT_TRUE(root);
    std::unique_ptr<XfaNode> tree = XfaParseTemplate(root.get());
    ASSERT_TRUE(tree);
    const XfaNode* n = tree.get();
    size_t levels = 1;
    while (n->children.size() == 2) {
        // The value comes from a child element, so this shows that the builder lifts it into its
        // parent at each depth.
        EXPECT_EQ(n->occurMin, 2);
        n = n->children[1].get();
        ++levels;
    }
    // The count starts at 1 for the outermost subform, so the field is level depth + 1.
    EXPECT_EQ(levels, depth + 1);
    EXPECT_EQ(n->cls, TXfaClass::Field);
    // Frees the parsed tree before the hand-built one is started.
    tree.reset();

    // Deeper than any XML the reader accepts, built by hand.
    auto top = std::make_unique<XfaNode>();
    XfaNode* tip = top.get();
    for (int i = 0; i < 100000; ++i) {
        tip->children.push_back(std::make_unique<XfaNode>());
        // The parent link owns nothing; the unique_ptr in children holds the node.
        tip->children.back()->parent = tip;
        tip = tip->children.back().get();
    }
    // Nested unique_ptr destructors would use a call frame for each of the 100000 levels, so the
    // node has to take its subtree apart in a loop.
    top.reset();
    // Getting this far without a crash is the result being tested.
    SUCCEED();
}

}  // namespace
}  // namespace zorva
