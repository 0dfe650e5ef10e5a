// Host-level serialisation of a document, active only once enabled.

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "zorva/pdf.h"

using namespace zorva;

ZORVA_API void pdfEnableMutex(void* pdf, int32_t enable) {
    WithDocVoid(pdf, [enable](TRuzuvAduDoc& doc) {
        if (enable != 0 || !doc.documentMutexEnabled) {
            doc.documentMutexEnabled = enable != 0;
            return;
        }
        // Switched off while held, the lock could never be released: the
        // unlock would do nothing and the threads waiting would wait forever.
        if (!doc.documentMutex.IfFree([&doc] { doc.documentMutexEnabled = false; }))
            Refuse(doc, kErrGeneral, kErrClassState, "EnableMutex", "The document is locked!");
    });
}

ZORVA_API int32_t pdfLockDocument(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        if (!doc.documentMutexEnabled) return -1;
        doc.documentMutex.Lock();
        // Switched off while this thread waited: it holds nothing then.
        if (!doc.documentMutexEnabled) doc.documentMutex.Unlock();
        return -1;
    });
}

ZORVA_API int32_t pdfUnlockDocument(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        if (!doc.documentMutexEnabled) return -1;
        // Unlocking a lock this thread does not hold is refused, not undefined.
        if (doc.documentMutex.Unlock()) return -1;
        doc.RaiseErrorSimple(3, 0x04000000, "UnlockDocument: Document is not locked by this thread!");
        return 0;
    });
}
