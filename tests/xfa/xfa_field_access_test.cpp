// XFA field values and properties read and changed in the packet XML, as
// python's xml.etree reads the rewritten packets.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "xfa/xfa_fields.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::RunPython;
using testsupport::Start;

// Both types are 16 bits wide, so the cast only changes how the literal is viewed. Nothing is
// copied or owned: the result points into the literal, which lives as long as the program.
const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// Copies code units up to the terminating zero. A null pointer gives an empty string, so a
// comparison through this helper cannot tell null from empty; the A results go through Text, which
// can.
std::u16string FromU16(const uint16_t* text) {
    std::u16string out;
    for (; text && *text; ++text) out += static_cast<char16_t>(*text);
    return out;
}

// Building a std::string from a null pointer is undefined, so null becomes the visible text
// "<null>". A test that expects "" therefore also demands a non-null result.
std::string Text(const char* text) { return text ? text : "<null>"; }

// The shapes here carry the property tests. A draw named "total" comes before the field of that
// name, and that field sits one subform deeper. "name" has no border at all, while "note" has an
// edge with no attributes. The colour value has stray blanks. The declaration, comment and line
// breaks make any rewrite of the packet visible in a byte comparison.
const char kTemplate[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- made by hand -->\n"
    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">\n"
    " <subform name=\"form1\">\n"
    "  <field name=\"name\" w=\"50mm\" h=\"9mm\"/>\n"
    "  <draw name=\"total\"/>\n"
    "  <subform name=\"inner\">\n"
    "   <field name=\"total\" access=\"readOnly\"><border><edge presence=\"hidden\" thickness=\"0.5mm\">"
    "<color value=\" 0, 128 ,255 \"/></edge></border></field>\n"
    "  </subform>\n"
    "  <field name=\"note\"><border><edge/></border></field>\n"
    " </subform>\n"
    "</template>\n";

// The leaves in document order are name, total, item, item and note. "items" has children, so it
// is not one of them, and the repeated "item" shows which of two equal names is used. The blanks
// around "Ann & Bob" belong to the value, unlike the line breaks between the elements.
const char kDatasets[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- data -->\n"
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n"
    " <xfa:data>\n"
    "  <form1>\n"
    "   <name> Ann &amp; Bob </name>\n"
    "   <total>12</total>\n"
    "   <items><item>first</item><item>second</item></items>\n"
    "   <note/>\n"
    "  </form1>\n"
    " </xfa:data>\n"
    "</xfa:datasets>\n";

// A document whose packets are stored in a fixed order: the template is index 0 and the datasets
// are index 1. Tests pass these indexes to Packet, until they call pdfDeleteXFAForm and add
// packets of their own.
struct XfaForm : PdfHandle {
    XfaForm() : PdfHandle(Start::kDocument) {
        Add("template", kTemplate);
        Add("xfa:datasets", kDatasets);
    }
    // A negative result means failure; otherwise it is the index of the new packet. The length is
    // passed along, so bytes that contain zeros, such as the random packet below, go in whole. A
    // failure is recorded but the test runs on.
    void Add(const char* name, const std::string& bytes) {
        EXPECT_GE(pdfCreateXFAStreamA(h, name, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    }
    std::string Packet(int32_t index) {
        ZorvaXfaStream s{};
        if (pdfGetXFAStream(h, index, &s) != -1) return "<none>";
        return std::string(s.data ? s.data : "", s.dataLength);
    }
};

// Evaluates an ElementTree expression over the packet; `root` is its root.
std::string Etree(const std::string& packet, const std::string& expression) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("packet.xml");
    testsupport::WriteFile(path, packet);
    // ElementTree puts the namespace in front of each tag as '{uri}tag', which is what X and T
    // supply. The result passes through str(), so a list comes back in Python's own notation, such
    // as ['one < two', 'second'], and a missing text as None. A packet that is not well formed
    // makes ET.parse raise before anything is written to stdout.
    return RunPython(
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "X = '{http://www.xfa.org/schema/xfa-data/1.0/}'\n"
        "T = '{http://www.xfa.org/schema/xfa-template/3.3/}'\n"
        "sys.stdout.buffer.write(str(eval(sys.argv[2])).encode('utf-8'))\n",
        {path, expression});
}

TEST(XfaFieldAccess, ListsAndReadsTheDataLeaves) {
    XfaForm f;
    EXPECT_EQ(pdfGetXFAFormFieldCount(f.h), 5);
    EXPECT_EQ(Text(pdfGetXFAFormFieldNamesA(f.h)), "name\ntotal\nitem\nitem\nnote");
    EXPECT_EQ(FromU16(pdfGetXFAFormFieldNamesW(f.h)), u"name\ntotal\nitem\nitem\nnote");
    EXPECT_EQ(Text(pdfGetXFAFormFieldNameA(f.h, 2)), "item");
    // Five leaves have indexes 0 to 4, so -1 and 5 are the first values outside on either side.
    // Both give an empty string, not null.
    EXPECT_EQ(Text(pdfGetXFAFormFieldNameA(f.h, -1)), "");
    EXPECT_EQ(Text(pdfGetXFAFormFieldName(f.h, 5)), "");
    // Blanks kept, entities resolved; the first of two leaves answers; names
    // fold ASCII case; a name that matches nothing reads empty, silently.
    EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(f.h, "name")), " Ann & Bob ");
    // Counts the resolved text: two outer blanks, "Ann", "Bob", "&" and the two blanks around it
    // make 11. The five characters of "&amp;" count as one.
    EXPECT_EQ(pdfAnsiStringResultLength(f.h), 11);
    EXPECT_EQ(Text(pdfGetXFAFormFieldValue(f.h, "ITEM")), "first");
    EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(f.h, "items")), "");  // not a leaf
    // Empties the log first, so that the count below can only come from the lookup of "missing".
    pdfClearErrorLog(f.h);
    EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(f.h, "missing")), "");
    EXPECT_EQ(pdfGetErrLogMessageCount(f.h), 0);
}

