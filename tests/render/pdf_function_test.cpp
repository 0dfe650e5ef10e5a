// PDF functions: the worked examples with their exact outputs, sampled
// tables that lie about their size, values that are not numbers, and
// function objects of imported content.
#include "render/pdf_function.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "document/imported_objects.h"
#include "foundation/number_text.h"
#include "import/object_importer.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "support/pdf_builders.h"
#include "support/pdf_bytes.h"

namespace {

using zorva::IPdfObj;
using zorva::IPtr;
using zorva::PdfFunction;
using Fn = std::unique_ptr<PdfFunction>;
using Values = std::vector<double>;
using namespace std::string_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Fn T2(Values c0, Values c1, double n = 1.0, Values domain = {0, 1}) {
    return PdfFunction::NewType2(std::move(domain), std::move(c0), std::move(c1), n);
}

// Encode needs a pair for each function and Bounds one value fewer than there are functions. The
// pieces are moved in, so the new function owns them.
Fn T3(Values domain, std::vector<Fn> functions, Values bounds, Values encode) {
    return PdfFunction::NewType3(std::move(domain), std::move(functions), std::move(bounds),
                                 std::move(encode));
}

// The argument order differs from NewType0, with the table first and the pairs after it. Without
// Encode the Domain covers the whole table, from coordinate 0 to Size - 1.
Fn T0(std::vector<int32_t> size, int32_t bits, std::string samples, Values domain, Values decode,
      Values range = {}, Values encode = {}) {
    return PdfFunction::NewType0(std::move(domain), std::move(range), std::move(encode), std::move(decode),
                                 std::move(size), bits, std::move(samples));
}

// With both lists empty, inputs go in unclipped and the whole stack comes back. The importer
// differs: a calculator object without Domain gets [0 1].
Fn T4(const std::string& program, Values range = {}, Values domain = {}) {
    return PdfFunction::NewType4(std::move(domain), std::move(range), program);
}

// A braced list would have to copy its elements, and unique_ptr cannot be copied. The fold moves
// them in from left to right, so the pieces keep their order.
template <class... F>
std::vector<Fn> List(F... f) {
    std::vector<Fn> out;
    (out.push_back(std::move(f)), ...);
    return out;
}

// Outputs equal bit for bit, NaN included.
bool SameValues(const Values& a, const Values& b) {
    // The length check comes first because the loop indexes b by the size of a. NaN needs its own
    // test, as it never equals itself.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

// The string holds just the bracket before the first value, so that value gets no space in front.
// std::to_string prints six decimals, so two values that differ further down look alike in a
// failure message.
std::string Show(const Values& v) {
    std::string s = "[";
    for (double x : v) s += (s.size() > 1 ? " " : "") + std::to_string(x);
    return s + "]";
}

// make builds the function when the case runs. Holding the function itself would make the struct
// impossible to copy, because Fn is a unique_ptr.
struct Example {
    const char* what;
    std::function<Fn()> make;
    Values inputs;
    Values expected;
};

// The worked examples of the function and calculator chapters, with the
// outputs they give there; the calculator's are functions without Range.
TEST(FunctionExamples, GiveTheirExactOutputs) {
    // The calculator rows fix several rules. A missing operand reads as 0, so { sub } of 3 is 0 -
    // 3 = -3. Dividing by zero gives 0, and mod keeps the sign of the dividend, so -7 mod 2 is -1.
    // Halves round to even: 2.5 to 2, but 3.5 to 4. Angles are in degrees and atan answers from 0
    // up, hence 270 for -1 0. An unknown operator drops the top value, so { 2 3 frob } leaves 2.
    const Example cases[] = {
        {"exponential at 0.25", [] { return T2({0}, {1}); }, {0.25}, {0.25}},
        {"exponential clips 7 into its Domain", [] { return T2({0}, {1}); }, {7}, {1}},
        {"Domain pair given as [1 0], above",
         [] {
             // The pair is written high end first, yet 7 must clip to 1. Taking the maximum with 1
             // and then the minimum with 0 would give 0.
             return T2({0}, {1}, 1, {1, 0});
         },
         {7},
         {1}},
        {"Domain pair given as [1 0], below",
         [] {
             return T2({0}, {1}, 1, {1, 0});
         },
         {-3},
         {0}},
        {"C0 longer than C1: missing C1 values are 0",
         [] {
             // The longer C0 sets the number of outputs. The first runs from 0 to 1, the other two
             // from 0 to the assumed 0.
             return T2({0, 0, 0}, {1});
         },
         {0.5},
         {0.5, 0, 0}},
        // First piece maps [0, 0.5) to 10..20, second [0.5, 1] to 30..40.
        {"x on a bound belongs to the right piece, as t = 0",
         [] {
             // The second piece starts at t = 0 and gives 30. Had the first piece kept its upper
             // bound, t would be 1 and the result 20.
             return T3({0, 1}, List(T2({10}, {20}), T2({30}, {40})), {0.5}, {0, 1, 0, 1});
         },
         {0.5},
         {30}},
        {"stitching inside the first piece",
         [] {
             // 0.25 is halfway through [0, 0.5), so Encode makes it 0.5 and the piece gives 10 +
             // 0.5 * 10 = 15.
             return T3({0, 1}, List(T2({10}, {20}), T2({30}, {40})), {0.5}, {0, 1, 0, 1});
         },
         {0.25},
         {15}},
        // Domain [0 0.5] and bound 0.5: the last piece is [0.5, 0.5].
        {"a piece whose lo equals hi passes e0",
         [] {
             // Mapping x over a piece of width zero would divide by zero. The piece gets its
             // Encode low end instead, here 0.25, which its straight line returns as it is.
             return T3({0, 0.5}, List(T2({0}, {1}), T2({0}, {1})), {0.5}, {0, 1, 0.25, 1});
         },
         {0.5},
         {0.25}},
        {"a null piece gives no value",
         [] {
             // 0.7 belongs to the second piece, which is null. The answer is an empty vector and
             // not zeros, so a caller can tell that there was no value.
             return T3({0, 1}, List(T2({0}, {1}), Fn()), {0.5}, {0, 1, 0, 1});
         },
         {0.7},
         {}},
        {"sampled halfway between 0 and 255",
         [] {
             // The s suffix matters: a plain C string would end at the leading zero byte. The
             // input falls midway between the samples, 127.5 of 255, which decodes to 0.5.
             return T0({2}, 8, "\x00\xff"s, {0, 1}, {0, 1});
         },
         {0.5},
         {0.5}},
        {"sampled at the last sample is exactly 1",
         [] {
             return T0({2}, 8, "\x00\xff"s, {0, 1}, {0, 1});
         },
         {1},
         {1}},
        // Sample 1 of a 16-bit table is cut after 0xAB: it reads as 171.
        {"a sample cut by the end keeps its bits unshifted",
         [] {
             // The sample needs 16 bits and finds 8. They count as the low bits, 0x00AB = 171,
             // where padding on the right would give 0xAB00 = 43776.
             return T0({2}, 16, "\x12\x34\xab"s, {0, 1}, {0, 65535});
         },
         {1},
         {171}},
        {"Range of two pairs over a stack of one value",
         [] {
             // Range does not pad the result: the stack holds one value, so one output comes back
             // although two pairs are given.
             return T4("{ 3 }", {0, 10, 0, 10});
         },
         {},
         {3}},
        {"no Range returns the whole stack", [] { return T4("{ 1 2 3 }"); }, {}, {1, 2, 3}},
        {"a record of type 7 gives no value",
         [] {
             // None of the four builders sets this type, so the record is filled by hand. Eval
             // must answer with an empty vector.
             auto f = std::make_unique<PdfFunction>();
             f->Type = 7;
             return f;
         },
         {0.5},
         {}},
        // Calculator examples.
        {"{ 2 3 add }", [] { return T4("{ 2 3 add }"); }, {}, {5}},
        {"{ 1 0 div }", [] { return T4("{ 1 0 div }"); }, {}, {0}},
        {"{ 7 0 idiv }", [] { return T4("{ 7 0 idiv }"); }, {}, {0}},
        {"{ 7 0 mod }", [] { return T4("{ 7 0 mod }"); }, {}, {0}},
        {"{ -7 2 mod }", [] { return T4("{ -7 2 mod }"); }, {}, {-1}},
        {"{ -7 2 idiv }", [] { return T4("{ -7 2 idiv }"); }, {}, {-3}},
        {"{ 0 1 atan }", [] { return T4("{ 0 1 atan }"); }, {}, {0}},
        {"{ -1 0 atan }", [] { return T4("{ -1 0 atan }"); }, {}, {270}},
        {"{ 1 -1 atan }", [] { return T4("{ 1 -1 atan }"); }, {}, {135}},
        {"{ 90 sin }", [] { return T4("{ 90 sin }"); }, {}, {1}},
        {"{ 0 cos }", [] { return T4("{ 0 cos }"); }, {}, {1}},
        {"{ 2.5 round }", [] { return T4("{ 2.5 round }"); }, {}, {2}},
        {"{ 3.5 round }", [] { return T4("{ 3.5 round }"); }, {}, {4}},
        {"{ -2.7 cvi }", [] { return T4("{ -2.7 cvi }"); }, {}, {-2}},
        {"{ -1 sqrt }", [] { return T4("{ -1 sqrt }"); }, {}, {0}},
        {"{ 0 ln }", [] { return T4("{ 0 ln }"); }, {}, {0}},
        {"{ 1 4 bitshift }", [] { return T4("{ 1 4 bitshift }"); }, {}, {16}},
        {"{ 16 -2 bitshift }", [] { return T4("{ 16 -2 bitshift }"); }, {}, {4}},
        {"{ 5 not }", [] { return T4("{ 5 not }"); }, {}, {0}},
        {"{ 0 not }", [] { return T4("{ 0 not }"); }, {}, {1}},
        {"{ sub } of 3", [] { return T4("{ sub }"); }, {3}, {-3}},
        {"{ exch } of 3", [] { return T4("{ exch }"); }, {3}, {3, 0}},
        {"{ dup } of nothing", [] { return T4("{ dup }"); }, {}, {0, 0}},
        {"{ 1 2 3 3 1 roll }", [] { return T4("{ 1 2 3 3 1 roll }"); }, {}, {3, 1, 2}},
        {"{ 1 2 3 3 -1 roll }", [] { return T4("{ 1 2 3 3 -1 roll }"); }, {}, {2, 3, 1}},
        {"{ 1 2 5 1 roll }", [] { return T4("{ 1 2 5 1 roll }"); }, {}, {1, 2}},
        {"{ 1 2 3 5 index }", [] { return T4("{ 1 2 3 5 index }"); }, {}, {1, 2, 3, 0}},
        {"{ 1 2 3 0 index }", [] { return T4("{ 1 2 3 0 index }"); }, {}, {1, 2, 3, 3}},
        {"{ 1 2 2 copy }", [] { return T4("{ 1 2 2 copy }"); }, {}, {1, 2, 1, 2}},
        {"{ 1 2 3 copy }", [] { return T4("{ 1 2 3 copy }"); }, {}, {1, 2}},
        {"{ 1 { 10 } { 20 } ifelse }", [] { return T4("{ 1 { 10 } { 20 } ifelse }"); }, {}, {10}},
        {"{ 0 { 10 } { 20 } ifelse }", [] { return T4("{ 0 { 10 } { 20 } ifelse }"); }, {}, {20}},
        {"{ { 10 } if } of nothing", [] { return T4("{ { 10 } if }"); }, {}, {}},
        {"{ 2 3 ADD }", [] { return T4("{ 2 3 ADD }"); }, {}, {5}},
        {"{ 2 3 frob }", [] { return T4("{ 2 3 frob }"); }, {}, {2}},
        {"a comment hides a brace and a number", [] { return T4("{ 1 % } 2\n3 }"); }, {}, {1, 3}},
        {"no braces: outputs are the inputs", [] { return T4("1 2 add"); }, {4, 5}, {4, 5}},
        {"{ 1 } } keeps its procedure", [] { return T4("{ 1 } }"); }, {}, {1}},
    };
    for (const Example& c : cases) {
        const Fn f = c.make();
        // Eval is called through this pointer, so a function that was not built has to stop the
        // test here.
        ASSERT_TRUE(f) << c.what;
        const Values got = f->Eval(c.inputs);
        EXPECT_TRUE(SameValues(got, c.expected))
            << c.what << ": got " << Show(got) << ", expected " << Show(c.expected);
    }
}

// These are kept in a vector, which copies them out of its braced list, so the function is again
// given as a way to make it.
struct Case {
    const char* what;
    std::function<Fn()> make;
    Values inputs;
    Values expected;
};

// The assertion leaves only this helper: the remaining cases of the list are skipped, while the
// calling test carries on after the call.
void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Fn f = c.make();
        ASSERT_TRUE(f) << c.what;
        const Values got = f->Eval(c.inputs);
        EXPECT_TRUE(SameValues(got, c.expected))
            << c.what << ": got " << Show(got) << ", expected " << Show(c.expected);
    }
}

