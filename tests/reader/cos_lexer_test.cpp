/*
 * Checks how CosLexer cuts bytes into tokens. A table compares whole inputs with a printed token
 * list made by Tokens(), so a wrong kind fails a row just as a wrong value does. Separate tests
 * cover what the list cannot show: the repeated end token, the stream offsets and the pushback.
 */
#include "reader/cos_lexer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/number_text.h"
#include "reader/pdf_fixture.h"

namespace {

using zorva::CosLexer;
using zorva::CosTokenKind;
using zorva::Token;

// Every token of the input as "kind:value", blank-separated, up to the end token.
std::string Tokens(const std::string& input) {
    CosLexer lex(fixture::Mem(input));
    std::string out;
    // The bound ends the loop should the lexer stop making progress. It also cuts the list at 100
    // tokens, so an input has to stay below that.
    for (int guard = 0; guard < 100; ++guard) {
        const Token t = lex.Next();
        if (t.kind == CosTokenKind::End) break;
        if (!out.empty()) out += ' ';
        switch (t.kind) {
            // An error token does not end the list: ">a" must give the error and then the keyword
            // a.
            case CosTokenKind::Error:
                out += "err:" + t.text;
                break;
            case CosTokenKind::Name:
                out += "name:" + t.text;
                break;
            case CosTokenKind::Integer:
                out += "int:" + std::to_string(t.intValue);
                break;
            case CosTokenKind::Real:
                out += "real:" + zorva::FloatToStrInv(t.realValue);
                break;
            case CosTokenKind::LiteralString:
                out += "lit:" + t.text;
                break;
            case CosTokenKind::HexString:
                out += "hex:" + t.text;
                break;
            case CosTokenKind::DictOpen:
                out += "<<";
                break;
            case CosTokenKind::DictClose:
                out += ">>";
                break;
            case CosTokenKind::ArrayOpen:
                out += "[";
                break;
            case CosTokenKind::ArrayClose:
                out += "]";
                break;
            case CosTokenKind::Keyword:
                out += "kw:" + t.text;
                break;
            default:
                out += "?";
                break;
        }
    }
    return out;
}

struct Case {
    std::string input;
    std::string tokens;
};

TEST(CosLexer, TokenizesEveryKindAsTheRulesSay) {
    // In the octal row \101 is 65, an A; \005 takes three digits and leaves the 3 as text; \777 is
    // 511 and keeps its low byte, FF; \q loses only its backslash. The expected text is split
    // after \x05 because C++ would take the 3 into the hex escape. An odd hex digit is padded with
    // 0, so <ABC> gives AB C0, and a non-hex character is skipped, so <4G8> gives 48, an H.
    const Case cases[] = {
        {"", ""},
        {"  % only a comment", ""},
        {"/ x", "name: kw:x"},
        {"/A#20B", "name:A B"},
        {"/A#zzB", "name:A#B"},
        {"/A#", "name:A#"},
        {"(a(b)c)", "lit:a(b)c"},
        {"(\\(x\\))", "lit:(x)"},
        {"(a\\\nb\\\r\nc)", "lit:abc"},
        {"(a\r\nb)", "lit:a\r\nb"},
        {"(\\101\\7\\0053\\777\\q)", std::string("lit:A\x07\x05") + "3\xFFq"},
        {"(cut", "err:cut"},
        {"(ends\\", "lit:ends"},
        {"<48 65 6C6C 6F>", "hex:Hello"},
        {"<ABC>", "hex:\xAB\xC0"},
        {"<4G8>", "hex:H"},
        {"<>", "hex:"},
        {"<4142", "err:AB"},
        {"42 +17 -0 0x1F -$1F", "int:42 int:17 int:0 int:31 int:-31"},
        {"5. +.5 1e3", "real:5 real:0.5 real:1000"},
        {"- . --5 1.2.3 12abc 0x1E", "kw:- kw:. kw:--5 kw:1.2.3 kw:12abc kw:0x1E"},
        {"12/Name", "int:12 name:Name"},
        {"3[", "int:3 ["},
        {">a", "err:> kw:a"},
        {"{ } ) }abc", "kw:{ kw:} kw:) kw:}abc"},
        {"<< >> [ ]", "<< >> [ ]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.input), c.tokens) << "input: " << c.input;
}

TEST(CosLexer, EndTokenRepeatsAtTheEnd) {
    CosLexer lex(fixture::Mem(" %c"));
    EXPECT_EQ(lex.Next().kind, CosTokenKind::End);
    EXPECT_EQ(lex.Next().kind, CosTokenKind::End);
}

// The lexer starts with the stream already at 1000. Offsets counted from its own start would give
// 0 here.
TEST(CosLexer, PositionsAreAbsoluteStreamOffsets) {
    std::string bytes(1000, ' ');
    bytes += "/Here";
    auto stream = fixture::Mem(bytes);
    stream->Seek(1000, zorva::SeekOrigin::Begin);
    CosLexer lex(stream);
    EXPECT_EQ(lex.Next().position, 1000);
}

TEST(CosLexer, PushbackHoldsTwoTokensAsAStack) {
    CosLexer lex(fixture::Mem("1 2 3"));
    const Token a = lex.Next();
    const Token b = lex.Next();
    // Last in, first out: b goes back before a so that 1 is read before 2.
    lex.Unget(b);
    lex.Unget(a);
    // Both places are taken, so a third token throws, and the reads below show that the two held
    // tokens survive it.
    EXPECT_THROW(lex.Unget(a), std::logic_error);
    EXPECT_EQ(lex.Next().intValue, 1);
    EXPECT_EQ(lex.Next().intValue, 2);
    EXPECT_EQ(lex.Next().intValue, 3);

    // A peeked token takes one of the two places, so after Peek only one Unget fits.
    CosLexer peeked(fixture::Mem("1 2 3"));
    const Token p = peeked.Peek();
    peeked.Unget(p);
    EXPECT_THROW(peeked.Unget(p), std::logic_error);
}

}  // namespace
