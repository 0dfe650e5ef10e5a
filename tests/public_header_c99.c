/* The public header must compile as C99 and link against the shared library. */
#include <zorva.h>

int main(void) {
    void* pdf = pdfNewPDF();
    int ok = pdf != 0 && pdfCreateNewPDFA(pdf, "") == -1 && pdfHaveOpenDoc(pdf) == -1;
    pdfDeletePDF(pdf);
    return ok ? 0 : 1;
}
