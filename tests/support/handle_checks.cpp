/*
 * Holds a table of lifecycle exports, each wrapped in a call that reports whether it gave its
 * failure value, and runs one handle through all of them. A separate helper reads the newest entry
 * of a document's error log for tests that check what was logged.
 */
#include "support/handle_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "zorva.h"

namespace testsupport {

namespace {

struct ExportCase {
    const char* name;
    // Calls the export with the handle; true when it gave its failure value.
    std::function<bool(void*)> fails;
};

// Gives the pdfSetOnErrorProc case a real callback, so a null one cannot be the cause of its
// failure.
int32_t Ignore(void*, int32_t, const char*, int32_t) { return 0; }

// The first case deletes the handle's document, so the list must not be run on a live one that is
// still needed.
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
             // Returns nothing to compare; the case passes when the call comes back.
             pdfSetMaxErrLogMsgCount(h, 5);
             return true;
         }},
        {"pdfGetErrLogMessageCount", [](void* h) { return pdfGetErrLogMessageCount(h) == 0; }},
        {"pdfGetErrLogMessage",
         [](void* h) {
             // Zeroed first, so a message that is not null must have been written by the call.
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

}  // namespace

void ExpectLifecycleExportsFail(void* handle) {
    // EXPECT_TRUE lets the loop go on after a failure, and the name tells which export it was.
    for (const ExportCase& c : AllExports()) EXPECT_TRUE(c.fails(handle)) << c.name;
}

Logged LastLogged(void* pdf) {
    const int32_t count = pdfGetErrLogMessageCount(pdf);
    ZorvaErrLogRecord rec{};
    // The index starts at 0, so with three entries the newest is 2. Here -1 is the success value;
    // any other result gives an empty Logged.
    if (count < 1 || pdfGetErrLogMessage(pdf, count - 1, &rec) != -1) return {};
    return {rec.message ? rec.message : "", rec.errCode, rec.errFlags};
}

}  // namespace testsupport
