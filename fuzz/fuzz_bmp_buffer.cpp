// A BMP file held in memory inserted on a page, then the document saved to
// memory. The export takes no length: the file-size field at offset 2 gives
// it, so a field larger than the input is lowered to the input's length
// (a host passes a buffer that holds what it says). The bytes are copied to
// a buffer of their own length so that reading past them shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scratch_dir.h"
#include "zorva/pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Scratch();  // one thread for saving
    if (size < 6 || size > 0xFFFFFFFFu) return 0;
    std::vector<uint8_t> bmp(data, data + size);
    const uint32_t field =
        uint32_t{bmp[2]} | uint32_t{bmp[3]} << 8 | uint32_t{bmp[4]} << 16 | uint32_t{bmp[5]} << 24;
    if (field > size) {
        const uint32_t n = static_cast<uint32_t>(size);
        for (int i = 0; i < 4; ++i) bmp[2 + i] = static_cast<uint8_t>(n >> (8 * i));
    }
    void* pdf = pdfNewPDF();
    if (!pdf) return 0;
    if (pdfCreateNewPDFA(pdf, "") && pdfAppend(pdf)) {
        // Both the lossless and the default lossy storage of decoded samples.
        pdfSetCompressionFilter(pdf, (size & 1) ? ZORVA_FILTER_FLATE : ZORVA_FILTER_JPEG);
        pdfInsertBMPFromBuffer(pdf, bmp.data(), 50, 50, 200, 0);
        pdfEndPage(pdf);
        uint32_t outSize = 0;
        if (pdfCloseFile(pdf)) pdfGetBuffer(pdf, &outSize);
    }
    pdfDeletePDF(pdf);
    return 0;
}
