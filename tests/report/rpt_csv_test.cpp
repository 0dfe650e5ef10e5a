/*
 * Checks CSV reading from the bottom up: first delimiter detection and the parser as plain
 * functions, then the provider that uses a source string and an option string to open a cursor.
 * Successful reads are flattened to text by the shared report helpers, so a whole result is
 * compared as one field list and a list of rows. Failures are expected from Open itself, before a
 * row is fetched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "report/rpt_csv_provider.h"
#include "report/rpt_error.h"
#include "report/report_support.h"
#include "support/oracle.h"

namespace {

using namespace zorva;
using Table = std::vector<std::vector<std::string>>;

using rpttest::Show;

using Read = rpttest::TRead;

Read ReadAll(const std::string& source, const std::string& query, const std::vector<TRptParam>& params = {}) {
    TRptCsvProvider provider;
    return rpttest::ReadProvider(provider, source, query, params);
}

// Only Open runs inside the try, so an error that came later, during Fetch, would count as
// missing.
void ExpectDataError(const std::string& source, const std::string& query, int32_t code,
                     const std::string& message) {
    TRptCsvProvider provider;
    try {
        provider.Open(source, query, {});
        ADD_FAILURE() << "no error for " << source << " / " << query;
    } catch (const ERptDataError& e) {
        EXPECT_EQ(e.code, code) << source;
        EXPECT_EQ(std::string(e.what()), message) << source;
    }
}

// A semicolon or tab has to occur more often than its rivals to win, and the comma is the
// fallback. A lone carriage return ends the first line as well: in "a\r;;;,b" only "a" is counted,
// which leaves the comma.
TEST(CsvDelimiter, DetectedFromTheFirstLineOutsideQuotes) {
    struct Case {
        const char* text;
        char expected;
    };
    const Case cases[] = {
        {"a;b;c,d", ';'},  // two semicolons against one comma
        {"a;b,c", ','},    // a tie goes to the comma
        {"a\tb", '\t'},
        {"a\tb;c", ','},        // tab and semicolon tie, neither beats the comma
        {"\"x,y,z\";b", ';'},   // commas inside quotes do not count
        {"a;b\nc,d,e,f", ';'},  // only the first line counts
        {"a\r;;;,b", ','},
        {"\"a\nb,c,d\";e\n", ';'},  // a line end inside quotes does not end the line
        {"", ','},
        {"plain", ','},
    };
    for (const Case& c : cases) EXPECT_EQ(RptCsvDetectDelim(c.text), c.expected) << c.text;
}

// A row whose only cell is empty is dropped, while "," makes two empty cells and is kept. A
// delimiter at the end adds a last empty cell, a leading UTF-8 byte order mark is removed, and a
// quote inside a cell switches quoting on or off without being copied.
TEST(CsvParse, RowsAndCells) {
    struct Case {
        const char* text;
        char delimiter;
        Table expected;
    };
    const Case cases[] = {
        {"a,b\r\n\r\nc,d", ',', {{"a", "b"}, {"c", "d"}}},
        {"a,b\n\nc,d\n", ',', {{"a", "b"}, {"c", "d"}}},
        {"x,", ',', {{"x", ""}}},
        {"\"say \"\"hi\"\"\",2", ',', {{"say \"hi\"", "2"}}},
        {"\"line1\r\nline2\",z\n", ',', {{"line1\r\nline2", "z"}}},
        {"ab\"c,d\"e,f", ',', {{"abc,de", "f"}}},  // quotes in the middle of a cell
        {"\"\"", ',', {}},                         // one empty cell is a blank line
        {",", ',', {{"", ""}}},
        {"a\rb\r", ',', {{"a"}, {"b"}}},
        {"\xEF\xBB\xBFh;i", ';', {{"h", "i"}}},
        {" a , b ", ',', {{" a ", " b "}}},  // cells are not trimmed
        {"a;b,c", ';', {{"a", "b,c"}}},
        {"", ',', {}},
        {"\n\n\r\n", ',', {}},
    };
    for (const Case& c : cases) EXPECT_EQ(RptCsvParse(c.text, c.delimiter), c.expected) << c.text;
}

TEST(CsvParse, UnterminatedQuoteRaises) {
    // In the third text the two closing quotes count as one escaped quote, so the field is still
    // open at the end. The fourth opens a quote as its very last byte.
    for (const char* text : {"\"abc", "a,\"b\nc", "\"x\"\"", "a,b\n\""}) {
        try {
            RptCsvParse(text, ',');
            ADD_FAILURE() << text;
        } catch (const ERptDataError& e) {
            EXPECT_EQ(e.code, 4008);
            EXPECT_EQ(std::string(e.what()), "CSV: unterminated quoted field");
        }
    }
}

TEST(CsvProvider, ReadsInlineTextWithOptions) {
    struct Case {
        const char* source;
        const char* query;
        // Written as name:kind. The rows show what the numbers mean here: 1 bool, 2 int, 3 float,
        // 4 date, 5 string.
        const char* fields;
        std::vector<std::string> rows;
    };
    // Options may be split by blanks or commas and ignore case. Blank cells become null even with
    // raw, which otherwise keeps cell text as it is; header names are trimmed in both modes. Short
    // rows are filled with null and surplus cells dropped. A column with no values is a string,
    // and one mixing 1.5 and 2 is a float. 45322 is 2024-01-31 counted in days from 1899-12-30.
    const Case cases[] = {
        {"text:id,name\n1,Ann\n2,\"B, b\"", "", "id:2,name:5", {"int:1|str:[Ann]", "int:2|str:[B, b]"}},
        {"TEXT:a\tb\n1\t2", "noheader, delim=tab", "F1:5,F2:5", {"str:[a]|str:[b]", "str:[1]|str:[2]"}},
        {"TEXT:a\tb\n1\t2", "NOHEADER delim=TAB", "F1:5,F2:5", {"str:[a]|str:[b]", "str:[1]|str:[2]"}},
        {"text:1,2,3\n4,5,6", "noheader", "F1:2,F2:2,F3:2", {"int:1|int:2|int:3", "int:4|int:5|int:6"}},
        {"text:a;b\n1;2", "delim=", "a:2,b:2", {"int:1|int:2"}},  // an empty delim= changes nothing
        {"text:a|b\n1|2",
         "delim=|x delim=|",
         "a:2,b:2",
         {"int:1|int:2"}},  // the last one wins, first byte counts
        {"text:a;b\n1;2", "  delim=;  ,, raw ", "a:5,b:5", {"str:[1]|str:[2]"}},
        {"text: n ,  v\n 12 , \n   ,x", "raw", "n:5,v:5", {"str:[ 12 ]|null", "null|str:[x]"}},
        {"text:n,m\n1,\n2,\n ,", "", "n:2,m:5", {"int:1|null", "int:2|null", "null|null"}},
        {"text:a,b,c\n1\n2,3,4,5", "", "a:2,b:2,c:2", {"int:1|null|null", "int:2|int:3|int:4"}},
        {"text:h1,h2", "", "h1:5,h2:5", {}},
        {"text:b,f,d\ntrue,1.5,2024-01-31\nFALSE,2,",
         "",
         "b:1,f:3,d:4",
         {"bool:true|float:1.500000|date:45322.000000", "bool:false|float:2.000000|null"}},
        {"text:,a,a\n1,2,3", "", ":2,a:2,a:2", {"int:1|int:2|int:3"}},      // empty and repeated names stay
        {"text:q:r\n:Code", "delim=:sep", "q:5,r:5", {"null|str:[Code]"}},  // the first byte after "="
    };
    for (const Case& c : cases) {
        const Read r = ReadAll(c.source, c.query);
        EXPECT_EQ(r.fields, c.fields) << c.source << " / " << c.query;
        EXPECT_EQ(r.rows, c.rows) << c.source << " / " << c.query;
    }
}

// The parameters are put into the option text before it is read: "delim=:SEP :mode" acts as
// "delim=; raw", and :SEP finds the parameter "sep" despite its case. With raw, the 1 and 2 stay
// strings.
TEST(CsvProvider, QueryTakesRunParameters) {
    const Read r =
        ReadAll("text:a;b\n1;2", "delim=:SEP :mode", {{"sep", RVStr(";")}, {"mode", RVStr("raw")}});
    EXPECT_EQ(r.fields, "a:5,b:5");
    EXPECT_EQ(r.rows, (std::vector<std::string>{"str:[1]|str:[2]"}));
}

// Row 65 lies outside the sample, so its "x" cannot change the column from int. The value is still
// delivered, as a string under an int column, so readers must not rely on the schema's kind for
// later rows.
TEST(CsvProvider, KindsComeFromTheFirst64DataRowsOnly) {
    std::string data = "text:n\n";
    for (int i = 1; i <= 64; ++i) data += std::to_string(i) + "\n";
    data += "x\n";
    TRptCsvProvider provider;
    IPtr<IRptCursor> cursor = provider.Open(data, "", {});
    ASSERT_EQ(cursor->Schema().at(0).kind, kRptVInt);
    std::vector<std::string> last;
    while (cursor->Fetch()) last.push_back(Show(cursor->GetValue(0)));
    ASSERT_EQ(last.size(), 65u);
    EXPECT_EQ(last[63], "int:64");
    EXPECT_EQ(last[64], "str:[x]");
}

// An option must match in full: "delim" without its equals sign is as unknown as "header". The
// prefix "Text:" is accepted in mixed case, but with nothing after it there are no rows.
TEST(CsvProvider, RefusesBadOptionsAndEmptyData) {
    ExpectDataError("text:a,b", "header", 4003, "CSV: unknown option \"header\" (delim= noheader raw)");
    ExpectDataError("text:a,b", "raw delim", 4003, "CSV: unknown option \"delim\" (delim= noheader raw)");
    ExpectDataError("text:\n\n", "", 4008, "CSV: no data rows");
    ExpectDataError("Text:", "", 4008, "CSV: no data rows");
    ExpectDataError("text:a,\"b", "", 4008, "CSV: unterminated quoted field");
    // Rows read before the open quote is found are dropped with the rest.
    std::string many = "text:n\n";
    // The 100 good rows reach past the 64 used for finding kinds, so Open must parse the whole
    // text to raise this error.
    for (int i = 0; i < 100; ++i) many += std::to_string(i) + "\n";
    ExpectDataError(many + "\"open\n1\n", "", 4008, "CSV: unterminated quoted field");
    // Inline data needs the whole prefix; anything shorter names a file.
    ExpectDataError("text", "", 4002, "CSV file not found: text");
}

// The people file combines a byte order mark, semicolons and CRLF line ends. Bo's empty age reads
// as null and does not stop the column from being an int.
TEST(CsvProvider, ReadsFilesAndRefusesWhatIsNotARegularFile) {
    testsupport::TempDir dir;
    const std::string file = dir.Path("people.csv");
    testsupport::WriteFile(file, "\xEF\xBB\xBFname;age\r\nAnn;31\r\nBo;\r\n");
    const Read r = ReadAll(file, "");
    EXPECT_EQ(r.fields, "name:5,age:2");
    EXPECT_EQ(r.rows, (std::vector<std::string>{"str:[Ann]|int:31", "str:[Bo]|null"}));

    const std::string empty = dir.Path("empty.csv");
    testsupport::WriteFile(empty, "");
    ExpectDataError(empty, "", 4008, "CSV: no data rows");

    const std::string missing = dir.Path("missing.csv");
    ExpectDataError(missing, "", 4002, "CSV file not found: " + missing);

    // A FIFO without a writer would block a plain open, a device gives bytes
    // without end, a folder reads as nothing: each is named for what it is,
    // not reported missing.
    const std::string fifo = dir.Path("pipe.csv");
    // If the provider opened the pipe for plain reading, the test would hang here rather than
    // fail, since nothing ever writes to it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.Path("folder.csv");
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        const char* kind;
    };
    const Case cases[] = {
        {fifo, "a FIFO"},
        {"/dev/null", "a device"},
        {"/dev/zero", "a device"},
        {folder, "a directory"},
    };
    for (const Case& c : cases)
        ExpectDataError(c.path, "", 4002, "CSV: " + c.path + " is " + c.kind + ", not a regular file");
}

}  // namespace
