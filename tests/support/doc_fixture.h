#pragma once

// A document handle of its own for one test, made and deleted through the
// exports only, so that the tests of the exports can use it too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zorva.h"

namespace testsupport {

// One report of the error callback, as CollectReport gathers them.
struct Reported {
    int32_t code;
    int32_t flags;
    std::string message;
};

// The log holds exactly one report, the last message, with its code and flags.
inline void ExpectOnlyReport(void* pdf, const std::string& message, int32_t code, int32_t flags) {
    const char* last = pdfGetErrorMessage(pdf);
    EXPECT_EQ(std::string(last ? last : ""), message);
    ASSERT_EQ(pdfGetErrLogMessageCount(pdf), 1);
    ZorvaErrLogRecord record{};
    ASSERT_EQ(pdfGetErrLogMessage(pdf, 0, &record), -1);
    EXPECT_EQ(record.errCode, code);
    EXPECT_EQ(record.errFlags, flags);
}

// An error callback for pdfSetOnErrorProc whose data is a std::vector<Reported>.
inline int32_t CollectReport(void* data, int32_t code, const char* message, int32_t flags) {
    static_cast<std::vector<Reported>*>(data)->push_back({code, flags, message ? message : ""});
    return 0;
}

// How far a new handle is set up.
enum class Start {
    kHandle,    // pdfNewPDF only: no open document
    kDocument,  // a new document (in memory, or writing to the path given)
    kPage,      // that document with its first page open
};

// Owns the handle h; deleted with the object unless h was set to null.
class PdfHandle {
public:
    explicit PdfHandle(Start start = Start::kDocument, const std::string& path = "");
    ~PdfHandle();
    PdfHandle(const PdfHandle&) = delete;
    PdfHandle& operator=(const PdfHandle&) = delete;
    // The content written to the open page so far.
    std::string Content() const;

    void* h = nullptr;
};

// A handle with no open document: the test opens one where it needs it.
struct BareHandle : PdfHandle {
    BareHandle() : PdfHandle(Start::kHandle) {}
};

// A new document in memory with its first page open.
struct DocWithPage : PdfHandle {
    DocWithPage() : PdfHandle(Start::kPage) {}
};

// The content written to the open page so far, "" when there is none.
std::string ContentOf(void* pdf);

// The elements of an array an export returned, up to its terminating zero.
template <class T>
std::vector<T> ZeroTerminated(const T* p) {
    std::vector<T> out;
    for (; p && *p; ++p) out.push_back(*p);
    return out;
}

// A new document in memory as pdf, for each test of the fixture.
class DocTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void* pdf = nullptr;
};

// The same with its first page open.
class PageTest : public DocTest {
protected:
    void SetUp() override;
};

}  // namespace testsupport
