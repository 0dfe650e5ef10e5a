// The table a laid-out report stands for, and its CSV, JSON, XML, XLS and
// XLSX files: rebuilding rows and columns from detail nodes, the bytes of
// each text format, the workbook and compound-file layout, the package, and
// the refusals of tables too large for a format.

#include "report/rpt_table_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "report/report_support.h"
#include "report/rpt_data_grid.h"
#include "report/rpt_error.h"
#include "report/rpt_lir.h"
#include "report/rpt_svg_export.h"
#include "report/rpt_xls_export.h"
#include "report/rpt_xlsx_export.h"
#include "support/oracle.h"

namespace zorva {
namespace {

using testsupport::ReadFile;
using testsupport::RunPython;
using testsupport::TempDir;

// One node of a test document; detail text unless said otherwise.
struct TNode {
    // Zero-based page index. It has to stay below the page count given to MakeDoc, which adds no
    // page on demand.
    int page;
    // Number of the record the node belongs to. Nodes with the same number in succession form one
    // row, and 0 marks an unnumbered node that the grid leaves out.
    int32_t rowNo;
    double x;
    // Element name that ties a text to its column. When it is empty, the column is numbered and
    // the text is placed by position.
    std::string name;
    std::string text;
    // The two defaulted members come last so that a brace list for plain detail text can stop
    // after the text.
    TRptBandKind band = kRptBandDetail;
    int32_t kind = kRptLirText;
};

// Nodes are added in list order, and that order is the emission order several grid cases depend
// on. Only x varies between nodes; the other geometry arguments are the same for each, so a case
// controls column order through x alone.
std::unique_ptr<TRptLirDoc> MakeDoc(const std::vector<TNode>& nodes, int pages = 1) {
    auto doc = std::make_unique<TRptLirDoc>();
    // Pages come first because the loop below fetches them by index, and a node may go to any of
    // them.
    for (int p = 0; p < pages; ++p) doc->NewPage();
    for (const TNode& n : nodes) {
        TRptLirNode node = RptLirTextNode(n.x, 0, 10, 5, n.text, nullptr, false);
        // The node is built as text and its kind is then overwritten, so a rectangle in these
        // tests still carries a text. That shows the grid rejects it by kind and not because it is
        // empty.
        node.kind = n.kind;
        node.bandKind = n.band;
        node.rowNo = n.rowNo;
        node.elemName = n.name;
        doc->Page(n.page)->Add(node);
    }
    return doc;
}

// "col|col" then " / cell|cell" per row.
std::string Show(const TRptDataGrid& g) {
    // An empty grid gives an empty string. An empty cell leaves nothing between its bars, so a row
    // holding "1" and an empty second cell reads " / 1|".
    std::string out;
    for (size_t i = 0; i < g.columns.size(); ++i) out += (i ? "|" : "") + g.columns[i];
    for (const auto& row : g.rows) {
        out += " /";
        for (size_t i = 0; i < row.size(); ++i) out += (i ? "|" : " ") + row[i];
    }
    return out;
}

// Each case lists nodes in emission order and gives the grid as Show prints it. Columns come from
// the first record, sorted by x; later texts find their column by name, or by emission position
// when the name is empty or unknown.
TEST(ReportDataGrid, RebuildsRowsAndColumnsFromDetailText) {
    struct Case {
        const char* what;
        std::vector<TNode> nodes;
        std::string grid;
    };
    // In the stranger case, "new" is the first node of record 2 and takes free column 0, while "b"
    // goes to column 1 by name. "late" is the third node of record 3 and a two-column grid has no
    // place for it. In the returning-record case, record 1 has two nodes in separate runs, so it
    // makes two columns but also two rows.
    const Case cases[] = {
        {"nothing but other bands, shapes and unnumbered rows",
         {{0, 1, 0, "a", "h", kRptBandPageHeader},
          {0, 1, 0, "a", "r", kRptBandDetail, kRptLirRect},
          {0, 0, 0, "a", "zero"}},
         ""},
        {"unnamed elements are numbered",
         {{0, 1, 0, "", "a1"},
          {0, 1, 5, "", "b1"},
          {0, 1, 9, "", "c1"},
          {0, 2, 0, "", "a2"},
          {0, 2, 5, "", "b2"},
          {0, 2, 9, "", "c2"}},
         "Col1|Col2|Col3 / a1|b1|c1 / a2|b2|c2"},
        {"columns ordered by x, names land by name",
         {{0, 1, 50, "amount", "5"}, {0, 1, 10, "id", "1"}, {0, 2, 10, "id", "2"}, {0, 2, 50, "amount", "6"}},
         "id|amount / 1|5 / 2|6"},
        {"an unnamed third column is Col3 after named ones",
         {{0, 1, 0, "a", "x"}, {0, 1, 1, "b", "y"}, {0, 1, 2, "", "z"}},
         "a|b|Col3 / x|y|z"},
        {"equal x keeps emission order",
         {{0, 1, 5, "p", "first"}, {0, 1, 5, "q", "second"}, {0, 1, 1, "r", "left"}},
         "r|p|q / left|first|second"},
        {"unnamed nodes land by emission position, not by x",
         {{0, 1, 5, "", "first"}, {0, 1, 1, "", "left"}},
         "Col1|Col2 / first|left"},
        {"a repeated name fills its first column, the later text winning",
         {{0, 1, 0, "v", "one"}, {0, 1, 5, "v", "two"}},
         "v|v / two|"},
        {"a stranger lands by position while one is free, else nowhere",
         {{0, 1, 0, "a", "a1"},
          {0, 1, 5, "b", "b1"},
          {0, 2, 0, "new", "n2"},
          {0, 2, 5, "b", "b2"},
          {0, 3, 0, "a", "a3"},
          {0, 3, 5, "b", "b3"},
          {0, 3, 9, "late", "gone"}},
         "a|b / a1|b1 / n2|b2 / a3|b3"},
        {"runs of row numbers make rows, a record may come back; all its nodes make columns",
         {{0, 1, 0, "a", "1"}, {0, 2, 0, "a", "2"}, {0, 1, 0, "a", "1 again"}},
         "a|a / 1| / 2| / 1 again|"},
        {"a record across a page break stays one row; the first record's nodes anywhere make columns",
         {{0, 1, 0, "a", "a1"},
          {1, 9, 0, "", "head", kRptBandPageHeader},
          {1, 1, 5, "b", "b1"},
          {1, 2, 0, "a", "a2"}},
         "a|b / a1|b1 / a2|"},
    };
    for (const Case& c : cases) {
        // Two pages for each case, since the page-break case puts nodes on page 1; the extra empty
        // page adds nothing to the other grids.
        const auto doc = MakeDoc(c.nodes, 2);
        EXPECT_EQ(Show(RptLirDataGrid(doc.get())), c.grid) << c.what;
    }
}

struct TTextFiles {
    // The member order matters: both the expected values and ExportText fill this struct by
    // position, and all three are strings, so a swap would still compile.
    std::string csv, json, xml;
};

// Runs the three exporters on the same document and reads the files back while the temporary
// directory is still in scope. The returned strings do not depend on it.
TTextFiles ExportText(const TRptLirDoc& doc) {
    TempDir dir;
    RptExportCsvFile(&doc, dir.Path("t.csv"));
    RptExportJsonFile(&doc, dir.Path("t.json"));
    RptExportXmlFile(&doc, dir.Path("t.xml"));
    return {ReadFile(dir.Path("t.csv")), ReadFile(dir.Path("t.json")), ReadFile(dir.Path("t.xml"))};
}

// Whole files are compared, so line ends, indentation and the presence or absence of a final line
// break are all part of the contract. JSON, for instance, ends without a line break while CSV and
// XML end in CRLF.
TEST(ReportTableExport, TextFormatsWriteTheExactBytes) {
    struct Case {
        const char* what;
        int pages;
        std::vector<TNode> nodes;
        TTextFiles want;
    };
    const Case cases[] = {
        {"no table",
         3,
         {},
         {"\r\n", "{\"pageCount\":3,\"rows\":[]}",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<report pageCount=\"3\">\r\n</report>\r\n"}},
        {"quoting and escapes",
         1,
         {{0, 1, 0, "id", "7"},
          {0, 1, 5, "name", "Ann & Bob"},
          {0, 2, 0, "id", "a\"b\"c"},
          {0, 2, 5, "name", "x\ny"},
          {0, 3, 0, "id", ";"},
          {0, 3, 5, "name", "\t\x1b\xC3\xA9'"}},
         {"id,name\r\n7,Ann & Bob\r\n\"a\"\"b\"\"c\",\"x\ny\"\r\n;,\t\x1b\xC3\xA9'\r\n",
          "{\"pageCount\":1,\"rows\":[{\"id\":\"7\",\"name\":\"Ann & Bob\"},{\"id\":\"a\\\"b\\\"c\",\"name\":"
          "\"x\\ny\"},{\"id\":\";\",\"name\":\"\\t\\u001B\xC3\xA9'\"}]}",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<report pageCount=\"1\">\r\n"
          "  <row id=\"7\" name=\"Ann &amp; Bob\"/>\r\n"
          "  <row id=\"a&quot;b&quot;c\" name=\"x&#10;y\"/>\r\n"
          "  <row id=\";\" name=\"&#9;\xEF\xBF\xBD\xC3\xA9&apos;\"/>\r\n</report>\r\n"}},
        {"names as XML names, empty cells and an all-empty row",
         1,
         {{0, 1, 0, "first name", ""}, {0, 1, 5, "", "b"}, {0, 2, 0, "first name", ""}, {0, 2, 5, "", ""}},
         {"first name,Col2\r\n,b\r\n,\r\n",
          "{\"pageCount\":1,\"rows\":[{\"first name\":\"\",\"Col2\":\"b\"},{\"first "
          "name\":\"\",\"Col2\":\"\"}]}",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<report pageCount=\"1\">\r\n"
          "  <row first_name=\"\" Col2=\"b\"/>\r\n  <row first_name=\"\" Col2=\"\"/>\r\n</report>\r\n"}},
    };
    for (const Case& c : cases) {
        const auto doc = MakeDoc(c.nodes, c.pages);
        const TTextFiles got = ExportText(*doc);
        EXPECT_EQ(got.csv, c.want.csv) << c.what;
        EXPECT_EQ(got.json, c.want.json) << c.what;
        EXPECT_EQ(got.xml, c.want.xml) << c.what;
    }
}

// Lowercase digits match what Python's bytes.hex() prints, so the two sides can be compared as
// strings.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: with a signed char, a byte such as 0xC3 would be negative and the
    // shift would index before the digit table.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Texts with every kind of line break and characters XML 1.0 forbids go
// through the XML table and an SVG page; python3's XML reader must accept
// both files and give back each text, line breaks as they were and each
// forbidden character as U+FFFD.
TEST(ReportTableExport, XmlAndSvgHoldOnlyWhatXmlAllowsAndKeepLineBreaks) {
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string text, back;
    };
    // The text with a NUL needs its explicit length of 13, or it would end at "nul". Its literal
    // is split after \x07 because the "e" of "esc" would otherwise be read as another hex digit.
    // The bytes EF BF BE and EF BF BF are U+FFFE and U+FFFF, which XML forbids, whereas 0x7F is
    // allowed and must survive.
    const Case cases[] = {
        {"two\nlines", "two\nlines"},
        {"crlf\r\nend\r", "crlf\r\nend\r"},
        {"tab\there", "tab\there"},
        {std::string("nul\0bell\x07"
                     "esc\x1b",
                     13),
         "nul" + fffd + "bell" + fffd + "esc" + fffd},
        {"vt\x0b ff\x0c us\x1f", "vt" + fffd + " ff" + fffd + " us" + fffd},
        {"nonchar \xEF\xBF\xBE\xEF\xBF\xBF kept \xC3\xA9 \x7f",
         "nonchar " + fffd + fffd + " kept \xC3\xA9 \x7f"},
        {"<&>\"'", "<&>\"'"},
    };
    std::vector<TNode> nodes;
    // Row numbers start at 1 because 0 would drop the node. Sharing the name "v" gives one column
    // with one text per row, in case order.
    for (size_t i = 0; i < std::size(cases); ++i)
        nodes.push_back({0, static_cast<int32_t>(i + 1), 0, "v", cases[i].text});
    const auto doc = MakeDoc(nodes);
    doc->pageWidth = 210;
    doc->pageHeight = 297;
    TempDir dir;
    RptExportXmlFile(doc.get(), dir.Path("t.xml"));
    RptExportSvgFile(*doc, dir.Path("t.svg"));
    // An XML reader turns a literal CR LF into LF, and a literal line break inside an attribute
    // into a space, so the texts come back intact only if the exporters write character
    // references. The script prints hex so that line breaks within a text cannot disturb the
    // line-by-line output.
    const std::string out = RunPython(
        "import sys, xml.etree.ElementTree as ET\n"
        "rows = ET.parse(sys.argv[1]).getroot().findall('row')\n"
        "texts = ET.parse(sys.argv[2]).getroot().findall('{http://www.w3.org/2000/svg}text')\n"
        "for r in rows: print('xml', r.get('v').encode().hex())\n"
        "for t in texts: print('svg', (t.text or '').encode().hex())\n",
        {dir.Path("t.xml"), dir.Path("t.svg")});
    // The expected lines follow the script's order: all table rows first, then all SVG texts.
    std::string want;
    for (const char* format : {"xml", "svg"})
        for (const Case& c : cases) want += std::string(format) + " " + Hex(c.back) + "\n";
    EXPECT_EQ(out, want);
}

// Column names that are no XML names still give a file a reader accepts,
// one attribute per column, the cell under each.
TEST(ReportTableExport, XmlColumnNamesAreMadeXmlNames) {
    // The second name collides with the first once its space is replaced, so it gets the suffix
    // _2; a repeated attribute would make the file ill-formed. Names that may not start with a
    // digit or hyphen gain a leading underscore, the colon is replaced, and the empty seventh name
    // becomes Col7.
    const std::vector<std::string> names = {"first name",
                                            "first_name",
                                            "1st",
                                            "-x",
                                            "a:b",
                                            "Gr\xC3\xB6\xC3\x9F"
                                            "e",
                                            ""};
    std::vector<TNode> nodes;
    // A rising x keeps the columns in the order of the list, so cell c0 belongs to the first name
    // and so on.
    for (size_t i = 0; i < names.size(); ++i)
        nodes.push_back({0, 1, static_cast<double>(10 * i), names[i], "c" + std::to_string(i)});
    const auto doc = MakeDoc(nodes);
    TempDir dir;
    RptExportXmlFile(doc.get(), dir.Path("t.xml"));
    // Keys are printed as they are, not as hex, so the comparison also relies on Python writing
    // its output as UTF-8.
    const std::string out = RunPython(
        "import sys, xml.etree.ElementTree as ET\n"
        "for k, v in ET.parse(sys.argv[1]).getroot().find('row').attrib.items(): print(k, v)\n",
        {dir.Path("t.xml")});
    EXPECT_EQ(out,
              "first_name c0\nfirst_name_2 c1\n_1st c2\n_-x c3\na_b c4\nGr\xC3\xB6\xC3\x9F"
              "e c5\nCol7 c6\n");
}

// Reads a little-endian value: bytes 34 12 give 0x1234. The use of at() makes an offset past the
// end throw instead of reading stray memory, and the 32-bit unsigned result lets Le32 shift the
// upper half by 16 without overflowing a signed int.
uint32_t Le16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8;
}
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