// Samples are read as big-endian bit fields of any width up to 64; with
// Decode [0 2^bits-1] every output is the sample itself. Inputs in a Domain
// of [0 s-1] land on sample k for input k.
TEST(SampledFunctions, ReadBitFieldsOfEveryWidth) {
    // Each maximum is 2^bits - 1. With Decode set to [0 maximum] the scaling cancels out, and all
    // of these values are exact as doubles.
    const double max12 = 4095, max24 = 16777215, max32 = 4294967295.0;
    ExpectCases({
        // 0xA5 = 1 0 1 0 0 1 0 1
        {"1-bit sample 0",
         [] {
             return T0({8}, 1, "\xa5"s, {0, 7}, {0, 1});
         },
         {0},
         {1}},
        {"1-bit sample 1",
         [] {
             return T0({8}, 1, "\xa5"s, {0, 7}, {0, 1});
         },
         {1},
         {0}},
        {"1-bit sample 7",
         [] {
             return T0({8}, 1, "\xa5"s, {0, 7}, {0, 1});
         },
         {7},
         {1}},
        // 0xE4 = 11 10 01 00
        {"2-bit sample 1",
         [] {
             // The fields are 3, 2, 1, 0 from the high end. Read from the low end, sample 1 would
             // be 1, so this case fixes the order.
             return T0({4}, 2, "\xe4"s, {0, 3}, {0, 3});
         },
         {1},
         {2}},
        {"4-bit sample 1",
         [] {
             return T0({2}, 4, "\x3c"s, {0, 1}, {0, 15});
         },
         {1},
         {12}},
        // 0xABC 0xDEF 0x123 packed into 4.5 bytes, the last nibble cut.
        {"12-bit sample 1 straddles bytes",
         [=] {
             // Sample 1 starts at bit 12, in the middle of the second byte: the D of 0xCD is
             // joined with 0xEF to make 0xDEF.
             return T0({3}, 12, "\xab\xcd\xef\x12\x30"s, {0, 2}, {0, max12});
         },
         {1},
         {0xdef}},
        {"12-bit sample 2 is cut after 8 bits",
         [=] {
             // Sample 2 starts at bit 24, where a single byte is left. It reads as 0x012 = 18 and
             // not as 0x120.
             return T0({3}, 12, "\xab\xcd\xef\x12"s, {0, 2}, {0, max12});
         },
         {2},
         {0x12}},
        {"24-bit sample 1",
         [=] {
             return T0({2}, 24, "\x01\x02\x03\x04\x05\x06"s, {0, 1}, {0, max24});
         },
         {1},
         {0x040506}},
        {"32-bit sample 1",
         [=] {
             // The value has its top bit set, so reading it into a signed 32-bit number would give
             // -2.
             return T0({2}, 32, "\0\0\0\0\xff\xff\xff\xfe"s, {0, 1}, {0, max32});
         },
         {1},
         {4294967294.0}},
        // 2^64 - 1 is 2^64 as a double, over a maxv of the same double.
        {"64-bit sample of all ones",
         [] {
             return T0({1}, 64, std::string(8, '\xff'), {0, 1}, {0, 1});
         },
         {0},
         {1}},
        {"no BitsPerSample reads dmin",
         [] {
             // A width of 0 makes the largest sample 2^0 - 1 = 0, which cannot be divided by. The
             // output stays at the low end of Decode, 0.25.
             return T0({2}, 0, "\xff\xff"s, {0, 1}, {0.25, 0.75});
         },
         {1},
         {0.25}},
        {"a width above 64 reads dmin",
         [] {
             // Two samples of 65 bits need 17 bytes and 32 are supplied, so the width decides the
             // result and not a lack of data.
             return T0({2}, 65, std::string(32, '\xff'), {0, 1}, {0.25, 0.75});
         },
         {1},
         {0.25}},
        {"a sample starting past the end reads 0",
         [] {
             // Size promises four samples and the data holds two. Sample 3 would be the fourth
             // byte, so it counts as 0.
             return T0({4}, 8, "\x10\x20"s, {0, 3}, {0, 255});
         },
         {3},
         {0}},
        // Two inputs, the first varying fastest: samples 10 20 / 30 40.
        {"2-D corner (1, 0)",
         [] {
             // The index is x + 2 * y, so (1, 0) is the second byte, 0x14 = 20. With the inputs
             // swapped it would be 30.
             return T0({2, 2}, 8, "\x0a\x14\x1e\x28"s, {0, 1, 0, 1}, {0, 255});
         },
         {1, 0},
         {20}},
        {"2-D corner (0, 1)",
         [] {
             return T0({2, 2}, 8, "\x0a\x14\x1e\x28"s, {0, 1, 0, 1}, {0, 255});
         },
         {0, 1},
         {30}},
        {"2-D centre is the mean",
         [] {
             // All four corners weigh a quarter: (10 + 20 + 30 + 40) / 4 = 25.
             return T0({2, 2}, 8, "\x0a\x14\x1e\x28"s, {0, 1, 0, 1}, {0, 255});
         },
         {0.5, 0.5},
         {25}},
        // Two outputs per sample, interleaved; Range gives the output count.
        {"two outputs per sample",
         [] {
             // Sample 0 is the pair (0, 255) and sample 1 is (255, 0). A quarter of the way along,
             // the first output has risen to 0.25 and the second has fallen to 0.75.
             return T0({2}, 8, "\x00\xff\xff\x00"s, {0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1});
         },
         {0.25},
         {0.25, 0.75}},
        {"Encode maps the Domain onto part of the table",
         [] {
             // Encode sends input 1 to coordinate 2, the byte 0x80. Without it the input would
             // reach the last sample, 0xC0.
             return T0({4}, 8, "\x00\x40\x80\xc0"s, {0, 1}, {0, 255}, {}, {1, 2});
         },
         {1},
         {0x80}},
        {"a missing input counts as 0",
         [] {
             // The second coordinate has no input and becomes 0, which leads to corner (1, 0) and
             // its value 20.
             return T0({2, 2}, 8, "\x0a\x14\x1e\x28"s, {0, 1, 0, 1}, {0, 255});
         },
         {1},
         {20}},
    });
}

