/*
 * Compares the exact bytes written for PDF objects, alone or wrapped as indirect objects. Written
 * serialises an object directly, while WrittenIndirect goes through WriteIndirectObj, which
 * supplies the object and generation numbers that the encryption hook receives. The SaveCryptTest
 * cases install a hook that puts a visible tag around strings and stream data, so the expected
 * text shows what passed through it. The hook stays installed between writes on its thread and
 * therefore has to be removed after each of those tests.
 */
#include "foundation/pdf_write.h"

#include <gtest/gtest.h>

#include "support/pdf_builders.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace zorva {
namespace {

std::string Contents(const IPtr<IPdfStream>& s) { return StreamContents(s); }

// No indirect object is open during this write, so strings come out plain even while a hook is
// installed.
std::string Written(const IPtr<IPdfObj>& obj) {
    IPtr<IPdfStream> out = NewMemoryStream();
    obj->WritePdf(out);
    return Contents(out);
}

std::string WrittenIndirect(uint32_t objNum, uint16_t gen, const IPtr<IPdfObj>& obj) {
    IPtr<IPdfStream> out = NewMemoryStream();
    WriteIndirectObj(out, objNum, gen, obj);
    return Contents(out);
}

using testsupport::Array;
using testsupport::Dict;

// Keeps a comma-decimal locale active for the test so that number text shows
// it ignores the locale.
class CommaLocale {
public:
    // The old name is copied before the switch, because the pointer setlocale returns may be
    // overwritten by the next call. The initialiser runs before the body, which gives the right
    // order.
    CommaLocale() : old_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
    // The locale belongs to the whole process, so leaving it changed would reach into later tests.
    ~CommaLocale() { std::setlocale(LC_ALL, old_.c_str()); }

private:
    std::string old_;
};

// Whole reals below 1e15 keep a bare point, as in "2.", and from 1e15 on they are written without
// one. Fractions are rounded to six decimals and lose trailing zeros: 0.1234567 becomes 0.123457.
// A tiny value such as 4e-7 rounds to "0", while an exact zero, negative zero included, is "0.".
TEST(PdfWrite, ScalarsHaveTheirExactText) {
    CommaLocale locale;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        IPtr<IPdfObj> obj;
        std::string text;
    } cases[] = {
        {PdfNull(), "null"},
        {PdfBool(true), "true"},
        {PdfBool(false), "false"},
        {PdfInt(0), "0"},
        {PdfInt(-42), "-42"},
        {PdfInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {PdfReal(2.0), "2."},
        {PdfReal(-12.0), "-12."},
        {PdfReal(0.0), "0."},
        {PdfReal(-0.0), "0."},
        {PdfReal(999999999999999.0), "999999999999999."},
        {PdfReal(1e15), "1000000000000000"},
        {PdfReal(-0.5), "-0.5"},
        {PdfReal(0.5), "0.5"},
        {PdfReal(1.25), "1.25"},
        {PdfReal(0.1234567), "0.123457"},
        {PdfReal(1.0 / 3.0), "0.333333"},
        {PdfReal(4e-7), "0"},
        // No value may leave a token that is not a PDF number.
        {PdfReal(std::nan("")), "0."},
        {PdfReal(inf), "0."},
        {PdfReal(-inf), "0."},
        {PdfReal(1e17), "100000000000000000"},
        {PdfReal(-1e17), "-100000000000000000"},
        {PdfReal(1e-19), "0"},
        {PdfRef(5, 0), "5 0 R"},
        {PdfRef(4294967295u, 65535), "4294967295 65535 R"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.obj), c.text);
}

// Literal strings put a backslash before parentheses and backslashes and use short escapes for
// control characters such as tab; the bytes 0B, E9, 00 and 7F go out raw. Hex strings use two
// upper-case digits a byte, so a5 becomes A5. Explicit lengths keep the zero bytes in the test
// data.
TEST(PdfWrite, StringsEscapeOnlyWhatTheirFormNeeds) {
    const struct {
        IPtr<IPdfObj> obj;
        std::string text;
    } cases[] = {
        {PdfLitStr("a ( b )\\\n"), "(a \\( b \\)\\\\\\n)"},
        {PdfLitStr(")("), "(\\)\\()"},
        {PdfLitStr("\b\t\f\r"), "(\\b\\t\\f\\r)"},
        {PdfLitStr(std::string("\x0B\xE9\x00\x7F", 4)), std::string("(\x0B\xE9\x00\x7F)", 6)},
        {PdfLitStr(""), "()"},
        {PdfHexStr(""), "<>"},
        {PdfHexStr(std::string("\x00\xFF\xa5 ", 4)), "<00FFA520>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.obj), c.text);
}

// The number sign is escaped as #23 along with the delimiters, since a reader would otherwise take
// it for the start of an escape. Bytes outside the printable range 21 to 7E, the space included,
// become # and two upper-case hex digits.
TEST(PdfWrite, NamesEscapeDelimitersAndNonPrintableBytes) {
    const struct {
        std::string name;
        std::string text;
    } cases[] = {
        {"Type", "/Type"},
        {"A B#/X", "/A#20B#23#2FX"},
        {"", "/"},
        {"!\"'~;:.-_*", "/!\"'~;:.-_*"},
        {"%()<>[]{}", "/#25#28#29#3C#3E#5B#5D#7B#7D"},
        {std::string("\x00\x1F\x7F\x80\xFF", 5), "/#00#1F#7F#80#FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(PdfNameObj(c.name)), c.text) << c.name;
}

TEST(PdfWrite, ContainersInInsertionOrder) {
    IPtr<IPdfDict> page = Dict({{"Type", PdfNameObj("Page")}, {"Parent", PdfRef(3, 0)}});
    page->Put("Type", PdfNameObj("Page"));
    IPtr<IPdfArray> holey = PdfArray();
    holey->Add(PdfInt(1));
    // An empty handle still takes up a slot and is written as null, so later elements keep their
    // index.
    holey->Add(IPtr<IPdfObj>());
    const struct {
        IPtr<IPdfObj> obj;
        std::string text;
    } cases[] = {
        {page, "<< /Type /Page\n/Parent 3 0 R\n>>"},
        {PdfDict(), "<< >>"},
        {Dict({{"A b", PdfInt(1)}, {"Hole", IPtr<IPdfObj>()}}), "<< /A#20b 1\n/Hole null\n>>"},
        {PdfArray(), "[]"},
        {Array({PdfInt(1), PdfReal(0.5), PdfNameObj("N"), PdfLitStr("s"), Array({}), PdfRef(2, 0)}),
         "[1 0.5 /N (s) [] 2 0 R]"},
        {Dict({{"Kids", Array({Dict({{"K", PdfBool(true)}})})}}), "<< /Kids [<< /K true\n>>]\n>>"},
        {holey, "[1 null]"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.obj), c.text);
}

TEST(PdfWrite, StreamsWriteTheirDictionaryAndData) {
    IPtr<IPdfStreamObj> bare = PdfStreamObj();
    // No data was ever set, so there is no Length entry, and the two line breaks around the empty
    // data meet.
    EXPECT_EQ(Written(bare), "<< >>\nstream\n\nendstream");

    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    stream->Put("Length", PdfInt(99));
    stream->Put("Filter", PdfNameObj("X"));
    // SetData overwrites the 99 put by hand with the true size 3, and Length keeps its place ahead
    // of Filter.
    stream->SetData("q Q", 3);
    EXPECT_EQ(Written(stream), "<< /Length 3\n/Filter /X\n>>\nstream\nq Q\nendstream");
}

TEST(PdfWrite, IndirectObjectsAndLines) {
    EXPECT_EQ(WrittenIndirect(12, 0, PdfInt(7)), "12 0 obj\n7\nendobj\n");
    EXPECT_EQ(WrittenIndirect(3, 2, Dict({{"A", PdfNull()}})), "3 2 obj\n<< /A null\n>>\nendobj\n");

    IPtr<IPdfStream> out = NewMemoryStream();
    PdfWriteBytes(out, "");
    PdfWriteLn(out, "");
    PdfWriteBytes(out, "%PDF-1.7");
    PdfWriteLn(out, "x");
    WriteNameStr(out, "a/b");
    // The two empty writes add a single line break, from PdfWriteLn alone. It puts its break after
    // the text, and WriteNameStr adds the slash and escapes the one inside the name.
    EXPECT_EQ(Contents(out), "\n%PDF-1.7x\n/a#2Fb");
}

// Encryption stand-in: records the object it was called for around the bytes.
std::string Tag(void* ctx, const std::string& bytes, uint32_t objNum, uint16_t gen) {
    ++*static_cast<int*>(ctx);
    // The tag makes the result six bytes longer for one-digit numbers, so a length taken before
    // the hook ran would show.
    return "{" + std::to_string(objNum) + "." + std::to_string(gen) + ":" + bytes + "}";
}

class SaveCryptTest : public ::testing::Test {
protected:
    void SetUp() override { SetSaveCrypt(&Tag, &calls_); }
    // The hook holds the address of calls_, which dies with the fixture, so it must be removed
    // first.
    void TearDown() override { SetSaveCrypt(nullptr, nullptr); }
    int calls_ = 0;
};

TEST_F(SaveCryptTest, EveryNestedStringOfTheObjectPassesThroughTheHook) {
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    stream->Put("T", PdfLitStr("t"));
    stream->SetData("abc", 3);
    IPtr<IPdfObj> obj = Dict({{"S", PdfLitStr("(x")},
                              {"A", Array({PdfHexStr("\x01"), PdfNameObj("N"), PdfInt(1)})},
                              {"Str", stream}});
    // The hook runs before escaping: "(x" becomes "{4.2:(x}" and only then gets its backslash. The
    // hex string shows the tag's own bytes around 01. The nested stream is tagged with the numbers
    // of the enclosing object, and its Length is 3 + 6 = 9.
    EXPECT_EQ(WrittenIndirect(4, 2, obj),
              "4 2 obj\n<< /S ({4.2:\\(x})\n"
              "/A [<7B342E323A017D> /N 1]\n"
              "/Str << /T ({4.2:t})\n/Length 9\n>>\nstream\n{4.2:abc}\nendstream\n>>\nendobj\n");
    // The sealed length stays in the stream object.
    EXPECT_EQ(PdfGetInt(stream->Get("Length"), -1), 9);
    // The four calls are for the S string, the hex string, the T string and the stream data; names
    // and integers are not passed.
    EXPECT_EQ(calls_, 4);
}

TEST_F(SaveCryptTest, EmptyStreamDataStillPassesThroughTheHook) {
    // The tag around no data is six bytes long, so Length 6 is written although the stream had no
    // Length entry.
    EXPECT_EQ(WrittenIndirect(5, 0, PdfStreamObj()),
              "5 0 obj\n<< /Length 6\n>>\nstream\n{5.0:}\nendstream\nendobj\n");
}

TEST_F(SaveCryptTest, SkippedObjectsAndTopLevelWritesStayPlain) {
    for (uint32_t n : {1u, 2u, 3u, 4u, 5u}) SaveCryptSkipObj(n);  // the fifth is ignored
    // Object 4 took the last of four places in the skip list, so it stays plain while object 5 is
    // still tagged.
    EXPECT_EQ(WrittenIndirect(4, 0, PdfLitStr("p")), "4 0 obj\n(p)\nendobj\n");
    EXPECT_EQ(WrittenIndirect(5, 0, PdfLitStr("p")), "5 0 obj\n({5.0:p})\nendobj\n");
    EXPECT_EQ(Written(Dict({{"ID", PdfHexStr("\x01")}})), "<< /ID <01>\n>>");

    SetSaveCrypt(&Tag, &calls_);  // clears the skip list
    EXPECT_EQ(WrittenIndirect(4, 0, PdfLitStr("p")), "4 0 obj\n({4.0:p})\nendobj\n");
    SetSaveCrypt(nullptr, nullptr);
    EXPECT_EQ(WrittenIndirect(4, 0, PdfLitStr("p")), "4 0 obj\n(p)\nendobj\n");
}

// Throws as soon as it is serialised, which cuts a WriteIndirectObj call short from the inside.
class ThrowingObj final : public IPdfObj {
public:
    PdfObjKind Kind() const override { return PdfObjKind::Null; }
    void WritePdf(const IPtr<IPdfStream>&) override { throw std::runtime_error("boom"); }
};

TEST_F(SaveCryptTest, AThrowingObjectLeavesNoCurrentObjectBehind) {
    IPtr<IPdfStream> out = NewMemoryStream();
    EXPECT_THROW(WriteIndirectObj(out, 9, 0, IPtr<IPdfObj>(new ThrowingObj())), std::runtime_error);
    // Were object 9 still recorded as current, the hook would run here and the text would be
    // ({9.0:p}).
    EXPECT_EQ(Written(PdfLitStr("p")), "(p)");
}

TEST_F(SaveCryptTest, TheHookBelongsToItsThread) {
    std::string other;
    // The new thread has installed no hook of its own, so its output is plain. The join comes
    // before other is read, which keeps the two threads from touching it at once.
    std::thread([&] { other = WrittenIndirect(6, 0, PdfLitStr("p")); }).join();
    EXPECT_EQ(other, "6 0 obj\n(p)\nendobj\n");
    EXPECT_EQ(WrittenIndirect(6, 0, PdfLitStr("p")), "6 0 obj\n({6.0:p})\nendobj\n");
}

}  // namespace
}  // namespace zorva