TEST(XfaFieldAccess, FieldListEdgeShapes) {
    struct Case {
        const char* datasets;
        const char* names;
    };
    // An empty data element is itself a leaf and is listed. The data element is found whatever its
    // case or prefix, and a leaf's prefix is left out of its name, so "x:a" is listed as "a".
    // Without a data element the walk starts at the root, which is listed itself when it has no
    // children.
    const Case cases[] = {
        {"<xfa:datasets><xfa:data/></xfa:datasets>", "data"},
        {"<datasets><form1><a/><b>x</b></form1></datasets>", "a\nb"},  // no data: from the root
        {"<datasets><DATA><f><x:a>1</x:a></f></DATA></datasets>", "a"},
        {"<leaf>1</leaf>", "leaf"},
    };
    for (const Case& c : cases) {
        XfaForm f;
        // Removes the two packets the fixture added, so the list can only come from the case's own
        // datasets.
        pdfDeleteXFAForm(f.h);
        f.Add("datasets", c.datasets);
        EXPECT_EQ(Text(pdfGetXFAFormFieldNamesA(f.h)), c.names) << c.datasets;
    }
}

TEST(XfaFieldAccess, SettingAValueRewritesThePacketCompactly) {
    XfaForm f;
    // Two leaves are called "item"; the write goes to the first, the same one a read by name
    // answers with.
    ASSERT_EQ(pdfSetXFAFormFieldValueA(f.h, "item", "one < two"), 1);
    const std::string packet = f.Packet(1);
    // The rewritten packet loses the declaration, the comment and the line breaks after tags. All
    // three are in kDatasets, so these checks would fail on the packet as it was stored.
    EXPECT_EQ(packet.find("<?xml"), std::string::npos);
    EXPECT_EQ(packet.find("<!--"), std::string::npos);
    EXPECT_EQ(packet.find(">\n"), std::string::npos);
    // The "<" in the value has to be written as an entity, or the parse inside Etree would fail.
    // The second item keeps its text.
    EXPECT_EQ(Etree(packet, "[e.text for e in root.iter('item')]"), "['one < two', 'second']");
    // Only the blanks between elements are dropped. Those inside a leaf are part of its value and
    // survive the rewrite, and the ampersand is escaped again.
    EXPECT_EQ(Etree(packet, "root.find(X + 'data/form1/name').text"), " Ann & Bob ");
    // The template packet is not touched by a value.
    EXPECT_EQ(f.Packet(0), kTemplate);
}

