/*
 * Checks the path of an error report through a document. RaiseErrorSimple first compares the
 * report's category with errors.mode; a report that passes sets lastMessage, is added to the
 * parallel log lists while there is room, and reaches the callback. The mode therefore stops all
 * three effects, while a full log stops only the logging. Record stands in for the host's callback
 * and collects calls in the vector given as errorData, which is set before the first report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc.h"

namespace zorva {
namespace {

struct Call {
    void* user;
    int32_t code;
    std::string message;
    int32_t flags;
};

int32_t Record(void* user, int32_t code, const char* message, int32_t flags) {
    // The user pointer must be the address of a vector of Call, since the cast cannot check it.
    // The message is copied into a string and does not depend on the caller's buffer.
    static_cast<std::vector<Call>*>(user)->push_back({user, code, message, flags});
    return 0;
}

// The mode is a set of category bits, so 4 lets category 4 through and blocks category 1. The
// recorded field covers the last message, the log and the callback together.
struct ClassCase {
    int32_t mode;
    uint32_t flags;
    bool recorded;
};

// The category of a report is found from its flags, first match wins, and
// a category missing from the mode suppresses the report.
TEST(ErrorChannel, ModeFiltersByCategory) {
    const ClassCase cases[] = {
        {0xFFFF, 0x04000000, true},
        {0, 0, false},  // mode 0 switches everything off
        {0, 0x04000000, false},
        {1, 0x04000000, true},   // state errors are category 1
        {1, 0x08000000, false},  // argument errors are category 2
        {2, 0x08000000, true},
        {4, 0x02000000, true},   // font selection
        {16, 0x10000000, true},  // font files
        {8, 0x40000000, true},   // damaged files
        {8, 0x10000000, false},
        {1, 0, true},  // no category: passes any non-zero mode
        {1, 0x20000000, true},
        {1, 0x20, true},
        {4, 0x04000000 | 0x02000000, true},  // 0x02000000 is tested first: category 4
        {1, 0x04000000 | 0x02000000, false},
        {2, 0x08000000 | 0x40000000, true},  // 0x08000000 comes before 0x40000000
        {8, 0x08000000 | 0x40000000, false},
    };
    for (const ClassCase& c : cases) {
        // A fresh document per case, so the counts can only be 0 or 1.
        TRuzuvAduDoc doc;
        std::vector<Call> calls;
        doc.callbacks.errorProc = Record;
        doc.callbacks.errorData = &calls;
        doc.errors.mode = c.mode;
        doc.RaiseErrorSimple(7, static_cast<int32_t>(c.flags), "Op: text!");
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flags 0x" << std::hex << c.flags);
        EXPECT_EQ(doc.errors.lastMessage.empty(), !c.recorded);
        EXPECT_EQ(doc.errors.logCodes.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(calls.size(), c.recorded ? 1u : 0u);
    }
}

TEST(ErrorChannel, CallbackGetsUserDataCodeMessageAndFlags) {
    TRuzuvAduDoc doc;
    std::vector<Call> calls;
    doc.callbacks.errorProc = Record;
    doc.callbacks.errorData = &calls;
    doc.RaiseErrorSimple(40, 0x08000000, "AddBookmarkEx: Invalid handle!");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].user, &calls);
    EXPECT_EQ(calls[0].code, 40);
    EXPECT_EQ(calls[0].message, "AddBookmarkEx: Invalid handle!");
    EXPECT_EQ(calls[0].flags, 0x08000000);
    EXPECT_EQ(doc.errors.logFlags.at(0), 0x08000000);
    EXPECT_EQ(doc.errors.logMessages.at(0), "AddBookmarkEx: Invalid handle!");
}

TEST(ErrorChannel, FullLogStillUpdatesLastMessageAndCallback) {
    TRuzuvAduDoc doc;
    std::vector<Call> calls;
    doc.callbacks.errorProc = Record;
    doc.callbacks.errorData = &calls;
    // The default capacity is 100. Reports 0 to 99 fill the log and number 100 finds it full, so
    // it shows up only in the last message and the callback.
    for (int i = 0; i < 101; ++i) doc.RaiseErrorSimple(i, 0, "Op: " + std::to_string(i));
    EXPECT_EQ(doc.errors.logCodes.size(), 100u);
    EXPECT_EQ(doc.errors.logMessages.size(), 100u);
    EXPECT_EQ(doc.errors.logMessages.back(), "Op: 99");  // older entries are never dropped
    EXPECT_EQ(doc.errors.lastMessage, "Op: 100");
    EXPECT_EQ(calls.size(), 101u);
}

TEST(ErrorChannel, NegativeCapacityIsUnlimitedAndZeroKeepsNothing) {
    TRuzuvAduDoc doc;
    doc.errors.logCapacity = -1;
    // 150 reports go past the default limit of 100, which shows that -1 lifts it.
    for (int i = 0; i < 150; ++i) doc.RaiseErrorSimple(i, 0, "Op: x");
    EXPECT_EQ(doc.errors.logCodes.size(), 150u);

    TRuzuvAduDoc none;
    none.errors.logCapacity = 0;
    none.RaiseErrorSimple(1, 0, "Op: y");
    EXPECT_TRUE(none.errors.logCodes.empty());
    EXPECT_EQ(none.errors.lastMessage, "Op: y");
}

}  // namespace
}  // namespace zorva
