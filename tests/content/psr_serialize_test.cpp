/*
 * Checks the writer that turns content operators and operands into PDF text, along with the string
 * codecs beside it. Tables of exact expected text cover single numbers, operands, programs and
 * codecs. A second check writes hand-built programs to files, has a Python script using pikepdf
 * list their tokens, and compares those with token lines derived from the same programs. A third
 * parses content, writes it and parses it again, then reports the first difference between the two
 * programs, for literal samples as well as pages of PDF files. The small builder functions at the
 * top make the operand trees that the tables and programs are built from.
 */
#include "content/psr_serialize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "reader/source_doc.h"
#include "support/corpus.h"
#include "support/hex.h"
#include "support/oracle.h"

namespace {

using zorva::PsrOp;
using zorva::PsrOperand;

PsrOperand Num(double v) {
    PsrOperand o;
    o.kind = zorva::kPsrNumber;
    o.num = v;
    return o;
}
PsrOperand Str(const std::string& s) {
    PsrOperand o;
    o.kind = zorva::kPsrString;
    o.str = s;
    return o;
}
PsrOperand Name(const std::string& s) {
    PsrOperand o;
    o.kind = zorva::kPsrName;
    o.str = s;
    return o;
}
PsrOperand Bool(bool b) {
    PsrOperand o;
    o.kind = zorva::kPsrBool;
    o.boolValue = b;
    return o;
}
// A default-made operand stands for null: the tables expect it to be written as "null", so this
// relies on the default kind being the null one.
PsrOperand Null() { return PsrOperand{}; }
PsrOperand Arr(std::vector<PsrOperand> items) {
    PsrOperand o;
    o.kind = zorva::kPsrArray;
    o.items = std::move(items);
    return o;
}
// Items are a flat list of alternating keys and values, key at even index and value at odd, so
// {Name("K"), Num(-1)} is one entry. Nothing here checks the pairing, which lets the tests build
// malformed dictionaries too.
PsrOperand Dict(std::vector<PsrOperand> items) {
    PsrOperand o = Arr(std::move(items));
    o.kind = zorva::kPsrDict;
    return o;
}
// Sets keyword and operands only. A test that needs a marked-content id, inline-image data or the
// image flag sets those fields on the result afterwards.
PsrOp Op(const std::string& keyword, std::vector<PsrOperand> operands = {}) {
    PsrOp op;
    op.op = keyword;
    op.operands = std::move(operands);
    return op;
}

// The expected texts stop at ten decimals and drop trailing zeros: 1/3 gives ten 3s, while 1e-12
// rounds away to 0. A negative value that rounds to zero loses its sign, so "-0" never appears in
// the table. NaN and the infinities become 0 because PDF has no spelling for them.
TEST(PsrSerialize, NumbersInContentForm) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2.0, "2"},
        {0.5, "0.5"},
        {-3.0, "-3"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {-0.25, "-0.25"},
        {1.0 / 3.0, "0.3333333333"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000"},
        {-1e20, "-100000000000000000000"},
        // Exponent forms are no PDF numbers: fixed notation instead.
        {1e-5, "0.00001"},
        {-2.5e-7, "-0.00000025"},
        {1e-12, "0"},
        {-1e-12, "0"},
        {std::nan(""), "0"},
        {inf, "0"},
        {-inf, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(zorva::PsrFmtNum(c.value), c.text) << c.value;
}

// In strings only parentheses, the backslash and the carriage return are escaped; line feeds, tabs
// and high bytes stay raw. Samples with a zero byte pass an explicit length, since a plain literal
// would end at that byte. In the last dictionary case the dropped first pair still leaves its
// separating space, hence "<< /A 3>>".
TEST(PsrSerialize, OperandsAsPdfText) {
    const struct {
        PsrOperand operand;
        std::string text;
    } cases[] = {
        {Num(2.0), "2"},
        {Str("a(b)c\\d"), "(a\\(b\\)c\\\\d)"},
        {Str("a\nb\tc\xE9"), "(a\nb\tc\xE9)"},
        // A raw carriage return would be read back as a line feed.
        {Str("a\rb"), "(a\\rb)"},
        {Name("F1"), "/F1"},
        {Arr({Num(1), Name("A"), Str("x")}), "[1 /A (x)]"},
        {Arr({}), "[]"},
        {Arr({Arr({Bool(true)}), Null()}), "[[true] null]"},
        {Bool(false), "false"},
        {Null(), "null"},
        // Names: white space, delimiters, "#" and bytes outside 0x21-0x7E as #xx.
        {Name("A B"), "/A#20B"},
        {Name("a#b"), "/a#23b"},
        {Name("x/y(z)<>[]{}%"), "/x#2Fy#28z#29#3C#3E#5B#5D#7B#7D#25"},
        {Name(std::string("\x00\x7F\xFF", 3)), "/#00#7F#FF"},
        {Name("Caf\xC3\xA9~!"), "/Caf#C3#A9~!"},
        {Name(""), "/"},
        // Dictionaries: entries in order, keys escaped as names, values nested whole.
        {Dict({}), "<<>>"},
        {Dict({Name("MCID"), Num(3), Name("A B"), Str("(x)"), Name("D"), Dict({Name("K"), Num(-1)}),
               Name("E"), Arr({Num(1), Bool(true)}), Name("F"), Null()}),
         "<</MCID 3 /A#20B (\\(x\\)) /D <</K -1>> /E [1 true] /F null>>"},
        // A key that is no name, or a key without its value, is left out.
        {Dict({Num(1), Num(2), Name("A"), Num(3), Name("B")}), "<< /A 3>>"},
    };
    for (const auto& c : cases) EXPECT_EQ(zorva::PsrSerOperand(c.operand), c.text) << c.text;
    // A kind the writer does not know gives empty text, not "null".
    PsrOperand unknown;
    unknown.kind = 99;
    EXPECT_EQ(zorva::PsrSerOperand(unknown), "");
}

TEST(PsrSerialize, ProgramLines) {
    // The expected text for this image is 40 bytes long: 32 up to and including the space after
    // ID, 2 of data, and 6 for the line feed, EI, line feed, Q and line feed. The count has to be
    // given because the data starts with a zero byte, and it must change with the header entries.
    PsrOp image =
        Op("INLINE_IMAGE", {Name("W"), Num(2), Name("H"), Num(1), Name("BPC"), Num(8), Name("DP"), Null()});
    image.inlineData = std::string("\x00\xFF", 2);
    image.inlineImage = true;
    PsrOp marked = Op("BDC", {Name("P")});
    // With the tag as sole operand, the writer builds the property dictionary from this id, giving
    // <</MCID 3>>. The Span case below sets no id and gets an empty dictionary, and a second
    // operand such as /oc1 is written as it stands.
    marked.mcid = 3;
    const struct {
        std::vector<PsrOp> program;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{Op("q")}, "q\n"},
        {{Op("cm", {Num(1), Num(0), Num(0), Num(1), Num(50), Num(50)}), Op("Q")}, "1 0 0 1 50 50 cm\nQ\n"},
        {{Op("rg", {Num(1.50), Num(2.0), Num(0)})}, "1.5 2 0 rg\n"},
        {{image, Op("Q")}, std::string("BI /W 2 /H 1 /BPC 8 /DP null ID \x00\xFF\nEI\nQ\n", 40)},
        // Only a parsed inline image is written as one; the keyword is an operator.
        {{Op("INLINE_IMAGE", {Name("X")})}, "/X INLINE_IMAGE\n"},
        {{marked, Op("EMC")}, "/P <</MCID 3>> BDC\nEMC\n"},
        {{Op("BDC", {Name("Span")})}, "/Span <<>> BDC\n"},
        {{Op("BDC", {Name("OC"), Name("oc1")})}, "/OC /oc1 BDC\n"},
        // A dictionary operand carries the id; none is added to it.
        {{[] {
             // Built in a lambda called on the spot because the id must be set after Op returns,
             // which a plain initializer list has no room for.
             PsrOp op = Op("BDC", {Name("P"), Dict({Name("MCID"), Num(2), Name("Lang"), Str("en")})});
             op.mcid = 2;
             return op;
         }()},
         "/P <</MCID 2 /Lang (en)>> BDC\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(zorva::PsrSerProgram(c.program), c.text) << c.text;
}

TEST(PsrSerialize, StringCodecs) {
    // Octal escapes take up to three digits and keep the low eight bits: \777 is 0x1FF and becomes
    // 0xFF. They end at the first digit that is not octal, so \419 is \41, the character "!",
    // followed by a plain 9. A lone backslash at the end is kept, while one before an unknown
    // letter is dropped.
    const struct {
        std::string in, unescaped;
    } unescapes[] = {
        {"\\101", "A"},
        {"\\777", "\xFF"},
        {"\\419", "!9"},
        {"abc\\", "abc\\"},
        {"\\n\\r\\t\\b\\f", "\n\r\t\b\f"},
        {"\\(\\)\\\\\\x", "()\\x"},
        {"\\0", std::string(1, '\0')},
        {"a\\\nb", "a\nb"},
    };
    for (const auto& c : unescapes) EXPECT_EQ(zorva::PsrUnescapeLit(c.in), c.unescaped) << c.in;

    // Unlike the operand writer, which leaves tabs and line feeds raw, this codec spells them as
    // \t and \n. Bytes above 0x7F pass through in both.
    EXPECT_EQ(zorva::PsrEscapeLit("a\tb\nc\rd(e)f\\g\xE9"), "a\\tb\\nc\\rd\\(e\\)f\\\\g\xE9");

    EXPECT_EQ(zorva::PsrHexDecode("48 65 6c6C6f"), "Hello");
    // An odd number of digits is completed with a zero, so the last C becomes 0xC0.
    EXPECT_EQ(zorva::PsrHexDecode("ABC"), "\xAB\xC0");
    // Characters that are not hex digits are skipped, so input without a single digit decodes to
    // nothing.
    EXPECT_EQ(zorva::PsrHexDecode("zz\n"), "");
    EXPECT_EQ(zorva::PsrHexEncode("Hello"), "48656C6C6F");
    EXPECT_EQ(zorva::PsrHexEncode(std::string("\x00\xFF", 2)), "00FF");

    // The euro sign lies outside Latin-1 and turns into a question mark, 0x3F.
    EXPECT_EQ(zorva::UniToLatin1(u"\u0041\u00E9\u20AC"), "\x41\xE9\x3F");
    // This character takes two UTF-16 units, a surrogate pair, and each unit is replaced on its
    // own, hence two question marks.
    EXPECT_EQ(zorva::UniToLatin1(u"\U0001F600"), "??");

    // Matches are taken from left to right without overlap, so "aaaa" holds "aa" twice. Inserted
    // text is not searched again, or replacing "b" by "bb" would not end. An empty search text
    // leaves the subject unchanged.
    const struct {
        std::string subject, from, to, result;
    } replaces[] = {
        {"aaaa", "aa", "b", "bb"},         {"abc", "", "x", "abc"},  {"ab", "abc", "x", "ab"},
        {"abcabc", "b", "bb", "abbcabbc"}, {"xyz", "q", "r", "xyz"}, {"aXbX", "X", "", "ab"},
    };
    for (const auto& c : replaces)
        EXPECT_EQ(zorva::BytesReplaceAll(c.subject, c.from, c.to), c.result) << c.subject;

    // Positions count from 1 and 0 means not found: "b" in "abcb" from 3 is found at 4. A start of
    // 0, a start past the end and an empty needle all give 0. A match may begin exactly at the
    // start, as "cb" from 3 does.
    const struct {
        std::string needle, haystack;
        int32_t start, position;
    } finds[] = {
        {"b", "abcb", 3, 4},  {"b", "abcb", 0, 0},  {"b", "abcb", 1, 2},    {"", "abc", 1, 0},
        {"cb", "abcb", 4, 0}, {"cb", "abcb", 3, 3}, {"abcde", "abc", 1, 0}, {"b", "abcb", 5, 0},
    };
    for (const auto& c : finds)
        EXPECT_EQ(zorva::BytesIndexOf(c.needle, c.haystack, c.start), c.position)
            << c.needle << " " << c.start;
}

// The operators of content text as an independent tokenizer reads them: one
// line per operand ("n value", "s hex", "N hex", "b 0|1", "z", "[", "]",
// "<<", key and value lines in key order, ">>" for a dictionary, "I hex" for inline-image data) and "O hex"
// for the keyword that ends them.
const char kTokenize[] = R"PY(
import sys, re, pikepdf
def nb(o):
    return re.sub(rb'#([0-9a-fA-F]{2})', lambda m: bytes([int(m.group(1), 16)]), o.unparse()[1:])
def emit(o, out):
    if isinstance(o, bool): out.append('b %d' % o)
    elif isinstance(o, (int, float)) or type(o).__name__ == 'Decimal': out.append('n %r' % float(o))
    elif o is None: out.append('z')
    elif isinstance(o, pikepdf.Name): out.append('N ' + nb(o).hex())
    elif isinstance(o, pikepdf.String): out.append('s ' + bytes(o).hex())
    elif isinstance(o, pikepdf.Array):
        out.append('[')
        for i in o: emit(i, out)
        out.append(']')
    elif isinstance(o, pikepdf.Dictionary):
        out.append('<<')
        for b, k in sorted((nb(pikepdf.Name(k)), k) for k in o.keys()):
            out.append('N ' + b.hex())
            emit(o[k], out)
        out.append('>>')
    elif o.is_null: out.append('z')
    else: out.append('?')
pdf = pikepdf.new()
out = []
for ins in pikepdf.parse_content_stream(pikepdf.Stream(pdf, open(sys.argv[1], 'rb').read())):
    if isinstance(ins, pikepdf.ContentStreamInlineImage):
        u = ins.operands[0].unparse()
        head, data = u[:u.index(b'\nID\n')], u[u.index(b'\nID\n') + 4:-3]
        for o in pikepdf.parse_content_stream(pikepdf.Stream(pdf, head[2:] + b' x')):
            for v in o.operands: emit(v, out)
        out.append('I ' + data.hex())
        out.append('O ' + b'INLINE_IMAGE'.hex())
        continue
    for o in ins.operands: emit(o, out)
    out.append('O ' + str(ins.operator).encode('latin-1').hex())
print('\n'.join(out))
)PY";

// Appends the lines the script prints for this operand, in the same order and with nested values
// in place, since the two lists are later compared index by index. A new token form has to be
// added here and in the script's emit together.
void Expect(const PsrOperand& o, std::vector<std::string>& want) {
    switch (o.kind) {
        case zorva::kPsrNumber: {
            // Seventeen significant digits are enough to restore a double exactly, and the classic
            // locale keeps the decimal sign a point. Values that are not finite are expected as 0
            // because that is what the writer puts out for them.
            std::ostringstream text;
            text.imbue(std::locale::classic());
            text << std::setprecision(17) << (std::isfinite(o.num) ? o.num : 0);
            want.push_back("n " + text.str());
            break;
        }
        case zorva::kPsrString:
            want.push_back("s " + testsupport::ToHex(o.str));
            break;
        case zorva::kPsrName:
            want.push_back("N " + testsupport::ToHex(o.str));
            break;
        case zorva::kPsrBool:
            want.push_back(std::string("b ") + (o.boolValue ? "1" : "0"));
            break;
        case zorva::kPsrArray:
            want.push_back("[");
            for (const PsrOperand& i : o.items) Expect(i, want);
            want.push_back("]");
            break;
        case zorva::kPsrDict: {
            // The independent reader keeps no entry order: compare in key order.
            std::vector<std::pair<std::string, const PsrOperand*>> entries;
            // Stops before a key that has no value, as the writer does. Keys are taken to be
            // names: a pair with another kind of key, which the writer leaves out, would still be
            // listed here. The entries point into the operand's items, so these must not change
            // while the list is in use.
            for (size_t i = 0; i + 1 < o.items.size(); i += 2)
                entries.emplace_back(o.items[i].str, &o.items[i + 1]);
            // Strings compare by unsigned byte value, the same order in which Python sorts the
            // bytes of the key names, so high bytes fall in the same place on both sides.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            want.push_back("<<");
            for (const auto& [key, value] : entries) {
                want.push_back("N " + testsupport::ToHex(key));
                Expect(*value, want);
            }
            want.push_back(">>");
            break;
        }
        // Null ends up here, and the script prints "z" for it as well.
        default:
            want.push_back("z");
            break;
    }
}

// Lines are compared as numbers only if both start with "n "; otherwise they must match exactly.
// The margin is 1e-9 up to magnitude 1 and grows with the value above it, so 1/3 cut to ten
// decimals, about 3e-11 off, passes, and near 123456789 about 0.12 is allowed.
bool SameToken(const std::string& want, const std::string& got) {
    if (want.rfind("n ", 0) != 0 || got.rfind("n ", 0) != 0) return want == got;
    const double a = std::stod(want.substr(2)), b = std::stod(got.substr(2));
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
}

// What we write, read back by an independent tokenizer, is the program we
// wrote: same operators, numbers within 1e-9, same string and name bytes.
TEST(PsrSerialize, IndependentTokenizerReadsBackTheProgram) {
    // pikepdf cannot list an inline image holding a null (poppler and mupdf
    // read one), so this image has none.
    PsrOp image = Op("INLINE_IMAGE", {Name("W"), Num(4), Name("H"), Num(1), Name("BPC"), Num(8), Name("CS"),
                                      Name("G"), Name("D"), Arr({Num(1), Num(0)}), Name("X"), Str("s"),
                                      Name("DP"), Dict({Name("K"), Num(-1), Name("Columns"), Num(4)})});
    // The data holds "EI" between other bytes, which must not be taken for the end of the image.
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape before it. The length of 6 keeps the leading zero byte.
    image.inlineData = std::string(
        "\x00\n\xFF"
        "EIX",
        6);
    image.inlineImage = true;
    PsrOp marked = Op("BDC", {Name("P")});
    marked.mcid = 7;
    // Two dictionaries list their keys out of byte order, K before Columns and MCID before A B, so
    // the comparison depends on both sides sorting. The image's own entries are plain operands and
    // keep their order.
    const std::vector<std::vector<PsrOp>> programs = {
        {Op("q"), Op("cm", {Num(1), Num(0), Num(0), Num(1), Num(50.25), Num(-50)}), Op("Q")},
        {Op("Tf", {Name("A B#c/d%e(f)"), Num(12)}),
         Op("Tf", {Name(std::string("\x01\x7F\x80\xFF", 4)), Num(1)})},
        {Op("Td", {Num(1e-5), Num(-2.5e-7)}), Op("Tz", {Num(1.0 / 3.0)}), Op("w", {Num(std::nan(""))}),
         Op("Tc", {Num(123456789.123456789)})},
        {Op("Tj", {Str("a(b)c\\d")}), Op("Tj", {Str("cr\rlf\ncrlf\r\ntab\t")}),
         Op("Tj", {Str(std::string("\x00\x0D\x0A\xFF)(", 6))})},
        {Op("TJ", {Arr({Str("A"), Num(-120), Str("B"), Arr({Bool(true), Null()})})}),
         Op("d", {Arr({}), Num(0)})},
        {image, Op("BT"), marked, Op("EMC"), Op("ET")},
        {Op("BDC", {Name("Span"), Dict({Name("MCID"), Num(4), Name("A B"), Str("(x)"), Name("Sub"),
                                        Dict({Name("K"), Arr({Num(1), Name("n")})})})}),
         Op("EMC")},
    };
    testsupport::TempDir dir;
    for (size_t p = 0; p < programs.size(); ++p) {
        const std::string path = dir.Path("c" + std::to_string(p));
        testsupport::WriteFile(path, zorva::PsrSerProgram(programs[p]));
        // For an inline image the script parses the header entries a second time as operands of a
        // made-up operator x, so they come out in the same form as other operands.
        const auto r = testsupport::RunTool({"/usr/bin/python3", "-c", kTokenize, path});
        // Stops the test when the script fails, since its output would then not be a list of
        // tokens; the output is shown to tell why.
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<std::string> want;
        for (const PsrOp& op : programs[p]) {
            for (const PsrOperand& o : op.operands) Expect(o, want);
            // The writer adds a dictionary here that the operands do not hold, so its four lines
            // are spelled out: for id 7 they are "<<", the key MCID, "n 7" and ">>". This presumes
            // that a BDC with a lone tag in these programs has its id set, as one without would be
            // written with an empty dictionary.
            if (op.op == "BDC" && op.operands.size() == 1)
                for (const std::string& line : {std::string("<<"), "N " + testsupport::ToHex("MCID"),
                                                "n " + std::to_string(op.mcid), std::string(">>")})
                    want.push_back(line);
            // The data line comes after the header entries and before the keyword, as in the
            // script. The test goes by keyword and not by the image flag, so a plain operator of
            // that name cannot be used in these programs.
            if (op.op == "INLINE_IMAGE") want.push_back("I " + testsupport::ToHex(op.inlineData));
            want.push_back("O " + testsupport::ToHex(op.op));
        }
        std::vector<std::string> got;
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);) got.push_back(line);
        // Must stop the test on a mismatch, because the loop below reads both lists with one
        // index.
        ASSERT_EQ(got.size(), want.size()) << "program " << p << ":\n" << r.output;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(SameToken(want[i], got[i]))
                << "program " << p << " token " << i << ": " << want[i] << " / " << got[i];
    }
}