TEST(XfaFieldAccess, TextCrossesAsWindows1252AndUtf16) {
    XfaForm f;
    ASSERT_EQ(pdfSetXFAFormFieldValueW(f.h, U16(u"total"), U16(u"\u00E9\u20AC\u4E2D")), 1);
    EXPECT_EQ(FromU16(pdfGetXFAFormFieldValueW(f.h, U16(u"total"))), u"\u00E9\u20AC\u4E2D");
    // Windows-1252 has U+00E9 at 0xE9 and the euro sign at 0x80. U+4E2D has no place in it and
    // turns into "?". The loss is in this returned string only: the packet still holds all three
    // characters, as the next check shows.
    EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(f.h, "total")), "\xE9\x80?");
    EXPECT_EQ(Etree(f.Packet(1), "root.find(X + 'data/form1/total').text"), "\u00E9\u20AC\u4E2D");
    // 0x80 in an A value is the euro sign, stored as UTF-8.
    ASSERT_EQ(pdfSetXFAFormFieldValueA(f.h, "note", "\x80"), 1);
    EXPECT_NE(f.Packet(1).find("<note>\xE2\x82\xAC</note>"), std::string::npos) << f.Packet(1);
    // Names too: a W name above U+00FF finds its leaf.
    f.Add("datasets2", "");
    pdfDeleteXFAForm(f.h);
    f.Add("datasets", "<d><data><\u00FCber>1</\u00FCber><\u4E2D>2</\u4E2D></data></d>");
    // The literal is split because a hex escape takes every hex digit that follows: in "\xFCber"
    // the "b" and "e" would become part of the escape. 0xFC is the Windows-1252 byte for the first
    // letter of the element name.
    EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(f.h, "\xFC" "ber")), "1");
    EXPECT_EQ(FromU16(pdfGetXFAFormFieldValueW(f.h, U16(u"\u4E2D"))), u"2");
    EXPECT_EQ(FromU16(pdfGetXFAFormFieldNamesW(f.h)), u"\u00FCber\n\u4E2D");
}

