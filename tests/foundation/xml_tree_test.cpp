/*
 * Checks the path from XML text to tree and back. Typically a string goes through XmlParse, which
 * hands over an owned root or null, and the XmlSerialize output is compared, so parser and writer
 * are tested together. What the writer leaves out is checked on the nodes themselves. The entity
 * and UTF-8 helpers are also called directly, apart from the parser.
 */
#include "foundation/xml_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace zorva {
namespace {

TEST(XmlParse, ReadsPrologAttributesAndWritesThemBack) {
    auto root = XmlParse("<?xml version=\"1.0\"?>\n<!-- note -->\n<a x=\"1 &amp; 2\"/>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "a");
    std::string x;
    EXPECT_TRUE(root->AttrValue("X", x));
    EXPECT_EQ(x, "1 & 2");
    EXPECT_EQ(root->text, "");
    EXPECT_EQ(XmlSerialize(root.get()), "<a x=\"1 &amp; 2\"/>");
}

// A document type declaration is skipped whole: its internal subset may
// hold ">" in declarations, quoted literals and comments.
TEST(XmlParse, SkipsDocumentTypeWithInternalSubset) {
    const char* cases[] = {
        "<!DOCTYPE r [ <!ENTITY e \"a>b\"> <!ELEMENT r (#PCDATA)> ]><r>t</r>",
        "<!DOCTYPE r SYSTEM \"x>y.dtd\" [ <!-- ] > --> <!ATTLIST r a CDATA '>'> ]>\n<r>t</r>",
        "<?xml version=\"1.0\"?><!DOCTYPE r><!-- c --><r>t</r>",
        "<?pi a > b ?><r>t</r>",
    };
    for (const char* in : cases) {
        auto root = XmlParse(in);
        ASSERT_TRUE(root) << in;
        EXPECT_EQ(XmlSerialize(root.get()), "<r>t</r>") << in;
    }
    // An unterminated subset holds no element.
    EXPECT_EQ(XmlParse("<!DOCTYPE r [ <!ENTITY e \"x\"> <r>t</r>"), nullptr);
}

// The writer normalises, so the output may differ from the input while the tree is the same:
// quotes become double and "&#62;" comes back as "&gt;". References inside CDATA are decoded too,
// hence "&amp;" there and not "&amp;amp;".
TEST(XmlParse, RoundTripKeepsOrderPrefixesAndEscapes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<r b='2' a=\"1\"><c>t&lt;&#62;</c><d/></r>", "<r b=\"2\" a=\"1\"><c>t&lt;&gt;</c><d/></r>"},
        {"<xfa:data xmlns:xfa=\"u\"><x:f v='say \"hi\"'>it's</x:f></xfa:data>",
         "<xfa:data xmlns:xfa=\"u\"><x:f v=\"say &quot;hi&quot;\">it's</x:f></xfa:data>"},
        // Whitespace between children stays in text but is not written back.
        {"<a>\n  <b/>\n</a>", "<a><b/></a>"},
        {"<a><![CDATA[x &amp; <y>]]></a>", "<a>x &amp; &lt;y&gt;</a>"},
        {"<a>x<!-- c -->y<?pi z?>z</a>tail<b/>", "<a>xyz</a>"},
        // The second spelling of an attribute keeps the first position and name.
        {"<a k='1' o='2' K='3'/>", "<a k=\"3\" o=\"2\"/>"},
    };
    for (const Case& c : cases) {
        auto root = XmlParse(c.in);
        ASSERT_TRUE(root) << c.in;
        EXPECT_EQ(XmlSerialize(root.get()), c.out) << c.in;
    }
}

TEST(XmlParse, MalformedInputGivesTheBestTree) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        // Stray bytes in a start tag become empty attributes; an open value runs to the end.
        {"<a b c=d e=\"x>", "<a b=\"\" c=\"\" d=\"\" e=\"x&gt;\"/>"},
        // Any end tag closes the current element.
        {"<a><b>text</x>more</a>", "<a><b>text</b></a>"},
        // Truncated input keeps what was read.
        {"<a><b>one<c>two", "<a><b><c>two</c></b></a>"},
        {"<a>x<!-- never closed", "<a>x</a>"},
        {"<a><![CDATA[1<2", "<a>1&lt;2</a>"},
        {"  <a", "<a/>"},
    };
    for (const Case& c : cases) {
        auto root = XmlParse(c.in);
        ASSERT_TRUE(root) << c.in;
        EXPECT_EQ(XmlSerialize(root.get()), c.out) << c.in;
    }
    // An element with children is written without its own text, so the table can't show that
    // "more" went to a once </x> had closed b, or that b kept "one".
    auto mismatched = XmlParse("<a><b>text</x>more</a>");
    EXPECT_EQ(mismatched->text, "more");
    auto truncated = XmlParse("<a><b>one<c>two");
    EXPECT_EQ(truncated->children.at(0)->text, "one");
}

TEST(XmlParse, NoElementGivesNone) {
    for (const char* in : {"", "   ", "just text", "<?xml version=\"1.0\"?><!-- only a prolog -->"})
        EXPECT_FALSE(XmlParse(in)) << in;
    EXPECT_EQ(XmlSerialize(nullptr), "");
}