// Sizes and inputs from hostile files: every read stays inside the sample
// table and nothing is allocated by Size.
TEST(SampledFunctions, HostileSizesAndInputsStayInsideTheTable) {
    const int32_t big = std::numeric_limits<int32_t>::max();
    // The first byte is above 127, so a sample read through a signed char would turn up as -128.
    const std::string four("\x80\x01\x02\x03", 4);
    ExpectCases({
        // Strides of 2^31 - 1 multiply past 64 bits; index 0 still reads sample 0.
        {"giant Size, first sample",
         [&] {
             return T0({big, big, big}, 8, four, {0, 1, 0, 1, 0, 1}, {0, 255});
         },
         {0, 0, 0},
         {128}},
        {"giant Size, the far corner lies past the data",
         [&] {
             // The index is far beyond 64 bits. If it wrapped around it could point back into the
             // four bytes, so the sample has to be treated as past the end and read as 0.
             return T0({big, big, big}, 8, four, {0, 1, 0, 1, 0, 1}, {0, 255});
         },
         {1, 1, 1},
         {0}},
        {"sixty giant inputs",
         [&] {
             // Each Domain pair is [0 0], so the width to divide by is zero and the coordinate has
             // to come out as 0. The inputs then lie on samples, which avoids visiting 2^60
             // corners.
             return T0(std::vector<int32_t>(60, big), 8, four, Values(120, 0.0), {0, 255});
         },
         Values(60, 0.0),
         {128}},
        {"a Size entry of 0 gives no value",
         [&] {
             return T0({0}, 8, four, {0, 1}, {0, 1});
         },
         {0.5},
         {}},
        {"a negative Size entry gives no value",
         [&] {
             return T0({2, -5}, 8, four, {0, 1, 0, 1}, {0, 1});
         },
         {0.5, 0.5},
         {}},
        {"Size 1 reads its one sample",
         [&] {
             // With one sample the coordinate can only be 0, so 0.7 has no neighbour to blend
             // with.
             return T0({1}, 8, four, {0, 1}, {0, 255});
         },
         {0.7},
         {128}},
        {"a NaN input takes the Domain's low end",
         [&] {
             // NaN fails every comparison, so a plain pair of limits could let it through. It has
             // to become 0 here, which selects the byte 0x80 = 128.
             return T0({2}, 8, four, {0, 1}, {0, 255});
         },
         {kNaN},
         {128}},
        {"an infinite input takes the high end",
         [&] {
             return T0({2}, 8, four, {0, 1}, {0, 255});
         },
         {kInf},
         {1}},
        {"an infinite Domain makes a NaN coordinate, read as 0",
         [&] {
             // The input 0 is in range, but infinity divided by infinity is NaN. The coordinate
             // therefore needs its own check after the input was clipped, before it becomes an
             // index.
             return T0({2}, 8, four, {-kInf, kInf}, {0, 255});
         },
         {0},
         {128}},
        {"no Domain pair counts as [0 1]",
         [&] {
             return T0({2}, 8, four, {}, {0, 255});
         },
         {1},
         {1}},
        {"no Size gives no value",
         [&] {
             return T0({}, 8, four, {}, {0, 1});
         },
         {0},
         {}},
        // 16 inputs between two samples: 65536 corners of 255 average to 255.
        {"sixteen interpolated inputs",
         [] {
             // Two samples along each of 16 inputs make 2^16 = 65536 entries, and the string holds
             // every one of them.
             return T0(std::vector<int32_t>(16, 2), 8, std::string(65536, '\xff'), {}, {0, 1});
         },
         Values(16, 0.5),
         {1}},
        {"seventeen interpolated inputs give no value",
         [] {
             // One input more would double the work to 131072 corners. The evaluation gives no
             // value instead of a partial sum.
             return T0(std::vector<int32_t>(17, 2), 8, std::string(16, '\xff'), {}, {0, 1});
         },
         Values(17, 0.5),
         {}},
        {"forty inputs on samples need no corners",
         [] {
             // The limit counts inputs that fall between samples and not inputs as such. All 40
             // sit on coordinate 0, so one read of 0x33 = 51 is enough.
             return T0(std::vector<int32_t>(40, 2), 8, "\x33", {}, {0, 255});
         },
         Values(40, 0.0),
         {0x33}},
    });
}

