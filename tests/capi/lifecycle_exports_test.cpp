#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "fail_alloc.h"
#include "support/error_seen.h"
#include "support/handle_checks.h"
#include "zorva.h"

namespace {

using testsupport::ExpectLifecycleExportsFail;

TEST(Exports, NullAndUnknownHandlesFail) {
    ExpectLifecycleExportsFail(nullptr);
    int not_a_handle = 0;
    ExpectLifecycleExportsFail(&not_a_handle);
}

TEST(Exports, DeletedHandleFailsEverywhere) {
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    pdfSetErrorMode(pdf, 3);
    ASSERT_EQ(pdfDeletePDF(pdf), -1);
    ExpectLifecycleExportsFail(pdf);
}

TEST(Exports, ErrorLogRecordLayout) {
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, message), 8u);
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, zero), 16u);
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, zero2), 32u);
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, errCode), 36u);
    EXPECT_EQ(offsetof(ZorvaErrLogRecord, errFlags), 40u);
}

TEST(Exports, LockingIsANoOpUntilEnabled) {
    void* pdf = pdfNewPDF();
    testsupport::ErrorSeen seen;
    ASSERT_EQ(pdfSetOnErrorProc(pdf, &seen, testsupport::ErrorSeen::Remember), -1);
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

// The lock cannot be switched off while a thread holds it: the holder's
// unlock would then release nothing and a waiting thread would wait forever.
TEST(Exports, LockIsNotSwitchedOffWhileHeld) {
    void* pdf = pdfNewPDF();
    testsupport::ErrorSeen seen;
    ASSERT_EQ(pdfSetOnErrorProc(pdf, &seen, testsupport::ErrorSeen::Remember), -1);
    pdfEnableMutex(pdf, 1);
    ASSERT_EQ(pdfLockDocument(pdf), -1);
    pdfEnableMutex(pdf, 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.flags, 0x04000000);
    EXPECT_EQ(seen.message, "EnableMutex: The document is locked!");

    // Released and switched on again (as it still is), the lock is free
    // for a second thread, which takes it and gives it back.
    EXPECT_EQ(pdfUnlockDocument(pdf), -1);
    pdfEnableMutex(pdf, 1);
    auto done = std::make_shared<std::promise<int32_t>>();
    std::future<int32_t> finished = done->get_future();
    std::thread([pdf, done] {
        const int32_t locked = pdfLockDocument(pdf);
        done->set_value(locked == -1 ? pdfUnlockDocument(pdf) : 0);
    }).detach();
    // Bounded so that a lock never released fails the test instead of hanging it.
    if (finished.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the waiting thread never got the lock";
        return;  // the document stays: the blocked thread still uses it
    }
    EXPECT_EQ(finished.get(), -1);

    // Free again, the lock switches off without a message.
    pdfEnableMutex(pdf, 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(pdfUnlockDocument(pdf), -1);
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