// The tags stay open: the parser accepts truncated input, so a null result points to the depth.
std::string Nested(size_t depth) {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += "<a>";
    return s;
}

TEST(XmlParse, NestingIsBounded) {
    auto atLimit = XmlParse(Nested(kXmlMaxDepth));
    ASSERT_TRUE(atLimit);
    // An outer level costs seven bytes, "<a>" plus "</a>", and the innermost is written "<a/>",
    // three fewer. Depth 2 gives "<a><a/></a>", 11 = 2 * 7 - 3.
    EXPECT_EQ(XmlSerialize(atLimit.get()).size(), kXmlMaxDepth * 7 - 3);
    EXPECT_FALSE(XmlParse(Nested(kXmlMaxDepth + 1)));
    // A self-closing element counts as a level too, and going too deep yields null rather than a
    // cut-off tree.
    EXPECT_FALSE(XmlParse(Nested(kXmlMaxDepth) + "<b/>"));
    EXPECT_FALSE(XmlParse(Nested(500000)));
}

TEST(XmlNode, DeepHandBuiltTreeSerializesAndFrees) {
    const size_t depth = 300000;
    auto root = std::make_unique<XmlNode>("n");
    XmlNode* leaf = root.get();
    for (size_t i = 1; i < depth; ++i) {
        leaf->AddChild(std::make_unique<XmlNode>("n"));
        leaf = leaf->children.back().get();
    }
    leaf->text = "&";
    std::string out = XmlSerialize(root.get());
    // The tags of an element take seven bytes and the leaf adds the five of "&amp;". Before the
    // leaf come depth - 1 start tags of three bytes, so the slice below starts on its "<n>".
    EXPECT_EQ(out.size(), depth * 7 + 5);
    EXPECT_EQ(out.substr(depth * 3 - 3, 16), "<n>&amp;</n></n>");
    // Destruction is under test as well: recursion per level could exhaust the stack on a chain
    // this long.
    root.reset();
}

TEST(XmlNode, LookupsFoldAsciiCaseAndIgnorePrefixes) {
    struct Case {
        const char* name;
        const char* local;
    } cases[] = {{"xfa:data", "data"}, {"a:", ""}, {":a", "a"}, {"plain", "plain"}, {"a:b:c", "b:c"}};
    for (const Case& c : cases) EXPECT_EQ(XmlNode(c.name).LocalName(), c.local) << c.name;

    auto root = XmlParse("<r><ns:other/><ns:field id='1'/><field id='2'/></r>");
    ASSERT_TRUE(root);
    // Both ns:field and field match; the first in document order wins.
    XmlNode* field = root->FindChild("FIELD");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->name, "ns:field");
    EXPECT_EQ(root->FindChild("missing"), nullptr);

    std::string value = "stale";
    // A failed lookup clears the output, so a stale value can't pass for a found one.
    EXPECT_FALSE(field->AttrValue("name", value));
    EXPECT_EQ(value, "");
    // Replacing a value keeps the attribute's place and its first spelling, "id"; a new name goes
    // to the end.
    field->SetAttr("ID", "3");
    field->SetAttr("name", "n");
    EXPECT_EQ(XmlSerialize(field), "<ns:field id=\"3\" name=\"n\"/>");
}

// Numeric references that give zero or no valid number vanish, while unknown or unterminated ones
// stay as typed. Decoding is a single pass: "&amp;lt;" yields "&lt;", not "<".
TEST(XmlEntities, DecodesReferences) {
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"&#65;&#x41;&#X41;&#$41;&#0x41;", "AAAAA"},
        {"&LT;&Gt;&amp;&quot;&apos;", "<>&\"'"},
        {"&#x20AC;", "\xE2\x82\xAC"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"a&#0;b&#xZZ;c&#-65;d&#x;e", "abcde"},
        {"&bogus;", "&bogus;"},
        {"&;", "&;"},
        {"& no semicolon close by;", "& no semicolon close by;"},
        {"&amp;lt;", "&lt;"},
        {"tail &#6", "tail &#6"},
        // Only the low 32 bits of the number count.
        {"&#x100000041;", "A"},
        // Surrogates and values beyond Unicode become U+FFFD.
        {"&#xD800;&#xDFFF;&#x110000;&#x7FFFFFFF;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlDecodeEntities(c.in), c.out) << c.in;
}

TEST(XmlEntities, EncodesTextAndAttributes) {
    EXPECT_EQ(XmlEncodeText("a&b<c>\"'&amp;"), "a&amp;b&lt;c&gt;\"'&amp;amp;");
    EXPECT_EQ(XmlEncodeAttr("a&b<c>\"'"), "a&amp;b&lt;c&gt;&quot;'");
}

// A surrogate is encoded as it stands here, ED A0 80 for 0xD800; turning surrogates into U+FFFD is
// left to XmlDecodeEntities.
TEST(XmlEntities, AppendsUtf8) {
    struct Case {
        int cp;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, "\xED\xA0\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"},
        {-1, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        std::string s = "x";
        AppendUtf8CodePoint(s, c.cp);
        EXPECT_EQ(s, "x" + c.bytes) << c.cp;
    }
}

}  // namespace
}  // namespace zorva