// Each type with values that are not numbers or not finite: clipped inputs
// and outputs are numbers; the rest follows floating-point arithmetic.
TEST(FunctionValues, NonFiniteValuesAreClippedWhereAPairExists) {
    ExpectCases({
        {"exponential with NaN input", [] { return T2({2}, {4}); }, {kNaN}, {2}},
        {"exponential with -inf input", [] { return T2({2}, {4}); }, {-kInf}, {2}},
        {"negative x to a fractional power is NaN",
         [] {
             // The Domain lets -1 through, and its square root is not a real number. No Range is
             // given, so the NaN reaches the caller.
             return T2({0}, {1}, 0.5, {-1, 1});
         },
         {-1},
         {kNaN}},
        {"stitching with NaN input takes the first piece",
         [] {
             // The input is clipped before a piece is chosen: NaN becomes 0, which lies in the
             // first piece and gives 10.
             return T3({0, 1}, List(T2({10}, {20}), T2({30}, {40})), {0.5}, {0, 1, 0, 1});
         },
         {kNaN},
         {10}},
        {"calculator NaN without Range stays NaN", [] { return T4("{ -1 0.5 exp }"); }, {}, {kNaN}},
        {"calculator NaN is clipped by Range to its low end",
         [] {
             return T4("{ -1 0.5 exp }", {0.2, 1});
         },
         {},
         {0.2}},
        {"calculator inf is clipped by Range",
         [] {
             // The product passes the largest double and becomes infinity, which Range brings down
             // to 1.
             return T4("{ 1e308 10 mul }", {0, 1});
         },
         {},
         {1}},
        {"calculator input clipped by Domain",
         [] {
             return T4("{ 2 mul }", {}, {0, 1});
         },
         {kInf},
         {2}},
        {"calculator input past the Domain pairs passes",
         [] {
             // There is one Domain pair for two inputs. It applies to 0.5, while 7 has no pair and
             // goes in as it is.
             return T4("{ add }", {}, {0, 1});
         },
         {0.5, 7},
         {7.5}},
    });
}