// The records of a BIFF stream, each its type and body.
struct TRecord {
    uint32_t type;
    std::string body;
};
std::vector<TRecord> Records(const std::string& stream) {
    std::vector<TRecord> out;
    // Each record has a four-byte header, two bytes of type and two of body length, and the length
    // does not count the header. Fewer than four trailing bytes end the walk, and a body cut short
    // is returned as far as it goes.
    for (size_t at = 0; at + 4 <= stream.size();) {
        const uint32_t len = Le16(stream, at + 2);
        out.push_back({Le16(stream, at), stream.substr(at + 4, len)});
        at += 4 + len;
    }
    return out;
}

TEST(ReportXlsExport, EmptyTableGivesTheSmallestWorkbookFile) {
    const std::string stream = RptXlsWorkbook(TRptDataGrid{});
    // The globals and the sheet take 42 bytes each, headers included.
    ASSERT_EQ(stream.size(), 84u);
    const std::vector<TRecord> recs = Records(stream);
    ASSERT_EQ(recs.size(), 6u);
    // In order: BOF, BOUNDSHEET and EOF for the globals, then BOF, DIMENSIONS and EOF for the
    // sheet.
    const uint32_t types[] = {0x0809, 0x0085, 0x000A, 0x0809, 0x0200, 0x000A};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(recs[i].type, types[i]) << i;
    // BOUNDSHEET begins with the stream offset of the sheet's BOF, so this value has to change
    // whenever a record is added to the globals.
    EXPECT_EQ(Le32(recs[1].body, 0), 42u) << "the sheet's BOF follows the globals";
    EXPECT_EQ(recs[1].body.substr(8), "Report");
    EXPECT_EQ(Le16(recs[3].body, 2), 0x0010u);
    EXPECT_EQ(Le32(recs[4].body, 4), 1u) << "one row: the header";
    EXPECT_EQ(Le16(recs[4].body, 10), 0u) << "no columns";

    const std::string file = RptXlsCompoundFile(stream);
    // A 512-byte header and four 512-byte sectors: mini stream, mini FAT, directory and FAT.
    // Sector n starts at 512 + 512 * n, which gives the offsets 512, 1024, 1536 and 2048 used
    // below.
    ASSERT_EQ(file.size(), 2560u);
    EXPECT_EQ(file.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    struct Field {
        size_t at;
        uint32_t value;
        bool wide;
    };
    // The entries at 44 to 76 describe that layout: one FAT sector, directory at sector 2, streams
    // under 4096 bytes in the mini stream, one mini FAT sector at sector 1, no further DIFAT
    // sectors, and the FAT itself at sector 3. The next FAT slot, at 80, is marked free.
    const Field header[] = {
        {24, 0x003E, false}, {26, 3, false}, {28, 0xFFFE, false},    {30, 9, false},
        {32, 6, false},      {40, 0, true},  {44, 1, true},          {48, 2, true},
        {56, 4096, true},    {60, 1, true},  {64, 1, true},          {68, 0xFFFFFFFE, true},
        {72, 0, true},       {76, 3, true},  {80, 0xFFFFFFFF, true},
    };
    for (const Field& f : header) EXPECT_EQ(f.wide ? Le32(file, f.at) : Le16(file, f.at), f.value) << f.at;
    EXPECT_EQ(file.substr(512, 84), stream) << "mini stream in sector 0";
    // The 84 bytes need two mini sectors of 64 bytes, so entry 0 points to entry 1 and entry 1
    // ends the chain.
    EXPECT_EQ(Le32(file, 1024), 1u) << "mini FAT";
    EXPECT_EQ(Le32(file, 1028), 0xFFFFFFFEu);
    // Directory entries are 128 bytes long, with the name length at 64, the first sector at 116
    // and the size at 120. Name lengths count UTF-16 bytes with the terminator: "Workbook" has 8
    // characters, so (8 + 1) * 2 = 18. The first entry, the root, owns the mini stream, so its
    // size is the two mini sectors, 128 bytes.
    const size_t dir = 1536;
    EXPECT_EQ(Le16(file, dir + 64), 22u);
    EXPECT_EQ(Le32(file, dir + 116), 0u);
    EXPECT_EQ(Le32(file, dir + 120), 128u);
    EXPECT_EQ(Le16(file, dir + 128 + 64), 18u);
    EXPECT_EQ(Le32(file, dir + 128 + 116), 0u);
    EXPECT_EQ(Le32(file, dir + 128 + 120), 84u);
    EXPECT_EQ(Le16(file, dir + 256 + 64), 2u);
    // The first three sectors are each a chain of one, the fourth is marked as a FAT sector, and
    // the entry after it is free.
    const uint32_t fat[] = {0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Le32(file, 2048 + 4 * i), fat[i]) << i;
}

TEST(ReportXlsExport, CellsBecomeNumbersOrLabels) {
    struct Case {
        std::string text;
        uint32_t type;  // 0x0203 NUMBER, 0x0204 LABEL
        double number;
        std::string label;  // option byte and characters
    };
    // Only a text that is a number from end to end becomes NUMBER; a percent sign, a decimal comma
    // or a leading space keeps it a label. Option byte 0 means one byte per character and 1 means
    // UTF-16LE, so the euro sign U+20AC is stored as AC 20 and a character beyond U+FFFF as a
    // surrogate pair. A lone byte C3, which is not valid UTF-8, is kept as that byte.
    const Case cases[] = {
        {"12.50", 0x0203, 12.5, ""},
        {"1e3", 0x0203, 1000, ""},
        {"-0.5", 0x0203, -0.5, ""},
        {"12%", 0x0204, 0,
         std::string("\0"
                     "12%",
                     4)},
        {"1,5", 0x0204, 0,
         std::string("\0"
                     "1,5",
                     4)},
        {"", 0x0204, 0, std::string("\0", 1)},
        {" 5", 0x0204, 0,
         std::string("\0"
                     " 5",
                     3)},
        {"\xC3\xA9", 0x0204, 0, std::string("\0\xE9", 2)},
        {"\xE2\x82\xAC", 0x0204, 0, std::string("\x01\xAC\x20", 3)},
        {"\xF0\x9F\x98\x80", 0x0204, 0, std::string("\x01\x3D\xD8\x00\xDE", 5)},
        {"\xC3", 0x0204, 0, std::string("\0\xC3", 2)},
    };
    TRptDataGrid grid;
    grid.columns = {"v"};
    for (const Case& c : cases) grid.rows.push_back({c.text});
    const std::vector<TRecord> recs = Records(RptXlsWorkbook(grid));
    // Besides one record per data cell there are seven: BOF, BOUNDSHEET, EOF, BOF, DIMENSIONS, the
    // header's LABEL and the final EOF. Six of them precede the data, hence index 6 + i below.
    ASSERT_EQ(recs.size(), 7 + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const TRecord& r = recs[6 + i];
        EXPECT_EQ(r.type, c.type) << c.text;
        // Row 0 is the header, so the first data cell is in row 1.
        EXPECT_EQ(Le16(r.body, 0), i + 1) << c.text;
        EXPECT_EQ(Le16(r.body, 2), 0u) << c.text;
        if (c.type == 0x0203) {
            double v = 0;
            ASSERT_EQ(r.body.size(), 14u);
            // The double follows the row, column and format fields of two bytes each. Copying
            // avoids an unaligned read, and the comparison assumes a little-endian host.
            std::memcpy(&v, r.body.data() + 6, 8);
            EXPECT_EQ(v, c.number) << c.text;
        } else {
            // The count field is in characters, not bytes, and a surrogate pair counts as two: (5
            // - 1) / 2 = 2.
            const size_t width = c.label[0] ? 2 : 1;
            EXPECT_EQ(Le16(r.body, 6), (c.label.size() - 1) / width) << c.text;
            EXPECT_EQ(r.body.substr(8), c.label) << c.text;
        }
    }
}

TEST(ReportXlsExport, SmallStreamsGoToTheMiniStream) {
    // 84 bytes of frame, a one-letter header LABEL (14) and a data LABEL of
    // 13 bytes plus its text.
    for (const auto& [text, mini] : {std::pair{size_t{3984}, true}, std::pair{size_t{3985}, false}}) {
        // With 3984 letters the stream is 84 + 14 + 13 + 3984 = 4095 bytes, the longest that still
        // goes to the mini stream. One more letter reaches the 4096 cutoff and moves it to
        // ordinary sectors.
        TRptDataGrid grid{{"a"}, {{std::string(text, 'x')}}};
        const std::string stream = RptXlsWorkbook(grid);
        ASSERT_EQ(stream.size(), mini ? 4095u : 4096u);
        const std::string file = RptXlsCompoundFile(stream);
        // The directory's place depends on how many sectors come before it, so it is looked up
        // through the header.
        const size_t dir = 512 + 512 * Le32(file, 48);
        EXPECT_EQ(Le32(file, dir + 116), mini ? 0u : 0xFFFFFFFEu) << text;
        // The root's size is rounded up to whole mini sectors, 4095 to 64 * 64 = 4096, while the
        // workbook entry below keeps the exact length.
        EXPECT_EQ(Le32(file, dir + 120), mini ? 4096u : 0u) << text;
        EXPECT_EQ(Le32(file, dir + 128 + 120), stream.size()) << text;
        // The mini FAT sits directly before the directory when there is one; otherwise its start
        // is the end-of-chain mark.
        EXPECT_EQ(Le32(file, 60), mini ? Le32(file, 48) - 1 : 0xFFFFFFFEu) << text;
        if (!mini) {
            EXPECT_EQ(file.substr(512, stream.size()), stream);
        }
    }
}

// count rows of one cell each.
std::vector<std::vector<std::string>> Rows(size_t count, const std::string& cell) {
    return std::vector<std::vector<std::string>>(count, std::vector<std::string>{cell});
}

TEST(ReportXlsExport, RefusesTablesTooLargeForTheFormat) {
    const std::string refused = "XLS export: too large for the format";
    struct Case {
        const char* what;
        TRptDataGrid grid;
        bool fits;
    };
    std::vector<Case> cases;
    // The header takes one of the 65,536 rows, which leaves 65,535 for data.
    cases.push_back({"65,536 rows with the header", TRptDataGrid{{"a"}, Rows(65535, "")}, true});
    cases.push_back({"65,537 rows with the header", TRptDataGrid{{"a"}, Rows(65536, "")}, false});
    cases.push_back({"256 columns", TRptDataGrid{std::vector<std::string>(256, "c"), {}}, true});
    cases.push_back({"257 columns", TRptDataGrid{std::vector<std::string>(257, "c"), {}}, false});
    // A label body is 8 bytes of fields, one option byte and the text: 8 + 1 + 65,526 = 65,535,
    // the largest value the 16-bit record length can hold.
    cases.push_back({"a label body of 65,535 bytes", TRptDataGrid{{std::string(65526, 'x')}, {}}, true});
    cases.push_back({"a label body of 65,536 bytes", TRptDataGrid{{std::string(65527, 'x')}, {}}, false});
    // Here the limit counts stored bytes, not characters: 32,764 euro signs at two bytes each,
    // plus 9, make 65,537.
    cases.push_back({"a wide label over the limit", TRptDataGrid{{"a"}, {{[] {
                                                                     std::string s;
                                                                     for (int i = 0; i < 32764; ++i)
                                                                         s += "\xE2\x82\xAC";
                                                                     return s;
                                                                 }()}}},
                     false});
    // 118 labels of 60,000 bytes make a stream of 7,081,632 bytes; one more
    // passes the 7,087,104 (13,842 sectors) the header's 109 FAT sectors chain.
    cases.push_back(
        {"a stream the FAT can chain", TRptDataGrid{{"a"}, Rows(118, std::string(60000, 'x'))}, true});
    // Each FAT sector holds 128 entries, so 109 of them cover 13,952 sectors. The FAT sectors
    // themselves and one directory sector use 110 of those, which leaves the 13,842 for the
    // stream.
    cases.push_back(
        {"a stream beyond the FAT", TRptDataGrid{{"a"}, Rows(119, std::string(60000, 'x'))}, false});
    for (const Case& c : cases) {
        if (c.fits) {
            EXPECT_NO_THROW(RptXlsCompoundFile(RptXlsWorkbook(c.grid))) << c.what;
        } else {
            // The lambda covers both steps, so a refusal from either the workbook or the compound
            // file satisfies the test.
            rpttest::ExpectDataError([&] { RptXlsCompoundFile(RptXlsWorkbook(c.grid)); }, 9999, refused);
        }
    }

    // The export itself refuses before it creates the file.
    std::vector<TNode> wide;
    // One record of 257 unnamed nodes gives 257 columns, one more than the format takes.
    for (int i = 0; i < 257; ++i) wide.push_back({0, 1, static_cast<double>(i), "", "x"});
    const auto doc = MakeDoc(wide);
    TempDir dir;
    const std::string path = dir.Path("wide.xls");
    rpttest::ExpectDataError([&] { RptExportXlsFile(doc.get(), path); }, 9999, refused);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ReportXlsxExport, ColumnLettersAndSheetCells) {
    // One- and two-letter names number 26 + 26 * 26 = 702, so index 701 is the last of them and
    // 702 starts the three-letter names. A negative index gives an empty string.
    const std::pair<int, const char*> refs[] = {{0, "A"},    {25, "Z"},    {26, "AA"}, {27, "AB"},
                                                {701, "ZZ"}, {702, "AAA"}, {-1, ""}};
    for (const auto& [index, letters] : refs) EXPECT_EQ(ColRef(index), letters) << index;

    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    const std::string tail = "</sheetData></worksheet>";
    // As in the XLS workbook, a table without columns still has its header row.
    EXPECT_EQ(RptXlsxSheet(TRptDataGrid{}), head + "<row r=\"1\"></row>" + tail);
    // "7" and "-0.5" become plain values, while " 5" stays text as it does in XLS. Data texts
    // carry xml:space="preserve" so that a reader keeps leading spaces, and an empty cell is still
    // written.
    const TRptDataGrid grid{{"id", "name"}, {{"7", "Ann"}, {"-0.5", "a & b"}, {" 5", ""}}};
    EXPECT_EQ(RptXlsxSheet(grid),
              head +
                  "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>id</t></is></c>"
                  "<c r=\"B1\" t=\"inlineStr\"><is><t>name</t></is></c></row>"
                  "<row r=\"2\"><c r=\"A2\"><v>7</v></c>"
                  "<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Ann</t></is></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>-0.5</v></c>"
                  "<c r=\"B3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a &amp; b</t></is></c></row>"
                  "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> 5</t></is></c>"
                  "<c r=\"B4\" t=\"inlineStr\"><is><t xml:space=\"preserve\"></t></is></c></row>" +
                  tail);
}

// Python's zipfile reads the archive: members in order, stored, with their
// sizes and local-header offsets, CRCs checked, and the end record's
// directory offset the sum of the local parts.
TEST(ReportXlsxExport, PackageIsAStoredArchiveOfFiveParts) {
    TempDir dir;
    const std::string path = dir.Path("empty.xlsx");
    const auto doc = MakeDoc({});
    RptExportXlsxFile(doc.get(), path);
    // The end record closes with the four-byte directory offset and a two-byte comment length.
    // With no archive comment, the offset is therefore found at -6 to -2 from the end of the file.
    const std::string out = RunPython(
        "import sys, zipfile, struct\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist():\n"
        "    print(i.filename, i.compress_type, i.file_size, i.header_offset, i.date_time[3:], i.CRC == "
        "(zipfile.crc32(z.read(i)) & 0xffffffff))\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "print(struct.unpack('<I', data[-6:-2])[0])\n",
        {path});
    const std::string sheet = RptXlsxSheet(TRptDataGrid{});
    struct Member {
        std::string name;
        size_t size;
    };
    // The first four sizes are fixed byte counts and must be updated along with any change to
    // those parts; only the sheet's is computed.
    const Member members[] = {{"[Content_Types].xml", 557},
                              {"_rels/.rels", 295},
                              {"xl/workbook.xml", 283},
                              {"xl/_rels/workbook.xml.rels", 296},
                              {"xl/worksheets/sheet1.xml", sheet.size()}};
    std::string want;
    size_t offset = 0;
    for (const Member& m : members) {
        want += m.name + " 0 " + std::to_string(m.size) + " " + std::to_string(offset) + " (0, 0, 0) True\n";
        // A local header is 30 bytes plus the name, with no extra field and nothing after the
        // data. The second member therefore starts at 30 + 19 + 557 = 606.
        offset += 30 + m.name.size() + m.size;
    }
    // After the last member the running offset is where the central directory begins.
    want += std::to_string(offset) + "\n";
    EXPECT_EQ(out, want);
}

// The check takes only lengths, so the 4 GiB limits can be tested without building such data.
TEST(ReportXlsxExport, RefusesArchivesBeyondThirtyTwoBitSizes) {
    const uint64_t max = 0xFFFFFFFFull;
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, uint64_t>> members;
        bool fits;
    };
    // Each pair is a name length and a data size. The first case comes to 30 + 1 + (max - 31) =
    // max exactly, and one more byte is refused. Two halves would each fit, but their headers push
    // the sum past the limit. The 65,536 empty members total only about 2 MB, so it is their
    // number, too large for a 16-bit count, that is refused.
    const Case cases[] = {
        {"one member filling the offsets", {{1, max - 31}}, true},
        {"one member one byte over", {{1, max - 30}}, false},
        {"a member of 4 GiB", {{1, max + 1}}, false},
        {"members adding up past 4 GiB", {{1, max / 2}, {1, max / 2}}, false},
        {"65,536 members", std::vector<std::pair<uint64_t, uint64_t>>(65536, {1, 0}), false},
    };
    for (const Case& c : cases) {
        if (c.fits) {
            EXPECT_NO_THROW(RptZipCheckLimits(c.members)) << c.what;
        } else {
            rpttest::ExpectDataError([&] { RptZipCheckLimits(c.members); }, 9999,
                                     "XLSX export: too large for the format");
        }
    }
}

}  // namespace
}  // namespace zorva
