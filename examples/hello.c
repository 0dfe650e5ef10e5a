/* The smallest Zorva host: create a document, see an error arrive through
   the error callback, and delete the document. */
#include <stdio.h>

#include <zorva.h>

static int32_t on_error(void* user, int32_t code, const char* message, int32_t flags) {
    int* count = (int*)user;
    ++*count;
    printf("error %d (flags 0x%08x): %s\n", (int)code, (unsigned)flags, message);
    return 0;
}

int main(void) {
    int errors = 0;
    void* pdf = pdfNewPDF();
    if (!pdf) {
        fprintf(stderr, "cannot create a document\n");
        return 1;
    }
    pdfSetOnErrorProc(pdf, &errors, on_error);
    if (!pdfCreateNewPDFA(pdf, "hello.pdf")) {
        fprintf(stderr, "cannot start a new document\n");
        return 1;
    }
    printf("document open: %s\n", pdfHaveOpenDoc(pdf) ? "yes" : "no");

    /* Unlocking a lock this thread does not hold is refused with an error,
       which reaches on_error. */
    pdfEnableMutex(pdf, 1);
    if (!pdfUnlockDocument(pdf)) printf("last error: %s\n", pdfGetErrorMessage(pdf));

    printf("log entries: %d, errors seen by the callback: %d\n", (int)pdfGetErrLogMessageCount(pdf), errors);
    pdfDeletePDF(pdf);
    return 0;
}
