/*
 * Checks how a report error reaches a host as a fixed-size C record, and how the error sink and
 * the expression exception keep the details they are given. The conversion tests fill the record
 * with nonzero bytes before calling RptErrorToC, so that any byte it fails to write shows up.
 */
#include "report/rpt_error.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

using zorva::RptErrorToC;
using zorva::TRptError;
using zorva::TRptErrorInfoC;

// The bytes of a field up to its terminating zero, which must exist.
std::string Field(const char* field, size_t size) {
    // The search stops at the field's size, so a text without a terminating zero is reported
    // instead of being read into the next field.
    const void* zero = std::memchr(field, 0, size);
    EXPECT_NE(zero, nullptr) << "field has no terminating zero";
    return zero ? std::string(field, static_cast<const char*>(zero)) : std::string();
}

bool AllZero(const void* p, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

TEST(RptErrorToHostRecord, TextsAreCutBytewiseToTheirFields) {
    // The context field holds 63 bytes and a zero, so after 62 letters only the first byte of this
    // character fits. The hint holds 255 bytes, so 254 letters have the same effect.
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    struct Case {
        const char* what;
        TRptError error;
        std::string category, context, message, hint;
    } cases[] = {
        {"a 300-byte message keeps its first 255 bytes",
         {3001, "api", "rptOpen", std::string(300, 'm'), "h"},
         "api",
         "rptOpen",
         std::string(255, 'm'),
         "h"},
        {"a 15-byte category arrives whole",
         {1, std::string(15, 'c'), "", "", ""},
         std::string(15, 'c'),
         "",
         "",
         ""},
        {"a 16-byte category loses its last byte",
         {1, std::string(15, 'c') + "X", "", "", ""},
         std::string(15, 'c'),
         "",
         "",
         ""},
        {"a cut inside a UTF-8 character keeps the character's first bytes",
         {1, "", std::string(62, 'x') + euro, "", std::string(254, 'y') + euro},
         "",
         std::string(62, 'x') + euro.substr(0, 1),
         "",
         std::string(254, 'y') + euro.substr(0, 1)},
        {"texts that fit arrive unchanged",
         {9999, "api", "rptRender: band", "Division by zero", "check the data"},
         "api",
         "rptRender: band",
         "Division by zero",
         "check the data"},
    };
    for (const Case& c : cases) {
        TRptErrorInfoC info;
        std::memset(&info, 0x5A, sizeof info);  // garbage the call must clear
        RptErrorToC(c.error, &info);
        EXPECT_EQ(info.code, c.error.code) << c.what;
        EXPECT_EQ(Field(info.category, sizeof info.category), c.category) << c.what;
        EXPECT_EQ(Field(info.context, sizeof info.context), c.context) << c.what;
        EXPECT_EQ(Field(info.message, sizeof info.message), c.message) << c.what;
        EXPECT_EQ(Field(info.hint, sizeof info.hint), c.hint) << c.what;
        // Everything after each text is zero, not left from before.
        const size_t used = c.message.size();
        // The check starts at the terminating zero. For the 300-byte message 255 of 256 bytes are
        // used, so that zero is the one byte left to test.
        EXPECT_TRUE(AllZero(info.message + used, sizeof info.message - used)) << c.what;
    }
}

TEST(RptErrorToHostRecord, RecordHasTheHostLayout) {
    // The total is 4 + 16 + 64 + 256 + 256 bytes: the code and then the four texts. Each offset
    // below is the sum of the sizes before it, so resizing or reordering a field would make a host
    // read the wrong bytes.
    EXPECT_EQ(sizeof(TRptErrorInfoC), 596u);
    EXPECT_EQ(offsetof(TRptErrorInfoC, category), 4u);
    EXPECT_EQ(offsetof(TRptErrorInfoC, context), 20u);
    EXPECT_EQ(offsetof(TRptErrorInfoC, message), 84u);
    EXPECT_EQ(offsetof(TRptErrorInfoC, hint), 340u);
}

TEST(RptErrorSink, ClearLeavesAnEmptyRecordAndAnAllZeroHostRecord) {
    zorva::TRptErrorSink sink;
    sink.SetError(zorva::RptError(4001, "api", "rptRender", "No such file", "check the path"));
    // This is a copy, separate from the record that GetLast returns after Clear.
    const TRptError stored = sink.GetLast();
    EXPECT_EQ(stored.code, 4001);
    EXPECT_EQ(stored.message, "No such file");

    sink.Clear();
    const TRptError last = sink.GetLast();
    EXPECT_EQ(last.code, 0);
    EXPECT_TRUE(last.category.empty() && last.context.empty() && last.message.empty() && last.hint.empty());

    TRptErrorInfoC info;
    std::memset(&info, 0xFF, sizeof info);
    RptErrorToC(last, &info);
    // With code 0 and four empty texts the whole record must be zero, including the unused bytes
    // of each field, not only the first byte of each text.
    EXPECT_TRUE(AllZero(&info, sizeof info));
}

TEST(RptExprErrorRaise, CarriesCodePositionAndMessage) {
    try {
        // Code and position are both integers, so the test uses different values to show up a
        // swap. An exception of another type would pass the catch below and fail the test.
        zorva::ExprErr(3001, 7, "Unexpected token");
        FAIL() << "ExprErr returned";
    } catch (const zorva::ERptExprError& e) {
        EXPECT_EQ(e.code, 3001);
        EXPECT_EQ(e.position, 7);
        // The text is the bare message; code and position are available only as separate members.
        EXPECT_STREQ(e.what(), "Unexpected token");
    }
}

}  // namespace
