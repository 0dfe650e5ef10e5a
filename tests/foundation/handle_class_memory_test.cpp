// ResolveHandleAs remembers each thread's last answer per class; these
// cases hold that memory to what a fresh lookup and class test would say.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "foundation/zorva_memory.h"

namespace zorva {
namespace {

struct Shape : ZObject {};
struct Square : Shape {};
struct Unrelated : ZObject {};

TEST(HandleClassMemory, EachClassGetsItsOwnAnswerForOneToken) {
    Square square;
    const void* token = GHandleTable()->Register(&square);
    // Asked in turn, so every answer follows a different class's memory.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ResolveHandleAs<Square>(token), &square) << "round " << round;
        EXPECT_EQ(ResolveHandleAs<Unrelated>(token), nullptr) << "round " << round;
        EXPECT_EQ(ResolveHandleAs<Shape>(token), &square) << "round " << round;
        EXPECT_EQ(ResolveHandleAs<Square>(token), &square) << "round " << round;
    }
    GHandleTable()->Unregister(token);
    EXPECT_EQ(ResolveHandleAs<Square>(token), nullptr);
    EXPECT_EQ(ResolveHandleAs<Shape>(token), nullptr);
}

TEST(HandleClassMemory, AlternatingHandlesEachNameTheirOwnObject) {
    Square a, b;
    const void* tokenA = GHandleTable()->Register(&a);
    const void* tokenB = GHandleTable()->Register(&b);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ResolveHandleAs<Square>(tokenA), &a) << "call " << i;
        EXPECT_EQ(ResolveHandleAs<Square>(tokenB), &b) << "call " << i;
    }
    EXPECT_EQ(ResolveHandleAs<Square>(nullptr), nullptr);
}

// The remembered answer must not outlive a token another thread retires,
// whether by Unregister or by destroying the object.
TEST(HandleClassMemory, AnswersSeeTokensRetiredOnOtherThreads) {
    for (int way = 0; way < 2; ++way) {
        auto square = std::make_unique<Square>();
        const void* token = GHandleTable()->Register(square.get());
        ASSERT_EQ(ResolveHandleAs<Square>(token), square.get()) << "way " << way;
        ASSERT_EQ(ResolveHandleAs<Square>(token), square.get()) << "way " << way;
        std::thread([&] {
            if (way == 0)
                GHandleTable()->Unregister(token);
            else
                square.reset();
        }).join();
        EXPECT_EQ(ResolveHandleAs<Square>(token), nullptr) << "way " << way;
        EXPECT_EQ(ResolveHandleAs<Shape>(token), nullptr) << "way " << way;
    }
}

}  // namespace
}  // namespace zorva
