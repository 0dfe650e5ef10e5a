#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "fail_alloc.h"
#include "zorva.h"

namespace {

using zorva::TRuzuvAduDoc;

struct ExportCase {
    const char* name;
    // Calls the export with the handle; true when it gave its failure value.
    std::function<bool(void*)> fails;
};

int32_t Ignore(void*, int32_t, const char*, int32_t) { return 0; }

std::vector<ExportCase> AllExports() {
    return {
        {"pdfDeletePDF", [](void* h) { return pdfDeletePDF(h) == 0; }},
        {"pdfCreateNewPDFA", [](void* h) { return pdfCreateNewPDFA(h, "") == 0; }},
        {"pdfCreateNewPDFW", [](void* h) { return pdfCreateNewPDFW(h, nullptr) == 0; }},
        {"pdfFreePDF", [](void* h) { return pdfFreePDF(h) == 0; }},
        {"pdfHaveOpenDoc", [](void* h) { return pdfHaveOpenDoc(h) == 0; }},
        {"pdfSelectDocument", [](void* h) { return pdfSelectDocument(h, 1) == 0; }},
        {"pdfSelectedDocument", [](void* h) { return pdfSelectedDocument(h) == 0; }},
        {"pdfDocumentCount", [](void* h) { return pdfDocumentCount(h) == 0; }},
        {"pdfSetErrorMode", [](void* h) { return pdfSetErrorMode(h, 1) == 0; }},
        {"pdfGetErrorMode", [](void* h) { return pdfGetErrorMode(h) == 0; }},
        {"pdfSetMaxErrLogMsgCount",
         [](void* h) {
             pdfSetMaxErrLogMsgCount(h, 5);
             return true;
         }},
        {"pdfGetErrLogMessageCount", [](void* h) { return pdfGetErrLogMessageCount(h) == 0; }},
        {"pdfGetErrLogMessage",
         [](void* h) {
             ZorvaErrLogRecord r{};
             return pdfGetErrLogMessage(h, 0, &r) == 0 && r.message == nullptr;
         }},
        {"pdfGetErrorMessage", [](void* h) { return pdfGetErrorMessage(h) == nullptr; }},
        {"pdfClearErrorLog",
         [](void* h) {
             pdfClearErrorLog(h);
             return true;
         }},
        {"pdfSetOnErrorProc", [](void* h) { return pdfSetOnErrorProc(h, nullptr, Ignore) == 0; }},
        {"pdfEnableMutex",
         [](void* h) {
             pdfEnableMutex(h, 1);
             return true;
         }},
        {"pdfLockDocument", [](void* h) { return pdfLockDocument(h) == 0; }},
        {"pdfUnlockDocument", [](void* h) { return pdfUnlockDocument(h) == 0; }},
    };
}

void ExpectAllFail(void* handle) {
    for (const ExportCase& c : AllExports()) EXPECT_TRUE(c.fails(handle)) << c.name;
}

TEST(Exports, NullAndUnknownHandlesFail) {
    ExpectAllFail(nullptr);
    int not_a_handle = 0;
    ExpectAllFail(&not_a_handle);
}

TEST(Exports, PageHandleIsTheWrongClass) {
    zorva::TRuzuvAduPage page(100, 100);  // registers itself
    ASSERT_NE(zorva::GHandleTable()->Resolve(&page), nullptr);
    ExpectAllFail(&page);
    EXPECT_NE(zorva::GHandleTable()->Resolve(&page), nullptr) << "pdfDeletePDF must not delete a page";
}

TEST(Exports, DeletedHandleFailsEverywhere) {
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    pdfSetErrorMode(pdf, 3);
    ASSERT_EQ(pdfDeletePDF(pdf), -1);
    ExpectAllFail(pdf);
}

TEST(Exports, LifecycleEdgeCases) {
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdfHaveOpenDoc(pdf), 0);
    EXPECT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);
    EXPECT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);  // null counts as empty
    EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);
    const uint16_t wide[] = {'o', 0x0141, '.', 'p', 'd', 'f', 0};
    EXPECT_EQ(pdfCreateNewPDFW(pdf, wide), -1);
    EXPECT_EQ(static_cast<TRuzuvAduDoc*>(static_cast<zorva::ZObject*>(pdf))->content.outputPath, "oA.pdf");

    EXPECT_EQ(pdfSelectDocument(pdf, 1), 1);
    EXPECT_EQ(pdfSelectDocument(pdf, 2), 0);
    EXPECT_EQ(pdfSelectDocument(pdf, 0), 0);
    EXPECT_EQ(pdfSelectedDocument(pdf), 1);
    EXPECT_EQ(pdfDocumentCount(pdf), 1);

    EXPECT_EQ(pdfFreePDF(pdf), -1);
    EXPECT_EQ(pdfHaveOpenDoc(pdf), 0);
    EXPECT_EQ(pdfSelectedDocument(pdf), 1) << "the handle stays valid after pdfFreePDF";
    EXPECT_EQ(pdfDeletePDF(pdf), -1);
}

