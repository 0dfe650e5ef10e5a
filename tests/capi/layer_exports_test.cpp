// Layer exports: records, failure values and the action handle check.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using Pdf = testsupport::DocWithPage;

TEST(LayerExports, SetOCGStateActionRefusesBadHandles) {
    Pdf pdf;
    // The two groups get handles 1 and 2, so 1 in the lists below is valid and 99 is not.
    pdfCreateOCGA(pdf.h, "a", nullptr, 1);
    pdfCreateOCGA(pdf.h, "b", nullptr, 1);
    const int32_t on[] = {1}, bad[] = {99}, mdict[] = {1000001};
    const struct {
        const int32_t* on;
        uint32_t onCount;
        const int32_t* off;
        uint32_t offCount;
    } cases[] = {{on, 1, bad, 1}, {nullptr, 1, nullptr, 0}, {mdict, 1, nullptr, 0}};
    // The first case pairs a good "on" list with a bad "off" list, so checking only the first list
    // would not pass. The second claims one handle but gives no list.
    for (const auto& c : cases) {
        pdfClearErrorLog(pdf.h);
        // A refused handle still returns -1, which elsewhere in these tests means success, so only
        // the error log tells a caller of the refusal. A null document, checked after the loop,
        // gives 0 instead.
        EXPECT_EQ(pdfCreateSetOCGStateAction(pdf.h, c.on, c.onCount, c.off, c.offCount, nullptr, 0), -1);
        ASSERT_EQ(pdfGetErrLogMessageCount(pdf.h), 1);
        ZorvaErrLogRecord rec{};
        ASSERT_EQ(pdfGetErrLogMessage(pdf.h, 0, &rec), -1);
        EXPECT_EQ(rec.errCode, 40);
        EXPECT_EQ(static_cast<uint32_t>(rec.errFlags), 0x08000000u);
        EXPECT_STREQ(rec.message, "CreateSetOCGStateAction: Invalid handle!");
    }
    EXPECT_EQ(pdfCreateSetOCGStateAction(nullptr, on, 1, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(pdfGetOCHandle(pdf.h), -1);
}

TEST(LayerExports, CountsAndBadHandles) {
    Pdf pdf;
    EXPECT_EQ(pdfGetLayerConfigCount(pdf.h), 0);
    TLayerConfigInfo config;
    EXPECT_EQ(pdfGetLayerConfig(pdf.h, 0, &config), 0);
    const uint16_t empty[] = {0};
    EXPECT_EQ(pdfCreateOCGW(pdf.h, empty, nullptr, 1), 1);
    EXPECT_EQ(pdfGetOCGCount(pdf.h), 1);
    // The configuration comes into being with the first group: the count was 0 before it, and
    // index 0 could not be read.
    EXPECT_EQ(pdfGetLayerConfigCount(pdf.h), 1);
    ASSERT_EQ(pdfGetLayerConfig(pdf.h, 0, &config), -1);
    EXPECT_EQ(config.isDefault, -1);
    EXPECT_EQ(config.intent, 4u);
    EXPECT_EQ(config.name, nullptr);
    TLayerInfo info;
    ASSERT_EQ(pdfGetOCG(pdf.h, 1, &info), -1);
    EXPECT_STREQ(info.name, "\xFE\xFF");  // an empty wide name is the marker alone
    EXPECT_EQ(info.usage, -1);
    EXPECT_EQ(pdfGetOCG(pdf.h, 2, &info), 0);
    EXPECT_EQ(pdfGetOCG(pdf.h, 1, nullptr), 0);
    EXPECT_EQ(pdfLockLayer(pdf.h, 1), -1);
    EXPECT_EQ(pdfLockLayer(pdf.h, 2), 0);
    EXPECT_EQ(pdfChangeOCGNameA(pdf.h, 1, ""), 0);
    EXPECT_EQ(pdfCreateOCMD(pdf.h, 0, nullptr, 3), 0);
    // Neither entry is a handle here, as the only group has 1. A null list with a count is refused
    // the same way in the line above.
    const int32_t none[] = {0, 5};
    EXPECT_EQ(pdfCreateOCMD(pdf.h, 0, none, 2), 0);
    EXPECT_EQ(pdfAddObjectToLayer(pdf.h, 1, 2, 1), 0);
    // Tries a null pointer and the address of a record that is no document; both must give 0.
    for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&info)}) {
        EXPECT_EQ(pdfCreateOCGA(bad, "x", nullptr, 1), 0);
        EXPECT_EQ(pdfBeginLayer(bad, 1), 0);
        EXPECT_EQ(pdfGetOCGCount(bad), 0);
    }
}