TEST(XfaFieldAccess, PropertiesOfTemplateFields) {
    XfaForm f;
    // Access: as written, "open" without the attribute, empty without a field
    // (a draw of that name is no field; the field is found in any subform).
    EXPECT_EQ(Text(pdfGetXFAFormFieldAccessA(f.h, "total")), "readOnly");
    // The template spells it "name"; the lookup folds case. That field has no access attribute, so
    // the default "open" comes back, whereas the unknown field below gives an empty string.
    EXPECT_EQ(Text(pdfGetXFAFormFieldAccessA(f.h, "NAME")), "open");
    EXPECT_EQ(Text(pdfGetXFAFormFieldAccessA(f.h, "missing")), "");
    EXPECT_EQ(Text(pdfGetXFAFormFieldBorderPresenceA(f.h, "total")), "hidden");
    // An edge without a presence attribute counts as "visible". The field "name" has no border,
    // hence no edge to ask, and gives an empty string.
    EXPECT_EQ(Text(pdfGetXFAFormFieldBorderPresenceA(f.h, "note")), "visible");
    EXPECT_EQ(Text(pdfGetXFAFormFieldBorderPresenceA(f.h, "name")), "");
    // The number is returned as written: "0.5mm" gives 0.5, with the unit dropped and not
    // converted. An edge without a thickness gives 0.
    EXPECT_EQ(pdfGetXFAFormFieldBorderWidthA(f.h, "total"), 0.5);
    EXPECT_EQ(pdfGetXFAFormFieldBorderWidthA(f.h, "note"), 0.0);
    // Red is the lowest byte, then green, then blue. The text " 0, 128 ,255 " gives 0 + 32768 +
    // 16711680 = 16744448, blanks around the numbers ignored. Where there is no colour the answer
    // is -1, which no triple can give.
    EXPECT_EQ(pdfGetXFAFormFieldBorderColorA(f.h, "total"), 0 + 128 * 256 + 255 * 65536);
    EXPECT_EQ(pdfGetXFAFormFieldBorderColorA(f.h, "note"), -1);
    // Reading must not rewrite: the packet is still the same byte for byte, with its declaration
    // and comment.
    EXPECT_EQ(f.Packet(0), kTemplate);

    // A field without a border gets border and edge as its last children.
    ASSERT_EQ(pdfSetXFAFormFieldBorderWidthA(f.h, "name", 1.5), 1);
    // The width setter has just created the border and edge. The colour must join that same edge,
    // which is why the child list below holds exactly one border.
    ASSERT_EQ(pdfSetXFAFormFieldBorderColorA(f.h, "name", 255), 1);
    ASSERT_EQ(pdfSetXFAFormFieldAccessW(f.h, U16(u"name"), U16(u"protected")), 1);
    ASSERT_EQ(pdfSetXFAFormFieldBorderPresence(f.h, "note", "invisible"), 1);
    const std::string packet = f.Packet(0);
    const std::string name = "[e for e in root.iter(T + 'field') if e.get('name') == 'name'][0]";
    EXPECT_EQ(Etree(packet, "[c.tag[len(T):] for c in " + name + "]"), "['border']");
    EXPECT_EQ(Etree(packet, name + ".find(T + 'border/' + T + 'edge').get('thickness')"), "1.5pt");
    // 255 is 0x0000FF, and the lowest byte is red, so the text is "255,0,0".
    EXPECT_EQ(Etree(packet, name + ".find(T + 'border/' + T + 'edge/' + T + 'color').get('value')"), "255,0,0");
    EXPECT_EQ(Etree(packet, name + ".get('access')"), "protected");
    EXPECT_EQ(Etree(packet, "[e for e in root.iter(T + 'field') if e.get('name') == 'note'][0]"
                            ".find(T + 'border/' + T + 'edge').get('presence')"),
              "invisible");
    // Reads back through the W calls what the A setters wrote: "1.5pt" gives 1.5 and "255,0,0"
    // gives 255.
    EXPECT_EQ(pdfGetXFAFormFieldBorderWidthW(f.h, U16(u"name")), 1.5);
    EXPECT_EQ(pdfGetXFAFormFieldBorderColorW(f.h, U16(u"name")), 255);

    // Widths the engine would write wrongly are refused; the packet stays.
    for (const double bad : {-1.0, 1e9, std::numeric_limits<double>::quiet_NaN()}) {
        // Cleared in each round, so the message belongs to this width and not to the one before.
        pdfClearErrorLog(f.h);
        EXPECT_EQ(pdfSetXFAFormFieldBorderWidthA(f.h, "name", bad), 0);
        EXPECT_EQ(testsupport::LastMessage(f.h), "SetXFAFormFieldBorderWidth: Invalid value!");
    }
    EXPECT_EQ(f.Packet(0), packet);
    // An unknown property changes nothing.
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(f.h);
    // Goes to the engine function directly, since the C calls used here each stand for one
    // property and take no property name. The result is a status, not a log message.
    EXPECT_EQ(zorva::XfaSetFieldProp(doc, "name", "bordercolour", "1,2,3"), zorva::XfaFieldStatus::kUnknownProp);
    EXPECT_EQ(f.Packet(0), packet);
}

