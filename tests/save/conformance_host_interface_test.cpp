// What the host sees of conformance beyond the claim itself: the procedure
// types the import check takes and the readers of the output-intent list.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "save/output_intents.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

// Its address travels as the data argument of pdfCheckConformance, and both procedures cast it
// back to count their calls.
struct Calls {
    int violations = 0;
    int intents = 0;
};

// The parameter list must match ZorvaConformanceViolationCallback exactly, since the test passes
// the function without a cast.
int32_t OnViolation(void* data, void*, const char*, int32_t, int32_t, int32_t) {
    ++static_cast<Calls*>(data)->violations;
    return 0;
}

int32_t OnIntent(void* data, int32_t, int32_t) {
    ++static_cast<Calls*>(data)->intents;
    return 0;
}

}  // namespace

TEST(ConformanceHostInterface, CheckTakesTypedProcedures) {
    using Expected = int32_t (*)(void*, uint32_t, uint32_t, void*, ZorvaConformanceViolationCallback,
                                 ZorvaConformanceIntentCallback);
    // These assertions fail at compile time, so a changed parameter or return type stops the build
    // before a host's callbacks could break.
    static_assert(std::is_same_v<decltype(&pdfCheckConformance), Expected>);
    static_assert(std::is_same_v<ZorvaConformanceViolationCallback,
                                 int32_t (*)(void*, void*, const char*, int32_t, int32_t, int32_t)>);
    static_assert(std::is_same_v<ZorvaConformanceIntentCallback, int32_t (*)(void*, int32_t, int32_t)>);

    // A host's own procedures go in without casts; with no import file to
    // check neither is called.
    testsupport::PdfHandle pdf;
    Calls calls;
    EXPECT_EQ(pdfCheckConformance(pdf.h, 2, 0, &calls, OnViolation, OnIntent), 0);
    EXPECT_EQ(calls.violations, 0);
    EXPECT_EQ(calls.intents, 0);
    // Target 1 is refused with -1, which a caller must tell apart from 0, the result for a target
    // accepted with no violations.
    EXPECT_EQ(pdfCheckConformance(pdf.h, 1, 0, &calls, OnViolation, OnIntent), -1);
}

TEST(ConformanceHostInterface, OutputIntentReadersFollowTheList) {
    testsupport::PdfHandle pdf;
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    EXPECT_EQ(zorva::OutputIntentCountH(doc), 0);
    // Different lengths and component counts let each row below show which intent was read.
    const std::vector<uint8_t> gray(200, 1), press(300, 2);
    ASSERT_EQ(zorva::AddOutputIntentH(doc, gray.data(), 200, 1, ""), 0);
    // The result is the index of the new intent: 0 for the first and 1 for this one.
    ASSERT_EQ(zorva::AddOutputIntentH(doc, press.data(), 300, 4, "Press"), 1);
    EXPECT_EQ(zorva::OutputIntentCountH(doc), 2);

    // The fields after found are compared only when it is true, so the rows for index 2, just past
    // the end, and index -1 carry placeholders.
    struct Row {
        int32_t index;
        bool found;
        uint32_t length;
        int32_t components;
        const char* identifier;
    };
    const Row rows[] = {
        {0, true, 200, 1, "sRGB"},
        {1, true, 300, 4, "Press"},
        {2, false, 0, 0, nullptr},
        {-1, false, 0, 0, nullptr},
    };
    for (const Row& r : rows) {
        // Declared anew for each row, so a value left by the previous row cannot pass for a fresh
        // read.
        zorva::OutputIntentInfo info;
        ASSERT_EQ(zorva::GetOutputIntentH(doc, r.index, info), r.found) << r.index;
        if (!r.found) continue;
        EXPECT_EQ(info.profileLength, r.length) << r.index;
        EXPECT_EQ(info.components, r.components) << r.index;
        EXPECT_STREQ(info.identifier, r.identifier) << r.index;
    }
    // After a delete the later intent moves up.
    ASSERT_EQ(zorva::DeleteOutputIntentH(doc, 0), 1);
    zorva::OutputIntentInfo info;
    ASSERT_TRUE(zorva::GetOutputIntentH(doc, 0, info));
    EXPECT_STREQ(info.identifier, "Press");
    // One intent is left, so index 1, valid before the delete, must now be refused.
    EXPECT_FALSE(zorva::GetOutputIntentH(doc, 1, info));
}
