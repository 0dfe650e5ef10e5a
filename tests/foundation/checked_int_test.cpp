/*
 * Checks integer casts, sums and products that either give the exact mathematical value or refuse,
 * with an empty optional in the Try form and std::range_error in the throwing form. A few cases
 * are settled by the compiler, the rest by two table-driven tests. The cast table pairs a value
 * with a bit mask of the types that can hold it, and a visitor tries it against eight target
 * types. The arithmetic rows run both forms while the table is being built and keep the outcomes
 * as text, so that results of different types share one row type and the loop just compares
 * strings.
 */
#include "foundation/checked_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zorva {
namespace {

// Usable in constant expressions.
static_assert(CheckedCast<uint8_t>(255) == 255);
// An ordinary conversion of -1 would wrap to 4294967295.
static_assert(!TryCast<uint32_t>(-1));
// 255 is the largest uint8_t, so this sum sits on the limit: 200 + 56 would no longer fit.
static_assert(CheckedAdd<uint8_t>(200, 55) == 255);
static_assert(CheckedMul(uint64_t{1} << 32, uint64_t{1} << 31) == uint64_t{1} << 63);
// The product is 2^64, one more than the largest uint64_t; wrapping arithmetic would give 0.
static_assert(!TryMul(uint64_t{1} << 32, uint64_t{1} << 32));

// The target types that hold a value, one bit each.
enum Target : unsigned { I8 = 1, U8 = 2, I16 = 4, U16 = 8, I32 = 16, U32 = 32, I64 = 64, U64 = 128 };
// The eight bits together, 1 + 2 + 4 + ... + 128. Clearing one excludes a type: kAll & ~I8 is 254.
constexpr unsigned kAll = 255;

// The variant keeps the signedness the row was written with, so the visitor is instantiated for a
// signed and an unsigned 64-bit source.
template <class To>
void CheckCast(const std::variant<int64_t, uint64_t>& value, bool fits) {
    std::visit(
        [&](auto v) {
            EXPECT_EQ(TryCast<To>(v).has_value(), fits);
            if (fits) {
                // A plain == would convert -1 to 18446744073709551615 and take the two for equal;
                // cmp_equal compares the mathematical values.
                EXPECT_TRUE(std::cmp_equal(CheckedCast<To>(v), v));
                EXPECT_TRUE(std::cmp_equal(*TryCast<To>(v), v));
            } else {
                EXPECT_THROW(CheckedCast<To>(v), std::range_error);
            }
        },
        value);
}

TEST(CheckedInt, CastsKeepTheValueOrRefuse) {
    struct Case {
        const char* name;
        std::variant<int64_t, uint64_t> value;
        // Target bits of the types that can represent the value.
        unsigned fits;
    };
    // Rows sit on both sides of the type limits: -128 still fits int8_t, while -129 loses the I8
    // bit and keeps I16, I32 and I64.
    const Case cases[] = {
        {"0", int64_t{0}, kAll},
        {"-1", int64_t{-1}, I8 | I16 | I32 | I64},
        {"127", int64_t{127}, kAll},
        {"128", int64_t{128}, kAll & ~I8},
        {"-128", int64_t{-128}, I8 | I16 | I32 | I64},
        {"-129", int64_t{-129}, I16 | I32 | I64},
        {"255", int64_t{255}, kAll & ~I8},
        {"256", int64_t{256}, I16 | U16 | I32 | U32 | I64 | U64},
        {"32767", int64_t{32767}, I16 | U16 | I32 | U32 | I64 | U64},
        {"32768", int64_t{32768}, U16 | I32 | U32 | I64 | U64},
        {"-32769", int64_t{-32769}, I32 | I64},
        {"65535", uint64_t{65535}, U16 | I32 | U32 | I64 | U64},
        {"65536", uint64_t{65536}, I32 | U32 | I64 | U64},
        {"int32 min", int64_t{INT32_MIN}, I32 | I64},
        {"int32 max", int64_t{INT32_MAX}, I32 | U32 | I64 | U64},
        {"2^31", uint64_t{0x80000000u}, U32 | I64 | U64},
        {"uint32 max", uint64_t{UINT32_MAX}, U32 | I64 | U64},
        {"2^32", int64_t{0x100000000}, I64 | U64},
        {"int64 min", int64_t{INT64_MIN}, I64},
        {"int64 max", int64_t{INT64_MAX}, I64 | U64},
        {"2^63", uint64_t{1} << 63, U64},
        {"uint64 max", uint64_t{UINT64_MAX}, U64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The masked bit becomes a bool. For 128 the mask is 254, so & I8 gives 0 (must refuse)
        // and & U8 gives 2 (must fit).
        CheckCast<int8_t>(c.value, c.fits & I8);
        CheckCast<uint8_t>(c.value, c.fits & U8);
        CheckCast<int16_t>(c.value, c.fits & I16);
        CheckCast<uint16_t>(c.value, c.fits & U16);
        CheckCast<int32_t>(c.value, c.fits & I32);
        CheckCast<uint32_t>(c.value, c.fits & U32);
        CheckCast<int64_t>(c.value, c.fits & I64);
        CheckCast<uint64_t>(c.value, c.fits & U64);
    }
    // Narrow sources too: no sign extension into a large unsigned value.
    EXPECT_THROW(CheckedCast<uint64_t>(int8_t{-1}), std::range_error);
    // Reinterpreted as int8_t, 200 would turn into -56.
    EXPECT_THROW(CheckedCast<int8_t>(uint8_t{200}), std::range_error);
    EXPECT_EQ(CheckedCast<size_t>(int16_t{300}), 300u);
}

// One sum or product: what the Try form gives and what the throwing form
// gives, as text ("none" and "throws" when the result does not fit).
struct ArithCase {
    const char* name;
    std::string tried;
    std::string checked;
    const char* expected;  // nullptr: does not fit
};

// A uint8_t is promoted to int by to_string, so 255 prints as digits and not as a character.
template <class R>
std::string Text(const std::optional<R>& r) {
    return r ? std::to_string(*r) : "none";
}

// Takes a callable because the call has to happen inside the try block; an exception of another
// type passes through and fails the test.
template <class Fn>
std::string Thrown(Fn fn) {
    try {
        return std::to_string(fn());
    } catch (const std::range_error&) {
        return "throws";
    }
}

// To comes first so that it can be named while A and B are deduced. Left at void, the result type
// follows from the operands: uint8_t 200 + 100 gives 300, but is refused when To is uint8_t.
template <class To = void, class A, class B>
ArithCase Add(const char* name, A a, B b, const char* expected) {
    return {name, Text(TryAdd<To>(a, b)), Thrown([&] { return CheckedAdd<To>(a, b); }), expected};
}

template <class To = void, class A, class B>
ArithCase Mul(const char* name, A a, B b, const char* expected) {
    return {name, Text(TryMul<To>(a, b)), Thrown([&] { return CheckedMul<To>(a, b); }), expected};
}

TEST(CheckedInt, SumsAndProductsAreExactOrRefused) {
    // Both forms run here, before the loop starts. The rows include a sum of opposite extremes,
    // INT64_MIN + INT64_MAX = -1, and -1 * INT64_MIN, which is 2^63 and one too large for int64_t.
    const std::vector<ArithCase> cases = {
        Add<uint32_t>("uint32 max - 1 + 1", UINT32_MAX - 1u, 1u, "4294967295"),
        Add<uint32_t>("uint32 max + 1", UINT32_MAX, 1u, nullptr),
        Add("size max + 1", std::numeric_limits<size_t>::max(), size_t{1}, nullptr),
        Add("int64 max + 1", int64_t{INT64_MAX}, int64_t{1}, nullptr),
        Add("int64 min + -1", int64_t{INT64_MIN}, int64_t{-1}, nullptr),
        Add("int64 min + int64 max", int64_t{INT64_MIN}, int64_t{INT64_MAX}, "-1"),
        Add<int64_t>("signed -5 + unsigned 3 as int64", int64_t{-5}, uint64_t{3}, "-2"),
        Add<uint64_t>("signed -5 + unsigned 3 as uint64", int64_t{-5}, uint64_t{3}, nullptr),
        Add("signed -5 + unsigned 7, plain type", int64_t{-5}, uint64_t{7}, "2"),
        Add<int32_t>("2^31 + -1 as int32", uint32_t{0x80000000u}, int32_t{-1}, "2147483647"),
        Add("uint8 200 + uint8 100 promotes", uint8_t{200}, uint8_t{100}, "300"),
        Add<uint8_t>("uint8 200 + uint8 100 as uint8", uint8_t{200}, uint8_t{100}, nullptr),
        Mul<uint32_t>("65536 * 65535", 65536u, 65535u, "4294901760"),
        Mul<uint32_t>("65536 * 65536", 65536u, 65536u, nullptr),
        Mul("2^32 * 2^31", uint64_t{1} << 32, uint64_t{1} << 31, "9223372036854775808"),
        Mul("2^32 * 2^32", uint64_t{1} << 32, uint64_t{1} << 32, nullptr),
        Mul("-1 * int64 min", int64_t{-1}, int64_t{INT64_MIN}, nullptr),
        Mul("-1 * int64 max", int64_t{-1}, int64_t{INT64_MAX}, "-9223372036854775807"),
        Mul<uint64_t>("signed -1 * unsigned 0", int64_t{-1}, uint64_t{0}, "0"),
        Mul<uint64_t>("signed -1 * unsigned 1", int64_t{-1}, uint64_t{1}, nullptr),
        Mul<size_t>("size 0 * size max", size_t{0}, std::numeric_limits<size_t>::max(), "0"),
    };
    for (const ArithCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null expectation stands for a refusal, which reads "none" in one form and "throws" in
        // the other.
        EXPECT_EQ(c.tried, c.expected ? c.expected : "none");
        EXPECT_EQ(c.checked, c.expected ? c.expected : "throws");
    }
}

}  // namespace
}  // namespace zorva