// EvalInto into one reused vector gives what Eval gives; several threads
// may evaluate one function at once.
TEST(FunctionValues, RepeatedAndConcurrentEvaluationsAgree) {
    // The third input, 0.25, is on top and is not above 0.5, so it is doubled. The roll then moves
    // it below the other two and add sums those, leaving 0.5 and about 1, one value for each Range
    // pair.
    const Fn calc = T4("{ dup 0.5 gt { 1 exch sub } { 2 mul } ifelse 3 1 roll add }", {0, 10, 0, 10});
    const Fn sampled = T0({3, 2}, 8, "\x00\x40\x80\xc0\xff\x10"s, {0, 1, 0, 1}, {0, 1});
    const Fn* functions[] = {&calc, &sampled};
    for (const Fn* f : functions) {
        std::vector<Values> expected;
        // The expected values are computed on this thread before any other starts. Afterwards they
        // are only read, so the threads can share them without a lock.
        for (int i = 0; i <= 100; ++i) expected.push_back((*f)->Eval({i / 100.0, 1 - i / 100.0, 0.25}));
        std::vector<std::thread> threads;
        // Each thread counts in its own slot, so no two write to the same number. The counts are
        // read after all threads have joined.
        std::vector<int> mismatches(4, 0);
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                // The vector is kept from call to call, so values left over from an earlier input
                // would show up as a mismatch.
                Values out;
                for (int round = 0; round < 50; ++round) {
                    for (int i = 0; i <= 100; ++i) {
                        const double in[] = {i / 100.0, 1 - i / 100.0, 0.25};
                        (*f)->EvalInto(in, 3, out);
                        if (!SameValues(out, expected[i])) ++mismatches[t];
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
        for (int m : mismatches) EXPECT_EQ(m, 0);
    }
}

// Tint transforms drawn by pdftoppm: each row of patches is painted in a
// Separation (or DeviceN) colour whose transform is one function into
// DeviceRGB; the centre of every patch must be the function's output as a
// byte, within 1 for the reader's fixed-point colour steps. That reader
// also rounds each tint to 1/65536 before the transform, so no tint lies on
// a bound or makes a whole number before cvi.
TEST(TintTransforms, MatchTheColoursAnIndependentReaderDraws) {
    // function and make have to describe the same function: the first is the text the reader draws
    // from, the second gives the expected colours.
    struct Row {
        const char* what;
        std::string space;     // the colour space, with F for the function's reference
        std::string function;  // the function object
        std::function<Fn()> make;
        std::vector<Values> tints;
    };
    // The page width has room for nine patches in a row, so a longer list of tints would run off
    // the page.
    const std::vector<Values> ramp = {{0}, {0.1}, {0.25}, {0.4}, {0.5}, {0.63}, {0.75}, {0.9}, {1}};
    const Values rgbRange = {0, 1, 0, 1, 0, 1};
    auto calculator = [&](const std::string& program) {
        return testsupport::StreamObj("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", program);
    };
    // Leaves |sin|, |cos| and the square root of the tint, with the angle being 360 times the
    // tint. For 0.25 that is 1, 0 and 0.5.
    const std::string p1 = "{ dup 360 mul sin abs exch dup 360 mul cos abs exch sqrt }";
    // The ifelse makes a tent u that peaks at 0.5, and the outputs are u, u * u and 1 - u. For
    // 0.75, u is 0.5 and the result is 0.5, 0.25, 0.5.
    const std::string p2 =
        "{ dup 0.5 gt { 1 exch sub 2 mul } { 2 mul } ifelse dup dup mul 1 index 1 exch sub }";
    // For 0.25 the product 63.625 is cut to 63. Its shift gives 1008, masked to 240 and divided by
    // 255; 63 mod 3 is 0; and 63 idiv 7 is 9, over 36 making 0.25.
    const std::string p3 =
        "{ 254.5 mul cvi dup 4 bitshift 255 and 255 div exch dup 3 mod 2 div exch 7 idiv 36 div }";
    // With a = atan(t, 1) / 90 and b = -ln(t + 0.1) / 3 the outputs are b, a to the power b, and
    // their product. At t = 1, b is about -0.032, so Range has to clip the results to 0, 1 and 0.
    const std::string p4 = "{ dup 1 atan 90 div exch 0.1 add ln neg 3 div exch 1 index exp 2 copy mul }";
    // Four samples of three 8-bit outputs.
    const std::string table8 =
        "\x00\x80\xff"
        "\xff\x00\x40"
        "\x20\xe0\x10"
        "\x90\x90\x90"s;
    // A 3 x 2 grid of 4-bit RGB samples, the first input fastest.
    const std::string grid4 = "\x0f\x5a\x3c\xe1\x97\x08\x6b\xd2\x4f"s;
    const std::vector<Values> pairs = {{0, 0},       {1, 0},     {0, 1},     {1, 1},     {0.5, 0.5},
                                       {0.25, 0.75}, {0.8, 0.3}, {0.1, 0.9}, {0.66, 0.2}};
    // Writes two digits for each byte and closes with the > that ends ASCIIHexDecode data. The
    // loop variable is unsigned because a negative char would index in front of the digits.
    auto hex = [](const std::string& bytes) {
        static const char* digits = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : bytes) (out += digits[c >> 4]) += digits[c & 15];
        return out + ">";
    };
    const std::vector<Row> rows = {
        {"calculator: sin, cos, sqrt", "[/Separation /T1 /DeviceRGB F]", calculator(p1),
         [&] {
             // These lambdas refer to the local programs and tables, so they must be called before
             // the test returns, as the last loop does.
             return T4(p1, rgbRange, {0, 1});
         },
         ramp},
        {"calculator: ifelse, index", "[/Separation /T2 /DeviceRGB F]", calculator(p2),
         [&] {
             return T4(p2, rgbRange, {0, 1});
         },
         ramp},
        {"calculator: cvi, bitshift, and, mod, idiv", "[/Separation /T3 /DeviceRGB F]", calculator(p3),
         [&] {
             return T4(p3, rgbRange, {0, 1});
         },
         ramp},
        {"calculator: atan, ln, exp, copy", "[/Separation /T4 /DeviceRGB F]", calculator(p4),
         [&] {
             return T4(p4, rgbRange, {0, 1});
         },
         ramp},
        {"exponential", "[/Separation /T5 /DeviceRGB F]",
         "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0.2] /C1 [0 0.5 1] /N 2 >>",
         [] {
             // At 0.5 the square is 0.25, so the colour is 0.75, 0.125, 0.4: one channel falls
             // while the others rise.
             return T2({1, 0, 0.2}, {0, 0.5, 1}, 2);
         },
         ramp},
        {"stitching, one piece reversed", "[/Separation /T6 /DeviceRGB F]",
         "<< /FunctionType 3 /Domain [0 1] /Bounds [0.45] /Encode [1 0 0 1] /Functions ["
         "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0] /N 1 >> "
         "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 0.5 >>] >>",
         [] {
             // The first Encode pair is reversed, so tint 0 enters that piece as t = 1 and shows
             // its C1, and the colour fades towards C0 as the tint nears 0.45.
             return T3({0, 1}, List(T2({0, 0, 0}, {1, 0.5, 0}), T2({0, 1, 0}, {0, 0, 1}, 0.5)), {0.45},
                       {1, 0, 0, 1});
         },
         ramp},
        {"sampled, 8 bits", "[/Separation /T7 /DeviceRGB F]",
         testsupport::StreamObj("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [4] "
                                "/BitsPerSample 8 /Filter /ASCIIHexDecode",
                                hex(table8)),
         [&] {
             // Neither side gives a Decode, so the samples are scaled onto the Range pairs.
             return T0({4}, 8, table8, {0, 1}, {}, rgbRange);
         },
         ramp},
        {"sampled, Encode and Decode", "[/Separation /T8 /DeviceRGB F]",
         testsupport::StreamObj("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [4] "
                                "/BitsPerSample 8 /Encode [3 1] /Decode [1 0 0.2 0.8 0 1] "
                                "/Filter /ASCIIHexDecode",
                                hex(table8)),
         [&] {
             // Encode runs backwards from sample 3 to sample 1, and the first Decode pair is
             // reversed too. Tint 1 reads ff 00 40, which becomes 0 in red, 0.2 in green and about
             // 0.25 in blue.
             return T0({4}, 8, table8, {0, 1}, {1, 0, 0.2, 0.8, 0, 1}, rgbRange, {3, 1});
         },
         ramp},
        {"sampled, two inputs of 4 bits", "[/DeviceN [/A /B] /DeviceRGB F]",
         testsupport::StreamObj("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [3 2] "
                                "/BitsPerSample 4 /Filter /ASCIIHexDecode",
                                hex(grid4)),
         [&] {
             // 3 * 2 samples of three 4-bit values are 72 bits, exactly the nine bytes of grid4,
             // with no padding between rows.
             return T0({3, 2}, 4, grid4, {0, 1, 0, 1}, {}, rgbRange);
         },
         pairs},
    };

    const int width = 2 + 12 * 9, height = 2 + 12 * static_cast<int>(rows.size());
    std::string colourSpaces, content;
    // The two empty strings hold places 3 and 4 for the page and its content. Both are filled in
    // after the loop, when all colour spaces are known, and the numbering stays right.
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", ""};
    for (size_t r = 0; r < rows.size(); ++r) {
        bodies.push_back(rows[r].function);
        std::string space = rows[r].space;
        // The function was pushed just before, so the size of the list is its object number: 5 for
        // the first row. The F in the colour space becomes a reference to it.
        space.replace(space.find(" F]"), 3, " " + std::to_string(bodies.size()) + " 0 R]");
        colourSpaces += "/CS" + std::to_string(r) + " " + space + " ";
        content += "/CS" + std::to_string(r) + " cs\n";
        for (size_t c = 0; c < rows[r].tints.size(); ++c) {
            for (double t : rows[r].tints[c]) content += zorva::FloatToStrInv(t) + " ";
            content +=
                "scn " + std::to_string(2 + 12 * c) + " " + std::to_string(2 + 12 * r) + " 10 10 re f\n";
        }
    }
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                std::to_string(height) + "] /Resources << /ColorSpace << " + colourSpaces +
                ">> >> /Contents 4 0 R >>";
    bodies[3] = testsupport::StreamObj("", content);
    testsupport::TempDir dir;
    const std::string path = dir.Path("tints.pdf");
    testsupport::WriteFile(path, testsupport::BuildPdf(bodies));
    std::string report;
    // A malformed file is caught here with qpdf's own report, before it could pass for a wrong
    // colour.
    ASSERT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    int w = 0, h = 0;
    std::vector<testsupport::Rgb> pixels;
    // At 72 dpi one page unit is one pixel, so the patch positions can be used directly as pixel
    // positions.
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    for (size_t r = 0; r < rows.size(); ++r) {
        const Fn f = rows[r].make();
        for (size_t c = 0; c < rows[r].tints.size(); ++c) {
            const Values out = f->Eval(rows[r].tints[c]);
            // The loop below reads three channels by index, so a shorter result has to stop the
            // test.
            ASSERT_EQ(out.size(), 3u) << rows[r].what;
            const int x = 2 + 12 * static_cast<int>(c) + 5;
            // Rows are stacked upwards from the bottom of the page, but pixel rows count from the
            // top. Row 0 is read at height - 7, inside its patch.
            const int y = height - (2 + 12 * static_cast<int>(r) + 5);
            const testsupport::Rgb px = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + x];
            const int drawn[3] = {px.r, px.g, px.b};
            for (int k = 0; k < 3; ++k) {
                // The type 2 and type 3 functions are built without Range, so the result is
                // limited to 0..1 before it is turned into a byte.
                const int64_t expected = zorva::RoundHalfEven(std::clamp(out[k], 0.0, 1.0) * 255);
                EXPECT_NEAR(drawn[k], expected, 1)
                    << rows[r].what << ", tint " << Show(rows[r].tints[c]) << ", channel " << k;
            }
        }
    }
}

