// What the environment exports keep on the document: the conversion
// buffer of pdfConvToUnicode and the swap-file choice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::DocOf;
using testsupport::ZeroTerminated;
using Pdf = testsupport::BareHandle;

// Code pages 0 and -5 behave like 1252, where byte 0x80 is U+20AC. Under 1251 the byte 0xC0 is
// U+0410. 65001 is UTF-8: C3 A9 joins into U+00E9, and a lone FF is invalid, giving null.
TEST(Environment, CodePageConversion) {
    struct Case {
        const char* text;
        int32_t codePage;
        std::vector<uint16_t> out;  // empty: null result
    };
    const Case cases[] = {
        {"\x80 \xE9", 0, {0x20AC, ' ', 0xE9}},
        {"\x80", -5, {0x20AC}},
        {"\x80", 1252, {0x20AC}},
        {"\xC0\xFF", 1251, {0x0410, 0x044F}},
        {"\xC3\xA9", 65001, {0xE9}},
        {"\xFF", 65001, {}},
        {"", 1252, {}},
    };
    // One document serves the whole table, so the invalid UTF-8 case follows a successful
    // conversion and there is a buffer to empty.
    Pdf pdf;
    for (const Case& c : cases) {
        const uint16_t* result = pdfConvToUnicode(pdf.h, c.text, c.codePage);
        if (c.out.empty()) {
            EXPECT_EQ(result, nullptr) << c.codePage;
            EXPECT_TRUE(DocOf(pdf.h).results.conversion.empty()) << "a failure empties the buffer";
            continue;
        }
        ASSERT_NE(result, nullptr) << c.codePage;
        EXPECT_EQ(ZeroTerminated(result), c.out) << c.codePage;
    }
    EXPECT_EQ(pdfConvToUnicode(pdf.h, nullptr, 0), nullptr);
    ASSERT_NE(pdfConvToUnicode(pdf.h, "abc", 0), nullptr);
    EXPECT_EQ(pdfFreeUniBuf(pdf.h), -1);
    EXPECT_TRUE(DocOf(pdf.h).results.conversion.empty());
    EXPECT_EQ(pdfFreeUniBuf(nullptr), 0);
}

// A path to a plain file is refused just like a missing directory, an empty path or null, and the
// swap choice then stays off.
TEST(Environment, SwapFileNeedsAnExistingDirectory) {
    testsupport::TempDir dir;
    const std::string file = dir.Path("plain.txt");
    testsupport::WriteFile(file, "x");
    struct Case {
        const char* dir;
        int32_t result;
    };
    // Kept in a variable because the table stores its c_str(), which must outlive the loop.
    const std::string existing = dir.Path("");
    const Case cases[] = {
        {existing.c_str(), -1}, {"", 0}, {nullptr, 0}, {file.c_str(), 0}, {"/no/such/dir", 0}};
    for (const Case& c : cases) {
        // A new document per case, so a refusal must leave exactly one log entry, at index 0.
        Pdf pdf;
        EXPECT_EQ(pdfSetUseSwapFileEx(pdf.h, 1, 0, c.dir), c.result) << (c.dir ? c.dir : "(null)");
        EXPECT_EQ(DocOf(pdf.h).misc.useSwapFile, c.result == -1);
        if (c.result == -1) {
            EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);
            continue;
        }
        ASSERT_EQ(pdfGetErrLogMessageCount(pdf.h), 1);
        ZorvaErrLogRecord record{};
        ASSERT_EQ(pdfGetErrLogMessage(pdf.h, 0, &record), -1);
        EXPECT_EQ(record.errCode, 6);
        EXPECT_STREQ(record.message, "SetUseSwapFile: Cannot open file!");
    }
    Pdf pdf;
    // The short form takes no directory and succeeds, although the longer form refuses a null one.
    EXPECT_EQ(pdfSetUseSwapFile(pdf.h, 1), -1);
    EXPECT_TRUE(DocOf(pdf.h).misc.useSwapFile);
}

}  // namespace