TEST(Exports, ErrorLogThroughTheInterface) {
    void* pdf = pdfNewPDF();
    auto* doc = static_cast<TRuzuvAduDoc*>(static_cast<zorva::ZObject*>(pdf));
    ZorvaErrLogRecord record{};
    EXPECT_EQ(pdfGetErrLogMessage(pdf, 0, &record), 0);
    EXPECT_EQ(pdfGetErrorMode(pdf), 0xFFFF);

    doc->RaiseErrorSimple(3, 0x04000000, "EditPage: Open page detected!");
    doc->RaiseErrorSimple(40, 0x08000000, "AddBookmarkEx: Invalid handle!");
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 2);
    EXPECT_STREQ(pdfGetErrorMessage(pdf), "AddBookmarkEx: Invalid handle!");

    record.reserved = 0x1122334455667788ull;
    record.zero[0] = record.zero[1] = ~0ull;
    record.zero2 = -1;
    ASSERT_EQ(pdfGetErrLogMessage(pdf, 0, &record), -1);
    EXPECT_STREQ(record.message, "EditPage: Open page detected!");
    EXPECT_EQ(record.errCode, 3);
    EXPECT_EQ(record.errFlags, 0x04000000);
    EXPECT_EQ(record.reserved, 0x1122334455667788ull) << "the first 8 bytes are neither read nor written";
    EXPECT_EQ(record.zero[0] | record.zero[1], 0u);
    EXPECT_EQ(record.zero2, 0);
    EXPECT_EQ(pdfGetErrLogMessage(pdf, 2, &record), 0);
    EXPECT_EQ(pdfGetErrLogMessage(pdf, -1, &record), 0);
    EXPECT_EQ(pdfGetErrLogMessage(pdf, 1, nullptr), 0);

    // Mode 1 keeps state errors only.
    EXPECT_EQ(pdfSetErrorMode(pdf, 1), -1);
    doc->RaiseErrorSimple(40, 0x08000000, "AddBookmarkEx: Invalid handle!");
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 2);

    pdfSetMaxErrLogMsgCount(pdf, 2);
    doc->RaiseErrorSimple(3, 0x04000000, "ExchangePages: Open page detected!");
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 2);
    EXPECT_STREQ(pdfGetErrorMessage(pdf), "ExchangePages: Open page detected!");

    // The log survives a new document on the same handle; only clearing empties it.
    pdfCreateNewPDFA(pdf, "");
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 2);
    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0);
    EXPECT_EQ(pdfGetErrorMessage(pdf), nullptr);
    pdfDeletePDF(pdf);
}

TEST(Exports, ErrorLogRecordLayout) {
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, message), 8u);
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, zero), 16u);
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, zero2), 32u);
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, errCode), 36u);
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, errFlags), 40u);
}

struct Seen {
    int calls = 0;
    int32_t code = 0;
    int32_t flags = 0;
    std::string message;
};

int32_t Remember(void* user, int32_t code, const char* message, int32_t flags) {
    auto* seen = static_cast<Seen*>(user);
    ++seen->calls;
    seen->code = code;
    seen->flags = flags;
    seen->message = message;
    return 0;
}

TEST(Exports, LockingIsANoOpUntilEnabled) {
    void* pdf = pdfNewPDF();
    Seen seen;
    ASSERT_EQ(pdfSetOnErrorProc(pdf, &seen, Remember), -1);
    EXPECT_EQ(pdfLockDocument(pdf), -1);
    EXPECT_EQ(pdfUnlockDocument(pdf), -1);
    EXPECT_EQ(pdfUnlockDocument(pdf), -1);  // nothing was locked, nothing is unlocked
    EXPECT_EQ(seen.calls, 0);

    pdfEnableMutex(pdf, 1);
    EXPECT_EQ(pdfLockDocument(pdf), -1);
    EXPECT_EQ(pdfLockDocument(pdf), -1);  // recursive
    EXPECT_EQ(pdfUnlockDocument(pdf), -1);
    EXPECT_EQ(pdfUnlockDocument(pdf), -1);
    // A third unlock has no lock to release: refused with a state error.
    EXPECT_EQ(pdfUnlockDocument(pdf), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, 3);
    EXPECT_EQ(seen.flags, 0x04000000);
    EXPECT_EQ(seen.message, "UnlockDocument: Document is not locked by this thread!");

    // A null procedure switches the callback off.
    pdfSetOnErrorProc(pdf, nullptr, nullptr);
    EXPECT_EQ(pdfUnlockDocument(pdf), 0);
    EXPECT_EQ(seen.calls, 1);
    pdfDeletePDF(pdf);
}

// Every allocation inside these exports is made to fail in turn: each run
// must give the failure value, never let the exception out, and leak nothing.
TEST(Exports, AllocationFailuresNeverEscape) {
    for (long n = 0;; ++n) {
        testalloc::FailAfter(n);
        void* pdf = pdfNewPDF();
        const bool fired = testalloc::Fired();
        testalloc::Disarm();
        if (!fired) {
            ASSERT_NE(pdf, nullptr);
            pdfDeletePDF(pdf);
            break;
        }
        EXPECT_EQ(pdf, nullptr) << "allocation " << n;
    }

    void* pdf = pdfNewPDF();
    const std::string path(300, 'p');  // long enough to need the heap
    int failures = 0;
    for (long n = 0;; ++n) {
        testalloc::FailAfter(n);
        const int32_t rc = pdfCreateNewPDFA(pdf, path.c_str());
        const bool fired = testalloc::Fired();
        testalloc::Disarm();
        if (!fired) {
            EXPECT_EQ(rc, -1);
            break;
        }
        EXPECT_EQ(rc, 0) << "allocation " << n;
        ++failures;
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);

    // Text arguments are converted inside the guard too: a W export whose
    // conversion fails returns a failure value instead of throwing.
    const uint16_t title[] = {'T', 0x0418, 't', 'l', 'e', 0};
    for (long n = 0;; ++n) {
        testalloc::FailAfter(n);
        const int32_t handle = pdfAddBookmarkW(pdf, title, 0, 1, 1);
        const bool fired = testalloc::Fired();
        testalloc::Disarm();
        if (!fired) {
            EXPECT_GE(handle, 1);
            break;
        }
    }
    pdfDeletePDF(pdf);
}

}  // namespace