// Function objects of imported content, read through a document's pool.
class ImportedFunctions : public ::testing::Test {
protected:
    // The order of these members matters, as they are initialised from top to bottom: pool is
    // taken from the handle and context points to pool.
    testsupport::PdfHandle handle;
    zorva::ImportedObjects& pool = testsupport::DocOf(handle.h).Part<zorva::ImportedObjects>();
    zorva::PdfImpRes context{nullptr, &pool};

    // Each call stores the object under a newly allocated number, so a test can put any value
    // behind a reference.
    IPtr<IPdfObj> Ref(const IPtr<IPdfObj>& obj) {
        const uint32_t n = pool.AllocObjNum();
        pool.StoreObject(n, obj);
        return zorva::PdfRef(n, 0);
    }
    // The length is passed along with the data, so zero bytes inside a sample table or a packed
    // program are kept.
    static IPtr<zorva::IPdfStreamObj> Stream(
        std::initializer_list<std::pair<const char*, IPtr<IPdfObj>>> entries, const std::string& data) {
        IPtr<zorva::IPdfStreamObj> s = zorva::PdfStreamObj();
        for (const auto& [key, value] : entries) s->Put(key, value);
        s->SetData(data.data(), data.size());
        return s;
    }
    static IPtr<IPdfObj> Nums(std::initializer_list<double> values) {
        IPtr<zorva::IPdfArray> a = zorva::PdfArray();
        for (double v : values) a->Add(zorva::PdfReal(v));
        return a;
    }
    static IPtr<IPdfObj> Ints(std::initializer_list<int64_t> values) {
        IPtr<zorva::IPdfArray> a = zorva::PdfArray();
        for (int64_t v : values) a->Add(zorva::PdfInt(v));
        return a;
    }
    static IPtr<IPdfObj> Int(int64_t v) { return zorva::PdfInt(v); }
    Fn Build(const IPtr<IPdfObj>& obj, int32_t depth = 0) {
        return zorva::BuildImportFunctionH(&context, obj, depth);
    }
};

