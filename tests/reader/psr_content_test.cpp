/*
 * Feeds content text to PsrContentParser and checks the list of PsrOp that Parse returns. Most
 * checks go through Program, which parses the text and flattens the result into one line with the
 * two Render functions, so an expected result can be written as plain text in a table. Where text
 * would be unwieldy, for matrices, very deep nesting and megabytes of input, the tests look at the
 * operands and inline data directly. Each content gets a parser of its own, so no case depends on
 * the one before it.
 */
#include "reader/psr_content.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

using zorva::PsrContentParser;
using zorva::PsrOp;
using zorva::PsrOperand;

// Without a format or precision, to_chars writes the shortest text that reads back as the same
// double: 0.0 gives "0", 3.25 gives "3.25" and 1e20 gives "1e+20". Such text fits easily in 64
// characters. No terminator is written, so the string is built from the end pointer.
std::string Num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Strings and names are written as their decoded bytes, with no escaping. The content (a\)b\101)
// therefore renders as (a)bA), and /A#20B as /A B. The text is meant for comparison and need not
// parse again.
std::string Render(const PsrOperand& o) {
    switch (o.kind) {
        case zorva::kPsrNumber:
            return Num(o.num);
        case zorva::kPsrString:
            return "(" + o.str + ")";
        case zorva::kPsrName:
            return "/" + o.str;
        case zorva::kPsrBool:
            return o.boolValue ? "true" : "false";
        case zorva::kPsrNull:
            return "null";
        case zorva::kPsrArray: {
            std::string s = "[";
            for (size_t i = 0; i < o.items.size(); ++i) s += (i ? " " : "") + Render(o.items[i]);
            return s + "]";
        }
        case zorva::kPsrDict: {
            // A dictionary's items form a flat list of key, value, key, value, so they print just
            // as array items do: <</A 1 /B 2>> holds four items.
            std::string s = "<<";
            for (size_t i = 0; i < o.items.size(); ++i) s += (i ? " " : "") + Render(o.items[i]);
            return s + ">>";
        }
        default:
            // None of the expected texts contains a question mark, so an operand of some other
            // kind shows up as a mismatch.
            return "?";
    }
}

// One line per program: operands then the operator, "#n" for a marked-content
// id, "{bytes}" for inline image data; operators joined by " ; ".
std::string Render(const std::vector<PsrOp>& program) {
    std::string out;
    for (const PsrOp& op : program) {
        if (!out.empty()) out += " ; ";
        // The blank after each operand also parts the last one from the operator, so an operator
        // without operands gets no leading blank.
        for (const PsrOperand& o : op.operands) out += Render(o) + " ";
        out += op.op;
        // An mcid of -1 means there is none, so an id of 0 would still show, as "#0".
        if (op.mcid != -1) out += "#" + std::to_string(op.mcid);
        // The braces appear even when the data is empty, which lets a case expect INLINE_IMAGE{}
        // for an image without bytes.
        if (op.op == "INLINE_IMAGE") out += "{" + op.inlineData + "}";
    }
    return out;
}

std::string Program(const std::string& content) {
    PsrContentParser parser(content);
    return Render(parser.Parse());
}

