#include "report/rpt_json_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_support.h"
#include "report/rpt_error.h"
#include "support/child_process.h"
#include "support/oracle.h"

namespace {

using namespace zorva;
using rpttest::Show;

using Read = rpttest::TRead;

// Every field of this provider is untyped: each value carries its own kind.
Read ReadAll(const std::string& source, const std::string& query, const std::vector<TRptParam>& params = {}) {
    TRptJsonProvider provider;
    for (const auto& f : provider.Open(source, query, params)->Schema())
        EXPECT_EQ(f.kind, kRptVNull) << f.name;
    return rpttest::ReadProvider(provider, source, query, params, false);
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A path "k.k...k" of n parts.
std::string KeyPath(int n) {
    std::string path = "k";
    for (int i = 1; i < n; ++i) path += ".k";
    return path;
}

struct ErrorCase {
    std::string source;
    std::string query;
    int32_t code;
    std::string message;
};

void ExpectErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 80) + " / " + c.query);
        rpttest::ExpectDataError([&] { ReadAll(c.source, c.query); }, c.code, c.message);
    }
}

const char* const kParseError = "JSON: parse error";
const char* const kNotArray = "JSON: path does not resolve to an array of rows";
const char* const kNoScalars = "JSON: rows contain no scalar fields";
const char* const kTooDeep = "JSON: nesting too deep";

TEST(JsonProvider, IsNamedJson) {
    TRptJsonProvider provider;
    EXPECT_EQ(provider.ProviderName(), "json");
}

TEST(JsonProvider, ScalarsBecomeValuesByTheirOwnKind) {
    struct Case {
        const char* literal;
        std::string expected;
    };
    const Case cases[] = {
        {"12", "int:12"},
        {"-7", "int:-7"},
        {"-0", "int:0"},
        {"1.5", "float:1.500000"},
        {"1e3", "float:1000.000000"},
        {"-2.5E-1", "float:-0.250000"},
        {"1-2", "float:0.000000"},  // taken whole as a number, then unreadable
        {"-", "float:0.000000"},
        {"9223372036854775807", "int:9223372036854775807"},
        {"9223372036854775808", "float:9223372036854775808.000000"},  // beyond 64 bits
        {"true", "bool:true"},
        {"false", "bool:false"},
        {"null", "null"},
        {"\"\"", "str:[]"},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\q\"", "str:[\"\\/\b\f\n\r\tq]"},
        {"\"\\u0041\\u00e9\\u20AC\"", "str:[A\xC3\xA9\xE2\x82\xAC]"},
        {"\"\\uD83D\\uDE00\"", "str:[\xF0\x9F\x98\x80]"},
        {"\"\\uD83Dx\"", "str:[\xED\xA0\xBDx]"},  // a lone high unit stands alone
        {"\"\\uD83D\\u0041\"",
         "str:[\xED\xA0\xBD"
         "A]"},  // the next escape is read on its own
        {"\"\\uD83D\\uD83D\\uDE00\"", "str:[\xED\xA0\xBD\xF0\x9F\x98\x80]"},
        {"\"\\uDE00\"", "str:[\xED\xB8\x80]"},        // a lone low unit
        {"\"\\u00zz\"", std::string("str:[\0]", 7)},  // non-hex digits count as 0
        {"\"tab\there\"", "str:[tab\there]"},         // control bytes are kept
    };
    for (const Case& c : cases) {
        const Read r = ReadAll(std::string("text:[{\"v\": ") + c.literal + "}]", "");
        EXPECT_EQ(r.fields, "v") << c.literal;
        EXPECT_EQ(r.rows, std::vector<std::string>{c.expected}) << c.literal;
    }
}

