// The frame every export runs in: a body that throws gives the export's
// failure value whatever its result type, a bad handle gives the export's
// bad-handle answer, and a host size or count that does not fit where it
// goes fails the export instead of wrapping round.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fail_alloc.h"
#include "zorva.h"

namespace {

struct Doc {
    Doc() : h(pdfNewPDF()) {
        pdfCreateNewPDFA(h, "");
        pdfAppend(h);
        pdfSetFontA(h, "Helvetica", 0, 0, 12);
    }
    ~Doc() { pdfDeletePDF(h); }
    void* h;
};

// Long enough that converting it needs the heap.
const std::string kLong(300, 'x');
const std::u16string kLongW(300, u'x');
const uint16_t* Wide(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

struct FailureCase {
    const char* name;
    // Prepares the document, with every allocation allowed.
    std::function<void(void*)> setup;
    // Calls the export on the handle; true when it gave its failure value.
    std::function<bool(void*)> failed;
    // Calls it on a bad handle; true when it gave its bad-handle answer.
    std::function<bool()> refused;
};

std::vector<FailureCase> FailureCases() {
    return {
        {"int32_t", nullptr, [](void* h) { return pdfAddFontSearchPathW(h, Wide(kLongW)) == 0; },
         [] { return pdfAddFontSearchPathW(nullptr, Wide(kLongW)) == 0; }},
        {"int32_t, -1 for a bad handle", nullptr, [](void* h) { return pdfLoadCMap(h, "Identity-H") == 0; },
         [] { return pdfLoadCMap(nullptr, "Identity-H") == -1; }},
        {"int32_t, -1 for a failure", [](void* h) { pdfAttachFileExW(h, "abc", 3, Wide(kLongW), Wide(u"")); },
         [](void* h) { return pdfFindEmbeddedFileW(h, Wide(kLongW)) == -1; },
         [] { return pdfFindEmbeddedFileW(nullptr, Wide(kLongW)) == -1; }},
        {"double", nullptr, [](void* h) { return pdfGetTextWidthW(h, Wide(kLongW)) == 0.0; },
         [] { return pdfGetTextWidthW(nullptr, Wide(kLongW)) == 0.0; }},
        {"const char*", nullptr,
         [](void* h) { return pdfGetWrappedTextA(h, "\n", kLong.c_str(), 100) == nullptr; },
         [] { return pdfGetWrappedTextA(nullptr, "\n", kLong.c_str(), 100) == nullptr; }},
        {"const char* without a handle", nullptr, [](void*) { return pdfGetTempPathA() == nullptr; },
         nullptr},
        {"const uint16_t* without a handle", nullptr, [](void*) { return pdfGetTempPathW() == nullptr; },
         nullptr},
    };
}

// A temporary folder whose name needs the heap, for the exports that
// report it; the previous setting comes back at the end.
class LongTempDir {
public:
    LongTempDir() {
        if (const char* old = std::getenv(kName)) saved_ = old, had_ = true;
        ::setenv(kName, ("/" + kLong).c_str(), 1);
    }
    ~LongTempDir() {
        if (had_)
            ::setenv(kName, saved_.c_str(), 1);
        else
            ::unsetenv(kName);
    }

private:
    static constexpr const char* kName = "RUZUVADU_TEMP_DIR";
    std::string saved_;
    bool had_ = false;
};

// Each allocation the export makes is made to fail in turn, until a run
// completes without needing the failing one.
TEST(ExportFrame, AThrowingBodyGivesTheFailureValueOfEveryResultType) {
    const LongTempDir tempDir;
    for (const FailureCase& c : FailureCases()) {
        int failures = 0;
        for (long n = 0;; ++n) {
            Doc doc;
            if (c.setup) c.setup(doc.h);
            testalloc::FailAfter(n);
            const bool failed = c.failed(doc.h);
            const bool fired = testalloc::Fired();
            testalloc::Disarm();
            if (!fired) {
                EXPECT_FALSE(failed) << c.name << ": a run without a failure succeeds";
                break;
            }
            EXPECT_TRUE(failed) << c.name << ", allocation " << n;
            // A document export tells why it failed.
            const char* message = pdfGetErrorMessage(doc.h);
            if (failed && !std::strstr(c.name, "without a handle")) {
                EXPECT_TRUE(message && std::strstr(message, ": Out of memory!"))
                    << c.name << ", allocation " << n << ": " << (message ? message : "(null)");
            }
            ++failures;
        }
        EXPECT_GT(failures, 0) << c.name;
        if (c.refused) {
            EXPECT_TRUE(c.refused()) << c.name;
        }
    }
}

TEST(ExportFrame, BadHandleAnswersThatDifferFromTheFailureValue) {
    EXPECT_EQ(pdfGetOpacity(nullptr), 1.0);
    ZorvaExtGState gs;
    std::memset(&gs, 0, sizeof gs);
    EXPECT_EQ(pdfCreateExtGState(nullptr, &gs), -1);
    const uint8_t profile[4] = {1, 2, 3, 4};
    EXPECT_EQ(pdfAddRenderingIntentEx(nullptr, profile, 4), -1);
    EXPECT_EQ(pdfAddRenderingIntentA(nullptr, "profile.icc"), -1);
}

struct NarrowingCase {
    const char* name;
    // Calls the export with a host value that does not fit; true when it
    // gave its failure value.
    std::function<bool(void*)> failed;
    // True when the document still holds what it held before.
    std::function<bool(void*)> unchanged;
};

TEST(ExportFrame, HostValuesThatDoNotFitFailTheExport) {
    const uint32_t tooLarge[2] = {1, 0x80000000u};
    const std::vector<NarrowingCase> cases = {
        {"negative resolution", [](void* h) { return pdfSetResolution(h, -1) == 0; },
         [](void* h) { return pdfGetResolution(h) == 150; }},
        {"allocation step beyond 32 bits", [](void* h) { return pdfSetAllocBy(h, 1 << 21) == 0; },
         [](void* h) { return pdfGetAllocBy(h) == 16384; }},
        {"print range beyond 32 bits",
         [&](void* h) { return pdfSetPrintSettings(h, 1, 0, 1, 0, tooLarge, 2) == 0; },
         [](void* h) {
             ZorvaPrintSettings s;
             return pdfGetPrintSettings(h, &s) == -1 && s.duplexMode == 0 && s.pageRangeCount == 0;
         }},
    };
    for (const NarrowingCase& c : cases) {
        Doc doc;
        EXPECT_TRUE(c.failed(doc.h)) << c.name;
        EXPECT_TRUE(c.unchanged(doc.h)) << c.name;
        const std::string message = pdfGetErrorMessage(doc.h);
        EXPECT_TRUE(message.find(": ") != std::string::npos && message.find(" out of range") != std::string::npos)
            << c.name << ": " << message;
    }
    {
        Doc doc;
        pdfSetAllocBy(doc.h, 1 << 21);
        EXPECT_STREQ(pdfGetErrorMessage(doc.h), "SetAllocBy: integer product out of range");
    }
    // The largest values that fit pass as before.
    Doc doc;
    EXPECT_EQ(pdfSetAllocBy(doc.h, (1 << 21) - 1), -1);
    EXPECT_EQ(pdfGetAllocBy(doc.h), ((1 << 21) - 1) * 1024);
    EXPECT_EQ(pdfSetAllocBy(doc.h, -(1 << 21)), -1);
    EXPECT_EQ(pdfGetAllocBy(doc.h), INT32_MIN);
}

}  // namespace