TEST(PsrContent, ContentTextBecomesProgram) {
    struct Case {
        const char* name;
        // These strings are built from literals, so a zero byte inside one would cut the content
        // short. A \x escape also takes in any hex digits that follow it.
        std::string content;
        std::string expected;
    };
    // The expected text shows what is lost as well as what is kept. In <<1 /A /B [/x] 2 /C>> the 1
    // is no key, /A takes /B as its value, [/x] and 2 have no key and /C has no value, which
    // leaves <</A /B>>. The MCID 4294967296 is 2^32: cut to 32 bits it would become 0 and print
    // "#0", so the missing mark shows that it was refused.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"cm", "1 0 0 1 50 50 cm", "1 0 0 1 50 50 cm"},
        {"no operands", "q Q", "q ; Q"},
        {"reals and signs", "-.5 +2 3.25 0.0 w", "-0.5 2 3.25 0 w"},
        {"TJ array", "[(A) -120 (B)] TJ", "[(A) -120 (B)] TJ"},
        {"nested array", "[1 [2 3]] d", "[1 [2 3]] d"},
        {"keywords inside an array add nothing", "[true 1] foo", "[1] foo"},
        {"dictionary kept", "/Span <</ActualText (x)>> BDC EMC", "/Span <</ActualText (x)>> BDC ; EMC"},
        {"marked-content id", "/P <</MCID 7>> BDC 1 w", "/P <</MCID 7>> BDC#7 ; 1 w"},
        {"MCID only at the outer level", "/P <</X <</MCID 4>> /MCID 9>> BDC",
         "/P <</X <</MCID 4>> /MCID 9>> BDC#9"},
        {"MCID of a later dictionary operand", "<</MCID 1>> <</A 2>> <</MCID 3>> DP",
         "<</MCID 1>> <</A 2>> <</MCID 3>> DP#3"},
        {"MCID key followed by a non-integer", "/P <</MCID /X 5>> BDC", "/P <</MCID /X>> BDC"},
        {"MCID beyond 32 bits or fractional is none", "/P <</MCID 4294967296>> a /P <</MCID 2.5>> b",
         "/P <</MCID 4294967296>> a ; /P <</MCID 2.5>> b"},
        {"MCID inside an array is none", "[<</MCID 1>> 2] x", "[<</MCID 1>> 2] x"},
        {"property list entries in order, nested values whole",
         "/Span <</Lang (en) /A [1 /B (s) [2]] /D <</E true /F null>> /MCID 3>> BDC",
         "/Span <</Lang (en) /A [1 /B (s) [2]] /D <</E true /F null>> /MCID 3>> BDC#3"},
        {"value without key and key without value dropped", "/P <<1 /A /B [/x] 2 /C>> x", "/P <</A /B>> x"},
        {"keyword value drops its key", "/P <</A foo /B 1 /C ] /D 2>> x", "/P <</B 1 /D 2>> x"},
        {"stray ] inside a dictionary ignored", "[<</A 1 ] /B 2>> 3] x", "[<</A 1 /B 2>> 3] x"},
        {">> closes the arrays open in a dictionary", "/P <</A [1 [2 >> /Q BDC", "/P <</A [1 [2]]>> /Q BDC"},
        {">> outside a dictionary leaves an array open", "[1 >> 2] x", "[1 2] x"},
        {"unclosed dictionary takes the rest", "q /P <</A 1 Q", "q"},
        {"inline image", "BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04\nEI Q",
         "/W 2 /H 2 /BPC 8 /CS /G INLINE_IMAGE{\x01\x02\x03\x04} ; Q"},
        {"E and EI not after white space stay data", "BI /W 1 ID xEIyEz EIx\nEI Q",
         "/W 1 INLINE_IMAGE{xEIyEz EIx} ; Q"},
        {"EI must be followed by white space", "BI ID a EIb EI", "INLINE_IMAGE{a EIb}"},
        {"data at the very start may end at once", "BI ID EI q", "INLINE_IMAGE{} ; q"},
        {"unterminated inline image keeps its bytes", "q BI /W 1 ID abc E", "q ; /W 1 INLINE_IMAGE{abc E}"},
        {"operands before BI dropped", "1 2 BI /W 1 ID x EI", "/W 1 INLINE_IMAGE{x}"},
        {"inline dictionary value kept whole",
         "BI /W 4 /F /Fl /DP << /Predictor 15 /Columns 4 >> /H 1 ID x EI",
         "/W 4 /F /Fl /DP <</Predictor 15 /Columns 4>> /H 1 INLINE_IMAGE{x}"},
        {"inline image decode parameters",
         "BI /W 1728 /H 1 /IM true /F /CCF /DP << /K -1 /Columns 1728 >> ID x EI",
         "/W 1728 /H 1 /IM true /F /CCF /DP <</K -1 /Columns 1728>> INLINE_IMAGE{x}"},
        {"ID inside an inline image's dictionary is no data", "BI /W 1 /DP << /A ID /K 1 >> ID x EI q",
         "/W 1 /DP <</K 1>> INLINE_IMAGE{x} ; q"},
        {"inline arrays, booleans, strings and nulls kept",
         "BI /D [1 0] /IM true /X (s) /Y <78> /DP null ID z EI",
         "/D [1 0] /IM true /X (s) /Y (x) /DP null INLINE_IMAGE{z}"},
        {"inline parameter lists keep their nulls in place",
         "BI /F [/AHx /CCF] /DP [null << /K -1 /Flag [true null] >>] ID x EI",
         "/F [/AHx /CCF] /DP [null <</K -1 /Flag [true null]>>] INLINE_IMAGE{x}"},
        {"operand arrays still drop keywords", "[1 null true 2] 0 d", "[1 2] 0 d"},
        {"image ending before ID", "BI /W 1", "/W 1 INLINE_IMAGE{}"},
        {"unterminated string takes the rest of the content", "q 1 w (abc) Tj (abc Tj Q",
         "q ; 1 w ; (abc) Tj"},
        {"unterminated hex string takes the rest of the content", "q <41 Tj Q", "q"},
        {"pending operands at the end dropped", "q 1 2 3", "q"},
        // A token the lexer cannot read is skipped; everything else stays.
        {"lone > skipped", "q > Q", "q ; Q"},
        {"lone > between operands skipped", "1 0 > 0 rg", "1 0 0 rg"},
        {"lone > inside an array skipped", "q [1 > 2] TJ Q", "q ; [1 2] TJ ; Q"},
        {"lone > inside a dictionary skipped", "q /P <</A > /MCID 2>> BDC Q", "q ; /P <</MCID 2>> BDC#2 ; Q"},
        {"lone > inside an inline image skipped", "BI /W > 1 ID x EI q", "/W 1 INLINE_IMAGE{x} ; q"},
        {"digits beyond 64 bits are a number",
         "99999999999999999999 -99999999999999999999 [+99999999999999999999] d", "1e+20 -1e+20 [1e+20] d"},
        {"reals beyond the double range are the largest number", "1e400 -1e400 w",
         "1.7976931348623157e+308 -1.7976931348623157e+308 w"},
        {"operand kinds", "5 true null /N foo", "5 true null /N foo"},
        {"stray closers ignored", "] >> 1 w", "1 w"},
        {"strings decoded", "(a\\)b\\101) <4142 43> Tj", "(a)bA) (ABC) Tj"},
        {"names decoded", "/A#20B /C Do", "/A B /C Do"},
        {"quote operators", "(x) ' 1 2 (y) \"", "(x) ' ; 1 2 (y) \""},
        {"comments skipped", "q % a comment\nQ", "q ; Q"},
    };
    for (const Case& c : cases) EXPECT_EQ(Program(c.content), c.expected) << c.name;
}

