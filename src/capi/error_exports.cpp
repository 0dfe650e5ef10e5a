// The host's view of a document's error channel.

#include <type_traits>

#include "capi/export_frame.h"
#include "capi/handleless_errors.h"
#include "document/error_codes.h"
#include "zorva/pdf.h"

using namespace zorva;

// The document keeps host callbacks in its own types, which must be the public ones.
static_assert(std::is_same_v<ErrorCallback, ZorvaErrorCallback>);
static_assert(std::is_same_v<PageBreakCallback, ZorvaPageBreakCallback>);
static_assert(std::is_same_v<ProgressInitCallback, ZorvaProgressInitCallback>);
static_assert(std::is_same_v<ProgressCallback, ZorvaProgressCallback>);

namespace zorva {

// Runs while another exception is being handled and is noexcept, so anything escaping from Refuse
// would end the process; hence the catch-all. A null reason gets a general text.
void ReportThrown(TRuzuvAduDoc& doc, const char* exportName, const char* reason) noexcept {
    try {
        Refuse(doc, kErrGeneral, 0, OperationName(exportName), reason ? reason : "Unknown error!");
    } catch (...) {
        // Out of memory while reporting: the failure value still tells the host.
    }
}

}  // namespace zorva

ZORVA_API int32_t pdfSetErrorMode(void* pdf, int32_t errMode) {
    return WithDoc(pdf, 0, [errMode](TRuzuvAduDoc& doc) {
        doc.errors.mode = errMode;
        return -1;
    });
}

ZORVA_API int32_t pdfGetErrorMode(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return doc.errors.mode; });
}

ZORVA_API void pdfSetMaxErrLogMsgCount(void* pdf, int32_t count) {
    // Only stores the limit; entries already in the log are not trimmed here.
    WithDocVoid(pdf, [count](TRuzuvAduDoc& doc) { doc.errors.logCapacity = count; });
}

ZORVA_API int32_t pdfGetErrLogMessageCount(void* pdf) {
    return WithDoc(pdf, 0,
                   [](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.errors.logCodes.size()); });
}

ZORVA_API int32_t pdfGetErrLogMessage(void* pdf, int32_t index, ZorvaErrLogRecord* errMsg) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        ErrorChannel& ch = doc.errors;
        // The three log vectors run in parallel, so one index check against logCodes covers them
        // all. A refusal leaves the host's record untouched and adds no error of its own.
        if (!errMsg || index < 0 || static_cast<size_t>(index) >= ch.logCodes.size()) return 0;
        // The host gets a pointer into this copy, not into the log, so the text survives
        // pdfClearErrorLog. The next successful call on the same document replaces it.
        ch.logMessageCopy = ch.logMessages[index];
        errMsg->message = ch.logMessageCopy.c_str();
        errMsg->zero[0] = 0;
        errMsg->zero[1] = 0;
        errMsg->zero2 = 0;
        errMsg->errCode = ch.logCodes[index];
        errMsg->errFlags = ch.logFlags[index];
        return -1;
    });
}

ZORVA_API const char* pdfGetErrorMessage(void* pdf) {
    // Exports that take no document keep their reason for the calling thread.
    if (!pdf) return LastMessageWithoutDocument();
    // The pointer refers to the document's own string, so it holds only until the last message
    // changes or is cleared. Null means no message, or a handle that does not resolve.
    return WithDoc(pdf, static_cast<const char*>(nullptr), [](TRuzuvAduDoc& doc) -> const char* {
        return doc.errors.lastMessage.empty() ? nullptr : doc.errors.lastMessage.c_str();
    });
}

ZORVA_API void pdfClearErrorLog(void* pdf) {
    WithDocVoid(pdf, [](TRuzuvAduDoc& doc) {
        // The log vectors must be emptied together, since one index reads all three. Mode,
        // capacity and callbacks stay as set.
        ErrorChannel& ch = doc.errors;
        ch.lastMessage.clear();
        ch.logCodes.clear();
        ch.logFlags.clear();
        ch.logMessages.clear();
    });
}

ZORVA_API int32_t pdfSetOnErrorProc(void* pdf, void* data, ZorvaErrorCallback errProc) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Callback and data are replaced as a pair, so a new callback is not left with its
        // predecessor's data.
        doc.callbacks.errorProc = errProc;
        doc.callbacks.errorData = data;
        return -1;
    });
}