// What the parser read is what is written: values of an inline image in
// their order, a plain keyword spelled like the image operator, marked-content
// ids of any operator, and the operators after an unreadable token.
TEST(PsrSerialize, ParsedContentWrittenAsRead) {
    // The expected text is normalized, not a copy: each operator ends its line, spaces inside
    // dictionaries shrink, and the hex string <41> comes back as (A). In the last case the stray
    // ">" disappears while the operands around it are kept, so rg still gets 1 0 0.
    const struct {
        std::string content, text;
    } cases[] = {
        {"BI /W 1 /X (s) /DP null /Y << /A 1 >> /Z <41> ID x EI",
         "BI /W 1 /X (s) /DP null /Y <</A 1>> /Z (A) ID x\nEI\n"},
        {"BI /W 1728 /H 1 /IM true /F /CCF /DP << /K -1 /Columns 1728 >> ID x EI",
         "BI /W 1728 /H 1 /IM true /F /CCF /DP <</K -1 /Columns 1728>> ID x\nEI\n"},
        {"/Span << /Lang (en) /A#20B [1 [/x (s)]] /D << /E true /F null >> /MCID 5 >> BDC",
         "/Span <</Lang (en) /A#20B [1 [/x (s)]] /D <</E true /F null>> /MCID 5>> BDC\n"},
        {"/X INLINE_IMAGE", "/X INLINE_IMAGE\n"},
        {"/P <</MCID 3>> foo", "/P <</MCID 3>> foo\n"},
        {"/P <</MCID -2>> BDC", "/P <</MCID -2>> BDC\n"},
        {"/P <</MCID 1>> /Q BDC", "/P <</MCID 1>> /Q BDC\n"},
        {"q 1 0 > 0 rg Q", "q\n1 0 0 rg\nQ\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zorva::PsrSerProgram(zorva::PsrContentParser(c.content).Parse()), c.text) << c.content;
}

// Where two programs first differ, "" when they are equal (numbers within
// 1e-9, relative above 1).
std::string OperandDiff(const PsrOperand& a, const PsrOperand& b) {
    // Kinds are compared first because the switch below looks only at the fields that belong to
    // the kind of the first operand.
    if (a.kind != b.kind) return "kind " + std::to_string(a.kind) + " / " + std::to_string(b.kind);
    switch (a.kind) {
        case zorva::kPsrNumber:
            // The margin absorbs the writer's rounding to ten decimals: 1.000000000001 comes back
            // as 1, which is 1e-12 off and counts as equal.
            if (std::fabs(a.num - b.num) > 1e-9 * std::max(1.0, std::fabs(a.num)))
                return "number " + std::to_string(a.num) + " / " + std::to_string(b.num);
            return "";
        case zorva::kPsrString:
        case zorva::kPsrName:
            return a.str == b.str ? ""
                                  : "bytes " + testsupport::ToHex(a.str) + " / " + testsupport::ToHex(b.str);
        case zorva::kPsrBool:
            return a.boolValue == b.boolValue ? "" : "boolean";
        // Dictionaries are compared by position like arrays, so a change in the order of entries
        // is a difference here, unlike in the tokenizer test.
        case zorva::kPsrArray:
        case zorva::kPsrDict:
            // Equal sizes must be settled first, as the loop uses the same index on both lists.
            if (a.items.size() != b.items.size()) return "array length";
            // Each level of nesting adds a pair of brackets around the message, so a boolean two
            // arrays deep reads "[[boolean]]".
            for (size_t i = 0; i < a.items.size(); ++i)
                if (std::string d = OperandDiff(a.items[i], b.items[i]); !d.empty()) return "[" + d + "]";
            return "";
        default:
            return "";
    }
}

// Walks the operators both programs have and returns at the first difference. An operator lost in
// the middle therefore usually shows up as a keyword difference at its index.
std::string ProgramDiff(const std::vector<PsrOp>& a, const std::vector<PsrOp>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const std::string at = "operator " + std::to_string(i) + " " + a[i].op + ": ";
        if (a[i].op != b[i].op) return at + "keyword " + b[i].op;
        if (a[i].inlineImage != b[i].inlineImage) return at + "inline image";
        if (a[i].mcid != b[i].mcid) return at + "mcid";
        if (a[i].inlineData != b[i].inlineData) return at + "inline data";
        if (a[i].operands.size() != b[i].operands.size()) return at + "operand count";
        for (size_t k = 0; k < a[i].operands.size(); ++k)
            if (std::string d = OperandDiff(a[i].operands[k], b[i].operands[k]); !d.empty()) return at + d;
    }
    // Reached only when the shared part is equal, so the programs differ just by operators at the
    // end of the longer one.
    if (a.size() != b.size())
        return "operator count " + std::to_string(a.size()) + " / " + std::to_string(b.size());
    return "";
}

// Parsed, written and parsed again, content gives the program it gave first.
std::string RoundTripDiff(const std::string& content) {
    // Compares the two parsed programs and not the texts, since writing changes spacing and string
    // forms. What the first parse already drops, such as a stray ">", is no difference.
    const std::vector<PsrOp> first = zorva::PsrContentParser(content).Parse();
    const std::string written = zorva::PsrSerProgram(first);
    return ProgramDiff(first, zorva::PsrContentParser(written).Parse());
}

TEST(PsrSerialize, ParsedContentRoundTrips) {
    // Besides ordinary content, the samples hold stray ">" tokens, unclosed arrays and
    // dictionaries, operands without an operator and numbers far out of range. For these the test
    // asks only that the program of the first parse survives being written and read again.
    const std::string cases[] = {
        "q 1 0 0 1 50.5 -20 cm 0 0 m 10 10 l S Q",
        "BT /F1 12 Tf 72 712 Td (Hello \\(world\\)) Tj [(A) -120 (B)] TJ ET",
        "/A#20B#23C gs /#C3#A9t#2F Do",
        ".5 -.25 +3 0.00001 1.000000000001 123456789.25 w",
        "(line\rbreak\r\nand\ttab\001) Tj <48 65 6c 6C 6F> Tj <ABC> Tj",
        std::string("BI /W 4 /H 1 /BPC 8 /CS /G /D [1 0] /DP << /Predictor 15 >> ID \x01\x02") +
            "EI\x03\x04\nEI Q",
        "/P <</MCID 5 /Lang (en)>> BDC (x) Tj EMC /OC /oc1 BDC EMC /Span <</ActualText (y)>> BDC EMC",
        "[1 [2 [3 /x (s) true null]] false] 0 d true false null 7 Xyz",
        "% a comment\n1 0 0 RG 0.1 0.2 0.3 0.4 k /Pattern cs /P0 scn 0.5 0.5 0.5 sc",
        "0 0 1 rg 10 10 m 20 20 l 30 30 40 40 50 50 c h f* W n 1 j [3 5] 6 d",
        "1 2 3 Zz 4 5",
        "q > 1 0 0 rg [1 > (a)] TJ /P <</A > /MCID 4>> BDC EMC BI /W > 1 ID x EI Q",
        "BI /W 1 /X (s) /DP null ID x EI /P <</MCID 3>> foo /Q <</MCID -2>> BDC /X INLINE_IMAGE",
        "/Span <</Lang (en) /A#20B [1 [/x (s) <</I 1>>]] /D << /E true /F null /G <</H -1.5>> >> /MCID 5>> "
        "BDC EMC",
        "BI /W 1728 /H 1 /IM true /F /CCF /DP << /K -1 /Columns 1728 >> ID x EI <</A [1 >> q <<1 /B ] /C 2>> "
        "DP",
        "99999999999999999999 -99999999999999999999 1e400 -1e400 [12345678901234567890123] w",
    };
    for (const std::string& text : cases) {
        const std::vector<PsrOp> program = zorva::PsrContentParser(text).Parse();
        // Two empty programs compare equal, so without this check a sample that parses to nothing
        // would pass the round trip.
        EXPECT_FALSE(program.empty()) << text;
        EXPECT_EQ(RoundTripDiff(text), "") << text;
    }
}

// Every page of the corpus (the first 40 of each file, at most 8 MB of
// content each) parses, writes and parses again to the same program.
TEST(PsrSerialize, CorpusPagesRoundTrip) {
    ZORVA_NEED_CORPUS();
    const std::filesystem::path root = testsupport::CorpusDir();
    int pages = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // The extension is compared exactly, so a file ending in ".PDF" is passed over.
        if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
        zorva::PdfSourceDoc doc(zorva::NewFileStream(entry.path().string(), 0), "", false);
        if (!doc.usable) continue;
        const int32_t count = std::min(doc.PageCount(), 40);
        for (int32_t i = 0; i < count; ++i) {
            std::string content;
            // Pages that cannot be decoded, or whose content exceeds 8 << 20 = 8388608 bytes, are
            // passed over and do not count.
            if (!doc.GetPageContentDecoded(i, content) || content.size() > (8u << 20)) continue;
            ++pages;
            EXPECT_EQ(RoundTripDiff(content), "") << entry.path() << " page " << i + 1;
        }
    }
    // Without this, a corpus in which no page could be opened and decoded would pass with nothing
    // compared.
    EXPECT_GT(pages, 0);
}

}  // namespace
