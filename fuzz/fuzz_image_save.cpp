// An image of any format the loader takes, inserted from memory, placed
// small twice, and the document saved to memory with downsampling on: the
// save decodes what it shrinks, so hostile images reach the decoders a
// second time, at save.
#include <cstddef>
#include <cstdint>

#include "scratch_dir.h"
#include "zorva/pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Scratch();  // one thread for saving
    if (size == 0 || size > 0xFFFFFFFFu) return 0;
    void* pdf = pdfNewPDF();
    if (!pdf) return 0;
    if (pdfCreateNewPDFA(pdf, "") && pdfAppend(pdf)) {
        pdfSetResolution(pdf, 72);
        pdfSetCompressionFilter(pdf, (size & 1) ? ZORVA_FILTER_FLATE : ZORVA_FILTER_JPEG);
        const uint32_t n = static_cast<uint32_t>(size);
        if (const int32_t image = pdfInsertImageFromBuffer(pdf, data, n, 10, 10, 8, 0))
            pdfPlaceImage(pdf, image, 100, 100, 4, 4);
        pdfEndPage(pdf);
        uint32_t outSize = 0;
        if (pdfCloseFile(pdf)) pdfGetBuffer(pdf, &outSize);
    }
    pdfDeletePDF(pdf);
    return 0;
}