TEST(XfaFieldAccess, ColourAndThicknessTexts) {
    struct Colour {
        const char* text;
        int32_t color;
    };
    // Each number keeps its low eight bits: 256 gives 0, and 300 gives 300 - 256 = 44. A fourth
    // number is ignored. Blanks, tabs and line breaks around a number and a leading plus are
    // accepted. A missing or empty part, a minus sign, a letter or a decimal point makes the whole
    // triple -1.
    const Colour colours[] = {
        {"255,0,0", 255},        {" 255 , 0 , 0 ", 255}, {"0,128,255", 16744448}, {"256,0,0", 0},
        {"300,0,0", 44},         {"1,2,3,4", 0x030201},  {"255,0", -1},           {"255,,0", -1},
        {"255,x,0", -1},         {"255,-1,0", -1},       {"", -1},                {"1.5,0,0", -1},
        {"+7,0,0", 7},           {"\t9\n,0,0", 9},
    };
    for (const Colour& c : colours) EXPECT_EQ(zorva::XfaColorFromTriple(c.text), c.color) << c.text;
    EXPECT_EQ(zorva::XfaTripleFromColor(16744448), "0,128,255");
    // The top byte is ignored. In 0xFF000102 the low byte 02 is red, 01 is green and 00 is blue,
    // which gives "2,1,0" although the int32_t itself is negative.
    EXPECT_EQ(zorva::XfaTripleFromColor(static_cast<int32_t>(0xFF000102u)), "2,1,0");

    struct Thickness {
        const char* text;
        double width;
    };
    // The leading number counts and the unit is ignored. With no number, or with two decimal
    // points, the result is 0. Signs are accepted, so a negative width can be read from a packet
    // even though the setter refuses to write one.
    const Thickness thicknesses[] = {
        {"2pt", 2}, {"0.5mm", 0.5}, {"1in", 1}, {"mm", 0}, {".5.5pt", 0}, {"", 0}, {"-1.25cm", -1.25}, {"+.5", 0.5},
    };
    for (const Thickness& t : thicknesses) EXPECT_EQ(zorva::XfaWidthFromThickness(t.text), t.width) << t.text;
    EXPECT_EQ(zorva::XfaThicknessFromWidth(1.5), "1.5pt");
    EXPECT_EQ(zorva::XfaThicknessFromWidth(0.25), "0.25pt");
    // The text has six significant digits and changes to an exponent for large numbers, so 1234567
    // is rounded to 1.23457e+06. Small widths such as 1.5 and 0.25 come out exactly, without
    // trailing zeros.
    EXPECT_EQ(zorva::XfaThicknessFromWidth(1234567), "1.23457e+06pt");
    EXPECT_EQ(zorva::XfaThicknessFromWidth(2), "2pt");
}

// A value written to the XFA data also fills the AcroForm text field of
// that name, as the saved file shows.
TEST(XfaFieldAccess, ValueReachesTheAcroFormTwin) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("twin.pdf");
    PdfHandle pdf(Start::kDocument, path);
    // sizeof counts the literal's terminating zero, which must not become part of the packet, so
    // one is subtracted.
    ASSERT_GE(pdfCreateXFAStreamA(pdf.h, "datasets", kDatasets, sizeof kDatasets - 1), 0);
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    // The field needs an open page, so it comes after pdfAppend. It also has to exist before the
    // value is set, because that call is what fills it.
    ASSERT_GT(pdfCreateTextField(pdf.h, "total", 0, 0, 0, 50, 700, 100, 20), 0);
    ASSERT_EQ(pdfSetXFAFormFieldValueW(pdf.h, U16(u"total"), U16(u"99 \u20AC")), 1);
    // No AcroForm field is called "name". The call still succeeds, as the value has a leaf in the
    // XFA data.
    ASSERT_EQ(pdfSetXFAFormFieldValueA(pdf.h, "name", "no twin"), 1);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    // The file must be complete before qpdf and pikepdf open it by path.
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    std::string report;
    ASSERT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string values = RunPython(
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "for f in pdf.Root.AcroForm.Fields:\n"
        "    sys.stdout.buffer.write((str(f.T) + '=' + str(f.get('/V')) + '\\n').encode('utf-8'))\n",
        {path});
    // Exactly one line: "total" carries the new value with the euro sign intact, and setting
    // "name" has created no AcroForm field.
    EXPECT_EQ(values, "total=99 \u20AC\n");
}

