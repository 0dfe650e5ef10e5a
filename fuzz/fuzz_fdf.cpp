// FDF import over hostile bytes, as a host reaches it through the exports:
// a document holds created fields (text, nested text, check box, radio
// buttons, list box) and the fields of an imported form (text, a radio
// group of widget kids, a nested text field); the input is loaded as FDF
// into it, and the document is saved into memory, so that whatever values
// the input leaves behind are written too.
//
// Seeds are in fuzz/fdf/, for example:
//   mkdir -p /tmp/fdf-found && cp fuzz/fdf/* /tmp/fdf-found/
//   build-fuzz/fuzz/fuzz_fdf -max_total_time=300 /tmp/fdf-found
// Inputs that once crashed go into fuzz/fdf/, replayed by the test suite.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

const std::string& FormBytes() {
    static const std::string form = [] {
        testsupport::PdfObjects o({
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 9 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
            "/Annots [5 0 R 7 0 R 8 0 R 10 0 R] >>",
            testsupport::StreamObj("", ""),
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (itext) /Rect [10 250 110 270] /P 3 0 R >>",
            "<< /FT /Btn /Ff 49152 /T (iradio) /V /A /Kids [7 0 R 8 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [10 200 22 212] /P 3 0 R /AS /A "
            "/AP << /N << /A 11 0 R /Off 11 0 R >> >> >>",
            "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [40 200 52 212] /P 3 0 R /AS /Off "
            "/AP << /N << /B 11 0 R /Off 11 0 R >> >> >>",
            "<< /T (inest) /Kids [10 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /Parent 9 0 R /Rect [10 150 110 170] /P 3 0 R "
            ">>",
            testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 12 12]", "0 g 2 2 8 8 re f"),
        });
        return o.Bytes();
    }();
    return form;
}

void MakeFields(void* pdf) {
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
    const std::string& form = FormBytes();
    if (pdfOpenImportBuffer(pdf, form.data(), static_cast<uint32_t>(form.size())) == 0) {
        pdfImportPage(pdf, 1);
        pdfEndPage(pdf);
        pdfCloseImportFile(pdf);
    }
    pdfAppend(pdf);
    pdfCreateTextField(pdf, "name", 0, 0, 0, 20, 700, 150, 20);
    const int32_t a = pdfCreateGroupField(pdf, "a", 0);
    pdfCreateTextField(pdf, "b", a, 0, 0, 20, 660, 150, 20);
    pdfCreateCheckBox(pdf, "agree", "", 0, 0, 20, 630, 14, 14);
    pdfCreateRadioButton(pdf, "size", "S", 0, 0, 20, 600, 14, 14);
    pdfCreateRadioButton(pdf, "size", "L", 1, 0, 50, 600, 14, 14);
    pdfCreateListBox(pdf, "colors", 0, 20, 500, 100, 60);
    pdfEndPage(pdf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return 0;
    void* pdf = pdfNewPDF();
    if (!pdf) return 0;
    pdfCreateNewPDFA(pdf, "");
    MakeFields(pdf);
    pdfLoadFDFDataEx(pdf, data, static_cast<uint32_t>(size));
    pdfCloseFile(pdf);
    uint32_t saved = 0;
    pdfGetBuffer(pdf, &saved);
    pdfDeletePDF(pdf);
    return 0;
}