TEST(PsrContent, NumberAccessAndMatrices) {
    PsrContentParser parser("1 0 0 1 50 50 cm /N 3 foo");
    const std::vector<PsrOp> program = parser.Parse();
    // The lines below index both operators, so a wrong count has to end the test here.
    ASSERT_EQ(program.size(), 2u);
    EXPECT_EQ(zorva::PsrNum(program[0], 4, -1), 50);
    // cm has six operands, numbered 0 to 5, so 6 is just past the end and the fallback comes back.
    // The fallbacks differ from call to call and match no operand, so they can't be mistaken for a
    // value that was read.
    EXPECT_EQ(zorva::PsrNum(program[0], 6, -1), -1);
    EXPECT_EQ(zorva::PsrNum(program[0], -1, -2), -2);
    EXPECT_EQ(zorva::PsrNum(program[1], 0, -3), -3);  // a name

    // Scale by 2 then move by (10, 20): (1, 1) lands on (12, 22).
    const zorva::PsrMatrix scale{2, 0, 0, 2, 0, 0}, move{1, 0, 0, 1, 10, 20};
    const zorva::PsrMatrix m = zorva::PsrMul(scale, move);
    // A point (x, y) maps to (a*x + c*y + e, b*x + d*y + f). Here that is 2 + 0 + 10 = 12 and 0 +
    // 2 + 20 = 22, so PsrMul applies its left argument first.
    EXPECT_EQ(m.a * 1 + m.c * 1 + m.e, 12);
    EXPECT_EQ(m.b * 1 + m.d * 1 + m.f, 22);
    const zorva::PsrMatrix r = zorva::PsrMul(move, scale);  // the other order scales the move too
    EXPECT_EQ(r.e, 20);
    EXPECT_EQ(r.f, 40);
    // m has a = 2 and e = 10 where the identity has 1 and 0, so a result that ignored m would
    // fail.
    const zorva::PsrMatrix id = zorva::PsrMul(zorva::PsrIdentity(), m);
    EXPECT_EQ(id.a, m.a);
    EXPECT_EQ(id.e, m.e);
}

