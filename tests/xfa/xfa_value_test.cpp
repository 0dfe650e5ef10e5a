/*
 * Pins down the small XFA script types: tagged values, the error thrown on bad input, instruction
 * names and the syntax tree. The value tests compare raw slots and the equality that decides
 * whether two constants may be pooled. The others check the thrown error, the names of selected
 * instruction numbers, and the teardown of a very deep tree. Each test builds its own data, so
 * their order does not matter.
 */
#include "xfa/xfa_value.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace zorva {
namespace {

TEST(XfaValue, ConstructorsSetOneSlotAndClearTheRest) {
    // Dates and times live in the number slot: XfaVDate(45000) leaves integer at 0, yet counts as
    // numeric.
    struct Case {
        TXfaValue v;
        int32_t kind;
        int64_t integer;
        double number;
        const char* text;
        bool numeric;
    } cases[] = {
        {XfaVNull(), 0, 0, 0, "", false},
        {TXfaValue(), 0, 0, 0, "", false},
        {XfaVInt(-7), 1, -7, 0, "", true},
        {XfaVFloat(2.5), 2, 0, 2.5, "", true},
        {XfaVStr("12"), 3, 0, 0, "12", false},
        {XfaVDate(45000), 4, 0, 45000, "", true},
        {XfaVTime(3600000), 5, 0, 3600000, "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.kind, c.kind);
        EXPECT_EQ(c.v.integer, c.integer) << c.kind;
        EXPECT_EQ(c.v.number, c.number) << c.kind;
        EXPECT_EQ(c.v.text, c.text) << c.kind;
        EXPECT_EQ(XfaIsNumericV(c.v), c.numeric) << c.kind;
        EXPECT_EQ(XfaIsNullV(c.v), c.kind == 0) << c.kind;
    }
    // Kind 6 lies past the last constructed kind, so the numeric test has to reject unknown kinds
    // too.
    TXfaValue odd;
    odd.kind = 6;
    EXPECT_FALSE(XfaIsNumericV(odd));
}

TEST(XfaValue, PoolingEqualityComparesKindAndEverySlot) {
    EXPECT_FALSE(XfaVInt(1) == XfaVFloat(1.0));
    EXPECT_FALSE(XfaVFloat(3) == XfaVDate(3));
    EXPECT_TRUE(XfaVStr("a") == XfaVStr("a"));
    EXPECT_FALSE(XfaVStr("a") == XfaVStr("A"));
    // Constants that print differently must not share a pool entry.
    EXPECT_FALSE(XfaVFloat(0.0) == XfaVFloat(-0.0));
    // Under plain double comparison NaN never equals itself, so a NaN constant would never match
    // its own pool entry.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(XfaVFloat(nan) == XfaVFloat(nan));
}

TEST(XfaFcError, CarriesKindPositionAndMessage) {
    // Catching the base class and then casting proves both the inheritance and the real thrown
    // type.
    try {
        XfaFcErr(kXfaFcErrSyntax, 17, "Expected \")\"");
        FAIL() << "XfaFcErr returned";
    } catch (const std::runtime_error& e) {
        const auto* fc = dynamic_cast<const EXfaFcError*>(&e);
        ASSERT_NE(fc, nullptr);
        EXPECT_EQ(fc->kind, 1);
        EXPECT_EQ(fc->position, 17);
        EXPECT_STREQ(e.what(), "Expected \")\"");
    }
}

TEST(XfaFcOp, NamesFollowTheInstructionNumbers) {
    struct Case {
        // Held as a plain integer so that 31 and -1, just outside the named range, can be tried.
        int32_t op;
        const char* name;
    } cases[] = {
        {0, "PUSHC"},  {4, "STOREVAR"}, {10, "NEG"}, {17, "NOT"}, {22, "JFSC"}, {23, "JTSC"},
        {28, "HCALL"}, {29, "FUNCRET"}, {30, "RET"}, {31, ""},    {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(XfaFcOpName(static_cast<TXfaFcOp>(c.op)), c.name) << c.op;
}

TEST(XfaFcNode, SelfDescriptorIsEmptyAndDeepTreesFreeWithoutRecursion) {
    const TXfaSomDescriptor self = XfaSelfSomDescriptor();
    EXPECT_TRUE(self.root.empty() && !self.classFilter && self.className.empty() && self.steps.empty());

    // "-(-(-(...)))" a hundred thousand deep, as a parser would build it.
    auto root = std::make_unique<TXfaFcNode>(kFcBlock, 1);
    TXfaFcNode* tip = root.get();
    for (int i = 0; i < 100000; ++i) {
        tip->Add(std::make_unique<TXfaFcNode>(kFcUnary, i + 1));
        tip = tip->children.back().get();
    }
    // A null child is dropped, not stored, so code walking children need not expect one.
    tip->Add(nullptr);
    EXPECT_TRUE(tip->children.empty());
    // A destructor recursing per level would need 100000 nested calls here and could exhaust the
    // stack.
    root.reset();
    SUCCEED();
}

}  // namespace
}  // namespace zorva