// Packets that are missing, not XML, random or nested past the reader's
// limit give the empty answers; setters say why and change nothing.
TEST(XfaFieldAccess, BadPacketsGiveEmptyAnswers) {
    std::string random(4096, '\0');
    // The seed is fixed and the C++ standard defines the numbers mt19937 gives, so every run tests
    // the same bytes.
    std::mt19937 gen(7);
    for (char& c : random) c = static_cast<char>(gen());
    std::string deep;
    // Ten times as deep as the nesting that the next test expects to be read. The elements are
    // never closed either.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    struct Case {
        const char* what;
        std::string datasets;
        std::string templ;
        // Null where the case does not fix which message appears. The field count and the message
        // texts are then left unchecked, but the empty answers, the zero results and the unchanged
        // packets are still required.
        const char* valueReason;
        const char* propReason;
    };
    const Case cases[] = {
        {"no packets", "", "", "The document has no XFA datasets packet!", "The document has no XFA template packet!"},
        {"not XML", "plain text", "still text", "The XFA datasets packet is not XML!",
         "The XFA template packet is not XML!"},
        {"random bytes", random, random, nullptr, nullptr},
        {"too deep", deep, deep, "The XFA datasets packet is not XML!", "The XFA template packet is not XML!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XfaForm f;
        pdfDeleteXFAForm(f.h);
        if (!c.datasets.empty() || !c.templ.empty()) {
            // Here the datasets come first, so they are index 0 and the template is index 1, the
            // reverse of what XfaForm sets up.
            f.Add("datasets", c.datasets);
            f.Add("template", c.templ);
        }
        if (c.valueReason) {
            EXPECT_EQ(pdfGetXFAFormFieldCount(f.h), 0);
        }
        EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(f.h, "a")), "");
        EXPECT_EQ(Text(pdfGetXFAFormFieldAccessA(f.h, "a")), "");
        EXPECT_EQ(pdfGetXFAFormFieldBorderColorA(f.h, "a"), -1);
        EXPECT_EQ(pdfGetXFAFormFieldBorderWidthA(f.h, "a"), 0.0);
        pdfClearErrorLog(f.h);
        EXPECT_EQ(pdfSetXFAFormFieldValueA(f.h, "a", "1"), 0);
        if (c.valueReason) {
            EXPECT_EQ(testsupport::LastMessage(f.h), std::string("SetXFAFormFieldValue: ") + c.valueReason);
        }
        EXPECT_EQ(pdfSetXFAFormFieldBorderWidthA(f.h, "a", 2), 0);
        if (c.propReason) {
            EXPECT_EQ(testsupport::LastMessage(f.h), std::string("SetXFAFormFieldBorderWidth: ") + c.propReason);
        }
        if (!c.datasets.empty()) {
            // Both setters have failed by now, and the packets must still hold exactly the bytes
            // that were put in.
            EXPECT_EQ(f.Packet(0), c.datasets);
            EXPECT_EQ(f.Packet(1), c.templ);
        }
    }
    // A name no leaf has: 0 with its own reason.
    XfaForm f;
    EXPECT_EQ(pdfSetXFAFormFieldValueA(f.h, "nobody", "1"), 0);
    EXPECT_EQ(testsupport::LastMessage(f.h), "SetXFAFormFieldValue: No XFA field has that name!");
    // kDatasets still has its declaration and line breaks, so equality shows that a failed lookup
    // does not even trigger the compact rewrite.
    EXPECT_EQ(f.Packet(1), kDatasets);
}

// The walks hold no recursion: a packet at the reader's depth limit is
// listed, read and rewritten.
TEST(XfaFieldAccess, DeepPacketAtTheReadersLimit) {
    std::string deep;
    // The 9999 nested elements and the leaf inside them make 10000 levels. There is no data
    // element, so the walk starts at the root and must pass through every level to reach the only
    // leaf.
    const int depth = 9999;
    for (int i = 0; i < depth; ++i) deep += "<a>";
    deep += "<leaf>v</leaf>";
    for (int i = 0; i < depth; ++i) deep += "</a>";
    XfaForm f;
    pdfDeleteXFAForm(f.h);
    f.Add("datasets", deep);
    EXPECT_EQ(Text(pdfGetXFAFormFieldNamesA(f.h)), "leaf");
    EXPECT_EQ(pdfSetXFAFormFieldValueA(f.h, "leaf", "w"), 1);
    EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(f.h, "leaf")), "w");
}