TEST(LayerExports, UsageRecordRoundTrip) {
    Pdf pdf;
    pdfCreateOCGA(pdf.h, "a", nullptr, 1);
    TLayerUsage usage;
    ASSERT_EQ(pdfGetOCGContUsage(pdf.h, 1, &usage), -1);
    EXPECT_EQ(usage.viewState, INT_MAX);
    EXPECT_EQ(usage.printState, INT_MAX);
    EXPECT_EQ(usage.exportState, INT_MAX);
    EXPECT_EQ(usage.userType, 3);
    EXPECT_EQ(usage.creatorInfo, nullptr);
    EXPECT_EQ(usage.hasUserNames, 0);
    EXPECT_EQ(usage.reserved8, -1.0f);
    // Only some fields are altered in the record just read, and the whole record is then set. The
    // view state read back is still INT_MAX, so untouched fields survive the round trip.
    usage.printState = 0;
    usage.userType = 1;  // organisation
    usage.creatorInfo = "Zorva";
    EXPECT_EQ(pdfSetOCGContUsage(pdf.h, 1, &usage), -1);
    // Nothing but the size differs from the call that succeeded, so the refusal comes from the
    // size alone.
    usage.structSize = 95;
    EXPECT_EQ(pdfSetOCGContUsage(pdf.h, 1, &usage), 0);
    TLayerUsage back;
    ASSERT_EQ(pdfGetOCGContUsage(pdf.h, 1, &back), -1);
    EXPECT_EQ(back.printState, 0);
    EXPECT_EQ(back.viewState, INT_MAX);
    EXPECT_EQ(back.userType, 1);
    EXPECT_STREQ(back.creatorInfo, "Zorva");
    // Starts non-null so that the null seen afterwards proves the failing call cleared it.
    const char* name = "x";
    const uint16_t* nameW = nullptr;
    EXPECT_EQ(pdfGetOCGUsageUserName(pdf.h, 1, 0, &name, &nameW), 0);
    EXPECT_EQ(name, nullptr);
}

TEST(LayerExports, PanelNodeRecord) {
    Pdf pdf;
    pdfCreateOCGA(pdf.h, "a", nullptr, 1);
    ASSERT_EQ(pdfAddLayerToDisplTreeA(pdf.h, 0, 0, "top"), 1);
    // Passes 1 both for the parent node and for the group; the reads below tell them apart, as
    // node 1 reports 2 as its first child and node 2 reports group 1.
    ASSERT_EQ(pdfAddLayerToDisplTreeA(pdf.h, 1, 1, "child"), 2);
    TLayerTreeNode node;
    ASSERT_EQ(pdfGetOCUINode(pdf.h, 1, &node), 1);
    EXPECT_EQ(node.structSize, 48);
    EXPECT_STREQ(node.label, "top");
    EXPECT_EQ(node.labelW[0], u't');
    EXPECT_EQ(node.hasChild, -1);
    EXPECT_EQ(node.firstChild, 2);
    // The record may be null here and the node number still comes back, whereas pdfGetOCG answers
    // 0 for a null record.
    ASSERT_EQ(pdfGetOCUINode(pdf.h, 2, nullptr), 2);
    ASSERT_EQ(pdfGetOCUINode(pdf.h, 2, &node), 2);
    EXPECT_EQ(node.group, 1);
    EXPECT_EQ(node.hasChild, 0);
    // Node numbers start at 1, so 0 is free to mean that there is no sibling, and likewise that a
    // deleted node is not found.
    EXPECT_EQ(node.nextSibling, 0);
    EXPECT_EQ(pdfDeleteOCUINode(pdf.h, 2), -1);
    EXPECT_EQ(pdfGetOCUINode(pdf.h, 2, &node), 0);
}

}  // namespace