TEST(JsonProvider, ColumnsComeFromScalarMembersAndObjectsOneLevelDeep) {
    struct Case {
        const char* document;
        const char* fields;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // b.d is nested too deep and f is an array.
        {R"([{"a":1,"b":{"c":"x","d":{"e":2}},"f":[3]}])", "a,b.c", {"int:1|str:[x]"}},
        {R"([{"a":1},{"b":2}])", "a,b", {"int:1|null", "null|int:2"}},
        // Items that are not objects give no row.
        {R"([1,"s",null,[{"z":1}],{"a":true}])", "a", {"bool:true"}},
        // A key holding a dot is split again when looked up.
        {R"([{"x.y":1,"n":0}])", "x.y,n", {"null|int:0"}},
        {R"([{"x.y":1,"x":{"y":2}}])", "x.y", {"int:2"}},
        // The first of repeated keys answers; names differ by letter case.
        {R"([{"a":1,"a":2,"A":3}])", "a,A", {"int:1|int:3"}},
        // A column whose member is an object, an array or missing in another row is null there.
        {R"([{"b":{"c":1}},{"b":5},{"b":[1]},{"b":{"c":{}}}])",
         "b.c,b",
         {"int:1|null", "null|int:5", "null|null", "null|null"}},
        {R"([{"a":1,"b":{"a":2}}])", "a,b.a", {"int:1|int:2"}},
        {R"([{}, {"a":1}])", "a", {"null", "int:1"}},
    };
    for (const Case& c : cases) {
        const Read r = ReadAll(std::string("text:") + c.document, "");
        EXPECT_EQ(r.fields, c.fields) << c.document;
        EXPECT_EQ(r.rows, c.rows) << c.document;
    }
}

TEST(JsonProvider, ColumnsAreTakenFromTheFirst64ItemsOnly) {
    // 64 items without scalars (non-objects count too), then one with a: no columns.
    ExpectErrors({
        {"text:[" + Repeat("{},", 64) + R"({"a":1}])", "", 4008, kNoScalars},
        {"text:[" + Repeat("1,", 32) + Repeat("{\"f\":[1]},", 32) + R"({"a":1}])", "", 4008, kNoScalars},
        {"text:[]", "", 4008, kNoScalars},
        {R"(text:[{"a":{"b":{"c":1}}}])", "", 4008, kNoScalars},
    });
    // The 64th item still counts; later rows are read, but only for the known columns.
    const Read r = ReadAll("text:[" + Repeat("{},", 63) + R"({"a":1},{"a":2,"b":3}])", "");
    EXPECT_EQ(r.fields, "a");
    ASSERT_EQ(r.rows.size(), 65u);
    EXPECT_EQ(r.rows[63], "int:1");
    EXPECT_EQ(r.rows[64], "int:2");
}

TEST(JsonProvider, PathSelectsTheRowArray) {
    const std::string doc =
        R"(text:{"data":{"items":[{"a":1}],"n":5},"Data":{"items":[{"a":2}]},"":{"":[{"a":3}]}})";
    struct Case {
        std::string query;
        std::vector<TRptParam> params;
        std::string rows;
    };
    const Case cases[] = {
        {"data.items", {}, "int:1"},
        {" \t data.items\n", {}, "int:1"},
        {"Data.items", {}, "int:2"},  // path parts are compared exactly
        {".", {}, "int:3"},           // two empty parts
        {":Which.items", {TRptParam{"which", RVStr("Data")}}, "int:2"},
    };
    for (const Case& c : cases) {
        const Read r = ReadAll(doc, c.query, c.params);
        EXPECT_EQ(r.rows, std::vector<std::string>{c.rows}) << c.query;
    }
    EXPECT_EQ(ReadAll(R"(text:[{"a":1}])", "   ").rows, std::vector<std::string>{"int:1"});
    ExpectErrors({
        {doc, "data.x", 4003, "JSON: path segment \"x\" not found"},
        {doc, "DATA", 4003, "JSON: path segment \"DATA\" not found"},
        {doc, "data.items.x", 4003, "JSON: path segment \"x\" applied to a non-object"},
        {doc, "data.n.x", 4003, "JSON: path segment \"x\" applied to a non-object"},
        {doc, "data.", 4003, "JSON: path segment \"\" not found"},
        {doc, "data.n", 4003, kNotArray},
        {doc, "", 4003, kNotArray},
        {R"(text:[{"a":1}])", "a", 4003, "JSON: path segment \"a\" applied to a non-object"},
        {"text:\"rows\"", "", 4003, kNotArray},
    });
}