TEST(PsrContent, HostileContentEndsCleanly) {
    // Deep nesting stops the program where the depth bound is passed.
    std::string deep = "q ";
    deep.append(100000, '[');
    // If the parser dropped the nest and read on, this operator would appear after q.
    deep += " 1 w";
    EXPECT_EQ(Program(deep), "q");
    // Dictionaries count towards the same bound, alone or between arrays.
    std::string deepDict = "q ";
    for (int i = 0; i < 100000; ++i) deepDict += "<</A ";
    EXPECT_EQ(Program(deepDict + " 1 w"), "q");
    std::string mixed = "q ";
    // Even turns open a dictionary and odd ones an array, so each array is the value of a /K and
    // both kinds really nest in each other.
    for (int i = 0; i < 100000; ++i) mixed += i % 2 ? "[" : "<</K ";
    EXPECT_EQ(Program(mixed + " 1 w"), "q");
    // Unbalanced closers never end more than they opened.
    EXPECT_EQ(Program("q >> >> ] <</A [ ] ] ] >> >> Q"), "q ; <</A []>> Q");

    // Nesting within the bound is kept whole.
    std::string fine(zorva::kPsrMaxArrayDepth, '[');
    fine += std::string(zorva::kPsrMaxArrayDepth, ']') + " x";
    PsrContentParser fineParser(fine);
    const std::vector<PsrOp> kept = fineParser.Parse();
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].operands.size(), 1u);
    EXPECT_EQ(kept[0].op, "x");
    std::string fineMixed;
    // Each turn opens two levels, so the nest reaches the bound exactly when the bound is even,
    // and the level count below relies on that.
    for (int i = 0; i < zorva::kPsrMaxArrayDepth / 2; ++i) fineMixed += "<</A [";
    for (int i = 0; i < zorva::kPsrMaxArrayDepth / 2; ++i) fineMixed += "]>>";
    PsrContentParser mixedParser(fineMixed + " x");
    const std::vector<PsrOp> mixedKept = mixedParser.Parse();
    ASSERT_EQ(mixedKept.size(), 1u);
    const PsrOperand* at = &mixedKept[0].operands.at(0);
    int levels = 0;
    // The last item of each dictionary is its array, and the last item of each outer array is the
    // next dictionary, so following back() walks straight down. Two turns would give four
    // containers and three steps.
    while (!at->items.empty()) {
        at = &at->items.back();
        ++levels;
    }
    EXPECT_EQ(levels, zorva::kPsrMaxArrayDepth - 1);  // the innermost array is empty

    // About 10 MB of operands before one operator: all of them reach it.
    const std::string unit = "12.5 /Name (string) ";
    std::string big;
    // The unit is 20 bytes long, so 10485760 / 20 gives 524288 units and 1572864 operands.
    const size_t units = (10u << 20) / unit.size();
    big.reserve(units * unit.size() + 4);
    for (size_t i = 0; i < units; ++i) big += unit;
    big += "op";
    PsrContentParser bigParser(big);
    const std::vector<PsrOp> program = bigParser.Parse();
    ASSERT_EQ(program.size(), 1u);
    ASSERT_EQ(program[0].operands.size(), units * 3);
    EXPECT_EQ(program[0].operands.back().str, "string");
    // The last unit fills the last three places, so its number stands third from the end.
    EXPECT_EQ(program[0].operands[units * 3 - 3].num, 12.5);

    // An inline image whose data runs to the end keeps every byte.
    std::string image = "BI /W 100 ID ";
    // Every byte could be the start of EI, yet none is followed by I, so the search for the end
    // has to go through all of them.
    const std::string data(1 << 20, 'E');
    image += data;
    PsrContentParser imageParser(image);
    const std::vector<PsrOp> images = imageParser.Parse();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].inlineData, data);

    // Images longer than a read block, ends that fall on a block's edge, the
    // space before EI dropped: the operators after each image are read on
    // from where it ended, by either way of holding the content.
    for (size_t size : {4093u, 4094u, 4095u, 4096u, 10000u}) {
        std::string bytes;
        // The bytes repeat E, newline, I, blank, x. They hold the parts of an end mark, but E is
        // never directly followed by I. With 4094 bytes the data ends in a blank, and since only
        // the one white space byte before EI is dropped, that blank must survive.
        for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>("E\nI x"[i % 5]));
        const std::string content = "q BI /W 1 ID " + bytes + "\nEI 0 0 1 rg BI ID " + bytes + " EI Q";
        const std::string expected =
            "q ; /W 1 INLINE_IMAGE{" + bytes + "} ; 0 0 1 rg ; INLINE_IMAGE{" + bytes + "} ; Q";
        EXPECT_EQ(Program(content), expected) << size;
        // The tag selects the other constructor. The content is a named string that outlives the
        // parser, so it stays valid even if the parser only refers to it.
        PsrContentParser inPlace(content, PsrContentParser::InPlace{});
        EXPECT_EQ(Render(inPlace.Parse()), expected) << size;
    }
}

}  // namespace
