/* A host that fills in forms includes only the two headers it uses: the
   document's lifecycle and page list, and the form fields. It must build
   and link with nothing else, and the form it makes must hold its fields. */
#include <string.h>

#include <zorva/document.h>
#include <zorva/forms.h>

int main(void) {
    void* pdf = pdfNewPDF();
    uint32_t size = 0;
    const uint8_t* bytes;
    uint32_t name;
    int ok = pdf != 0 && pdfCreateNewPDFA(pdf, "") == -1 && pdfAppend(pdf) == -1;
    ok = ok && pdfCreateTextField(pdf, "name", 0, 0, 40, 72, 700, 200, 20) > 0;
    ok = ok && pdfCreateCheckBox(pdf, "agree", "Yes", 1, 0, 72, 660, 14, 14) > 0;
    name = ok ? pdfFindFieldA(pdf, "name") : 0;
    ok = ok && pdfSetTextFieldValueA(pdf, name, "Ada", "", 0) == -1;
    ok = ok && pdfGetFieldCount(pdf) == 2 && pdfEndPage(pdf) == -1 && pdfCloseFile(pdf) == -1;
    bytes = ok ? pdfGetBuffer(pdf, &size) : 0;
    ok = ok && bytes != 0 && size > 5 && memcmp(bytes, "%PDF-", 5) == 0;
    pdfDeletePDF(pdf);
    return ok ? 0 : 1;
}