TEST(JsonProvider, MalformedDocumentsAreParseErrors) {
    ExpectErrors({
        {"text:T", "", 4008, kParseError},
        {"text:True", "", 4008, kParseError},
        {"text:", "", 4008, kParseError},
        {"text: \t\r\n", "", 4008, kParseError},
        {"text:[tru]", "", 4008, kParseError},
        {"text:[nul]", "", 4008, kParseError},
        {"text:[fals]", "", 4008, kParseError},
        {"text:[1,]", "", 4008, kParseError},
        {"text:[1 2]", "", 4008, kParseError},
        {"text:[+1]", "", 4008, kParseError},
        {"text:[.5]", "", 4008, kParseError},
        {"text:[{\"a\" 1}]", "", 4008, kParseError},
        {"text:[{\"a\":1,}]", "", 4008, kParseError},
        {"text:[{a:1}]", "", 4008, kParseError},
        {"text:[{\"a\":1]", "", 4008, kParseError},
        {"text:[\"abc]", "", 4008, kParseError},     // unterminated string
        {"text:[{\"a\":1}", "", 4008, kParseError},  // unterminated array
        {"text:[\"\\u12", "", 4008, kParseError},    // escape cut after \u
        {"text:[\"\\u", "", 4008, kParseError},
        {"text:[\"\\", "", 4008, kParseError},  // cut right after a backslash
        {"text:[\"\\uD83D\\u", "", 4008, kParseError},
        {"text:\xEF\xBB\xBF[{\"a\":1}]", "", 4008, kParseError},  // inline text keeps a byte order mark
    });
    // Text after the first complete value is not looked at.
    EXPECT_EQ(ReadAll("text: [{\"a\":1}] ]]{ garbage", "").rows, std::vector<std::string>{"int:1"});
    // Every cut of a complete document leaves it unfinished.
    const std::string doc =
        R"([{"s":"a\"b\u00e9\uD83D\uDE00","n":-1.5e3,"t":true,"f":false,"z":null,"o":{"k":[],"m":0}}])";
    ASSERT_EQ(ReadAll("text:" + doc, "").fields, "s,n,t,f,z,o.m");
    for (size_t n = 0; n < doc.size(); ++n) {
        SCOPED_TRACE(doc.substr(0, n));
        rpttest::ExpectDataError([&] { ReadAll("text:" + doc.substr(0, n), ""); }, 4008, kParseError);
    }
}

TEST(JsonProvider, TheWholeTextIsCheckedBeyondTheSelectedRows) {
    const std::string rows70 = Repeat("{\"a\":1},", 69) + "{\"a\":2}";
    ExpectErrors({
        // A fault after the row array, in a later member or after more rows than the column scan reads.
        {R"(text:{"rows":[{"a":1}],"x":tru})", "rows", 4008, kParseError},
        {"text:{\"rows\":[" + rows70 + "],\"y\":}", "rows", 4008, kParseError},
        {"text:{\"rows\":[" + rows70 + "]", "rows", 4008, kParseError},
        // A later member of the path's name is not read for rows, but it is checked.
        {R"(text:{"rows":[{"a":1}],"rows":[{"a" 2}]})", "rows", 4008, kParseError},
        // A fault inside a row before or after the first 64.
        {"text:[{\"a\":1},{\"a\":nul}]", "", 4008, kParseError},
        {"text:[" + Repeat("{\"a\":1},", 64) + "{\"a\":[1,]}]", "", 4008, kParseError},
        {"text:[" + Repeat("{\"a\":1},", 64) + "{\"b\":\"\\u12}]", "", 4008, kParseError},
        // The fault wins over a path that finds nothing or no array.
        {R"(text:{"other":1,"bad":[1,]})", "rows", 4008, kParseError},
        {R"(text:{"rows":5,"z":"open)", "rows", 4008, kParseError},
        {R"(text:{"rows":{"a":1},"z":x})", "rows.a.b", 4008, kParseError},
        // Nesting too deep anywhere, after the rows too.
        {"text:{\"rows\":[{\"a\":1}],\"deep\":" + Repeat("[", 600) + "}", "rows", 4003, kTooDeep},
        {"text:[" + Repeat("{\"a\":1},", 70) + "{\"a\":" + Repeat("[", 600) + "}]", "", 4003, kTooDeep},
        // ... unless a parse fault comes first.
        {"text:{\"rows\":[{\"a\":1}],\"x\":tru,\"deep\":" + Repeat("[", 600) + "}", "rows", 4008,
         kParseError},
    });
    // The first member of the path's name holds the rows.
    EXPECT_EQ(ReadAll(R"(text:{"rows":[{"a":1}],"rows":[{"a":2}]})", "rows").rows,
              std::vector<std::string>{"int:1"});
}

