/*
 * Runs CosParser over small inputs and checks both the object it builds and the place where it
 * leaves the lexer. The parser works on a lexer owned by the test, so the test can read on from
 * that lexer afterwards and see which tokens were consumed or put back. ParseOne and StreamOf turn
 * a result into plain values for the tables; the last tests cover indirect definitions and very
 * deep nesting.
 */
#include "reader/cos_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "reader/pdf_fixture.h"
#include "save/repack_objstm.h"

namespace {

using zorva::CosLexer;
using zorva::CosParser;
using zorva::IPdfObj;
using zorva::IPtr;

// The object's written form, or "<none>" for an empty handle, and the next token's kind.
std::string ParseOne(const std::string& input, std::string* rest = nullptr) {
    CosLexer lex(fixture::Mem(input));
    CosParser parser(&lex);
    IPtr<IPdfObj> obj = parser.ParseObject();
    // Read from the same lexer, so tokens the parser looked at and put back show up here: after
    // "12 0 obj" the object is 12 and the next token is 0.
    if (rest) {
        const zorva::Token next = lex.Next();
        *rest = next.kind == zorva::CosTokenKind::Integer ? std::to_string(next.intValue)
                : next.kind == zorva::CosTokenKind::End   ? "<end>"
                                                          : next.text;
        if (next.kind == zorva::CosTokenKind::DictClose) *rest = ">>";
    }
    if (!obj) return "<none>";
    std::string text = zorva::ObjBytes(obj);
    // Line breaks in the written form become blanks, so the tables can expect one line.
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

struct Case {
    std::string input;
    std::string written;
    std::string next;
};

TEST(CosParser, ReadsObjectsLeniently) {
    // Bad parts are dropped and the rest is kept. A reference with generation 65537 vanishes from
    // its array, while 65535 is accepted. For a repeated key the later value wins, so /A ends as
    // 2. A stray >> ends an array and is left for the caller, but directly after a key it costs
    // only that key: /K goes and /L 1 stays.
    const Case cases[] = {
        {"12 0 R", "12 0 R", "<end>"},
        {"12 0 obj", "12", "0"},
        {"12 0 /N", "12", "0"},
        {"[1 2 3]", "[1 2 3]", "<end>"},
        {"[1 2 R]", "[1 2 R]", "<end>"},
        {"4294967295 65535 R", "4294967295 65535 R", "<end>"},
        {"[5 65537 R]", "[]", "<end>"},
        {"-1 0 R", "<none>", "<end>"},
        {"[1 2 >> 3]", "[1 2]", ">>"},
        {"[1 2", "[1 2]", "<end>"},
        {"<< /A /B /C 3 /A 2 >>", "<< /A 2 /C 3 >>", "<end>"},
        {"<< 5 /K 1 >>", "<< /K 1 >>", "<end>"},
        {"<< /K >> /L 1 >>", "<< /L 1 >>", "<end>"},
        {"<< /N null /X foo /T true >>", "<< /N null /T true >>", "<end>"},
        {"endobj", "<none>", "<end>"},
    };
    for (const Case& c : cases) {
        std::string next;
        const std::string written = ParseOne(c.input, &next);
        EXPECT_EQ(written, c.written) << "input: " << c.input;
        EXPECT_EQ(next, c.next) << "input: " << c.input;
    }
}

// The stream's data and /Length after parsing.
std::pair<std::string, int64_t> StreamOf(const std::string& input) {
    CosLexer lex(fixture::Mem(input));
    CosParser parser(&lex);
    auto s = zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(parser.ParseObject());
    // The -1 cannot equal a data size, so a result that is no stream fails its row, as does a
    // stream without a /Length.
    if (!s) return {"<not a stream>", -1};
    return {std::string(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize()),
            zorva::PdfGetInt(s->Get("Length"), -1)};
}

TEST(CosParser, ReadsStreamDataByDirectLengthOrByScanning) {
    // A /Length that is a reference, negative or absent gives no usable count, so the data is
    // found by scanning. A count past the end, 99 here, takes what is left.
    const struct {
        std::string input, data;
    } cases[] = {
        {"<< /Length 5 >>\nstream\nabcde\nendstream", "abcde"},
        {"<< /Length 3 0 R >>\nstream\nab\r\n\r\nendstream", "ab"},
        {"<< >>\nstream\nab\n\nendstream", "ab"},
        {"<< >>\nstream\nno end", "no end"},
        {"<< /Length 3 >>\nstream \nab", "\nab"},
        {"<< /Length 99 >>\nstream\nab\nendstream", "ab\nendstream"},
        {"<< /Length -4 >>\nstream\nxy\nendstream", "xy"},
    };
    for (const auto& c : cases) {
        const auto [data, length] = StreamOf(c.input);
        // Only the leading bytes are compared. Whatever follows them counts through the size check
        // below.
        EXPECT_EQ(data.substr(0, c.data.size()), c.data) << c.input;
        // /Length must match the data really held, whatever the input said: the row with 99 has 12
        // bytes left and must end with 12.
        EXPECT_EQ(length, static_cast<int64_t>(data.size())) << c.input;
    }
    // After a direct /Length the lexer stands at "endstream".
    CosLexer lex(fixture::Mem("<< /Length 5 >>\nstream\nabcde\nendstream"));
    CosParser parser(&lex);
    parser.ParseObject();
    EXPECT_TRUE(lex.Next().IsKeyword("endstream"));
}

TEST(CosParser, ReadsIndirectDefinitions) {
    // The keyword obj decides success. A missing endobj is accepted, and an empty body succeeds
    // with an empty handle, which differs from a null object.
    const struct {
        std::string input;
        bool ok;
        std::string written;
    } cases[] = {
        {"1 0 obj 42 endobj", true, "42"},  {"1 0 obj 42", true, "42"},
        {"1 0 obj endobj", true, "<none>"}, {"1 0 obj null endobj", true, "null"},
        {"1 0 xref", false, "<none>"},      {"1 xref", false, "<none>"},
    };
    for (const auto& c : cases) {
        CosLexer lex(fixture::Mem(c.input));
        CosParser parser(&lex);
        zorva::PdfIndirectDef def;
        EXPECT_EQ(parser.ParseIndirectDef(def), c.ok) << c.input;
        EXPECT_EQ(def.object ? zorva::ObjBytes(def.object) : "<none>", c.written) << c.input;
        if (c.ok) {
            EXPECT_EQ(def.objNum, 1u);
        }
    }
    // "1 xref" leaves both tokens pushed back, the integer first.
    CosLexer lex(fixture::Mem("1 xref"));
    CosParser parser(&lex);
    zorva::PdfIndirectDef def;
    // The result is not needed here, only the tokens left in the lexer.
    parser.ParseIndirectDef(def);
    EXPECT_EQ(lex.Next().intValue, 1);
    EXPECT_TRUE(lex.Next().IsKeyword("xref"));
}

TEST(CosParser, DeepNestingEndsAtTheDepthLimitWithoutExhaustingTheStack) {
    // Arrays and dictionaries each nest through their own syntax, so both are tried. Nothing is
    // ever closed, and the outermost object must still come back.
    for (const char* open : {"[", "<< /K "}) {
        std::string deep;
        for (int i = 0; i < 200000; ++i) deep += open;
        CosLexer lex(fixture::Mem(deep));
        CosParser parser(&lex);
        IPtr<IPdfObj> obj = parser.ParseObject();
        EXPECT_TRUE(obj) << open;
    }
}

}  // namespace