// A refusal is a null result. The cases cover unknown types, a missing key or stream, and things
// that are no dictionary at all.
TEST_F(ImportedFunctions, RefusesWhatIsNoFunctionOfTheFourTypes) {
    using testsupport::Dict;
    const std::string program = "{ 1 }";
    const struct {
        const char* what;
        IPtr<IPdfObj> obj;
    } cases[] = {
        {"FunctionType 1", Dict({{"FunctionType", Int(1)}, {"Domain", Nums({0, 1})}})},
        {"FunctionType 5", Dict({{"FunctionType", Int(5)}, {"Domain", Nums({0, 1})}})},
        {"sampled but not a stream", Dict({{"FunctionType", Int(0)}, {"Size", Ints({2})}})},
        {"sampled without Size", Stream({{"FunctionType", Int(0)}, {"BitsPerSample", Int(8)}}, "\x00\xff")},
        {"calculator but not a stream", Dict({{"FunctionType", Int(4)}})},
        {"stitching without Functions", Dict({{"FunctionType", Int(3)}})},
        // An indirect FunctionType counts as missing: type 0, which needs a stream.
        {"indirect FunctionType 2", Dict({{"FunctionType", Ref(Int(2))}, {"C1", Nums({1})}})},
        {"not a dictionary", Nums({0, 1})},
        {"a reference to nothing", zorva::PdfRef(999, 0)},
        {"nothing", IPtr<IPdfObj>()},
    };
    for (const auto& c : cases) EXPECT_FALSE(Build(c.obj)) << c.what;
    // A program in a stream needs no other key. That it builds shows that the refusals above come
    // from the objects and not from the fixture.
    const IPtr<IPdfObj> fine = Stream({{"FunctionType", Int(4)}}, program);
    EXPECT_TRUE(Build(fine));
    EXPECT_FALSE(zorva::BuildImportFunctionH(nullptr, fine, 0)) << "no context";
    // Depth 8 is the last one accepted, and both sides of the limit are tried with the same
    // object.
    EXPECT_FALSE(Build(fine, 9)) << "depth above 8";
    EXPECT_TRUE(Build(fine, 8));
}

TEST_F(ImportedFunctions, ReadKeysWithTheirDefaults) {
    using testsupport::Dict;
    ExpectCases({
        // No BitsPerSample: every output is its Decode low end.
        {"sampled without BitsPerSample",
         [&] {
             // All samples are at their maximum and would decode to 0.7 and 0.9. Getting the low
             // ends shows that the width was not guessed.
             return Build(Stream({{"FunctionType", Int(0)},
                                  {"Size", Ints({2})},
                                  {"Domain", Nums({0, 1})},
                                  {"Range", Nums({0, 1, 0, 1})},
                                  {"Decode", Nums({0.2, 0.7, 0.1, 0.9})}},
                                 "\xff\xff\xff\xff"));
         },
         {0.5},
         {0.2, 0.1}},
        // BitsPerSample behind a reference counts as missing too.
        {"indirect BitsPerSample",
         [&] {
             // Size is followed through its reference, while the width behind one is ignored. If
             // it were read as 8, the result would be 0.7.
             return Build(Stream({{"FunctionType", Int(0)},
                                  {"Size", Ref(Ints({2}))},
                                  {"BitsPerSample", Ref(Int(8))},
                                  {"Decode", Nums({0.2, 0.7})}},
                                 "\xff\xff"));
         },
         {1},
         {0.2}},
        {"sampled, Size and Domain behind references",
         [&] {
             return Build(Stream({{"FunctionType", Int(0)},
                                  {"Size", Ref(Ints({2}))},
                                  {"BitsPerSample", Int(8)},
                                  {"Domain", Ref(Nums({0, 1}))},
                                  {"Range", Nums({0, 1})}},
                                 "\x00\xff"s));
         },
         {0.5},
         {0.5}},
        {"exponential defaults C0 [0], C1 [1], Domain [0 1]",
         [&] {
             // 7 is clipped to the default Domain end 1, and the default line from 0 to 1 returns
             // it unchanged.
             return Build(Dict({{"FunctionType", Int(2)}}));
         },
         {7},
         {1}},
        // N behind a reference is dereferenced; Range is dropped.
        {"exponential, indirect N, Range dropped",
         [&] {
             // 0.5 squared is 0.25. An exponent of 1 would leave 0.5, and a Range still in force
             // would cut the result to 0.1.
             return Build(Dict({{"FunctionType", Int(2)}, {"N", Ref(Int(2))}, {"Range", Nums({0, 0.1})}}));
         },
         {0.5},
         {0.25}},
        {"stitching built from references",
         [&] {
             const IPtr<IPdfObj> low =
                 Ref(Dict({{"FunctionType", Int(2)}, {"C0", Nums({10})}, {"C1", Nums({20})}}));
             const IPtr<IPdfObj> high =
                 Ref(Dict({{"FunctionType", Int(2)}, {"C0", Nums({30})}, {"C1", Nums({40})}}));
             // The order of the entries is the order of the pieces. 0.75 is halfway through the
             // second, which gives 30 + 0.5 * 10 = 35.
             IPtr<zorva::IPdfArray> list = zorva::PdfArray();
             list->Add(low);
             list->Add(high);
             return Build(Dict({{"FunctionType", Int(3)},
                                {"Functions", Ref(list)},
                                {"Bounds", Nums({0.5})},
                                {"Encode", Nums({0, 1, 0, 1})}}));
         },
         {0.75},
         {35}},
        {"a stitching entry that is no function stays null",
         [&] {
             // The number is no function, but the stitching function is built all the same and
             // keeps an empty place for it. Evaluation ends there without a value.
             IPtr<zorva::IPdfArray> list = zorva::PdfArray();
             list->Add(Int(3));
             return Build(Dict({{"FunctionType", Int(3)}, {"Functions", list}}));
         },
         {0.5},
         {}},
        {"calculator without Domain clips to [0 1]",
         [&] {
             return Build(Stream({{"FunctionType", Int(4)}}, "{ dup }"));
         },
         {5},
         {1, 1}},
        {"calculator from a compressed stream",
         [&] {
             // "{ 2 3 add }" deflated.
             const std::string packed(
                 "\x78\x9c\xab\x56\x30\x52\x30\x56\x48\x4c\x49\x51\xa8\x05\x00\x10\xd9\x03\x07", 19);
             // The filter has to be undone before the program is parsed. The explicit length of 19
             // is needed because the packed bytes contain a zero.
             return Build(
                 Stream({{"FunctionType", Int(4)}, {"Filter", zorva::PdfNameObj("FlateDecode")}}, packed));
         },
         {},
         {5}},
        {"Size entries beyond 32 bits and short data",
         [&] {
             // Cut to 32 bits, 2^40 would become 0 and the largest 64-bit number -1, and such a
             // Size gives no value. The entries must be limited instead, so that input (0, 0)
             // still reads the one byte, 7.
             IPtr<zorva::IPdfArray> size = zorva::PdfArray();
             size->Add(Int(int64_t{1} << 40));
             size->Add(Int(std::numeric_limits<int64_t>::max()));
             return Build(Stream({{"FunctionType", Int(0)},
                                  {"Size", size},
                                  {"BitsPerSample", Int(8)},
                                  {"Domain", Nums({0, 1, 0, 1})},
                                  {"Decode", Nums({0, 255})}},
                                 "\x07"));
         },
         {0, 0},
         {7}},
    });
}

