/*
 * Checks the functions built into report expressions by three routes. A large table of expressions
 * is evaluated directly in a TRptDataContext and compared with answers from Python or with fixed
 * text; the table of built-ins is queried by name and index; and one-row reports are compiled from
 * XML, fed by the CSV provider and run through a session. Errors are turned into text on each
 * evaluation route, so a refused call is compared in the same way as a result. The last test runs
 * its reports in child processes with limited memory, because its expressions ask for very large
 * results.
 */
#include "report/rpt_builtins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "report/rpt_compiler.h"
#include "report/rpt_csv_provider.h"
#include "report/rpt_data_context.h"
#include "report/rpt_error.h"
#include "report/rpt_session.h"
#include "support/child_process.h"
#include "support/oracle.h"

namespace zorva {
namespace {

// A result as "kind:value"; numbers with 17 significant digits so that the
// python side, printing the same way, must agree to the last bit.
std::string Show(const TRptValue& v) {
    // The longest "%.17g" output of a double is 24 characters, as in -1.2345678901234567e-308, so
    // 64 bytes hold it together with the prefix.
    char buf[64];
    switch (v.kind) {
        case kRptVNull:
            return "null";
        case kRptVBool:
            // Capitalised as Python prints its booleans, since the helper B formats them with %s.
            return v.boolean ? "bool:True" : "bool:False";
        case kRptVInt:
            return "int:" + std::to_string(v.integer);
        case kRptVFloat:
            std::snprintf(buf, sizeof buf, "float:%.17g", v.number);
            return buf;
        case kRptVDate:
            std::snprintf(buf, sizeof buf, "date:%.17g", v.number);
            return buf;
        default:
            return "str:" + v.text;
    }
}

// Evaluates one expression and gives its Show text, or "err:code message" when it raises
// ERptExprError. Exceptions of other types are not caught here, so they end the test instead of
// passing for an expected error.
std::string EvalShow(TRptDataContext& ctx, const std::string& expr) {
    try {
        return Show(ctx.Eval(expr));
    } catch (const ERptExprError& e) {
        return "err:" + std::to_string(e.code) + " " + e.what();
    }
}

// Helpers the expected values are written with: each prints as Show does.
// A date is its serial: days since 1899-12-30 00:00.
const char* const kOracle = R"PY(
import sys, math, re
from datetime import datetime, date, timedelta
def I(x): return 'int:%d' % x
def F(x): return 'float:%.17g' % x
def S(x): return 'str:' + x
def B(x): return 'bool:%s' % bool(x)
def D(x):
    if isinstance(x, timedelta): return 'date:%.17g' % (x / timedelta(days=1))
    return 'date:%.17g' % ((x - datetime(1899, 12, 30)) / timedelta(days=1))
for e in sys.argv[1:]: print(eval(e))
)PY";

// One expression and its expected outcome, where the prefix of want picks the way of comparing.
// For example "py:I(round(2.5))" is evaluated by Python, which prints "int:2", and that line must
// equal the Show text of ROUND(2.5).
struct Case {
    const char* expr;
    // "py:" and a python expression over the helpers above, "err:code" with
    // the message (or its start), or the Show text itself.
    const char* want;
};

// Every family's main path and the edge cases that decide its rules.
const Case kCases[] = {
    // Text: lengths and positions count bytes.
    {"LENGTH('é')", "py:I(len('é'.encode()))"},
    {"LEN('abc') + LENGTH(NULL)", "null"},
    {"LEN('abc')", "int:3"},
    {"UPPER('straße')", "str:STRAßE"},
    {"LOWER('ÀBC')", "str:Àbc"},
    {"TRIM(CHR(9) + '  ' + CHR(9))", "str:"},
    {"'[' + TRIM(' a b ' + CHR(0)) + ']' + LTRIM('  x ') + RTRIM('  y ') + ']'", "str:[a b]x   y]"},
    {"SUBSTR('hello', 2, 3)", "py:S(b'hello'[1:4].decode())"},
    {"SUBSTR('hello', 0) + '|' + SUBSTR('hello', -5)", "str:hello|hello"},
    {"SUBSTR('hello', 6) + '|' + SUBSTR('hello', 2, 0) + '|' + SUBSTR('hello', 4, 99)", "str:||lo"},
    {"SUBSTR(NULL, 1)", "null"},
    {"POS('lo', 'hello')", "py:I('hello'.find('lo') + 1)"},
    {"POS('', 'hello')", "int:0"},
    {"POS('x', NULL)", "null"},
    {"CONTAINS('abc', '')", "bool:False"},
    {"CONTAINS('abc', 'bc') AND STARTSWITH('abc', '') AND ENDSWITH('abc', '') AND NOT STARTSWITH('abc', 'b')",
     "bool:True"},
    {"LEFT('abc', 10) + RIGHT('abc', 10) + '|' + RIGHT('abc', 0) + LEFT('abc', -1) + '|' + RIGHT('abcdef', "
     "2)",
     "str:abcabc||ef"},
    {"PADL('7', 3, '0')", "str:007"},
    {"PADR('ab', 5, 'xy')", "str:abxxx"},
    {"PADL('abcdef', 3)", "str:abcdef"},
    {"PADL('a', 3, '')", "str:  a"},
    {"PADL(NULL, 3)", "null"},
    {"REPLACE('aaaa', 'aa', 'a') + '|' + REPLACE('abc', '', 'x') + '|' + REPLACE('Abc', 'a', 'z')",
     "py:S('aaaa'.replace('aa', 'a') + '|abc|' + 'Abc'.replace('a', 'z'))"},
    {"REVERSE('abc')", "str:cba"},
    {"ASC(REVERSE('é'))", "py:I('é'.encode()[::-1][0])"},
    {"REPLICATE('ab', 3) + '|' + REPLICATE('ab', -1)", "str:ababab|"},
    {"CHR(321)", "str:A"},
    {"ASC(CHR(-1)) + LENGTH(CHR(0))", "int:256"},
    {"ASC('')", "null"},
    {"ASC('é')", "py:I('é'.encode()[0])"},
    {"FORMATNUM('#,##0.00', 1234.5)", "py:S(format(1234.5, ',.2f'))"},
    {"FORMATNUM(NULL, 0.5)", "str:0.5"},
    {"FORMATNUM('0', NULL)", "null"},

    // Numbers.
    {"ABS(-3)", "int:3"},
    {"ABS(-3.5)", "py:F(3.5)"},
    {"ROUND(2.5)", "py:I(round(2.5))"},
    {"ROUND(-2.5)", "py:I(round(-2.5))"},
    {"ROUND(3.5, 0)", "py:I(round(3.5))"},
    // Scaled, rounded half to even and scaled back: 2.675 * 100 is the
    // double 267.5, so the tie goes to 268.
    {"ROUND(2.675, 2)", "py:F(round(2.675 * 100) / 100)"},
    {"ROUND(1.25, 1)", "py:F(round(1.25 * 10) / 10)"},
    {"ROUND(1250, -2)", "py:F(round(1250 * (1 / 100)) / (1 / 100))"},
    {"ROUND(NULL, 2)", "null"},
    {"FLOOR(-1.5)", "int:-2"},
    {"CEIL(-1.5)", "int:-1"},
    {"TRUNC(-1.5)", "int:-1"},
    {"SQRT(2)", "py:F(math.sqrt(2))"},
    {"SQRT(-1)", "err:3006 Sqrt of negative number"},
    {"POWER(2, 10)", "py:F(2 ** 10)"},
    {"POWER(NULL, 2)", "null"},
    {"EXP(1)", "py:F(math.exp(1))"},
    {"LN(10)", "py:F(math.log(10))"},
    {"LN(0)", "err:3006 Ln requires a positive number"},
    {"LOG10(1000)", "py:F(math.log10(1000))"},
    {"LOG10(-1)", "err:3006 Log10 requires a positive number"},
    {"SIN(1) + COS(1) * 10 + TAN(1) * 100", "py:F(math.sin(1) + math.cos(1) * 10 + math.tan(1) * 100)"},
    {"MIN(3, 1, 2)", "int:1"},
    {"MAX(1, 2.5, 2)", "py:F(2.5)"},
    {"MIN(2, 2.0)", "int:2"},
    {"MIN(1, NULL)", "null"},
    {"MIN(NULL, 1)", "null"},
    {"MAX('a', 'B')", "str:a"},
    {"MIN(1, 'a')", "err:3004"},
    {"SIGN(-0.5) * 100 + SIGN(0) * 10 + SIGN('7')", "int:-99"},
    {"PI()", "py:F(math.pi)"},

    // Dates.
    {"DATE(2024, 2, 29)", "py:D(datetime(2024, 2, 29))"},
    {"DATE(2024, 2, 30)", "err:3006 Invalid date components"},
    {"DATE(10000, 1, 1)", "err:3006 Invalid date components"},
    {"DATE(NULL, 1, 1)", "null"},
    {"TIME(10, 30, 15)", "py:D(timedelta(hours=10, minutes=30, seconds=15))"},
    {"TIME(24, 0, 0)", "err:3006 Invalid time components"},
    {"YEAR('2024-03-05 17:45:30') * 10000 + MONTH('2024-03-05') * 100 + DAY('2024-03-05')", "int:20240305"},
    {"HOUR('2024-03-05 17:45:30') * 10000 + MINUTE('2024-03-05 17:45:30') * 100 + SECOND('2024-03-05 "
     "17:45:30')",
     "int:174530"},
    {"DAYOFWEEK('2024-03-10')", "py:I(date(2024, 3, 10).isoweekday())"},
    {"DAYOFYEAR('2024-03-05')", "py:I(date(2024, 3, 5).timetuple().tm_yday)"},
    {"ADDDAYS('2024-02-28', 1.5)", "py:D(datetime(2024, 2, 28) + timedelta(days=1.5))"},
    // The time of day is dropped.
    {"ADDMONTHS('2024-01-31 10:30', 1)", "py:D(datetime(2024, 2, 29))"},
    {"ADDMONTHS('2024-03-31', -13)", "py:D(datetime(2023, 2, 28))"},
    {"ADDMONTHS('1899-11-29 06:00', -1)", "py:'date:%.17g' % ((date(1899, 10, 29) - date(1899, 12, 30)).days)"},
    {"ADDYEARS('2024-02-29', 1)", "py:D(datetime(2025, 2, 28))"},
    {"ADDMONTHS('9999-12-01', 1)", "date:0"},
    {"ADDMONTHS(NULL, 1)", "null"},
    {"DATEDIFF('m', '2024-01-31', '2024-02-29')", "int:0"},
    {"DATEDIFF('M', '2024-01-15', '2024-03-15')", "int:2"},
    {"DATEDIFF('m', '2024-03-15', '2024-01-16')", "int:-1"},
    {"DATEDIFF('y', '2025-06-01', '2024-01-01')", "int:-1"},
    {"DATEDIFF('d', '2024-03-01', '2024-01-01 18:00') * 1000 + DATEDIFF('D', '2024-01-01 18:00', "
     "'2024-03-01')",
     "py:I(abs(datetime(2024, 3, 1) - datetime(2024, 1, 1, 18)).days * 1001)"},
    {"DATEDIFF('h', '2024-01-02 06:30', '2024-01-01')",
     "py:I(timedelta(days=1, hours=6, minutes=30).total_seconds() // 3600)"},
    {"DATEDIFF('n', '2024-01-01', '2024-01-02 06:30:59')",
     "py:I(timedelta(days=1, hours=6, minutes=30, seconds=59).total_seconds() // 60)"},
    {"DATEDIFF('s', '2024-01-01', '2024-01-01 00:01:01')", "int:61"},
    {"DATEDIFF('day', '2024-01-01', '2024-01-02')", "err:3003 DateDiff unit must be y/m/d/h/n/s"},
    {"DATEDIFF('', '2024-01-01', '2024-01-02')", "err:3003 DateDiff unit must be y/m/d/h/n/s"},
    {"DATEDIFF('m', NULL, '2024-01-02')", "null"},
    {"FORMATDATE('yyyy-mm-dd hh:nn', '2024-02-29 10:30')",
     "py:S(datetime(2024, 2, 29, 10, 30).strftime('%Y-%m-%d %H:%M'))"},
    {"DATEVALUE('2024-02-29')", "py:D(datetime(2024, 2, 29))"},
    {"CDATE('2024-02-29 06:00')", "py:D(datetime(2024, 2, 29, 6))"},

    // Conversions and nulls.
    {"CINT(' 42 ')", "int:42"},
    {"CINT(2.5)", "int:2"},
    {"CINT(NULL)", "null"},
    {"CFLOAT('1.5')", "py:F(1.5)"},
    {"CSTR(NULL)", "str:"},
    {"CSTR(12)", "str:12"},
    {"CBOOL(' Yes ')", "bool:True"},
    {"CBOOL(' Maybe ')", "err:3004 Cannot convert \" Maybe \" to boolean"},
    {"CBOOL(0.0)", "bool:False"},
    {"CBOOL(2)", "bool:True"},
    {"CBOOL(DATE(2024, 1, 1))", "err:3004 Cannot convert to boolean"},
    {"CBOOL(NULL)", "null"},
    {"VAL(' 12.5 ')", "py:F(12.5)"},
    {"VAL('12abc') + VAL('1,5')", "py:F(0)"},
    {"ISNULL(NULL) AND NOT ISNULL(0)", "bool:True"},
    {"COALESCE(NULL, NULL, 3, 4)", "int:3"},
    {"COALESCE(NULL)", "null"},
    {"IFNULL(NULL, 'x') + IFNULL('y', 'x')", "str:xy"},
    {"NULLIF(5, 5.0)", "null"},
    {"NULLIF(5, 6)", "int:5"},
    {"NULLIF(5, NULL)", "int:5"},
    {"NULLIF(5, '5')", "err:3004"},

    // Regular expressions: the pattern is compiled before anything else is
    // converted, and the null checks come before both.
    {"REGEXMATCH('abc', 'b.')", "py:B(re.search('b.', 'abc'))"},
    {"REGEXMATCH('abc', '^b')", "py:B(re.search('^b', 'abc'))"},
    {"REGEXMATCH(NULL, '(')", "null"},
    {"REGEXMATCH('a', '(')", "err:3008"},
    {"REGEXREPLACE('a1b22c333', '[0-9]+', '#')", "py:S(re.sub('[0-9]+', '#', 'a1b22c333'))"},
    {"REGEXREPLACE('key=val', '([a-z]+)=([a-z]+)', '$2=$1')",
     "py:S(re.sub('([a-z]+)=([a-z]+)', r'\\2=\\1', 'key=val'))"},
    {"REGEXREPLACE('abc', 'b', NULL)", "str:ac"},
    {"REGEXREPLACE(NULL, 'b', 'x')", "null"},
    {"REGEXEXTRACT('key=val', '([a-z]+)=([a-z]+)', 2)",
     "py:S(re.search('([a-z]+)=([a-z]+)', 'key=val').group(2))"},
    {"REGEXEXTRACT('abc', 'b')", "str:b"},
    {"REGEXEXTRACT('abc', 'z')", "null"},
    {"REGEXEXTRACT(NULL, '(')", "null"},
    {"REGEXEXTRACT('abc', 'b', 10)", "err:3003 Regex group index out of range"},
    {"REGEXEXTRACT('abc', 'b', 4294967296)", "err:3003 Regex group index out of range"},
    {"REGEXEXTRACT('abc', '(', 'x')", "err:3008"},
};

TEST(BuiltinFunctions, AgreeWithPythonAndTheStatedRules) {
    std::vector<std::string> scripts;
    // The first pass collects only the Python expressions, in table order, so that a single
    // interpreter run answers them all. The order matters because the second pass hands the
    // answers out by position.
    for (const Case& c : kCases) {
        const std::string want = c.want;
        if (want.rfind("py:", 0) == 0) scripts.push_back(want.substr(3));
    }
    const std::vector<std::string> oracle = testsupport::SplitLines(testsupport::RunPython(kOracle, scripts));
    // Each expression must print exactly one line. If Python stopped early or a result held a line
    // break, later rows would be paired with the wrong answers or read past the end of oracle, so
    // the test stops here.
    ASSERT_EQ(oracle.size(), scripts.size());

    // All rows share this context, so a row must not rely on, or leave behind, any state in it.
    TRptDataContext ctx;
    size_t next = 0;
    for (const Case& c : kCases) {
        std::string want = c.want;
        // next moves on only for "py:" rows, in step with the first pass. Rows with literal text
        // or an error leave it where it is.
        if (want.rfind("py:", 0) == 0) want = oracle[next++];
        const std::string got = EvalShow(ctx, c.expr);
        // An expected error is compared as a prefix, so "err:3004" accepts any message with that
        // code, while "err:3006 Sqrt of negative number" fixes the wording as well. A call that
        // wrongly succeeds still fails, as its text starts with a kind such as "int:". A got
        // shorter than want is no problem either, because substr stops at its end.
        if (want.rfind("err:", 0) == 0) {
            EXPECT_EQ(got.substr(0, want.size()), want) << c.expr;
        } else {
            EXPECT_EQ(got, want) << c.expr;
        }
    }
}

TEST(BuiltinFunctions, TableIsFoundByNameInAnyCase) {
    // The count and the positions are fixed here: index 0 is the first entry and 69 the last of
    // 70. Adding, removing or moving a function shifts the entries after it, and these numbers
    // must then change too.
    EXPECT_EQ(RptBuiltinCount(), 70);
    EXPECT_EQ(RptFindBuiltin("length"), 0);
    EXPECT_EQ(RptFindBuiltin("Substr"), 7);
    EXPECT_EQ(RptFindBuiltin("FORMATNUM"), 21);
    EXPECT_EQ(RptFindBuiltin("pi"), 38);
    EXPECT_EQ(RptFindBuiltin("DateValue"), 56);
    EXPECT_EQ(RptFindBuiltin("regexextract"), 69);
    // SUM is not in this table although the report engine has a SUM aggregate. UPPERX shows that a
    // name which merely begins with a built-in's name is not a match.
    EXPECT_EQ(RptFindBuiltin("SUM"), -1);
    EXPECT_EQ(RptFindBuiltin("UPPERX"), -1);
    // Two names share each of these implementations.
    EXPECT_EQ(RptBuiltinDef(0).Fn, RptBuiltinDef(1).Fn);
    // Index 56 is DateValue, as looked up above, and the entry at 61 must run the same function.
    EXPECT_EQ(RptBuiltinDef(56).Fn, RptBuiltinDef(61).Fn);
    const TRptBuiltin min = RptBuiltinDef(35);
    EXPECT_STREQ(min.Name, "MIN");
    EXPECT_EQ(min.MinArgs, 2);
    // The -1 is not a count to compare with: MIN(3, 1, 2) in the table of cases is accepted with
    // three arguments, while fewer than two are outside MinArgs.
    EXPECT_EQ(min.MaxArgs, -1);
}

// A host table that offers UPPER too.
class ShadowFuncs final : public IRptFuncTable {
public:
    // Both names map to index 0, so Call has no need to look at the index. The comparison here is
    // exact in case, unlike the lookup of built-ins, which is why the test writes Twice just as it
    // stands here.
    int32_t Find(const std::string& name) override { return name == "UPPER" || name == "Twice" ? 0 : -1; }
    // One argument at least and at most, which is what lets Call read args[0] without looking at
    // the size.
    void GetDef(int32_t, int32_t& minArgs, int32_t& maxArgs) override { minArgs = maxArgs = 1; }
    TRptValue Call(int32_t, const std::vector<TRptValue>& args) override {
        // The "host " prefix shows in the result which of the two tables answered the call.
        return RVStr("host " + AsStrV(args[0]));
    }
};

TEST(BuiltinFunctions, BuiltInsComeBeforeHostFunctions) {
    // Declared before ctx so that it is destroyed after it, since the context is given only its
    // address.
    ShadowFuncs host;
    TRptDataContext ctx;
    ctx.SetUserFuncs(&host);
    // The host would have answered "str:host a", so "str:A" proves that the built-in won. The next
    // call shows that the host table is still asked for a name that no built-in has.
    EXPECT_EQ(EvalShow(ctx, "UPPER('a')"), "str:A");
    EXPECT_EQ(EvalShow(ctx, "Twice('a')"), "str:host a");
}

// One-row reports: the text of the only text item, or "code message".
std::string RunOneRow(const std::string& expr) {
    // The CSV text has a header line x and one row, héllo, so x is a field of six bytes in UTF-8.
    // The line break is written as &#10; because an XML parser turns a raw one inside an attribute
    // into a space. The expression goes into the markup unescaped, so callers must not use < or &
    // in it.
    const std::string xml =
        "<report><datasources><datasource alias=\"d\" provider=\"csv\" conn=\"text:x&#10;héllo\"/>"
        "</datasources><bands><band kind=\"detail\" height=\"5\" data=\"d\"><text>{{" +
        expr + "}}</text></band></bands></report>";
    // Compilation is inside the try block along with the run, so an error from either stage comes
    // back as text. It is "code message" without the "err:" that EvalShow puts in front.
    try {
        std::unique_ptr<TRptCompiledReport> report = RptCompileFromXml(xml);
        TRptProviderRegistry registry;
        registry.RegisterProvider(IPtr<IRptDataProvider>(new TRptCsvProvider()));
        // The session gets bare pointers to the report and the registry. Both are declared earlier
        // and so outlive it.
        TRptSession session(report.get(), &registry, nullptr, nullptr);
        const std::unique_ptr<TRptLirDoc> doc = session.Run();
        std::string texts;
        // Only the first page is read, which is enough for a single detail row of height 5.
        const TRptLirPage* page = doc->Page(0);
        // The loop is bounded by the page's own count and not by the size of nodes. Nodes that are
        // not text are passed over, so the result is just the text drawn.
        for (int32_t i = 0; i < page->count; ++i) {
            const TRptLirNode& node = page->nodes[static_cast<size_t>(i)];
            if (node.kind == kRptLirText) texts += node.text;
        }
        return texts;
    } catch (const ERptExprError& e) {
        return std::to_string(e.code) + " " + e.what();
    } catch (const ERptFormatError& e) {
        return std::to_string(e.code) + " " + e.what();
    }
}

TEST(BuiltinFunctions, WorkInReportTagsWithTextsCappedAt64MiB) {
    // The first answer is "HéLLO6": UPPER changes ASCII letters only, so Python's É is turned back
    // into é, and LENGTH counts six bytes. The second is 2.675 * 100 = 267.5, rounded half to even
    // to 268, which prints as "2.68".
    const std::vector<std::string> oracle = testsupport::SplitLines(
        testsupport::RunPython("from datetime import datetime\n"
                               "print('héllo'.upper().replace('É', 'é') + str(len('héllo'.encode())))\n"
                               "print(format(round(2.675 * 100) / 100, '.2f'))\n",
                               {}));
    // Two answers are indexed below, so a Python run that printed less has to stop the test here.
    ASSERT_EQ(oracle.size(), 2u);
    struct RowCase {
        const char* expr;
        std::string want;
    };
    // The cap is 64 * 1048576 = 67108864 bytes. REPLICATE('ab', 33554432) reaches it exactly, and
    // with a PADL of the same length the sum is 134217728. The PADR row adds 32, the code of the
    // space it pads with. In REPLACE, 1048576 matches of 64 bytes just fit, while 65 bytes each
    // would make 68157440. The request for 9223372036854775807 bytes, the largest signed 64-bit
    // number, must be refused without the length calculation overflowing.
    const RowCase cases[] = {
        {"UPPER(x) + CSTR(LENGTH(x))", oracle[0]},
        {"FORMATNUM('0.00', ROUND(2.675, 2))", oracle[1]},
        {"SUBSTR('hello', 2, 3)", "ell"},
        {"FORMATDATE('yyyy-mm-dd hh:nn', ADDMONTHS(DATE(2024, 1, 31) + TIME(10, 30, 0), 1))",
         "2024-02-29 00:00"},
        {"Frobnicate(x)", "3002 Unknown function \"Frobnicate\""},
        {"DATE(2024, 2, 30)", "3006 Invalid date components"},
        // Up to the cap the texts are built; one byte beyond it is refused
        // before anything is allocated.
        {"LENGTH(REPLICATE('ab', 33554432)) + LENGTH(PADL(x, 67108864, '-'))", "134217728"},
        {"LENGTH(PADR(x, 67108864)) + ASC(RIGHT(PADR(x, 67108864), 1))", "67108896"},
        {"REPLICATE('x', 2000000000)", "3006 Result text too long"},
        {"REPLICATE('ab', 33554433)", "3006 Result text too long"},
        {"PADL(x, 67108865, '0')", "3006 Result text too long"},
        {"PADR(x, 9223372036854775807)", "3006 Result text too long"},
        {"REPLACE(REPLICATE('a', 1048576), 'a', REPLICATE('b', 65))", "3006 Result text too long"},
        {"LENGTH(REPLACE(REPLICATE('a', 1048576), 'a', REPLICATE('b', 64)))", "67108864"},
    };
    for (const RowCase& c : cases) EXPECT_EQ(RunOneRow(c.expr), c.want) << c.expr;
}

// A regular-expression call has one attempt budget however many searches it
// makes, and its result stops at the text cap while it is built. Each case
// runs in a child whose address space is capped well below what the
// unbounded result would take (500 MB, 4.3 GB, 134 MB).
TEST(BuiltinFunctions, RegexCallsAreBoundedAsAWhole) {
    // Two different refusals are expected: 3007 when matching takes too many attempts, 3006 when
    // the result grows too long. Comparing the whole message keeps one from passing for the other.
    const std::string kBudget = "3007 Regular expression too complex (backtracking limit)";
    const std::string kTooLong = "3006 Result text too long";
    struct RowCase {
        const char* expr;
        std::string want;
    };
    // The sizes come from matches times replacement length. An empty pattern matches at 1001
    // places in 1000 letters, which at 500000 bytes each is about 500 MB. 65536 * 65536 is
    // 4294967296, which would wrap to 0 in 32 bits. '$1$0' gives two letters, so 1024 matches of
    // 65536 * 2 bytes make 134217728. In the last row 262144 matches of three letters give 786432,
    // well within the cap.
    const RowCase cases[] = {
        {"REGEXREPLACE(REPLICATE('a', 5000), '(x?){65535}', '')", kBudget},
        {"REGEXMATCH(REPLICATE('a', 5000), '(a?){65535}y')", kBudget},
        {"REGEXEXTRACT(REPLICATE('a', 5000), '(a?){65535}y')", kBudget},
        {"REGEXREPLACE(REPLICATE('a', 1000), '', REPLICATE('b', 500000))", kTooLong},
        {"REGEXREPLACE(REPLICATE('a', 65536), 'a', REPLICATE('b', 65536))", kTooLong},
        {"REGEXREPLACE(REPLICATE('a', 1024), '(a)', REPLICATE('$1$0', 65536))", kTooLong},
        {"REGEXREPLACE(REPLICATE('a', 1048576), 'a', REPLICATE('b', 65))", kTooLong},
        // A million cheap searches fit in one budget, and a result of
        // exactly the cap is built.
        {"LENGTH(REGEXREPLACE(REPLICATE('a', 1048576), 'a', REPLICATE('b', 64)))", "67108864"},
        {"LENGTH(REGEXREPLACE(REPLICATE('ab', 262144), '(a)b', '$1$1$1'))", "786432"},
    };
    for (const RowCase& c : cases) {
        // The comparison happens inside the child, and only an int comes back: 0 for the wanted
        // text, 1 for any other. A failure therefore names the expression but not the text it
        // produced; to see that, call RunOneRow directly.
        const int result =
            testsupport::RunInChild([&] { return RunOneRow(c.expr) == c.want ? 0 : 1; },
                                    [] { testsupport::LimitAddressSpaceAbove(rlim_t{320} << 20); });
        EXPECT_EQ(result, 0) << c.expr;
    }
}

}  // namespace
}  // namespace zorva