TEST(JsonProvider, RowsAfterTheColumnScanFollowTheSameLookupRules) {
    // Each case's item comes once among the first 64 items and once after
    // them; both give the same row. The columns are b.c and x.y.z from the
    // two leading items, then b, B.c and b.C from the early cases.
    struct Case {
        const char* item;
        const char* row;
    };
    const Case cases[] = {
        {R"({"b":5,"b":{"c":1}})", "null|null|int:5|null|null"},            // the first b is no object
        {R"({"b":{"c":2},"b":{"c":3}})", "int:2|null|null|null|null"},      // the first b answers
        {R"({"b":{"c":4,"c":5}})", "int:4|null|null|null|null"},            // the first c answers
        {R"({"x":{"y":{"z":"deep"}}})", "null|str:[deep]|null|null|null"},  // x.y.z three levels down
        {R"({"x":{"y":[1],"y":{"z":1}}})", "null|null|null|null|null"},
        {R"({"b":{"c":{"d":1}},"x":{"y":{"z":null}}})", "null|null|null|null|null"},
        {R"({"B":{"c":6},"b":{"C":7}})", "null|null|null|int:6|int:7"},  // keys compare exactly
        {R"(7)", nullptr},                                               // no row
    };
    std::string early = R"({"b":{"c":0}},{"x":{"y.z":0}})", late;
    for (const Case& c : cases) {
        early += std::string(",") + c.item;
        late += std::string(",") + c.item;
    }
    const Read r = ReadAll("text:[" + early + Repeat(",1", 64) + late + "]", "");
    EXPECT_EQ(r.fields, "b.c,x.y.z,b,B.c,b.C");
    std::vector<std::string> want = {"int:0|null|null|null|null", "null|null|null|null|null"};
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases)
            if (c.row) want.push_back(c.row);
    EXPECT_EQ(r.rows, want);
}

TEST(JsonProvider, NestingIsBoundedAt512Levels) {
    // 510 objects around the row array and its row object make 512 levels.
    const std::string deepest = "text:" + Repeat("{\"k\":", 510) + R"([{"a":1}])" + Repeat("}", 510);
    EXPECT_EQ(ReadAll(deepest, KeyPath(510)).rows, std::vector<std::string>{"int:1"});
    ExpectErrors({
        {"text:" + Repeat("{\"k\":", 511) + R"([{"a":1}])" + Repeat("}", 511), KeyPath(511), 4003, kTooDeep},
        {"text:" + Repeat("[", 512) + Repeat("]", 512), "", 4008, kNoScalars},
        {"text:" + Repeat("[", 513) + Repeat("]", 513), "", 4003, kTooDeep},
        {"text:" + Repeat("[", 513), "", 4003, kTooDeep},  // too deep is found before the missing end
        {"text:" + Repeat("[", 100), "", 4008, kParseError},
    });
}