// Stitching functions nested ten deep: the one at depth 8 is built with
// null entries, so the whole chain evaluates to no value.
TEST_F(ImportedFunctions, NestingStopsAtDepthEight) {
    using testsupport::Dict;
    // The chain is built from the inside out, so the last object made is the outermost and gets
    // depth 0 in Build.
    IPtr<IPdfObj> inner = Dict({{"FunctionType", Int(2)}});
    for (int level = 0; level < 10; ++level) {
        IPtr<zorva::IPdfArray> list = zorva::PdfArray();
        list->Add(inner);
        inner = Ref(Dict({{"FunctionType", Int(3)}, {"Functions", list}}));
    }
    const Fn top = Build(inner);
    ASSERT_TRUE(top);
    const PdfFunction* f = top.get();
    // Eight steps lead from depth 0 to the function at depth 8. Each one on the way must have a
    // real entry, or the limit would have struck too early.
    for (int depth = 0; depth < 8; ++depth) {
        ASSERT_EQ(f->Functions.size(), 1u) << depth;
        ASSERT_TRUE(f->Functions[0]) << depth;
        f = f->Functions[0].get();
    }
    // The place for the entry exists but is null, since it would have been built at depth 9.
    ASSERT_EQ(f->Functions.size(), 1u);
    EXPECT_FALSE(f->Functions[0]);
    EXPECT_TRUE(top->Eval({0.5}).empty());
}

// Eight levels of 50 references each to the level below would be 50^8
// functions; one build makes a bounded number and returns at once.
TEST_F(ImportedFunctions, SharedSubFunctionsDoNotMultiplyWithoutBound) {
    using testsupport::Dict;
    // Every level refers 50 times to one and the same object below it. A built function owns its
    // parts, so each reference that is followed makes another copy.
    IPtr<IPdfObj> below = Ref(Dict({{"FunctionType", Int(2)}}));
    for (int level = 0; level < 8; ++level) {
        IPtr<zorva::IPdfArray> list = zorva::PdfArray();
        for (int i = 0; i < 50; ++i) list->Add(below);
        below = Ref(Dict({{"FunctionType", Int(3)}, {"Functions", list}}));
    }
    const Fn top = Build(below);
    ASSERT_TRUE(top);
    size_t made = 0;
    // Walks the built tree with a list of its own instead of recursion and counts each function
    // once, leaving out the null places.
    std::vector<const PdfFunction*> work{top.get()};
    while (!work.empty()) {
        const PdfFunction* f = work.back();
        work.pop_back();
        ++made;
        for (const Fn& sub : f->Functions)
            if (sub) work.push_back(sub.get());
    }
    // The upper bound shows that the total is capped across the whole build, as the depth limit
    // alone would not do it. The lower bound shows that the build does not simply give up.
    EXPECT_LE(made, 4096u);
    EXPECT_GT(made, 1000u);
}

TEST_F(ImportedFunctions, NumberArraysDereferenceEachEntry) {
    IPtr<zorva::IPdfArray> a = zorva::PdfArray();
    a->Add(zorva::PdfReal(1.5));
    a->Add(Ref(Int(3)));
    a->Add(zorva::PdfNameObj("x"));
    a->Add(zorva::PdfRef(999, 0));
    // The array and one of its entries sit behind references, and both are followed. The name and
    // the dangling reference become 0 and are not skipped, so later numbers keep their positions.
    EXPECT_EQ(zorva::ImportNumArrH(&context, Ref(a)), (Values{1.5, 3, 0, 0}));
    EXPECT_TRUE(zorva::ImportNumArrH(&context, Int(3)).empty());
    // Without a context the result is empty, even though this array is passed directly.
    EXPECT_TRUE(zorva::ImportNumArrH(nullptr, a).empty());
}

}  // namespace