// A form of many fields: every version of a packet is parsed once however
// many fields are read or written, and a packet replaced from outside is
// read afresh.
TEST(XfaFieldAccess, EachVersionOfAPacketIsParsedOnce) {
    constexpr int kFields = 2000;
    std::string datasets =
        "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>";
    std::string templ =
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\">";
    for (int i = 0; i < kFields; ++i) {
        const std::string n = std::to_string(i);
        datasets += "<f" + n + ">v" + n + "</f" + n + ">";
        templ += "<field name=\"f" + n + "\"><border><edge thickness=\"" + n + "pt\"/></border></field>";
    }
    datasets += "</form1></xfa:data></xfa:datasets>";
    templ += "</subform></template>";
    PdfHandle pdf(Start::kDocument);
    // The exact index is checked, 0 here and 1 for the datasets, because the stream calls further
    // down use these numbers.
    ASSERT_EQ(pdfCreateXFAStreamA(pdf.h, "template", templ.data(), static_cast<uint32_t>(templ.size())), 0);
    ASSERT_EQ(pdfCreateXFAStreamA(pdf.h, "datasets", datasets.data(), static_cast<uint32_t>(datasets.size())),
              1);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    // Taken as a baseline, because only the growth of the counter from here on matters.
    const uint64_t start = zorva::XfaFieldPacketParses(doc);

    ASSERT_EQ(pdfGetXFAFormFieldCount(pdf.h), kFields);
    for (int i = 0; i < kFields; ++i) {
        const std::string name = Text(pdfGetXFAFormFieldNameA(pdf.h, i));
        ASSERT_EQ(name, "f" + std::to_string(i));
        ASSERT_EQ(Text(pdfGetXFAFormFieldValueA(pdf.h, name.c_str())), "v" + std::to_string(i));
        // A write between two reads of the same field. If the write threw the parsed packet away,
        // the next read would need a new parse, and the count after the loop would be near 2000
        // instead of 1.
        ASSERT_EQ(pdfSetXFAFormFieldValueA(pdf.h, name.c_str(), ("new" + std::to_string(i)).c_str()), 1);
        ASSERT_EQ(Text(pdfGetXFAFormFieldValueA(pdf.h, name.c_str())), "new" + std::to_string(i));
    }
    EXPECT_EQ(zorva::XfaFieldPacketParses(doc) - start, 1u) << "the datasets packet, once";

    for (int i = 0; i < kFields; ++i) {
        // The capital F makes each lookup depend on case folding, as the elements and fields are
        // named with a small f.
        const std::string name = "F" + std::to_string(i);
        ASSERT_EQ(pdfGetXFAFormFieldBorderWidthA(pdf.h, name.c_str()), i);
        ASSERT_EQ(pdfSetXFAFormFieldAccessA(pdf.h, name.c_str(), "readOnly"), 1);
        ASSERT_EQ(Text(pdfGetXFAFormFieldAccessA(pdf.h, name.c_str())), "readOnly");
        // A template change keeps the parsed data, and the other way round.
        ASSERT_EQ(pdfSetXFAFormFieldValueA(pdf.h, name.c_str(), "last"), 1);
    }
    // Measured from the same baseline, so it is one parse for each packet. Both were changed in
    // turn 2000 times, and neither change cost the other its parsed form.
    EXPECT_EQ(zorva::XfaFieldPacketParses(doc) - start, 2u) << "and the template packet, once";

    // The packets as written hold every change.
    ZorvaXfaStream s{};
    // Fetching the stream must hand out the changed packet, since the calls above worked on the
    // parsed form.
    ASSERT_EQ(pdfGetXFAStream(pdf.h, 1, &s), -1);
    EXPECT_EQ(Etree(std::string(s.data, s.dataLength), "sum(1 for e in root.iter() if e.text == 'last')"),
              std::to_string(kFields));
    ASSERT_EQ(pdfGetXFAStream(pdf.h, 0, &s), -1);
    EXPECT_EQ(Etree(std::string(s.data, s.dataLength),
                    "sum(1 for e in root.iter(T + 'field') if e.get('access') == "
                    "'readOnly')"),
              std::to_string(kFields));

    // Packets changed from outside: replaced bytes, the list emptied and
    // filled again.
    const std::string other = "<datasets><data><g>1</g></data></datasets>";
    // The bytes are replaced behind the parsed form, which is now out of date. "g" must be listed
    // and "f1" must be gone, while the template's fields still answer.
    ASSERT_EQ(pdfSetXFAStream(pdf.h, 1, other.data(), static_cast<uint32_t>(other.size())), -1);
    EXPECT_EQ(Text(pdfGetXFAFormFieldNamesA(pdf.h)), "g");
    EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(pdf.h, "f1")), "");
    EXPECT_EQ(pdfGetXFAFormFieldBorderWidthA(pdf.h, "f7"), 7) << "the template as it was";
    // 11 is the length of "<template/>". The new template has no fields, so the width of "f7"
    // falls from 7 to 0.
    ASSERT_EQ(pdfSetXFAStream(pdf.h, 0, "<template/>", 11), -1);
    EXPECT_EQ(pdfGetXFAFormFieldBorderWidthA(pdf.h, "f7"), 0);
    pdfDeleteXFAForm(pdf.h);
    EXPECT_EQ(pdfGetXFAFormFieldCount(pdf.h), 0);
    EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(pdf.h, "g")), "");
    const std::string again = "<datasets><data><h>2</h></data></datasets>";
    // The emptied list starts at 0 again, so the datasets now have the index the template had
    // before. Lookups must find the packet by its name and forget what was parsed under that
    // index.
    ASSERT_EQ(pdfCreateXFAStreamA(pdf.h, "datasets", again.data(), static_cast<uint32_t>(again.size())), 0);
    EXPECT_EQ(Text(pdfGetXFAFormFieldValueA(pdf.h, "h")), "2");
    // "g" existed only in the packet that was replaced and deleted. A result of 1 would mean that
    // old parsed data was still in use.
    EXPECT_EQ(pdfSetXFAFormFieldValueA(pdf.h, "g", "x"), 0);
}

