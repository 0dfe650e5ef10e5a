/*
 * Tests a table that gives each registered function name an integer id and runs the callback
 * stored under that id. Each test builds its own table, registers callbacks and then goes through
 * lookup, range query or call. The context pointer given at registration comes back to the
 * callback, and that is how a result shows which registration answered. Later tests cover errors,
 * a callback that re-enters the table, and several threads registering at once.
 */
#include "report/rpt_user_funcs.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "report/report_support.h"
#include "report/rpt_error.h"

namespace {

using namespace zorva;
using rpttest::Show;

// Answers the context's text and the argument count, so a call shows which
// registration served it.
TRptValue Tagged(void* context, const std::vector<TRptValue>& args) {
    // The context is read as a C string at call time, so the array handed to RegisterFn must
    // outlive the last Call and must not be null. With "second" and two arguments the answer is
    // "second/2".
    return RVStr(std::string(static_cast<const char*>(context)) + "/" + std::to_string(args.size()));
}

TEST(RptUserFuncs, NamesMatchInAnyAsciiCaseAndAReplacementKeepsItsId) {
    TRptUserFuncs funcs;
    char first[] = "first", second[] = "second", other[] = "other";
    // Ids count up from 0 in order of first registration. These are ASSERTs because the checks
    // below use ids 0 and 1 directly.
    ASSERT_EQ(funcs.RegisterFn("Tax", 1, 2, Tagged, first), 0);
    ASSERT_EQ(funcs.RegisterFn("Net", 0, -1, Tagged, other), 1);
    // The same name upper-cased replaces range, callback and context.
    ASSERT_EQ(funcs.RegisterFn("TAX", 3, 3, Tagged, second), 0);
    EXPECT_EQ(funcs.Count(), 2);

    struct Case {
        const char* name;
        int32_t id;
    };
    const Case cases[] = {
        {"tax", 0},    {"TaX", 0}, {"NET", 1},         {"net", 1},
        {"Taxes", -1}, {"", -1},   {"T\xC3\x84X", -1},  // only ASCII letters fold
    };
    for (const Case& c : cases) EXPECT_EQ(funcs.Find(c.name), c.id) << c.name;

    // -9 is no expected value, so a GetDef that left its outputs unwritten would fail the checks.
    int32_t minArgs = -9, maxArgs = -9;
    funcs.GetDef(0, minArgs, maxArgs);
    EXPECT_EQ(minArgs, 3);
    EXPECT_EQ(maxArgs, 3);
    funcs.GetDef(1, minArgs, maxArgs);
    EXPECT_EQ(minArgs, 0);
    EXPECT_EQ(maxArgs, -1);
    // Id 0 now has the range 3 to 3, yet two arguments are passed and answered: Call does not
    // enforce the registered range.
    EXPECT_EQ(Show(funcs.Call(0, {RVInt(1), RVInt(2)})), "str:[second/2]");
    EXPECT_EQ(Show(funcs.Call(1, {})), "str:[other/0]");
}

TEST(RptUserFuncs, CallsOfUnknownIdsFailWith3006) {
    TRptUserFuncs funcs;
    char tag[] = "x";
    funcs.RegisterFn("One", 0, 0, Tagged, tag);
    // Only id 0 exists, so 1 is the first id past the end, and the negative values check the lower
    // bound.
    for (int32_t id : {-1, 1, 2, INT32_MIN}) {
        try {
            funcs.Call(id, {});
            ADD_FAILURE() << "no error for id " << id;
        } catch (const ERptExprError& e) {
            EXPECT_EQ(e.code, 3006) << id;
            EXPECT_EQ(e.position, 0) << id;
            EXPECT_STREQ(e.what(), "Invalid user function id") << id;
        }
    }
}

TEST(RptUserFuncs, CallbackErrorsPassThroughUnchanged) {
    TRptUserFuncs funcs;
    funcs.RegisterFn(
        "Boom", 0, 0,
        [](void*, const std::vector<TRptValue>&) -> TRptValue { throw ERptDataError(4321, "host says no"); },
        nullptr);
    rpttest::ExpectDataError([&] { funcs.Call(0, {}); }, 4321, "host says no");
}

// A callback runs outside the table's lock: one that registers, looks up
// and calls while it runs must not block.
TEST(RptUserFuncs, ACallbackMayUseTheTableWhileItRuns) {
    TRptUserFuncs funcs;
    funcs.RegisterFn(
        "Outer", 0, 0,
        [](void* context, const std::vector<TRptValue>&) {
            // The table arrives as its own context, which lets the callback re-enter it.
            auto& table = *static_cast<TRptUserFuncs*>(context);
            char tag[] = "inner";
            const int32_t id = table.RegisterFn("Inner", 0, 0, Tagged, tag);
            // Inner gets id 1 and is called with that id as its one argument, hence "inner/1". Its
            // context, tag, lives only until this callback returns, so Inner must not be called
            // afterwards.
            return table.Call(table.Find("inner"), {RVInt(id)});
        },
        &funcs);
    // If the inner calls blocked, join would never return, so the test would hang instead of
    // reporting a failure.
    std::thread worker([&] { EXPECT_EQ(Show(funcs.Call(0, {})), "str:[inner/1]"); });
    worker.join();
    EXPECT_EQ(funcs.Count(), 2);
}

TEST(RptUserFuncs, ThreadsRegisteringTheSameNamesShareOneIdPerName) {
    TRptUserFuncs funcs;
    std::vector<std::thread> threads;
    char tag[] = "t";
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // The 800 registrations use only the names f0 to f9, so Count must end at 10. The
                // Find result is dropped because the lookup is there to run alongside the writes.
                funcs.RegisterFn("f" + std::to_string(i % 10), 0, 0, Tagged, tag);
                funcs.Find("F" + std::to_string(i % 7));
            }
        });
    }
    // All threads must end before the counts are read and before funcs and tag, captured by
    // reference, go out of scope.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(funcs.Count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_NE(funcs.Find("F" + std::to_string(i)), -1);
}

}  // namespace
