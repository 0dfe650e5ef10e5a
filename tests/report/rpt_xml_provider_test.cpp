// The XML data provider: row selection by element path, columns from
// attributes and leaf children, one kind per cell, its errors in order, and
// a richer document judged against Python's own XML reader.
#include "report/rpt_xml_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/xml_tree.h"
#include "report/report_support.h"
#include "report/rpt_error.h"
#include "support/child_process.h"
#include "support/oracle.h"

namespace {

using namespace zorva;
using rpttest::Show;

using Read = rpttest::TRead;

Read ReadAll(const std::string& source, const std::string& query, const std::vector<TRptParam>& params = {}) {
    TRptXmlProvider provider;
    return rpttest::ReadProvider(provider, source, query, params);
}

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST(XmlProvider, NameIsXml) { EXPECT_EQ(TRptXmlProvider().ProviderName(), "xml"); }

TEST(XmlProvider, SelectsRowsAndColumnsByPath) {
    const std::string orders =
        "text:<orders><order id=\"1\" Name=\"Ann\"><name>x</name><total>4.5</total></order>"
        "<other id=\"9\"/><order id=\"2\"><total>42.0</total></order><order id=\"3\" Name=\"Bo\"/></orders>";
    const std::vector<std::string> orderRows = {"int:1|str:[Ann]|float:4.500000",
                                                "int:2|null|float:42.000000", "int:3|str:[Bo]|null"};
    struct Case {
        std::string source;
        const char* query;
        const char* fields;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // Source order; "name" repeats "Name" whatever the case, and the attribute wins.
        {orders, "orders/order", "id:0,Name:0,total:0", orderRows},
        {orders, "Orders/ORDER", "id:0,Name:0,total:0", orderRows},
        {orders, " \t orders/order \n", "id:0,Name:0,total:0", orderRows},
        // Attributes first, then leaf children; a child with children of its own is no column.
        {"text:<r><row><note>hi</note><sub><x>1</x></sub></row><row total=\"7\"><total>8</total></row></r>",
         "r/row",
         "note:0,total:0",
         {"str:[hi]|null", "null|int:7"}},
        // A column from a leaf in one row is null where that child has children.
        {"text:<r><row><a>1</a></row><row><a>9<b>2</b></a></row></r>", "r/row", "a:0", {"int:1", "null"}},
        // Only c directly inside b directly inside the root.
        {"text:<a><c x=\"1\"/><b><c x=\"2\"/><d><c x=\"3\"/></d></b><b><c x=\"4\"/></b></a>",
         "a/b/c",
         "x:0",
         {"int:2", "int:4"}},
        // Every cell has its own kind; blanks are null, other texts keep their spaces.
        {"text:<t><r v=\"true\"/><r v=\"2024-01-31\"/><r v=\"  \"/><r v=\" 12 \"/><r v=\" x y\"/>"
         "<r v=\"a&amp;b\"/><r><v/></r><r><v>FALSE</v></r></t>",
         "t/r",
         "v:0",
         {"bool:true", "date:45322.000000", "null", "int:12", "str:[ x y]", "str:[a&b]", "null",
          "bool:false"}},
        // Elements match by local name; attributes keep the name as written.
        {"text:<p:orders xmlns:p=\"urn:x\"><p:order p:id=\"5\"><p:qty>2</p:qty></p:order></p:orders>",
         "orders/order",
         "p:id:0,qty:0",
         {"int:5|int:2"}},
    };
    for (const Case& c : cases) {
        const Read r = ReadAll(c.source, c.query);
        EXPECT_EQ(r.fields, c.fields) << c.source << " / " << c.query;
        EXPECT_EQ(r.rows, c.rows) << c.source << " / " << c.query;
    }
}

TEST(XmlProvider, PathTakesRunParameters) {
    const Read r = ReadAll("text:<orders><order id=\"1\"/></orders>", ":Root/:row",
                           {{"root", RVStr("orders")}, {"ROW", RVStr("order")}});
    EXPECT_EQ(r.fields, "id:0");
    EXPECT_EQ(r.rows, (std::vector<std::string>{"int:1"}));
}

TEST(XmlProvider, ColumnsComeFromTheFirst64RowsOnly) {
    const std::string doc =
        "text:<t>" + Repeat("<r a=\"1\"/>", 64) + "<r a=\"2\" late=\"x\"><later>y</later></r></t>";
    const Read r = ReadAll(doc, "t/r");
    EXPECT_EQ(r.fields, "a:0");
    ASSERT_EQ(r.rows.size(), 65u);
    EXPECT_EQ(r.rows[64], "int:2");
}

TEST(XmlProvider, RefusesInOrder) {
    struct Case {
        const char* source;
        const char* query;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        // Path faults are found before the text is looked at.
        {"text:no markup here", "", 4003, "XML: row path required (e.g. \"orders/order\")"},
        {"text:no markup here", " \r\n", 4003, "XML: row path required (e.g. \"orders/order\")"},
        {"text:no markup here", "orders", 4003, "XML: path must be root/.../rowElement"},
        {"text:no markup here", "orders/order", 4008, "XML: parse error"},
        {"text:<root><order id=\"1\"/></root>", "orders/order", 4003,
         "XML: root element is \"root\", path expects \"orders\""},
        {"text:<x:root xmlns:x=\"u\"/>", "Orders/order", 4003,
         "XML: root element is \"root\", path expects \"Orders\""},
        {"text:<orders/>", "orders/order", 4008, "XML: row elements have no attributes or leaf children"},
        {"text:<orders><order><x><y>1</y></x></order></orders>", "orders/order", 4008,
         "XML: row elements have no attributes or leaf children"},
        {"text:<orders><order id=\"1\"/></orders>", "orders/", 4008,
         "XML: row elements have no attributes or leaf children"},
        // Inline text needs the whole prefix; anything shorter names a file.
        {"text", "orders/order", 4002, "XML file not found: text"},
    };
    for (const Case& c : cases) {
        rpttest::ExpectDataError([&] { TRptXmlProvider().Open(c.source, c.query, {}); }, c.code, c.message);
    }
}

TEST(XmlProvider, ReadsFilesWithOrWithoutByteOrderMark) {
    testsupport::TempDir dir;
    const std::string file = dir.Path("orders.xml");
    testsupport::WriteFile(file, "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<orders><order id=\"7\"/></orders>");
    const Read r = ReadAll(file, "orders/order");
    EXPECT_EQ(r.fields, "id:0");
    EXPECT_EQ(r.rows, (std::vector<std::string>{"int:7"}));

    const std::string missing = dir.Path("missing.xml");
    rpttest::ExpectDataError([&] { TRptXmlProvider().Open(missing, "orders", {}); }, 4002,
                             "XML file not found: " + missing);
}

TEST(XmlProvider, NestingBeyondTheTreeLimitIsAParseErrorWithoutCrashing) {
    const int result = testsupport::RunInChild([] {
        const size_t deep = kXmlMaxDepth + 10;
        const std::string doc =
            "text:<r><row id=\"1\">" + Repeat("<x>", deep) + Repeat("</x>", deep) + "</row></r>";
        try {
            TRptXmlProvider().Open(doc, "r/row", {});
        } catch (const ERptDataError& e) {
            return e.code == 4008 && std::string(e.what()) == "XML: parse error" ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0);
    // Depth within the limit is read; the deep child is no leaf, so only the attribute is a column.
    const size_t within = kXmlMaxDepth - 10;
    const Read r = ReadAll(
        "text:<r><row id=\"1\">" + Repeat("<x>", within) + Repeat("</x>", within) + "</row></r>", "r/row");
    EXPECT_EQ(r.fields, "id:0");
    EXPECT_EQ(r.rows, (std::vector<std::string>{"int:1"}));
}

TEST(XmlProvider, WhatFollowsTheRowsIsStillRead) {
    const std::string deep = Repeat("<x>", kXmlMaxDepth + 5);
    const char* const kParse = "XML: parse error";
    struct Case {
        std::string source;
        const char* query;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        // Nesting beyond the limit after the rows, or under a wrong root, leaves no tree at all.
        {"text:<r><row id=\"1\"/>" + deep, "r/row", 4008, kParse},
        {"text:<other><row id=\"1\"/>" + deep, "r/row", 4008, kParse},
        {"text:<r>" + Repeat("<row id=\"1\"/>", 70) + "<y>" + deep, "r/row", 4008, kParse},
    };
    for (const Case& c : cases)
        rpttest::ExpectDataError([&] { TRptXmlProvider().Open(c.source, c.query, {}); }, c.code, c.message);
    // After the root element ends nothing more is read.
    EXPECT_EQ(ReadAll("text:<r><row id=\"1\"/></r>" + deep, "r/row").rows, std::vector<std::string>{"int:1"});
}

TEST(XmlProvider, RowDetailsFollowTheTreeRules) {
    struct Case {
        std::string source;
        const char* fields;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // A repeated attribute name, in any letter case, replaces the value in its first place,
        // among few or many attributes.
        {"text:<r><row a=\"1\" A=\"2\" b=\"3\"/></r>", "a:0,b:0", {"int:2|int:3"}},
        {"text:<r><row a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\" a9=\"9\" "
         "A3=\"x\" a10=\"t\" a1=\"z\"/></r>",
         "a1:0,a2:0,a3:0,a4:0,a5:0,a6:0,a7:0,a8:0,a9:0,a10:0",
         {"str:[z]|int:2|str:[x]|int:4|int:5|int:6|int:7|int:8|int:9|str:[t]"}},
        // The first child of a name answers: one with children gives null, whatever follows.
        {"text:<r><row><a><b/></a><a>5</a></row><row><a>6</a><a><b/></a></row></r>",
         "a:0",
         {"null", "int:6"}},
        // Character data and CDATA of a leaf make one text; comments and instructions leave it a leaf.
        {"text:<r><row><v>1<!-- c -->2<![CDATA[3]]></v><w>a<?pi?>b</w></row></r>",
         "v:0,w:0",
         {"int:123|str:[ab]"}},
        // A cut document keeps what was read, the open row included.
        {"text:<r><row id=\"1\"><v>7", "id:0,v:0", {"int:1|int:7"}},
        {"text:<r><row id=\"1\"/><row id=\"2", "id:0", {"int:1", "int:2"}},
    };
    for (const Case& c : cases) {
        const Read r = ReadAll(c.source, "r/row");
        EXPECT_EQ(r.fields, c.fields) << c.source;
        EXPECT_EQ(r.rows, c.rows) << c.source;
    }
}

// Python's reader applies the same selection and typing rules independently:
// rows by path, columns from the first 64 rows (attributes, then leaf
// children, repeats dropped ignoring ASCII case), the attribute before the
// first child of that local name, and each trimmed cell typed on its own.
const char* const kPythonRows = R"PY(
import sys, re, datetime
import xml.etree.ElementTree as ET
doc, path = sys.argv[1], sys.argv[2]
root = ET.fromstring(doc)
def local(tag): return tag.split('}', 1)[-1]
parts = path.split('/')
rows = []
def walk(el, level):
    if level == len(parts):
        rows.append(el)
        return
    for c in el:
        if local(c.tag).lower() == parts[level].lower(): walk(c, level + 1)
walk(root, 1)
cols = []
def add(n):
    if all(c.lower() != n.lower() for c in cols): cols.append(n)
for r in rows[:64]:
    for a in r.attrib: add(a)
    for c in r:
        if len(c) == 0: add(local(c.tag))
def cell(r, col):
    for a, v in r.attrib.items():
        if a.lower() == col.lower(): return v
    for c in r:
        if local(c.tag).lower() == col.lower():
            return (c.text or '') if len(c) == 0 else None
    return None
def show(t):
    if t is None: return 'null'
    s = t.strip(''.join(chr(i) for i in range(33)))
    if not s: return 'null'
    if s.lower() in ('true', 'false'): return 'bool:' + s.lower()
    if re.fullmatch(r'-?[0-9]+', s) and -2**63 <= int(s) < 2**63: return 'int:%d' % int(s)
    if re.fullmatch(r'-?([0-9]+(\.[0-9]*)?|\.[0-9]+)', s): return 'float:%f' % float(s)
    if re.fullmatch(r'[0-9]{4}-[0-9]{2}-[0-9]{2}', s):
        d = datetime.date.fromisoformat(s) - datetime.date(1899, 12, 30)
        return 'date:%f' % d.days
    return 'str:[' + t + ']'
out = [','.join(c + ':0' for c in cols)]
for r in rows: out.append('|'.join(show(cell(r, c)) for c in cols))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)PY";

TEST(XmlProvider, RicherDocumentAgreesWithPython) {
    std::string doc =
        "<shop:Data xmlns:shop=\"urn:shop\">\n"
        "  <Customers><Customer id=\"c1\"/></Customers>\n"
        "  <Orders>\n"
        "    <Order No=\"1001\" status=\"open\">\n"
        "      <shop:Customer>Zo\xC3\xAB &amp; Co</shop:Customer>\n"
        "      <Total> 12.50 </Total><Paid>TRUE</Paid><Due>2024-02-29</Due>\n"
        "      <Lines><Line sku=\"A\"/></Lines>\n"
        "      <NO>shadowed by the attribute</NO>\n"
        "    </Order>\n"
        "    <Note>not a row</Note>\n"
        "    <order no=\"1002\"><Total>-3</Total><Paid>false</Paid><Due/><Comment>  spaced  "
        "</Comment></order>\n"
        "    <ORDER No=\"x-9\" Extra=\"\"><Customer>own "
        "text<Name>nested</Name></Customer><Total>.5</Total></ORDER>\n";
    // Rows 63 and 64 bring columns of their own; the ones after them do not.
    for (int i = 0; i < 70; ++i)
        doc += "    <Order No=\"" + std::to_string(2000 + i) + "\"" +
               (i >= 59 ? " a" + std::to_string(i) + "=\"1\"" : "") + "><Total>" + std::to_string(i) + "." +
               std::to_string(i % 10) + "</Total></Order>\n";
    doc += "  </Orders>\n  <Orders><Order No=\"9999\"/></Orders>\n</shop:Data>\n";

    for (const char* path : {"Data/Orders/Order", "data/orders/order"}) {
        const std::vector<std::string> expected =
            testsupport::SplitLines(testsupport::RunPython(kPythonRows, {doc, path}));
        ASSERT_GT(expected.size(), 70u);
        const Read r = ReadAll("text:" + doc, path);
        EXPECT_EQ(r.fields, expected[0]) << path;
        EXPECT_EQ(r.rows, std::vector<std::string>(expected.begin() + 1, expected.end())) << path;
    }
}

}  // namespace