TEST(JsonProvider, HundredThousandLevelsFailWithoutCrashing) {
    const int result = testsupport::RunInChild([] {
        int failures = 0;
        for (const std::string& doc :
             {Repeat("[", 100000) + Repeat("]", 100000),
              Repeat("{\"a\":", 100000) + "1" + Repeat("}", 100000), Repeat("[{\"a\":", 100000)}) {
            try {
                TRptJsonProvider().Open("text:" + doc, "", {});
            } catch (const ERptDataError& e) {
                if (e.code == 4003 && std::string(e.what()) == kTooDeep) ++failures;
            }
        }
        return failures == 3 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST(JsonProvider, ReadsFilesAndInlineText) {
    testsupport::TempDir dir;
    const std::string plain = dir.Path("rows.json");
    const std::string bom = dir.Path("bom.json");
    testsupport::WriteFile(plain, R"({"r":[{"a":"x"}]})");
    testsupport::WriteFile(bom, "\xEF\xBB\xBF[{\"a\":2}]");
    EXPECT_EQ(ReadAll(plain, "r").rows, std::vector<std::string>{"str:[x]"});
    EXPECT_EQ(ReadAll(bom, "").rows, std::vector<std::string>{"int:2"});
    EXPECT_EQ(ReadAll("TeXt:[{\"a\":3}]", "").rows, std::vector<std::string>{"int:3"});
    const std::string missing = dir.Path("none.json");
    ExpectErrors({
        {missing, "", 4002, "JSON file not found: " + missing},
        {dir.Path(""), "", 4002, "JSON file not found: " + dir.Path("")},  // a folder is not a file
        {"text", "", 4002, "JSON file not found: text"},                   // too short to be inline
    });
}

// Python's JSON reader keeps number texts and repeated keys here; the script
// then applies the provider's rules: columns from the first 64 row objects,
// scalars and objects one level deep, first matching key, numbers as int64
// when they are plain digits in range, else floats.
const char* const kOracle = R"(
import sys, json, re
def obj(pairs): return ('O', pairs)
def num(t): return ('N', t)
doc = json.loads(sys.argv[1], object_pairs_hook=obj, parse_int=num, parse_float=num, strict=False)
def isobj(v): return isinstance(v, tuple) and v[0] == 'O'
def first(o, k):
    for kk, v in o[1]:
        if kk == k: return v, True
    return None, False
rows = doc
for part in sys.argv[2].split('.'):
    rows, _ = first(rows, part)
cols = []
def collect(o, prefix, depth):
    for k, v in o[1]:
        if isinstance(v, list): continue
        if isobj(v):
            if depth == 0: collect(v, prefix + k + '.', 1)
            continue
        if prefix + k not in cols: cols.append(prefix + k)
for it in rows[:64]:
    if isobj(it): collect(it, '', 0)
def lookup(o, name):
    if '.' in name:
        head, rest = name.split('.', 1)
        v, ok = first(o, head)
        return lookup(v, rest) if ok and isobj(v) else None
    return first(o, name)[0]
def show(v):
    if v is True: return 'bool:true'
    if v is False: return 'bool:false'
    if isinstance(v, str): return 'str:[' + v + ']'
    if isinstance(v, tuple) and v[0] == 'N':
        t = v[1]
        if re.fullmatch(r'-?[0-9]+', t) and -2**63 <= int(t) < 2**63: return 'int:%d' % int(t)
        return 'float:%f' % float(t)
    return 'null'
out = [','.join(cols)]
for it in rows:
    if isobj(it): out.append('|'.join(show(lookup(it, c)) for c in cols))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8', 'surrogatepass'))
)";

TEST(JsonProvider, RowsOfARicherDocumentAgreeWithPython) {
    const std::vector<std::string> kinds = {
        R"({"id":%,"name":"n\u00e9 %","price":1.5e1,"meta":{"tag":"a\"b","deep":{"z":1},"list":[1]}})",
        R"({"id":-%,"Name":"upper","name":"lower","name":"repeat","qty":9223372036854775807})",
        R"({"big":9223372036854775808,"small":-9223372036854775808,"frac":-0.125,"exp":2E-3})",
        R"({"meta":5,"flag":true,"none":null,"list":[{"x":1}],"s":"\uD83D\uDE00\uD83D \/\\\t"})",
        R"(7)",
        R"("text")",
        R"({"a.b":1,"a":{"b":2,"c":false},"meta":{"tag":"%"}})",
        R"({})",
        R"([{"id":1}])",
    };
    std::string rows;
    for (int i = 0; i < 75; ++i) {
        std::string item = kinds[static_cast<size_t>(i) % kinds.size()];
        for (size_t p = item.find('%'); p != std::string::npos; p = item.find('%'))
            item.replace(p, 1, std::to_string(i));
        rows += (i ? ",\n" : "") + item;
    }
    // Members first seen after the 64th item are no columns.
    rows += R"(,{"late":1,"id":99,"meta":{"late":2,"tag":"last"}})";
    const std::string doc = "{\"skip\":[1,2],\"data\":{\"rows\":[" + rows + "]}} trailing";
    const std::string json = doc.substr(0, doc.size() - 9);

    const std::vector<std::string> expected =
        testsupport::SplitLines(testsupport::RunPython(kOracle, {json, "data.rows"}));
    ASSERT_GE(expected.size(), 2u);
    const Read r = ReadAll("text:" + doc, "data.rows");
    EXPECT_EQ(r.fields, expected[0]);
    EXPECT_EQ(r.rows, std::vector<std::string>(expected.begin() + 1, expected.end()));
    EXPECT_EQ(r.rows.size(), 52u);  // 76 items less 24 that are not objects
}

}  // namespace
