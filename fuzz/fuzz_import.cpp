// The import path over hostile bytes, as a host reaches it through the
// exports: the input is opened as the import buffer, every page is imported
// as a page (with the outline, annotations and fields), the first pages once
// more with their annotations queued and then drained, its catalog objects,
// layers and links are
// taken over and asked for, the open file is checked against a PDF/A target,
// the imported pages' fonts and LZW data are repaired and the merged content
// revalidated, every page is imported again as a template, and the document
// is saved into memory.
//
// Seeds are small real files, given by path when the fuzzer is started, for
// example:
//   mkdir -p /tmp/import-found /tmp/import-seeds
//   ln -sf $ZORVA_CORPUS/qpdf/11-pages.pdf $ZORVA_CORPUS/qpdf/minimal-rotated.pdf /tmp/import-seeds/
//   build-fuzz/fuzz/fuzz_import -max_total_time=300 /tmp/import-found /tmp/import-seeds
// Inputs that once crashed go into fuzz/import/, replayed by the test suite.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "document/doc.h"
#include "foundation/zorva_memory.h"
#include "save/conformance.h"
#include "zorva.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return 0;
    void* pdf = pdfNewPDF();
    if (!pdf) return 0;
    pdfCreateNewPDFA(pdf, "");
    const int32_t flags = pdfGetImportFlags(pdf);
    if (pdfOpenImportBuffer(pdf, data, static_cast<uint32_t>(size)) == 0) {
        pdfSetImportFlags(pdf, flags | ZORVA_IMPORT_AS_PAGE);
        const int32_t pages = pdfImportPDFFile(pdf);
        pdfSetImportFlags2(pdf, ZORVA_IMPORT2_QUEUE_ANNOTS);
        for (int32_t page = 1; page <= pages && page <= 4; ++page) pdfImportPage(pdf, page);
        pdfImportPendingAnnots(pdf, 1);
        pdfImportPendingAnnots(pdf, 0);
        pdfSetImportFlags2(pdf, 0);
        pdfImportCatalogObjects(pdf);
        pdfImportOCProperties(pdf);
        for (int32_t page = 1; page <= pages && page <= 8; ++page) {
            const int32_t links = pdfGetImportPageLinkCount(pdf, page);
            for (int32_t i = 0; i < links && i < 8; ++i) {
                double x1, y1, x2, y2;
                int32_t dest;
                pdfGetImportPageLink(pdf, page, i, &x1, &y1, &x2, &y2, &dest);
            }
        }
        pdfCheckConformance(pdf, ZORVA_CT_PDFA_2B, 0, nullptr, nullptr, nullptr);
        // The repairs have no export of their own; an exception is their
        // failure path, as the conversion's frame would catch it.
        if (zorva::TRuzuvAduDoc* doc = zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf)) {
            try {
                zorva::Conformance& conformance = doc->Part<zorva::Conformance>();
                conformance.EmbedImportedFontsH();
                conformance.ReencodeImportedLZWH();
                conformance.RevalidateMergedH(ZORVA_CT_PDFX_4);
            } catch (...) {
            }
        }
        pdfSetImportFlags(pdf, flags & ~ZORVA_IMPORT_AS_PAGE);
        pdfImportPDFFile(pdf);
        pdfCloseImportFile(pdf);
        uint32_t saved = 0;
        pdfGetBuffer(pdf, &saved);
    }
    pdfDeletePDF(pdf);
    return 0;
}