// Changes not yet written out reach the form as it renders and the saved
// file's packets.
TEST(XfaFieldAccess, ChangedPacketsReachTheRenderedForm) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("changed.pdf");
    {
        // The inner block ends the handle's life before pdftotext reads the file.
        PdfHandle pdf(Start::kDocument, path);
        const std::string templ =
            "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"f\" w=\"8.5in\" "
            "h=\"11in\"><field name=\"a\" x=\"1in\" y=\"1in\" w=\"3in\" h=\"0.5in\"/></subform></template>";
        const std::string data = "<datasets><data><f><a>before</a></f></data></datasets>";
        ASSERT_EQ(pdfCreateXFAStreamA(pdf.h, "template", templ.data(), static_cast<uint32_t>(templ.size())),
                  0);
        ASSERT_EQ(pdfCreateXFAStreamA(pdf.h, "datasets", data.data(), static_cast<uint32_t>(data.size())), 1);
        ASSERT_EQ(pdfSetXFAFormFieldValueA(pdf.h, "a", "changed"), 1);
        ASSERT_EQ(pdfSetXFAFormFieldAccessA(pdf.h, "a", "readOnly"), 1);
        // No packet is fetched between the two setters and this call, so rendering itself has to
        // pick up the pending changes.
        ASSERT_EQ(pdfRenderXFAForm(pdf.h), 1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    const std::string text = testsupport::RunTool({"pdftotext", "-layout", path, "-"}).output;
    EXPECT_NE(text.find("changed"), std::string::npos) << text;
    // The old value must be absent too; finding "changed" alone would not rule out that both texts
    // were drawn.
    EXPECT_EQ(text.find("before"), std::string::npos) << text;
}

}  // namespace
